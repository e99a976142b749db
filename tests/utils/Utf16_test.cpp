#include "utils/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Encoding a code point and reading it back: one unit in the basic plane (a surrogate code
// point as it is), a pair above it, U+FFFD beyond U+10FFFF.
TEST(Utf16Test, AppendWritesOneUnitOrAPair) {
    struct Case {
        char32_t cp;
        std::u16string units;
    };
    const Case cases[] = {
        {U'a', u"a"},
        {0xFFFF, u"\uFFFF"},
        {0xD800, std::u16string(1, char16_t(0xD800))},
        {0x10000, u"\U00010000"},
        {0x1F600, u"\U0001F600"},
        {0x10FFFF, u"\U0010FFFF"},
        {0x110000, u"\uFFFD"},
        {0xFFFFFFFF, u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.cp));
        std::u16string out = u"x";
        Utf16::append(out, c.cp);
        EXPECT_EQ(out, u"x" + c.units);
    }
}

// Walking a text by code points: pairs come whole, a lone half of either kind (also at the
// end, or a low half before a high one) becomes U+FFFD and takes one unit.
TEST(Utf16Test, NextCodePointKeepsPairsAndReplacesLoneHalves) {
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<char32_t> cps;
    };
    const Case cases[] = {
        {"plain", u"ab", {U'a', U'b'}},
        {"pair", std::u16string{u'a', high, low, u'b'}, {U'a', 0x1F600, U'b'}},
        {"lone high before a letter", std::u16string{high, u'a'}, {0xFFFD, U'a'}},
        {"lone high at the end", std::u16string{u'a', high}, {U'a', 0xFFFD}},
        {"lone low", std::u16string{low, u'a'}, {0xFFFD, U'a'}},
        {"low before high", std::u16string{low, high}, {0xFFFD, 0xFFFD}},
        {"two highs then a low", std::u16string{high, high, low}, {0xFFFD, 0x1F600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char32_t> cps;
        for (std::size_t i = 0; i < c.text.size();)
            cps.push_back(Utf16::nextCodePoint(c.text, i));
        EXPECT_EQ(cps, c.cps);
    }
}

// Code points that may stand in text: everything up to U+10FFFF but the surrogate range.
TEST(Utf16Test, ScalarValuesLeaveOutSurrogatesAndValuesBeyondTheLastPlane) {
    const std::pair<char32_t, bool> cases[] = {
        {0, true},        {0xD7FF, true},    {0xD800, false},     {0xDBFF, false},
        {0xDC00, false},  {0xDFFF, false},   {0xE000, true},      {0xFFFF, true},
        {0x10FFFF, true}, {0x110000, false}, {0xFFFFFFFF, false},
    };
    for (const auto& [cp, scalar] : cases)
        EXPECT_EQ(Utf16::isScalarValue(cp), scalar) << static_cast<unsigned>(cp);
}
