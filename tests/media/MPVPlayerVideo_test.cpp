// Video of the mpv player without a display: mpv's software renderer draws into the frame
// buffers of a surface on render workers; audio goes to the null output.
#include "media/MPVPlayer.h"

#include "PlayerTestSupport.h"
#include "common/wx_log_capture.h"

#include <mpv/client.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace katest;

namespace {

// A surface that counts the frames handed to it (from any thread).
class CountingSurface : public VideoSurface {
public:
    // Workers on other threads may still report frames while the surface goes away. Detaching has
    // to happen here, while changes_ and this class's onFramesChanged still exist; in the base's
    // destructor both would be gone.
    ~CountingSurface() override { detachFrameBuffers(); }
    int changes() const { return changes_.load(); }

protected:
    void onFramesChanged() override { ++changes_; }

private:
    // Atomic because workers raise it while the test thread polls it through changes().
    std::atomic<int> changes_{0};
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Takes frontMutex so that the front buffer can't change during the read, and returns a copy. Rows
// are stride() bytes apart and pixels 4 bytes, of which the first three are read: pixel (32, 24)
// starts at stride * 24 + 128. Nothing checks the range, so a frame must be there and x and y must
// lie inside it.
Rgb frontPixel(VideoFrameBuffers& buffers, int x, int y) {
    std::lock_guard lock(buffers.frontMutex);
    const std::uint8_t* p = buffers.front.data() + buffers.front.stride() * y + 4 * x;
    return {p[0], p[1], p[2]};
}

// Tells a missing handle, "(none)", from a failed property read, "(error)". The value belongs to
// mpv's allocator, so it is copied before mpv_free, which accepts null as well.
std::string vidOf(mpv_handle* handle) {
    if (!handle)
        return "(none)";
    char* value = mpv_get_property_string(handle, "vid");
    std::string text = value ? value : "(error)";
    mpv_free(value);
    return text;
}

// Counts the threads of this process with the caller's name, the caller included. On Linux a new
// thread inherits the name of the thread that starts it, so a rise shows a thread started from
// here that was not renamed. Both names come from readFile, so a trailing newline doesn't disturb
// the comparison.
int threadsNamedLikeThisOne() {
    const std::string own = readFile("/proc/thread-self/comm");
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        n += readFile(entry.path() / "comm") == own ? 1 : 0;
    return n;
}

class VideoPlayerTest : public PlayerFixture {
protected:
    // Creates its own player, bound to the surface, and does not call the base's SetUp. Headless
    // output is a static setting and is chosen before the player exists. The events are connected
    // before any test opens a file, so the first VIDEO_ENABLED is caught.
    void SetUp() override {
        MPVPlayer::setHeadlessOutput(true);
        player = MPVPlayer::createMPVPlayer(&surface, "VideoTestPlayer");
        record(*player);
        connections += player->connectPlayerEvent(PlayerEvent::VIDEO_ENABLED,
                                                  &VideoPlayerTest::onEnabled, this);
        connections += player->connectPlayerEvent(PlayerEvent::VIDEO_DISABLED,
                                                  &VideoPlayerTest::onDisabled, this);
        connections += player->connectPlayerEvent(PlayerEvent::VIDEO_RESOLUTION_CHANGED,
                                                  &VideoPlayerTest::onResolution, this);
    }

    SlotResult onEnabled(PlayerEventSlotData) { return recordEvent(PlayerEvent::VIDEO_ENABLED); }
    SlotResult onDisabled(PlayerEventSlotData) { return recordEvent(PlayerEvent::VIDEO_DISABLED); }
    SlotResult onResolution(PlayerEventSlotData) {
        return recordEvent(PlayerEvent::VIDEO_RESOLUTION_CHANGED);
    }
    // Keeps the thread along with the event, so that a test can check where the slots run. The
    // list has no lock and relies on delivery in the test thread, which the first test asserts.
    SlotResult recordEvent(PlayerEvent event) {
        playerEvents.push_back({event, std::this_thread::get_id()});
        return SlotResult::NEXT_SLOT;
    }

