#include "views/ManagerViewSelectorControllers.h"

#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvas.h"
#include "views/SelectiveViewArea.h"
#include "views/ViewIds.h"

namespace {

constexpr int SINGLE = static_cast<int>(CodeManagerMode::SINGLE_SELECTION);
constexpr int MULTI = static_cast<int>(CodeManagerMode::MULTI_SELECTION);
constexpr int SELECT_ON_CLICK = static_cast<int>(CodeManagerMode::SELECT_ON_CLICK);
constexpr int SPECIAL_CODES = static_cast<int>(CodeManagerMode::SPECIAL_CODES_UNSELECTABLE);

bool comparesTexts(int viewId) {
    return viewId == SEARCH_VIEW_ID || viewId == SELECTION_VIEW_ID || viewId == TABLE_VIEW_ID;
}

/// The id of the view now selected, or none when the slot data comes from no view selector.
const ViewSelector* selectorOf(const ViewSelectorActionSlotData& data) {
    return dynamic_cast<const ViewSelector*>(data.sender);
}

/// The row of the text and AI dialog managers, which mirror each other: in the manager's own
/// view one item with single clicks and no deselecting, in the other's view no selection; one
/// item in the summary view, several where views compare texts; an unknown view keeps the
/// selection mode and click count.
template <class ListManager>
void applyListRow(ListManager& target, int viewId, int ownViewId, int otherViewId) {
    int clicks = 2;
    if (viewId == ownViewId) {
        target.enableSingleSelection();
        clicks = 1;
    } else if (viewId == otherViewId) {
        target.disableSelection();
    } else if (viewId == SUMMARY_VIEW_ID) {
        target.enableSingleSelection();
    } else if (comparesTexts(viewId)) {
        target.enableMutliSelection();
    } else {
        clicks = 0;
    }
    if (clicks > 0 && target.getCanvas())
        target.getCanvas()->setMaxClickCount(clicks);
    target.setDeselectAllowed(viewId != ownViewId);
}

} // namespace

void ManagerViewSelectorController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED, &ManagerViewSelectorController::onViewChange, this);
}

SlotResult ManagerViewSelectorController::onViewChange(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data))
        applyView(source->getSelectedViewId());
    return SlotResult::NEXT_SLOT;
}

void ManagerViewSelectorController::showView(int viewId) {
    ViewSelector* target = selector.get();
    if (target && target->getSelectedViewId() != viewId)
        target->setSelectedView(viewId);
}

void TextManagerViewSelectorController::setTextManager(TextManager* value) {
    managerConnections.clear();
    manager = value;
    if (value)
        managerConnections += value->connectTextManagerAction(
            TextManagerAction::OPEN_TEXT, &TextManagerViewSelectorController::onOpenText, this);
}

void TextManagerViewSelectorController::applyView(int viewId) {
    if (TextManager* target = manager.get())
        applyListRow(*target, viewId, TEXT_VIEW_ID, AI_DIALOG_VIEW_ID);
}

SlotResult TextManagerViewSelectorController::onOpenText(TextManagerActionSlotData) {
    showView(TEXT_VIEW_ID);
    return SlotResult::NEXT_SLOT;
}

void CodeManagerViewSelectorController::setCodeManager(CodeManager* value) {
    managerConnections.clear();
    manager = value;
    if (value)
        managerConnections += value->connectCodeManagerAction(
            CodeManagerAction::OPEN_CODE, &CodeManagerViewSelectorController::onOpenCode, this);
}

int CodeManagerViewSelectorController::modeForView(int viewId, int mode) {
    // The table view's tab controller owns the memo-code flag there; everywhere else it goes.
    if (viewId != TABLE_VIEW_ID)
        mode &= ~SPECIAL_CODES;
    if (viewId == TEXT_VIEW_ID || viewId == AI_DIALOG_VIEW_ID)
        return (mode & ~(MULTI | SELECT_ON_CLICK)) | SINGLE;
    if (viewId == SUMMARY_VIEW_ID)
        return (mode & ~MULTI) | SINGLE | SELECT_ON_CLICK;
    return (mode & ~SINGLE) | MULTI | SELECT_ON_CLICK;
}

void CodeManagerViewSelectorController::applyView(int viewId) {
    if (CodeManager* target = manager.get())
        target->setMode(static_cast<CodeManagerMode>(modeForView(viewId, target->getMode())));
}

SlotResult CodeManagerViewSelectorController::onOpenCode(CodeManagerActionSlotData) {
    // While the selection view is shown its tab stays; from any other view the code opens on
    // the selection view's side A (once that view is the shown one: it may be missing or
    // disabled).
    ViewSelector* target = getViewSelector();
    if (!target || target->getSelectedViewId() == SELECTION_VIEW_ID)
        return SlotResult::NEXT_SLOT;
    showView(SELECTION_VIEW_ID);
    if (target->getSelectedViewId() != SELECTION_VIEW_ID)
        return SlotResult::NEXT_SLOT;
    if (auto* view = dynamic_cast<SelectiveViewArea*>(target->getSelectedView()))
        view->setActiveTab(SelectiveViewArea::SIDE_A_TAB);
    return SlotResult::NEXT_SLOT;
}

void GroupManagerViewSelectorController::setGroupManager(GroupManager* value) {
    managerConnections.clear();
    manager = value;
    if (value)
        managerConnections += value->connectGroupManagerAction(
            GroupManagerAction::OPEN_GROUP, &GroupManagerViewSelectorController::onOpenGroup, this);
}

SlotResult GroupManagerViewSelectorController::onOpenGroup(GroupManagerActionSlotData) {
    return SlotResult::NEXT_SLOT;
}

void GroupManagerViewSelectorController::applyView(int viewId) {
    GroupManager* target = manager.get();
    if (!target)
        return;
    bool multi = false;
    bool single = false;
    if (comparesTexts(viewId))
        multi = true;
    else if (viewId == SUMMARY_VIEW_ID)
        single = true;
    else if (viewId != TEXT_VIEW_ID && viewId != AI_DIALOG_VIEW_ID)
        return;
    target->enableMode(GroupManagerMode::MULTI_SELECTION, multi);
    target->enableMode(GroupManagerMode::SINGLE_SELECTION, single);
}

void AIDialogManagerViewSelectorController::setDialogManager(AIDialogManager* value) {
    managerConnections.clear();
    manager = value;
    if (value)
        managerConnections += value->connectAIDialogManagerAction(
            AIDialogManagerAction::OPEN_AIDIALOG,
            &AIDialogManagerViewSelectorController::onOpenDialog, this);
}

SlotResult AIDialogManagerViewSelectorController::onOpenDialog(AIDialogManagerActionSlotData) {
    showView(AI_DIALOG_VIEW_ID);
    return SlotResult::NEXT_SLOT;
}

void AIDialogManagerViewSelectorController::applyView(int viewId) {
    if (AIDialogManager* target = manager.get())
        applyListRow(*target, viewId, AI_DIALOG_VIEW_ID, TEXT_VIEW_ID);
}
