/*
 * Checks a waveform's way from sound to screen: unsigned bytes are reduced to 128 signed loudness
 * values per second, these are normalized and scaled, and a window of them is laid over the
 * columns of a band, where clicks turn back into positions. The order of calls matters in
 * WaveformData: getNormalized is empty until normalizeTo has run, and scale averages the
 * normalized values. The expected numbers follow integer arithmetic, which cuts fractions off.
 */
#include "media/LoudnessReducer.h"
#include "media/WaveformData.h"
#include "media/WaveformWindow.h"

#include "common/wx_log_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::int8_t> values(std::initializer_list<int> list) {
    std::vector<std::int8_t> result;
    for (int v : list)
        result.push_back(static_cast<std::int8_t>(v));
    return result;
}

} // namespace

// Byte 128 is silence, and a value is minus the mean distance of its window from 128. At 32 kHz a
// window has 32000 / 128 = 250 samples, so four seconds give 512 values.
TEST(LoudnessReducerTest, ReducesByteArraysToWindowValues) {
    // Four seconds of silence at 32 kHz.
    EXPECT_EQ(LoudnessReducer::reduce(std::vector<std::uint8_t>(4 * 32000, 128), 32000),
              std::vector<std::int8_t>(512, 0));

    // Full scale, alternating 0 and 255: a window sums 125 × 128 + 125 × 127 = 31,875.
    std::vector<std::uint8_t> square(32000);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 255 : 0;
    // 31,875 / 250 = 127.5, cut to 127.
    EXPECT_EQ(LoudnessReducer::reduce(square, 32000), std::vector<std::int8_t>(128, -127));

    // A last window of 100 bytes gives a value from what it has.
    std::vector<std::uint8_t> tail(250, 128);
    // The 250 silent bytes fill window 0 exactly. The 100 bytes of 28 lie 100 below silence, and
    // their sum is divided by 100, not by 250, which would give -40.
    tail.insert(tail.end(), 100, 28);
    EXPECT_EQ(LoudnessReducer::reduce(tail, 32000), values({0, -100}));

    // Added in pieces of any size, the result is the same.
    LoudnessReducer pieces(32000);
    // The piece that starts at 245 holds bytes 245 to 251 and so crosses the window bound at 250:
    // the reducer must split a piece and carry an unfinished window over to the next call.
    for (std::size_t i = 0; i < tail.size(); i += 7)
        pieces.add(tail.data() + i, std::min<std::size_t>(7, tail.size() - i));
    EXPECT_EQ(pieces.finish(), values({0, -100}));
}

TEST(LoudnessReducerTest, WindowsAt22050HzFollowTheFloorOfTheirBounds) {
    // Window k holds samples ⌊k·22050/128⌋ to ⌊(k+1)·22050/128⌋: 0..171, 172..343, 344..516.
    struct Case {
        std::size_t loudFrom, loudTo; // samples at full scale (byte 0), the rest silent
        std::vector<std::int8_t> first3;
    };
    // -128 appears only if every sample of the window is loud, so a bound that lies one sample off
    // would show up as -127.
    const Case cases[] = {
        {0, 172, values({-128, 0, 0})},
        {172, 344, values({0, -128, 0})},
        {0, 171, values({-127, 0, 0})}, // one silent sample in window 0: ⌊171·128/172⌋ = 127
        {344, 517, values({0, 0, -128})},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> samples(22050, 128);
        for (std::size_t i = c.loudFrom; i < c.loudTo; ++i)
            samples[i] = 0;
        const auto reduced = LoudnessReducer::reduce(samples, 22050);
        // 22050 / 128 is not a whole number, yet a second must still give 128 values. The size is
        // asserted first because the next line reads three of them.
        ASSERT_EQ(reduced.size(), 128u);
        EXPECT_EQ(std::vector<std::int8_t>(reduced.begin(), reduced.begin() + 3), c.first3)
            << c.loudFrom << ".." << c.loudTo;
    }
}

