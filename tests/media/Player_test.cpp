// The player's two channels to the GUI thread, and its destruction.
#include "media/MPVPlayer.h"

#include "PlayerTestSupport.h"
#include "utils/SafeThread.h"

using namespace katest;

namespace {

// Opens the protected reporting operations to the tests.
class ReportingPlayer : public MPVPlayer {
public:
    ReportingPlayer() : MPVPlayer(nullptr, "ReportingPlayer") {}
    using Player::notify;
    using Player::sendEvent;
};

struct Subscriber {
    SlotResult onResolution(PlayerEventSlotData data) {
        ++calls;
        thread = std::this_thread::get_id();
        sender = data.sender;
        return SlotResult::NEXT_SLOT;
    }
    int calls = 0;
    std::thread::id thread;
    PlayerEventObserveable* sender = nullptr;
};

} // namespace

TEST(PlayerEventsTest, EventWithoutValueFromAWorkerCarriesZero) {
    MPVPlayer::setHeadlessOutput(true);
    ReportingPlayer player;
    std::vector<std::pair<int, int>> received; // (id, int)
    player.getEvtHandler()->Bind(PLAYBACK_POSITION_CHANGED, [&](wxThreadEvent& e) {
        received.emplace_back(e.GetId(), e.GetInt());
    });
    SafeThread::create("Test::post", [&] {
        player.sendEvent(PLAYBACK_POSITION_CHANGED, -1);
        player.sendEvent(PLAYBACK_POSITION_CHANGED, 7);
    }).join();
    EXPECT_TRUE(received.empty()); // nothing before the GUI thread handles its events
    pumpPending();
    EXPECT_EQ(received, (std::vector<std::pair<int, int>>{{Player::EVENT_WINDOW_ID, 0},
                                                          {Player::EVENT_WINDOW_ID, 7}}));
}

TEST(PlayerEventsTest, DestroyedPlayerDeliversNothing) {
    MPVPlayer::setHeadlessOutput(true);
    int delivered = 0;
    Subscriber subscriber;
    {
        ReportingPlayer player;
        player.getEvtHandler()->Bind(PLAYBACK_STATE_CHANGED, [&](wxThreadEvent&) { ++delivered; });
        // Not kept: the player's end ends it.
        const HubConnection endsWithThePlayer = player.connectPlayerEvent(
            PlayerEvent::VIDEO_ENABLED, &Subscriber::onResolution, &subscriber);
        SafeThread::create("Test::post", [&] {
            player.sendEvent(PLAYBACK_STATE_CHANGED, 1);
            player.notify(PlayerEvent::VIDEO_ENABLED);
        }).join();
    }
    pumpPending();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(subscriber.calls, 0);
}

TEST(PlayerEventsTest, PlayerEventSlotRunsOnTheTestThread) {
    MPVPlayer::setHeadlessOutput(true);
    ReportingPlayer player;
    Subscriber subscriber;
    ScopedConnections connections;
    connections += player.connectPlayerEvent(PlayerEvent::VIDEO_RESOLUTION_CHANGED,
                                             &Subscriber::onResolution, &subscriber);
    std::thread::id worker;
    SafeThread::create("Test::notify", [&] {
        worker = std::this_thread::get_id();
        player.notify(PlayerEvent::VIDEO_RESOLUTION_CHANGED);
    }).join();
    EXPECT_EQ(subscriber.calls, 0);
    pumpPending();
    EXPECT_EQ(subscriber.calls, 1);
    EXPECT_EQ(subscriber.thread, std::this_thread::get_id());
    EXPECT_NE(subscriber.thread, worker);
    EXPECT_EQ(subscriber.sender, &player);
}

TEST(PlayerLifetimeTest, DestroyingWhileLoadingOrPlayingLeavesNoThread) {
    MPVPlayer::setHeadlessOutput(true);
    TestMedia& clips = media();
    const auto wav = clips.sineWav();
    const int before = threadCount();
    {
        // Warm up once, so threads that live for the process (if any) exist before counting.
        auto player = MPVPlayer::createMPVPlayer(nullptr, "WarmUp");
        player->open(wav, false);
    }
    pumpPending();
    // The baseline may still hold a thread that was joined just before it was counted (see
    // threadsBackTo), so the checks below allow fewer threads, never more.
    ASSERT_TRUE(pumpUntil([&] { return threadCount() <= before; }))
        << threadCount() << " threads after the warm-up:\n"
        << threadNames();
    for (bool play : {false, true}) {
        SCOPED_TRACE(play ? "playing" : "loading");
        auto player = MPVPlayer::createMPVPlayer(nullptr, "Lifetime");
        ASSERT_TRUE(player->open(wav, true));
        if (play) {
            ASSERT_TRUE(pumpUntil([&] { return player->isMediaLoaded(); }));
            player->play();
            ASSERT_TRUE(pumpUntil([&] { return player->getPosition() > 100; }));
        }
        EXPECT_GT(threadCount(), before);
        player.reset();
        pumpPending();
        // mpv's own threads may take a moment to go after its core was released.
        EXPECT_TRUE(pumpUntil([&] { return threadCount() <= before; })) << threadNames();
    }
}

TEST(PlayerLifetimeTest, PlayerWithoutClientIgnoresCommands) {
    MPVPlayer::setHeadlessOutput(true);
    auto player = MPVPlayer::createMPVPlayer(nullptr, "Idle");
    player->play();
    player->pause();
    player->stop();
    player->setPosition(500);
    player->setActive(false);
    player->clear();
    pumpPending();
    EXPECT_EQ(player->getMediaState(), MEDIA_STATE_NONE);
    EXPECT_EQ(player->getType(), 4);
    EXPECT_FALSE(player->isActive());
    EXPECT_EQ(player->getVideoWidth(), 0);
    EXPECT_EQ(player->getVideoHeight(), 0);
    player->setRenderSize({640, 360});
    EXPECT_EQ(player->getRenderSize(), (RenderSize{640, 360}));
}
