/*
 * Stores a filter's selection as weak pointers and answers queries by locking each entry when it
 * is needed. Texts, groups and AI dialogs are kept twice, in a list of their own and in the shared
 * left-item order, so their setters, clearers and removers go through common templates that update
 * both. Setting or clearing codes touches only the code list. Queries that span groups or subcodes
 * are worked out anew on each call, since members and descendants are not stored here.
 */
#include "analysis/FilterData.h"

#include "analysis/ManagerData.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/CollectionUtils.h"
#include "utils/Converter.h"

#include <algorithm>
#include <cstdio>

namespace {

template <class T>
std::vector<std::weak_ptr<T>> toWeak(const std::vector<std::shared_ptr<T>>& list) {
    return std::vector<std::weak_ptr<T>>(list.begin(), list.end());
}

// Compares addresses of live objects only, so expired entries stay in the list. The remaining
// entries keep their order, and the size before and after tells whether something was erased.
template <class T> bool eraseLive(std::vector<std::weak_ptr<T>>& list, const T* item) {
    const std::size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [item](const std::weak_ptr<T>& entry) {
                                  const std::shared_ptr<T> alive = entry.lock();
                                  return alive && alive.get() == item;
                              }),
               list.end());
    return list.size() < before;
}

void appendDescendants(std::vector<std::weak_ptr<Code>>& out, const std::shared_ptr<Code>& code) {
    for (const std::shared_ptr<Code>& descendant : code->getDescendants())
        out.push_back(descendant);
}

} // namespace

// Expired entries are dropped even without subcodes, unlike FilterData::getCodes(false), which
// returns the stored list untouched. With subcodes and the entries A, B, where B is the only
// descendant of A, the result is A, B, B.
std::vector<std::weak_ptr<Code>> CodeFilterData::getCodes(bool subcodes) const {
    std::vector<std::weak_ptr<Code>> result;
    for (const std::weak_ptr<Code>& entry : *this) {
        const std::shared_ptr<Code> code = entry.lock();
        if (!code)
            continue;
        result.push_back(code);
        if (subcodes)
            appendDescendants(result, code);
    }
    return result;
}

// Counts stored entries, not live ones: a record whose only text has expired is not empty,
// although getAllTexts() returns nothing for it.
bool FilterData::empty() const {
    return texts_.empty() && groups_.empty() && codes_.empty() && aiDialogs_.empty();
}

// The argument alone decides; the record's own withSubcodes setting is not consulted, so a caller
// who wants it applied must pass it in.
std::vector<std::weak_ptr<Code>> FilterData::getCodes(bool withSubcodesToo) const {
    if (!withSubcodesToo)
        return codes_;
    std::vector<std::weak_ptr<Code>> result;
    for (const std::weak_ptr<Code>& entry : codes_) {
        const std::shared_ptr<Code> code = entry.lock();
        if (!code)
            continue;
        result.push_back(code);
        appendDescendants(result, code);
    }
    return result;
}

std::vector<std::shared_ptr<Text>> FilterData::getAllTexts() const {
    std::vector<std::shared_ptr<Text>> result;
    for (const std::weak_ptr<Text>& entry : texts_) {
        if (std::shared_ptr<Text> text = entry.lock())
            result.push_back(std::move(text));
    }
    // Only members found through groups are checked for repeats. Direct texts T1, T1 and a group
    // with T1, T2 give T1, T1, T2; a text that sits in two groups is added once.
    for (const std::weak_ptr<Group>& entry : groups_) {
        const std::shared_ptr<Group> group = entry.lock();
        if (!group)
            continue;
        for (const std::weak_ptr<Groupable>& member : group->getMember()) {
            // An expired member and a member of another kind both end up as null here, so the one
            // test below skips both.
            std::shared_ptr<Text> text = std::dynamic_pointer_cast<Text>(member.lock());
            if (text && std::find(result.begin(), result.end(), text) == result.end())
                result.push_back(std::move(text));
        }
    }
    return result;
}

