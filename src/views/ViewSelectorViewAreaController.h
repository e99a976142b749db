#pragma once

#include "gui/GlobalEventManager.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"
#include "views/ViewArea.h"
#include "views/ViewSelector.h"

#include <wx/weakref.h>

#include <utility>
#include <vector>

class HotkeyManager;
class ViewPanelArea;

/// Switches views when the view selector raises `VIEW_SELECTED`: it remembers the window that
/// had the focus inside the view being left (one weak reference per view), deactivates that
/// view, activates the selected one, has the view panel area show it and moves the focus to the
/// view's forced focus window, else the remembered one while it exists, else the default one,
/// else the view. It also answers the eight view hotkeys (key-down events, through the global
/// event catchers), passing every other key on.
///
/// Owned by the main window, which connects it to `VIEW_SELECTED` first. Its hub connection and
/// its key catcher end with it. Selector, panel area, views and remembered windows are weak
/// references: one destroyed first is skipped. GUI thread only.
class ViewSelectorViewAreaController : public GlobalEventCatcher {
public:
    /// Registers the key catcher behind those registered earlier. The hotkey table is the
    /// process-wide one unless another is given (it must outlive the controller).
    explicit ViewSelectorViewAreaController(const HotkeyManager* hotkeys = nullptr);
    ~ViewSelectorViewAreaController() override;
    ViewSelectorViewAreaController(const ViewSelectorViewAreaController&) = delete;
    ViewSelectorViewAreaController& operator=(const ViewSelectorViewAreaController&) = delete;

    void setViewPanelArea(ViewPanelArea* area);
    /// Stores the selector and connects to its `VIEW_SELECTED`.
    void setViewSelector(ViewSelector* selector);

    /// The slot of `VIEW_SELECTED`; slot data that does not come from a view selector changes
    /// nothing. Always NEXT_SLOT.
    SlotResult onViewSelected(ViewSelectorActionSlotData data);
    /// The view hotkeys; false when the key was one of them (consumed).
    bool handleEvent(wxEvent& event) override;

    /// The view shown by the last switch, or none (also when it was destroyed since).
    View* getShownView() const { return shownView.get(); }
    /// The window remembered for the view, or none.
    wxWindow* getRememberedFocus(const View* view) const;

private:
    void remember(View* view, wxWindow* focus);
    void focusInto(View* view);

    const HotkeyManager* hotkeys;
    wxWeakRef<ViewPanelArea> panelArea;
    wxWeakRef<ViewSelector> selector;
    wxWeakRef<View> shownView;
    std::vector<std::pair<wxWeakRef<View>, wxWeakRef<wxWindow>>> focusMemory;
    ScopedConnections connections;
    ObserverRegistration keyCatcher;
};
