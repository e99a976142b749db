/*
 * Pins down how UTF-16 text and its style ranges become RTF. Tables of inputs and exact outputs
 * check the escaping and the style toggles; a randomized test then compares `escape` and
 * `appendEscaped` with a simple reference loop. The last test joins `buildBody` to `wrapDocument`
 * and checks the frame around the body.
 */
#include "clipboard/ClipboardRtfWriter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct EscapeCase {
    const char* name;
    // Held as a string object, so that a case can carry a NUL or half of a surrogate pair.
    kastr text;
    std::string expected;
};

// Plain numbers in code units, not checked against the text: a case may start below 0 or reach
// past the end.
struct StyleRange {
    int style;
    int start;
    int length;
};

struct BodyCase {
    const char* name;
    kastr text;
    std::vector<StyleRange> styles;
    std::string expected;
};

StyleList stylesOf(const std::vector<StyleRange>& ranges) {
    StyleList list;
    for (const StyleRange& r : ranges) {
        // Built with the setters: the constructor would clip a negative start.
        Range range;
        range.setStart(r.start);
        range.setLength(r.length);
        // Adds to the ranges already held for this style, so a second entry of one style joins the
        // first.
        std::vector<Range> all = list.getStyleRanges(r.style);
        all.push_back(range);
        list.setStyleRanges(r.style, all);
    }
    return list;
}

} // namespace

TEST(ClipboardRtfWriterTest, EscapesEveryCodeUnit) {
    const std::vector<EscapeCase> cases = {
        {"letters stay", u"Plain text 123.", "Plain text 123."},
        {"braces and backslash", u"a{b}c\\d", "a\\{b\\}c\\\\d"},
        {"CR LF is one line break", u"x\r\ny", "x\\line\ny"},
        {"tab", u"a\tb", "a\\tab b"},
        {"paragraph separator", u"a\u2029b", "a\\par\nb"},
        {"other control characters are dropped", kastr(u"a\u0001\u001fb\u0000c", 6), "abc"},
        {"DEL is kept", u"\u007f", "\x7f"},
        {"a umlaut", u"\u00e4", "\\u228?"},
        {"first unit above ASCII", u"\u0080", "\\u128?"},
        {"euro sign", u"\u20ac", "\\u8364?"},
        {"largest positive number", u"\u7fff", "\\u32767?"},
        {"smallest negative number", u"\u8000", "\\u-32768?"},
        {"a timestamp marker is left out", u"a\uF475b", "ab"},
        {"a speaker marker is left out", u"\uF476a", "a"},
        {"U+FFFF", u"\uffff", "\\u-1?"},
        {"a surrogate pair is two escapes", u"\U0001F600", "\\u-10179?\\u-8704?"},
        {"a lone high surrogate", kastr(1, char16_t(0xD800)), "\\u-10240?"},
        {"a lone low surrogate before a letter", kastr{char16_t(0xDFFF), u'a'}, "\\u-8193?a"},
        {"empty", u"", ""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardRtfWriter::escape(c.text), c.expected);
    }
}

namespace {

/// The escaping one code unit at a time, as the writer did before it wrote plain runs at once.
std::string escapeOneByOne(const kastr& text) {
    std::string out;
    for (const char16_t c : text) {
        // The order of the tests matters: tab and line feed must be caught before the test that
        // drops units below 0x20, and the backslash and braces before the one that copies ASCII.
        if (c == u'\t')
            out += "\\tab ";
        else if (c == u'\n')
            out += "\\line\n";
        else if (c == u'\\' || c == u'{' || c == u'}')
            out += std::string("\\") + static_cast<char>(c);
        else if (c == u'\u2029')
            out += "\\par\n";
        else if (c < 0x20 || c == u'\uF475' || c == u'\uF476')
            continue;
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "\\u" + std::to_string(c < 0x8000 ? int(c) : int(c) - 0x10000) + "?";
    }
    return out;
}

} // namespace

