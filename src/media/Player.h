#pragma once

#include "media/VideoSurface.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include <wx/event.h>

class wxThreadEvent;

/// Playback state of a player. 3 is never produced by the mpv player (shown as 2); no player
/// produces 4.
enum MediaState : int {
    MEDIA_STATE_NONE = 0,
    MEDIA_STATE_PLAYING = 1,
    MEDIA_STATE_NOT_PLAYING = 2,
    MEDIA_STATE_STOPPED = 3,
    MEDIA_STATE_LOADED = 5,
    MEDIA_STATE_ERROR = 6,
    MEDIA_STATE_END_REACHED = 7,
};

/// The integer of PLAYBACK_STATE_CHANGED is the new MediaState; of PLAYBACK_ERROR the error code
/// (MPVPlayer); the others carry 0 and receivers read the player's getters.
wxDECLARE_EVENT(PLAYBACK_STATE_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(PLAYBACK_POSITION_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(PLAYBACK_LENGTH_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(PLAYBACK_ERROR, wxThreadEvent);
wxDECLARE_EVENT(PLAYBACK_END_REACHED, wxThreadEvent);

KA_SIGNAL_HUB(PlayerEvent);

/// The abstract media player: plays one media file at a time and reports to the GUI thread.
///
/// A player works on threads of its own and never calls GUI objects from them. It reports
/// through toolkit thread events (the base library's command-like events) of the five types above,
/// posted as pending events to the handler it owns (`getEvtHandler`; receivers bind there), and
/// through the PlayerEvent hub, whose signals are always raised on the GUI thread. Positions and
/// lengths are milliseconds.
class Player : public PlayerEventObserveable {
public:
    Player();
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Loads a media file, asynchronously (returns at once) or synchronously (waits for the
    /// load). False when the file cannot be loaded.
    virtual bool open(const std::filesystem::path& path, bool async) = 0;
    virtual void pause() = 0;
    virtual void play() = 0;
    /// Pauses and moves to position 0.
    virtual void stop() = 0;
    virtual void setPosition(long ms) = 0;
    /// The last reported position and length in milliseconds.
    virtual int getPosition() = 0;
    virtual int getLength() = 0;
    /// Volume and speed in percent.
    virtual void setVolume(int volume) = 0;
    virtual void setSpeed(int speed) = 0;
    /// The detected video size in pixels, 0 while not detected.
    virtual int getVideoHeight() = 0;
    virtual int getVideoWidth() = 0;
    /// The kind of player; the mpv player returns 4.
    virtual int getType() = 0;
    /// Stores the state without any event (implementations post PLAYBACK_STATE_CHANGED).
    virtual void setMediaState(MediaState state);
    /// Unloads the media and returns to state 0.
    virtual void clear() = 0;
    /// The owning component became active or inactive.
    virtual void setActive(bool active) = 0;
    virtual void setVideoEnabled(bool enabled) = 0;
    virtual void setRenderSize(const RenderSize& size) = 0;
    /// The surface video frames are drawn into (may be none).
    virtual void setVideoPanel(VideoSurface* panel) = 0;

    /// The handler every event of this player goes to; it lives as long as the player.
    wxEvtHandler* getEvtHandler() const { return evtHandler_.get(); }
    /// Any thread; a stale value is possible.
    MediaState getMediaState() const { return static_cast<MediaState>(mediaState_.load()); }

    /// Window id of the posted command events.
    static constexpr int EVENT_WINDOW_ID = 241;

protected:
    /// Any thread: queues a command event of `eventType` carrying max(value, 0) (callers pass -1
    /// for an event without a value). Returns at once.
    void sendEvent(wxEventType eventType, int value);
    /// Any thread: the PlayerEvent is raised on the GUI thread when the queued event is handled.
    void notify(PlayerEvent event);

private:
    void onEvent(wxThreadEvent& event);

    std::unique_ptr<wxEvtHandler> evtHandler_;
    std::atomic<int> mediaState_{MEDIA_STATE_NONE};
};
