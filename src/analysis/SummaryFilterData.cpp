/*
 * Holds the rule by which an incoming selection replaces the summary's single object, and
 * classifies such objects by run-time type. Both records are flattened into one list of Memoable
 * entries, so that texts, groups, AI dialogs and codes can be compared in one step. The first
 * newly added entry is then cast to its kind and stored alone.
 */
#include "analysis/SummaryFilterData.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/CollectionUtils.h"

#include <vector>

namespace {

/// The left items in their order of entry, then the codes themselves.
std::vector<std::weak_ptr<Memoable>> selectionOf(const FilterData& data) {
    std::vector<std::weak_ptr<Memoable>> result = data.getTextAndGroups();
    // An expired code is entered as an empty pointer instead of being skipped, so a dead first
    // entry is still seen as one.
    for (const std::weak_ptr<Code>& code : data.getCodes(false))
        result.push_back(code.lock() ? std::weak_ptr<Memoable>(code.lock())
                                     : std::weak_ptr<Memoable>());
    return result;
}

// Compares by identity with the code's own project; a code without a project is never a
// pseudo-code here.
bool isPseudoCodeOfItsProject(const std::shared_ptr<Code>& code) {
    const std::shared_ptr<Project> project = code->getProject();
    return project && (code == project->getMemoCode() || code == project->getAIMemoCode());
}

} // namespace

SummaryObjectKind summaryObjectKind(const Memoable* object) {
    if (!object)
        return SummaryObjectKind::NONE;
    if (dynamic_cast<const Text*>(object))
        return SummaryObjectKind::TEXT;
    if (dynamic_cast<const AIDialog*>(object))
        return SummaryObjectKind::AIDIALOG;
    if (dynamic_cast<const Group*>(object))
        return SummaryObjectKind::GROUP;
    // The pseudo-code types are tested before Code, since a cast to a base class also succeeds and
    // would report them as plain CODE.
    if (dynamic_cast<const AllMemoCode*>(object))
        return SummaryObjectKind::MEMO_CODE;
    if (dynamic_cast<const AllAIMemoCode*>(object))
        return SummaryObjectKind::AI_MEMO_CODE;
    if (dynamic_cast<const Code*>(object))
        return SummaryObjectKind::CODE;
    return SummaryObjectKind::NONE;
}

SummarySelectionChange applySummarySelection(SummaryFilterData& data, const FilterData& incoming,
                                             bool userIncludeMemos) {
    const std::vector<std::weak_ptr<Memoable>> next = selectionOf(incoming);
    const std::vector<std::weak_ptr<Memoable>> current = selectionOf(data);
    const std::vector<std::weak_ptr<Memoable>> added = CollectionUtils::aExclusiveB(next, current);
    SummarySelectionChange change;
    // Set ahead of the early returns, so the flag is written even when the selection stays. The
    // returned `changed` speaks of the selection only.
    data.includeMemos = userIncludeMemos;
    if (added.empty()) {
        if (!CollectionUtils::aExclusiveB(current, next).empty()) {
            // The qualified call clears just the base record; the three include flags belong to
            // the derived class and keep their values.
            data.FilterData::clear();
            change.changed = true;
        }
        return change;
    }
    // With A selected and A, B, C incoming, this is B. The shared pointer keeps the object alive
    // while the record is cleared and refilled.
    const std::shared_ptr<Memoable> first = added.front().lock();
    if (auto text = std::dynamic_pointer_cast<Text>(first)) {
        data.FilterData::clear();
        data.setTexts(std::vector<std::shared_ptr<Text>>{text});
    } else if (auto group = std::dynamic_pointer_cast<Group>(first)) {
        data.FilterData::clear();
        data.setGroups(std::vector<std::shared_ptr<Group>>{group});
    } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(first)) {
        data.FilterData::clear();
        data.setAIDialogs(std::vector<std::shared_ptr<AIDialog>>{dialog});
    } else if (auto code = std::dynamic_pointer_cast<Code>(first)) {
        data.FilterData::clear();
        data.setCodes(std::vector<std::shared_ptr<Code>>{code});
        if (isPseudoCodeOfItsProject(code))
            data.includeMemos = true;
    } else {
        // Reached before anything is cleared, when the entry has expired or is of no kind handled
        // above.
        return change;
    }
    change.changed = true;
    change.selected = first;
    return change;
}
