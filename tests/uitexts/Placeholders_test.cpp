/*
 * Runs Placeholders::of over a table of texts and compares all four results of each with the
 * expected ones.
 */
#include "uitexts/Placeholders.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t* text;
    std::vector<std::u16string> conversions;
    // Listed in sorted order, not in text order: "%code2%" stands before "%number%" although its
    // text has them the other way round.
    std::vector<std::u16string> tokens;
    int stray;
    // Also contained in stray: "%x" and "%S" give 2 and 2, while the sign in "100% sure" is
    // followed by a blank and gives 1 and 0.
    int suspicious;
};

TEST(Placeholders, RecognisesBothStylesAndStrayPercents) {
    const Case cases[] = {
        {u"No placeholder", {}, {}, 0, 0},
        {u"%d of %d words", {u"%d", u"%d"}, {}, 0, 0},
        {u"The file %ls can't be opened", {u"%ls"}, {}, 0, 0},
        {u"Add all %i", {u"%i"}, {}, 0, 0},
        {u"The shortcut %s is already used for ‘%ls’. ", {u"%s", u"%ls"}, {}, 0, 0},
        // A token that starts like a conversion is still a token.
        {u"In \"%dialog%\" %number% times", {}, {u"%dialog%", u"%number%"}, 0, 0},
        {u"\"%code1%\" overlaps %number% times with \"%code2%\"",
         {},
         {u"%code1%", u"%code2%", u"%number%"},
         0,
         0},
        {u"%code% and %code% again", {}, {u"%code%", u"%code%"}, 0, 0},
        {u"%s %d%%", {u"%s", u"%d"}, {}, 0, 0},
        {u"100% sure", {}, {}, 1, 0},
        {u"Trailing %", {}, {}, 1, 0},
        {u"Typo %x and %S", {}, {}, 2, 2},
        // Two-letter names are no tokens: "%ab%" reads as a stray sign, then text.
        {u"%ab% here", {}, {}, 2, 1},
    };
    for (const Case& c : cases) {
        // Names the text in a failure message, since all cases share the same checks.
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        Placeholders p = Placeholders::of(c.text);
        EXPECT_EQ(p.conversions, c.conversions);
        EXPECT_EQ(p.tokens, c.tokens);
        EXPECT_EQ(p.strayPercents, c.stray);
        EXPECT_EQ(p.suspiciousPercents, c.suspicious);
    }
}

} // namespace
