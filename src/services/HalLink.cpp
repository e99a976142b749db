#include "services/HalLink.h"

namespace {
constexpr char SEPARATOR = '\x1F';
}

namespace hal::path {
HalPath myuser() {
    return {rel::root, rel::myuser};
}
HalPath myuserAddresses() {
    return {rel::root, rel::myuser, rel::addresses};
}
HalPath myuserCredentials() {
    return {rel::root, rel::myuser, rel::credentials};
}
HalPath myuserCancellation() {
    return {rel::root, rel::myuser, rel::cancellation};
}
HalPath quota() {
    return {rel::root, rel::myuser, rel::quota};
}
} // namespace hal::path

std::string HalLinkCache::keyOf(const HalPath& path) {
    std::string key;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            key += SEPARATOR;
        key += path[i].name;
    }
    return key;
}

bool HalLinkCache::allSegmentsCacheable(const HalPath& path) {
    for (const HalRel& rel : path)
        if (!rel.cacheable)
            return false;
    return true;
}

void HalLinkCache::remember(const HalPath& path, const std::string& url) {
    if (path.empty() || url.empty() || !allSegmentsCacheable(path))
        return;
    const std::string key = keyOf(path);
    std::lock_guard lock(mutex_);
    entries_[key] = url;
}

std::optional<std::string> HalLinkCache::resolve(const HalPath& path) const {
    if (path.empty())
        return std::nullopt;
    const std::string key = keyOf(path);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return std::nullopt;
    return found->second;
}

void HalLinkCache::invalidate(const HalPath& path) {
    if (path.empty())
        return;
    const std::string key = keyOf(path);
    const std::string below = key + SEPARATOR;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.lower_bound(key); it != entries_.end();) {
        if (it->first == key || it->first.compare(0, below.size(), below) == 0)
            it = entries_.erase(it);
        else if (it->first.compare(0, key.size(), key) == 0)
            ++it; // a sibling whose name only begins alike
        else
            break;
    }
}

void HalLinkCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t HalLinkCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
