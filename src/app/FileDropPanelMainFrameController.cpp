/*
 * Connects one drop panel to the main window and forwards the dropped files to it.
 */
#include "app/FileDropPanelMainFrameController.h"

#include "app/MainFrame.h"

void FileDropPanelMainFrameController::setFileDropPanel(FileDropPanel* panel) {
    // Connections to the previous panel go first; with a null panel none are made, so no further
    // drop arrives.
    connections.clear();
    dropPanel = panel;
    if (panel)
        connections += panel->connectFileDropPanelAction(
            FileDropPanelAction::FILES_DROPPED, &FileDropPanelMainFrameController::onFileDropped,
            this);
}

SlotResult FileDropPanelMainFrameController::onFileDropped(FileDropPanelActionSlotData) {
    if (!dropPanel)
        return SlotResult::NEXT_SLOT;
    const wxArrayString files = dropPanel->getFileNames();
    if (!files.empty()) {
        if (mainFrame)
            mainFrame->open(files);
        dropPanel->reset();
    }
    return SlotResult::NEXT_SLOT;
}
