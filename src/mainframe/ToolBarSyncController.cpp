/*
 * Forwards the square and rectangular icon widths of one tool bar to the vertical one whenever the
 * first reports a width change. Setting either bar pushes no sizes by itself; they arrive with the
 * next report.
 */
#include "mainframe/ToolBarSyncController.h"

#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"

ToolBarSyncController::ToolBarSyncController() = default;
ToolBarSyncController::~ToolBarSyncController() = default;

void ToolBarSyncController::setToolBar(ToolBar* bar) {
    // Dropped first, so a replaced bar no longer drives the vertical one.
    connections.clear();
    toolBar = bar;
    if (bar)
        connections += bar->connectToolBarAction(ToolBarAction::ICON_WIDTH_CHANGED,
                                                 &ToolBarSyncController::onIconWidthChanged, this);
}

void ToolBarSyncController::setVerticalToolBar(VerticalToolBar* bar) {
    verticalToolBar = bar;
}

SlotResult ToolBarSyncController::onIconWidthChanged(ToolBarActionSlotData data) {
    auto* bar = dynamic_cast<ToolBar*>(data.sender);
    if (bar && verticalToolBar)
        verticalToolBar->updateButtons(bar->getSquareIconWidth(), bar->getRectIconWidth());
    return SlotResult::NEXT_SLOT;
}
