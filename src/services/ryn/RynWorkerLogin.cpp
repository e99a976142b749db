#include "services/ryn/RynWorkerLogin.h"

#include "services/ServiceSession.h"

#include <optional>

namespace {

/// The login a worker of the service client was started under; empty on other threads.
thread_local std::optional<std::uint64_t> workerLogin;

} // namespace

void RynWorkerLogin::set(std::uint64_t login) {
    workerLogin = login;
}

std::uint64_t RynWorkerLogin::current() {
    return workerLogin ? *workerLogin : ServiceSession::getInstance().generation();
}

bool RynWorkerLogin::ended() {
    return workerLogin && *workerLogin != ServiceSession::getInstance().generation();
}

void RynWorkerLogin::carryOnUnderNext() {
    if (workerLogin)
        workerLogin = ServiceSession::getInstance().generation();
}
