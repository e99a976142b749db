#pragma once

#include "data/Media.h"
#include "gui/PPISupport.h"
#include "media/Player.h"
#include "prefs/PreferenceObserver.h"
#include "utils/Component.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include <memory>

class KaButton;
class KaExtendedLabel;
class KaSlider;
class MediaSettingsDlg;
class WaveformSlider;
struct KaSliderActionSlotData;
class wxCommandEvent;
class wxShowEvent;
class wxSizer;

KA_SIGNAL_HUB(MediaBarAction);

/// What the media bar shows.
struct MediaBarData {
    /// The text (provider) whose media the bar stands for.
    std::weak_ptr<MediaProvider> provider;
    /// Media position in milliseconds (media time, not display time).
    long position = 0;
    /// 0 nothing loaded, 1 playing, 2 not playing, 6 error; other values leave the controls.
    MediaState playbackState = MEDIA_STATE_NONE;
    /// The media is loaded in the player (only then the waveform is asked for).
    bool mediaLoaded = false;
};

struct MediaBarState {
    bool active = false;
    /// The path last chosen in the file dialog; empty when it was cancelled.
    wxString lastChosenFile;
};

/// The transport panel under the editor of the text view: play/pause, the position slider, the
/// media file buttons, current time and length, the settings button and, below, the optional
/// waveform with its zoom buttons.
///
/// The bar never calls a player: it shows what `setData` gives it and reports the user's wishes
/// as `MediaBarAction` notifications, whose subscribers read the bar's record with `getData`.
/// Every connection it makes (the position slider's signals, the "WAVEFORM" preference, the
/// parent's show event) ends when it is destroyed. GUI thread only.
class MediaBar : public wxPanel,
                 public PreferenceObserver,
                 public MediaBarActionObserveable,
                 public DataTransceiver<MediaBarData, MediaBarState>,
                 public PPISupport {
public:
    static constexpr int PLAY_ID = 234;
    static constexpr int POSITION_ID = 236;
    static constexpr int FILE_ID = 233;
    static constexpr int SETTINGS_ID = 235;
    static constexpr int WAVEFORM_ID = 239;
    static constexpr int ZOOM_IN_ID = 237;
    static constexpr int ZOOM_OUT_ID = 238;

    /// A bar under the parent, built and connected; `initComponents` (which clears it) is left to
    /// the owner.
    static MediaBar* create(wxWindow* parent);
    ~MediaBar() override;

    void updateSizes() override;
    void afterPPIChanged() override {}
    void setData(MediaBarData newData) override;
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override { clear(); }
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    /// `setData` with the default record.
    void clear();
    /// A change is stored and notified as ACTIVATE or DEACTIVATE.
    void setActive(bool active);
    bool isActive() const { return state.active; }
    /// The user drags the position slider.
    bool isSliding() const;
    wxString getLastChosenFile() const { return state.lastChosenFile; }
    /// The bar and its parent are shown.
    bool isVisible() const;
    void showWaveform(bool show);
    void setWaveformEnabled(bool enabled);
    void updateWaveform();
    void updateWaveformZoomButtons();
    void setTimes(long sliderValue, long sliderMax, long shownTime, long shownLength);
    static wxString timeToString(long millis);
    /// Whether a chosen path can be stored in the project: valid Unicode (a name that is not
    /// valid UTF-8 cannot be) that still names an existing file.
    static bool isStorableMediaPath(const wxString& path);

    // The controls, for the owner's layout and for tests.
    KaButton* getPlayButton() const { return playButton; }
    KaSlider* getPositionSlider() const { return positionSlider; }
    KaButton* getLabelFileButton() const { return labelFileButton; }
    KaButton* getImageFileButton() const { return imageFileButton; }
    KaExtendedLabel* getCurrentTimeLabel() const { return currentTime; }
    KaExtendedLabel* getLengthLabel() const { return lengthLabel; }
    KaButton* getSettingsButton() const { return settingsButton; }
    wxPanel* getWaveformPanel() const { return waveformPanel; }
    WaveformSlider* getWaveform() const { return waveform; }
    KaButton* getZoomInButton() const { return zoomInButton; }
    KaButton* getZoomOutButton() const { return zoomOutButton; }
    MediaSettingsDlg* getSettingsDlg() const;

private:
    explicit MediaBar(wxWindow* parent);

    void onButton(wxCommandEvent& event);
    void onSlider(wxCommandEvent& event);
    void onParentShow(wxShowEvent& event);
    SlotResult onSliding(KaSliderActionSlotData data);
    void chooseFile();

    KaButton* playButton = nullptr;
    KaSlider* positionSlider = nullptr;
    /// The slider's sliding signals, ended with the bar.
    ScopedConnections sliderConnections;
    KaButton* labelFileButton = nullptr;
    KaButton* imageFileButton = nullptr;
    KaExtendedLabel* currentTime = nullptr;
    KaExtendedLabel* lengthLabel = nullptr;
    KaButton* settingsButton = nullptr;
    wxPanel* waveformPanel = nullptr;
    WaveformSlider* waveform = nullptr;
    KaButton* zoomInButton = nullptr;
    KaButton* zoomOutButton = nullptr;
    wxWeakRef<wxWindow> settingsDlg;
    wxWeakRef<wxWindow> observedParent;
    bool observingPreference = false;

    // Scaled sizes.
    int* buttonHeight = nullptr;
    int* playWidth = nullptr;
    int* imageFileWidth = nullptr;
    int* settingsWidth = nullptr;
    int* zoomInWidth = nullptr;
    int* zoomOutWidth = nullptr;
    int* timeBorder = nullptr;
    int* waveformBorder = nullptr;
    int* zoomOutBorder = nullptr;
    int* padding = nullptr;
    wxSizer* controlRow = nullptr;
    wxSizer* waveformRow = nullptr;
    wxSizer* barSizer = nullptr;
};
