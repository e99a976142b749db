/*
 * Holds one process-wide facts object behind a mutex, with a change signal beside it. Readers get
 * a shared pointer copied under the lock, so the object they hold outlives a replacement.
 */
#include "editorcore/OnlineServiceFacts.h"

#include <mutex>

namespace {

std::mutex& factsMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<OnlineServiceFacts>& installed() {
    static auto* facts =
        new std::shared_ptr<OnlineServiceFacts>(std::make_shared<OnlineServiceFacts>());
    return *facts;
}

// The signal is thread-safe in emission and connection; it lives as long as the process.
HubSignal<>& changed() {
    static auto* signal = new HubSignal<>(HubThreading::ANY_THREAD);
    return *signal;
}

} // namespace

std::shared_ptr<OnlineServiceFacts> OnlineServiceFacts::get() {
    std::lock_guard<std::mutex> lock(factsMutex());
    return installed();
}

void OnlineServiceFacts::install(std::shared_ptr<OnlineServiceFacts> facts) {
    {
        std::lock_guard<std::mutex> lock(factsMutex());
        installed() = facts ? std::move(facts) : std::make_shared<OnlineServiceFacts>();
    }
    // Runs after the lock's scope has ended: a listener calling `get` on this thread would
    // otherwise lock the same non-recursive mutex twice.
    notifyChanged();
}

HubConnection OnlineServiceFacts::connectChanged(std::function<void()> listener) {
    return changed().connect(std::move(listener));
}

void OnlineServiceFacts::notifyChanged() {
    changed()();
}
