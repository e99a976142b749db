#include "files/WriteKillPoint.h"

#include <atomic>
#include <csignal>

namespace {

// -1: disarmed; otherwise the armed phase.
std::atomic<int> armedPhase{-1};
std::atomic<std::uint64_t> armedBytes{0};

} // namespace

void WriteKillPoint::arm(Phase phase, std::uint64_t bytes) {
    armedBytes.store(bytes);
    armedPhase.store(static_cast<int>(phase));
}

void WriteKillPoint::disarm() {
    armedPhase.store(-1);
}

void WriteKillPoint::reached(Phase phase, std::uint64_t bytesWritten) {
    const int armed = armedPhase.load(std::memory_order_relaxed);
    if (armed != static_cast<int>(phase))
        return;
    if (phase == Phase::AfterBytes && bytesWritten < armedBytes.load())
        return;
    std::raise(SIGKILL);
}
