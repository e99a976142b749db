/*
 * Checks the slider's arithmetic without a window: where a set value ends up, how pixels and
 * values convert into each other, and how far an arrow key moves. Tables hold the ordinary cases
 * next to empty, reversed and extreme ranges, which must give a defined result without dividing by
 * zero or overflowing.
 */
#include "controls/SliderRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One call of target(): the value asked for, the range and the track width in pixels, with the
// value that should come out.
struct TargetCase {
    const char* name;
    std::vector<int> snaps;
    bool onlySnap;
    bool snapNear;
    int value, minimum, maximum, track;
    int expected;
};

TEST(SliderRules, TargetOfSetValue) {
    const TargetCase cases[] = {
        {"within 4 pixels snaps", {100}, false, true, 92, 0, 200, 100, 100},
        {"one past the snap distance", {100}, false, true, 91, 0, 200, 100, 91},
        {"without snapping near", {100}, false, false, 92, 0, 200, 100, 92},
        {"only snap, equal distance takes the lower", {50, 150}, true, false, 100, 0, 200, 100, 50},
        {"only snap, nearer the upper", {50, 150}, true, false, 101, 0, 200, 100, 150},
        {"only snap without snap values", {}, true, true, 77, 0, 200, 100, 77},
        {"no snap values", {}, false, true, 77, 0, 200, 100, 77},
        {"zero range snaps nowhere", {100}, false, true, 99, 50, 50, 100, 99},
        {"track width 0 snaps nowhere", {100}, false, true, 99, 0, 200, 0, 99},
        {"negative track width", {100}, false, true, 99, 0, 200, -5, 99},
        {"reversed range", {100}, false, true, 99, 200, 0, 100, 99},
        {"extreme range", {0}, false, true, INT_MIN, INT_MIN, INT_MAX, 1, INT_MIN},
        {"extreme range, near", {0}, false, true, -9, INT_MIN, INT_MAX, 1, 0},
    };
    // Four pixels on a track of 100 over a range of 200 are 8 units, so 92 snaps to 100 and 91
    // stays. In the extreme case INT_MIN lies 2147483648 from 0, one more than an int can hold,
    // and must not snap.
    for (const TargetCase& c : cases)
        EXPECT_EQ(SliderRules::target(c.snaps, c.onlySnap, c.snapNear, c.value, c.minimum,
                                      c.maximum, c.track),
                  c.expected)
            << c.name;
}

TEST(SliderRules, NearestSnapAndDistance) {
    EXPECT_FALSE(SliderRules::nearestSnap({}, 5).has_value());
    EXPECT_EQ(SliderRules::nearestSnap({10, 20, 30}, 25), 20);
    EXPECT_EQ(SliderRules::nearestSnap({10, 20, 30}, 26), 30);
    EXPECT_EQ(SliderRules::snapDistance(0, 200, 100), 8);
    // 4 * 10 / 100 is 0.4, which leaves 0.
    EXPECT_EQ(SliderRules::snapDistance(0, 10, 100), 0) << "truncated toward zero";
    EXPECT_EQ(SliderRules::snapDistance(0, 0, 100), 0);
    EXPECT_EQ(SliderRules::snapDistance(0, 100, 0), 0);
}

struct MappingCase {
    int minimum, maximum, track, offset;
    // The value expected at the pixel offset.
    int value;
    // The filled width expected for the value filledFor, independent of offset.
    int filledFor, filled;
};

TEST(SliderRules, PositionsAndFilledPart) {
    const MappingCase cases[] = {
        {0, 200, 100, 50, 100, 100, 50},
        {0, 200, 100, 0, 0, 0, 0},
        {0, 200, 100, 100, 200, 200, 100},
        {10, 20, 100, 55, 15, 15, 50},
        {0, 3, 100, 99, 2, 1, 33},
        {5, 5, 100, 50, 5, 5, 0},
        {0, 100, 0, 50, 0, 100, 0},
        {7, 3, 100, 50, 7, 5, 0},
        {0, 100, 100, -40, -40, 300, 100},
        {0, 100, 100, 1000000000, 1000000000, -5, 0},
        {0, INT_MAX, 1, 2, INT_MAX, INT_MAX, 1},
    };
    // Results are cut off, not rounded: offset 99 of 100 over 0..3 is 2.97 and gives 2. An offset
    // outside the track gives a value outside the range, such as -40, while the filled part stays
    // within 0 and the track width. A result too large for an int stops at INT_MAX.
    for (const MappingCase& c : cases) {
        EXPECT_EQ(SliderRules::valueAt(c.minimum, c.maximum, c.track, c.offset), c.value)
            << c.minimum << ".." << c.maximum << " over " << c.track << " at " << c.offset;
        EXPECT_EQ(SliderRules::filledExtent(c.minimum, c.maximum, c.filledFor, c.track), c.filled)
            << c.minimum << ".." << c.maximum << " over " << c.track << " for " << c.filledFor;
    }
}

TEST(SliderRules, ArrowStepsDependOnTheMaximum) {
    // A step is a twentieth of the maximum, cut off but at least 1: 40 gives 2, 39 gives 1.
    EXPECT_EQ(SliderRules::step(100), 5);
    EXPECT_EQ(SliderRules::step(10), 1);
    EXPECT_EQ(SliderRules::step(0), 1);
    EXPECT_EQ(SliderRules::step(39), 1);
    EXPECT_EQ(SliderRules::step(40), 2);
}

} // namespace
