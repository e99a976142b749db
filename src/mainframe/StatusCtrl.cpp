/*
 * Shows one text with an optional progress bar, both aligned to the right edge. `setStatusText`
 * stores the values, starts or stops the one-shot timer and paints immediately; the timer's end
 * empties the line again. `paint` shares the client width between text and bar and records what it
 * drew for the getters. The sizes are pointers from `addScalableSize`, dereferenced at paint time,
 * so a new density needs no new calculation here.
 */
#include "mainframe/StatusCtrl.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <utility>

StatusCtrl::StatusCtrl(wxWindow* parent, int id, const int& width)
    : StatusCtrl(parent, id, width, HEADLINE_HEIGHT_BASE) {}

StatusCtrl::StatusCtrl(wxWindow* parent, int id, const int& width, const BaseSize<int>& height)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), timer(this, TIMER_ID) {
    barHeight = addScalableSize(BaseSize<int>(6).xsmall(4));
    minBarWidth = addScalableSize(BaseSize<int>(30).xsmall(15));
    maxBarWidth = addScalableSize(BaseSize<int>(100));
    barGap = addScalableSize(BaseSize<int>(5));
    leftMargin = addScalableSize(BaseSize<int>(10));
    rightMargin = addScalableSize(BaseSize<int>(5));
    textOffset = addScalableSize(BaseSize<int>(3).xsmall(4));
    bestWidth = addScalableSize(BaseSize<int>(width));
    bestHeight = addScalableSize(height);
    // `wxAutoBufferedPaintDC` requires this background style; `paint` therefore fills the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    clear();
    Bind(wxEVT_PAINT, &StatusCtrl::onPaint, this);
    Bind(wxEVT_TIMER, &StatusCtrl::onTimeout, this, TIMER_ID);
    Bind(wxEVT_LEFT_DOWN, &StatusCtrl::onLeftDown, this);
    updatePPI();
}

StatusCtrl::~StatusCtrl() {
    timer.Stop();
}

void StatusCtrl::setStatusText(const wxString& newText, int durationMs, int newProgress,
                               const wxColour& newColour) {
    progress = newProgress;
    text = newText;
    colour = newColour;
    // Stopping matters as much as starting: a timer left over from an earlier text would otherwise
    // clear one that is meant to stay.
    if (durationMs < 1)
        timer.Stop();
    else
        timer.StartOnce(durationMs);
    Refresh();
    // `Refresh` merely marks the line as invalid; `Update` paints it now, without waiting for the
    // event loop.
    Update();
}

void StatusCtrl::clear() {
    text.clear();
    progress = -1;
    colour = wxNullColour;
}

void StatusCtrl::setCancelAction(std::function<void()> action) {
    cancelAction = std::move(action);
    SetCursor(cancelAction ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

void StatusCtrl::onLeftDown(wxMouseEvent& event) {
    event.Skip();
    if (cancelAction) {
        // Copied: the action may clear itself.
        const std::function<void()> action = cancelAction;
        action();
    }
}

void StatusCtrl::onTimeout(wxTimerEvent&) {
    clear();
    Refresh();
}

wxSize StatusCtrl::DoGetBestClientSize() const {
    return {*bestWidth, *bestHeight};
}

void StatusCtrl::updateSizes() {
    InvalidateBestSize();
    Refresh();
}

void StatusCtrl::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    paint(dc);
}

void StatusCtrl::paint(wxDC& dc) {
    const wxSize size = GetClientSize();
    const wxColour background = GetBackgroundColour();
    const wxColour foreground = GetForegroundColour();
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(background, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(0, 0, size.x, size.y);

    // The room and the vertical place come from the text in the window's own font.
    dc.SetFont(GetFont());
    // Measured before the switch to the status font below. The width decides whether the bar may
    // grow, the height sets the vertical place.
    const wxSize full = dc.GetTextExtent(text);
    int room = size.x - *leftMargin - *rightMargin;
    int bar = 0;
    int gap = 0;
    if (progress >= 0) {
        gap = *barGap;
        // Example at density 1 (margins 10 and 5, gap 5, bar 30 to 100) with a client width of
        // 300: `rest` is 280 and the text may have 250. A text of 200 fits and leaves a bar of 80;
        // a text of 100 gets the full bar of 100; a text of 260 is cut to 250 beside a bar of 30.
        const int rest = room - gap;
        bar = *minBarWidth;
        room = rest - bar;
        if (room >= full.x) { // the text fits: the bar takes what is left, up to its maximum
            bar = std::min(*maxBarWidth, rest - full.x);
            room = rest - bar;
        }
    }

    if (wxFont* font = Fonts::getFont(FontName::STATUS))
        dc.SetFont(*font);
    dc.SetTextForeground(colour.IsOk() ? colour : foreground);
    wxSize cut;
    // In a very narrow line the room is negative, hence the limit at 0.
    const wxString shown = GuiUtils::cutStringToLength(dc, text, std::max(room, 0), &cut);
    // Laid out from the right edge: in the example with a text of 200, x is 300 - 5 - 80 - 5 - 200
    // = 10, just the left margin.
    const int x = size.x - *rightMargin - bar - gap - cut.x;
    const int y = (size.y - full.y) / 2 + *textOffset;
    dc.DrawText(shown, x, y);
    shownText = shown;
    shownBarWidth = progress < 0 ? 0 : bar;

    if (progress < 0)
        return;
    const int barX = size.x - *rightMargin - bar;
    const int barY = static_cast<int>((cut.y - *barHeight) * 0.5) + y;
    const wxPen& pen =
        CachedPenList::getInstance().findOrCreatePen(foreground, 1, wxPENSTYLE_SOLID);
    dc.SetPen(pen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(barX, barY, bar, *barHeight);
    // Values outside 0..100 would draw outside the frame.
    const int filled = static_cast<int>(bar / 100.0 * std::clamp(progress, 0, 100));
    wxRect fill(barX, barY, filled, *barHeight);
    // Keeps the filling inside the one-pixel frame. A bar of 80 at 50 percent gives 40 by 6,
    // deflated to 38 by 4; a filling up to 2 pixels wide vanishes and is not drawn.
    fill.Deflate(1);
    if (fill.width > 0 && fill.height > 0) {
        dc.SetBrush(
            CachedBrushList::getInstance().findOrCreateBrush(foreground, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(fill);
    }
}
