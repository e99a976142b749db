#pragma once

#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "gui/scaling/BaseSize.h"

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <map>
#include <vector>

class wxSizer;

/// Lets the user share the space between windows lying next to each other by dragging the
/// boundary between them. Nothing is shown on screen: the owner lays its windows out in its own
/// sizers; the splitter watches the application's mouse events, shows the resize cursor near
/// the boundary, and during a drag gives the windows new sizes and minimal sizes and lays the
/// owner's sizers out again, live on every second pixel of movement.
///
/// `wxHORIZONTAL` puts the first side (top) above the second (bottom) and moves the boundary
/// along y; `wxVERTICAL` puts the first side (left) left of the second (right) and moves it
/// along x. All positions are screen positions.
///
/// The windows and sizers belong to the owner; the splitter keeps them without owning them and
/// forgets a window as soon as it is destroyed (a sizer when it leaves its window's sizers). Its
/// sizes scale with the main window's density. It needs no native window. GUI thread only.
class KaInvisibleSplitter : public wxEvtHandler, public GlobalEventCatcher, public PPISupport {
public:
    /// Enabled at once (registered for the application's mouse events).
    explicit KaInvisibleSplitter(wxOrientation orientation);
    ~KaInvisibleSplitter() override;
    KaInvisibleSplitter(const KaInvisibleSplitter&) = delete;
    KaInvisibleSplitter& operator=(const KaInvisibleSplitter&) = delete;

    // Configuration. A window added with hover is also used by the per-window `isInside`.
    void addTop(wxWindow* window, bool hover = true) { addWindow(window, true, hover); }
    void addLeft(wxWindow* window, bool hover = true) { addWindow(window, true, hover); }
    void addBottom(wxWindow* window, bool hover = true) { addWindow(window, false, hover); }
    void addRight(wxWindow* window, bool hover = true) { addWindow(window, false, hover); }
    void addWindow(wxWindow* window, bool firstSide, bool hover);
    /// A sizer laid out after each resize (each sizer once).
    void addSizer(wxSizer* sizer);
    /// The minimum size along the axis of the side's windows (scaled); a collapsible side goes
    /// to 0 when dragged below it.
    void setTopMinSize(const BaseSize<int>& size, bool collapsible);
    void setLeftMinSize(const BaseSize<int>& size, bool collapsible) {
        setTopMinSize(size, collapsible);
    }
    void setBottomMinSize(const BaseSize<int>& size, bool collapsible);
    void setRightMinSize(const BaseSize<int>& size, bool collapsible) {
        setBottomMinSize(size, collapsible);
    }
    /// A plain value, held only until the next rescale puts the scaled base back.
    void setTopMinSize(int size, bool collapsible);
    void setBottomMinSize(int size, bool collapsible);
    /// Heights given to the side's windows until the first drag (the bottom one wins).
    void setTopDefaultSize(const BaseSize<int>& size);
    void setBottomDefaultSize(const BaseSize<int>& size);
    /// How far the sensitive zone reaches into the side (scaled; an int is taken as a base).
    void setTopSensitivity(const BaseSize<int>& size);
    void setLeftSensitivity(const BaseSize<int>& size) { setTopSensitivity(size); }
    void setBottomSensitivity(const BaseSize<int>& size);
    void setRightSensitivity(const BaseSize<int>& size) { setBottomSensitivity(size); }
    void setSensitivity(const BaseSize<int>& size);
    void setTriggerDirection(wxDirection direction) { triggerDirection = direction; }
    void setTriggerAfter(int distance) { triggerAfter = distance; }
    /// The directions in which a drag may move the boundary; also chooses the cursor.
    void setAllowedDirection(wxDirection direction) { allowedDirection = direction; }
    /// When a drag ends, the sizes from its start are applied again.
    void setResetAfterDragging(bool value) { resetAfterDragging = value; }
    void setContainerId(int id) { containerId = id; }
    int getContainerId() const { return containerId; }
    /// Registers for (or withdraws from) the application's mouse events; disabling ends a drag.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }

