/*
 * Plays one media file at a time with an mpv core and renders its video by software into the
 * surface's frame buffers. open() checks the path, drops the previous load, and gives the new one
 * a client and an event-loop thread, which turns mpv's events into states and player events. Video
 * needs a render context; a loop while playing, or a single call while paused, starts detached
 * workers that render one frame each. The generation number, raised by clear(), keeps events and
 * workers of an earlier load away from the next. Shutdown frees the render context before the
 * core.
 */
#include "media/MPVPlayer.h"

#include "files/FileUtils.h"
#include "utils/SafeThread.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <utf8.h>

#include <wx/log.h>

#include <boost/format.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Log texts of mpv reach the GUI thread in these (text, level).
wxDEFINE_EVENT(MPV_LOG_MESSAGE, wxThreadEvent);
// A render worker failed (text; the load's generation as integer).
wxDEFINE_EVENT(MPV_RENDER_FAILED, wxThreadEvent);
// mpv has the first frame that a worker gave up waiting for.
wxDEFINE_EVENT(MPV_RENDER_AGAIN, wxThreadEvent);

std::atomic<bool> gHeadlessOutput{false};
std::atomic<int> gMaxRenderThreadsForTesting{0};
// A std::function is not atomic: setting and copying the hook both take this mutex.
std::mutex gRenderWorkerHookMutex;
std::function<void()> gRenderWorkerHook;

// The time of the last performance warning of all players (steady clock, nanoseconds; 0 before
// the first time the workers were found busy).
std::atomic<std::int64_t> gLastPerformanceWarning{0};
constexpr std::int64_t PERFORMANCE_WARNING_INTERVAL_NS = 5'000'000'000;

constexpr const char* MPV_PROPERTY_MEDIA_TITLE = "media-title";
constexpr const char* MPV_PROPERTY_DURATION = "duration";
constexpr const char* MPV_PROPERTY_TIME_POS = "time-pos";
constexpr const char* MPV_EOF_REACHED = "eof-reached";
constexpr const char* MPV_PROPERTY_IDLE = "idle-active";
constexpr const char* MPV_PROPERTY_PAUSE = "pause";
constexpr const char* MPV_PROPERTY_STOP = "stop";
constexpr const char* MPV_PROPERTY_VIDEO_ROTATION = "video-params/rotate";
constexpr const char* MPV_PROPERTY_AUDIO_DEVICE_LIST = "audio-device-list";
constexpr const char* MPV_PROPERTY_VIDEO = "vid";
constexpr const char* MPV_PROPERTY_WIDTH = "width";
constexpr const char* MPV_PROPERTY_HEIGHT = "height";

bool contains(const char* text, const char* piece) {
    return text && std::strstr(text, piece) != nullptr;
}

// mpv parses numbers in the C locale only and refuses to start in another one.
void ensureCNumericLocale() {
    // A null second argument only asks for the current locale. The change that may follow holds
    // for the whole process, so it is made only when needed.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

std::string formatSeconds(double seconds) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The error code of a failed load, from the error of mpv's end-of-file event.
int codeForEndFileError(int error) {
    // The codes go out with PLAYBACK_ERROR: 1 for a format mpv cannot use, 2 for a file it cannot
    // load, 0 for the rest; 3 (no read permission) and 4 (video failure) are posted elsewhere.
    switch (error) {
    case MPV_ERROR_UNKNOWN_FORMAT:
    case MPV_ERROR_NOTHING_TO_PLAY:
        return 1;
    case MPV_ERROR_LOADING_FAILED:
        return 2;
    default:
        return 0;
    }
}

// Lets destroyMPV() wait a limited time for its release thread. Both hold it by shared pointer,
// because the waiting side may leave first.
struct DoneSignal {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;

    void set() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        condition.notify_all();
    }
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return condition.wait_for(lock, timeout, [this] { return done; });
    }
};

} // namespace

/// One load: its weak client and the event-loop thread that reads it.
struct MPVPlayer::Load {
    mpv_handle* client = nullptr;
    std::thread thread;
    std::atomic<bool> running{true};
    // The shared generation when the load began; once the two differ, the loop handles no more
    // events.
    std::uint64_t generation = 0;
};

/// What the event loops and clean-up threads share with the player. It outlives the player as
/// long as one of them runs; `alive` and `generation` tell a loop whether it may still touch the
/// player (read and changed under `mutex`, which a loop holds while it handles an event).
struct MPVPlayer::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool alive = true;
    std::uint64_t generation = 0;
};

/// A clean-up thread of a finished load (joins its loop and releases its client).
struct MPVPlayer::Retiring {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
};

/// What render workers share with the player. Workers hold it by shared pointer and never touch
/// the player: they call only mpv's render functions (with advanced control any other mpv call
/// from a render thread can deadlock the core), fill the surface's frame buffers and queue
/// events on the player's handler while `owner` is set.
struct MPVPlayer::Render {
    // Held by a worker for a whole rendering, including its wait for the first frame. Workers
    // therefore render one after another, and freeing the context waits for the one at work.
    std::mutex contextMutex;
    mpv_render_context* context = nullptr; // under contextMutex
    VideoFrame scratch;                    // under contextMutex: the frame being rendered
    // Follows `context` and can be read without contextMutex, which a rendering worker may hold
    // for long.
    std::atomic<bool> contextCreated{false};

    std::mutex framesMutex;
    std::shared_ptr<VideoFrameBuffers> frames; // under framesMutex

    // Width and height change together in one atomic value, so a worker never sees a half-changed
    // size.
    std::atomic<RenderSize> size{RenderSize{}};
    std::atomic<bool> forceRender{true};
    std::atomic<bool> waitForFirstFrame{true};
    std::atomic<int> waitForFirstFrameMs{500};
    // A worker waits or waited in vain for the first frame: mpv's next update asks for a render.
    std::atomic<bool> firstFrameMissed{false};
    std::atomic<bool> videoRendered{false};
    std::atomic<bool> frameRenderedSinceDisable{false};
    // Frames mpv decoded and a worker rendered: a decoding error after a new one starts a new
    // run of errors.
    std::atomic<std::uint64_t> decodedFramesRendered{0};
    // A copy of the shared generation, which workers can read without the player's mutex.
    std::atomic<std::uint64_t> generation{0};

    std::mutex workersMutex;
    std::condition_variable workersDone;
    // Raised by render() before the thread starts and lowered when the worker ends; the final
    // release waits for 0.
    int activeWorkers = 0; // under workersMutex

    // post() queues while holding it, so once destroyMPV() has cleared `owner` under it, no worker
    // can reach the handler of a player that is gone.
    std::mutex ownerMutex;
    wxEvtHandler* owner = nullptr; // under ownerMutex; none once the player is gone

    std::shared_ptr<VideoFrameBuffers> currentFrames() {
        std::lock_guard lock(framesMutex);
        return frames;
    }
    void requestRedraw() {
        if (auto buffers = currentFrames())
            buffers->requestRedraw();
    }
    // Takes ownership of the event: the handler gets it, or it is deleted here.
    void post(wxThreadEvent* event) {
        std::lock_guard lock(ownerMutex);
        if (owner)
            owner->QueueEvent(event);
        else
            delete event;
    }
    void fail(const std::string& text, std::uint64_t load) {
        auto* event = new wxThreadEvent(MPV_RENDER_FAILED);
        event->SetString(wxString::FromUTF8(text));
        event->SetInt(static_cast<int>(load));
        post(event);
    }
    void checkPerformance();
    // `load` is the generation of the load the worker was started for.
    void renderFrame(std::uint64_t load);
    // mpv's update callback, on one of mpv's threads: no mpv call here.
    static void onUpdate(void* self) {
        auto* render = static_cast<Render*>(self);
        // mpv may call this many times. The exchange lets one missed first frame cause one event.
        if (render->firstFrameMissed.exchange(false))
            render->post(new wxThreadEvent(MPV_RENDER_AGAIN));
    }
    static void worker(std::shared_ptr<Render> render, std::uint64_t load);
};

