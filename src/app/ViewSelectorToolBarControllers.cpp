#include "app/ViewSelectorToolBarControllers.h"

#include "mainframe/ToolBar.h"
#include "managers/TextManager.h"
#include "views/ViewIds.h"

namespace {

const ViewSelector* selectorOf(const ViewSelectorActionSlotData& data) {
    return dynamic_cast<const ViewSelector*>(data.sender);
}

} // namespace

void ToolBarList::add(ToolBar* toolBar) {
    if (toolBar)
        toolBars.emplace_back(toolBar);
}

void ViewSelectorToolBarController::addToolBar(ToolBar* toolBar) {
    toolBars.add(toolBar);
}

void ViewSelectorToolBarController::setViewSelector(ViewSelector* value) {
    connections.clear();
    selector = value;
    if (value)
        connections +=
            value->connectViewSelectorAction(ViewSelectorAction::VIEW_SELECTED,
                                             &ViewSelectorToolBarController::onViewSelected, this);
}

SlotResult ViewSelectorToolBarController::onViewSelected(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data)) {
        const int id = source->getSelectedViewId();
        toolBars.forEach([id](ToolBar& toolBar) { toolBar.setSelectedViewId(id); });
    }
    return SlotResult::NEXT_SLOT;
}

void ViewSelectorToolBarTextManagerController::addToolBar(ToolBar* toolBar) {
    toolBars.add(toolBar);
}

void ViewSelectorToolBarTextManagerController::setTextManager(TextManager* value) {
    managerConnections.clear();
    manager = value;
    if (!value)
        return;
    for (TextManagerAction action : {TextManagerAction::SELECT_TEXT, TextManagerAction::RESET})
        managerConnections += value->connectTextManagerAction(
            action, &ViewSelectorToolBarTextManagerController::onTextSelected, this);
}

void ViewSelectorToolBarTextManagerController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED,
            &ViewSelectorToolBarTextManagerController::onViewSelected, this);
}

SlotResult
ViewSelectorToolBarTextManagerController::onViewSelected(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data)) {
        viewId = source->getSelectedViewId();
        update();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult ViewSelectorToolBarTextManagerController::onTextSelected(TextManagerActionSlotData) {
    const TextManager* source = manager.get();
    textSelected = source && !source->getSelections().empty();
    update();
    return SlotResult::NEXT_SLOT;
}

void ViewSelectorToolBarTextManagerController::update() {
    const bool enabled = viewId == TEXT_VIEW_ID && textSelected;
    toolBars.forEach([enabled](ToolBar& toolBar) { toolBar.setExportXHTML(enabled); });
}
