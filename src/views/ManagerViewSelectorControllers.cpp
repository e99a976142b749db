#include "views/ManagerViewSelectorControllers.h"

#include "managers/CodeManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvas.h"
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

} // namespace

void TextManagerViewSelectorController::setTextManager(TextManager* value) {
    managerConnections.clear();
    manager = value;
    if (value)
        managerConnections += value->connectTextManagerAction(
            TextManagerAction::OPEN_TEXT, &TextManagerViewSelectorController::onOpenText, this);
}

void TextManagerViewSelectorController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED, &TextManagerViewSelectorController::onViewChange,
            this);
}

SlotResult TextManagerViewSelectorController::onViewChange(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data))
        applyView(source->getSelectedViewId());
    return SlotResult::NEXT_SLOT;
}

void TextManagerViewSelectorController::applyView(int viewId) {
    TextManager* target = manager.get();
    if (!target)
        return;
    int clicks = 0;
    if (viewId == TEXT_VIEW_ID) {
        target->enableSingleSelection();
        clicks = 1;
    } else if (viewId == AI_DIALOG_VIEW_ID) {
        target->disableSelection();
        clicks = 2;
    } else if (viewId == SUMMARY_VIEW_ID) {
        target->enableSingleSelection();
        clicks = 2;
    } else if (comparesTexts(viewId)) {
        target->enableMutliSelection();
        clicks = 2;
    }
    if (clicks > 0 && target->getCanvas())
        target->getCanvas()->setMaxClickCount(clicks);
    target->setDeselectAllowed(viewId != TEXT_VIEW_ID);
}

SlotResult TextManagerViewSelectorController::onOpenText(TextManagerActionSlotData) {
    if (ViewSelector* target = selector.get())
        target->setSelectedView(TEXT_VIEW_ID);
    return SlotResult::NEXT_SLOT;
}

void CodeManagerViewSelectorController::setCodeManager(CodeManager* value) {
    managerConnections.clear();
    manager = value;
    if (value)
        managerConnections += value->connectCodeManagerAction(
            CodeManagerAction::OPEN_CODE, &CodeManagerViewSelectorController::onOpenCode, this);
}

void CodeManagerViewSelectorController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED, &CodeManagerViewSelectorController::onViewChange,
            this);
}

SlotResult CodeManagerViewSelectorController::onViewChange(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data))
        applyView(source->getSelectedViewId());
    return SlotResult::NEXT_SLOT;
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
    ViewSelector* target = selector.get();
    if (target && target->getSelectedViewId() != SELECTION_VIEW_ID)
        target->setSelectedView(SELECTION_VIEW_ID);
    return SlotResult::NEXT_SLOT;
}
