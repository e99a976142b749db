/*
 * Keeps two independent armings, one process-wide in atomics and one per thread in thread_local
 * variables, and raises SIGKILL as soon as either matches the phase a writer reports.
 */
#include "files/WriteKillPoint.h"

#include <atomic>
#include <csignal>

namespace {

// -1: disarmed; otherwise the armed phase.
std::atomic<int> armedPhase{-1};
std::atomic<std::uint64_t> armedBytes{0};
thread_local int threadPhase = -1;
thread_local std::uint64_t threadBytes = 0;

// The disarmed value -1 equals no phase. With AfterBytes armed at 100, a report of 99 bytes passes
// and 100 hits; the other phases ignore the count.
bool hits(int armed, std::uint64_t bytes, WriteKillPoint::Phase phase, std::uint64_t bytesWritten) {
    if (armed != static_cast<int>(phase))
        return false;
    return phase != WriteKillPoint::Phase::AfterBytes || bytesWritten >= bytes;
}

} // namespace

void WriteKillPoint::arm(Phase phase, std::uint64_t bytes) {
    armedBytes.store(bytes);
    armedPhase.store(static_cast<int>(phase));
}

void WriteKillPoint::armThisThread(Phase phase, std::uint64_t bytes) {
    threadBytes = bytes;
    threadPhase = static_cast<int>(phase);
}

void WriteKillPoint::disarm() {
    armedPhase.store(-1);
}

void WriteKillPoint::reached(Phase phase, std::uint64_t bytesWritten) {
    if (hits(threadPhase, threadBytes, phase, bytesWritten) ||
        hits(armedPhase.load(std::memory_order_relaxed), armedBytes.load(), phase, bytesWritten))
        std::raise(SIGKILL);
}
