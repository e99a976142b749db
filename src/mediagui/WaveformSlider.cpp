/*
 * Draws a media file's waveform as a slider whose value is the playing position. Data is fetched
 * for a path, normalised to the band's height, scaled to the zoom step and then painted by draw().
 * Until data exists, draw() shows a label instead, and generator events prompt another fetch or a
 * new percentage. Each draw records the window it painted, and clicks are turned into values
 * through that record, so they match what was on screen.
 */
#include "mediagui/WaveformSlider.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "media/MediaTimeText.h"
#include "uitexts/UiTexts.h"

#include <wx/dc.h>

#include <algorithm>
#include <cstdlib>

WaveformSlider::WaveformSlider(wxWindow* parent, int id) : KaSlider(parent, id, wxHORIZONTAL) {}

WaveformSlider* WaveformSlider::create(wxWindow* parent, int id) {
    auto* slider = new WaveformSlider(parent, id);
    // Set before the size calls below, because updateSizes() and draw() leave the band alone while
    // this is unset.
    slider->bandHeight = slider->addScalableSize(WAVEFORM_HEIGHT);
    slider->getStyles()->setScaledPaddingTopBottom(BaseSize<int>(5));
    slider->SetDoubleBuffered(true);
    if (parent)
        slider->SetBackgroundColour(parent->GetBackgroundColour());
    slider->updatePPI();
    slider->SetMinSize(wxSize(-1, *slider->bandHeight));
    slider->Bind(wxEVT_LEFT_DOWN, &WaveformSlider::onClick, slider);
    slider->Bind(wxEVT_CHAR_HOOK, &WaveformSlider::onCharHook, slider);
    slider->Bind(wxEVT_MOTION, &WaveformSlider::onMouseMotion, slider);
    slider->Bind(wxEVT_ENTER_WINDOW, &WaveformSlider::onMouseEnterLeave, slider);
    slider->Bind(wxEVT_LEAVE_WINDOW, &WaveformSlider::onMouseEnterLeave, slider);
    slider->Bind(wxEVT_SET_FOCUS, &WaveformSlider::onFocus, slider);
    slider->Bind(wxEVT_KILL_FOCUS, &WaveformSlider::onFocus, slider);
    WaveformGenerator& generator = WaveformGenerator::getInstance();
    slider->connections += generator.connectWaveformGeneratorEvent(
        WaveformGeneratorEvent::FAILED_TO_GENERATE_DATA, &WaveformSlider::onFailed, slider);
    slider->connections += generator.connectWaveformGeneratorEvent(
        WaveformGeneratorEvent::NEW_WAVEFORM_DATA_AVAILABLE, &WaveformSlider::onNewData, slider);
    slider->connections += generator.connectWaveformGeneratorEvent(
        WaveformGeneratorEvent::PROCEEDING_PROGRESS, &WaveformSlider::onProgress, slider);
    return slider;
}

WaveformSlider::~WaveformSlider() = default;

// Samples are signed bytes, hence the cap of 127. The 2 pixels keep the peaks inside the band: a
// height of 60 gives 58, which draw() halves to 29 on either side of the middle.
int WaveformSlider::normalizationTarget() const {
    return std::min(127, *bandHeight - 2);
}

// Needed after new data and after a change of band height. A zoom step only rescales, since the
// normalisation doesn't depend on it.
void WaveformSlider::prepareData() {
    if (data.empty())
        return;
    data.normalizeTo(normalizationTarget());
    data.scale(zoomResolutions[static_cast<std::size_t>(zoomIndex)]);
}

// The same path again is a no-op, so the click position and progress survive repeated calls. When
// the fetch returns empty data, the loading label stays until onNewData() fetches again.
void WaveformSlider::setWaveformFor(const kastr& mediaPath) {
    if (mediaPath == waveformPath)
        return;
    progress = 0;
    waveformPath = mediaPath;
    WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
    setWaveformData(dataSource
                        ? dataSource(waveformPath, state)
                        : WaveformGenerator::getInstance().getWaveformData(waveformPath, state));
}

void WaveformSlider::setWaveformData(const WaveformData& newData) {
    // The old click position belongs to the previous data's window; -1 stands for no click.
    lastClickX = -1;
    data = newData;
    prepareData();
    Refresh();
}

void WaveformSlider::clear() {
    data = WaveformData();
    progress = 0;
    // With the path gone, draw() shows the "not loaded" text, and setting the same file again
    // fetches it anew.
    waveformPath.clear();
    Refresh();
}

// A lower index is the closer zoom. Without data the index still moves, and prepareData() applies
// it once data arrives.
void WaveformSlider::zoomIn() {
    if (!canZoomIn())
        return;
    --zoomIndex;
    if (!data.empty())
        data.scale(zoomResolutions[static_cast<std::size_t>(zoomIndex)]);
    Refresh();
}

void WaveformSlider::zoomOut() {
    if (!canZoomOut())
        return;
    ++zoomIndex;
    if (!data.empty())
        data.scale(zoomResolutions[static_cast<std::size_t>(zoomIndex)]);
    Refresh();
}

void WaveformSlider::updateSizes() {
    KaSlider::updateSizes();
    if (bandHeight) {
        SetMinSize(wxSize(-1, *bandHeight));
        prepareData(); // the band's height sets the normalisation
    }
}

