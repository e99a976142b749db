/*
 * Lays out, indexes, paints and disposes of a scene of painted elements and an overlay above it. A
 * layout runs in a fixed order: layoutScene computes sizes, fillCanvas rebuilds the trees of
 * scopes from them, and the painting and the hosted windows then work from what those trees find
 * in the visible area. Removed elements are not deleted at once but wait in the garbage list,
 * which is emptied after a paint or by a posted call. Until then, all that refers to them (trees,
 * hover and click scopes) has to be dropped, which forgetScene does.
 */
#include "pgf/KaCanvas.h"

#include "pgf/CanvasDragSource.h"
#include "pgf/Geometry.h"
#include "pgf/Painted.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedSizer.h"
#include "prefs/FeatureController.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <iostream>

// Serves both as the best size while there is no layout and as the client size that must be
// exceeded before it limits the virtual size.
const wxSize KaCanvas::WX_DEFAULT_SIZE(20, 20);

namespace {

/// Writes the pieces of a perf line in fixed notation with 3 decimals and puts the stream's
/// format back afterwards.
class PerfLine {
public:
    // The format is saved in the initializer list, which runs before the body changes it.
    explicit PerfLine(std::ostream& out)
        : out(out), flags(out.flags()), precision(out.precision()) {
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(3);
    }
    // The line is ended and flushed when the object goes out of scope, so the log functions below
    // need no explicit end.
    ~PerfLine() {
        out << std::endl;
        out.flags(flags);
        out.precision(precision);
    }
    PerfLine(const PerfLine&) = delete;
    PerfLine& operator=(const PerfLine&) = delete;

    PerfLine& text(const char* piece) {
        out << piece;
        return *this;
    }
    /// A nanosecond count as milliseconds, followed by "ms".
    PerfLine& ms(std::int64_t nanoseconds) {
        // 1234567 nanoseconds are written as 1.235ms.
        out << static_cast<double>(nanoseconds) / 1e6 << "ms";
        return *this;
    }
    PerfLine& count(std::int64_t value) {
        out << value;
        return *this;
    }

private:
    std::ostream& out;
    std::ios::fmtflags flags;
    std::streamsize precision;
};

} // namespace

bool isCanvasPerfLoggingEnabled() {
    return FeatureController::getInstance()->isFeatureEnabled(FeatureId::DIAGNOSTIC_LOGGING);
}

std::int64_t elapsedNs(CanvasClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(CanvasClock::now() - start).count();
}

// The figures overlap and do not add up to the total: fillCanvas contains fillTree, spanning,
// syncHosted and its own refresh, while the total contains doLayout and fillCanvas as well.
void logCanvasPerf(std::ostream& out, const CanvasLayoutPerf& perf) {
    PerfLine line(out);
    line.text("[PGF CanvasPerf] total=").ms(perf.total);
    line.text(" doLayout=").ms(perf.doLayout);
    line.text(" layoutCalls=").count(perf.layoutCalls);
    line.text(" fillCanvas=").ms(perf.fillCanvas);
    line.text(" fillTree=").ms(perf.fillTree);
    line.text(" collect=").ms(perf.collect);
    line.text(" treeSpanning=").ms(perf.treeSpanning);
    line.text(" rtreeBuild=").ms(perf.rtreeBuild);
    line.text(" spanning=").ms(perf.spanning);
    line.text(" syncHosted=").ms(perf.syncHosted);
    line.text(" refresh=").ms(perf.refresh);
    line.text(" trees=").count(perf.trees).text("/").count(perf.overlayTrees);
}

void logCanvasScrollScopePerf(std::ostream& out, std::int64_t total, std::int64_t scrollPos,
                              std::int64_t nearest, std::int64_t select, std::int64_t ratio,
                              std::int64_t nearestCount) {
    PerfLine line(out);
    line.text("[PGF CanvasScrollScopePerf] total=").ms(total);
    line.text(" scrollPos=").ms(scrollPos);
    line.text(" nearest=").ms(nearest);
    line.text(" select=").ms(select);
    line.text(" ratio=").ms(ratio);
    line.text(" nearestCount=").count(nearestCount);
}

