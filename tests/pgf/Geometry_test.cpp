/*
 * Checks the integer arithmetic for sizes and rectangles in the layout code, and the small value
 * types that carry layout input and results. Several tests run a table whose rows pair input with
 * the expected value, and a failing row prints part of its input. A width or height of -1 stands
 * for not given or unlimited, so rows mix it with real sizes to show that it is passed over and
 * not calculated with. The last test only stores and compares values, so it needs no real panel.
 */
#include "pgf/Geometry.h"
#include "pgf/LayoutReference.h"
#include "pgf/LayoutResult.h"

#include <gtest/gtest.h>

namespace {

TEST(GeometryTest, CalcSizeClampsBetweenMinimumAndAvailable) {
    const struct {
        // Per axis the preferred size is raised to the minimum and then capped by the available
        // size, so available wins: 50 becomes 120 and ends at 100. Without a preferred size the
        // available one is taken, as in the 50 x 40 row.
        wxSize available, minimum, preferred, expected;
    } cases[] = {
        {{-1, -1}, {-1, -1}, {30, -1}, {30, -1}}, {{100, -1}, {120, 10}, {50, 5}, {100, 10}},
        {{-1, -1}, {-1, -1}, {20, 20}, {20, 20}}, {{50, 40}, {-1, -1}, {-1, -1}, {50, 40}},
        {{-1, 30}, {10, -1}, {5, 60}, {10, 30}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry::calcSize(wxRect(wxPoint(0, 0), c.available),
                                     wxRect(wxPoint(0, 0), c.minimum), c.preferred),
                  c.expected)
            << c.available.x << "x" << c.available.y;
    }
    // The position is the larger given position per axis and never negative.
    EXPECT_EQ(geometry::calcRect(wxRect(-1, 4, -1, -1), wxRect(3, -1, -1, -1),
                                 std::vector<wxSize>{{4, 9}, {8, 2}}),
              wxRect(3, 4, 8, 9));
    // Negative values are left out per axis: x is the smaller of 3 and 7, y the smaller of 5 and
    // 2. Only when no value is left does -1 come back.
    EXPECT_EQ(geometry::imin({wxSize(-1, 5), wxSize(3, -1), wxSize(7, 2)}), wxSize(3, 2));
    EXPECT_EQ(geometry::imin({wxSize(-1, -1)}), wxSize(-1, -1));
}

TEST(GeometryTest, PaddingsShrinkToFit) {
    // Paddings that need more than the room are scaled down in proportion: 8 + 12 in a width of 10
    // become 4 + 6, which leaves x 4 and width 0. A negative width counts as no room, so the
    // result never has a negative size.
    const struct {
        wxRect rect;
        int left, top, right, bottom;
        wxRect expected;
    } cases[] = {
        {{0, 0, 10, 10}, 8, 0, 12, 0, {4, 0, 0, 10}},  {{0, 0, -5, 10}, 8, 0, 12, 0, {0, 0, 0, 10}},
        {{5, 5, 100, 50}, 4, 3, 6, 2, {9, 8, 90, 45}}, {{0, 0, 7, 0}, 1, 1, 2, 1, {1, 0, 4, 0}},
        {{0, 0, 0, 0}, 3, 3, 3, 3, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry::createInnerRect(c.rect, c.left, c.top, c.right, c.bottom), c.expected)
            << c.rect.width << " " << c.left << "/" << c.right;
    }
    // The paddings are changed in place: 8 * 10 / 20 = 4 and 12 * 10 / 20 = 6.
    int p = 8, q = 12;
    geometry::fitPaddings(10, p, q);
    EXPECT_EQ(p, 4);
    EXPECT_EQ(q, 6);
    p = -3, q = 1;
    geometry::fitPaddings(-2, p, q);
    EXPECT_EQ(p, -3) << "paddings that sum to nothing stay";
    // One padding applies to both sides of an axis, so inside 20 shrinks by 2 * 4 and outside 5
    // grows by 2 * 2.
    EXPECT_EQ(geometry::createInnerRect(wxRect(0, 0, 20, 20), 4), wxRect(4, 4, 12, 12));
    EXPECT_EQ(geometry::createOuterRect(wxRect(10, 10, 5, 5), 2), wxRect(8, 8, 9, 9));
}

TEST(GeometryTest, AlignRect) {
    const wxRect outer(10, 20, 100, 50);
    // Centred: x = 10 + (100 - 20) / 2 = 50 and y = 20 + (50 - 10) / 2 = 40. The position of the
    // inner rectangle is ignored, one larger than the outer keeps the outer origin, and an odd
    // remainder of 79 is halved down to 39.
    const struct {
        int alignment;
        wxRect inner, expected;
    } cases[] = {
        {wxALIGN_CENTRE, {0, 0, 20, 10}, {50, 40, 20, 10}},
        {wxALIGN_RIGHT | wxALIGN_BOTTOM, {0, 0, 20, 10}, {90, 60, 20, 10}},
        {0, {3, 3, 20, 10}, {10, 20, 20, 10}},
        {wxALIGN_CENTRE, {0, 0, 200, 80}, {10, 20, 200, 80}},
        {wxALIGN_CENTRE_HORIZONTAL, {0, 0, 21, 10}, {49, 20, 21, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::alignRect(outer, c.inner, c.alignment), c.expected) << c.alignment;
}

TEST(GeometryTest, AspectRatios) {
    EXPECT_DOUBLE_EQ(geometry::calcAspectRatio(wxSize(100, 50)), 2.0);
    // A side that is zero or negative gives the ratio 0.0, which the table below treats as no
    // ratio to apply.
    for (const wxSize& s :
         {wxSize(-1, 5), wxSize(5, -1), wxSize(0, 5), wxSize(5, 0), wxSize(-7, 3)})
        EXPECT_EQ(geometry::calcAspectRatio(s), 0.0) << s.x << "x" << s.y;

    // The area is kept, not a side: 100 x 100 at ratio 2 gives sqrt(20000) = 141 and sqrt(5000) =
    // 70, both cut to whole pixels. Sizes without an area come back unchanged, and if a side is
    // cut to 0 both become 0.
    const struct {
        wxSize size;
        double ratio;
        wxSize expected;
    } cases[] = {
        {{100, 50}, 2.0, {100, 50}}, {{100, 100}, 2.0, {141, 70}}, {{0, 100}, 2.0, {0, 100}},
        {{100, 0}, 2.0, {100, 0}},   {{-1, 30}, 2.0, {-1, 30}},    {{40, 30}, 0.0, {40, 30}},
        {{1, 1}, 1000.0, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry::adjustSizeToAspectRatio(c.size, c.ratio), c.expected)
            << c.size.x << "x" << c.size.y << " @ " << c.ratio;
    }
    // The minimum works on the area and not on each side: 100 x 10 = 1000 gives sqrt(2000) = 44 by
    // sqrt(500) = 22, although 44 is below the minimum width.
    EXPECT_EQ(geometry::adjustSizeToAspectRatioWithMinimum(wxSize(10, 10), 2.0, wxSize(100, 10)),
              wxSize(44, 22));
    EXPECT_EQ(geometry::adjustSizeToAspectRatioWithMinimum(wxSize(0, 0), 2.0, wxSize(0, 0)),
              wxSize(0, 0));
}

TEST(GeometryTest, SmallFunctions) {
    EXPECT_TRUE(geometry::isPointLeftOfRectMiddle(wxPoint(14, 0), wxRect(10, 0, 10, 4)));
    // The middle is at 10 + 8 / 2 = 14, and a point exactly on it is not left of it.
    EXPECT_FALSE(geometry::isPointLeftOfRectMiddle(wxPoint(14, 0), wxRect(10, 0, 8, 4)));
    EXPECT_TRUE(geometry::isPointTopOfRectMiddle(wxPoint(0, 1), wxRect(0, 0, 4, 4)));
    EXPECT_DOUBLE_EQ(geometry::calcDistance(wxPoint(0, 0), wxPoint(3, 4)), 5.0);
    EXPECT_EQ(geometry::addRectSize(wxRect(1, 2, 3, 4), wxSize(5, 6)), wxRect(1, 2, 8, 10));
    EXPECT_EQ(geometry::imax({wxPoint(-5, 3), wxPoint(2, -8)}), wxPoint(2, 3));
}

TEST(BoundariesTest, Conventions) {
    Boundaries b(0, 0, 100, -1);
    // Moving the origin keeps the right edge, so the limited width falls from 100 to 90, while the
    // unlimited height stays -1.
    b.moveXY(10, 5);
    EXPECT_EQ(b, wxRect(10, 5, 90, -1));
    EXPECT_TRUE(b.isWidthLimited());
    EXPECT_FALSE(b.isHeightLimited());
    EXPECT_FALSE(b.IsFullySpecified());
    EXPECT_FALSE(Boundaries(0, 0, 0, 10).hasDimension());
    EXPECT_FALSE(Boundaries(-1, 0, 10, 10).hasDimension());
    EXPECT_TRUE(Boundaries(0, 0, 1, 1).hasDimension());
    EXPECT_EQ(Boundaries::NULL_BOUNDARIES, wxRect(0, 0, -1, -1));
    EXPECT_TRUE(b.originate().isOriginAligned());
}

TEST(LayoutValuesTest, ReferencesScopesAndResults) {
    const LayoutReference fromNull(static_cast<PaintedPanel*>(nullptr));
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_EQ(fromNull.getPanel(), nullptr);
    // This pointer is just a recognisable address with no panel behind it, so the calls in this
    // test may store and compare it but must not use the panel.
    auto* fakePanel = reinterpret_cast<PaintedPanel*>(0x10);
    const LayoutReference panel(fakePanel);
    EXPECT_TRUE(panel.hasPanel());
    EXPECT_FALSE(panel.hasPainted());
    EXPECT_EQ(panel.getPainted(), nullptr);
    EXPECT_EQ(panel.getPanel(), fakePanel);

    const PaintedScope empty;
    EXPECT_EQ(empty.getId(), EMPTY_SCOPE_ID);
    EXPECT_EQ(empty.getRect(), wxRect(0, 0, 0, 0));
    EXPECT_EQ(empty, PaintedScope());
    EXPECT_FALSE(empty.isFullySpecified());
    // Equality looks at the owner and the id and ignores the rectangle.
    EXPECT_EQ(PaintedScope(fakePanel, wxRect(0, 0, 1, 1), 5), PaintedScope(fakePanel, wxRect(), 5));
    EXPECT_FALSE(PaintedScope(fakePanel, wxRect(), 5) == PaintedScope(fakePanel, wxRect(), 6));
    EXPECT_TRUE(PaintedScope(fakePanel, wxRect(0, 0, 1, 1), 5).isFullySpecified());

    LayoutResult result;
    EXPECT_TRUE(result.isValid());
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(result.getFullScope().has_value());
    // The full scope is found by its id -10 and not by order, since it is added second here.
    result.addScope(fakePanel, wxRect(1, 1, 2, 2), 7).addScope(fakePanel, wxRect(0, 0, 4, 4), -10);
    ASSERT_TRUE(result.getFullScope().has_value());
    EXPECT_EQ(result.getFullScope()->getRect(), wxRect(0, 0, 4, 4));
    result.setPosition(wxPoint(3, 4));
    result.setOuterBoundaries(Boundaries(0, 0, 10, 20));
    // The client boundaries are the outer size moved to the position of the result.
    EXPECT_EQ(result.getClientBoundaries(), wxRect(3, 4, 10, 20));
}

} // namespace