// Random texts of plain runs of every length between escaped units (at the start, at the end,
// side by side) escape as one unit at a time does.
TEST(ClipboardRtfWriterTest, PlainRunsEscapeAsOneUnitAtATime) {
    // 0x01, 0x1f and 0xf476 write nothing, so the runs on both sides of them meet in the output;
    // 0x7f is copied as it is.
    const char16_t specials[] = {u'\t', u'\n', u'\\', u'{',   u'}',   u'\u2029', 0x01,  0x1f,
                                 0x7f,  0x80,  0xe4,  0x20ac, 0xd800, 0xf476,    0xffff};
    // A fixed seed gives the same texts on each run, so a failing round can be repeated.
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        kastr text;
        const int parts = static_cast<int>(random() % 8);
        for (int i = 0; i < parts; ++i) {
            // Empty in at least one case of five, which puts escaped units side by side. The
            // characters span 0x20 to 0x7e, so a backslash or brace can also turn up inside a run.
            const int plain = static_cast<int>(random() % 5 == 0 ? 0 : random() % 40);
            for (int k = 0; k < plain; ++k)
                text += static_cast<char16_t>(0x20 + random() % 0x5f);
            const int escaped = static_cast<int>(random() % 3);
            for (int k = 0; k < escaped; ++k)
                text += specials[random() % std::size(specials)];
        }
        SCOPED_TRACE(round);
        ASSERT_EQ(ClipboardRtfWriter::escape(text), escapeOneByOne(text));
        // Starts with a brace to show that appending keeps what is there and does not escape it.
        std::string appended = "{";
        ClipboardRtfWriter::appendEscaped(appended, text.data(), text.data() + text.size());
        ASSERT_EQ(appended, "{" + escapeOneByOne(text));
    }
}

TEST(ClipboardRtfWriterTest, WritesStyleTogglesAtTheirPositions) {
    // Positions count units of the source text, not of the escaped output. Ranges are cut to the
    // text: start -2 with length 4 covers 0 to 2. Start 2 with length 2147483647 has an end beyond
    // a 32-bit int and must still cover 2 to 5. Toggles at one position follow the order of the
    // style numbers, even where a case lists them backwards.
    const std::vector<BodyCase> cases = {
        {"no styles", u"abcde", {}, "abcde"},
        {"bold inside", u"abcde", {{1, 1, 2}}, "a\\b bc\\b0 de"},
        {"off before on at one position",
         u"abcde",
         {{1, 0, 2}, {2, 2, 2}},
         "\\b ab\\b0 \\i cd\\i0 e"},
        {"a later style ending where an earlier one starts",
         u"abcde",
         {{16, 0, 2}, {1, 2, 3}},
         "\\cf1 ab\\cf0 \\b cde\\b0 "},
        {"the five styles in their order",
         u"abc",
         {{16, 1, 1}, {8, 1, 1}, {4, 1, 1}, {2, 1, 1}, {1, 1, 1}},
         "a\\b \\i \\ul \\strike \\cf1 b\\b0 \\i0 \\ulnone \\strike0 \\cf0 c"},
        {"a range past the end is cut at the end", u"abcde", {{4, 3, 10}}, "abc\\ul de\\ulnone "},
        {"a range before the start is cut at 0",
         u"abcde",
         {{8, -2, 4}},
         "\\strike ab\\strike0 cde"},
        {"a range wholly beyond the text writes nothing", u"abcde", {{1, 7, 3}}, "abcde"},
        {"a range near the top of the int range", u"abcde", {{1, 2, 2147483647}}, "ab\\b cde\\b0 "},
        {"styled text is escaped", u"{\u00e4}", {{2, 0, 3}}, "\\i \\{\\u228?\\}\\i0 "},
        {"empty text", u"", {{1, 0, 3}}, ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardRtfWriter::buildBody(c.text, stylesOf(c.styles)), c.expected);
    }
}

TEST(ClipboardRtfWriterTest, EmptyBodyStillGetsTheWholeFrame) {
    // Colour 0 is the empty entry before the first semicolon, so the `\cf1` of style 16 picks the
    // colour defined after it.
    EXPECT_EQ(ClipboardRtfWriter::wrapDocument(""),
              "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n"
              "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n"
              "{\\colortbl ;\\red0\\green128\\blue192;}\n"
              "\\f0\\fs24 \n}");
    const std::string body = ClipboardRtfWriter::buildBody(u"x", {});
    const std::string document = ClipboardRtfWriter::wrapDocument(body);
    // The blank before `x` ends the control word `\fs24` and is not part of the text.
    EXPECT_EQ(document.substr(document.size() - 4), " x\n}");
}
