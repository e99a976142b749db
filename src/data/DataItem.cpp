#include "data/DataItem.h"

#include "utils/HashCode.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace {

std::atomic<int> nextId{1};

/// The items by id, in shards by id, each with its own lock: items are made and dropped by the
/// hundred thousand on several threads at once (the tokens of an export's workers), and one lock
/// for all of them kept those threads waiting on each other.
struct ItemIndex {
    struct alignas(64) Shard {
        std::mutex mutex;
        std::unordered_map<int, DataItem*> items;
    };
    static constexpr std::size_t SHARDS = 64;
    std::array<Shard, SHARDS> shards;

    Shard& of(int id) { return shards[static_cast<unsigned>(id) % SHARDS]; }
};

ItemIndex::Shard& itemIndex(int id) {
    // Never destroyed: items held in static objects may die after it otherwise.
    static ItemIndex* index = new ItemIndex;
    return index->of(id);
}

} // namespace

DataItem::DataItem() : id_(nextId.fetch_add(1)) {
    enregister();
}

DataItem::DataItem(const std::shared_ptr<Project>& project)
    : id_(nextId.fetch_add(1)), project_(project) {
    enregister();
}

DataItem::DataItem(const DataItem& other)
    : std::enable_shared_from_this<DataItem>(), id_(nextId.fetch_add(1)), project_(other.project_) {
    enregister();
}

DataItem& DataItem::operator=(const DataItem& other) {
    project_ = other.project_;
    return *this;
}

DataItem::~DataItem() {
    ItemIndex::Shard& index = itemIndex(id_);
    std::lock_guard lock(index.mutex);
    index.items.erase(id_);
}

void DataItem::enregister() {
    ItemIndex::Shard& index = itemIndex(id_);
    std::lock_guard lock(index.mutex);
    index.items[id_] = this;
}

DataItem* DataItem::findById(int id) {
    ItemIndex::Shard& index = itemIndex(id);
    std::lock_guard lock(index.mutex);
    auto it = index.items.find(id);
    return it == index.items.end() ? nullptr : it->second;
}

int DataItem::hashCode() const {
    HashCode h;
    h.add(id_);
    return h.getHashCode();
}

std::string DataItem::toString() const {
    return "DataItem " + std::to_string(id_);
}

HashCode& addToHash(HashCode& hash, const DataItem* item) {
    return hash.add(item ? item->hashCode() : 0);
}
