#pragma once

#include "services/KaError.h"
#include "utils/EnumNames.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

/// The errors the service client recorded, under the event that tells of them, until the
/// event's subscribers have read them. Any thread.
class RynErrorStore {
public:
    /// Records the error, then runs `then` (the queueing of its event) before another thread
    /// may read or drop it.
    template <class Then> void add(RynEvent event, KaRestError error, Then&& then) {
        std::lock_guard lock(mutex);
        errors.emplace(event, std::move(error));
        std::forward<Then>(then)();
    }
    /// Copies of the errors recorded under the event, oldest first.
    std::vector<KaRestError> get(RynEvent event) const;
    void erase(RynEvent event);
    void clear();

private:
    std::multimap<RynEvent, KaRestError> errors;
    mutable std::mutex mutex;
};
