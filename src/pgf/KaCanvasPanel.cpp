/*
 * Keeps a canvas and two painted scroll bars in step in both directions. User scrolling travels
 * from a bar's event to the canvas, while a position recommended by the canvas is applied to the
 * canvas and then to the bars. The constructor creates, lays out and connects in that order,
 * because the later steps dereference the windows made by the first. Layout notifications and size
 * events both end in autoShowHideScrollBars, which compares the canvas's client size with its
 * spanning rectangle.
 */
#include "pgf/KaCanvasPanel.h"

#include "gui/ScrollBar.h"

#include <wx/sizer.h>

KaCanvasPanel::KaCanvasPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel") {
    // Set before createComponents, which copies this panel's colour to the canvas and the bars.
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    createComponents();
    layoutComponents();
    connectComponents();
}

void KaCanvasPanel::createComponents() {
    hScrollBar = new ScrollBar(this, HSCROLLBAR_ID);
    vScrollBar = new ScrollBar(this, VSCROLLBAR_ID);
    hScrollBar->setUseSynchronousScrollEvents(true);
    vScrollBar->setUseSynchronousScrollEvents(true);
    canvas = new KaCanvas(this, CANVAS_ID, wxTAB_TRAVERSAL, wxString(), true);
    canvas->SetBackgroundColour(GetBackgroundColour());
    hScrollBar->SetBackgroundColour(GetBackgroundColour());
    vScrollBar->SetBackgroundColour(GetBackgroundColour());
    // The flag tells the axis: false for the horizontal bar, true for the vertical one.
    hScrollBar->setScrollObject(canvas, false);
    vScrollBar->setScrollObject(canvas, true);
}

void KaCanvasPanel::layoutComponents() {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(canvas, 1, wxEXPAND);
    row->Add(vScrollBar, 0, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(hScrollBar, 0, wxEXPAND);
    // Without reserved space autoShowHideScrollBars may hide a bar; with it, the bar would stay
    // shown.
    hScrollBar->setReserveSpace(false);
    vScrollBar->setReserveSpace(false);
    SetSizer(column);
}

void KaCanvasPanel::connectComponents() {
    Bind(wxEVT_SIZE, &KaCanvasPanel::onSize, this);
    hScrollBar->Bind(wxEVT_SCROLLBAR, &KaCanvasPanel::onHScrollEvent, this, HSCROLLBAR_ID);
    vScrollBar->Bind(wxEVT_SCROLLBAR, &KaCanvasPanel::onVScrollEvent, this, VSCROLLBAR_ID);
    // A first layout and a re-layout can both change the spanning rectangle, so they share one
    // handler.
    connections += canvas->connectKaCanvasAction(KaCanvasAction::CANVAS_LAYOUTED,
                                                 &KaCanvasPanel::onCanvasReLayouted, this);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::CANVAS_RELAYOUTED,
                                                 &KaCanvasPanel::onCanvasReLayouted, this);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::SCROLLING_RECOMMENDED,
                                                 &KaCanvasPanel::onScrollingRecommended, this);
}

LayoutResult KaCanvasPanel::layout() {
    return canvas->layout(true, LayoutMode::Force);
}

void KaCanvasPanel::reLayout() {
    canvas->reLayout(LayoutMode::Force);
}

void KaCanvasPanel::scroll(const wxPoint& position) {
    hscroll(position.x);
    vscroll(position.y);
}

void KaCanvasPanel::hscroll(int position) {
    hScrollBar->setScrollPosition(position, ScrollBar::SCROLL_PLAIN);
}

void KaCanvasPanel::vscroll(int position) {
    vScrollBar->setScrollPosition(position, ScrollBar::SCROLL_PLAIN);
}

void KaCanvasPanel::setPickerClr(const wxColour& colour) {
    hScrollBar->setPickerClr(colour);
    vScrollBar->setPickerClr(colour);
}

void KaCanvasPanel::onHScrollEvent(wxCommandEvent& event) {
    canvas->hscroll(event.GetInt());
}

// On the canvas, scroll is the vertical move and hscroll the horizontal one.
void KaCanvasPanel::onVScrollEvent(wxCommandEvent& event) {
    canvas->scroll(event.GetInt());
}

// The canvas sends this before CANVAS_RELAYOUTED. With the bars at (0, 250) and a recommendation
// of (0, 320), the canvas gets both coordinates but just the vertical bar is moved.
SlotResult KaCanvasPanel::onScrollingRecommended(KaCanvasActionSlotData) {
    const wxPoint position = canvas->getRecommendedScrollPos();
    // The canvas always: rows may have moved under the mouse and hosted windows with them. A bar
    // only when its position changes: its move repaints at once, and a synchronous repaint
    // paints every window of the frame that waits for one (after a recount of the code tree,
    // the whole editor that was just coded).
    canvas->hscroll(position.x);
    if (hScrollBar->getScrollPosition() != position.x)
        hScrollBar->setCurScrollPos(position.x);
    canvas->scroll(position.y);
    if (vScrollBar->getScrollPosition() != position.y)
        vScrollBar->setCurScrollPos(position.y);
    return SlotResult::NEXT_SLOT;
}

SlotResult KaCanvasPanel::onCanvasReLayouted(KaCanvasActionSlotData) {
    autoShowHideScrollBars();
    // Repainted even when visibility stays the same, since the content's extent may have changed.
    hScrollBar->Refresh();
    vScrollBar->Refresh();
    return SlotResult::NEXT_SLOT;
}

void KaCanvasPanel::onSize(wxSizeEvent& event) {
    autoShowHideScrollBars();
    // Skipped so that the panel's own size handling still runs the sizer.
    event.Skip();
}

void KaCanvasPanel::autoShowHideScrollBars() {
    bool changed = false;
    const wxSize client = canvas->GetClientSize();
    const wxRect& span = canvas->getSpanningRect();
    // An axis that follows the client is left alone, its bar included.
    if (!canvas->isVirtualToClientWidth()) {
        if (hScrollBar->isReserveSpace()) {
            if (!hScrollBar->IsShown())
                changed |= hScrollBar->Show();
        } else {
            // Strictly less: a client 800 wide needs the bar for a span of 801 but not for 800.
            const bool needed = client.x < span.width;
            if (needed != hScrollBar->IsShown())
                changed |= hScrollBar->Show(needed);
        }
    }
    if (!canvas->isVirtualToClientHeight()) {
        if (vScrollBar->isReserveSpace()) {
            if (!vScrollBar->IsShown())
                changed |= vScrollBar->Show();
        } else {
            // Shown first, so that the client height is measured beside the bar.
            changed |= vScrollBar->Show();
            const bool needed = client.y < span.height;
            if (needed != vScrollBar->IsShown()) {
                vScrollBar->Show(needed);
                changed = true;
            }
            if (!needed)
                changed = true;
        }
    }
    // A sizer leaves out hidden windows, so a changed bar needs a new layout to give its room to
    // the canvas or take it back.
    if (changed)
        Layout();
}