void MPVPlayer::Render::checkPerformance() {
    {
        // The calling worker counts itself: with a limit of 4, three active workers are enough to
        // go on.
        std::lock_guard lock(workersMutex);
        if (activeWorkers < MPVPlayer::maxRenderThreads() - 1)
            return;
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = gLastPerformanceWarning.load();
    // The first busy moment only starts the interval. Busy at 10 s stores 10, at 12 s nothing
    // happens, at 16 s the warning comes and stores 16.
    if (last == 0) {
        gLastPerformanceWarning.compare_exchange_strong(last, now);
        return;
    }
    if (now - last <= PERFORMANCE_WARNING_INTERVAL_NS)
        return;
    // One player of all wins the exchange and warns.
    if (!gLastPerformanceWarning.compare_exchange_strong(last, now))
        return;
    auto* event = new wxThreadEvent(MPV_LOG_MESSAGE);
    event->SetString(
        wxString::FromUTF8("Performance: System möglicherweise überlastet. Render-Threads "
                           "ausgelastet."));
    event->SetInt(static_cast<int>(wxLOG_Warning));
    post(event);
}

// Renders at most one frame for the load it was started for. It runs on a worker thread and calls
// nothing of mpv but render functions; failures travel to the player as events.
void MPVPlayer::Render::renderFrame(std::uint64_t load) {
    std::unique_lock lock(contextMutex);
    // A worker of an earlier load that only now gets the context would take the next load's
    // first frame (and its flags) before that load knows its size.
    if (!context || load != generation.load())
        return;
    std::uint64_t flags = mpv_render_context_update(context);
    bool newFrame = false;
    if (waitForFirstFrame) {
        // The first frame of a load may take mpv a moment.
        const auto start = std::chrono::steady_clock::now();
        const auto limit = std::chrono::milliseconds(waitForFirstFrameMs.load());
        // Set before the waiting begins, so that an update mpv announces during or after a wait in
        // vain leads to another render through onUpdate().
        firstFrameMissed = !(flags & MPV_RENDER_UPDATE_FRAME);
        while (!(flags & MPV_RENDER_UPDATE_FRAME)) {
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited >= limit)
                break;
            // Sleeps 100 ms at most and never plans past the limit: with 250 ms the steps are 100,
            // 100 and 50.
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(100), limit - waited));
            flags = mpv_render_context_update(context);
        }
        // mpv keeps a frame nobody rendered within its own short wait as its current picture:
        // render that one, and the next frame mpv announces again (onUpdate).
        newFrame = true;
        if (flags & MPV_RENDER_UPDATE_FRAME)
            firstFrameMissed = false;
    } else {
        newFrame = (flags & MPV_RENDER_UPDATE_FRAME) != 0 || forceRender;
    }
    if (!newFrame)
        return;
    // Cleared even when the wait was in vain, so the next worker does not wait the whole time
    // again.
    waitForFirstFrame = false;
    checkPerformance();
    const RenderSize target = size.load();
    if (target.width <= 0 || target.height <= 0) {
        // Nothing to draw into: the picture is owed to the next render at a real size, which
        // may come without a new frame (a paused video).
        forceRender = true;
        return;
    }
    forceRender = false;
    if (!scratch.reserve(target.width, target.height)) {
        lock.unlock();
        fail((boost::format("Failed to allocate a video frame of %1%x%2% pixels") % target.width %
              target.height)
                 .str(),
             load);
        return;
    }
    // "rgb0" takes four bytes per pixel, the fourth unused, so a row of 640 pixels needs a stride
    // of 2560 bytes or more. The list ends with the INVALID entry.
    int renderSize[2] = {target.width, target.height};
    std::size_t stride = scratch.stride();
    char format[] = "rgb0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, renderSize}, {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},  {MPV_RENDER_PARAM_SW_POINTER, scratch.data()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int result = mpv_render_context_render(context, params);
    if (result < 0) {
        lock.unlock();
        fail((boost::format("Failed to render context with error code %1%") % result).str(), load);
        return;
    }
    // Still under contextMutex: the next worker would otherwise render into `scratch` while it is
    // being packed or published.
    scratch.packRgb();
    // The copied shared pointer keeps the buffers alive if setVideoPanel() replaces them
    // meanwhile; without a panel there are none.
    if (auto buffers = currentFrames())
        buffers->publish(scratch);
    // A repeat of an old picture, as after a resize, does not count as decoded:
    // onVideoDecodingError() would take it for progress.
    if (flags & MPV_RENDER_UPDATE_FRAME)
        ++decodedFramesRendered;
    videoRendered = true;
    frameRenderedSinceDisable = true;
}

void MPVPlayer::Render::worker(std::shared_ptr<Render> render, std::uint64_t load) {
    // Its destructor counts the worker out on every way out of this function. The parameter
    // `render` outlives it, so the mutex and condition still exist when it runs.
    struct Done {
        Render& render;
        ~Done() {
            std::lock_guard lock(render.workersMutex);
            if (--render.activeWorkers == 0)
                render.workersDone.notify_all();
        }
    } done{*render};
    // Copied under the lock but run outside it, so a hook that blocks does not hold up
    // setRenderWorkerHookForTesting() or other workers.
    std::function<void()> hook;
    {
        std::lock_guard lock(gRenderWorkerHookMutex);
        hook = gRenderWorkerHook;
    }
    if (hook)
        hook();
    render->renderFrame(load);
}

// Divides two thirds of the cores between decoding and rendering, in whole numbers. 12 cores give
// 8 threads: 24 / 9 = 2 for the decoder and 6 for rendering. 0 or 1 core gives 0 threads, and the
// lower bounds raise both shares to 1; the cast to int lets 0 - 1 be -1 instead of wrapping.
MpvThreadConfiguration MpvThreadConfiguration::forCores(unsigned cores) {
    MpvThreadConfiguration config;
    config.cpuCores = cores;
    config.maxThreads = 2 * cores / 3;
    config.decoderThreads = std::max(1, static_cast<int>(2 * cores / 9));
    config.maxRenderThreads =
        std::max(1, static_cast<int>(config.maxThreads) - config.decoderThreads);
    return config;
}

// The static is set up once, on first use, even with several threads asking; the log line
// therefore appears once per process. hardware_concurrency() may return 0 if the number is
// unknown, which forCores() accepts.
const MpvThreadConfiguration& MPVPlayer::initializeThreadConfiguration() {
    static const MpvThreadConfiguration config = [] {
        MpvThreadConfiguration c =
            MpvThreadConfiguration::forCores(std::thread::hardware_concurrency());
        wxLogMessage("Global Thread Configuration: Total CPU Cores: %u, Max Threads (2/3): %u, "
                     "Decoder Threads: %d, Render Threads: %d",
                     c.cpuCores, c.maxThreads, c.decoderThreads, c.maxRenderThreads);
        return c;
    }();
    return config;
}

