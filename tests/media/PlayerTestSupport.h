/*
 * Gives the player tests their shared clips and a fixture that owns a headless player and logs its
 * events. SetUp creates the player before it binds the handlers, and these fill the log only while
 * a test pumps events, so a test must pump before it looks.
 */
#pragma once

#include "media/MPVPlayer.h"

#include "TestMedia.h"
#include "common/event_pump.h"
#include "common/test_env.h"
#include "common/thread_count.h"

#include <wx/app.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace katest {

/// The clips of this test process, made below its private home.
inline TestMedia& media() {
    // Built on the first call; the static of an inline function is one object for all sources that
    // include this header.
    static TestMedia m(processHome() / "media");
    return m;
}

/// The events one player posted, in order.
struct EventLog {
    struct Entry {
        wxEventType type;
        int value;
    };
    std::vector<Entry> entries;

    std::vector<int> values(wxEventType type) const {
        std::vector<int> result;
        for (const Entry& e : entries)
            if (e.type == type)
                result.push_back(e.value);
        return result;
    }
    std::vector<int> states() const { return values(PLAYBACK_STATE_CHANGED); }
    std::vector<int> errors() const { return values(PLAYBACK_ERROR); }
    int count(wxEventType type) const { return static_cast<int>(values(type).size()); }
    // Searches the whole log, so a state from an earlier open also counts until the entries are
    // cleared.
    bool hasState(int state) const {
        for (int s : states())
            if (s == state)
                return true;
        return false;
    }
};

/// A headless player whose events are recorded.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MPVPlayer::setHeadlessOutput(true);
        player = MPVPlayer::createMPVPlayer(nullptr, "TestPlayer");
        record(*player);
    }
    void TearDown() override {
        // The player goes first, then the queue is emptied, so nothing is left for the next test.
        player.reset();
        pumpPending();
    }

    void record(Player& p) {
        for (wxEventType type : {static_cast<wxEventType>(PLAYBACK_STATE_CHANGED),
                                 static_cast<wxEventType>(PLAYBACK_POSITION_CHANGED),
                                 static_cast<wxEventType>(PLAYBACK_LENGTH_CHANGED),
                                 static_cast<wxEventType>(PLAYBACK_ERROR),
                                 static_cast<wxEventType>(PLAYBACK_END_REACHED)})
            p.getEvtHandler()->Bind(wxEventTypeTag<wxThreadEvent>(type), [this](wxThreadEvent& e) {
                // Whichever player posts, the position is read from the fixture's own player,
                // which must exist while events are handled.
                log.entries.push_back({e.GetEventType(), e.GetInt()});
                if (e.GetEventType() == PLAYBACK_POSITION_CHANGED)
                    positions.push_back(player->getPosition());
            });
    }

    /// Opens asynchronously and waits for the loaded state.
    void openLoaded(const std::filesystem::path& path) {
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(player->open(path, true));
        ASSERT_TRUE(pumpUntil([&] { return log.hasState(MEDIA_STATE_LOADED); }))
            << "not loaded: " << path;
        // The length is awaited separately, so callers can count on one above 0.
        ASSERT_TRUE(pumpUntil([&] { return player->getLength() > 0; }));
    }

    std::unique_ptr<MPVPlayer> player;
    EventLog log;
    std::vector<int> positions;
};

} // namespace katest
