/*
 * Lays out one drop-indicator line at three sizes, compares its position and exposed line scope
 * with the styles each time, then clones it to check that the copy owns a separate scope.
 */
#include "dnd/PaintedLineDropIndicator.h"

#include "pgf/LayoutResult.h"
#include "pgf/PGFItemType.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Laid out alone at a point, the line has exactly the absolute size its styles give, and its
/// line scope covers it.
TEST(PaintedLineDropIndicatorTest, TakesTheAbsoluteSizeAtThePointAndExposesItsLineScope) {
    PaintedLineDropIndicator line;
    EXPECT_TRUE(line.matchesExactType(PGFItemType::PAINTED_LINE_DROP_INDICATOR));
    EXPECT_TRUE(line.matchesType(pgfBits(PGFItemType::PAINTED)));
    EXPECT_EQ(line.getMaxExposedScopeCount(), 2);
    // All sizes go through the same object, so the second and third pass also show that a forced
    // layout replaces the earlier size.
    for (const wxSize size : {wxSize(120, 4), wxSize(3, 2), wxSize(299, 1)}) {
        line.getStyles()->setAbsoluteWidth(size.x).setAbsoluteHeight(size.y);
        // wxDefaultSize is (-1, -1): the boundaries give only the point, so 120 by 4 can come only
        // from the styles.
        const Boundaries at(wxPoint(10, 20), wxDefaultSize);
        const LayoutResult result =
            line.layout(1.0, ElementStyle::normal, nullptr, at, at, LayoutMode::Force);
        EXPECT_EQ(result.getPosition(), wxPoint(10, 20));
        int lineScopes = 0;
        for (const PaintedScope& scope : result.getScopes()) {
            if (scope.getId() != PaintedLineDropIndicator::LINE_SCOPE)
                continue;
            ++lineScopes;
            // The scope's rectangle is relative to the element, hence (0, 0) although the line
            // stands at (10, 20).
            EXPECT_EQ(scope.getRect(), wxRect(wxPoint(0, 0), size));
        }
        EXPECT_EQ(lineScopes, 1);
        ASSERT_NE(line.getLineScope(), nullptr);
        EXPECT_EQ(line.getLineScope()->getRect().GetSize(), size);
    }

    const std::unique_ptr<PaintedLineDropIndicator> copy(line.clone());
    EXPECT_TRUE(copy->matchesExactType(PGFItemType::PAINTED_LINE_DROP_INDICATOR));
    ASSERT_NE(copy->getLineScope(), nullptr);
    EXPECT_NE(copy->getLineScope(), line.getLineScope()) << "the copy has its own scope";
}

} // namespace