void WaveformSlider::draw() {
    wxDC* target = getDc();
    if (!target || !bandHeight)
        return;
    wxDC& dc = *target;
    const wxRect client(GetClientAreaOrigin(), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(GetBackgroundColour(),
                                                                 wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(client);

    const wxRect band(client.x, client.y + (client.height - *bandHeight) / 2, client.width,
                      *bandHeight);
    // What was painted is recorded afresh on every draw, so a hover box from an earlier one
    // doesn't linger.
    lastBand = band;
    lastHoverBox = wxRect();
    lastHoverText.clear();
    // A click beyond the right end, as after the band became narrower, no longer counts.
    if (lastClickX > band.width)
        lastClickX = -1;
    const wxPen& wavePen =
        CachedPenList::getInstance().findOrCreatePen(WAVEFORM_FG, 1, wxPENSTYLE_SOLID);
    if (data.empty() || data.getScaled().empty()) {
        if (waveformPath.empty())
            lastLabel = uiText("WAVEFORM_NOT_LOADED");
        else if (progress > 0)
            lastLabel = wxString::Format("%s %d%%", uiText("WAVEFORM_LOADING"), progress);
        else
            lastLabel = uiText("WAVEFORM_LOADING");
        if (wxFont* font = Fonts::getFont(FontName::TEXT))
            dc.SetFont(*font);
        dc.SetTextForeground(WAVEFORM_FG);
        dc.DrawLabel(lastLabel, band, wxALIGN_CENTER_VERTICAL | wxALIGN_LEFT);
        // An empty window replaces the last one, so clicks aren't mapped through a waveform that
        // is no longer shown.
        lastWindow = WaveformWindow();
        return;
    }
    lastLabel.clear();

    const int middle = band.y + band.height / 2;
    dc.SetPen(wavePen);
    dc.DrawLine(band.x, middle, band.GetRight(), middle);

    const int resolution = data.getResolution();
    const WaveformWindow window =
        computeWaveformWindow(band.width, static_cast<int>(data.getScaled().size()), resolution,
                              getValue(), getMaxValue(), lastClickX);
    lastWindow = window;
    windowStart = window.windowStart;
    windowEnd = window.windowEnd;
    const std::vector<std::int8_t>& values = data.getScaled();
    for (int i = 0; i < window.columns; ++i) {
        const std::size_t at = static_cast<std::size_t>(window.firstIndex + i);
        // Stops at the end of the samples; a negative index would also stop here, as the cast
        // makes it huge.
        if (at >= values.size())
            break;
        // Widened to int before abs(), so -128 becomes 128 and not an overflow. A sample of -100
        // gives 50, drawn from 50 pixels above the middle to 50 below; the extra 1 makes up for
        // DrawLine leaving out its end point, so silence still shows one pixel.
        const int a = static_cast<unsigned char>(std::abs(static_cast<int>(values[at]))) >> 1;
        dc.DrawLine(band.x + i, middle - a, band.x + i, middle + a + 1);
    }
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(band.x + window.markerX, band.y, band.x + window.markerX, band.GetBottom() + 1);

    if (hovering && band.Contains(mouseX, mouseY)) {
        // The box sits 15 pixels right of the pointer while it fits, otherwise against the right
        // edge. In a band 400 wide starting at 0, a pointer at 295 puts it at 310, and one at 300
        // puts it at 309.
        const int boxX = band.x + band.width < mouseX + 105 ? band.GetRight() - 90 : mouseX + 15;
        const int boxY = band.y + band.height < mouseY + 17 ? band.GetBottom() - 17 : mouseY;
        lastHoverBox = wxRect(boxX, boxY, 90, 17);
        lastHoverText = timeToString(waveformHoverTime(window, mouseX));
        if (wxFont* font = Fonts::getFont(FontName::CAPTION))
            dc.SetFont(*font);
        dc.SetTextForeground(*wxWHITE);
        dc.DrawLabel(lastHoverText, lastHoverBox, wxALIGN_CENTER);
    }
}

bool WaveformSlider::setValueToPosition(const wxPoint& position) {
    // Stored before the value changes, so a draw that follows computes its window with this click.
    lastClickX = position.x;
    return setValue(waveformPositionAt(lastWindow, position.x, getValue(), getMaxValue()), true);
}

void WaveformSlider::onMouseMotion(wxMouseEvent& event) {
    mouseX = event.GetX();
    mouseY = event.GetY();
    // The hover time is painted by draw(), so each pointer move needs a repaint.
    Refresh();
    event.Skip();
}

void WaveformSlider::onMouseEnterLeave(wxMouseEvent& event) {
    hovering = event.GetEventType() == wxEVT_ENTER_WINDOW;
    // On leaving, the old coordinates may stay, because draw() ignores them while hovering is
    // false.
    if (hovering) {
        mouseX = event.GetX();
        mouseY = event.GetY();
    }
    Refresh();
    event.Skip();
}

// The event's own data isn't read: whichever file it concerns, the current path is fetched again.
SlotResult WaveformSlider::onNewData(WaveformGeneratorEventSlotData) {
    WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
    setWaveformData(dataSource
                        ? dataSource(waveformPath, state)
                        : WaveformGenerator::getInstance().getWaveformData(waveformPath, state));
    return SlotResult::NEXT_SLOT;
}

SlotResult WaveformSlider::onProgress(WaveformGeneratorEventSlotData) {
    if (waveformPath.empty())
        return SlotResult::NEXT_SLOT;
    const int now =
        progressSource
            ? progressSource(waveformPath)
            : WaveformGenerator::getInstance().getWaveformGenerationProgress(waveformPath);
    // Repaints only when the number changes, however often the generator reports.
    if (now != progress) {
        progress = now;
        Refresh();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult WaveformSlider::onFailed(WaveformGeneratorEventSlotData) {
    return SlotResult::NEXT_SLOT;
}
