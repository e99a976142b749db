// Laying an existing scene out again while the content under the user's eye stays in place:
// the scroll anchor, the recommended scroll position and the automatic re-layout on size,
// density and element-style changes.
#include "pgf/KaCanvas.h"

#include "pgf/Painted.h"

#include <wx/event.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

/// 0 a scope of an element, 1 the full scope of an element hosting a toolkit window, 2 a panel
/// or sizer scope.
int anchorClass(const PaintedScope& scope) {
    const Painted* painted = scope.getReference().getPainted();
    if (!painted)
        return 2;
    if (scope.getId() == FULL_SCOPE_ID && painted->hasWindow())
        return 1;
    return 0;
}

// Works in 64 bits because squares outgrow a 32-bit int: an offset of 50000 already gives
// 2,500,000,000. No root is taken, since distances are just compared with each other.
std::int64_t squaredCentreDistance(const wxRect& rect, const wxPoint& point) {
    const std::int64_t cx = static_cast<std::int64_t>(rect.x) + rect.width / 2;
    const std::int64_t cy = static_cast<std::int64_t>(rect.y) + rect.height / 2;
    const std::int64_t dx = cx - point.x;
    const std::int64_t dy = cy - point.y;
    return dx * dx + dy * dy;
}

/// The anchor's origin back at its ratio, or the current position where its extent is 0.
int recommendAxis(int found, int extent, double ratio, int current) {
    if (extent == 0)
        return current;
    // With found 500, extent 160 and ratio -0.25 the result is 540. A fraction is cut off toward
    // zero.
    return static_cast<int>(std::trunc(static_cast<double>(found) - extent * ratio));
}

} // namespace

// Class outranks distance: an element scope far away beats a window-hosting one next to the point,
// and distance decides within a class. On a tie the earlier scope stays. The result points into
// scopes, so it is valid just as long as that vector is unchanged; it is null for an empty vector.
const PaintedScope* selectScrollAnchor(const std::vector<PaintedScope>& scopes,
                                       const wxPoint& point) {
    const PaintedScope* chosen = nullptr;
    int chosenClass = 0;
    std::int64_t chosenDistance = 0;
    for (const PaintedScope& scope : scopes) {
        const int cls = anchorClass(scope);
        const std::int64_t distance = squaredCentreDistance(scope.getRect(), point);
        if (!chosen || cls < chosenClass || (cls == chosenClass && distance < chosenDistance)) {
            chosen = &scope;
            chosenClass = cls;
            chosenDistance = distance;
        }
    }
    return chosen;
}

// Limits the anchor's wanted position to the scrollable range. A scroll size of 1000 and a view of
// 600 allow 0 to 400, so 540 becomes 400; content smaller than the view allows just 0.
wxPoint recommendScrollPosition(const wxRect& found, double ratioX, double ratioY,
                                const wxSize& scrollSize, const wxSize& viewSize,
                                const wxPoint& currentScroll) {
    const int rx = recommendAxis(found.x, found.width, ratioX, currentScroll.x);
    const int ry = recommendAxis(found.y, found.height, ratioY, currentScroll.y);
    // A position before the content's start would show empty space above or left of it.
    return wxPoint(std::max(0, std::min(rx, std::max(0, scrollSize.x - viewSize.x))),
                   std::max(0, std::min(ry, std::max(0, scrollSize.y - viewSize.y))));
}

// Picks the scope that the next layout is aligned to and records where it stands in the view.
// Distances are measured to the scroll position, not to the middle of the view.
ScrollScopePosition KaCanvas::getScrollScopePosition() {
    const auto start = CanvasClock::now();
    const wxPoint p = getScrollPos();
    const wxRect visible = getVisibleArea();
    const std::int64_t scrollPosTime = elapsedNs(start);

    const auto nearestStart = CanvasClock::now();
    std::vector<PaintedScope> candidates;
    const PaintedScope* anchor = nullptr;
    // Inflate grows both sides, so a view 800 wide is searched at 2400, 4000 and then 7200,
    // stopping at the first size that yields a scope.
    for (int factor : {1, 2, 4}) {
        wxRect grown = visible;
        grown.Inflate(factor * visible.width, factor * visible.height);
        candidates.clear();
        scenePanel.findIntersecting(grown, candidates);
        anchor = selectScrollAnchor(candidates, p);
        if (anchor)
            break;
    }
    // Nothing near the view: fall back to the closest scopes by centre.
    if (!anchor) {
        candidates.clear();
        scenePanel.findNearestAtPosByCenter(p, candidates, 15);
        anchor = selectScrollAnchor(candidates, p);
    }
    const std::int64_t nearestTime = elapsedNs(nearestStart);

    ScrollScopePosition result;
    std::int64_t selectTime = 0;
    std::int64_t ratioTime = 0;
    if (anchor) {
        const auto selectStart = CanvasClock::now();
        // Copied, because anchor points into candidates, which ends with this call.
        result.scope = *anchor;
        selectTime = elapsedNs(selectStart);
        const auto ratioStart = CanvasClock::now();
        const wxRect& rect = result.scope.getRect();
        // A corner 20 above the view on an anchor 80 high gives -0.25: a quarter of it is cut off,
        // and the recommendation aims at the same quarter after its height changes.
        const wxPoint c = virtualToClientPos(rect.GetPosition());
        // An extent of 0 gives no ratio; the recommendation keeps that coordinate.
        result.ratioX = rect.width != 0 ? static_cast<double>(c.x) / rect.width : 0.0;
        result.ratioY = rect.height != 0 ? static_cast<double>(c.y) / rect.height : 0.0;
        ratioTime = elapsedNs(ratioStart);
    }
    if (isCanvasPerfLoggingEnabled())
        logCanvasScrollScopePerf(std::cerr, elapsedNs(start), scrollPosTime, nearestTime,
                                 selectTime, ratioTime,
                                 static_cast<std::int64_t>(candidates.size()));
    return result;
}

