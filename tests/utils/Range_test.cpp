/*
 * Checks a start-and-length range, and the border type that sorts the ends of ranges, against
 * tables of worked values. Many inputs come from a helper that uses the setters, because the
 * constructor rewrites some pairs. Positions are half-open: start 3 with length 2 holds 3 and 4,
 * and the end border is 5.
 */
#include "utils/Range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Goes through the setters, which store the numbers as given. The constructor would turn a pair
// such as (-5, 2) into (0, -3), and the hash test needs the -5 to stay.
Range R(int s, int l) {
    Range r;
    r.setStart(s);
    r.setLength(l);
    return r;
}

void expectRange(const Range& r, int start, int length) {
    EXPECT_EQ(r.getStart(), start);
    EXPECT_EQ(r.getLength(), length);
}

} // namespace

TEST(RangeTest, ConstructorNormalises) {
    struct Case {
        int start, length, wantStart, wantLength;
    };
    // A negative length swings the range to the left of its start: (5, -3) becomes (2, 3). A start
    // passed in as negative is cut to 0 and the length loses the same amount: (-2, 5) keeps 5 - 2
    // = 3. With both, (-2, -3) turns to (-5, 3) and then to (0, -2), while (2, -5) keeps its new
    // start of -3.
    const Case cases[] = {
        {5, -3, 2, 3}, {-2, 5, 0, 3}, {-1, -1, 0, -1}, {2, -5, -3, 5},
        {4, 0, 4, 0},  {0, 7, 0, 7},  {-5, 2, 0, -3},  {-2, -3, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.start << ", " << c.length << ")");
        expectRange(Range(c.start, c.length), c.wantStart, c.wantLength);
    }
    EXPECT_EQ(Range(-1, -1), Range::NULL_RANGE);
    EXPECT_NE(Range(0, 0), Range::NULL_RANGE);
    expectRange(Range::NULL_RANGE, 0, -1);
}

TEST(RangeTest, PairwiseRelations) {
    // a, b, mergeable, intersects, intersection
    struct Case {
        Range a, b;
        bool mergeable, intersects;
        Range intersection;
    };
    // Touching ranges are mergeable but do not intersect; their intersection is empty at the
    // shared border, R(2, 0). Across a gap it is R(0, 0). An empty range intersects one that it
    // lies strictly inside, but not its equal.
    const Case cases[] = {
        {R(0, 2), R(2, 3), true, false, R(2, 0)},  {R(2, 3), R(0, 2), true, false, R(2, 0)},
        {R(0, 2), R(5, 1), false, false, R(0, 0)}, {R(5, 1), R(0, 2), false, false, R(0, 0)},
        {R(3, 4), R(5, 0), true, true, R(5, 0)},   {R(5, 0), R(3, 4), true, true, R(5, 0)},
        {R(5, 0), R(5, 0), true, false, R(5, 0)},  {R(0, 10), R(3, 4), true, true, R(3, 4)},
        {R(0, 5), R(3, 4), true, true, R(3, 2)},   {R(3, 4), R(0, 5), true, true, R(3, 2)},
        {R(3, 4), R(3, 4), true, true, R(3, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toString() + " / " + c.b.toString());
        EXPECT_EQ(c.a.mergeable(c.b), c.mergeable);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.a.getIntersection(c.b), c.intersection);
        // Starts with values that no case expects, so an output left untouched fails the
        // comparison.
        Range out(9, 9);
        Range::getIntersection(c.a, c.b, out);
        EXPECT_EQ(out, c.intersection);
    }
}

TEST(RangeTest, Merge) {
    struct Case {
        Range a, b, merged;
    };
    const Case cases[] = {
        {R(0, 2), R(5, 1), R(0, 6)},
        {R(5, 1), R(0, 2), R(0, 6)},
        {R(0, 10), R(3, 4), R(0, 10)},
        {R(3, 4), R(0, 2), R(0, 7)},
    };
    for (const Case& c : cases) {
        Range inPlace = c.a;
        inPlace.merge(c.b);
        EXPECT_EQ(inPlace, c.merged) << c.a.toString() << " " << c.b.toString();
        EXPECT_EQ(Range::merge(c.a, c.b), c.merged);
    }
    EXPECT_EQ(Range::calcCoverage({R(7, 2), R(3, 1), R(5, 10), R(4, 0)}), R(3, 12));
    EXPECT_EQ(Range::calcCoverage({R(7, 2)}), R(7, 2));
}

