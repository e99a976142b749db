#pragma once

#include "gui/PPISupport.h"

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>

class wxDC;
class wxMouseEvent;
class wxPaintEvent;
class wxTimerEvent;

/// The status line of the main window: one right-aligned text, optionally followed by a
/// progress bar, cleared after a given time. It knows nothing of who reports: the status
/// controller hands every text to each registered line. GUI thread only.
class StatusCtrl : public wxPanel, public PPISupport {
public:
    static constexpr int TIMER_ID = 333;

    /// `bestWidth` is the best client width at density 1; `bestHeight` the best client height
    /// (the headline's height when not given).
    StatusCtrl(wxWindow* parent, int id, const int& bestWidth);
    StatusCtrl(wxWindow* parent, int id, const int& bestWidth, const BaseSize<int>& bestHeight);
    ~StatusCtrl() override;

    /// Shows the text with a progress in percent (-1: none; values outside 0..100 are drawn
    /// clamped) in the colour (the null colour: the window's foreground colour). A duration
    /// below 1 keeps it until it is replaced; otherwise the line clears after that many
    /// milliseconds (a running time restarts). Paints at once, so the text shows while the GUI
    /// thread goes on working.
    void setStatusText(const wxString& text, int durationMs, int progress,
                       const wxColour& colour = wxNullColour);
    /// Empties the line (text, progress and colour); does not repaint.
    void clear();
    /// While set, a left click on the line runs the action (the cancel of a running export);
    /// an empty action ends that.
    void setCancelAction(std::function<void()> action);
    bool hasCancelAction() const { return static_cast<bool>(cancelAction); }

    const wxString& getText() const { return text; }
    /// The text as the last paint drew it: shortened with an ellipsis when the line had no room
    /// for all of it.
    const wxString& getShownText() const { return shownText; }
    /// The progress bar's width at the last paint (0 without a progress).
    int getShownBarWidth() const { return shownBarWidth; }
    int getProgress() const { return progress; }
    const wxColour& getColour() const { return colour; }
    bool isTimerRunning() const { return timer.IsRunning(); }

    void updateSizes() override;
    /// Draws the line at its client size (what the paint handler draws, double-buffered).
    void paint(wxDC& dc);

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    void onTimeout(wxTimerEvent& event);
    void onLeftDown(wxMouseEvent& event);

    wxString text;
    wxString shownText;
    int shownBarWidth = 0;
    int progress = -1;
    wxColour colour;
    wxTimer timer;
    std::function<void()> cancelAction;

    int* barHeight = nullptr;
    int* minBarWidth = nullptr;
    int* maxBarWidth = nullptr;
    int* barGap = nullptr;
    int* leftMargin = nullptr;
    int* rightMargin = nullptr;
    int* textOffset = nullptr;
    int* bestWidth = nullptr;
    int* bestHeight = nullptr;
};