// Looks the remembered anchor up in the new layout. Without an anchor, or when it is gone, the
// recommendation stays (0, 0) and no notification is sent.
void KaCanvas::updateRecommendedScrollPos() {
    recommendedScrollPos = wxPoint(0, 0);
    const PaintedScope& anchor = scrollAnchor.scope;
    if (!anchor.getReference().hasPainted() || anchor.getId() == EMPTY_SCOPE_ID)
        return;
    const std::optional<PaintedScope> found = scenePanel.findScope(anchor);
    if (!found)
        return;
    // The ratios place the anchor's corner relative to the view, in units of its extent, so
    // the view's corner goes to the anchor's corner minus that many extents.
    recommendedScrollPos =
        recommendScrollPosition(found->getRect(), scrollAnchor.ratioX, scrollAnchor.ratioY,
                                getScrollSize(), getScrollViewSize(), scrollPos);
    notifyKaCanvasAction(KaCanvasAction::SCROLLING_RECOMMENDED);
}

void KaCanvas::reLayout(LayoutMode mode) {
    doReLayout(mode);
}

// Order matters: the anchor is read from the old layout before it is cleared, the recommendation
// needs the new layout, and useAfterLayout may read that recommendation, as KaOptionCanvas does.
// CANVAS_RELAYOUTED comes last, when all of this is done.
void KaCanvas::doReLayout(LayoutMode mode) {
    const auto start = CanvasClock::now();
    scrollAnchor = getScrollScopePosition();
    const std::int64_t scrollScopeTime = elapsedNs(start);

    const auto clearStart = CanvasClock::now();
    // DirtyOnly skips the clearing of layout and canvases and invalidates just the event state.
    if (mode == LayoutMode::DirtyOnly) {
        invalidateEventState();
    } else {
        clearLayout();
        clearCanvas();
        clearOverlayCanvas();
    }
    const std::int64_t clearTime = elapsedNs(clearStart);

    const auto layoutStart = CanvasClock::now();
    // Laid out without the layout notification; listeners hear of this run through
    // CANVAS_RELAYOUTED at the end.
    layout(false, mode);
    const std::int64_t layoutTime = elapsedNs(layoutStart);

    const auto recommendStart = CanvasClock::now();
    updateRecommendedScrollPos();
    const std::int64_t recommendTime = elapsedNs(recommendStart);

    const auto afterStart = CanvasClock::now();
    useAfterLayout();
    const std::int64_t afterTime = elapsedNs(afterStart);

    const auto refreshStart = CanvasClock::now();
    Refresh();
    const std::int64_t refreshTime = elapsedNs(refreshStart);

    const auto notifyStart = CanvasClock::now();
    notifyKaCanvasAction(KaCanvasAction::CANVAS_RELAYOUTED);
    const std::int64_t notifyTime = elapsedNs(notifyStart);

    if (isCanvasPerfLoggingEnabled())
        logCanvasRelayoutPerf(std::cerr, mode, elapsedNs(start), scrollScopeTime, clearTime,
                              layoutTime, recommendTime, afterTime, refreshTime, notifyTime);
}

// An unchanged value returns early, since a second Bind would run onSize twice per event.
void KaCanvas::setAutoLayout(bool value) {
    if (value == autoLayout)
        return;
    if (value)
        Bind(wxEVT_SIZE, &KaCanvas::onSize, this);
    else
        Unbind(wxEVT_SIZE, &KaCanvas::onSize, this);
    autoLayout = value;
}

void KaCanvas::onSize(wxSizeEvent& event) {
    const wxSize size = event.GetSize();
    // A size with a zero side does not start a layout, yet the hosted windows are still
    // synchronised below.
    if (size.x != 0 && size.y != 0) {
        const wxSize before = maxVirtualSize;
        updateMaxVirtualSize(size);
        if (maxVirtualSize != before)
            autoReLayout();
    }
    syncHostedWindows();
    event.Skip();
}

void KaCanvas::updateSizes() {
    autoReLayout();
}

// Lays out again when style, scale or maximum virtual size differs from the last automatic run, so
// repeated calls with the same values cost no more than the comparison.
void KaCanvas::autoReLayout() {
    if (!autoLayout)
        return;
    const ElementStyle style = getElementStyle();
    const double scale = determineScale();
    if (style == lastRelayoutStyle && scale == lastRelayoutScale &&
        maxVirtualSize == lastRelayoutMaxVirtualSize)
        return;
    reLayout(LayoutMode::Force);
    lastRelayoutStyle = style;
    lastRelayoutScale = scale;
    lastRelayoutMaxVirtualSize = maxVirtualSize;
}
