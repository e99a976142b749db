/*
 * Holds the table's filter record and turns each new one into a recorded kind of change, an
 * applyFilter call and announcements. The setters for a single kind copy the current record, swap
 * their own list in the copy and pass it to setFilterData, so their changes are compared and
 * announced in one place. Comparison goes by the identity of live objects, and a record equal on
 * both axes ends the call early.
 */
#include "analysis/TableFilter.h"

#include "analysis/FilterManagerControllers.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Text.h"

namespace {

// Expired entries are dropped, so a list that differs only by dead objects compares as the same.
// The raw pointers serve for comparing identity and own nothing.
template <class T> std::vector<const T*> liveObjects(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<const T*> result;
    result.reserve(list.size());
    for (const std::weak_ptr<T>& entry : list) {
        if (const std::shared_ptr<T> alive = entry.lock())
            result.push_back(alive.get());
    }
    return result;
}

} // namespace

TableFilter::TableFilter() {
    TextFilterManagerController::getInstance().addFilter(this);
    CodeFilterManagerController::getInstance().addFilter(this);
    GroupFilterManagerController::getInstance().addFilter(this);
    AIDialogFilterManagerController::getInstance().addFilter(this);
}

TableFilter::~TableFilter() {
    AIDialogFilterManagerController::getInstance().removeFilter(this);
    GroupFilterManagerController::getInstance().removeFilter(this);
    CodeFilterManagerController::getInstance().removeFilter(this);
    TextFilterManagerController::getInstance().removeFilter(this);
}

void TableFilter::setFilterData(FilterData incoming) {
    // Both comparisons must come before data is overwritten, as they need the old lists. With
    // columns A, B and incoming A, B, C the change is ONE_ADDED; A, B against A, C is OTHER.
    codesChange =
        compareLists(liveObjects(data.getCodes(false)), liveObjects(incoming.getCodes(false)));
    leftItemsChange = compareLists(liveObjects(data.getTextAndGroups()),
                                   liveObjects(incoming.getTextAndGroups()));
    // An equal record is neither applied nor announced. This also ends the round trip when a
    // manager answers an announcement by setting the same content again.
    if (codesChange == UNCHANGED && leftItemsChange == UNCHANGED)
        return;
    if (codesChange != UNCHANGED)
        data.setCodes(incoming.getCodes(false));
    // The row kinds were compared as one list, so a change in one of them replaces all three.
    if (leftItemsChange != UNCHANGED) {
        data.setTexts(incoming.getTexts());
        data.setGroups(incoming.getGroups());
        data.setAIDialogs(incoming.getAIDialogs());
    }
    // The announcements go by this call's changes: a manager's answer to the first one comes
    // back here as a call of its own and records its own (none) in the members.
    const bool codesChanged = codesChange != UNCHANGED;
    const bool leftItemsChanged = leftItemsChange != UNCHANGED;
    applyFilter();
    if (codesChanged)
        notifyCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED);
    if (leftItemsChanged) {
        notifyAIDialogFilterAction(AIDialogFilterAction::AIDIALOG_SELECTION_CHANGED);
        notifyTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED);
        notifyGroupFilterAction(GroupFilterAction::GROUP_SELECTION_CHANGED);
    }
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

void TableFilter::setCodeFilterData(CodeFilterData codes) {
    // The record is a copy, so data still holds the old codes when setFilterData compares.
    FilterData record = getFilterData();
    record.clearCodes();
    record.setCodes(std::vector<std::weak_ptr<Code>>(codes.begin(), codes.end()));
    setFilterData(std::move(record));
}

CodeFilterData TableFilter::getCodeFilterData() const {
    const std::vector<std::weak_ptr<Code>> codes = data.getCodes(false);
    CodeFilterData result(codes.begin(), codes.end());
    // The range constructor takes the codes alone, so this setting is carried over separately.
    result.withSubcodes = data.withSubcodes;
    return result;
}

void TableFilter::setGroupFilterData(GroupFilterData groups) {
    FilterData record = getFilterData();
    record.clearGroups();
    record.setGroups(std::vector<std::weak_ptr<Group>>(groups.begin(), groups.end()));
    setFilterData(std::move(record));
}

GroupFilterData TableFilter::getGroupFilterData() const {
    const std::vector<std::weak_ptr<Group>> groups = data.getGroups();
    return GroupFilterData(groups.begin(), groups.end());
}

void TableFilter::setAIDialogFilterData(AIDialogFilterData dialogs) {
    FilterData record = getFilterData();
    record.clearAIDialogs();
    record.setAIDialogs(std::vector<std::weak_ptr<AIDialog>>(dialogs.begin(), dialogs.end()));
    setFilterData(std::move(record));
}

AIDialogFilterData TableFilter::getAIDialogFilterData() const {
    const std::vector<std::weak_ptr<AIDialog>> dialogs = data.getAIDialogs();
    return AIDialogFilterData(dialogs.begin(), dialogs.end());
}

void TableFilter::setTextFilterData(TextFilterData texts) {
    FilterData record = getFilterData();
    record.clearTexts();
    record.setTexts(std::vector<std::weak_ptr<Text>>(texts.begin(), texts.end()));
    setFilterData(std::move(record));
}

TextFilterData TableFilter::getTextFilterData() const {
    const std::vector<std::weak_ptr<Text>> texts = data.getTexts();
    return TextFilterData(texts.begin(), texts.end());
}
