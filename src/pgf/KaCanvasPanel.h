#pragma once

#include "pgf/KaCanvas.h"

#include <wx/panel.h>

class ScrollBar;
class wxCommandEvent;
class wxSizeEvent;

/// The scrolling frame around a canvas: a plain panel holding one canvas with a horizontal and
/// a vertical painted scroll bar, each shown only while the content needs it. The bars' scroll
/// events scroll the canvas, and the position the canvas recommends after a re-layout is applied
/// to canvas and bars at once (the canvas scrolls exactly once per coordinate). The three
/// windows are children of the panel and die with it. GUI thread only.
class KaCanvasPanel : public wxPanel {
public:
    static constexpr int CANVAS_ID = 127;
    static constexpr int HSCROLLBAR_ID = 128;
    static constexpr int VSCROLLBAR_ID = 129;

    KaCanvasPanel(wxWindow* parent, wxWindowID id);

    KaCanvas* getCanvas() const { return canvas; }
    ScrollBar* getHScrollBar() const { return hScrollBar; }
    ScrollBar* getVScrollBar() const { return vScrollBar; }

    /// The canvas's layout with notification, in Force mode.
    LayoutResult layout();
    /// The canvas's re-layout in Force mode.
    void reLayout();

    /// Moves both bars (clamped to their ranges); the canvas follows their scroll events.
    void scroll(const wxPoint& position);
    void hscroll(int position);
    void vscroll(int position);
    wxPoint getScrollPos() const { return canvas->getScrollPos(); }
    void setPickerClr(const wxColour& colour);

    /// Shows each bar whose dimension does not follow the client exactly while the content is
    /// larger than the canvas.
    void autoShowHideScrollBars();

    SlotResult onCanvasReLayouted(KaCanvasActionSlotData data);
    SlotResult onScrollingRecommended(KaCanvasActionSlotData data);

private:
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void onSize(wxSizeEvent& event);
    void onHScrollEvent(wxCommandEvent& event);
    void onVScrollEvent(wxCommandEvent& event);

    KaCanvas* canvas = nullptr;
    ScrollBar* hScrollBar = nullptr;
    ScrollBar* vScrollBar = nullptr;
    ScopedConnections connections;
};
