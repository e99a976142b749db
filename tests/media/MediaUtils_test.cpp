/*
 * Checks the length lookup of the MediaUtils singleton on real clips and bad paths, and the rule
 * by which a PlaybackRange counts as set. Headless output is switched on before the singleton is
 * first fetched.
 */
#include "media/MPVPlayer.h"
#include "media/MediaUtils.h"
#include "media/PlaybackRange.h"

#include "PlayerTestSupport.h"

namespace fs = std::filesystem;
using namespace katest;

TEST(MediaUtilsTest, LengthOfAWavAndNothingForBadPaths) {
    MPVPlayer::setHeadlessOutput(true);
    MediaUtils& utils = MediaUtils::getInstance();
    EXPECT_EQ(&utils, &MediaUtils::getInstance());

    const std::optional<int> length = utils.getMediaLengthMillis(media().sineWav());
    ASSERT_TRUE(length.has_value());
    // An MP3 holds whole frames and encoder padding, so the check further down allows it 100 ms,
    // twice the tolerance of the WAV.
    EXPECT_NEAR(*length, 3000, 50);

    EXPECT_FALSE(utils.getMediaLengthMillis(fs::path()).has_value());
    TempDir dir;
    EXPECT_FALSE(utils.getMediaLengthMillis(dir / "missing.mp3").has_value());
    EXPECT_FALSE(utils.getMediaLengthMillis(media().textNamedMp3()).has_value());
    // The player is usable again afterwards.
    const std::optional<int> again = utils.getMediaLengthMillis(media().sineMp3());
    ASSERT_TRUE(again.has_value());
    EXPECT_NEAR(*again, 3000, 100);
    pumpPending();
}

TEST(PlaybackRangeTest, SetOnlyWithAStartBeforeTheEnd) {
    struct Case {
        long start;
        long end;
        bool ok;
    };
    // A range is set when 0 <= start < end: 0..1 passes, 500..500 and -1..100 do not. The getters
    // give back the bounds unchanged even then.
    const Case cases[] = {{0, 0, false}, {500, 500, false}, {-1, 100, false},
                          {0, 1, true},  {700, 300, false}, {100, 200000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        const PlaybackRange range(c.start, c.end);
        EXPECT_EQ(range.isOk(), c.ok);
        EXPECT_EQ(range.getAbsoluteStartMillis(), c.start);
        EXPECT_EQ(range.getAbsoluteEndMillis(), c.end);
    }
    EXPECT_FALSE(PlaybackRange().isOk());
    EXPECT_EQ(PlaybackRange(), PlaybackRange(0, 0));
    EXPECT_NE(PlaybackRange(1, 2), PlaybackRange(1, 3));
}
