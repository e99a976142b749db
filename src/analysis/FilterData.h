#pragma once

#include "utils/EnumNames.h"

#include <memory>
#include <string>
#include <vector>

class AIDialog;
class Code;
class Group;
class Memoable;
class Text;

/// The texts of a filter, as the text manager and the filters exchange them.
class TextFilterData : public std::vector<std::weak_ptr<Text>> {
public:
    using std::vector<std::weak_ptr<Text>>::vector;
};

/// The groups of a filter.
class GroupFilterData : public std::vector<std::weak_ptr<Group>> {
public:
    using std::vector<std::weak_ptr<Group>>::vector;
};

/// The AI dialogs of a filter.
class AIDialogFilterData : public std::vector<std::weak_ptr<AIDialog>> {
public:
    using std::vector<std::weak_ptr<AIDialog>>::vector;
};

/// The codes of a filter with the two code settings that travel with them.
class CodeFilterData : public std::vector<std::weak_ptr<Code>> {
public:
    using std::vector<std::weak_ptr<Code>>::vector;

    /// Each live entry in order, followed (with subcodes) by all its descendants; expired
    /// entries are skipped, repeats kept.
    std::vector<std::weak_ptr<Code>> getCodes(bool subcodes) const;

    bool withSubcodes = false;
    CodeFilterOperator codeFilterOperator = CodeFilterOperator::OR;
};

/// The operator's name ("OR", "AND", "NAND"); empty for a value outside the enumeration. The
/// selection view's export builds its operator text key from it.
std::string toString(CodeFilterOperator op);

/// The active flag of a filter.
struct FilterState {
    bool active = false;
};

/// What a filter holds: texts, codes, groups and AI dialogs by weak pointer (a filter never keeps
/// an item alive; expired entries count as absent wherever an item is needed and are copied where
/// a list is copied), the order in which the left items (texts, groups, dialogs) entered, and
/// three settings. A value type; GUI thread only.
class FilterData {
public:
    FilterData() = default;
    FilterData(const FilterData&) = default;
    FilterData& operator=(const FilterData&) = default;
    virtual ~FilterData() = default;

    bool textsEmpty() const { return texts_.empty(); }
    bool codesEmpty() const { return codes_.empty(); }
    bool groupsEmpty() const { return groups_.empty(); }
    bool aidialogsEmpty() const { return aiDialogs_.empty(); }
    bool leftItemsEmpty() const { return leftItemsOrder_.empty(); }
    /// Whether texts, groups, codes and AI dialogs are all empty (the left-item order and the
    /// settings are not looked at).
    bool empty() const;

    std::vector<std::weak_ptr<Text>> getTexts() const { return texts_; }
    std::vector<std::weak_ptr<Group>> getGroups() const { return groups_; }
    std::vector<std::weak_ptr<AIDialog>> getAIDialogs() const { return aiDialogs_; }
    /// The left items in the order they entered, expired entries included.
    std::vector<std::weak_ptr<Memoable>> getTextAndGroups() const { return leftItemsOrder_; }
    /// Without subcodes the stored list as it is; with subcodes each live code followed by its
    /// descendants (expired entries skipped, repeats kept).
    std::vector<std::weak_ptr<Code>> getCodes(bool withSubcodes) const;

    /// The live direct texts in order (repeats kept), then the text members of the live groups
    /// that are not in the result yet.
    std::vector<std::shared_ptr<Text>> getAllTexts() const;
    /// The same for AI dialogs.
    std::vector<std::shared_ptr<AIDialog>> getAllAIDialogs() const;
    int allTextsSize() const { return static_cast<int>(getAllTexts().size()); }
    bool allTextsEmpty() const { return getAllTexts().empty(); }
    int allAIDialogsSize() const { return static_cast<int>(getAllAIDialogs().size()); }
    int allSourcesSize() const { return allTextsSize() + allAIDialogsSize(); }

    /// Whether a live code entry is the active project's memo (AI-impulse) code.
    bool containsMemoCode() const;
    bool containsAIMemoCode() const;

