#pragma once

#include "gui/CursorManager.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBar.h"
#include "gui/wxDrawingSupport.h"
#include "pgf/LayoutResult.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class CanvasDragSource;
class PaintedSizer;
class PaintedSizerItem;
class wxMouseEvent;
class wxSizeEvent;
class wxTimerEvent;

KA_SIGNAL_HUB(KaCanvasAction);

/// Timings of one canvas layout in nanoseconds of the monotonic clock, the layout call count
/// and the sizes of the scene's and the overlay's trees.
struct CanvasLayoutPerf {
    std::int64_t total = 0;
    std::int64_t doLayout = 0;
    std::int64_t layoutCalls = 0;
    std::int64_t fillCanvas = 0;
    std::int64_t fillTree = 0;
    std::int64_t collect = 0;
    std::int64_t treeSpanning = 0;
    std::int64_t rtreeBuild = 0;
    std::int64_t spanning = 0;
    std::int64_t syncHosted = 0;
    std::int64_t refresh = 0;
    std::int64_t trees = 0;
    std::int64_t overlayTrees = 0;
};

/// Where the view stood relative to a scope of the scene: the scope and the position of the
/// view's top-left corner measured from the scope's top-left corner in units of its width and
/// height (ratio y -0.5: half of the scope lies above the view).
struct ScrollScopePosition {
    PaintedScope scope;
    double ratioX = 0.0;
    double ratioY = 0.0;
};

using CanvasClock = std::chrono::steady_clock;

/// Whether the canvases write their "[PGF ..." performance lines (the diagnostic feature).
bool isCanvasPerfLoggingEnabled();
/// Nanoseconds since the time point.
std::int64_t elapsedNs(CanvasClock::time_point start);
/// The canvas perf line of a layout, written to the stream with its format restored.
void logCanvasPerf(std::ostream& out, const CanvasLayoutPerf& perf);
/// The scroll scope perf line (nanoseconds, and the size of the last candidate list).
void logCanvasScrollScopePerf(std::ostream& out, std::int64_t total, std::int64_t scrollPos,
                              std::int64_t nearest, std::int64_t select, std::int64_t ratio,
                              std::int64_t nearestCount);
/// The relayout perf line.
void logCanvasRelayoutPerf(std::ostream& out, LayoutMode mode, std::int64_t total,
                           std::int64_t scrollScope, std::int64_t clearOrInvalidate,
                           std::int64_t layout, std::int64_t recommendedScroll,
                           std::int64_t afterLayout, std::int64_t refresh, std::int64_t notify);

/// The anchor for keeping the view in place: scopes of painted elements are preferred to full
/// scopes of elements hosting a toolkit window, and those to panel and sizer scopes; within a
/// class the scope whose centre lies nearest to the point wins, the earlier one on a tie. Null
/// for an empty list. The returned pointer points into the list.
const PaintedScope* selectScrollAnchor(const std::vector<PaintedScope>& scopes,
                                       const wxPoint& point);

/// The scroll position that puts the anchor, found again at the rectangle, back where the view
/// saw it: clamped to the scrollable range (0 .. scroll size - view size). A coordinate whose
/// anchor extent is 0 keeps the current scroll position.
wxPoint recommendScrollPosition(const wxRect& found, double ratioX, double ratioY,
                                const wxSize& scrollSize, const wxSize& viewSize,
                                const wxPoint& currentScroll);