void MPVPlayer::setHeadlessOutput(bool headless) {
    gHeadlessOutput = headless;
}

void MPVPlayer::setMaxRenderThreadsForTesting(int limit) {
    gMaxRenderThreadsForTesting = limit;
}

void MPVPlayer::setRenderWorkerHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(gRenderWorkerHookMutex);
    gRenderWorkerHook = std::move(hook);
}

int MPVPlayer::maxRenderThreads() {
    const int limit = gMaxRenderThreadsForTesting.load();
    return limit > 0 ? limit : initializeThreadConfiguration().maxRenderThreads;
}

std::unique_ptr<MPVPlayer> MPVPlayer::createMPVPlayer(VideoSurface* videoPanel,
                                                      const std::string& name, AudioOutput audio) {
    // Binding is left to a second step; a player made with the constructor alone handles none of
    // the queued log and render events until connectComponents() runs.
    auto player = std::make_unique<MPVPlayer>(videoPanel, name, audio);
    player->connectComponents();
    return player;
}

MPVPlayer::MPVPlayer(VideoSurface* videoPanel, const std::string& name, AudioOutput audio)
    : name_(name), shared_(std::make_shared<Shared>()), videoEnabled_(videoPanel != nullptr),
      audioToDevice_(audio == AudioOutput::DEVICE && !gHeadlessOutput), videoPanel_(videoPanel),
      render_(std::make_shared<Render>()) {
    if (videoPanel)
        render_->frames = videoPanel->getFrameBuffers();
    render_->owner = getEvtHandler();
    // Must come before mpv_create(), which checks the numeric locale.
    ensureCNumericLocale();
    mpvInstance_ = mpv_create();
    if (!mpvInstance_)
        throw std::runtime_error("Failed to create mpvClient instance");
    const MpvThreadConfiguration& threads = initializeThreadConfiguration();
    const std::string decoderThreads = std::to_string(threads.decoderThreads);
    // Media paths come from project files, that is from outside: no configuration, scripts,
    // playlist references, downloads, key bindings or resume files.
    const char* const options[][2] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"access-references", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"resume-playback", "no"},
        {"terminal", "no"},
        {"vd", "libavcodec"},
        {"vo", "libmpv"},
        {"vd-lavc-threads", decoderThreads.c_str()},
        // Decoded pictures are never handed to the renderer directly (that would make the
        // decoder wait for a render worker).
        {"vd-lavc-dr", "no"},
        {"vid", "no"},
        // An audio file's embedded picture (cover art) is no video.
        {"audio-display", "no"},
    };
    // These must be set before mpv_initialize(): some, such as "config", take effect only there.
    for (const auto& option : options)
        mpv_set_option_string(mpvInstance_, option[0], option[1]);
    if (!audioToDevice_)
        mpv_set_option_string(mpvInstance_, "ao", "null");
    if (mpv_initialize(mpvInstance_) < 0) {
        // A constructor that throws gets no destructor call, so the core is released here.
        mpv_destroy(mpvInstance_);
        mpvInstance_ = nullptr;
        throw std::runtime_error("Failed to create mpvClient instance");
    }
}

MPVPlayer::~MPVPlayer() {
    destroyMPV();
}

void MPVPlayer::connectComponents() {
    // A second Bind would handle each event twice.
    if (connected_)
        return;
    getEvtHandler()->Bind(MPV_LOG_MESSAGE, &MPVPlayer::onLogMessage, this);
    getEvtHandler()->Bind(MPV_RENDER_FAILED, &MPVPlayer::onRenderFailed, this);
    getEvtHandler()->Bind(MPV_RENDER_AGAIN, &MPVPlayer::onRenderAgain, this);
    connected_ = true;
}

void MPVPlayer::disconnectComponents() {
    if (!connected_)
        return;
    getEvtHandler()->Unbind(MPV_LOG_MESSAGE, &MPVPlayer::onLogMessage, this);
    getEvtHandler()->Unbind(MPV_RENDER_FAILED, &MPVPlayer::onRenderFailed, this);
    getEvtHandler()->Unbind(MPV_RENDER_AGAIN, &MPVPlayer::onRenderAgain, this);
    connected_ = false;
}

void MPVPlayer::onLogMessage(wxThreadEvent& event) {
    // The text is passed as an argument, so percent signs in mpv's messages are not taken for
    // formats.
    wxLogGeneric(static_cast<wxLogLevel>(event.GetInt()), "%s", event.GetString());
}

void MPVPlayer::logMessage(const std::string& text) {
    auto* event = new wxThreadEvent(MPV_LOG_MESSAGE);
    event->SetString(wxString::FromUTF8(text));
    event->SetInt(static_cast<int>(wxLOG_Message));
    getEvtHandler()->QueueEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Opening

bool MPVPlayer::rejectPath(const char* what, const fs::path& path, int code) {
    // Puts the player into the error state without unloading what is open: the old load is merely
    // paused. Takes the shared mutex, so the caller must not hold it. The false it returns is
    // passed on by open().
    wxLogWarning("%s: %s", what, pathToLogText(path));
    std::lock_guard lock(shared_->mutex);
    pauseOn(mpvClient_);
    renderErrorOccurred_ = true;
    setMediaState(MEDIA_STATE_ERROR);
    sendEvent(PLAYBACK_STATE_CHANGED, MEDIA_STATE_ERROR);
    if (code == 2)
        mediaNotFound_ = true;
    postError(code);
    return false;
}

bool MPVPlayer::open(const fs::path& path, bool async) {
    // An empty path changes no state and posts no error; every other refusal goes through
    // rejectPath(). With `async` true the result only says that the path was accepted, and
    // failures to load come later as events.
    if (path.empty()) {
        wxLogWarning("Path is empty");
        return false;
    }
    const std::string& bytes = path.native();
    if (!utf8::is_valid(bytes.begin(), bytes.end()))
        return rejectPath("Path is not valid UTF-8", path, 2);
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return rejectPath("File does not exist", path, 2);
    absolute = absolute.lexically_normal();
    if (!FileUtils::fileExists(absolute))
        return rejectPath("File does not exist", absolute, 2);
    // Folders, FIFOs and devices never reach mpv.
    if (!FileUtils::isRegularFile(absolute) || !fs::is_regular_file(fs::status(absolute, ec)))
        return rejectPath("Path is not a regular file", absolute, 2);
    // A missing file was caught above, so a failure here is reported as missing read permission,
    // with its own code 3.
    if (::access(absolute.c_str(), R_OK) != 0)
        return rejectPath("File cannot be read", absolute, 3);
    // An absolute path starts with "/", so mpv never takes it for a URL.
    if (async) {
        openAsync(absolute.c_str());
        return true;
    }
    return openSync(absolute.c_str());
}

bool MPVPlayer::createMPVClient() {
    // clear() leaves no client behind, so each load gets its own. A weak client does not keep the
    // core alive.
    if (!mpvClient_) {
        mpvClient_ = mpv_create_weak_client(mpvInstance_, "Experiment");
        if (!mpvClient_) {
            wxLogError("Failed to create mpvClient instance");
            std::lock_guard lock(shared_->mutex);
            postError(0);
            return false;
        }
    }
    commandAsync(mpvClient_, {"set", "video-osd", "no"});
    commandAsync(mpvClient_, {"set", "audio-fallback-to-null", "yes"});
    commandAsync(mpvClient_, {"set", "loop-playlist", "no"});
    // Warnings too: a video decoder's failures are reported as warnings.
    mpv_request_log_messages(mpvClient_, "warn");
    return true;
}

void MPVPlayer::openAsync(const char* path) {
    clear();
    if (!createMPVClient())
        return;
    auto load = std::make_shared<Load>();
    load->client = mpvClient_;
    {
        std::lock_guard lock(shared_->mutex);
        load->generation = shared_->generation;
        render_->generation = shared_->generation;
        videoClient_ = mpvClient_;
        // Only a player with a surface selects the video track.
        if (hasVideoPanel())
            mpvEnableVideoSupport(mpvClient_);
        loadedPath_ = path;
        // -1 means not known yet: the reply to "loadfile" gives the own entry, the start event the
        // started one.
        ownEntry_ = -1;
        startedEntry_ = -1;
        fileLoadedPending_ = false;
    }
    // A loaded file waits for play; the end keeps the file open.
    commandAsync(mpvClient_, {"set", "keep-open", "yes"});
    commandAsync(mpvClient_, {"set", "pause", "yes"});
    if (audioToDevice_)
        mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_AUDIO_DEVICE_LIST, MPV_FORMAT_NODE);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_MEDIA_TITLE, MPV_FORMAT_NONE);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_DURATION, MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_TIME_POS, MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpvClient_, 0, MPV_EOF_REACHED, MPV_FORMAT_FLAG);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_IDLE, MPV_FORMAT_FLAG);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_PAUSE, MPV_FORMAT_FLAG);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_STOP, MPV_FORMAT_FLAG);
    mpv_observe_property(mpvClient_, 0, MPV_PROPERTY_VIDEO_ROTATION, MPV_FORMAT_INT64);
    // Volume and speed may have been set while there was no client, when nothing could be sent. A
    // speed of 150 goes out as "1.500000".
    const std::string volume = std::to_string(volume_);
    commandAsync(mpvClient_, {"set", "volume", volume.c_str()});
    const std::string speed = formatSeconds(speed_ / 100.0);
    commandAsync(mpvClient_, {"set", "speed", speed.c_str()});
    load_ = load;
    startEventLoop(load);
    // The reply carries this id and names the playlist entry, by which events of this file are
    // told from those of an earlier one.
    commandAsync(mpvClient_, {"loadfile", path, "replace"}, ID_CMD_LOADFILE);
}