    // Queries.
    wxOrientation getOrientation() const { return orientation; }
    /// Whether a drag has resized the windows (from then on the default sizes no longer apply).
    bool isUsed() const { return used; }
    bool isDragging() const { return dragging; }
    /// The splitter whose drag is under way, or null.
    static KaInvisibleSplitter* getActiveSplitter() { return activeSplitter; }
    /// Whether one of the program's dialogs is shown at a screen point: there a splitter yields,
    /// unless the point lies in a dialog that holds the splitter's own windows. The dialog base
    /// installs it; until then no dialog counts as open.
    using OpenDialogTest = bool (*)(const wxPoint& screenPoint);
    static void setOpenDialogTest(OpenDialogTest test) { openDialogTest = test; }
    wxDirection getTriggerDirection() const { return triggerDirection; }
    std::vector<wxWindow*> getTops() const { return windowsOf(first); }
    std::vector<wxWindow*> getLefts() const { return windowsOf(first); }
    std::vector<wxWindow*> getBottoms() const { return windowsOf(second); }
    std::vector<wxWindow*> getRights() const { return windowsOf(second); }
    std::vector<wxSizer*> getSizers() const;
    int getTopMinSize() const { return *firstMin; }
    int getBottomMinSize() const { return *secondMin; }
    /// The scaled default sizes; -1 while none is set.
    int getTopDefaultSize() const { return *topDefaultSize; }
    int getBottomDefaultSize() const { return *bottomDefaultSize; }
    int getTopSensitivity() const { return *firstSensitivity; }
    int getBottomSensitivity() const { return *secondSensitivity; }
    /// Whether the pointer has moved beyond the trigger distance in the trigger direction since
    /// the drag start.
    bool checkTriggerAndNotify(const wxPoint& pointer) const;
    /// Whether the direction filter lets a drag to the point resize.
    bool isAllowed(const wxPoint& pointer) const;
    /// Motion thinning: only an even distance from the drag start is processed.
    bool willBeHandled(const wxPoint& pointer) const;
    /// The hover test: whether the pointer lies in the sensitive zone between a first-side and
    /// a second-side window under it (not through an open dialog above the windows).
    bool isInside() const;
    /// Whether the pointer lies at the window's near (or far) edge within the sensitivities.
    bool isInside(const wxWindow* window, bool nearEdge) const;
    /// Whether some hover window of the side is visible and has the pointer at its boundary
    /// edge.
    bool isInside(bool firstSide) const;
    /// Whether a dialog that holds one of the splitter's windows contains the point.
    bool isInsideManagedDialog(const wxPoint& point) const;
    /// The main window's density factor (1 without a main window).
    double determineScale() const override;

    bool handleEvent(wxEvent& event) override;
    /// Starts (or records afresh) or ends a drag at the pointer's position.
    void setDragging(bool drag);
    /// Gives the windows their sizes for the pointer position of a drag.
    void updateSizes(const wxPoint& pointer);
    /// Applies the default sizes while no drag has resized the windows (after every rescale).
    void updateSizes() override;
    /// Applies the sizes and minimal sizes, keeping the other windows of the sizers as they
    /// are, lays the sizers out and refreshes the windows.
    void setSizesAndRefresh(const std::map<wxWindow*, wxSize>& sizes,
                            const std::map<wxWindow*, wxSize>& minSizes);
    /// For an owner to bind to the size event of the window whose sizer holds the splitter's
    /// windows: when it gets smaller than its sizer needs, the minimal sizes of the second
    /// side, then of the first side, give way down to their side's minimum.
    void onParentSizeEvent(wxSizeEvent& event);

private:
    struct Entry {
        wxWindow* window;
        wxWeakRef<wxWindow> alive;
    };
    struct SizerEntry {
        wxSizer* sizer;
        /// The window whose sizer tree holds the sizer, once known.
        mutable wxWeakRef<wxWindow> holder;
        mutable bool holderKnown = false;
    };
    /// Whether the sizer still lies in its window's sizer tree (never touching the sizer
    /// itself, which may be gone).
    bool isLaidOut(const SizerEntry& entry) const;

    static std::vector<wxWindow*> windowsOf(const std::vector<Entry>& list);
    /// Drops the windows destroyed since the last look, from the lists and the drag start's
    /// maps, and the sizers whose window is gone.
    void forgetDestroyed();
    void connectComponents();
    void disconnectComponents();
    int axisOf(const wxPoint& point) const;
    int crossOf(const wxPoint& point) const;
    int alongAxis(const wxSize& size) const;
    int acrossAxis(const wxSize& size) const;
    /// (-1, along) or (along, -1).
    wxSize axisSize(int along) const;
    /// The first window of the list whose cross span holds the cross coordinate.
    static wxWindow* firstUnder(const std::vector<Entry>& list, int cross, bool horizontal);

    static KaInvisibleSplitter* activeSplitter;
    static OpenDialogTest openDialogTest;

    bool enabled = false;
    bool dragging = false;
    bool resetAfterDragging = false;
    wxOrientation orientation;
    wxDirection triggerDirection = wxALL;
    int triggerAfter = 5;
    int* firstSensitivity = nullptr;
    int* secondSensitivity = nullptr;
    int* firstMin = nullptr;
    bool firstCollapsible = false;
    int* secondMin = nullptr;
    bool secondCollapsible = false;
    int* bottomDefaultSize = nullptr;
    int* topDefaultSize = nullptr;
    bool used = false;
    wxDirection allowedDirection;
    int containerId = -1;
    std::vector<Entry> firstHover;
    std::vector<Entry> first;
    std::vector<Entry> secondHover;
    std::vector<Entry> second;
    std::vector<SizerEntry> sizers;
    wxPoint dragStart = wxDefaultPosition;
    std::map<wxWindow*, wxSize> startSizes;
    std::map<wxWindow*, wxSize> startMinSizes;
    bool hovering = false;
};
