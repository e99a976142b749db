/*
 * Runs cleanIncomingText over a table of inputs, once keeping control characters as for imported
 * text and once dropping them as for typed text. Results are compared as hex dumps of their code
 * units, which keeps markers, controls and lone surrogates readable when a case fails.
 */
#include "utils/IncomingText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex(const kastr& text) {
    std::string out;
    for (kachar c : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

struct Case {
    const char* what;
    kastr in;
    kastr keepControls;       ///< the result for imported text
    // Positions count code units of the input, not of the cleaned result; a surrogate replaced by
    // U+FFFD is not listed.
    std::vector<int> dropped; ///< indexes dropped then
    kastr dropControls;       ///< the result for typed or pasted text
};

} // namespace

TEST(IncomingText, DropsMarkersAndNonCharactersAndMendsLoneSurrogates) {
    // Literals are split after a hex escape because the escape would otherwise take in a following
    // hex digit such as b. In the last row the surrogates do not join once the marker between them
    // is gone: each becomes U+FFFD, and only index 1 is reported.
    const Case cases[] = {
        {"plain text stays", u"Anna: hello", u"Anna: hello", {}, u"Anna: hello"},
        {"empty", u"", u"", {}, u""},
        {"timestamp marker", u"a\uF475b", u"ab", {1}, u"ab"},
        {"speaker marker", u"\uF476Anna", u"Anna", {0}, u"Anna"},
        {"non-character FFFE", u"x\uFFFE", u"x", {1}, u"x"},
        {"non-character FFFF", u"\uFFFFx\uFFFF", u"x", {0, 2}, u"x"},
        {"neighbours of the markers stay",
         u"\uF474\uF477\uFFFD\uFFFC",
         u"\uF474\uF477\uFFFD\uFFFC",
         {},
         u"\uF474\uF477\uFFFD\uFFFC"},
        {"tab, line feed and carriage return stay",
         u"a\tb\nc\rd",
         u"a\tb\nc\rd",
         {},
         u"a\tb\nc\rd"},
        {"other controls only for typed text",
         u"a\x01"
         u"b\x1F"
         u"c\x07"
         u"d",
         u"a\x01"
         u"b\x1F"
         u"c\x07"
         u"d",
         {},
         u"abcd"},
        {"DEL and C1 controls stay", u"a\x7F\x85", u"a\x7F\x85", {}, u"a\x7F\x85"},
        {"lone high surrogate",
         u"a\xD83D"
         u"b",
         u"a\uFFFDb",
         {},
         u"a\uFFFDb"},
        {"lone high surrogate at the end", u"a\xD83D", u"a\uFFFD", {}, u"a\uFFFD"},
        {"lone low surrogate",
         u"\xDE00"
         u"a",
         u"\uFFFDa",
         {},
         u"\uFFFDa"},
        {"reversed pair", u"\xDE00\xD83D", u"\uFFFD\uFFFD", {}, u"\uFFFD\uFFFD"},
        {"valid pair stays",
         u"a\xD83D\xDE00"
         u"b",
         u"a\xD83D\xDE00"
         u"b",
         {},
         u"a\xD83D\xDE00"
         u"b"},
        {"pair split by a marker", u"\xD83D\uF475\xDE00", u"\uFFFD\uFFFD", {1}, u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stale 99 shows that the call replaces the list's old content, even when nothing is
        // dropped.
        std::vector<int> dropped{99};
        EXPECT_EQ(hex(cleanIncomingText(c.in, IncomingControls::Keep, &dropped)),
                  hex(c.keepControls));
        EXPECT_EQ(dropped, c.dropped);
        // Without further arguments controls are kept and no index list is needed.
        EXPECT_EQ(hex(cleanIncomingText(c.in)), hex(c.keepControls));
        EXPECT_EQ(hex(cleanIncomingText(c.in, IncomingControls::Drop)), hex(c.dropControls));
    }
    // A NUL is a control like any other.
    const kastr nul{u'a', u'\0', u'b'};
    EXPECT_EQ(cleanIncomingText(nul), nul);
    EXPECT_EQ(cleanIncomingText(nul, IncomingControls::Drop), u"ab");
    // The indexes of dropped controls, for typed text.
    std::vector<int> dropped;
    cleanIncomingText(u"\x02"
                      u"a\uF476\x1B",
                      IncomingControls::Drop, &dropped);
    // The controls stood at 0 and 3 and the marker at 2; the letter at 1 stays.
    EXPECT_EQ(dropped, (std::vector<int>{0, 2, 3}));
}