    // Counts since the start of the test or since the last playerEvents.clear(). Events may still
    // be queued when their cause has returned, so callers pump first or poll this count.
    int count(PlayerEvent e) const {
        int n = 0;
        for (const auto& [event, thread] : playerEvents)
            n += event == e ? 1 : 0;
        return n;
    }

    // Opens and waits until the first frame is in the buffers (swapped to the front).
    void openShowing(const std::filesystem::path& path) {
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        openLoaded(path);
        ASSERT_TRUE(pumpUntil([&] { return player->isVideoSupportEnabled(); }))
            << "video output never came on";
        ASSERT_TRUE(waitFrontFrame());
    }

    // Generous: a first frame on a loaded machine (two cores, parallel tests) can take seconds;
    // the wait ends as soon as it is there.
    bool waitFrontFrame(int timeoutMs = 20000) {
        // No panel paints here, so each poll swaps the buffers itself to bring a finished frame to
        // the front. The result says that a ready frame is in front, not which one: a test that
        // needs a new frame clears the old ones first or checks the size as well.
        return pumpUntil(
            [&] {
                surface.getFrameBuffers()->swapBuffers();
                std::lock_guard lock(surface.getFrameBuffers()->frontMutex);
                return surface.getFrameBuffers()->front.ready;
            },
            timeoutMs);
    }

    RenderSize frontSize() {
        auto& buffers = *surface.getFrameBuffers();
        std::lock_guard lock(buffers.frontMutex);
        return {buffers.front.width(), buffers.front.height()};
    }

    // The base's TearDown destroys the player while the surface still lives.
    CountingSurface surface;
    ScopedConnections connections;
    std::vector<std::pair<PlayerEvent, std::thread::id>> playerEvents;
};

} // namespace

TEST_F(VideoPlayerTest, RedVideoReachesTheBackBufferAndVideoSwitchesOffOnRequest) {
    const std::thread::id testThread = std::this_thread::get_id();
    openShowing(media().colourVideo("red", "64x48"));
    // Red comes out as 254 here, not 255; the checks on resized frames leave a margin instead of
    // asking for an exact value.
    EXPECT_EQ(frontPixel(*surface.getFrameBuffers(), 32, 24), (Rgb{254, 0, 0}));
    EXPECT_EQ(frontSize(), (RenderSize{64, 48}));
    EXPECT_EQ(player->getVideoWidth(), 64);
    EXPECT_EQ(player->getVideoHeight(), 48);
    EXPECT_GT(surface.changes(), 0);
    // Events arrive through the event loop, so they are pumped before they are counted.
    pumpPending();
    EXPECT_EQ(count(PlayerEvent::VIDEO_ENABLED), 1);
    EXPECT_EQ(count(PlayerEvent::VIDEO_RESOLUTION_CHANGED), 1);
    for (const auto& [event, thread] : playerEvents)
        EXPECT_EQ(thread, testThread);

    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->isVideoRenderLoopRunning(); }));
    // The switch takes effect before the call returns: video support and the render loop are off
    // at once and both mpv handles report vid "no". Only the VIDEO_DISABLED event comes later,
    // through the loop.
    player->setVideoEnabled(false);
    EXPECT_FALSE(player->isVideoSupportEnabled());
    EXPECT_FALSE(player->isVideoRenderLoopRunning());
    EXPECT_EQ(vidOf(player->getMpvInstance()), "no");
    EXPECT_EQ(vidOf(player->getMpvClient()), "no");
    ASSERT_TRUE(pumpUntil([&] { return count(PlayerEvent::VIDEO_DISABLED) == 1; }));
    // Audio goes on.
    const int position = player->getPosition();
    // A position more than 200 further on shows that dropping the video track did not stop
    // playback.
    EXPECT_TRUE(pumpUntil([&] { return player->getPosition() > position + 200; }));
    EXPECT_EQ(count(PlayerEvent::VIDEO_ENABLED), 1);
}

