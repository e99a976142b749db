/*
 * Keeps one progress pointer per thread, which a Scope swaps in and puts back, and turns a report
 * into an atomic count, an optional callback and a stop check. The static helpers act through that
 * pointer and drop the report when it is null.
 */
#include "utils/WorkProgress.h"

#include <algorithm>

namespace {

thread_local WorkProgress* currentProgress = nullptr;

} // namespace

WorkProgress::Scope::Scope(WorkProgress& progress) : previous_(currentProgress) {
    currentProgress = &progress;
}

WorkProgress::Scope::~Scope() {
    currentProgress = previous_;
}

void WorkProgress::step(std::size_t done) {
    std::size_t seen = done_.load();
    // A failed exchange reloads `seen`, so the loop ends once the count is stored or is already as
    // high: with 7 recorded, step(5) leaves 7.
    while (seen < done && !done_.compare_exchange_weak(seen, done)) {
    }
    if (onStep)
        onStep(done);
    checkStop();
}

void WorkProgress::checkStop() const {
    if (stop_.load())
        throw Stopped();
}

int WorkProgress::percent() const {
    const std::size_t total = total_.load();
    if (total == 0)
        return 0;
    const std::size_t done = std::min(done_.load(), total);
    return static_cast<int>(done * 100 / total);
}

WorkProgress* WorkProgress::current() {
    return currentProgress;
}

void WorkProgress::setCurrentTotal(std::size_t total) {
    if (currentProgress)
        currentProgress->setTotal(total);
}

void WorkProgress::stepCurrent(std::size_t done) {
    if (currentProgress)
        currentProgress->step(done);
}

void WorkProgress::checkCurrentStop() {
    if (currentProgress)
        currentProgress->checkStop();
}

void WorkProgress::stepCurrentWithin(std::size_t from, std::size_t to, std::size_t done,
                                     std::size_t total) {
    if (!currentProgress || total == 0 || to < from)
        return;
    const std::size_t part = std::min(done, total);
    // In floating point: a byte count times a span of steps may not fit the integer.
    const double share = static_cast<double>(part) / static_cast<double>(total);
    // From 20 to 60 with 5 of 10 done gives 20 + 0.5 * 40, step 40; the capped `part` keeps the
    // result within `to`.
    currentProgress->step(from + static_cast<std::size_t>(share * static_cast<double>(to - from)));
}