void logCanvasRelayoutPerf(std::ostream& out, LayoutMode mode, std::int64_t total,
                           std::int64_t scrollScope, std::int64_t clearOrInvalidate,
                           std::int64_t layout, std::int64_t recommendedScroll,
                           std::int64_t afterLayout, std::int64_t refresh, std::int64_t notify) {
    PerfLine line(out);
    line.text("[PGF CanvasRelayoutPerf] mode=")
        .text(mode == LayoutMode::Force ? "Force" : "DirtyOnly");
    line.text(" total=").ms(total);
    line.text(" scrollScope=").ms(scrollScope);
    line.text(" clearOrInvalidate=").ms(clearOrInvalidate);
    line.text(" layout=").ms(layout);
    line.text(" recommendedScroll=").ms(recommendedScroll);
    line.text(" afterLayout=").ms(afterLayout);
    line.text(" refresh=").ms(refresh);
    line.text(" notify=").ms(notify);
}

KaCanvas::KaCanvas(wxWindow* parent, wxWindowID id, long style, const wxString& name,
                   bool connectEvents)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, style, name),
      PPISupport(wxWeakRef<wxWindow>(this)), wxDrawingSupport(this), bestSize(WX_DEFAULT_SIZE),
      clickTimer(this, CLICK_TIMER_ID) {
    initCursorAwareness(this);

    // Both panels are members of the canvas, so disposing of their content must not put the panels
    // themselves on the garbage list, whose elements are deleted.
    scenePanel.setDisposable(false);
    scenePanel.setExposeFullScope(false);
    overlayPanel.setDisposable(false);
    overlayPanel.setExposeFullScope(false);
    PaintedAbsoluteSizer* overlaySizer = PaintedAbsoluteSizer::create(100);
    overlaySizer->setDisposable(false);
    overlayPanel.setSizer(overlaySizer);

    setExpectedItemCount(100);
    enableElementStyleAutoUpdate(false);
    // The empty handler keeps the toolkit from erasing the background; draw() fills the whole
    // client area itself, and erasing it first would only flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    if (connectEvents)
        connectComponents();
    setAutoLayout(true);
}

KaCanvas::~KaCanvas() {
    // Set before anything else, so that the clear() below posts no garbage call for a canvas that
    // is going away.
    destroying = true;
    // The drop target and its indicator go while the canvas is whole: the indicator clears
    // the drop indicator area it may still set.
    if (GetDropTarget())
        SetDropTarget(nullptr);
    clickTimer.Stop();
    leftDownScope = PaintedScope();
    leftUpScope = PaintedScope();
    // setSizer made the root sizer not disposable so that it survives a clear(). Here it has to go
    // too, so the mark is reversed before clear() collects the scene.
    if (PaintedSizer* root = scenePanel.getSizer())
        root->setDisposable(true);
    clear();
    // Detached before the loop below deletes the sizer, so the panel is not left with a dangling
    // pointer.
    scenePanel.setSizer(nullptr);
    // Nothing can show a disposed element any more: a drag of this canvas runs inside its own
    // handlers, which touch nothing of it once it is destroyed, so an element still marked for
    // a drag is deleted too.
    for (LayoutSupport* element : garbage)
        delete element;
    garbage.clear();

    // clear() empties only the tree of the overlay and leaves its elements alone, so they are
    // collected and deleted here, with their sizer made disposable first.
    std::vector<LayoutSupport*> overlayGarbage;
    if (PaintedSizer* overlaySizer = overlayPanel.getSizer()) {
        overlaySizer->setDisposable(true);
        overlayPanel.dispose(overlayGarbage);
        overlayPanel.setSizer(nullptr);
    }
    for (LayoutSupport* element : overlayGarbage)
        delete element;
}

bool KaCanvas::isLayoutDesignEmpty() const {
    const PaintedSizer* root = scenePanel.getSizer();
    return !root || root->isEmpty();
}