TEST_F(VideoPlayerTest, InactivePlayerPausesAndSwitchesVideoOffAndBackOn) {
    openShowing(media().colourVideo("red", "64x48"));
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->getMediaState() == MEDIA_STATE_PLAYING; }));
    player->setActive(false);
    EXPECT_FALSE(player->isVideoSupportEnabled());
    EXPECT_TRUE(pumpUntil([&] { return player->getMediaState() == MEDIA_STATE_NOT_PLAYING; }));
    EXPECT_TRUE(pumpUntil([&] { return count(PlayerEvent::VIDEO_DISABLED) == 1; }));
    // The swap brings forward a frame that was finished but not yet shown; that one must not be
    // ready either.
    surface.getFrameBuffers()->swapBuffers();
    {
        std::lock_guard lock(surface.getFrameBuffers()->frontMutex);
        EXPECT_FALSE(surface.getFrameBuffers()->front.ready) << "the old frame stays painted";
    }
    // Video support is back when the call returns, and a frame follows without another play(). The
    // second VIDEO_ENABLED is awaited because it comes through the loop.
    player->setActive(true);
    EXPECT_TRUE(player->isVideoSupportEnabled());
    EXPECT_TRUE(waitFrontFrame());
    EXPECT_TRUE(pumpUntil([&] { return count(PlayerEvent::VIDEO_ENABLED) == 2; }));
}

TEST_F(VideoPlayerTest, NextLoadAfterClearWaitsForItsOwnFirstFrame) {
    openShowing(media().colourVideo("red", "64x48"));
    player->clear();
    EXPECT_FALSE(player->isVideoSupportEnabled());
    EXPECT_EQ(player->getVideoWidth(), 0);
    // The second clip has another colour so that a leftover is noticed: a frame of the first load
    // would read about (254, 0, 0) and fail both limits below.
    openShowing(media().colourVideo("lime", "64x48"));
    const Rgb pixel = frontPixel(*surface.getFrameBuffers(), 10, 10);
    EXPECT_LT(pixel.r, 10) << pixel;
    EXPECT_GT(pixel.g, 240) << pixel;
    pumpPending();
    EXPECT_EQ(count(PlayerEvent::VIDEO_ENABLED), 2);
    // The single VIDEO_DISABLED belongs to the clear between the two loads.
    EXPECT_EQ(count(PlayerEvent::VIDEO_DISABLED), 1);
}

TEST_F(VideoPlayerTest, CoverArtOfAnMp3IsNoVideo) {
    openLoaded(media().mp3WithPicture());
    player->play();
    const int position = player->getPosition();
    // Playing on for a while gives a wrong VIDEO_ENABLED time to appear before the check that
    // there was none.
    ASSERT_TRUE(pumpUntil([&] { return player->getPosition() > position + 300; }));
    pumpPending();
    EXPECT_FALSE(player->isVideoLoaded());
    EXPECT_EQ(count(PlayerEvent::VIDEO_ENABLED), 0);
}

TEST_F(VideoPlayerTest, VideoWithoutAudioPlays) {
    openShowing(media().videoWithoutAudio());
    player->play();
    // Without an audio track the position still has to advance.
    EXPECT_TRUE(pumpUntil([&] { return player->getPosition() > 500; }));
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(VideoPlayerTest, RotatedVideoIsAnErrorOncePerLoadAndAudioPlaysOn) {
    const auto rotated = media().rotatedVideo();
    // The second round opens the file again without a clear() in between. The error must come once
    // more, so the memory of having reported it ends with the load.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        log.entries.clear();
        // openShowing would fail here, since video support does not come on for this clip.
        openLoaded(rotated);
        ASSERT_TRUE(pumpUntil([&] { return log.errors() == std::vector<int>{4}; }))
            << "errors: " << log.errors().size();
        EXPECT_FALSE(player->isVideoSupportEnabled());
        player->play();
        const int position = player->getPosition();
        EXPECT_TRUE(pumpUntil([&] { return player->getPosition() > position + 300; }));
        // Checked again after more playback: the error must not be repeated during the same load.
        EXPECT_EQ(log.errors(), std::vector<int>{4});
    }
    pumpPending();
    EXPECT_EQ(count(PlayerEvent::VIDEO_ENABLED), 0);
}

