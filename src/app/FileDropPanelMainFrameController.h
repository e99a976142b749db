#pragma once

#include "mainframe/FileDropPanel.h"
#include "utils/SignalHub.h"

class MainFrame;

/// Opens what the user drops on the main window: all dropped files in one `MainFrame::open`,
/// then the drop panel is reset. An empty drop changes nothing. GUI thread only.
class FileDropPanelMainFrameController {
public:
    void setMainFrame(MainFrame* frame) { mainFrame = frame; }
    void setFileDropPanel(FileDropPanel* panel);
    SlotResult onFileDropped(FileDropPanelActionSlotData data);

private:
    MainFrame* mainFrame = nullptr;
    FileDropPanel* dropPanel = nullptr;
    ScopedConnections connections;
};