std::vector<std::shared_ptr<AIDialog>> FilterData::getAllAIDialogs() const {
    std::vector<std::shared_ptr<AIDialog>> result;
    for (const std::weak_ptr<AIDialog>& entry : aiDialogs_) {
        if (std::shared_ptr<AIDialog> dialog = entry.lock())
            result.push_back(std::move(dialog));
    }
    for (const std::weak_ptr<Group>& entry : groups_) {
        const std::shared_ptr<Group> group = entry.lock();
        if (!group)
            continue;
        // Members that are not AI dialogs fail the cast and are skipped, so a mixed group
        // contributes its dialogs here and its texts in getAllTexts().
        for (const std::weak_ptr<Groupable>& member : group->getMember()) {
            std::shared_ptr<AIDialog> dialog = std::dynamic_pointer_cast<AIDialog>(member.lock());
            if (dialog && std::find(result.begin(), result.end(), dialog) == result.end())
                result.push_back(std::move(dialog));
        }
    }
    return result;
}

namespace {

bool holdsCode(const std::vector<std::weak_ptr<Code>>& codes, const std::shared_ptr<Code>& code) {
    // Without this test a null code would equal every expired entry, since those lock to null as
    // well.
    if (!code)
        return false;
    return std::any_of(codes.begin(), codes.end(),
                       [&code](const std::weak_ptr<Code>& entry) { return entry.lock() == code; });
}

} // namespace

bool FilterData::containsMemoCode() const {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return project && holdsCode(codes_, project->getMemoCode());
}

bool FilterData::containsAIMemoCode() const {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return project && holdsCode(codes_, project->getAIMemoCode());
}

template <class T>
void FilterData::removeFromItemsOrder(const std::vector<std::weak_ptr<T>>& items) {
    // The order holds Memoable pointers, so each item is converted to that base before addresses
    // are compared; the address of a base part can differ from that of the whole object.
    for (const std::weak_ptr<T>& entry : items) {
        const std::shared_ptr<T> alive = entry.lock();
        if (alive)
            eraseLive<Memoable>(leftItemsOrder_, static_cast<const Memoable*>(alive.get()));
    }
}

// With list A, B, order A, G, B and replacement B, C, A is removed and C is added, which leaves
// the order G, B, C: B keeps its place and C goes to the end.
template <class T>
void FilterData::replaceLeftItems(std::vector<std::weak_ptr<T>>& list,
                                  const std::vector<std::weak_ptr<T>>& replacement) {
    // Both differences must be taken before the list is overwritten, because they compare its old
    // content with the replacement.
    const std::vector<std::weak_ptr<T>> removed = CollectionUtils::aExclusiveB(list, replacement);
    const std::vector<std::weak_ptr<T>> added = CollectionUtils::aExclusiveB(replacement, list);
    list = replacement;
    removeFromItemsOrder(removed);
    for (const std::weak_ptr<T>& entry : added) {
        const std::shared_ptr<T> alive = entry.lock();
        // An expired entry goes in as an expired pointer of the order's kind.
        leftItemsOrder_.push_back(alive ? std::weak_ptr<Memoable>(std::shared_ptr<Memoable>(alive))
                                        : std::weak_ptr<Memoable>());
    }
}

void FilterData::setTexts(const std::vector<std::weak_ptr<Text>>& texts) {
    replaceLeftItems(texts_, texts);
}
void FilterData::setTexts(const std::vector<std::shared_ptr<Text>>& texts) {
    setTexts(toWeak(texts));
}
void FilterData::setGroups(const std::vector<std::weak_ptr<Group>>& groups) {
    replaceLeftItems(groups_, groups);
}
void FilterData::setGroups(const std::vector<std::shared_ptr<Group>>& groups) {
    setGroups(toWeak(groups));
}
void FilterData::setAIDialogs(const std::vector<std::weak_ptr<AIDialog>>& dialogs) {
    replaceLeftItems(aiDialogs_, dialogs);
}
void FilterData::setAIDialogs(const std::vector<std::shared_ptr<AIDialog>>& dialogs) {
    setAIDialogs(toWeak(dialogs));
}
void FilterData::setCodes(const std::vector<std::shared_ptr<Code>>& codes) {
    setCodes(toWeak(codes));
}
void FilterData::setLeftItemsOrder(const std::vector<std::shared_ptr<Memoable>>& order) {
    setLeftItemsOrder(toWeak(order));
}

void FilterData::clearTexts() {
    // Must run before the list is cleared, as the list names the items to take out of the order.
    // The same holds for groups and dialogs below.
    removeFromItemsOrder(texts_);
    texts_.clear();
}
void FilterData::clearGroups() {
    removeFromItemsOrder(groups_);
    groups_.clear();
}
void FilterData::clearAIDialogs() {
    removeFromItemsOrder(aiDialogs_);
    aiDialogs_.clear();
}
void FilterData::clear() {
    clearTexts();
    clearCodes();
    clearGroups();
    clearAIDialogs();
}
void FilterData::clearLeftItems() {
    clearTexts();
    clearGroups();
    clearAIDialogs();
}

