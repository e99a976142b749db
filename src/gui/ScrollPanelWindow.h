#pragma once

#include "gui/GlobalEventManager.h"
#include "gui/ScrollBar.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/scrolwin.h>

#include <vector>

// The signal of a scroll panel's content window: SCROLLED after every scroll, whoever caused it.
KA_SIGNAL_HUB(ScrollPanelWindowAction);

/// Marks the windows of drop-down lists: a focus change inside one never scrolls a scroll panel
/// (the list opens over the panel and must not move it). Carried by the drop-down popup.
class DropDownMarker {
public:
    virtual ~DropDownMarker() = default;
};

/// The content window of a scroll panel: a vertically scrolled window without native scroll bars,
/// driven by the program's own `ScrollBar` (not owned; it outlives the window as its sibling).
/// It keeps the bar's picker in step with every scroll (by the bar, the keys, a focus change or a
/// toolkit call), scrolls a child that gets the focus just into view, and with the alternative
/// layout (on from the start) skips layout requests that find the same shown children, width and
/// content height. GUI thread only.
class ScrollPanelWindow : public wxScrolledWindow,
                          public Scrollable,
                          public ScrollPanelWindowActionObserveable,
                          public GlobalEventCatcher {
public:
    ScrollPanelWindow(wxWindow* parent, ScrollBar* bar, wxWindowID id = wxID_ANY,
                      const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxVSCROLL | wxTAB_TRAVERSAL,
                      const wxString& name = "panel");
    ~ScrollPanelWindow() override;

    /// The client size.
    wxSize getScrollViewSize() override;
    /// The virtual size; also sets the bar's drag throttle to a millisecond per 800 pixels.
    wxSize getScrollSize() override;
    /// From the bar: scrolls to the whole scroll unit at or above the content position.
    void scroll(int position) override;
    /// Shows the position of `units` scroll units on the bar's picker, without a scroll event.
    void setCustomPickerPos(int units) const;

    void AdjustScrollbars() override;
    void SetScrollbars(int pixelsPerUnitX, int pixelsPerUnitY, int noUnitsX, int noUnitsY,
                       int xPos = 0, int yPos = 0, bool noRefresh = false) override;
    void DoScroll(int x, int y) override;
    /// The toolkit's own scrolling (keys, scroll-window events) sets the position here: the
    /// picker follows.
    void SetScrollPos(int orient, int pos, bool refresh = true) override;
    /// Whether the bar of the orientation (wxHORIZONTAL, wxVERTICAL) shows its picker.
    bool IsScrollbarShown(int orient) const override;
    /// Scrolls the child (or its parent, when that fits) just into view; always false, so that
    /// the toolkit does not scroll as well. Nothing for a child inside a drop-down list, for one
    /// larger than the view, and for a panel directly inside this window that did not take the
    /// focus itself.
    bool ShouldScrollToChildOnFocus(wxWindow* child) override;

    /// The shown descendants of the window, depth first, each before its own descendants; a
    /// hidden window and everything below it is left out.
    static std::vector<const wxWindow*> getDescendantAddresses(const wxWindow* window);
    /// With the alternative layout, lays out only when the shown children, the width or the
    /// content height changed, after a press inside the window, or once forced.
    bool Layout() override;
    /// Notes a drag with a button held inside the window (the next layout then runs). Always
    /// lets the event go on.
    bool handleEvent(wxEvent& event) override;

    /// Lays out before each scroll by the bar.
    void setMswFixActive(bool value) { mswFixActive = value; }
    void setAlternativeLayout(bool value);
    void setForceNextLayout(bool value) { forceNextLayout = value; }
    /// The number of layouts that ran (the filter let them through).
    int getLayoutCount() const { return layoutCount; }

private:
    void onBarScroll(wxCommandEvent& event);
    void runScrollLayout();

    ScrollBar* bar;
    bool mswFixActive = false;
    wxSize lastVirtualSize{-1, -1};
    wxSize lastClientSize{-1, -1};
    bool alternativeLayout = false;
    bool firstLayoutPending = true;
    std::vector<const wxWindow*> descendants;
    bool pressedInside = false;
    bool forceNextLayout = false;
    int layoutCount = 0;
    ObserverRegistration motionCatch;
};
