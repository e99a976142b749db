/*
 * Narrows whatever record it is given to a single AI dialog. The setters all end in setData, which
 * compares the incoming dialogs with the held ones, stores at most one and notifies only after a
 * change. The code, group and text setters pass it a copy of the held record with one list
 * exchanged; setData reads nothing but the dialogs, so that list is not taken over.
 */
#include "analysis/AIDialogFilter.h"

#include "analysis/FilterManagerControllers.h"
#include "data/AIDialogRegistry.h"
#include "data/Project.h"
#include "data/Subscription.h"

AIDialogFilter::AIDialogFilter() {
    // The controllers and the registry are given this object's address, so the destructor must
    // take back each registration; it does so in reverse order.
    AIDialogFilterManagerController::getInstance().addFilter(this);
    TextFilterManagerController::getInstance().addFilter(this);
    GroupFilterManagerController::getInstance().addFilter(this);
    CodeFilterManagerController::getInstance().addFilter(this);
    registryConnections_ += AIDialogRegistry::actions().connect(
        AIDialogAction::BEFORE_DELETE, &AIDialogFilter::beforeDeleteAIDialog, this,
        Subscription(true));
}

AIDialogFilter::~AIDialogFilter() {
    AIDialogRegistry::actions().disconnect(AIDialogAction::BEFORE_DELETE,
                                           &AIDialogFilter::beforeDeleteAIDialog, this);
    registryConnections_.clear();
    CodeFilterManagerController::getInstance().removeFilter(this);
    GroupFilterManagerController::getInstance().removeFilter(this);
    TextFilterManagerController::getInstance().removeFilter(this);
    AIDialogFilterManagerController::getInstance().removeFilter(this);
}

void AIDialogFilter::setData(FilterData incoming) {
    const std::vector<std::weak_ptr<AIDialog>> next = incoming.getAIDialogs();
    const std::vector<std::weak_ptr<AIDialog>> current = data.getAIDialogs();
    // Held A and incoming A, B, C give B, C as added, so B becomes the held dialog. Incoming A
    // alone adds nothing and lacks nothing, so the record stays and nothing is announced.
    const std::vector<std::weak_ptr<AIDialog>> added = CollectionUtils::aExclusiveB(next, current);
    bool changed = false;
    if (added.empty()) {
        if (!CollectionUtils::aExclusiveB(current, next).empty()) {
            data.clear();
            changed = true;
        }
    } else if (const std::shared_ptr<AIDialog> dialog = added.front().lock()) {
        // Reached only while the first new dialog is alive; if it has expired, the held one stays
        // and later entries are not tried.
        data.clear();
        data.setAIDialogs(std::vector<std::shared_ptr<AIDialog>>{dialog});
        changed = true;
    }
    if (changed)
        notifyFilterAction(FilterAction::FILTER_CHANGED);
}

void AIDialogFilter::setAIDialogFilterData(AIDialogFilterData dialogs) {
    FilterData record;
    record.setAIDialogs(std::vector<std::weak_ptr<AIDialog>>(dialogs.begin(), dialogs.end()));
    setData(std::move(record));
}

AIDialogFilterData AIDialogFilter::getAIDialogFilterData() const {
    const std::vector<std::weak_ptr<AIDialog>> dialogs = data.getAIDialogs();
    return AIDialogFilterData(dialogs.begin(), dialogs.end());
}

void AIDialogFilter::setCodeFilterData(CodeFilterData codes) {
    FilterData record = getFilterData();
    record.setCodes(std::vector<std::weak_ptr<Code>>(codes.begin(), codes.end()));
    setData(std::move(record));
}

CodeFilterData AIDialogFilter::getCodeFilterData() const {
    // Just the entries are copied, so the returned list carries the default settings: no subcodes,
    // operator OR.
    const std::vector<std::weak_ptr<Code>> codes = data.getCodes(false);
    return CodeFilterData(codes.begin(), codes.end());
}

void AIDialogFilter::setGroupFilterData(GroupFilterData groups) {
    FilterData record = getFilterData();
    record.setGroups(std::vector<std::weak_ptr<Group>>(groups.begin(), groups.end()));
    setData(std::move(record));
}

GroupFilterData AIDialogFilter::getGroupFilterData() const {
    const std::vector<std::weak_ptr<Group>> groups = data.getGroups();
    return GroupFilterData(groups.begin(), groups.end());
}

void AIDialogFilter::setTextFilterData(TextFilterData texts) {
    FilterData record = getFilterData();
    record.setTexts(std::vector<std::weak_ptr<Text>>(texts.begin(), texts.end()));
    setData(std::move(record));
}

TextFilterData AIDialogFilter::getTextFilterData() const {
    const std::vector<std::weak_ptr<Text>> texts = data.getTexts();
    return TextFilterData(texts.begin(), texts.end());
}

SlotResult AIDialogFilter::beforeDeleteAIDialog(AIDialogActionData action) {
    if (!action.item)
        return SlotResult::NEXT_SLOT;
    // The emptiness test also guards front() below, which needs an entry.
    if (action.item->getProject() != Project::getActiveProject() || data.aidialogsEmpty())
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<AIDialog> held = data.getAIDialogs().front().lock();
    // An empty record adds nothing and lacks the held dialog, the case in which setData clears and
    // announces.
    if (held && held == action.item)
        setData(FilterData());
    return SlotResult::NEXT_SLOT;
}
