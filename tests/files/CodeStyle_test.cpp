/*
 * Builds CodeStyle objects from a colour number and a list of coordinate parts and checks the
 * names derived from them, as well as their order. The colour alone decides the border, background
 * and text names, while the coordinate decides the id and the indent.
 */
#include "files/CodeStyle.h"

#include <gtest/gtest.h>

TEST(CodeStyle, NamesFromColourAndCoordinate) {
    struct Case {
        int colour;
        std::vector<int> coordinate;
        // The indent level is the number of coordinate parts less one: {1, 4, 2} has three parts
        // and gives indent-level2.
        const char *coord, *id, *border, *background, *text, *indent;
    } cases[] = {
        {3, {2}, "2", "c_2", "bc3", "bgc3", "tc3", "indent-level0"},
        {12, {1, 4, 2}, "1-4-2", "c_1_4_2", "bc12", "bgc12", "tc12", "indent-level2"},
        {-1, {10, 1}, "10-1", "c_10_1", "bc-1", "bgc-1", "tc-1", "indent-level1"},
    };
    for (const Case& c : cases) {
        CodeStyle s(c.colour, c.coordinate);
        EXPECT_EQ(s.getCoordinate(), c.coord);
        EXPECT_EQ(s.getCodeId(), c.id);
        EXPECT_EQ(s.getBorderStyle(), c.border);
        EXPECT_EQ(s.getBackgroundStyle(), c.background);
        EXPECT_EQ(s.getTextStyle(), c.text);
        EXPECT_EQ(s.getIndentStyle(), c.indent);
    }
    // Without a coordinate the id falls back to c_0, and the indent stays at 0 instead of dropping
    // to -1.
    CodeStyle none;
    EXPECT_EQ(none.getCoordinate(), "");
    EXPECT_EQ(none.getCodeId(), "c_0");
    EXPECT_EQ(none.getBorderStyle(), "bc0");
    EXPECT_EQ(none.getBackgroundStyle(), "bgc0");
    EXPECT_EQ(none.getTextStyle(), "tc0");
    EXPECT_EQ(none.getIndentStyle(), "indent-level0");
}

TEST(CodeStyle, SameColourSharesClassesNotIdsAndOrderIsByteWise) {
    CodeStyle a(5, {1, 10}), b(5, {1, 2});
    EXPECT_EQ(a.getBorderStyle(), b.getBorderStyle());
    EXPECT_EQ(a.getTextStyle(), b.getTextStyle());
    EXPECT_NE(a.getCodeId(), b.getCodeId());
    // By number 2 would come before 10, but the ids are compared as text, where the fifth
    // character decides: '1' is less than '2'.
    EXPECT_TRUE(a < b); // "c_1_10" < "c_1_2"
    EXPECT_FALSE(b < a);
}