bool MPVPlayer::openSync(const char* path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    openAsync(path);
    if (!load_)
        return false;
    bool decided = waitUntil(
        [this] { return getMediaState() == MEDIA_STATE_ERROR || mediaLoaded_.load(); }, deadline);
    if (decided && mediaLoaded_ && getMediaState() != MEDIA_STATE_ERROR)
        return true;
    // After a timeout the load is dropped, but after an error it stays, so its error state and
    // last message can still be read.
    if (!decided)
        clear();
    return false;
}

// `condition` is tested with the shared mutex held and must not lock it. The caller must not hold
// it either.
bool MPVPlayer::waitUntil(const std::function<bool()>& condition,
                          std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_until(lock, deadline, condition);
}

// ---------------------------------------------------------------------------------------------
// Event loop

void MPVPlayer::startEventLoop(const std::shared_ptr<Load>& load) {
    load->thread = SafeThread::create("MPVPlayer(" + name_ + ")::startEventLoop",
                                      &MPVPlayer::mpvEventLoop, this, load, shared_);
}

void MPVPlayer::mpvEventLoop(std::shared_ptr<Load> load, std::shared_ptr<Shared> shared) {
    // Only `shared` and `load` are touched outside the lock: the player may be gone.
    while (load->running) {
        // Waits up to 10 ms for the first event, then takes the rest without waiting. An event is
        // valid only until the next call of mpv_wait_event() for this client, so it is handled
        // before that.
        mpv_event* event = mpv_wait_event(load->client, 0.01);
        while (event->event_id != MPV_EVENT_NONE) {
            if (event->event_id == MPV_EVENT_SHUTDOWN)
                return;
            {
                std::lock_guard lock(shared->mutex);
                // Tested anew for each event under the mutex, because clear() or the destructor
                // may have come between two events.
                if (!shared->alive || shared->generation != load->generation)
                    return;
                // Handlers use this client instead of mpvClient_, which clear() resets outside the
                // mutex.
                loopClient_ = load->client;
                handleMpvEvent(event);
            }
            shared->changed.notify_all();
            if (!load->running)
                return;
            event = mpv_wait_event(load->client, 0);
        }
    }
}

// Runs on the event-loop thread with the shared mutex held, so nothing called from here may lock
// that mutex again.
void MPVPlayer::handleMpvEvent(mpv_event* event) {
    switch (event->event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        if (event->data)
            handleError(event);
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event->reply_userdata == ID_CMD_LOADFILE) {
            onLoadfileReply(event);
        } else if (event->reply_userdata == ID_CMD_AO_RELOAD) {
            // A failed reload leaves audioOutputAvailable_ false, so the next change of the device
            // list tries again.
            if (event->error != 0)
                aoLost();
            else
                aoReloadSuccessful();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event->data);
        if (!end || isForeignEntry(end->playlist_entry_id))
            break;
        // With "keep-open" the regular end shows as "eof-reached"; this event comes for
        // failed loads and, as a stop, for a replaced file.
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // A log message may already have set the error state and posted a finer code, such as
            // 3; then neither is repeated here.
            if (getMediaState() != MEDIA_STATE_ERROR)
                setToErrorAndNotify();
            if (!errorPosted_)
                postError(codeForEndFileError(end->error));
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
            setMediaState(MEDIA_STATE_END_REACHED);
            sendEvent(PLAYBACK_STATE_CHANGED, MEDIA_STATE_END_REACHED);
        }
        break;
    }
    case MPV_EVENT_START_FILE:
        if (const auto* start = static_cast<const mpv_event_start_file*>(event->data))
            startedEntry_ = start->playlist_entry_id;
        fileLoadedPending_ = false;
        break;
    case MPV_EVENT_FILE_LOADED:
        // The file started last is loaded. A file started before this load's client existed
        // is an earlier load's; one started since counts once the reply names it as this
        // load's own.
        if (startedEntry_ < 0 || isForeignEntry(startedEntry_))
            break;
        if (ownEntry_ < 0)
            fileLoadedPending_ = true;
        else
            afterMediaLoaded();
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        // mpv sends no data for a property that has no value at the moment.
        auto* property = static_cast<mpv_event_property*>(event->data);
        if (!property || !property->data || !property->name)
            break;
        const std::string_view name = property->name;
        if (name == MPV_PROPERTY_MEDIA_TITLE)
            break;
        // A property's first report may still describe the file that was open before, so some
        // values count only for the own file.
        const bool ownFile = startedEntry_ >= 0 && !isForeignEntry(startedEntry_);
        if ((name == MPV_PROPERTY_DURATION || name == MPV_PROPERTY_TIME_POS) && !ownFile)
            break; // the length and position of an earlier load's file
        if (name == MPV_PROPERTY_DURATION && property->format == MPV_FORMAT_DOUBLE) {
            // Seconds to whole milliseconds, cut off: 12.3456 gives 12345.
            lengthMs_ = static_cast<int>(1000 * *static_cast<double*>(property->data));
            if (lengthMs_ >= 0)
                sendEvent(PLAYBACK_LENGTH_CHANGED, -1);
        } else if (name == MPV_PROPERTY_TIME_POS && property->format == MPV_FORMAT_DOUBLE) {
            const int position = static_cast<int>(1000 * *static_cast<double*>(property->data));
            positionMs_ = position;
            if (position < 0)
                break;
            // A seek while paused shows the new frame; while playing the render loop draws.
            if (videoParamsKnown_ && videoSupportEnabled_ && paused_)
                render();
            sendEvent(PLAYBACK_POSITION_CHANGED, -1);
        } else if (name == MPV_EOF_REACHED && property->format == MPV_FORMAT_FLAG) {
            if (*static_cast<int*>(property->data)) {
                updateMediaState();
                sendEvent(PLAYBACK_END_REACHED, -1);
            }
        } else if (name == MPV_PROPERTY_PAUSE && property->format == MPV_FORMAT_FLAG) {
            paused_ = *static_cast<int*>(property->data) != 0;
            updateMediaState();
        } else if (name == MPV_PROPERTY_STOP && property->format == MPV_FORMAT_FLAG) {
            stopFlag_ = *static_cast<int*>(property->data) != 0;
            updateMediaState();
        } else if (name == MPV_PROPERTY_VIDEO_ROTATION && property->format == MPV_FORMAT_INT64) {
            if (ownFile)
                onVideoRotation(*static_cast<std::int64_t*>(property->data));
        } else if (name == MPV_PROPERTY_AUDIO_DEVICE_LIST && property->format == MPV_FORMAT_NODE) {
            if (audioDeviceLostHandling_)
                handleAudioDeviceList(property);
        }
        // "idle-active" changes nothing.
        break;
    }
    default:
        break;
    }
}

