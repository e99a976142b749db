#pragma once

#include "media/Player.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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
struct mpv_render_context;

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
/// local file or cannot be opened, 3 access is denied, 4 video cannot be rendered (also when its
/// decoding fails for `VIDEO_DECODING_ERROR_LIMIT` frames in a row while it is shown: then the
/// video goes off and the sound plays on).
///
/// Threads: every public operation except the queries belongs to the GUI thread (or the one
/// thread that owns a hidden player). It never waits on mpv: commands go out asynchronously and
/// queries read values that the event loop stored. Unloading and destruction hand the mpv
/// handles to a clean-up thread, so a core stuck in a read (a hung network share) cannot freeze
/// the caller: destruction waits for that thread at most `DESTROY_WAIT_MS` and otherwise leaves
/// it to finish on its own, holding nothing of the player.
///
/// Video: with a video surface, each load selects the video track and mpv's software renderer
/// draws frames into the surface's back buffer on short-lived render workers (at most
/// `maxRenderThreads` at a time), paced by a render loop while playing and by position reports
/// while paused. Workers call only mpv's render functions and hold the render state by shared
/// pointer; the clean-up thread waits for them and frees the render context before the core.
/// Without a surface no video track is selected. A rotated video is not rendered (error 4).
class MPVPlayer : public Player {
public:
    /// Where the sound goes: the system's device, or nowhere (a player that only reads a file's
    /// properties never opens the device).
    enum class AudioOutput { DEVICE, NONE };

    /// A new player owned by the caller; `videoPanel` may be none. Throws std::runtime_error
    /// "Failed to create mpvClient instance" when the mpv core cannot be created.
    static std::unique_ptr<MPVPlayer> createMPVPlayer(VideoSurface* videoPanel,
                                                      const std::string& name,
                                                      AudioOutput audio = AudioOutput::DEVICE);

    MPVPlayer(VideoSurface* videoPanel, const std::string& name,
              AudioOutput audio = AudioOutput::DEVICE);
    ~MPVPlayer() override;

    /// Process-wide, before players are created: audio goes to mpv's null output (test runs and
    /// machines without sound; it still plays in real time). Video always goes to mpv's render
    /// API, which needs no display.
    static void setHeadlessOutput(bool headless);
    /// Test seams, process-wide: the render worker limit in place of the configuration's (0
    /// restores it), and a function every render worker runs first (empty for none).
    static void setMaxRenderThreadsForTesting(int limit);
    static void setRenderWorkerHookForTesting(std::function<void()> hook);
    /// The render worker limit in force.
    static int maxRenderThreads();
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
    int getVideoHeight() override { return videoHeight_.load(); }
    int getVideoWidth() override { return videoWidth_.load(); }
    int getType() override { return 4; }
    /// Unloads the file ("stop", not waited for), drops the client and returns to state 0.
    void clear() override;
    /// Waits until the clients of earlier loads are released (each on a thread of its own), so
    /// that a player kept for the life of the process leaves no thread running between uses.
    void waitForRetired();
    /// An inactive player pauses and switches video off; an active one switches it on again
    /// when video is enabled.
    void setActive(bool active) override;
    void setVideoEnabled(bool enabled) override;
    /// The next frame is rendered at this size (a still frame at once while paused); a width or
    /// height of 0 or less renders nothing.
    void setRenderSize(const RenderSize& size) override;
    /// The surface is not owned; its frame buffers are kept, so frames arriving after the surface
    /// is gone are drawn nowhere.
    void setVideoPanel(VideoSurface* panel) override;

