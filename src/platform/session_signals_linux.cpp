#include "platform/session_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onSessionEndSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe drops the byte: the reader only needs to learn that one arrived.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

int installSessionEndSignals() {
    if (pipeFds[0] >= 0)
        return pipeFds[0];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return -1;
    }
    struct sigaction action = {};
    action.sa_handler = &onSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : SIGNALS) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            removeSessionEndSignals();
            return -1;
        }
    }
    return pipeFds[0];
}

int takeSessionEndSignal() {
    if (pipeFds[0] < 0)
        return 0;
    int last = 0;
    unsigned char buffer[16];
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            last = buffer[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return last;
    }
}

void removeSessionEndSignals() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : SIGNALS)
        ::sigaction(signal, &action, nullptr);
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace platform