// Learns which playlist entry belongs to this load. If entry 7 was started and loaded before the
// reply, the load was put off by fileLoadedPending_ and is finished here when the reply says 7; if
// it says 8, the loaded file was an earlier one and the next start event drops the mark.
void MPVPlayer::onLoadfileReply(mpv_event* event) {
    const auto* reply = static_cast<const mpv_event_command*>(event->data);
    if (event->error < 0 || !reply || reply->result.format != MPV_FORMAT_NODE_MAP)
        return;
    const mpv_node_list* map = reply->result.u.list;
    for (int i = 0; map && i < map->num; ++i)
        if (std::string_view(map->keys[i]) == "playlist_entry_id" &&
            map->values[i].format == MPV_FORMAT_INT64)
            ownEntry_ = map->values[i].u.int64;
    if (fileLoadedPending_ && ownEntry_ >= 0 && startedEntry_ == ownEntry_) {
        fileLoadedPending_ = false;
        afterMediaLoaded();
    }
}

void MPVPlayer::afterMediaLoaded() {
    std::int64_t track = 0;
    // An audio file has no numeric "vid", so the query fails and `video` stays false.
    const bool video =
        loopClient_ && hasVideoPanel() &&
        mpv_get_property(loopClient_, MPV_PROPERTY_VIDEO, MPV_FORMAT_INT64, &track) == 0 &&
        track > 0;
    videoLoaded_ = video;
    videoTrackSelected_ = video;
    seekOn(loopClient_, 0);
    // Must be true before updateMediaState() below, which otherwise returns at once.
    mediaLoaded_ = true;
    setMediaState(MEDIA_STATE_LOADED);
    sendEvent(PLAYBACK_STATE_CHANGED, MEDIA_STATE_LOADED);
    // The pause state may have been reported before the load: report it now.
    updateMediaState();
}

// play() alone does not make this true: paused_ stays set until mpv reports the change.
bool MPVPlayer::isReallyPlaying() const {
    return playRequested_ && !paused_ && !stopFlag_;
}

void MPVPlayer::updateMediaState() {
    // Before the load is reported, and after an error, play state changes are not states.
    if (!mediaLoaded_ || getMediaState() == MEDIA_STATE_ERROR)
        return;
    const bool playing = isReallyPlaying();
    // Stopping joins the render loop while the event handler holds the shared mutex, so nothing
    // that renderLoop() calls may lock that mutex.
    if (playing && videoSupportEnabled_)
        startRenderLoop();
    else if (!playing)
        stopRenderLoop();
    const MediaState state = playing ? MEDIA_STATE_PLAYING : MEDIA_STATE_NOT_PLAYING;
    if (state != getMediaState()) {
        setMediaState(state);
        sendEvent(PLAYBACK_STATE_CHANGED, state);
    }
}

void MPVPlayer::setToErrorAndNotify() {
    // Silent, because the callers post a code of their own. If a video error came first, this call
    // returns at once, which is why the steps below pause again.
    handleRenderError(true, loopClient_);
    renderErrorOccurred_ = true;
    playRequested_ = false;
    pauseOn(loopClient_);
    setMediaState(MEDIA_STATE_ERROR);
    sendEvent(PLAYBACK_STATE_CHANGED, MEDIA_STATE_ERROR);
}

void MPVPlayer::postError(int code) {
    // Keeps the end-of-file event from adding a general code to one already posted. Needs the
    // shared mutex.
    errorPosted_ = true;
    sendEvent(PLAYBACK_ERROR, code);
}

// ---------------------------------------------------------------------------------------------
// Errors

void MPVPlayer::handleError(mpv_event* event) {
    const auto* message = static_cast<const mpv_event_log_message*>(event->data);
    if (!message)
        return;
    const char* prefix = message->prefix;
    const char* text = message->text;
    // Device loss and decoding failures are acted on at any log level, so both tests stand before
    // the one for errors.
    if (contains(text, "There are no playback devices available") ||
        contains(text, "Error feeding audio: AUDCLNT_E_DEVICE_INVALIDATED")) {
        aoLost();
        setLastError(message);
        return;
    }
    if (prefix && std::string_view(prefix) == "vd" &&
        contains(text, "Error while decoding frame")) {
        onVideoDecodingError();
        return;
    }
    if (message->log_level != MPV_LOG_LEVEL_ERROR || getMediaState() == MEDIA_STATE_ERROR)
        return;
    if (contains(prefix, "main") && contains(text, "Too many events queued")) {
        logMessage(mpvMessageToStr(message));
        return;
    }
    setLastError(message);
    // mpv reports an unreadable file as "Cannot open file '…': Permission denied": test that
    // first, or it would show as a missing file.
    if (contains(prefix, "file") && contains(text, "Permission denied")) {
        setToErrorAndNotify();
        postError(3);
    } else if ((contains(prefix, "stream") && contains(text, "Failed to open")) ||
               (contains(prefix, "file") && contains(text, "No such file or directory")) ||
               (contains(prefix, "file") && contains(text, "Cannot open file"))) {
        setToErrorAndNotify();
        if (!mediaNotFound_) {
            mediaNotFound_ = true;
            postError(2);
        }
    } else if (contains(prefix, "cplayer") && contains(text, "Failed to recognize file format")) {
        setToErrorAndNotify();
        postError(1);
    }
}

std::string MPVPlayer::mpvMessageToStr(const mpv_event_log_message* message) const {
    return (boost::format("MPV EVENT {lastPath: %1%, level: %2%, prefix: %3%, text: %4%}") %
            (loadedPath_.empty() ? std::string("n/a") : loadedPath_) %
            (message->level ? message->level : "") % (message->prefix ? message->prefix : "") %
            (message->text ? message->text : ""))
        .str();
}

void MPVPlayer::setLastError(const mpv_event_log_message* message) {
    ++errorCount_;
    lastError_ = mpvMessageToStr(message);
    // The first nine errors of a load are logged; later ones still count and replace lastError_.
    if (errorCount_ < 10)
        logMessage(*lastError_);
}

