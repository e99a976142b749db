#pragma once

#include "pgf/KaCanvas.h"

class ScrollBar;

/// A canvas of option rows that asks for the room of at most `maxItems` options (all of them
/// when the limit is negative) and shows its vertical bar exactly when it holds more. The bar
/// is not owned. GUI thread only.
class KaOptionCanvas : public KaCanvas {
public:
    KaOptionCanvas(wxWindow* parent, wxWindowID id, long style, const wxString& name,
                   bool connectEvents);

    void setVScrollBar(ScrollBar* bar) { vScrollBar = bar; }
    ScrollBar* getVScrollBar() const { return vScrollBar; }
    /// Replaces the base of the limit and scales it at once.
    void setScalableMaxItems(const BaseSize<int>& base);
    int getMaxItems() const { return *maxItems; }
    /// False without a root sizer; else whether the limit is set and below the item count.
    bool hasToScroll() const;
    using KaCanvas::reLayout;
    /// Lays the options out again in the width (less the bar's width when the bar is needed and
    /// reserves no space of its own).
    void reLayout(int width);

protected:
    void useAfterLayout() override;

private:
    ScrollBar* vScrollBar = nullptr;
    int* maxItems;
};