/// The toolkit window that hosts one retained painted scene: a root panel with the host's
/// sizers and elements, and an overlay panel for drop indicators. It lays the scene out into
/// its client area, collects the exposed scopes into the panels' r-trees, positions the toolkit
/// windows that elements host, paints what is visible, turns mouse input into hovering, tool
/// tips, cursors, presses, releases, counted clicks and the start of drags, and keeps the
/// content under the user's eye when the scene is laid out again (the scroll anchor, whose
/// recommended position its owner applies).
///
/// Scene (virtual) coordinates are client coordinates plus the scroll position. The canvas owns
/// the root sizer and, through its garbage list, every disposed element: they are deleted at
/// the next paint or, painted or not, by call-after once the events and slots running at the
/// disposal have returned (an element that an unfinished drag shows stays until it is
/// released). A slot run by the canvas's input, the drop of its drag included, may destroy the
/// canvas: the input then touches nothing of it. It never changes the project model: hosts
/// connect to its signals and read what happened from it. GUI thread only.
class KaCanvas : public wxPanel,
                 public PPISupport,
                 public Scrollable,
                 public KaCanvasActionObserveable,
                 public wxDrawingSupport,
                 public CursorAwareness {
public:
    /// A client extent must exceed this to limit the layout; also the best size before layout.
    static const wxSize WX_DEFAULT_SIZE;
    static constexpr int CLICK_TIMER_ID = 175;
    static constexpr int DEFAULT_CLICK_INTERVAL_MS = 500;
    static constexpr double DRAG_THRESHOLD = 10.0;

    KaCanvas(wxWindow* parent, wxWindowID id, long style, const wxString& name, bool connectEvents);
    ~KaCanvas() override;
    KaCanvas(const KaCanvas&) = delete;
    KaCanvas& operator=(const KaCanvas&) = delete;

    // Scene.
    /// Disposes of the old root sizer's tree (deleted at the next paint) and forgets every
    /// scope of the old scene; the new sizer is owned by the canvas.
    void setSizer(PaintedSizer* sizer);
    PaintedSizer* getSizer() const { return scenePanel.getSizer(); }
    PaintedPanel* getPaintedPanel() { return &scenePanel; }
    PaintedPanel* getOverlayPanel() { return &overlayPanel; }
    bool isLayoutDesignEmpty() const;
    bool isOverlayLayoutDesignEmpty() const;
    bool isCanvasEmpty() const { return scenePanel.isTreeEmpty(); }
    bool isOverlayCanvasEmpty() const { return overlayPanel.isTreeEmpty(); }
    bool isEmpty() const;
    /// A capacity hint for the garbage list only.
    void setExpectedItemCount(int count);

    // Layout.
    /// Lays the scene out into the client area (or the priority size), fills the trees and
    /// refreshes; raises CANVAS_FILLED and, with notify, CANVAS_LAYOUTED. An empty design
    /// returns the empty result and does nothing else.
    LayoutResult layout(bool notify, LayoutMode mode);
    /// Lays out only what is dirty, for a change that moved nothing outside the area (scene
    /// coordinates) and kept the scene's extent, such as items trading places inside it: the
    /// hit-test tree is brought up to date within the area instead of being refilled.
    /// `collectChanged` appends every scope of the elements that changed places (scene
    /// coordinates, after the layout): only their entries are touched. Raises CANVAS_FILLED as
    /// layout does.
    LayoutResult
    layoutWithin(const wxRect& area,
                 const std::function<void(std::vector<PaintedScope>&)>& collectChanged);
    void updateOverlay();
    const CanvasLayoutPerf& getLastLayoutPerf() const { return lastLayoutPerf; }
    /// Lays the scene out again keeping the scroll anchor; raises SCROLLING_RECOMMENDED when the
    /// anchor was found again, then CANVAS_RELAYOUTED.
    void reLayout(LayoutMode mode);
    ScrollScopePosition getScrollScopePosition();
    void updateRecommendedScrollPos();
    const wxPoint& getRecommendedScrollPos() const { return recommendedScrollPos; }
    const ScrollScopePosition& getScrollAnchor() const { return scrollAnchor; }
    /// Switches the re-layout on size changes on or off (on from construction).
    void setAutoLayout(bool value);
    bool isAutoLayout() const { return autoLayout; }
    void autoReLayout();
    void updateSizes() override;

    // Virtual size.
    void setVirtualToClientSize(bool value);
    void setVirtualToClientWidth(bool value) { virtualToClientWidth = value; }
    void setVirtualToClientHeight(bool value) { virtualToClientHeight = value; }
    bool isVirtualToClientWidth() const { return virtualToClientWidth; }
    bool isVirtualToClientHeight() const { return virtualToClientHeight; }
    void setInnerLayoutWins(bool value);
    void setInnerLayoutWidthWins(bool value) { innerLayoutWidthWins = value; }
    void setInnerLayoutHeightWins(bool value) { innerLayoutHeightWins = value; }
    void updateMaxVirtualSize(const wxSize& clientSize);
    const wxSize& getMaxVirtualSize() const { return maxVirtualSize; }
    void setPrioMaxVirtualSize(const wxSize& size);
    void setBestSize(const wxSize& size) { bestSize = size; }
    const wxSize& getBestSizeValue() const { return bestSize; }
    const wxRect& getSpanningRect() const { return spanningRect; }
    const wxRect& getLayoutRect() const { return layoutRect; }

    // Scrolling.
    const wxPoint& getScrollPos() const { return scrollPos; }
    wxRect getVisibleArea();
    wxSize getScrollViewSize() override;
    wxSize getScrollSize() override;
    /// Sets the vertical scroll position, then updates hovering, hosted windows and painting.
    void scroll(int position) override;
    void hscroll(const int& position);
    /// Sets the scroll position, positions the hosted windows and repaints without looking at
    /// the pointer: for an owner that scrolls several canvases in lockstep and brings the
    /// hover up to date once for all of them.
    void scrollWithoutPointer(const wxPoint& position);

    // Clearing.
    void clear();
    /// Takes the item out of a sizer of the scene and hands its element's tree to the garbage:
    /// sizers own nothing, so an item a host removes goes here rather than waiting in its sizer
    /// until the scene is disposed. The scene's tree is forgotten (it may still refer to the
    /// item) until the next layout. False, and nothing changed, for an index out of range.
    bool eraseSceneItem(PaintedSizer* sizer, std::size_t index);
    /// The same for every item of the sizer the predicate accepts, in one pass; returns how
    /// many went.
    std::size_t eraseSceneItems(PaintedSizer* sizer,
                                const std::function<bool(const PaintedSizerItem&)>& accepts);
    void clearCanvas();
    void clearOverlayCanvas();
    void clearLayout();
    void clearLayoutDesign();
    /// Deletes the disposed elements except those an unfinished drag still shows (those stay
    /// until a later call finds them released), and the disposed scenes' trees.
    void clearGarbage();
    std::size_t getGarbageSize() const { return garbage.size(); }
    /// The entries of the disposed scenes' trees not yet destroyed with the garbage.
    std::size_t getRetiredTreeEntryCount() const { return retiredTrees.getEntryCount(); }
    void invalidateEventState();

    // Painting.
    void draw() override;
    void refresh();
    void setSkipRefresh(bool value) { skipRefresh = value; }
    void setDropIndicatorArea(const PaintedScope& scope) { dropIndicatorArea = scope; }
    void unsetDropIndicatorArea() { dropIndicatorArea = PaintedScope(); }
    const PaintedScope& getDropIndicatorArea() const { return dropIndicatorArea; }
    /// Positions, shows and hides the toolkit windows that visible elements host.
    void syncHostedWindows();

    // Input state and lookups.
    bool handleMove(const wxPoint& clientPoint);
    void handleMoveAndRefreshAfterScroll();
    void pushMouseMotionEvent();
    void setHover(const wxPoint& point, ScopeId id, int zIndex);
    void unsetHover();
    const std::vector<PaintedScope>& getHoveredScopes() const { return hoveredScopes; }
    const std::vector<PaintedScope>& getEnteredScopes() const { return enteredScopes; }
    const std::vector<PaintedScope>& getLeftScopes() const { return leftScopes; }
    void findScopes(const wxPoint& point, const PaintedPanel& panel, std::vector<PaintedScope>& out,
                    bool (*order)(const PaintedScope&, const PaintedScope&), bool onlyEnabled);
    void findScopesByHoverOrder(const wxPoint& point, std::vector<PaintedScope>& out);
    void findScopesByClickOrder(const wxPoint& point, std::vector<PaintedScope>& out);
    void updateToolTip(const wxPoint& virtualPoint);

    const PaintedScope& getLeftDownScope() const { return leftDownScope; }
    const PaintedScope& getLeftUpScope() const { return leftUpScope; }
    const PaintedScope& getLeftClickScope() const { return leftClickScope; }
    int getLastClickCount() const { return lastClickCount; }
    void setMaxClickCount(int value) { maxClickCount = value; }
    int getMaxClickCount() const { return maxClickCount; }
    /// The time within which the next click continues a series (500 ms by default).
    void setClickInterval(int millis) { clickInterval = millis; }
    void addOneClickScope(ScopeId id) { oneClickScopes.insert(id); }
    /// Whether a click series waits for its interval to end.
    bool isClickPending() const { return clickTimer.IsRunning(); }
    void evaluateClickCountAndNotify();
    void cancelClick();
    void resetDragging();
    bool isDragStarted() const { return dragStarted; }

    // Coordinates.
    wxPoint clientToVirtualPos(const wxPoint& point) const { return point + scrollPos; }
    wxPoint virtualToClientPos(const wxPoint& point) const { return point - scrollPos; }
    wxPoint screenToVirtualPos(const wxPoint& point) const;
    wxPoint virtualToScreenPos(const wxPoint& point) const;
    static wxPoint virtualToRelPos(const wxPoint& point, const PaintedScope& scope);

    // Other.
    void setAcceptFocus(bool value) { acceptFocus = value; }
    /// The source of the drags started on this canvas (none: no drags); a source set before is
    /// deleted.
    void setDropSourceFactory(std::unique_ptr<CanvasDragSource> factory);
    CanvasDragSource* getDropSourceFactory() const { return dropSourceFactory.get(); }

    bool AcceptsFocus() const override { return acceptFocus; }
    bool AcceptsFocusRecursively() const override { return acceptFocus; }
    bool AcceptsFocusFromKeyboard() const override { return acceptFocus; }
    bool Layout() override { return wxPanel::Layout(); }

    // Hooks of the input, raising the matching signals; subclasses may override them.
    virtual void onMove(const wxPoint& clientPoint, const std::vector<PaintedScope>& hovered);
    virtual void onEnter(const std::vector<PaintedScope>& scopes);
    virtual void onLeave(const std::vector<PaintedScope>& scopes);
    virtual void notifyLeftDown(const PaintedScope& scope);
    virtual void notifyLeftUp(const PaintedScope& scope);
    virtual void notifyLeftClick(const PaintedScope& scope);

protected:
    wxSize DoGetBestSize() const override { return bestSize; }
    wxSize DoGetBestClientSize() const override { return bestSize; }
    /// Runs after every re-layout, before the refresh.
    virtual void useAfterLayout() {}

    void connectComponents();
    void onLeftButtonDown(wxMouseEvent& event);
    void onLeftButtonUp(wxMouseEvent& event);
    void onEnterCanvas(wxMouseEvent& event);
    void onLeaveCanvas(wxMouseEvent& event);
    void onMove(wxMouseEvent& event);
    void onClickTimer(wxTimerEvent& event);
    void onSize(wxSizeEvent& event);

private:
    /// The first part of every layout: resets the figures, sizes the virtual area and lays the
    /// scene out; nothing when the design is empty (its figures then say so).
    std::optional<LayoutResult> layoutScene(LayoutMode mode, CanvasClock::time_point start);
    /// Records the total of the layout begun at `start` and logs the figures when asked to.
    void finishLayoutPerf(CanvasClock::time_point start);
    LayoutResult doLayout(const wxSize& size, LayoutMode mode);
    /// With an area and the scopes of the changed elements, updates the tree within the area
    /// instead of refilling it.
    void fillCanvas(LayoutMode mode, const wxRect* changedArea = nullptr,
                    const std::vector<PaintedScope>* changed = nullptr);
    void doReLayout(LayoutMode mode);
    void drawPanel(const PaintedPanel& panel, const wxRect& visible);
    /// Called whenever elements of the scene were disposed: nothing may refer to them any more.
    void forgetScene();
    void addToGarbage(LayoutSupport* root);
    /// Clears the garbage by call-after (once until it ran).
    void scheduleGarbageClear();

    PaintedPanel scenePanel;
    PaintedPanel overlayPanel;
    wxPoint scrollPos{0, 0};
    wxSize maxVirtualSize{-1, -1};
    wxSize prioMaxVirtualSize{-1, -1};
    bool prioMaxVirtualSizeSet = false;
    wxSize bestSize;
    bool virtualToClientWidth = false;
    bool virtualToClientHeight = false;
    bool innerLayoutWidthWins = false;
    bool innerLayoutHeightWins = false;
    wxRect layoutRect{0, 0, 1, 1};
    wxRect spanningRect{0, 0, 1, 1};
    bool autoLayout = false;
    ElementStyle lastRelayoutStyle = ElementStyle::normal;
    double lastRelayoutScale = -1.0;
    wxSize lastRelayoutMaxVirtualSize{-1, -1};
    std::vector<LayoutSupport*> garbage;
    /// The trees of disposed scenes; destroyed with the garbage.
    PaintedPanel::RetiredTrees retiredTrees;
    bool garbageClearPending = false;
    bool destroying = false;
    /// The hosted windows the last sync showed, by address; a window destroyed meanwhile has a
    /// null reference and is skipped.
    std::unordered_map<wxWindow*, wxWeakRef<wxWindow>> shownHostedWindows;
    PaintedScope dropIndicatorArea;
    ScrollScopePosition scrollAnchor;
    wxPoint recommendedScrollPos{0, 0};
    bool skipRefresh = false;
    bool acceptFocus = false;
    std::unique_ptr<CanvasDragSource> dropSourceFactory;
    CanvasLayoutPerf lastLayoutPerf;

    // Input state.
    /// Where the pointer was at its last motion or entry, in client coordinates; none once it
    /// left.
    std::optional<wxPoint> pointer;
    /// Whether the pointer left onto a hosted window (it moves there unseen).
    bool pointerOverChild = false;
    std::vector<PaintedScope> hoveredScopes;
    std::vector<PaintedScope> enteredScopes;
    std::vector<PaintedScope> leftScopes;
    std::vector<PaintedScope> hoverMarkedScopes;
    PaintedScope leftDownScope;
    PaintedScope leftUpScope;
    PaintedScope leftClickScope;
    PaintedScope pendingClickScope;
    int clickCounter = 0;
    int lastClickCount = 0;
    int maxClickCount = 1;
    std::set<ScopeId> oneClickScopes;
    wxTimer clickTimer;
    int clickInterval = DEFAULT_CLICK_INTERVAL_MS;
    wxPoint leftDownPos = wxDefaultPosition;
    bool dragArmed = false;
    bool dragStarted = false;
};
