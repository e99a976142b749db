#pragma once

#include "media/Player.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct mpv_event_log_message;
struct mpv_event_property;

/// Thread configuration of the mpv players, computed once per process from the hardware thread
/// count.
struct MpvThreadConfiguration {
    unsigned cpuCores = 0;
    unsigned maxThreads = 0;
    int decoderThreads = 1;
    int maxRenderThreads = 1;

    /// ⌊2c/3⌋ threads, ⌊2c/9⌋ (at least 1) for decoding, the rest (at least 1) for rendering.
    static MpvThreadConfiguration forCores(unsigned cores);
};

/// The player over the mpv library: one mpv core per object, a weak client per load, and an
/// event-loop thread per load that turns mpv's events into MediaState changes and the events
/// of Player.
///
/// Error codes carried by PLAYBACK_ERROR: 0 the mpv client could not be created, 1 mpv does not
/// recognise the file (or finds nothing to play), 2 the file does not exist, is not a regular
/// local file or cannot be opened, 3 access is denied, 4 video cannot be rendered.
///
/// Threads: every public operation except the queries belongs to the GUI thread (or the one
/// thread that owns a hidden player). It never waits on mpv: commands go out asynchronously and
/// queries read values that the event loop stored. Unloading and destruction hand the mpv
/// handles to a clean-up thread, so a core stuck in a read (a hung network share) cannot freeze
/// the caller: destruction waits for that thread at most `DESTROY_WAIT_MS` and otherwise leaves
/// it to finish on its own, holding nothing of the player.
class MPVPlayer : public Player {
public:
    /// A new player owned by the caller; `videoPanel` may be none. Throws std::runtime_error
    /// "Failed to create mpvClient instance" when the mpv core cannot be created.
    static std::unique_ptr<MPVPlayer> createMPVPlayer(VideoSurface* videoPanel,
                                                      const std::string& name);

    MPVPlayer(VideoSurface* videoPanel, const std::string& name);
    ~MPVPlayer() override;

    /// Process-wide, before players are created: audio and video go to mpv's null outputs (test
    /// runs and machines without sound). Null output still plays in real time.
    static void setHeadlessOutput(bool headless);
    static const MpvThreadConfiguration& initializeThreadConfiguration();

    /// Only an existing, readable, regular local file is handed to mpv, as an absolute normal
    /// path; an empty path is refused without an event; a missing, irregular or unreadable file,
    /// or a name that is not UTF-8, posts state 6 and error code 2 (3 when unreadable).
    bool open(const std::filesystem::path& path, bool async) override;
    void pause() override;
    void play() override;
    void stop() override;
    /// Seeks to `ms` (never before 0); nothing without a loaded file.
    void setPosition(long ms) override;
    int getPosition() override { return positionMs_.load(); }
    int getLength() override { return lengthMs_.load(); }
    /// Clamped to 0..150; kept for later loads.
    void setVolume(int volume) override;
    /// Clamped to 10..400; kept for later loads.
    void setSpeed(int speed) override;
    int getVideoHeight() override { return 0; }
    int getVideoWidth() override { return 0; }
    int getType() override { return 4; }
    /// Unloads the file ("stop", not waited for), drops the client and returns to state 0.
    void clear() override;
    /// An inactive player pauses.
    void setActive(bool active) override;
    void setVideoEnabled(bool enabled) override { videoEnabled_ = enabled; }
    void setRenderSize(const RenderSize& size) override { renderSize_ = size; }
    void setVideoPanel(VideoSurface* panel) override { videoPanel_ = panel; }

    /// Loads a UTF-8 path without the checks of `open`.
    void openAsync(const char* path);
    /// As openAsync, then waits until the load succeeded (true) or failed, at most 2000 ms.
    bool openSync(const char* path);
    /// Waits until `condition` holds (checked whenever the event loop handled an event) or the
    /// deadline passed; returns the condition's last value. For owners that must block (the
    /// media utilities); the GUI thread's own calls never wait.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::steady_clock::time_point deadline);

    /// Binds the log-message events; `disconnectComponents` undoes it.
    void connectComponents();
    void disconnectComponents();

    /// Applies the rules for mpv's error messages (event-loop thread; tests call it directly).
    void handleError(mpv_event* event);
    void handleMpvEvent(mpv_event* event);

