#pragma once

#include "data/DocumentRegistryObserver.h"
#include "data/Media.h"
#include "media/PlaybackRange.h"
#include "media/Player.h"
#include "prefs/PreferenceObserver.h"
#include "utils/Component.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class MPVPlayer;
class VideoDlg;
class wxTopLevelWindow;
class wxSizeEvent;
class wxThreadEvent;

KA_SIGNAL_HUB(KaMediaPlayerAction);

/// What a view asks its media player to show.
struct KaMediaPlayerData {
    /// The provider whose media is played; empty: none.
    std::weak_ptr<MediaProvider> provider;
    /// Milliseconds to seek to after loading; below 1: none.
    long startPosition = 0;
    /// Start playing once loaded (only an active player does).
    bool playAfterLoad = false;
    /// When set, playback and seeking stay inside it.
    PlaybackRange playbackRange;

    KaMediaPlayerData() = default;
    KaMediaPlayerData(std::weak_ptr<MediaProvider> provider, long startPosition, bool playAfterLoad,
                      PlaybackRange playbackRange)
        : provider(std::move(provider)), startPosition(startPosition), playAfterLoad(playAfterLoad),
          playbackRange(playbackRange) {}

    /// Same provider object (two gone or unset providers count as the same), range, start
    /// position and flag.
    bool operator==(const KaMediaPlayerData& other) const;
};

/// What the media player keeps besides its data record.
struct KaMediaPlayerState {
    using Clock = std::chrono::steady_clock;

    /// The acceleration of one direction of accelerated seeking.
    struct SeekState {
        int count = 1;
        Clock::time_point lastTime{};
    };

    SeekState forwardSeek;
    SeekState rewindSeek;
    /// The media whose loading was last asked for.
    Media pendingMedia;
    /// The media whose loading the player confirmed; empty while nothing is loaded.
    Media loadedMedia;
    /// The state shown to the rest of the program (3 and 5 show as 2).
    MediaState guiPlaybackState = MEDIA_STATE_NONE;
    /// The state the player last reported.
    MediaState playerState = MEDIA_STATE_NONE;
    bool active = false;
    long mediaPosMillis = 0;
};

/// The media player of one view: an invisible child window that owns one mpv player and its
/// video window, keeps what is asked for and what is loaded, seeks with clamping and
/// acceleration, and turns the player's reports into `KaMediaPlayerAction` notifications
/// (subscribers read the details through the getters).
///
/// Built by `create` in four steps; every registration it makes (process-wide player tracking,
/// document registry, preferences, the player's events and hub) ends in
/// `disconnectComponents`, which the destructor runs. Player errors are shown in the message
/// box over the main window. GUI thread only.
class MediaPlayer : public wxWindow,
                    public KaMediaPlayerActionObserveable,
                    public DataTransceiver<KaMediaPlayerData, KaMediaPlayerState>,
                    public DocumentRegistryObserver,
                    public PreferenceObserver {
public:
    using Clock = KaMediaPlayerState::Clock;

    /// A ready player window named "panel" under the parent; `name` names the mpv player.
    static MediaPlayer* create(wxWindow* parent, const std::string& name);
    ~MediaPlayer() override;

    SlotResult notifyKaMediaPlayerAction(KaMediaPlayerAction action) override;
    void setData(KaMediaPlayerData newData) override;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;
    void disconnectComponents();

    /// `setData` with the default record.
    void clear();

    // Playback.
    void play();
    void pause();
    /// Stops; with a range, moves to its start.
    void stop();
    /// Pauses a playing player; a paused one jumps back by the seek preference and plays.
    void playPause();
    void setVolume(int percent);
    void setPlaybackSpeed(int percent);

    // Seeking (media milliseconds).
    /// Into the range (when set), not below 0, and 10 ms before the end when beyond a known
    /// length; an unknown length (0) leaves the target as it is.
    void setMediaPosition(long millis);
    void rewind(long millis);
    void forward(long millis);
    static constexpr long DEFAULT_SEEK_INTERVAL_MS = 2000;
    /// "PLAYER_SEEK", read at each use; a value below 0 counts as the default.
    long getPrefSeekInterval() const;
    void rewindPrefInterval();
    void forwardPrefInterval();
    /// For held-down keys and pedals: steps of 1000 ms that grow after the twentieth call of a
    /// run; calls less than 27 ms apart seek by 0, a pause of more than 300 ms starts a new run.
    void rewindAccelerating();
    void forwardAccelerating();
    long calculateSeekInterval(KaMediaPlayerState::SeekState& seek);
    /// The clock of accelerated seeking (the steady clock by default).
    void setClock(std::function<Clock::time_point()> clock) { now = std::move(clock); }

    // State.
    void setActive(bool active);
    bool isActive() const { return state.active; }
    bool isPlaying() const { return state.guiPlaybackState == MEDIA_STATE_PLAYING; }
    /// The loaded file exists and is readable.
    bool isMediaLoaded() const { return state.loadedMedia.isOk(); }
    MediaState getGuiPlaybackState() const { return state.guiPlaybackState; }
    long getMediaPosMillis() const { return state.mediaPosMillis; }
    std::optional<Media> getLoadedMedia() const;
    long getMediaLengthMillis() const;
    const KaMediaPlayerState& getState() const { return state; }

    MPVPlayer* getPlayer() const { return player.get(); }
    /// The current video window (a new one after "VIDEO_ON_TOP" changed); null once its parent
    /// destroyed it.
    VideoDlg* getVideoDlg() const { return videoDlg.get(); }

private:
    MediaPlayer(wxWindow* parent, const std::string& name);

    std::optional<Media> providerMedia() const;
    void setGuiPlaybackState(MediaState shown, bool notify);
    void afterMediaLoaded();
    void updateStartPosition();
    void playAfterLoad();
    void updateMediaLength();
    void showError(int code);
    void newVideoDlg();
    VideoDlg* makeVideoDlg();

    void onState(wxThreadEvent& event);
    void onError(wxThreadEvent& event);
    void onLength(wxThreadEvent& event);
    void onEnd(wxThreadEvent& event);
    void onPosition(wxThreadEvent& event);
    void onVideoDlgSize(wxSizeEvent& event);
    SlotResult onVideoEnabled(PlayerEventSlotData data);
    SlotResult onVideoDisabled(PlayerEventSlotData data);
    SlotResult onVideoResolutionChanged(PlayerEventSlotData data);

    std::string name;
    std::unique_ptr<MPVPlayer> player;
    wxWeakRef<VideoDlg> videoDlg;
    wxTopLevelWindow* videoParent = nullptr;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    ObserverRegistrations registrations;
    ScopedConnections connections;
};