TEST_F(VideoPlayerTest, VideoWhoseDecodingFailsMidwayIsAnErrorOncePerLoadAndTheSoundPlaysOn) {
    const auto damaged = media().videoDamagedMidway();
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        log.entries.clear();
        playerEvents.clear();
        // Unlike the rotated clip, this one shows a picture first, so waiting for a frame works
        // and the error comes only during playback.
        openShowing(damaged);
        player->play();
        ASSERT_TRUE(pumpUntil([&] { return log.errors() == std::vector<int>{4}; }))
            << "errors: " << log.errors().size();
        // The undamaged first second was shown.
        EXPECT_GE(player->getPosition(), 500);
        EXPECT_FALSE(player->isVideoSupportEnabled());
        EXPECT_EQ(vidOf(player->getMpvInstance()), "no");
        // Waiting for the event also keeps it out of the next round, which empties playerEvents at
        // its start.
        EXPECT_TRUE(pumpUntil([&] { return count(PlayerEvent::VIDEO_DISABLED) == 1; }));
        EXPECT_EQ(player->getMediaState(), MEDIA_STATE_PLAYING);
        const int position = player->getPosition();
        EXPECT_TRUE(pumpUntil([&] { return player->getPosition() > position + 300; }));
        EXPECT_EQ(log.errors(), std::vector<int>{4});
        EXPECT_EQ(count(PlayerEvent::VIDEO_ENABLED), 1);
    }
}

// The render size: what a window gives and what detection makes of it.
TEST_F(VideoPlayerTest, RenderSizeFollowsTheWindowAndTheVideosRatio) {
    // RenderSize{} is (-1, -1) and stands for no size given. With a width of 320 and a 64x48 clip
    // the height becomes 320 * 48 / 64 = 240, and the given 100 is dropped. Zero and negative
    // sizes are kept as they are and stop the rendering.
    struct Case {
        const char* what;
        RenderSize before; // set before the load; (-1, -1) for none
        RenderSize after;  // set once the first frame is shown; (-1, -1) for none
        RenderSize expected;
        bool frame; // a frame of that size reaches the buffers
    } cases[] = {
        {"none given: the video's size", {-1, -1}, {-1, -1}, {64, 48}, true},
        {"window width 320: 4:3 after detection", {320, 100}, {-1, -1}, {320, 240}, true},
        {"paused and resized: the still frame is redrawn", {-1, -1}, {128, 96}, {128, 96}, true},
        {"zero renders nothing", {-1, -1}, {0, 0}, {0, 0}, false},
        {"negative renders nothing", {-1, -1}, {-5, 40}, {-5, 40}, false},
    };
    const auto clip = media().colourVideo("red", "64x48");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->clear();
        player->setRenderSize(c.before);
        openShowing(clip);
        if (c.after != RenderSize{}) {
            // Drops the frame that openShowing waited for, so that it can't pass for the result of
            // the resize. The clip is never started in this test, so the new picture has to come
            // from setRenderSize redrawing the still frame.
            surface.getFrameBuffers()->clearFrames();
            player->setRenderSize(c.after);
        }
        EXPECT_EQ(player->getRenderSize(), c.expected);
        if (c.frame) {
            // A ready frame may still have the old size, so the outer wait repeats until the size
            // fits too.
            ASSERT_TRUE(
                pumpUntil([&] { return waitFrontFrame() && frontSize() == c.expected; }, 20000));
            // The last row and column: the whole frame was rendered at that size.
            const Rgb corner =
                frontPixel(*surface.getFrameBuffers(), c.expected.width - 1, c.expected.height - 1);
            // The margins leave room for rounding: (254, 0, 0) passes, an unpainted black corner
            // does not.
            EXPECT_GE(corner.r, 250) << corner;
            EXPECT_LE(corner.g + corner.b, 4) << corner;
        } else {
            // A frame a worker was rendering at the old size when the size changed may still
            // land: wait for a quiet spell without one first, then none may come.
            auto lastFrame = std::chrono::steady_clock::now();
            // Each stray frame is removed and starts the 300 ms anew: one that lands after 100 ms
            // moves the earliest end to 400 ms. Without this, a late frame of the old size would
            // make the next check fail by chance.
            ASSERT_TRUE(pumpUntil(
                [&] {
                    VideoFrameBuffers& buffers = *surface.getFrameBuffers();
                    buffers.swapBuffers();
                    bool ready = false;
                    {
                        // The flag is copied out in its own scope, so the lock is released before
                        // clearFrames is called.
                        std::lock_guard lock(buffers.frontMutex);
                        ready = buffers.front.ready;
                    }
                    if (ready) {
                        buffers.clearFrames();
                        lastFrame = std::chrono::steady_clock::now();
                    }
                    return std::chrono::steady_clock::now() - lastFrame >
                           std::chrono::milliseconds(300);
                },
                20000));
            // Here the timeout is the expected result: 700 ms must pass without a ready frame.
            EXPECT_FALSE(waitFrontFrame(700));
        }
        player->setRenderSize(RenderSize{});
    }
}