    /// Replace the list; items already present keep their place in the left-item order, new
    /// ones are appended in the order of the given list, removed ones leave it.
    void setTexts(const std::vector<std::weak_ptr<Text>>& texts);
    void setTexts(const std::vector<std::shared_ptr<Text>>& texts);
    void setGroups(const std::vector<std::weak_ptr<Group>>& groups);
    void setGroups(const std::vector<std::shared_ptr<Group>>& groups);
    void setAIDialogs(const std::vector<std::weak_ptr<AIDialog>>& dialogs);
    void setAIDialogs(const std::vector<std::shared_ptr<AIDialog>>& dialogs);
    void setCodes(const std::vector<std::weak_ptr<Code>>& codes) { codes_ = codes; }
    void setCodes(const std::vector<std::shared_ptr<Code>>& codes);
    void addCode(const std::weak_ptr<Code>& code) { codes_.push_back(code); }
    /// Replaces the left-item order wholesale, unchecked against the lists.
    void setLeftItemsOrder(const std::vector<std::weak_ptr<Memoable>>& order) {
        leftItemsOrder_ = order;
    }
    void setLeftItemsOrder(const std::vector<std::shared_ptr<Memoable>>& order);

    void clearTexts();
    void clearGroups();
    void clearAIDialogs();
    void clearCodes() { codes_.clear(); }
    /// Every list; the settings stay.
    void clear();
    /// Texts, groups and AI dialogs; codes and settings stay.
    void clearLeftItems();

    /// Erase every live entry that is the given item, and the item from the left-item order;
    /// whether the list became shorter. An expired argument erases nothing.
    bool removeText(const std::weak_ptr<Text>& text);
    bool removeGroup(const std::weak_ptr<Group>& group);
    bool removeAIDialog(const std::weak_ptr<AIDialog>& dialog);
    bool removeCode(const std::weak_ptr<Code>& code);
    /// Erases every live entry that is the code; with subcodes an entry of which the code is a
    /// descendant stays but counts as well. True when an entry was erased or, with subcodes,
    /// the code lies below a filter code. The left-item order is not touched.
    bool removeCode(const Code* code);

    void setConsiderMemosForComparison(bool consider) { considerMemosForComparison_ = consider; }
    bool getConsiderMemosForComparison() const { return considerMemosForComparison_; }

    /// Equal subcode settings (with the memo exception) and operator, and each list holding the
    /// same items the same number of times (compared as multisets; an expired entry matches an
    /// expired one). The order of the lists is not compared.
    bool operator==(const FilterData& other) const;
    bool operator!=(const FilterData& other) const { return !(*this == other); }

    /// Debug dump of the live texts, codes and groups to standard output.
    void print() const;

    bool withSubcodes = false;
    CodeFilterOperator codeFilterOperator = CodeFilterOperator::OR;

private:
    /// Takes each live given object out of the left-item order (every live entry that is the
    /// same object); expired given entries remove nothing, expired order entries stay.
    template <class T> void removeFromItemsOrder(const std::vector<std::weak_ptr<T>>& items);
    template <class T>
    void replaceLeftItems(std::vector<std::weak_ptr<T>>& list,
                          const std::vector<std::weak_ptr<T>>& replacement);
    bool subcodeSettingsMatch(const FilterData& other) const;

    std::vector<std::weak_ptr<Memoable>> leftItemsOrder_;
    std::vector<std::weak_ptr<Text>> texts_;
    std::vector<std::weak_ptr<Code>> codes_;
    std::vector<std::weak_ptr<Group>> groups_;
    std::vector<std::weak_ptr<AIDialog>> aiDialogs_;
    bool considerMemosForComparison_ = false;
};

/// The record of the code table's filter, its cells and calculations (typed apart only).
class TableFilterData : public FilterData {
public:
    TableFilterData() = default;
    explicit TableFilterData(const FilterData& data) : FilterData(data) {}
};