namespace {

// The locked target stays alive until both lists have been searched. The result speaks for the
// list alone: an item found only in the order is erased there, yet false is returned.
template <class T>
bool removeFrom(std::vector<std::weak_ptr<T>>& list, const std::weak_ptr<T>& item,
                std::vector<std::weak_ptr<Memoable>>* order) {
    const std::shared_ptr<T> target = item.lock();
    if (!target)
        return false;
    const bool shorter = eraseLive<T>(list, target.get());
    if (order)
        eraseLive<Memoable>(*order, static_cast<const Memoable*>(target.get()));
    return shorter;
}

} // namespace

bool FilterData::removeText(const std::weak_ptr<Text>& text) {
    return removeFrom(texts_, text, &leftItemsOrder_);
}
bool FilterData::removeGroup(const std::weak_ptr<Group>& group) {
    return removeFrom(groups_, group, &leftItemsOrder_);
}
bool FilterData::removeAIDialog(const std::weak_ptr<AIDialog>& dialog) {
    return removeFrom(aiDialogs_, dialog, &leftItemsOrder_);
}
// Looks for the code itself only; unlike the overload below, it ignores withSubcodes and also
// searches the left-item order.
bool FilterData::removeCode(const std::weak_ptr<Code>& code) {
    return removeFrom(codes_, code, &leftItemsOrder_);
}

bool FilterData::removeCode(const Code* code) {
    if (!code)
        return false;
    bool result = false;
    for (auto it = codes_.begin(); it != codes_.end();) {
        const std::shared_ptr<Code> entry = it->lock();
        if (entry && entry.get() == code) {
            // erase returns the entry after the erased one, so the increment at the end of the
            // loop has to be skipped or that entry would be missed.
            it = codes_.erase(it);
            result = true;
            continue;
        }
        // If the filter holds P with subcodes and the given code lies below P, P stays and the
        // result is still true, because the filter covered that code.
        if (entry && withSubcodes && code->isDescendantOf(entry.get()))
            result = true;
        ++it;
    }
    return result;
}

bool FilterData::subcodeSettingsMatch(const FilterData& other) const {
    if (withSubcodes == other.withSubcodes)
        return true;
    // Differing subcode settings are accepted only if both records ask for the memo exception and
    // this one holds exactly one code, the active project's memo code. The other record's codes
    // are not looked at here; operator== compares them afterwards.
    if (!considerMemosForComparison_ || !other.considerMemosForComparison_ || codes_.size() != 1)
        return false;
    const std::shared_ptr<Code> only = codes_.front().lock();
    const std::shared_ptr<Project> project = Project::getActiveProject();
    // The null test on the entry keeps an expired code from matching a project whose memo code is
    // null.
    return only && project && only == project->getMemoCode();
}

bool FilterData::operator==(const FilterData& other) const {
    return subcodeSettingsMatch(other) && sameMultiset(texts_, other.texts_) &&
           sameMultiset(codes_, other.codes_) && sameMultiset(groups_, other.groups_) &&
           sameMultiset(leftItemsOrder_, other.leftItemsOrder_) &&
           codeFilterOperator == other.codeFilterOperator;
}

// Expired entries are left out, so a heading with no lines under it does not prove that its list
// is empty.
void FilterData::print() const {
    std::printf("FilterData\n* Texts\n");
    for (const std::weak_ptr<Text>& entry : texts_) {
        if (const std::shared_ptr<Text> text = entry.lock())
            std::printf("\t%s\n", Converter::kastr2str(text->getTitle()).c_str());
    }
    std::printf("* Codes\n");
    for (const std::weak_ptr<Code>& entry : codes_) {
        if (const std::shared_ptr<Code> code = entry.lock())
            std::printf("\t%s\n", Converter::kastr2str(code->getName()).c_str());
    }
    std::printf("* Groups\n");
    for (const std::weak_ptr<Group>& entry : groups_) {
        if (const std::shared_ptr<Group> group = entry.lock())
            std::printf("\t%s\n", Converter::kastr2str(group->getName()).c_str());
    }
}

std::string toString(CodeFilterOperator op) {
    return std::string(enumName(op));
}
