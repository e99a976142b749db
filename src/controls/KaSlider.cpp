#include "controls/KaSlider.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"

#include <wx/dc.h>
#include <wx/event.h>

#include <algorithm>
#include <climits>

KaSlider::KaSlider(wxWindow* parent, int id, wxOrientation orientationValue)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), orientation(orientationValue),
      trackColour(SLIDER_BG_CLR), filledColour(SLIDER_FG_CLR),
      trackBorderColour(SLIDER_BG_BORDER_CLR), filledBorderColour(SLIDER_FG_BORDER_CLR) {
    bindPainting(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    thickness = addScalableSize(SLIDER_THICKNESS);
    handleSize = addScalableSize(SLIDER_HANDLE_SIZE);
    getStyles()
        ->setScaledPaddingLeftRight(SLIDER_PADDING_LEFT_RIGHT_BASE)
        .setScaledPaddingTopBottom(SLIDER_PADDING_TOP_BOTTOM_BASE);
}

KaSlider::~KaSlider() {
    GlobalEventManager::deregisterCatcher(this);
}

KaSlider* KaSlider::create(wxWindow* parent, int id, wxOrientation orientation) {
    auto* slider = new KaSlider(parent, id, orientation);
    slider->SetDoubleBuffered(true);
    if (parent)
        slider->SetBackgroundColour(parent->GetBackgroundColour());
    slider->updatePPI();
    slider->Bind(wxEVT_LEFT_DOWN, &KaSlider::onClick, slider);
    slider->Bind(wxEVT_CHAR_HOOK, &KaSlider::onCharHook, slider);
    slider->Bind(wxEVT_MOTION, &KaSlider::onMotion, slider);
    slider->Bind(wxEVT_SET_FOCUS, &KaSlider::onFocus, slider);
    slider->Bind(wxEVT_KILL_FOCUS, &KaSlider::onFocus, slider);
    slider->Bind(wxEVT_SIZE, &KaSlider::onSize, slider);
    return slider;
}

bool KaSlider::setValue(int wanted, bool snapNear) {
    const int aim = SliderRules::target(snapValues, onlySnapValues, snapNear, wanted, minimum,
                                        maximum, trackExtent());
    if (aim == value)
        return false;
    const int clamped = SliderRules::clamp(aim, minimum, maximum);
    if (clamped == value)
        return false;
    value = clamped;
    Refresh();
    Update();
    notifyKaSliderAction(KaSliderAction::POSITION_CHANGED);
    return true;
}

void KaSlider::setRange(int newMinimum, int newMaximum) {
    maximum = newMaximum;
    value = std::min(value, maximum);
    minimum = newMinimum;
    value = std::max(value, minimum);
    Refresh();
}

void KaSlider::setMaxValue(int newMaximum) {
    maximum = newMaximum;
    value = std::min(value, maximum);
    Refresh();
}

void KaSlider::addSnapValue(int snap) {
    if (snap < 0)
        return;
    snapValues.push_back(snap);
    std::sort(snapValues.begin(), snapValues.end());
}

int KaSlider::getNearestSnapPosition(int of) const {
    return SliderRules::nearestSnap(snapValues, of).value_or(-1);
}

bool KaSlider::increase() {
    const long long next = static_cast<long long>(value) + SliderRules::step(maximum);
    return setValue(static_cast<int>(std::clamp<long long>(next, INT_MIN, INT_MAX)), false);
}

bool KaSlider::decrease() {
    const long long next = static_cast<long long>(value) - SliderRules::step(maximum);
    return setValue(static_cast<int>(std::clamp<long long>(next, INT_MIN, INT_MAX)), false);
}

int KaSlider::trackExtent() const {
    return orientation == wxHORIZONTAL ? trackRect.width : trackRect.height;
}

bool KaSlider::setValueToPosition(const wxPoint& position) {
    const int offset = orientation == wxHORIZONTAL ? position.x : position.y;
    return setValue(SliderRules::valueAt(minimum, maximum, trackExtent(), offset), true);
}

void KaSlider::setSliderBGClrs(const wxColour& track, const wxColour& trackBorder) {
    trackColour = track;
    trackBorderColour = trackBorder;
}

void KaSlider::setSliderFGClrs(const wxColour& filled, const wxColour& filledBorder) {
    filledColour = filled;
    filledBorderColour = filledBorder;
}

wxPoint KaSlider::pointerOnTrack() const {
    return wxGetMousePosition() - GetScreenPosition() - trackRect.GetTopLeft();
}

void KaSlider::queueSliderEvent() {
    if (!GetParent())
        return;
    wxCommandEvent event(wxEVT_SLIDER, GetId());
    event.SetEventObject(this);
    GetParent()->GetEventHandler()->AddPendingEvent(event);
}

void KaSlider::onClick(wxMouseEvent&) {
    pressed = true;
    GlobalEventManager::registerCatcher(this, wxEVT_LEFT_UP, true);
}

void KaSlider::onMotion(wxMouseEvent& event) {
    if (!event.ButtonIsDown(wxMOUSE_BTN_ANY) || !pressed)
        return;
    sliding = true;
    notifyKaSliderAction(KaSliderAction::SLIDING_STARTED);
    if (setValueToPosition(pointerOnTrack()))
        queueSliderEvent();
}

bool KaSlider::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_LEFT_UP)
        return true;
    pressed = false;
    GlobalEventManager::deregisterCatcher(this);
    if (IsEnabled()) {
        setValueToPosition(pointerOnTrack());
        queueSliderEvent();
    }
    if (sliding) {
        sliding = false;
        notifyKaSliderAction(KaSliderAction::SLIDING_FINISHED);
    }
    return true;
}