std::optional<std::string> MPVPlayer::getLastError() const {
    std::lock_guard lock(shared_->mutex);
    return lastError_;
}

int MPVPlayer::getErrorCount() const {
    std::lock_guard lock(shared_->mutex);
    return errorCount_;
}

// ---------------------------------------------------------------------------------------------
// Audio device loss

void MPVPlayer::aoLost() {
    // The exchange lets the first report of a loss act; repeats that come while the output is lost
    // do nothing.
    if (!audioOutputAvailable_.exchange(false))
        return;
    if (audioDeviceLostHandling_) {
        playRequested_ = false;
        pauseOn(loopClient_);
    }
}

void MPVPlayer::aoReloadSuccessful() {
    // If aoLost() paused playback, it stays paused until play() is called.
    audioOutputAvailable_ = true;
}

void MPVPlayer::handleAudioDeviceList(mpv_event_property* property) {
    if (audioOutputAvailable_ || !mediaLoaded_)
        return;
    const auto* node = static_cast<const mpv_node*>(property->data);
    if (node->format == MPV_FORMAT_NODE_ARRAY && node->u.list && node->u.list->num > 0)
        commandAsync(loopClient_, {"ao-reload"}, ID_CMD_AO_RELOAD);
}

// ---------------------------------------------------------------------------------------------
// Playback control

void MPVPlayer::commandAsync(mpv_handle* client, std::initializer_list<const char*> args,
                             std::uint64_t replyId) {
    if (!client)
        return;
    std::vector<const char*> list(args);
    list.push_back(nullptr);
    mpv_command_async(client, replyId, list.data());
}

void MPVPlayer::pauseOn(mpv_handle* client) {
    commandAsync(client, {"set", "pause", "yes"});
}

void MPVPlayer::seekOn(mpv_handle* client, long ms) {
    // Always seconds, never negative: mpv takes a negative absolute target from the end.
    const std::string seconds = formatSeconds(ms > 0 ? ms / 1000.0 : 0.0);
    // "exact" goes to the very position instead of a nearby key frame; 1500 ms is sent as
    // "1.500000", -20 as "0.000000".
    commandAsync(client, {"seek", seconds.c_str(), "absolute+exact"});
}

void MPVPlayer::play() {
    if (!mpvClient_)
        return;
    // Set before the command, so the event loop finds the request when mpv reports the end of the
    // pause.
    playRequested_ = true;
    if (videoSupportEnabled_)
        startRenderLoop();
    commandAsync(mpvClient_, {"set", "pause", "no"});
}

void MPVPlayer::pause() {
    if (!mpvClient_)
        return;
    playRequested_ = false;
    stopRenderLoop();
    pauseOn(mpvClient_);
}

void MPVPlayer::stop() {
    if (!mpvClient_)
        return;
    pause();
    setPosition(0);
}

void MPVPlayer::setPosition(long ms) {
    if (!mpvClient_ || loadedPath_.empty())
        return;
    seekOn(mpvClient_, ms);
}

void MPVPlayer::setVolume(int volume) {
    // -5 becomes 0 and 200 becomes 150. Without a client the value is just kept, and openAsync()
    // sends it.
    volume = std::clamp(volume, 0, 150);
    if (volume == volume_)
        return;
    volume_ = volume;
    const std::string text = std::to_string(volume);
    commandAsync(mpvClient_, {"set", "volume", text.c_str()});
}

void MPVPlayer::setSpeed(int speed) {
    speed = std::clamp(speed, 10, 400);
    if (speed == speed_)
        return;
    speed_ = speed;
    const std::string text = formatSeconds(speed / 100.0);
    commandAsync(mpvClient_, {"set", "speed", text.c_str()});
}

void MPVPlayer::setActive(bool active) {
    if (active == active_)
        return;
    if (!active)
        pause();
    std::lock_guard lock(shared_->mutex);
    if (!active)
        disableVideoOutput(mpvClient_);
    else if (videoEnabled_)
        enableVideoOutput(mpvClient_);
    active_ = active;
}

void MPVPlayer::setVideoEnabled(bool enabled) {
    if (enabled == videoEnabled_)
        return;
    // The event loop switches video output too, so the two must not overlap. Turning video off
    // leaves playback running.
    std::lock_guard lock(shared_->mutex);
    if (!enabled)
        disableVideoOutput(mpvClient_);
    else if (active_)
        enableVideoOutput(mpvClient_);
    videoEnabled_ = enabled;
}

void MPVPlayer::setRenderSize(const RenderSize& size) {
    render_->size = size;
    // Stored after the size, so a worker that sees the flag also sees the new size.
    render_->forceRender = true;
    if (paused_ && videoSupportEnabled_)
        render(); // the still frame at the new size
}

RenderSize MPVPlayer::getRenderSize() const {
    return render_->size.load();
}

void MPVPlayer::setVideoPanel(VideoSurface* panel) {
    {
        // Workers fetch the buffers under the same mutex; one that already has the old buffers
        // finishes with them.
        std::lock_guard lock(render_->framesMutex);
        render_->frames = panel ? panel->getFrameBuffers() : nullptr;
    }
    videoPanel_ = panel;
    drawFrame();
}

bool MPVPlayer::isVideoRendered() const {
    return render_->videoRendered.load();
}

int MPVPlayer::getActiveRenderThreads() const {
    std::lock_guard lock(render_->workersMutex);
    return render_->activeWorkers;
}

void MPVPlayer::setWaitForRenderContextMs(int ms) {
    render_->waitForFirstFrameMs = ms;
}

// ---------------------------------------------------------------------------------------------
// Video

bool MPVPlayer::isVideoSupportPossible() const {
    return hasVideoPanel() && videoLoaded_ && isVideoFormatSupported() && !renderErrorOccurred_;
}

bool MPVPlayer::canRenderVideo() const {
    // All of this must hold before a worker starts; enableVideoOutput() tests just the first part,
    // since it creates the context itself.
    return isVideoSupportPossible() && isVideoResolutionKnown() && render_->contextCreated;
}

void MPVPlayer::onVideoRotation(std::int64_t rotation) {
    videoRotation_ = rotation;
    // The rotation is reported once mpv knows the picture's parameters, so its arrival, whatever
    // the angle, is the sign that video can be switched on.
    videoParamsKnown_ = true;
    if (isVideoWanted())
        enableVideoOutput(loopClient_);
    else if (!videoSupportEnabled_)
        releaseVideo(loopClient_); // nobody decodes frames nobody wants
}

void MPVPlayer::enableVideoOutput(mpv_handle* client) {
    // May be called again and again: it does nothing while the picture's parameters are unknown or
    // the output is already on. Later events or setActive() and setVideoEnabled() try again.
    if (!hasVideoPanel() || !videoParamsKnown_ || videoSupportEnabled_)
        return;
    if (videoLoaded_ && !isVideoFormatSupported()) {
        handleRenderError(false, client);
        return;
    }
    if (!isVideoSupportPossible())
        return;
    // Both calls can fail and turn the video off through handleRenderError(), which the flag tells
    // below.
    mpvEnableVideoSupport(client);
    setVideoTrack(client);
    if (renderErrorOccurred_)
        return;
    if (!render())
        return; // not yet renderable, or all workers busy: video output stays off
    videoSupportEnabled_ = true;
    notify(PlayerEvent::VIDEO_ENABLED);
    drawFrame();
    if (isReallyPlaying())
        startRenderLoop();
}