bool KaCanvas::isOverlayLayoutDesignEmpty() const {
    const PaintedSizer* root = overlayPanel.getSizer();
    return !root || root->isEmpty();
}

bool KaCanvas::isEmpty() const {
    return isLayoutDesignEmpty() && isCanvasEmpty() && isOverlayLayoutDesignEmpty();
}

void KaCanvas::setExpectedItemCount(int count) {
    garbage.reserve(static_cast<std::size_t>(std::max(count, 0)));
}

// dispose() appends what may be deleted to the list; nothing is deleted here. The size is compared
// because a root with nothing disposable leaves the list as it was and needs no posted call.
void KaCanvas::addToGarbage(LayoutSupport* root) {
    const std::size_t before = garbage.size();
    root->dispose(garbage);
    if (garbage.size() != before)
        scheduleGarbageClear();
}

void KaCanvas::scheduleGarbageClear() {
    // A hidden canvas never paints: the disposed elements go once the events and slots now
    // running have returned. Pending calls die with the canvas.
    if (garbageClearPending || destroying)
        return;
    garbageClearPending = true;
    CallAfter([this] {
        garbageClearPending = false;
        clearGarbage();
    });
}

void KaCanvas::forgetScene() {
    // The disposed elements live until the next paint, but the hover, press and click lists,
    // the tree and the hosted windows must not refer to them once they are gone.
    clearCanvas();
}

// Replaces the root sizer and takes charge of its disposal. The old one is made disposable,
// detached and collected with its elements, then everything that refers to them is forgotten.
// Passing the present sizer again changes nothing, and null leaves the canvas without a scene.
void KaCanvas::setSizer(PaintedSizer* sizer) {
    if (PaintedSizer* old = scenePanel.getSizer()) {
        if (old == sizer)
            return;
        old->setDisposable(true);
        scenePanel.setSizer(nullptr);
        addToGarbage(old);
        forgetScene();
    }
    // Protects the new root from clear(), which empties the scene but keeps its root sizer for the
    // next one.
    if (sizer)
        sizer->setDisposable(false);
    scenePanel.setSizer(sizer);
}

void KaCanvas::setVirtualToClientSize(bool value) {
    virtualToClientWidth = value;
    virtualToClientHeight = value;
}

void KaCanvas::setInnerLayoutWins(bool value) {
    innerLayoutWidthWins = value;
    innerLayoutHeightWins = value;
}

// An axis stays at -1, without limit, unless it follows the client size and that size is above 20:
// a client width of 20 sets no limit, one of 21 limits the layout to 21.
void KaCanvas::updateMaxVirtualSize(const wxSize& clientSize) {
    maxVirtualSize = wxSize(-1, -1);
    if (virtualToClientWidth && clientSize.x > WX_DEFAULT_SIZE.x)
        maxVirtualSize.x = clientSize.x;
    if (virtualToClientHeight && clientSize.y > WX_DEFAULT_SIZE.y)
        maxVirtualSize.y = clientSize.y;
}

// Holds for one layout only: the next layoutScene with a scene uses it in place of the client size
// and drops it. A call with an empty scene returns earlier and leaves it waiting.
void KaCanvas::setPrioMaxVirtualSize(const wxSize& size) {
    prioMaxVirtualSize = size;
    prioMaxVirtualSizeSet = true;
}

// The common first half of layout and layoutWithin. It resets the performance record, which
// fillCanvas later adds to, and returns no result when there is no scene, so that the callers skip
// filling the canvas.
std::optional<LayoutResult> KaCanvas::layoutScene(LayoutMode mode, CanvasClock::time_point start) {
    lastLayoutPerf = CanvasLayoutPerf();
    if (isLayoutDesignEmpty()) {
        lastLayoutPerf.total = elapsedNs(start);
        return std::nullopt;
    }
    if (prioMaxVirtualSizeSet) {
        updateMaxVirtualSize(prioMaxVirtualSize);
        prioMaxVirtualSizeSet = false;
    } else {
        updateMaxVirtualSize(GetClientSize());
    }
    // The counter is shared by all layout elements, so it is reset right before the layout and
    // read right after it to count this run alone.
    LayoutSupport::resetLayoutCallCount();
    const auto layoutStart = CanvasClock::now();
    LayoutResult result = doLayout(maxVirtualSize, mode);
    lastLayoutPerf.doLayout = elapsedNs(layoutStart);
    lastLayoutPerf.layoutCalls = static_cast<std::int64_t>(LayoutSupport::getLayoutCallCount());
    return result;
}

