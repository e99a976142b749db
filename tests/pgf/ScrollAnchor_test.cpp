// The choice of the scroll anchor and the position that puts it back in place; pure functions
// of the canvas unit, run without a display.
#include "pgf/KaCanvas.h"

#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ScrollAnchorTest, ElementScopesWinOverNearerPanelAndSizerScopes) {
    Painted element;
    Painted other;
    PaintedBoxSizer sizer(1, wxVERTICAL);
    PaintedPanel panel;
    const wxPoint p(0, 400);
    const std::vector<PaintedScope> scopes = {
        PaintedScope(&sizer, wxRect(0, 395, 10, 10), FULL_SCOPE_ID),
        PaintedScope(&panel, wxRect(0, 398, 4, 4), FULL_SCOPE_ID),
        PaintedScope(&element, wxRect(200, 700, 10, 10), FULL_SCOPE_ID),
        PaintedScope(&other, wxRect(100, 600, 10, 10), 5002),
    };
    const PaintedScope* chosen = selectScrollAnchor(scopes, p);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getReference().getPainted(), &other) << "the nearest element scope";

    const std::vector<PaintedScope> containers(scopes.begin(), scopes.begin() + 2);
    EXPECT_EQ(selectScrollAnchor(containers, p), &containers[1])
        << "among panel and sizer scopes the nearest";
    EXPECT_EQ(selectScrollAnchor({}, p), nullptr);
}

TEST(ScrollAnchorTest, EqualDistancesKeepTheFirst) {
    Painted a;
    Painted b;
    // Centres (5, 395) and (5, 405) lie equally far from (5, 400); halves truncate toward 0.
    const std::vector<PaintedScope> scopes = {
        PaintedScope(&a, wxRect(0, 390, 11, 11), FULL_SCOPE_ID),
        PaintedScope(&b, wxRect(0, 400, 11, 11), FULL_SCOPE_ID),
    };
    EXPECT_EQ(selectScrollAnchor(scopes, wxPoint(5, 400)), &scopes[0]);
    const std::vector<PaintedScope> reversed = {scopes[1], scopes[0]};
    EXPECT_EQ(selectScrollAnchor(reversed, wxPoint(5, 400)), &reversed[0]);
}

TEST(ScrollAnchorTest, RecommendedPositionFollowsTheAnchorWithinTheRange) {
    const wxSize view(300, 200);
    const struct {
        wxRect found;
        double ratioX, ratioY;
        wxSize scroll;
        wxPoint current;
        wxPoint expected;
    } cases[] = {
        // 10 px of an anchor of height 20 above the view, moved down by 100 px.
        {wxRect(0, 490, 100, 20), 0.0, -0.5, wxSize(300, 2000), wxPoint(0, 400), wxPoint(0, 500)},
        // Beyond the last full view: the last full view.
        {wxRect(0, 1950, 100, 20), 0.0, -0.5, wxSize(300, 2000), wxPoint(0, 400), wxPoint(0, 1800)},
        // The anchor now above the content's start: never before it.
        {wxRect(0, 10, 100, 20), 0.0, 2.0, wxSize(300, 2000), wxPoint(0, 400), wxPoint(0, 0)},
        // Horizontal too, truncated toward zero.
        {wxRect(310, 0, 30, 10), -1.5, 0.0, wxSize(1000, 200), wxPoint(0, 0), wxPoint(355, 0)},
        // An anchor without height keeps the current vertical position.
        {wxRect(0, 700, 100, 0), 0.0, 0.0, wxSize(300, 2000), wxPoint(0, 400), wxPoint(0, 400)},
        // Content shorter than the view.
        {wxRect(0, 50, 100, 20), 0.0, -1.0, wxSize(300, 200), wxPoint(0, 0), wxPoint(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recommendScrollPosition(c.found, c.ratioX, c.ratioY, c.scroll, view, c.current),
                  c.expected)
            << c.found.y << " " << c.ratioY;
}

} // namespace
