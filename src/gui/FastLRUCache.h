#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

/// A fixed-capacity cache that forgets the least recently used entry when a new one does not
/// fit. Lookup and insertion are constant time (one hash lookup and one list splice). Not
/// locked: GUI thread only.
template <typename Key, typename Value, typename Hash = std::hash<Key>> class FastLRUCache {
public:
    explicit FastLRUCache(std::size_t capacity) : capacity_(capacity) {
        index_.max_load_factor(1.0f);
        index_.reserve(capacity);
    }

    /// Inserts or overwrites; a present key moves to the front without changing the count, a new
    /// key at full capacity evicts the least recently used entry first.
    void add(const Key& key, const Value& value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = value;
            entries_.splice(entries_.begin(), entries_, it->second);
            return;
        }
        if (entries_.size() >= capacity_ && !entries_.empty()) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        if (capacity_ == 0)
            return;
        entries_.emplace_front(key, value);
        index_[key] = entries_.begin();
    }

    /// The stored value, moved to the front; null when the key is absent. The pointer is valid
    /// until the entry is evicted.
    const Value* lookup(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->second;
    }

    /// Whether the key is present, without touching the recency order.
    bool contains(const Key& key) const { return index_.count(key) != 0; }

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    using Entries = std::list<std::pair<Key, Value>>;
    std::size_t capacity_;
    Entries entries_;
    std::unordered_map<Key, typename Entries::iterator, Hash> index_;
};