TEST(WaveformDataTest, NormalizesOnALogarithmicScaleToTheTarget) {
    // The expected values fit target × ln(v × target / peak) / ln(target), cut towards zero, with
    // the sign kept. With peak 100 and target 28, 50 becomes 14 and then 28 × ln 14 / ln 28 =
    // 22.18, so 22. The input 1 becomes 0.28, whose logarithm is negative; 1 is expected there.
    WaveformData data(values({-100, 50, 10, 4, 1, 0, -50}), 128);
    EXPECT_TRUE(data.getNormalized().empty());
    data.normalizeTo(28);
    EXPECT_EQ(data.getNormalized(), values({-28, 22, 8, 0, 1, 0, -22}));

    WaveformData silence(std::vector<std::int8_t>(10, 0), 128);
    // The peak is 0 here, so there is nothing to divide by; the values stay 0.
    silence.normalizeTo(28);
    EXPECT_EQ(silence.getNormalized(), std::vector<std::int8_t>(10, 0));

    // Targets below 2 act as 2 (ln 1 = 0 would divide by zero), above 127 as 127.
    WaveformData loud(values({-128, -64, -1, 0, 127}), 128);
    loud.normalizeTo(2);
    const auto target2 = loud.getNormalized();
    for (int target : {1, 0, -5}) {
        loud.normalizeTo(target);
        EXPECT_EQ(loud.getNormalized(), target2) << target;
    }
    loud.normalizeTo(127);
    const auto target127 = loud.getNormalized();
    loud.normalizeTo(500);
    EXPECT_EQ(loud.getNormalized(), target127);
    // The peak of -128 ends at -127, a magnitude that fits into a signed byte with either sign.
    EXPECT_EQ(target127[0], -127);
}

TEST(WaveformDataTest, ScalesByAveragingBlocks) {
    std::vector<std::int8_t> samples;
    // 300 values make two full blocks of 128 and a last one of 44.
    for (int i = 0; i < 300; ++i)
        samples.push_back(static_cast<std::int8_t>(i < 128 ? -10 : i < 256 ? -3 : -7));
    samples[1] = -11; // block 0: (127 × −10 − 11) / 128 = −10.0078 → −10
    WaveformData data(samples, 128);
    data.normalizeTo(127); // peak 11 → 127
    // A copy, to compare with after the calls to scale.
    const auto normalized = data.getNormalized();

    data.scale(128); // ratio 1 copies
    EXPECT_EQ(data.getScaled(), normalized);
    EXPECT_EQ(data.getResolution(), 128);

    data.scale(1); // ratio 128, the last block of 44 averaged over 44
    ASSERT_EQ(data.getScaled().size(), 3u);
    int sums[3] = {0, 0, 0};
    // i / 128 is the block: 127 falls into 0, 128 into 1, 299 into 2.
    for (int i = 0; i < 300; ++i)
        sums[i / 128] += normalized[i];
    EXPECT_EQ(data.getScaled()[0], sums[0] / 128);
    EXPECT_EQ(data.getScaled()[1], sums[1] / 128);
    EXPECT_EQ(data.getScaled()[2], sums[2] / 44);
    EXPECT_EQ(data.getScaled()[2], normalized[299]); // a constant block keeps its value

    katest::WxLogCapture log;
    data.scale(0); // changes nothing
    // Still the resolution of the last valid call, scale(1).
    EXPECT_EQ(data.getResolution(), 1);
    EXPECT_EQ(data.getScaled().size(), 3u);
    EXPECT_TRUE(log.contains("resolution 0"));
}

