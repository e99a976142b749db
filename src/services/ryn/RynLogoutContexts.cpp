/*
 * Hands a logout's context from request to report, with both slots under one mutex.
 */
#include "services/ryn/RynLogoutContexts.h"

#include <utility>

void RynLogoutContexts::setRequested(const LogoutContext& context) {
    std::lock_guard lock(mutex);
    requestedContext = context;
}

LogoutContext RynLogoutContexts::requested() const {
    std::lock_guard lock(mutex);
    return requestedContext;
}

void RynLogoutContexts::carryOut(bool requestPending) {
    std::lock_guard lock(mutex);
    loggedOutContext = requestPending ? std::move(requestedContext) : LogoutContext();
    requestedContext = LogoutContext();
}

LogoutContext RynLogoutContexts::consumeLoggedOut() {
    std::lock_guard lock(mutex);
    LogoutContext taken = std::move(loggedOutContext);
    // Moving leaves the old reason and an engaged error behind; without this reset a second call
    // would report the same logout again.
    loggedOutContext = LogoutContext();
    return taken;
}
