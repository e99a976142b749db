#pragma once

#include "controls/SliderRules.h"
#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "gui/wxDrawingSupport.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <wx/window.h>

#include <vector>

class wxKeyEvent;
class wxMouseEvent;
class wxFocusEvent;
class wxSizeEvent;

// The signal hub of the slider: POSITION_CHANGED (setValue changed the value), SLIDING_STARTED
// (every pointer motion of a drag) and SLIDING_FINISHED (the release after a drag, once).
KA_SIGNAL_HUB(KaSliderAction);

/// The owner-drawn slider: a thin track, filled from the minimum up to the value, with a round
/// handle. The user sets the value by pressing on the track and dragging, by releasing the
/// button over a position (the release is caught application-wide, also over other windows) or
/// with the left and right arrow keys. Values may snap to registered snap values, always (only
/// snap values) or within 4 pixels of one. Pointer changes also queue `wxEVT_SLIDER` to the
/// parent. An empty range or a track of no width maps every position to the minimum, fills
/// nothing and snaps nowhere.
///
/// Owners that keep the value in the preferences write it once, at SLIDING_FINISHED or at the
/// `wxEVT_SLIDER` of the release, never on every motion: writing a preference syncs the file to
/// disk (about 12 ms). GUI thread only.
class KaSlider : public wxWindow,
                 public GlobalEventCatcher,
                 public KaSliderActionObserveable,
                 public PPISupport,
                 public wxDrawingSupport {
public:
    KaSlider(wxWindow* parent, int id, wxOrientation orientation);
    ~KaSlider() override;
    /// Makes a slider that is double-buffered, takes the parent's background and handles the
    /// pointer and the keys.
    static KaSlider* create(wxWindow* parent, int id, wxOrientation orientation = wxHORIZONTAL);

    /// True when the value changed (then POSITION_CHANGED was raised).
    bool setValue(int value, bool snapNear);
    int getValue() const { return value; }
    void setRange(int minimum, int maximum);
    void setMaxValue(int maximum);
    int getMaxValue() const { return maximum; }
    int getMinValue() const { return minimum; }
    void setOrientation(wxOrientation value) { orientation = value; }
    /// Adds a snap value; negative values are ignored.
    void addSnapValue(int value);
    void allowOnlySnapValues() { onlySnapValues = true; }
    /// The nearest snap value, -1 when there is none.
    int getNearestSnapPosition(int value) const;
    bool increase();
    bool decrease();
    /// Sets the value at a position relative to the track's top left corner.
    virtual bool setValueToPosition(const wxPoint& position);
    void setSliderBGClrs(const wxColour& track, const wxColour& trackBorder);
    void setSliderFGClrs(const wxColour& filled, const wxColour& filledBorder);
    bool isSliding() const { return sliding; }
    bool isPressed() const { return pressed; }
    /// The track as last painted, in client coordinates.
    const wxRect& getTrackRect() const { return trackRect; }

    bool handleEvent(wxEvent& event) override;
    void updateSizes() override;
    void draw() override;

protected:
    int trackExtent() const;
    void onClick(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onFocus(wxFocusEvent& event);
    void onSize(wxSizeEvent& event);
    wxPoint pointerOnTrack() const;
    void queueSliderEvent();

    int value = 0;
    int minimum = 0;
    int maximum = 100;
    bool sliding = false;
    wxOrientation orientation;
    wxColour trackColour;
    wxColour filledColour;
    wxColour trackBorderColour;
    wxColour filledBorderColour;
    std::vector<int> snapValues;
    bool onlySnapValues = false;
    bool pressed = false;
    wxRect trackRect;
    int* thickness = nullptr;
    int* handleSize = nullptr;
};
