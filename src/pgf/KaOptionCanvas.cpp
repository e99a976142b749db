/*
 * Sizes a list to its first options and decides whether it needs a vertical bar. A re-layout by
 * width limits the width first; useAfterLayout, called by the base class once the options have
 * their new rectangles, then derives the best size and updates the bar.
 */
#include "pgf/KaOptionCanvas.h"

#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "pgf/PaintedSizer.h"

#include <algorithm>

KaOptionCanvas::KaOptionCanvas(wxWindow* parent, wxWindowID id, long style, const wxString& name,
                               bool connectEvents)
    : KaCanvas(parent, id, style, name, connectEvents),
      maxItems(ScalingSizes<int>::addScalableSize(DEFAULT_INT_BASE_SIZE)) {
    setVirtualToClientWidth(true);
}

void KaOptionCanvas::setScalableMaxItems(const BaseSize<int>& base) {
    ScalingSizes<int>::updateScalableSize(maxItems, base);
}

// With a limit of 8, eight options do not scroll and nine do.
bool KaOptionCanvas::hasToScroll() const {
    const PaintedSizer* sizer = getSizer();
    if (!sizer)
        return false;
    return *maxItems >= 0 && static_cast<std::size_t>(*maxItems) < sizer->size();
}

void KaOptionCanvas::reLayout(int width) {
    // hasToScroll counts items, not pixels, so it can be asked before the layout.
    if (vScrollBar && hasToScroll() && !vScrollBar->isReserveSpace())
        width -= vScrollBar->GetClientSize().x;
    setPrioMaxVirtualSize(wxSize(width, -1));
    KaCanvas::reLayout(LayoutMode::Force);
}

void KaOptionCanvas::useAfterLayout() {
    const PaintedSizer* sizer = getSizer();
    if (!sizer)
        return;
    const bool scroll = hasToScroll();
    const std::size_t count =
        std::min(scroll ? static_cast<std::size_t>(*maxItems) : sizer->size(), sizer->size());
    wxRect best = PaintedPanel::SPANNING_BASE_RECT;
    std::size_t index = 0;
    for (const PaintedSizerItem& item : *sizer) {
        if (index++ >= count)
            break;
        // An item without a valid layout still uses up one of the count places.
        const LayoutResult& result = item.getLayoutResult();
        if (result.isValid())
            best.Union(result.getClientBoundaries());
    }
    InvalidateBestSize();
    setBestSize(best.GetSize());
    if (!vScrollBar)
        return;
    // The parent is refitted just when the bar appears or goes.
    if (vScrollBar->IsShown() != scroll) {
        vScrollBar->Show(scroll);
        if (GetParent())
            GetParent()->Fit();
    }
    // Already current here, as doReLayout updates the recommendation before calling this method.
    vScrollBar->setScrollPosition(getRecommendedScrollPos().y, ScrollBar::SCROLL_PLAIN);
    vScrollBar->Refresh();
}
