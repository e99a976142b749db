#pragma once

#include "controls/ToolBarActionObserveable.h"

#include <wx/weakref.h>

class ToolBar;
class VerticalToolBar;

/// Passes the main tool bar's icon widths to the vertical tool bar on each
/// `ICON_WIDTH_CHANGED`, so that both use one button edge. Owned by the main window; its
/// connection ends with it or with the tool bar. GUI thread only.
class ToolBarSyncController {
public:
    ToolBarSyncController();
    ~ToolBarSyncController();
    ToolBarSyncController(const ToolBarSyncController&) = delete;
    ToolBarSyncController& operator=(const ToolBarSyncController&) = delete;

    void setToolBar(ToolBar* toolBar);
    void setVerticalToolBar(VerticalToolBar* toolBar);

private:
    SlotResult onIconWidthChanged(ToolBarActionSlotData data);

    ToolBar* toolBar = nullptr;
    wxWeakRef<VerticalToolBar> verticalToolBar;
    ScopedConnections connections;
};
