#pragma once

#include "services/Credentials.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

/// Stores false into a worker's flag on every way out of its body.
struct RynFlagReset {
    std::atomic<bool>& flag;
    ~RynFlagReset() { flag.store(false); }
};

/// The state of the login session the service client serves: written on the GUI thread, read
/// by the workers.
class RynSessionFlags {
public:
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> logoutRequested{false};
    std::atomic<bool> logoutPending{false};
    /// Set by a logout and at the program's end: workers stop and their outcome is dropped.
    std::atomic<bool> stopping{false};
    /// Set while a credential change or the account's cancellation is being confirmed: until
    /// its end, a refusal of the credentials it replaces or removes is no refusal of the login.
    std::atomic<bool> credentialsChanging{false};
};

/// The login on its worker: its flags, the worker of the newest login, the numbers that tell
/// whether it announced its end, the login kept for later, and the closing of the workers.
class RynLogin {
public:
    /// Whether a login started on its worker (or kept to start) has not announced its end yet.
    /// GUI thread.
    bool underWay() const { return loginThreadNumber != endedLoginNumber || nextLogin.has_value(); }

    std::atomic<bool> loginRunning{false};
    std::atomic<bool> loginCancelled{false};
    /// The worker of the newest login started by `startLogin` (under `workerThreadsMutex`; the
    /// joins of the workers take it too) and the numbers of that login and of the last one
    /// that announced its end (GUI thread).
    std::thread loginThread;
    std::uint64_t loginThreadNumber = 0;
    std::uint64_t endedLoginNumber = 0;
    /// A login asked for while an earlier one had not ended (GUI thread).
    std::optional<Credentials> nextLogin;
    /// Closed for the program's end and while a logout joins the workers.
    bool workerThreadsClosed = false;
    mutable std::mutex workerThreadsMutex;
};
