#pragma once

#include "dialogs/KaDialogShells.h"

class PreferenceManager;
class SliderPrefCtrl;
class SwitchPrefCtrl;

/// The media bar's settings popup: seek interval, speed, volume, the automatic pause time and
/// the waveform switch. Each control writes its preference as soon as it changes; the popup
/// keeps no values and has no apply step. It relayouts before every showing and closes when a
/// splitter is dragged. GUI thread only.
class MediaSettingsDlg : public KaPopupWindow {
public:
    static constexpr int SEEK_ID = 243;
    static constexpr int RATE_ID = 242;
    static constexpr int VOLUME_ID = 244;
    static constexpr int STOPTIME_ID = 303;

    /// Built over the top-level window, on the main preference store.
    static MediaSettingsDlg* create(wxTopLevelWindow* parent);
    /// The same on another store (tests).
    static MediaSettingsDlg* create(wxTopLevelWindow* parent, PreferenceManager* prefs);

    SliderPrefCtrl* getSeek() const { return seek; }
    SliderPrefCtrl* getRate() const { return rate; }
    SliderPrefCtrl* getVolume() const { return volume; }
    SliderPrefCtrl* getStopTime() const { return stopTime; }
    SwitchPrefCtrl* getWaveformSwitch() const { return waveform; }

protected:
    void beforeOpen() override;

private:
    MediaSettingsDlg(wxTopLevelWindow* parent, PreferenceManager* prefs);

    SliderPrefCtrl* seek = nullptr;
    SliderPrefCtrl* rate = nullptr;
    SliderPrefCtrl* volume = nullptr;
    SliderPrefCtrl* stopTime = nullptr;
    SwitchPrefCtrl* waveform = nullptr;
};
