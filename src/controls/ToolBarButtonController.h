#pragma once

#include "controls/ToolBarActionObserveable.h"

#include <wx/window.h>
// After the window header: the weak reference needs the toolkit's definitions first.
#include <wx/weakref.h>

#include <vector>

class KaButton;

/// Gives the buttons that asked for it (`KaButton::enableIconWidthSync`) the icon width of the
/// tool bar: on each `ICON_WIDTH_CHANGED` of the tool bar set last, every registered button that
/// still exists gets a square image of the tool bar's rectangular icon width (truncated); a
/// button destroyed meanwhile is skipped. Process-wide, created on first use and never
/// destroyed; its connection to a tool bar ends with that tool bar. GUI thread only.
class ToolBarButtonController {
public:
    static ToolBarButtonController& getInstance();

    /// Appends a weak reference to the button.
    void addButton(KaButton* button);
    /// Follows this tool bar from now on (null: none).
    void setToolBar(IconWidthSource* toolBar);
    IconWidthSource* getToolBar() const { return toolBar; }
    /// Gives every registered button that still exists the square image size w × w.
    void applyIconWidth(int width);
    /// The registered buttons that still exist.
    std::size_t countLiveButtons() const;

private:
    ToolBarButtonController() = default;
    SlotResult onToolbarIconWidthChanged(ToolBarActionSlotData data);

    std::vector<wxWeakRef<KaButton>> buttons;
    IconWidthSource* toolBar = nullptr;
    ScopedConnections connections;
};