void KaCanvas::finishLayoutPerf(CanvasClock::time_point start) {
    lastLayoutPerf.total = elapsedNs(start);
    if (isCanvasPerfLoggingEnabled())
        logCanvasPerf(std::cerr, lastLayoutPerf);
}

LayoutResult KaCanvas::layout(bool notify, LayoutMode mode) {
    const auto start = CanvasClock::now();
    std::optional<LayoutResult> result = layoutScene(mode, start);
    if (!result)
        return LayoutResult();

    fillCanvas(mode);

    const auto refreshStart = CanvasClock::now();
    Refresh();
    // Added rather than assigned, because fillCanvas has already stored the time of its own
    // refresh.
    lastLayoutPerf.refresh += elapsedNs(refreshStart);

    if (notify)
        notifyKaCanvasAction(KaCanvasAction::CANVAS_LAYOUTED);
    // Taken after the notification, so the total includes the time the listeners spent.
    finishLayoutPerf(start);
    return std::move(*result);
}

// Lays out only what is dirty and updates the scene's tree within the area instead of refilling
// it. Unlike layout, it does not send CANVAS_LAYOUTED, though fillCanvas still sends
// CANVAS_FILLED.
LayoutResult
KaCanvas::layoutWithin(const wxRect& area,
                       const std::function<void(std::vector<PaintedScope>&)>& collectChanged) {
    const auto start = CanvasClock::now();
    std::optional<LayoutResult> result = layoutScene(LayoutMode::DirtyOnly, start);
    if (!result)
        return LayoutResult();
    // The scopes are collected after the layout, so the callback can report them as the new layout
    // placed them. Without a callback the list is empty, and the update is still limited to the
    // area.
    std::vector<PaintedScope> changed;
    if (collectChanged)
        collectChanged(changed);
    fillCanvas(LayoutMode::DirtyOnly, &area, &changed);
    finishLayoutPerf(start);
    return std::move(*result);
}

// Runs the scene's layout and derives the layout rectangle and the best size from its outer
// boundaries.
LayoutResult KaCanvas::doLayout(const wxSize& size, LayoutMode mode) {
    Boundaries bounds(0, 0, size.x, size.y);
    // Where the inner layout wins, the limit taken from the client size is lifted again, so the
    // content may grow beyond the visible width.
    if (innerLayoutWidthWins && virtualToClientWidth)
        bounds.width = -1;
    if (innerLayoutHeightWins && virtualToClientHeight)
        bounds.height = -1;

    // Releases the measuring device context on every way out of the method, also when the layout
    // throws.
    struct SilentDcRelease {
        PPISupport* owner;
        ~SilentDcRelease() { owner->deleteSilentDC(); }
    } release{this};
    LayoutResult result =
        scenePanel.layout(determineScale(), getElementStyle(), getSilentDc(), bounds, bounds, mode);

    const Boundaries& outer = result.getOuterBoundaries();
    layoutRect = PaintedPanel::SPANNING_BASE_RECT;
    layoutRect.Union(wxRect(0, 0, outer.width, outer.height));
    bestSize = layoutRect.GetSize();
    // An axis that follows the client size asks for no space of its own; otherwise the width of
    // the last layout would feed back into the size the parent gives the canvas.
    if (virtualToClientWidth && !innerLayoutWidthWins)
        bestSize.x = 0;
    if (virtualToClientHeight && !innerLayoutHeightWins)
        bestSize.y = 0;
    // The toolkit caches the best size, so it must be told that the value has changed.
    InvalidateBestSize();
    return result;
}