TEST_F(VideoPlayerTest, FrameMemoryIsReusedWhileTheSizeStays) {
    openShowing(media().colourVideo("red", "64x48", 3));
    player->play();
    // Frames shown by swapping, as the panel's paints do.
    const auto showFrames = [&](int count) {
        // The target is relative to the frames counted so far: with 7 changes on entry,
        // showFrames(5) waits for 12.
        const int until = surface.changes() + count;
        return pumpUntil([&] {
            surface.getFrameBuffers()->swapBuffers();
            return surface.changes() >= until;
        });
    };
    ASSERT_TRUE(showFrames(5)); // the three buffers have their memory
    // The counter covers the whole process, so another player drawing at the same time would spoil
    // the comparison. Fifteen further frames of the same size must leave it untouched.
    const std::uint64_t before = VideoFrame::allocationsInProcess();
    ASSERT_TRUE(showFrames(15));
    EXPECT_EQ(VideoFrame::allocationsInProcess(), before);
    player->setRenderSize(RenderSize{640, 480});
    EXPECT_TRUE(pumpUntil(
        [&] {
            return waitFrontFrame() && frontSize() == RenderSize{640, 480};
        },
        20000));
    // The counter-check: a new size does need new memory, which also shows that the counter works.
    EXPECT_GT(VideoFrame::allocationsInProcess(), before);
}

TEST_F(VideoPlayerTest, OversizedRenderSizeIsARenderErrorWithoutACrash) {
    openShowing(media().colourVideo("red", "64x48"));
    WxLogCapture logs;
    // At 4 bytes a pixel this asks for 16384 * 16384 * 4 = 1,073,741,824 bytes, 1 GiB for one
    // frame. The failure must end as error 4 with video switched off.
    player->setRenderSize(RenderSize{16384, 16384});
    ASSERT_TRUE(pumpUntil([&] { return log.errors() == std::vector<int>{4}; }));
    EXPECT_FALSE(player->isVideoSupportEnabled());
    EXPECT_TRUE(logs.contains("Failed to allocate a video frame"));
}

