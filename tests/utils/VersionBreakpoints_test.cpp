/*
 * Checks that the product version is "kat " followed by VERSION, and that breakpointFor picks the
 * largest entry not above the extent from each ascending table, giving 0 when none fits.
 */
#include "utils/Breakpoints.h"
#include "utils/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(VersionTest, ProductVersionNamesTheVersion) {
    EXPECT_EQ(std::string(PRODUCT_VERSION), std::string("kat ") + VERSION);
}

TEST(BreakpointsTest, ExtentsMapToTheLargestBreakpointNotAboveThem) {
    EXPECT_TRUE(std::is_sorted(HORIZONTAL_BREAKPOINTS.begin(), HORIZONTAL_BREAKPOINTS.end()));
    EXPECT_TRUE(std::is_sorted(VERTICAL_BREAKPOINTS.begin(), VERTICAL_BREAKPOINTS.end()));
    struct Row {
        int extent;
        int horizontal;
        int vertical;
    };
    // Exactly 1200 already takes the horizontal 1200, while 1199 drops to 960; 8000 stays at 7200.
    const Row rows[] = {{1250, 1200, 1080}, {500, 0, 0}, {8000, 7200, 1440}, {1200, 1200, 1080},
                        {1199, 960, 1080},  {-5, 0, 0},  {0, 0, 0},          {1440, 1200, 1440}};
    for (const auto& r : rows) {
        EXPECT_EQ(breakpointFor(HORIZONTAL_BREAKPOINTS, r.extent), r.horizontal) << r.extent;
        EXPECT_EQ(breakpointFor(VERTICAL_BREAKPOINTS, r.extent), r.vertical) << r.extent;
    }
}