void KaCanvas::fillCanvas(LayoutMode mode, const wxRect* changedArea,
                          const std::vector<PaintedScope>* changed) {
    const auto start = CanvasClock::now();
    const auto treeStart = CanvasClock::now();
    // The partial update needs both the area and the changed scopes; if either is missing, the
    // scene's tree is filled as a whole. The trees must be up to date before the steps below,
    // which read the spanning rectangle and the hosted windows from them.
    if (changedArea && changed)
        scenePanel.updateTreeWithin(*changedArea, *changed);
    else
        scenePanel.fillTree(true, mode);
    overlayPanel.fillTree(true, mode);
    lastLayoutPerf.fillTree = elapsedNs(treeStart);
    lastLayoutPerf.trees = static_cast<std::int64_t>(scenePanel.getTreeSize());
    lastLayoutPerf.overlayTrees = static_cast<std::int64_t>(overlayPanel.getTreeSize());
    // Sums the figures of both panels. The sums start from the zeros that layoutScene has put
    // there.
    for (const PaintedPanel* panel : {&scenePanel, &overlayPanel}) {
        const PaintedPanel::TreeFillPerf& perf = panel->getLastTreeFillPerf();
        lastLayoutPerf.collect += perf.collect;
        lastLayoutPerf.treeSpanning += perf.treeSpanning;
        lastLayoutPerf.rtreeBuild += perf.rtreeBuild;
    }

    const auto spanningStart = CanvasClock::now();
    // Only the scene counts here, so the overlay does not enlarge the scrollable size.
    const wxRect sceneSpan = scenePanel.determineSpanningRect();
    spanningRect = PaintedPanel::SPANNING_BASE_RECT;
    spanningRect.Union(wxRect(0, 0, sceneSpan.width, sceneSpan.height));
    lastLayoutPerf.spanning = elapsedNs(spanningStart);

    const auto syncStart = CanvasClock::now();
    syncHostedWindows();
    lastLayoutPerf.syncHosted = elapsedNs(syncStart);

    const auto refreshStart = CanvasClock::now();
    Refresh();
    lastLayoutPerf.refresh = elapsedNs(refreshStart);

    notifyKaCanvasAction(KaCanvasAction::CANVAS_FILLED);
    lastLayoutPerf.fillCanvas = elapsedNs(start);
}

// Brings the real child windows in line with the scroll position: those in the visible area are
// placed and shown, those shown before but no longer found are hidden. It has to run after each
// change of the tree or the scroll position.
void KaCanvas::syncHostedWindows() {
    const wxRect visible = getVisibleArea();
    std::vector<PaintedScope> scopes;
    scenePanel.findIntersecting(visible, scopes);
    std::unordered_map<wxWindow*, wxWeakRef<wxWindow>> shown;
    for (const PaintedScope& scope : scopes) {
        Painted* painted = scope.getReference().getPainted();
        // An element may have several scopes; only its full scope places the window, so it is not
        // moved once per scope.
        if (!painted || scope.getId() != FULL_SCOPE_ID || !painted->hasWindow())
            continue;
        wxWindow* window = painted->getWindow();
        if (!window || !scope.getRect().Intersects(visible))
            continue;
        // The window gets just the visible part of its scope: a scope from y 90 with height 40, in
        // an area starting at y 100, leaves 30 pixels from y 100, which are then converted to
        // client coordinates.
        wxRect part = scope.getRect().Intersect(visible);
        part.SetPosition(virtualToClientPos(part.GetPosition()));
        painted->setWindowRect(part);
        if (!window->IsShown())
            window->Show();
        shown.emplace(window, wxWeakRef<wxWindow>(window));
    }
    for (auto& [address, window] : shownHostedWindows) {
        // A window destroyed by its parent meanwhile is only forgotten.
        if (!window || shown.count(address))
            continue;
        if (window->IsShown())
            window->Hide();
    }
    shownHostedWindows = std::move(shown);
}