TEST_F(VideoPlayerTest, SurfaceGoneOrNoneWhilePlayingDrawsNothing) {
    auto other = std::make_unique<CountingSurface>();
    // A handle of its own on the buffers, so the test can still look into them after the surface
    // is destroyed.
    auto buffers = other->getFrameBuffers();
    player->setVideoPanel(other.get());
    openLoaded(media().colourVideo("red", "64x48", 3));
    ASSERT_TRUE(pumpUntil([&] { return player->isVideoSupportEnabled(); }));
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return other->changes() > 3; }));
    // Destroyed while frames arrive: its buffers stay valid for the workers.
    other.reset();
    // The player has not been told that the surface is gone and still delivers into the detached
    // buffers.
    EXPECT_TRUE(pumpUntil([&] { return buffers->newFrameAvailable.load(); }));
    player->setVideoPanel(nullptr);
    // Without a panel render() starts nothing and says so by returning false, while playback runs
    // on.
    EXPECT_FALSE(player->render());
    const int position = player->getPosition();
    EXPECT_TRUE(pumpUntil([&] { return player->getPosition() > position + 200; }));
    player->setVideoPanel(&surface);
    // The clip was loaded while the other surface was set, so a ready frame here shows that the
    // new target took over during playback.
    EXPECT_TRUE(waitFrontFrame());
}

TEST_F(VideoPlayerTest, BusyWorkersSkipTheFrameWithoutAThread) {
    openShowing(media().colourVideo("red", "64x48"));
    // A worker still busy with the first frame would take the only slot or run into the hook
    // below.
    ASSERT_TRUE(pumpUntil([&] { return player->getActiveRenderThreads() == 0; }));
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int held = 0;
    MPVPlayer::setMaxRenderThreadsForTesting(1);
    // The hook runs in the render worker and holds it until release is set. It refers to locals of
    // this test, so the worker must be through before they go; the wait for zero active threads at
    // the end sees to that.
    MPVPlayer::setRenderWorkerHookForTesting([&] {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    ASSERT_TRUE(player->render());
    {
        std::unique_lock lock(mutex);
        // render() returning true does not mean that the worker has reached the hook yet. The
        // predicate also covers a notification sent before this wait began.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return held == 1; }));
    }
    // Threads started by this thread keep its name; mpv names the threads it starts at will,
    // so the process's whole count is no measure.
    const int threads = threadsNamedLikeThisOne();
    // The only worker is held, so the frame is skipped: false at once, no new thread and still one
    // active.
    EXPECT_FALSE(player->render());
    EXPECT_EQ(threadsNamedLikeThisOne(), threads);
    EXPECT_EQ(player->getActiveRenderThreads(), 1);
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the worker can't check the old value and then miss the
        // notification.
        release = true;
    }
    changed.notify_all();
    MPVPlayer::setRenderWorkerHookForTesting({});
    EXPECT_TRUE(pumpUntil([&] { return player->getActiveRenderThreads() == 0; }));
    // The limit and the hook are static and would carry over into later tests, so both are put
    // back.
    MPVPlayer::setMaxRenderThreadsForTesting(0);
}

// The limit of one worker and the pause between warnings are shared by all players, so two players
// together must still produce a single warning.
TEST(VideoPlayerPerformanceTest, BusyWorkersWarnAtMostOncePerFiveSecondsAcrossPlayers) {
    MPVPlayer::setHeadlessOutput(true);
    MPVPlayer::setMaxRenderThreadsForTesting(1);
    WxLogCapture logs;
    CountingSurface first;
    CountingSurface second;
    auto a = MPVPlayer::createMPVPlayer(&first, "WarnA");
    auto b = MPVPlayer::createMPVPlayer(&second, "WarnB");
    const auto clip = media().colourVideo("red", "64x48", 12);
    for (MPVPlayer* p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->open(clip, true));
        ASSERT_TRUE(pumpUntil([&] { return p->isVideoSupportEnabled(); }));
        p->play();
    }
    // With one worker every frame finds all workers busy; the first time only notes the time
    // (perhaps an earlier test's), the warning comes within 5 s of it.
    const char* warning = "Render-Threads ausgelastet";
    // The 7 seconds cover the 5 second interval plus some slack for a slow machine.
    ASSERT_TRUE(pumpUntil([&] { return logs.count(warning) >= 1; }, 7000));
    const auto firstWarning = std::chrono::steady_clock::now();
    // Three seconds of busy workers after it bring no second warning.
    pumpUntil(
        [&] {
            return std::chrono::steady_clock::now() - firstWarning >
                   std::chrono::milliseconds(3000);
        },
        4000);
    EXPECT_EQ(logs.count(warning), 1);
    // Both players go before the limit is lifted and before the surfaces they draw into.
    a.reset();
    b.reset();
    MPVPlayer::setMaxRenderThreadsForTesting(0);
}

