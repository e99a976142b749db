#pragma once

#include "services/KaError.h"

#include <cstdint>
#include <mutex>
#include <optional>

/// Why a login ended. Only `SESSION_ENDED` also stops guarded requests at once.
enum class LogoutReason : std::int32_t {
    NONE = 0,
    SESSION_ENDED = 1,
    CONNECTIVITY_LOST = 2,
    MAINTENANCE = 3,
};

/// What the subscriber of LOGGED_OUT may show: the reason and, for maintenance, the error.
struct LogoutContext {
    LogoutReason reason = LogoutReason::NONE;
    std::optional<KaRestError> error;
};

/// The context of the logout request under way, and the context of the logout carried out
/// (what LOGGED_OUT tells): a worker may still ask for a logout while one runs, and its request
/// must neither replace nor wipe what the user is told of the logout done. Any thread.
class RynLogoutContexts {
public:
    void setRequested(const LogoutContext& context);
    /// NONE without a request under way.
    LogoutContext requested() const;
    /// The logout is carried out: the request's context (with `requestPending`, else NONE)
    /// becomes the logged-out one, and no request is under way any more.
    void carryOut(bool requestPending);
    /// The context of the last logout carried out, then NONE without error.
    LogoutContext consumeLoggedOut();

private:
    LogoutContext requestedContext;
    LogoutContext loggedOutContext;
    mutable std::mutex mutex;
};