// Lays out the overlay from scratch, independent of the scene. It uses the limits in
// maxVirtualSize that the last scene layout has set, so a changed client size reaches the overlay
// only after that layout.
void KaCanvas::updateOverlay() {
    clearOverlayCanvas();
    if (!isOverlayLayoutDesignEmpty()) {
        struct SilentDcRelease {
            PPISupport* owner;
            ~SilentDcRelease() { owner->deleteSilentDC(); }
        } release{this};
        const Boundaries bounds(0, 0, maxVirtualSize.x, maxVirtualSize.y);
        overlayPanel.layout(determineScale(), getElementStyle(), getSilentDc(), bounds, bounds,
                            LayoutMode::Force);
        overlayPanel.fillTree(true, LayoutMode::Force);
        Refresh();
    }
}

wxRect KaCanvas::getVisibleArea() {
    return wxRect(scrollPos, getScrollViewSize());
}

wxSize KaCanvas::getScrollViewSize() {
    return GetSize();
}

// The larger value is taken per axis: a view of 400 x 300, a span of 350 x 900 and a layout of 500
// x 200 give 500 x 900.
wxSize KaCanvas::getScrollSize() {
    return geometry::imax({getScrollViewSize(), spanningRect.GetSize(), layoutRect.GetSize()});
}

void KaCanvas::scroll(int position) {
    scrollPos.y = position;
    handleMoveAndRefreshAfterScroll();
}

void KaCanvas::hscroll(const int& position) {
    scrollPos.x = position;
    handleMoveAndRefreshAfterScroll();
}

// Moves both axes at once and skips handleMoveAndRefreshAfterScroll, so the hosted windows have to
// be synchronized here.
void KaCanvas::scrollWithoutPointer(const wxPoint& position) {
    scrollPos = position;
    syncHostedWindows();
    refresh();
}

void KaCanvas::invalidateEventState() {
    hoveredScopes.clear();
    enteredScopes.clear();
    leftScopes.clear();
    hoverMarkedScopes.clear();
    leftDownScope = PaintedScope();
    leftUpScope = PaintedScope();
    leftClickScope = PaintedScope();
    pendingClickScope = PaintedScope();
}

// Drops what was derived from the scene for painting and events, but neither the elements nor
// their layout. Nothing of the scene is painted until fillCanvas fills the tree again.
void KaCanvas::clearCanvas() {
    recommendedScrollPos = wxPoint(0, 0);
    invalidateEventState();
    UnsetToolTip();
    CursorManager::getInstance().reset(nullptr);
    // The windows are only hidden here, not destroyed; a later syncHostedWindows shows them again
    // if their elements are still in the scene.
    for (auto& [address, window] : shownHostedWindows)
        if (window && window->IsShown())
            window->Hide();
    shownHostedWindows.clear();
    scenePanel.clearTree(true);
    spanningRect = PaintedPanel::SPANNING_BASE_RECT;
}

void KaCanvas::clearOverlayCanvas() {
    overlayPanel.clearTree(true);
    Refresh();
}

void KaCanvas::clearLayout() {
    scenePanel.clearLayout(true);
    layoutRect = PaintedPanel::SPANNING_BASE_RECT;
    bestSize = WX_DEFAULT_SIZE;
}

void KaCanvas::clearLayoutDesign() {
    const std::size_t before = garbage.size();
    // The panel and its root sizer are not disposable, so only the elements below them reach the
    // list.
    addToGarbage(&scenePanel);
    if (garbage.size() != before)
        forgetScene();
    layoutRect = PaintedPanel::SPANNING_BASE_RECT;
    bestSize = WX_DEFAULT_SIZE;
}

// Empties the scene and the overlay's tree but keeps both root sizers, so a new scene can be
// filled in directly.
void KaCanvas::clear() {
    scrollAnchor = ScrollScopePosition();
    recommendedScrollPos = wxPoint(0, 0);
    // The scene's tree goes with its elements: freeing a large tree's nodes one by one (and the
    // heap returning their pages) would delay the next scene, which makes a tree of its own.
    scenePanel.retireTree(true, retiredTrees);
    if (!retiredTrees.empty())
        scheduleGarbageClear();
    // Must follow retireTree: clearCanvas clears the scene's tree as well and would otherwise free
    // the large tree right here.
    clearCanvas();
    clearOverlayCanvas();
    clearLayoutDesign();
    Refresh();
}