TEST(RangeTest, Subtract) {
    struct Case {
        Range other, result;
    };
    // The range reduced here covers 10 to 19. An overlap at one side is cut off: R(5, 10) reaches
    // 14, which leaves R(15, 5). A range strictly inside, one that sticks out on both sides and
    // one that merely touches change nothing.
    const Case cases[] = {
        {R(10, 3), R(13, 7)},  {R(17, 3), R(10, 7)},  {R(12, 3), R(10, 10)},
        {R(5, 30), R(10, 10)}, {R(15, 10), R(10, 5)}, {R(5, 10), R(15, 5)},
        {R(20, 5), R(10, 10)}, {R(10, 10), R(20, 0)}, {R(0, 10), R(10, 10)},
    };
    for (const Case& c : cases) {
        Range r(10, 10);
        Range& returned = r - c.other;
        EXPECT_EQ(&returned, &r);
        EXPECT_EQ(r, c.result) << "minus " << c.other.toString();
    }
    Range self(10, 10);
    // Both operands are one object, so the result must not depend on reading the other range after
    // the start has moved to 20.
    self - self;
    EXPECT_EQ(self, R(20, 0));
}

TEST(RangeTest, PositionsAndBorders) {
    EXPECT_TRUE(R(3, 2).inRange(3));
    EXPECT_TRUE(R(3, 2).inRange(4));
    EXPECT_FALSE(R(3, 2).inRange(5));
    EXPECT_FALSE(R(3, 0).inRange(3));
    EXPECT_FALSE(R(3, 2).inRange(2));

    Range r(2, 3);
    // Position 5 is the end border and counts as covered here, although inRange is false for an
    // end border. In the same way extend(9) below moves the end to 9, which gives the length 9 - 1
    // = 8.
    EXPECT_FALSE(r.extend(5));
    expectRange(r, 2, 3);
    EXPECT_FALSE(r.extend(3));
    EXPECT_TRUE(r.extend(1));
    expectRange(r, 1, 4);
    EXPECT_TRUE(r.extend(9));
    expectRange(r, 1, 8);

    Range limits(1, 1);
    limits.setLimits(7, 4);
    expectRange(limits, 0, 0);
    limits.setLimits(4, 4);
    expectRange(limits, 4, 0);
    limits.setLimits(4, 9);
    expectRange(limits, 4, 5);

    Range shifts(10, 5);
    shifts.prepend(3);
    expectRange(shifts, 7, 8);
    shifts.append(-10); // stored as given: the length may turn negative
    expectRange(shifts, 7, -2);
    shifts.move(-9);
    expectRange(shifts, -2, -2);

    EXPECT_TRUE(R(2, 5)[R(3, 2)]);
    EXPECT_TRUE(R(2, 5)[R(2, 5)]);
    EXPECT_FALSE(R(2, 5)[R(1, 2)]);
    EXPECT_FALSE(R(2, 5)[R(6, 2)]);
}

TEST(RangeTest, OrderAndHash) {
    std::vector<Range> v{R(4, 0), R(3, 6), R(3, 5)};
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<Range>{R(3, 5), R(3, 6), R(4, 0)}));

    EXPECT_EQ(R(3, 4).hashCode(), (17 * 31 + 3) * 31 + 4);
    EXPECT_EQ(R(-5, 2).hashCode(), (17 * 31 - 5) * 31 + 2);
    // Wraps in 32 bits instead of overflowing.
    const long long wide = (17LL * 31 + 2000000000LL) * 31 + 2000000000LL;
    // Modulo 2^32 the value 64000016337 is 3870474193, which reads as -424493103 in a signed int.
    EXPECT_EQ(R(2000000000, 2000000000).hashCode(), static_cast<int>(static_cast<uint32_t>(wide)));
}

TEST(RangeTest, GetLastWarnsOnEmptyRange) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(R(4, 0).getLast(), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Range with length <= 0 has no last position.\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(R(4, 2).getLast(), 5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(RangeBorderTest, RightBeforeLeftAtEqualIndex) {
    std::vector<RangeBorder> borders{RangeBorder(7, true), RangeBorder(9, false),
                                     RangeBorder(7, false), RangeBorder(2, true)};
    // At index 7 the right border has to come first, so that a range ending there closes before
    // the next one opens.
    std::sort(borders.begin(), borders.end());
    EXPECT_EQ(borders[0].getIndex(), 2);
    EXPECT_EQ(borders[1].getIndex(), 7);
    EXPECT_FALSE(borders[1].isLeft());
    EXPECT_EQ(borders[2].getIndex(), 7);
    EXPECT_TRUE(borders[2].isLeft());
    EXPECT_EQ(borders[3].getIndex(), 9);
    const RangeBorder a(7, true), b(7, true);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
}
