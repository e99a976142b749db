#pragma once

#include "controls/KaSlider.h"
#include "media/WaveformData.h"
#include "media/WaveformGenerator.h"
#include "media/WaveformWindow.h"
#include "utils/kastr.h"

#include <array>
#include <functional>

/// The waveform under the media bar: a slider whose value is the media position (ms) and whose
/// maximum is the media length, drawn as the loudness around the position in a band of the
/// waveform height, with eight zoom levels, a white position marker and, under the pointer, the
/// time it stands for. A click seeks to the clicked column's time; there is no dragging.
///
/// The data is normalised and resampled only when it or the zoom level (or the scale) changes,
/// never while drawing. GUI thread only; the generator's notices arrive on the GUI thread.
class WaveformSlider : public KaSlider {
public:
    static constexpr std::array<int, 8> zoomResolutions = {128, 64, 32, 16, 8, 4, 2, 1};
    /// Where the slider asks for a file's data (the generator by default; tests count requests).
    using DataSource = std::function<WaveformData(const kastr&, WaveformGenerator::WFJobState&)>;

    static WaveformSlider* create(wxWindow* parent, int id);
    ~WaveformSlider() override;

    /// Shows the waveform of the file (asked from the generator; empty while it is computed).
    /// The path already shown does nothing.
    void setWaveformFor(const kastr& mediaPath);
    void setWaveformData(const WaveformData& newData);
    /// No data, no path, progress 0; the zoom level stays.
    void clear();
    void zoomIn();
    void zoomOut();
    bool canZoomIn() const { return zoomIndex > 0; }
    bool canZoomOut() const { return zoomIndex < static_cast<int>(zoomResolutions.size()) - 1; }

    void draw() override;
    bool setValueToPosition(const wxPoint& position) override;
    void updateSizes() override;

    void setDataSource(DataSource source) { dataSource = std::move(source); }
    /// Where the slider asks for a file's generation progress (the generator by default).
    void setProgressSource(std::function<int(const kastr&)> source) {
        progressSource = std::move(source);
    }
    int getZoomIndex() const { return zoomIndex; }
    int getProgress() const { return progress; }
    const kastr& getWaveformPath() const { return waveformPath; }
    const WaveformData& getData() const { return data; }
    /// What the last drawing showed: its band, its window, the text drawn without values (empty
    /// when values were drawn) and the hover box (empty when none).
    const wxRect& getLastBand() const { return lastBand; }
    const WaveformWindow& getLastWindow() const { return lastWindow; }
    const wxString& getLastLabel() const { return lastLabel; }
    const wxRect& getLastHoverBox() const { return lastHoverBox; }
    const wxString& getLastHoverText() const { return lastHoverText; }
    /// The normalisation target: the scaled band height minus 2, at most 127.
    int normalizationTarget() const;

private:
    WaveformSlider(wxWindow* parent, int id);
    void prepareData();
    void onMouseMotion(wxMouseEvent& event);
    void onMouseEnterLeave(wxMouseEvent& event);
    SlotResult onNewData(WaveformGeneratorEventSlotData data);
    SlotResult onProgress(WaveformGeneratorEventSlotData data);
    SlotResult onFailed(WaveformGeneratorEventSlotData data);

    int mouseX = 0;
    int mouseY = 0;
    bool hovering = false;
    WaveformData data;
    int windowStart = 0;
    int windowEnd = 0;
    int lastClickX = -1;
    int zoomIndex = 2;
    kastr waveformPath;
    int progress = 0;

    int* bandHeight = nullptr;
    DataSource dataSource;
    std::function<int(const kastr&)> progressSource;
    wxRect lastBand;
    WaveformWindow lastWindow;
    wxString lastLabel;
    wxRect lastHoverBox;
    wxString lastHoverText;
    ScopedConnections connections;
};
