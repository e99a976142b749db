#pragma once

#include "utils/Range.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class Code;
class DataItem;
class Memoable;
class Passage;
class Project;

/// The sort key of a passage in a display order.
struct PassageIndex {
    /// The position of the passage's item in the display order; −1 when it is not in it.
    int itemIndex = 0;
    /// 1 in a text; 0 minus the memo's index in a memo of a text, code, group or AI dialog;
    /// 2 in a memo of a comment; 0 otherwise.
    int section = 0;
    /// The passage's start (for a sub-passage, the start of the sub-range).
    int position = 0;

    bool operator<(const PassageIndex& other) const {
        if (itemIndex != other.itemIndex)
            return itemIndex < other.itemIndex;
        if (section != other.section)
            return section < other.section;
        return position < other.position;
    }
    bool operator==(const PassageIndex&) const = default;
};

/// Comparator of passages of many documents in a display order: by the item they belong to (in
/// the order given), inside one item the memos first (the last memo first), then the item's
/// own text, then memos of comments on it; then by position. Use it with a stable sort.
/// The item positions are looked up in a map built once at construction (the first index
/// when an item repeats); copies share it. GUI thread: it reads the model and changes nothing.
class PassageOrder {
public:
    explicit PassageOrder(const std::vector<std::shared_ptr<DataItem>>& order);
    virtual ~PassageOrder() = default;

    /// The item's 0-based position in the order, by object identity; −1 when absent.
    int getIndex(const std::shared_ptr<DataItem>& item) const;
    int getIndex(const DataItem* item) const;
    virtual PassageIndex getPassageIndex(const std::shared_ptr<Passage>& passage) const;
    bool operator()(const std::shared_ptr<Passage>& a, const std::shared_ptr<Passage>& b) const {
        return getPassageIndex(a) < getPassageIndex(b);
    }

    /// The display order: the memoables given (an AI dialog as its source, its dialog text and
    /// itself; a group as its members and then itself; a text as itself), the project's texts,
    /// its AI dialogs, its groups, the codes given and then all codes of the project (without
    /// the memo code and the AI memo code), then the AI memo code and the memo code, then the
    /// prompt texts of the project's AI meta information. Each item once, at its first place.
    static std::vector<std::shared_ptr<DataItem>>
    createDisplayOrder(const std::vector<std::shared_ptr<Memoable>>& memoables,
                       const std::vector<std::shared_ptr<Code>>& codes,
                       const std::shared_ptr<Project>& project);

private:
    struct State {
        std::vector<std::shared_ptr<DataItem>> order;
        std::unordered_map<const DataItem*, int> index;
    };
    // Shared: sorting algorithms copy their comparator many times.
    std::shared_ptr<const State> state_;
};

/// The same order for parts of passages: a sub-range together with its passage, keyed by the
/// start of the sub-range.
class SubPassageOrder : public PassageOrder {
public:
    using SubPassage = std::pair<Range, std::shared_ptr<Passage>>;

    explicit SubPassageOrder(const std::vector<std::shared_ptr<DataItem>>& order)
        : PassageOrder(order) {}

    using PassageOrder::getPassageIndex;
    virtual PassageIndex getPassageIndex(const SubPassage& subPassage) const;
    using PassageOrder::operator();
    bool operator()(const SubPassage& a, const SubPassage& b) const {
        return getPassageIndex(a) < getPassageIndex(b);
    }
};
