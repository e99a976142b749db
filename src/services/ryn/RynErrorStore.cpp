/*
 * Reads and drops recorded errors by event under one mutex; readers get copies, which stay theirs
 * while other threads add or clear entries.
 */
#include "services/ryn/RynErrorStore.h"

std::vector<KaRestError> RynErrorStore::get(RynEvent event) const {
    std::lock_guard lock(mutex);
    std::vector<KaRestError> found;
    const auto [first, last] = errors.equal_range(event);
    for (auto it = first; it != last; ++it)
        found.push_back(it->second);
    return found;
}

void RynErrorStore::erase(RynEvent event) {
    std::lock_guard lock(mutex);
    errors.erase(event);
}

void RynErrorStore::clear() {
    std::lock_guard lock(mutex);
    errors.clear();
}