void MPVPlayer::disableVideoOutput(mpv_handle* client) {
    if (!videoSupportEnabled_) {
        // A load that never showed video may still hold the renderer and the track.
        if (render_->contextCreated)
            releaseVideo(client);
        return;
    }
    // Comes before clearFrames(): once the context is freed, a worker at work has published its
    // picture and later ones find no context, so none can refill the cleared buffers.
    releaseVideo(client);
    if (auto buffers = render_->currentFrames())
        buffers->clearFrames();
    drawFrame();
    render_->frameRenderedSinceDisable = false;
    videoSupportEnabled_ = false;
    notify(PlayerEvent::VIDEO_DISABLED);
}

void MPVPlayer::releaseVideo(mpv_handle* client) {
    stopRenderLoop();
    destroyRenderContext();
    mpvDisableVideoSupport(client);
}

void MPVPlayer::mpvEnableVideoSupport(mpv_handle* client) {
    if (mpvInstance_) {
        // mpv's libmpv output needs a render context when the video starts, so it is created
        // before the track is chosen.
        createRenderContext(client);
        if (mpv_set_property_string(mpvInstance_, MPV_PROPERTY_VIDEO, "auto") < 0)
            wxLogError("Failed to set video output to auto on mpvInstance");
    }
    if (client && mpv_set_property_string(client, MPV_PROPERTY_VIDEO, "auto") < 0)
        wxLogError("Failed to set video output to auto on mpvClient");
}

void MPVPlayer::mpvDisableVideoSupport(mpv_handle* client) {
    if (mpvInstance_ && mpv_set_property_string(mpvInstance_, MPV_PROPERTY_VIDEO, "no") < 0)
        wxLogError("Failed to set video output to no on mpvInstance");
    if (client && mpv_set_property_string(client, MPV_PROPERTY_VIDEO, "no") < 0)
        wxLogError("Failed to set video output to no on mpvClient");
}

void MPVPlayer::setVideoTrack(mpv_handle* client) {
    // destroyRenderContext() clears the flag, so video switched on again selects its track anew.
    if (videoTrackSelected_ || !client)
        return;
    std::int64_t track = 1;
    if (mpv_set_property(client, MPV_PROPERTY_VIDEO, MPV_FORMAT_INT64, &track) == 0)
        videoTrackSelected_ = true;
    else
        handleRenderError(false, client);
}

void MPVPlayer::createRenderContext(mpv_handle* client) {
    if (render_->contextCreated)
        return;
    {
        std::lock_guard lock(render_->contextMutex);
        if (!render_->context) {
            char api[] = MPV_RENDER_API_TYPE_SW;
            int advancedControl = 1;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_API_TYPE, api},
                {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            if (mpv_render_context_create(&render_->context, mpvInstance_, params) < 0)
                render_->context = nullptr;
        }
        if (render_->context) {
            // mpv gets a raw pointer here. It stays valid because the context is freed before the
            // last owner of the Render object lets go of it.
            mpv_render_context_set_update_callback(render_->context, &Render::onUpdate,
                                                   render_.get());
            render_->contextCreated = true;
            // A new renderer shows mpv's next frame, not an empty picture.
            render_->waitForFirstFrame = true;
            render_->forceRender = true;
            return;
        }
    }
    wxLogError("Failed to init mpvClient render context!");
    handleRenderError(false, client);
}

void MPVPlayer::destroyRenderContext() {
    if (!render_->contextCreated)
        return;
    // Waits for a worker that is rendering, at worst for its whole wait for a first frame. Workers
    // that come later find no context and return.
    std::lock_guard lock(render_->contextMutex);
    if (render_->context)
        mpv_render_context_free(render_->context);
    render_->context = nullptr;
    render_->contextCreated = false;
    videoTrackSelected_ = false;
}

void MPVPlayer::detectVideoResolution() {
    if (!videoLoaded_ || isVideoResolutionKnown())
        return;
    // Several threads can get here through render(). One asks mpv, the others go on without
    // waiting and skip their frame until the size is known.
    std::unique_lock lock(detectResolutionMutex_, std::try_to_lock);
    if (!lock.owns_lock() || isVideoResolutionKnown())
        return;
    mpv_handle* client = videoClient_.load();
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!client || mpv_get_property(client, MPV_PROPERTY_WIDTH, MPV_FORMAT_INT64, &width) != 0 ||
        mpv_get_property(client, MPV_PROPERTY_HEIGHT, MPV_FORMAT_INT64, &height) != 0)
        return;
    // A width or height of 0 tells nothing about the picture: keep the render size and try
    // again with the next frame.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return;
    // With no size set yet the video's own is used. Otherwise the width stays and the height
    // follows the video: at width 800 a 1920 x 1080 video gets 1080 / 1920 * 800 = 450.
    RenderSize size = render_->size.load();
    if (size == RenderSize{})
        size = RenderSize{static_cast<int>(width), static_cast<int>(height)};
    else
        size.height = static_cast<int>(
            std::lround(static_cast<double>(height) / static_cast<double>(width) * size.width));
    render_->size = size;
    videoWidth_ = static_cast<int>(width);
    videoHeight_ = static_cast<int>(height);
    notify(PlayerEvent::VIDEO_RESOLUTION_CHANGED);
}

bool MPVPlayer::render() {
    // The method's true means that a worker was started, not that a picture was drawn; the worker
    // reports failures by events.
    detectVideoResolution();
    if (!canRenderVideo())
        return false;
    {
        std::lock_guard lock(render_->workersMutex);
        if (render_->activeWorkers >= maxRenderThreads())
            return false; // the frame is skipped
        // Counted before the thread exists, so the limit holds and the final release cannot miss a
        // worker that is just starting.
        ++render_->activeWorkers;
    }
    try {
        // The worker gets a share in the Render object and the present generation but no pointer
        // to the player, so it can run detached and outlive both load and player.
        SafeThread::create("MPVPlayer(" + name_ + ")::render", &Render::worker, render_,
                           render_->generation.load())
            .detach();
    } catch (const std::system_error& e) {
        wxLogWarning("MPVPlayer(%s): no render worker: %s", name_, e.what());
        // No worker ran that could count itself out, so that is done here.
        std::lock_guard lock(render_->workersMutex);
        if (--render_->activeWorkers == 0)
            render_->workersDone.notify_all();
        return false;
    }
    return true;
}

void MPVPlayer::startRenderLoop() {
    std::lock_guard lock(renderLoopMutex_);
    if (renderLoopRunning_ || !canRenderVideo())
        return;
    // A loop that has ended leaves its thread joinable, and assigning to a joinable std::thread
    // ends the program.
    if (renderLoopThread_.joinable())
        renderLoopThread_.join();
    renderLoopRunning_ = true;
    renderLoopThread_ = SafeThread::create("MPVPlayer(" + name_ + ")r::startRenderLoop",
                                           &MPVPlayer::renderLoop, this);
}

void MPVPlayer::stopRenderLoop() {
    std::lock_guard lock(renderLoopMutex_);
    {
        // Changed under the wake mutex, or the loop could test the flag, miss the notification and
        // sleep for a full frame.
        std::lock_guard wake(renderLoopWakeMutex_);
        renderLoopRunning_ = false;
    }
    renderLoopWake_.notify_all();
    // Because of this join the render loop itself must never get here.
    if (renderLoopThread_.joinable())
        renderLoopThread_.join();
}