    /// Starts a render worker for one frame after detecting the resolution. False when video
    /// cannot be rendered or all workers are busy (the frame is skipped, no thread started).
    bool render();
    /// Render workers running now.
    int getActiveRenderThreads() const;
    /// How long the first frame of a load may be waited for (500 ms).
    void setWaitForRenderContextMs(int ms);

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
    bool isVideoLoaded() const { return videoLoaded_.load(); }
    bool isVideoEnabled() const { return videoEnabled_.load(); }
    bool isVideoSupportEnabled() const { return videoSupportEnabled_.load(); }
    bool isVideoRenderErrorOccurred() const { return renderErrorOccurred_.load(); }
    bool isVideoRendered() const;
    bool isVideoRenderLoopRunning() const { return renderLoopRunning_.load(); }
    bool isActive() const { return active_.load(); }
    RenderSize getRenderSize() const;
    VideoSurface* getVideoPanel() const { return videoPanel_.load(); }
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
    /// Decoding errors without a new frame between them after which the video counts as failed.
    static constexpr int VIDEO_DECODING_ERROR_LIMIT = 10;
    static constexpr std::uint64_t ID_CMD_AO_RELOAD = 1;
    /// The reply to a load's "loadfile" names the playlist entry of its file.
    static constexpr std::uint64_t ID_CMD_LOADFILE = 2;

private:
    struct Load;
    struct Shared;
    struct Retiring;
    struct Render;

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
    void onRenderFailed(wxThreadEvent& event);
    void onRenderAgain(wxThreadEvent& event);

    // Video. Switching happens under the shared lock, with the client of the calling thread.
    bool isVideoWanted() const { return active_ && videoEnabled_; }
    bool hasVideoPanel() const { return videoPanel_.load() != nullptr; }
    bool isVideoFormatSupported() const { return videoParamsKnown_ && videoRotation_ == 0; }
    bool isVideoSupportPossible() const;
    bool isVideoResolutionKnown() const { return videoWidth_ > 0 && videoHeight_ > 0; }
    bool canRenderVideo() const;
    void enableVideoOutput(mpv_handle* client);
    void disableVideoOutput(mpv_handle* client);
    void releaseVideo(mpv_handle* client);
    void mpvEnableVideoSupport(mpv_handle* client);
    void mpvDisableVideoSupport(mpv_handle* client);
    void setVideoTrack(mpv_handle* client);
    void createRenderContext(mpv_handle* client);
    void destroyRenderContext();
    void detectVideoResolution();
    void onVideoRotation(std::int64_t rotation);
    void startRenderLoop();
    void stopRenderLoop();
    void renderLoop();
    void drawFrame();
    void handleRenderError(bool silent, mpv_handle* client);
    /// A decoder's report of a frame it could not decode (event-loop thread).
    void onVideoDecodingError();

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
    std::atomic<bool> active_{true};
    std::atomic<bool> videoEnabled_{false};
    /// Whether sound goes to a device: only then is the device list followed (following it
    /// starts the sound system's own threads).
    bool audioToDevice_ = true;
    std::atomic<VideoSurface*> videoPanel_{nullptr};
    std::string loadedPath_;

    // Video state: switched under the shared lock, read anywhere.
    std::shared_ptr<Render> render_;
    std::atomic<mpv_handle*> videoClient_{nullptr}; // the client the resolution is read from
    std::atomic<bool> videoLoaded_{false};
    std::atomic<bool> videoTrackSelected_{false};
    std::atomic<bool> videoParamsKnown_{false};
    std::atomic<std::int64_t> videoRotation_{-1};
    std::atomic<int> videoWidth_{0};
    std::atomic<int> videoHeight_{0};
    std::atomic<bool> videoSupportEnabled_{false};
    std::mutex detectResolutionMutex_;
    std::mutex renderLoopMutex_; // starting and stopping the loop
    std::thread renderLoopThread_;
    std::atomic<bool> renderLoopRunning_{false};
    std::mutex renderLoopWakeMutex_;
    std::condition_variable renderLoopWake_;
    int framesPerSecond_ = 60;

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
    int decodingErrors_ = 0;                  // in a row, while video is shown
    std::uint64_t framesAtDecodingError_ = 0; // rendered frames at the last one
    mpv_handle* loopClient_ = nullptr;        // the client whose events are being handled
    // The file of the current load: a weak client also hears the core's events of the file an
    // earlier load is still opening or closing, which must not count for this load. Entry ids
    // of mpv's playlist; -1 while unknown.
    std::int64_t ownEntry_ = -1;
    std::int64_t startedEntry_ = -1;
    bool fileLoadedPending_ = false; // loaded before the reply named the entry
};