TEST(VideoPlayerShutdownTest, DestroyingAPlayingPlayerLeavesNoThread) {
    MPVPlayer::setHeadlessOutput(true);
    // Taken before the player exists. The final check accepts fewer threads as well, since ones
    // left from earlier tests may end meanwhile.
    const int before = threadCount();
    {
        CountingSurface surface;
        auto player = MPVPlayer::createMPVPlayer(&surface, "DestroyPlaying");
        ASSERT_TRUE(player->open(media().colourVideo("red", "64x48"), true));
        ASSERT_TRUE(pumpUntil([&] { return player->isVideoSupportEnabled(); }));
        player->play();
        ASSERT_TRUE(pumpUntil([&] { return surface.changes() > 5; }));
        player.reset();
    }
    // Threads may still be finishing when the player's destructor returns, so the count is polled.
    EXPECT_TRUE(pumpUntil([&] { return threadCount() <= before; }, 8000)) << threadNames();
}

TEST(VideoPlayerShutdownTest, WorkerHeldPastTheWaitNeverTouchesTheFreedPlayer) {
    MPVPlayer::setHeadlessOutput(true);
    const int before = threadCount();
    auto surface = std::make_unique<CountingSurface>();
    auto player = MPVPlayer::createMPVPlayer(surface.get(), "DestroyHeld");
    ASSERT_TRUE(player->open(media().colourVideo("red", "64x48"), true));
    ASSERT_TRUE(pumpUntil([&] { return player->isVideoSupportEnabled(); }));
    // Gate and state are shared and the hook captures them by value, so they stay valid for a held
    // worker however this test ends.
    auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto state = std::make_shared<int>(0); // 1 held, 2 released
    MPVPlayer::setRenderWorkerHookForTesting([gate, state] {
        std::unique_lock lock(gate->first);
        *state = 1;
        gate->second.notify_all();
        gate->second.wait(lock, [&] { return *state == 2; });
    });
    ASSERT_TRUE(player->render());
    {
        std::unique_lock lock(gate->first);
        ASSERT_TRUE(gate->second.wait_for(lock, std::chrono::seconds(5), [&] { return *state; }));
    }
    // The held worker stays in its running call; workers started from now on are not stopped.
    MPVPlayer::setRenderWorkerHookForTesting({});
    const auto start = std::chrono::steady_clock::now();
    // The worker can't finish yet, so the destructor has to give up waiting. The limit below is
    // DESTROY_WAIT_MS plus one second of slack.
    player.reset();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(MPVPlayer::DESTROY_WAIT_MS + 1000));
    // The surface goes as well before the worker is released, so the worker continues with neither
    // the player nor the surface alive.
    surface.reset();
    {
        std::lock_guard lock(gate->first);
        *state = 2;
    }
    gate->second.notify_all();
    // The worker renders with the render state it holds, then the clean-up thread frees the
    // render context and the core.
    EXPECT_TRUE(pumpUntil([&] { return threadCount() <= before; }, 8000)) << threadNames();
}