void MPVPlayer::renderLoop() {
    // At 25 frames per second the pause is 40,000 µs; max() prevents a division by zero. The pause
    // comes on top of the time render() takes.
    const auto pause = std::chrono::microseconds(1'000'000 / std::max(1, framesPerSecond_));
    std::unique_lock lock(renderLoopWakeMutex_);
    while (renderLoopRunning_) {
        lock.unlock();
        render();
        lock.lock();
        renderLoopWake_.wait_for(lock, pause, [this] { return !renderLoopRunning_; });
    }
}

void MPVPlayer::drawFrame() {
    render_->requestRedraw();
}

void MPVPlayer::handleRenderError(bool silent, mpv_handle* client) {
    // Acts once per load; clear() resets the flag. Playback is paused and taken back to the start,
    // and `silent` leaves the error code to the caller.
    if (renderErrorOccurred_.exchange(true))
        return;
    playRequested_ = false;
    pauseOn(client);
    seekOn(client, 0);
    disableVideoOutput(client);
    if (!silent)
        postError(4);
}

void MPVPlayer::onVideoDecodingError() {
    if (!videoSupportEnabled_ || renderErrorOccurred_)
        return;
    const std::uint64_t frames = render_->decodedFramesRendered.load();
    // Counts errors since the last decoded frame that was rendered. If 100 frames were rendered at
    // the last error and 101 now, the count starts again, and this error is number 1.
    if (frames != framesAtDecodingError_) {
        framesAtDecodingError_ = frames;
        decodingErrors_ = 0;
    }
    // A damaged frame now and then is no failure: the picture goes on with the next good one.
    if (++decodingErrors_ < VIDEO_DECODING_ERROR_LIMIT)
        return;
    // The video cannot be decoded any more: its picture goes, once per load; the sound plays on.
    renderErrorOccurred_ = true;
    disableVideoOutput(loopClient_);
    postError(4);
}

void MPVPlayer::onRenderAgain(wxThreadEvent&) {
    // While playing the render loop draws anyway.
    if (videoSupportEnabled_ && !renderLoopRunning_)
        render();
}

void MPVPlayer::onRenderFailed(wxThreadEvent& event) {
    wxLogError("%s", event.GetString());
    // The lock keeps the generation from changing between the test and the error handling.
    std::lock_guard lock(shared_->mutex);
    if (static_cast<int>(shared_->generation) != event.GetInt())
        return; // an earlier load's frame
    handleRenderError(false, mpvClient_);
}

// ---------------------------------------------------------------------------------------------
// Unloading and shutdown

void MPVPlayer::clear() {
    const MediaState old = getMediaState();
    std::shared_ptr<Load> oldLoad;
    {
        // Waits until the event loop has finished the event in hand; after the generation is
        // raised below, the old loop cannot write into the fields reset here.
        std::lock_guard lock(shared_->mutex);
        // Comes first, since it still needs the old client and the video flags cleared below.
        disableVideoOutput(mpvClient_);
        videoClient_ = nullptr;
        videoWidth_ = 0;
        videoHeight_ = 0;
        videoRotation_ = -1;
        videoParamsKnown_ = false;
        videoLoaded_ = false;
        videoTrackSelected_ = false;
        render_->videoRendered = false;
        render_->forceRender = true;
        render_->waitForFirstFrame = true;
        ++shared_->generation; // the old loop handles nothing more
        render_->generation = shared_->generation;
        setMediaState(MEDIA_STATE_NONE);
        mediaNotFound_ = false;
        errorPosted_ = false;
        renderErrorOccurred_ = false;
        decodingErrors_ = 0;
        mediaLoaded_ = false;
        positionMs_ = 0;
        lengthMs_ = 0;
        lastError_.reset();
        loadedPath_.clear();
        errorCount_ = 0;
        playRequested_ = false;
        paused_ = false;
        stopFlag_ = false;
        loopClient_ = nullptr;
        oldLoad = std::move(load_);
    }
    mpvClient_ = nullptr;
    if (oldLoad)
        retire(std::move(oldLoad));
    drawFrame();
    if (old != MEDIA_STATE_NONE)
        sendEvent(PLAYBACK_STATE_CHANGED, MEDIA_STATE_NONE);
}

void MPVPlayer::retire(std::shared_ptr<Load> load) {
    reapRetired();
    // The flag and the wake-up below make the loop return soon instead of at its next timeout.
    load->running = false;
    // The core unloads the file; nobody waits for it.
    commandAsync(load->client, {"stop"});
    mpv_wakeup(load->client);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Releasing a client waits until mpv has served its pending commands: not on this thread.
    std::thread thread = SafeThread::create("MPVPlayer(" + name_ + ")::clear", [load, finished] {
        // The loop must have ended before its client is destroyed, as it still reads from it.
        if (load->thread.joinable())
            load->thread.join();
        mpv_destroy(load->client);
        *finished = true;
    });
    retiring_.push_back({std::move(thread), std::move(finished)});
}

void MPVPlayer::waitForRetired() {
    for (Retiring& r : retiring_)
        if (r.thread.joinable())
            r.thread.join();
    retiring_.clear();
}

void MPVPlayer::reapRetired() {
    for (auto it = retiring_.begin(); it != retiring_.end();) {
        if (*it->finished) {
            it->thread.join();
            it = retiring_.erase(it);
        } else {
            ++it;
        }
    }
}

void MPVPlayer::destroyMPV() {
    stop();
    disconnectComponents();
    stopRenderLoop();
    {
        std::lock_guard lock(render_->ownerMutex);
        render_->owner = nullptr; // workers still running queue nothing more
    }
    std::shared_ptr<Load> last;
    {
        std::lock_guard lock(shared_->mutex);
        // Changed under the mutex: no loop is inside a handler now, and none enters one later, so
        // the player's members can go.
        shared_->alive = false;
        ++shared_->generation;
        last = std::move(load_);
    }
    mpvClient_ = nullptr;
    if (last)
        retire(std::move(last));
    auto done = std::make_shared<DoneSignal>();
    // Holds its own shares of everything it needs and never uses `this`, since it may still run
    // when the player is gone.
    auto release = [retiring = std::move(retiring_), core = mpvInstance_, render = render_,
                    done]() mutable {
        for (Retiring& r : retiring)
            if (r.thread.joinable())
                r.thread.join();
        // mpv needs the render context freed before its core, and no worker may still use it.
        {
            // The render loop and the event loops have ended by now and start no more workers, so
            // the count can only fall.
            std::unique_lock lock(render->workersMutex);
            render->workersDone.wait(lock, [&] { return render->activeWorkers == 0; });
        }
        {
            std::lock_guard lock(render->contextMutex);
            if (render->context)
                mpv_render_context_free(render->context);
            render->context = nullptr;
            render->contextCreated = false;
        }
        if (core)
            mpv_destroy(core);
        done->set();
    };
    // The core now belongs to the release thread; with the handle cleared, a second call finds
    // nothing to release.
    mpvInstance_ = nullptr;
    std::thread releaser =
        SafeThread::create("MPVPlayer(" + name_ + ")::destroy", std::move(release));
    // The wait is limited so that a core that hangs cannot block the closing thread for good. In
    // the usual case the join returns at once.
    if (done->waitFor(std::chrono::milliseconds(DESTROY_WAIT_MS))) {
        releaser.join();
    } else {
        // mpv is stuck (a read that does not return); the thread ends when mpv lets go.
        wxLogWarning("MPVPlayer(%s): mpv did not finish within %d ms; it is released in the "
                     "background",
                     name_, DESTROY_WAIT_MS);
        releaser.detach();
    }
}