// Returns false for a null sizer or an index past the end and then changes nothing. The sizer
// keeps erased elements as pending disposals, which are moved to the garbage list here. The whole
// tree is dropped, not just the erased entry, so the caller has to lay out again to show the rest.
bool KaCanvas::eraseSceneItem(PaintedSizer* sizer, std::size_t index) {
    if (!sizer || index >= sizer->size())
        return false;
    sizer->erase(index);
    const std::size_t before = garbage.size();
    sizer->takePendingDisposals(garbage);
    if (garbage.size() != before)
        scheduleGarbageClear();
    forgetScene();
    return true;
}

// Removes any number of items with a single reset of the scene. When no item matches, the tree and
// the hover state stay intact.
std::size_t KaCanvas::eraseSceneItems(PaintedSizer* sizer,
                                      const std::function<bool(const PaintedSizerItem&)>& accepts) {
    if (!sizer)
        return 0;
    const std::size_t removed = sizer->eraseIf(accepts);
    if (removed == 0)
        return 0;
    const std::size_t before = garbage.size();
    sizer->takePendingDisposals(garbage);
    if (garbage.size() != before)
        scheduleGarbageClear();
    forgetScene();
    return removed;
}

void KaCanvas::clearGarbage() {
    // An element that an unfinished drag still shows stays until the drag has released it.
    // The list keeps its capacity: the next scene of the same size disposes into it.
    std::size_t kept = 0;
    for (LayoutSupport* element : garbage) {
        // Compacts the list in place: of three elements with only the second being dragged, the
        // first and third are deleted, the second moves to index 0 and the list shrinks to 1.
        if (element->isActiveDragElement())
            garbage[kept++] = element;
        else
            delete element;
    }
    garbage.resize(kept);
    retiredTrees.clear();
}

void KaCanvas::refresh() {
    if (!skipRefresh)
        Refresh();
}

void KaCanvas::drawPanel(const PaintedPanel& panel, const wxRect& visible) {
    std::vector<PaintedScope> scopes;
    panel.findIntersecting(visible, scopes);
    // The tree search gives no drawing order, so overlapping elements are sorted to put the right
    // one on top.
    std::sort(scopes.begin(), scopes.end(), &PaintedScope::compareByDrawingOrder);
    for (const PaintedScope& scope : scopes) {
        Painted* painted = scope.getReference().getPainted();
        if (!painted)
            break;
        // The qualified name calls this base class's draw directly, without virtual dispatch to an
        // override.
        painted->PaintedDrawingSupport::draw(
            this, virtualToClientPos(scope.getRect().GetPosition()), scope.getId());
    }
}

// Paints from back to front: background, scene, overlay and last the drop indicator, which
// therefore covers everything else. The garbage goes at the end, when the new picture no longer
// shows the disposed elements.
void KaCanvas::draw() {
    const wxSize size = GetSize();
    drawRectangle(wxRect(0, 0, size.x, size.y), GetBackgroundColour());
    const wxRect visible = getVisibleArea();
    drawPanel(scenePanel, visible);
    drawPanel(overlayPanel, visible);
    if (!dropIndicatorArea.isEmpty() && dropIndicatorArea.isFullySpecified())
        if (Painted* painted = dropIndicatorArea.getReference().getPainted())
            painted->PaintedDrawingSupport::draw(
                this, virtualToClientPos(dropIndicatorArea.getRect().GetPosition()),
                dropIndicatorArea.getId());
    clearGarbage();
}

// Ownership of the factory passes to the canvas.
void KaCanvas::setDropSourceFactory(std::unique_ptr<CanvasDragSource> factory) {
    dropSourceFactory = std::move(factory);
}