TEST(WaveformDataTest, ScaledDataBounds) {
    std::vector<std::int8_t> samples;
    for (int i = 0; i < 10; ++i)
        samples.push_back(static_cast<std::int8_t>(-i));
    WaveformData data(samples, 128);
    data.normalizeTo(9); // peak 9 → target 9; keeps the order
    data.scale(128);
    const auto all = data.getScaled();
    auto slice = [&](int a, int b) {
        return std::vector<std::int8_t>(all.begin() + a, all.begin() + b);
    };
    struct Case {
        int from, to;
        std::vector<std::int8_t> expected;
    };
    // The end is exclusive. A negative start acts as 0, a start at or past the size of 10 gives
    // everything, and an end that is not above the start or lies past the size means up to the
    // last value: 5, 2 gives 5 to 9.
    const Case cases[] = {
        {-1, -1, all},         {2, 5, slice(2, 5)},  {0, 3, slice(0, 3)},  {-4, 3, slice(0, 3)},
        {0, 0, all},           {5, 5, slice(5, 10)}, {5, 2, slice(5, 10)}, {5, 10, slice(5, 10)},
        {5, 99, slice(5, 10)}, {10, 12, all},        {99, -1, all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data.getScaledData(c.from, c.to), c.expected) << c.from << ", " << c.to;
    EXPECT_TRUE(WaveformData().getScaledData(-1, -1).empty());
    EXPECT_TRUE(WaveformData().empty());
}

TEST(WaveformWindowTest, WindowFollowsThePositionAndClicks) {
    // Zoom index 2: 32 values per second; a band of 640 columns shows 20 s.
    struct Case {
        const char* what;
        int values, value, maximum, lastClickX;
        int start, end, markerX;
    };
    // The window is centred on the value, then pushed back into the media: 95000 would give 85000
    // to 105000, so it becomes 80000 to 100000 with the marker at 15000 × 640 / 20000 = 480. A
    // clicked column keeps the value under it instead: column 100 is 3125 ms into the window, so
    // it starts at 50000 - 3125 = 46875. Short media fill fewer columns: 320 values take 320
    // columns, and 3000 of 10000 ms is column 96.
    const Case cases[] = {
        {"middle", 3200, 50000, 100000, -1, 40000, 60000, 320},
        {"more values than columns", 100000, 50000, 3125000, -1, 40000, 60000, 320},
        {"near the end", 3200, 95000, 100000, -1, 80000, 100000, 480},
        {"at the end", 3200, 100000, 100000, -1, 80000, 100000, 640},
        {"near the start", 3200, 4000, 100000, -1, 0, 20000, 128},
        {"at the start", 3200, 0, 100000, -1, 0, 20000, 0},
        {"clicked column 100", 3200, 50000, 100000, 100, 46875, 66875, 100},
        {"click beyond the band", 3200, 50000, 100000, 700, 40000, 60000, 320},
        {"shorter media than the band", 320, 3000, 10000, -1, 0, 10000, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WaveformWindow w =
            computeWaveformWindow(640, c.values, 32, c.value, c.maximum, c.lastClickX);
        EXPECT_EQ(w.windowStart, c.start);
        EXPECT_EQ(w.windowEnd, c.end);
        EXPECT_EQ(w.markerX, c.markerX);
        // The first value drawn is the one at the window's start: 46875 ms × 32 / 1000 = index
        // 1500.
        EXPECT_EQ(w.firstIndex, c.start * 32 / 1000);
    }
}

TEST(WaveformWindowTest, ClickedColumnKeepsThePositionUnderIt) {
    const WaveformWindow before = computeWaveformWindow(640, 3200, 32, 50000, 100000, -1);
    for (int x : {0, 100, 320, 639}) {
        SCOPED_TRACE(x);
        const int position = waveformPositionAt(before, x, 50000, 100000);
        EXPECT_EQ(position, 40000 + x * 20000 / 640);
        // Drawn again with the clicked column, the new position sits under that column.
        const WaveformWindow after = computeWaveformWindow(640, 3200, 32, position, 100000, x);
        // Cut fractions can cost a column: 639 gives 19968 ms into the window, and 19968 × 640 /
        // 20000 is 638.98.
        EXPECT_NEAR(after.markerX, x, 1);
        // A second click on the same column must not move the position.
        EXPECT_EQ(waveformPositionAt(after, x, position, 100000), position);
    }
    EXPECT_EQ(waveformHoverTime(before, 320), 50000);
}

TEST(WaveformWindowTest, ClickWithoutValuesKeepsTheValueInRange) {
    const WaveformWindow empty = computeWaveformWindow(640, 0, 32, 5000, 100000, -1);
    EXPECT_EQ(empty.columns, 0);
    // With no columns there is no scale to convert x with, so the current value comes back,
    // limited to 0..maximum.
    EXPECT_EQ(waveformPositionAt(empty, 300, 5000, 100000), 5000);
    EXPECT_EQ(waveformPositionAt(empty, 300, 120000, 100000), 100000);
    EXPECT_EQ(waveformPositionAt(empty, 300, -20, 100000), 0);
    EXPECT_EQ(waveformHoverTime(empty, 10), empty.windowStart);
}