    bool isMediaLoaded() const { return mediaLoaded_.load(); }
    bool isMediaNotFound() const { return mediaNotFound_.load(); }
    bool isVideoLoaded() const { return false; }
    bool isVideoEnabled() const { return videoEnabled_; }
    bool isVideoSupportEnabled() const { return false; }
    bool isActive() const { return active_; }
    RenderSize getRenderSize() const { return renderSize_; }
    VideoSurface* getVideoPanel() const { return videoPanel_; }
    int getVolume() const { return volume_; }
    int getSpeed() const { return speed_; }
    /// The last error message of mpv since the last clear, formatted.
    std::optional<std::string> getLastError() const;
    int getErrorCount() const;
    /// The client of the current load (none without a load). GUI thread.
    mpv_handle* getMpvClient() const { return mpvClient_; }
    /// The core; for tests that read its properties.
    mpv_handle* getMpvInstance() const { return mpvInstance_; }
    void setAudioDeviceLostHandling(bool handling) { audioDeviceLostHandling_ = handling; }
    bool isAudioOutputAvailable() const { return audioOutputAvailable_.load(); }

    /// How long destruction waits for the mpv handles to be released.
    static constexpr int DESTROY_WAIT_MS = 3000;
    static constexpr std::uint64_t ID_CMD_AO_RELOAD = 1;
    /// The reply to a load's "loadfile" names the playlist entry of its file.
    static constexpr std::uint64_t ID_CMD_LOADFILE = 2;

private:
    struct Load;
    struct Shared;
    struct Retiring;

    bool rejectPath(const char* what, const std::filesystem::path& path, int code);
    bool createMPVClient();
    void startEventLoop(const std::shared_ptr<Load>& load);
    void mpvEventLoop(std::shared_ptr<Load> load, std::shared_ptr<Shared> shared);
    void retire(std::shared_ptr<Load> load);
    void reapRetired();
    void destroyMPV();

    void afterMediaLoaded();
    /// Whether an event of the playlist entry belongs to an earlier load's file.
    bool isForeignEntry(std::int64_t entry) const { return ownEntry_ >= 0 && entry != ownEntry_; }
    void onLoadfileReply(mpv_event* event);
    void updateMediaState();
    bool isReallyPlaying() const;
    void setToErrorAndNotify();
    void postError(int code);
    void aoLost();
    void aoReloadSuccessful();
    void handleAudioDeviceList(mpv_event_property* property);
    std::string mpvMessageToStr(const mpv_event_log_message* message) const;
    void setLastError(const mpv_event_log_message* message);
    void logMessage(const std::string& text);
    void onLogMessage(wxThreadEvent& event);

    // Commands of the current load, from the GUI or the event-loop thread.
    void commandAsync(mpv_handle* client, std::initializer_list<const char*> args,
                      std::uint64_t replyId = 0);
    void pauseOn(mpv_handle* client);
    void seekOn(mpv_handle* client, long ms);

    std::string name_;
    mpv_handle* mpvInstance_ = nullptr;
    mpv_handle* mpvClient_ = nullptr; // GUI thread
    std::shared_ptr<Load> load_;      // GUI thread
    std::shared_ptr<Shared> shared_;
    std::vector<Retiring> retiring_; // GUI thread
    bool connected_ = false;

    // Stored values of the GUI thread.
    int volume_ = 100;
    int speed_ = 100;
    bool active_ = true;
    bool videoEnabled_ = false;
    VideoSurface* videoPanel_ = nullptr;
    RenderSize renderSize_;
    std::string loadedPath_;

    // Written by the event loop (under the shared lock), read anywhere.
    std::atomic<int> positionMs_{0};
    std::atomic<int> lengthMs_{0};
    std::atomic<bool> mediaLoaded_{false};
    std::atomic<bool> mediaNotFound_{false};
    std::atomic<bool> errorPosted_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> playRequested_{false};
    std::atomic<bool> audioOutputAvailable_{true};
    std::atomic<bool> audioDeviceLostHandling_{true};
    std::atomic<bool> renderErrorOccurred_{false};
    // Guarded by the shared lock.
    std::optional<std::string> lastError_;
    int errorCount_ = 0;
    mpv_handle* loopClient_ = nullptr; // the client whose events are being handled
    // The file of the current load: a weak client also hears the core's events of the file an
    // earlier load is still opening or closing, which must not count for this load. Entry ids
    // of mpv's playlist; -1 while unknown.
    std::int64_t ownEntry_ = -1;
    std::int64_t startedEntry_ = -1;
    bool fileLoadedPending_ = false; // loaded before the reply named the entry
};
