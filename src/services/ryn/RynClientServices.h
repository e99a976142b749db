#pragma once

#include "services/KaError.h"
#include "services/ryn/KaClientResult.h"
#include "services/ryn/RynClientEvents.h"
#include "services/ryn/RynLogoutContexts.h"
#include "utils/EnumNames.h"

#include <cstdint>
#include <functional>
#include <memory>

class KaRestClient;
class RynTask;

/// What the parts of the service client that send requests (its account operations, job poll,
/// uploads and take-overs) use of the client itself: the login their requests go through, the
/// records of errors and the events (`RynClientEvents`), and the workers. `RynClient` implements
/// it; a part is given it, with the few objects of the client it works on, instead of the whole
/// client. Each call keeps the contract `RynClient` states for it. Any thread.
class RynClientServices : public RynClientEvents {
public:
    /// A REST client that reached the service root with the user's credentials, or null (the
    /// refusal recorded by the context's rules).
    virtual std::shared_ptr<KaRestClient> doLogin(bool fetchUser, RequestContextType type) = 0;
    /// A REST client for the stored user credentials that reached a server, or null.
    virtual std::shared_ptr<KaRestClient> createClient() = 0;
    /// A tested REST client for the application's own account.
    virtual std::shared_ptr<KaRestClient> createClientClient() = 0;

    /// Asks the GUI thread to log out.
    virtual void requestLogout(LogoutReason reason) = 0;
    /// A guard answering whether the login ended with an error.
    virtual RequestGuard makeRequestGuard() const = 0;

    /// Starts `body` on a named worker that works for the caller's login (see
    /// `RynClient::startWorkerThread`).
    virtual void startWorkerThread(const char* name, std::function<void()> body) = 0;
    /// The same for the given login.
    virtual void startWorkerThread(std::uint64_t login, const char* name,
                                   std::function<void()> body) = 0;
    /// Runs `body` on a worker as a task (`RynClient::startTask`); null while the workers are
    /// closed.
    virtual std::shared_ptr<RynTask> startTask(const char* name, std::function<void(RynTask&)> body,
                                               std::function<void()> onEnd, bool holdEvents) = 0;

protected:
    RynClientServices() = default;
    ~RynClientServices() = default;
    RynClientServices(const RynClientServices&) = default;
    RynClientServices& operator=(const RynClientServices&) = default;
};