void KaSlider::onCharHook(wxKeyEvent& event) {
    event.Skip();
    if (event.GetModifiers() != wxMOD_NONE)
        return;
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        decrease();
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        increase();
        break;
    default:
        break;
    }
}

void KaSlider::onFocus(wxFocusEvent& event) {
    event.Skip();
}

void KaSlider::onSize(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

void KaSlider::updateSizes() {
    const Styles* styles = getStyles();
    const wxSize size(*thickness + styles->getScaledPaddingLeft() + styles->getScaledPaddingRight(),
                      *thickness + styles->getScaledPaddingTop() +
                          styles->getScaledPaddingBottom());
    SetSize(size);
    SetMinSize(size);
}

void KaSlider::draw() {
    wxDC* target = getDc();
    if (!target)
        return;
    wxDC& dc = *target;
    const wxRect client(GetClientAreaOrigin(), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(client);

    const Styles* styles = getStyles();
    wxRect track(client.x + styles->getScaledPaddingLeft(),
                 client.y + styles->getScaledPaddingTop(),
                 client.width - styles->getScaledPaddingLeft() - styles->getScaledPaddingRight(),
                 client.height - styles->getScaledPaddingTop() - styles->getScaledPaddingBottom());
    const int thick = *thickness;
    if (orientation == wxHORIZONTAL) {
        track.y += (track.height - thick) / 2;
        track.height = thick;
    } else {
        track.x += (track.width - thick) / 2;
        track.width = thick;
    }
    trackRect = track;
    if (track.width <= 0 || track.height <= 0)
        return;
    dc.SetBrush(wxBrush(trackColour));
    dc.DrawRectangle(track);
    dc.SetPen(wxPen(trackBorderColour));
    if (orientation == wxHORIZONTAL)
        dc.DrawLine(track.x, track.y, track.x + track.width, track.y);
    else
        dc.DrawLine(track.x, track.y, track.x, track.y + track.height);

    if (static_cast<long long>(maximum) - minimum <= 0)
        return; // an empty range fills nothing and has no handle
    const int filled = SliderRules::filledExtent(minimum, maximum, value, trackExtent());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(filledColour));
    wxPoint handle;
    if (orientation == wxHORIZONTAL) {
        if (filled > 0)
            dc.DrawRectangle(track.x, track.y, filled, thick);
        dc.SetPen(wxPen(filledBorderColour));
        dc.DrawLine(track.x, track.y, track.x + filled, track.y);
        handle = wxPoint(track.x + filled - 1, track.y + thick / 2);
    } else {
        const int top = track.y + track.height - 1 - filled;
        if (filled > 0)
            dc.DrawRectangle(track.x, top, thick, filled);
        dc.SetPen(wxPen(filledBorderColour));
        dc.DrawLine(track.x, top, track.x, top + filled);
        handle = wxPoint(track.x + thick / 2, top);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(filledColour));
    dc.DrawCircle(handle, *handleSize / 2);
}
