/*
 * Fixes how the RTF parser turns source bytes into a KaDocument. Most of the behaviour sits in one
 * table of inputs with the expected KaDocument::toString(), which parsed() returns, or nullopt
 * when the parse fails. Tests that need more than that string, such as the values in a document
 * comment or the depth of saved commands, call parseRtf on a document of their own. The remaining
 * tests feed long or deeply nested input, to show that the parser ends with a result or a failure
 * instead of exhausting the stack.
 */
#include "RtfTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rtftest;
using ka::rtf::KaDocument;
using ka::rtf::parser::parseRtf;

namespace {

// An empty optional equals only another empty optional, so a parse that succeeds without giving
// any text does not pass for a failure.
const std::optional<std::string> FAILS = std::nullopt;

// One row of the table. The input is built from a C string, so a zero byte cannot be written raw
// in a row; it would cut the input short there.
struct Case {
    const char* name;
    std::string rtf;
    std::optional<std::string> expected; ///< KaDocument::toString; nullopt: the parse fails
};

// Result of \par, \sect and a backslash before a line break. \line and \trowd give "\n" instead,
// so the two kinds of break must not be mixed up in expected texts.
const std::string RTF_GRAMMAR_PAR = "\u2029";

// Expected values often join several te() with equal formatting: when a group ends after text, the
// restored commands open a new element, so {\rtf1{\titlepg x}y} gives te("x") + te("y"). A skipped
// destination drops its own text and that of groups directly inside it, but text two groups deep
// is kept: {\*\foo x{y{z}}} leaves "z". This is why a field result survives only with an extra
// pair of braces around it.
std::vector<Case> cases() {
    return {
        // --- basics ---
        {"rtf word with its delimiter", R"({\rtf1 Hello})", te("Hello")},
        {"two spaces: the second is text", R"({\rtf1  Hello})", te(" Hello")},
        {"bytes after the outermost group are skipped", R"({\rtf1 x}}{junk)", te("x")},
        {"unknown control words change nothing", R"({\rtf1\ansi\deff0\nouicompat\viewkind4 x})",
         te("x")},
        // --- special characters and control symbols ---
        {"par sect line tab", R"({\rtf1 a\par b\sect c\line d\tab e\trowd f})",
         te("a" + RTF_GRAMMAR_PAR + "b" + RTF_GRAMMAR_PAR + "c\nd\te\nf")},
        {"special character with parameter", R"({\rtf1 a\par0 b})",
         te("a" + RTF_GRAMMAR_PAR + "b")},
        {"pard and tabs are control words", R"({\rtf1 \pard\tabs x})", te("x")},
        {"quotes dashes bullet spaces",
         R"({\rtf1 \lquote\rquote\ldblquote\rdblquote\emdash\endash\bullet\enspace\emspace\qmspace})",
         te("\u2018\u2019\u201C\u201D\u2014\u2013\u2022\u2002\u2003\u2005")},
        {"control symbols", R"({\rtf1 a\~b\_c\-d\|e\:f\\\{\}})", te("a\u00A0b\u2011cdef\\{}")},
        {"backslash newline ends a paragraph", "{\\rtf1 a\\\nb\\\rc}",
         te("a" + RTF_GRAMMAR_PAR + "b" + RTF_GRAMMAR_PAR + "c")},
        {"control bytes dropped, tab kept", "{\\rtf1 a\r\nb\x01\x7F\tc}", te("ab\tc")},
        // --- Unicode escapes and their fallback ---
        {"fallback skipped", R"({\rtf1 \u8364?x})", te("\u20ACx")},
        {"uc0 keeps the fallback", R"({\rtf1\uc0 \u8364?x})", te("\u20AC?x")},
        {"skip ends at a brace", R"({\rtf1{\u8364}x})", te("\u20AC") + te("x")},
        {"uc2 with one hex escape and a brace", R"({\rtf1{\uc2 \u8364\'80}y})",
         te("\u20AC") + te("y")},
        {"white space passed over", "{\\rtf1 \\u8364 \n?x}", te("\u20ACx")},
        {"negative number wraps", R"({\rtf1 \u-3913?})", te("\uF0B7")},
        {"u without digits is code 1", "{\\rtf1 \\u ?x}", te("\x01x")},
        {"surrogate pair with uc0 and uc1 between its halves",
         R"({\rtf1 \u-10179\'3f\uc0\u-8704\uc1 x})", te("\U0001F600x")},
        {"surrogate pair under uc2", R"({\rtf1\uc2 \u55357\'3f\'3f\u56832\'3f\'3fx})",
         te("\U0001F600x")},
        {"unpaired high surrogate", R"({\rtf1\uc0 \u55357\u65})", te("\uFFFDA")},
        {"lone low surrogate", R"({\rtf1\uc0 \u56832})", te("\uFFFD")},
        {"a high surrogate pairs only with the escape right after it",
         R"({\rtf1\uc0 A\u-10179 xyz\u-8704 B})", te("A\uFFFDxyz\uFFFDB")},
        {"the fallback between the halves is no text", R"({\rtf1 A\u-10179?\u-8704?B})",
         te("A\U0001F600B")},
        {"a lone high surrogate at the end", R"({\rtf1\uc0 A\u-10179})", te("A\uFFFD")},
        {"a high surrogate before a paragraph end", R"({\rtf1\uc0 A\u-10179\par B})",
         te("A\uFFFD" + RTF_GRAMMAR_PAR + "B")},
        {"a high surrogate at its group's end", R"({\rtf1\uc0 {A\u-10179}\u-8704 B})",
         te("A\uFFFD") + te("\uFFFDB")},
        {"values outside the range", R"({\rtf1\uc0 \u65536 \u-32769 \u70000 x})",
         te("\uFFFD\uFFFD\uFFFDx")},
        {"a value outside the range after a high surrogate", R"({\rtf1\uc0 \u55357\u65601 x})",
         te("\uFFFD\uFFFDx")},
        {"uc scoped by its group", R"({\rtf1{\uc0 \u8364?}\u8364?})", te("\u20AC?") + te("\u20AC")},
        {"escapes without fallback under uc1", R"({\rtf1\uc1\u1055\u1088\u1080?x})",
         te("\u041F\u0440\u0438x")},
        {"a hex escape and a special character are one unit each",
         R"({\rtf1\uc2 \u8364\'80\emdash y\uc1\u8364\rquote z})", te("\u20ACy\u20ACz")},
        {"a skip count larger than what follows ends at the group's end",
         R"({\rtf1{\uc3\u1234 x}{\b next}y})", te("\u04D2") + te("next", "bold ") + te("y")},
        // --- code pages ---
        {"cp1252 escapes", R"({\rtf1\ansi\ansicpg1252 \'e9\'E9\'80})", te("\u00E9\u00E9\u20AC")},
        {"cp1251 through the font charset",
         R"({\rtf1{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'cf\'f0\'e8})", te("\u041F\u0440\u0438")},
        {"cp932 with a lead byte", R"({\rtf1{\fonttbl{\f1\fcharset128 Mincho;}}\f1 \'82\'a0})",
         te("\u3042")},
        {"cpg wins over the charset", R"({\rtf1{\fonttbl{\f0\fcharset0\cpg1251 X;}}\f0 \'e0})",
         te("\u0430")},
        {"later fcharset kept", R"({\rtf1{\fonttbl{\f0\fcharset204\fcharset0 X;}}\f0 \'e0})",
         te("\u00E0")},
        {"first entry of a number wins",
         R"({\rtf1{\fonttbl{\f1\fcharset204 A;}{\f1\fcharset0 B;}}\f1 \'e0})", te("\u0430")},
        {"unknown font decodes as windows-1252", R"({\rtf1\f7 \'e9})", te("\u00E9")},
        {"symbol charset decodes as windows-1252",
         R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}}\f0 \'e9})", te("\u00E9")},
        {"hex 00 gives nothing", R"({\rtf1 a\'00b})", te("ab")},
        {"font scoped by its group",
         R"({\rtf1{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\f0{\f1 \'e0}\'e0})",
         te("\u0430") + te("\u00E0")},
        {"ansicpg and deff change no code page", R"({\rtf1\ansicpg1251\deff0 \'e0})", te("\u00E0")},
        // --- raw 8-bit text ---
        {"raw cp1252 byte", "{\\rtf1 caf\xE9}", te("caf\u00E9")},
        {"raw 0x80 is the euro sign", "{\\rtf1 \x80\x93}", te("\u20AC\u201C")},
        {"raw UTF-8 without ansicpg", "{\\rtf1 caf\xC3\xA9 \xF0\x9F\x98\x80}",
         te("caf\u00E9 \U0001F600")},
        {"raw bytes with ansicpg follow the code page", "{\\rtf1\\ansi\\ansicpg1252 \xC3\xA9}",
         te("\u00C3\u00A9")},
        {"raw bytes in a cp1251 font",
         "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 A;}}\\f0 \xCF}", te("\u041F")},
        {"raw letter byte joins a control word", "{\\rtf1 \\b\xE9 x}", te("x")},
        // --- formatting and groups ---
        {"bold in a group", R"({\rtf1 {\b bold} x})", te("bold", "bold ") + te(" x")},
        {"nested formatting", R"({\rtf1{\b a{\i b}c}d})",
         te("a", "bold ") + te("b", "bold italic ") + te("c", "bold ") + te("d")},
        {"b0 stops bold", R"({\rtf1\b a\b0 b})", te("a", "bold ") + te("b")},
        {"b- has parameter 1 and the minus is text", R"({\rtf1\b-x})", te("-x", "bold ")},
        {"underline styles and ulnone", R"({\rtf1\ulwave a\ulnone b\strike c\strike0 d\plain e})",
         te("a", "underline ") + te("b") + te("c", "UNDEFINED ") + te("d") + te("e", "reset ")},
        {"upper-case B is no bold", R"({\rtf1\B x})", te("x")},
        {"signed number beyond the range is text", R"({\rtf1\b-4294967296 x})",
         te("-4294967296 x", "bold ")},
        // --- skipped destinations ---
        {"star destination one and two groups deep", R"({\rtf1{\*\foo x{y{z}}}w})",
         te("z") + te("w")},
        {"pict and field drop their own text", R"({\rtf1{\pict 0a0b}{\field x}y})", te("y")},
        {"field result one group deep dropped",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "u"}{\fldrslt link}} x})", te(" x")},
        {"field result two groups deep kept",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "u"}{\fldrslt{link}}} x})", te("link") + te(" x")},
        {"destination word followed by a letter", R"({\rtf1{\titlepg x}y})", te("x") + te("y")},
        {"binary data skipped", "{\\rtf1 a{\\*\\blipuid\\bin3 {}\\} b}", te("a") + te(" b")},
        {"negative binary count skips nothing", R"({\rtf1 \bin-5 x})", te("x")},
        // --- font tables ---
        {"font table braced with CR LF between entries",
         "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}\r\n{\\f1\\fcharset204 Arial "
         "Cyr;}}\\f1 \\'e0}",
         te("\u0430")},
        {"font table with spaces between entries",
         R"({\rtf1{\fonttbl{\f0 A;} {\f1\fcharset204 B;}}\f1 \'e0})", te("\u0430")},
        {"line break right after fonttbl",
         "{\\rtf1{\\fonttbl\r\n{\\f0\\fcharset204 A;}}\\f0 \\'e0}", te("\u0430")},
        {"unbraced font table", R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}x})",
         te("x")},
        {"theme font word", R"({\rtf1{\fonttbl{\flomajor\f31500\fcharset204 Times;}}\f31500 \'e0})",
         te("\u0430")},
        {"alternative name skipped",
         R"({\rtf1{\fonttbl{\f0\fcharset204{\*\falt Arial} Times;}}\f0 \'e0})", te("\u0430")},
        {"entry without a name ends the table", R"({\rtf1{\fonttbl{\f0 A;}{\f1;}}x})",
         te(";") + te("x")},
        {"font table without entries is read as content", R"({\rtf1{\fonttbl Arial;}x})",
         te("Arial;") + te("x")},
        // --- failures ---
        {"empty input", "", FAILS},
        {"leading space", R"( {\rtf1 x})", FAILS},
        {"leading BOM", "\xEF\xBB\xBF{\\rtf1 x}", FAILS},
        {"empty group", "{}", FAILS},
        {"unclosed group", R"({\rtf1 x)", FAILS},
        {"unclosed inner group", R"({\rtf1 {x})", FAILS},
        {"eleven digits", R"({\rtf1\b12345678901 x})", FAILS},
        {"unsigned ten digits beyond the range", R"({\rtf1\b4294967296 x})", FAILS},
        {"apostrophe without hex digits", R"({\rtf1 \'4g})", FAILS},
        {"backslash digit", R"({\rtf1 \1})", FAILS},
        {"backslash space", R"({\rtf1 \ x})", FAILS},
        {"backslash at the end", "{\\rtf1 x\\", FAILS},
        {"misplaced star", R"({\rtf1 a\*b})", FAILS},
        {"space before the star destination", R"({\rtf1{ \*\foo x}})", FAILS},
        {"binary data beyond the end", "{\\rtf1 \\bin2147483647 ab}", FAILS},
    };
}

} // namespace

// One loop covers the whole table, so the row's name is the only hint at which case failed. EXPECT
// lets the rows after a failure run too.
TEST(RtfGrammarTest, CasesParseToTheExpectedModel) {
    for (const Case& c : cases())
        EXPECT_EQ(parsed(c.rtf), c.expected) << c.name;
}

TEST(RtfGrammarTest, DocumentCommentValues) {
    // A format starts after "TS:" and ends at a space, a brace or the speaker list marker, but not
    // at a line break, so in that row the marker and the names become part of the format. The
    // speaker list is what stands between its two markers; a "#" among the names leaves it empty.
    // A comment behind \* is skipped completely, and the later of two formats replaces the
    // earlier.
    struct HeaderCase {
        const char* name;
        std::string rtf;
        std::string text;
        std::string tsFormat;
        std::string speakers;
    } cases[] = {
        {"braced comment with both values",
         R"({\rtf1{\info{\doccomm TS:[h:mm:ss] #SPEAKER_LIST_START#Anna,Ben#SPEAKER_LIST_END#}}x})",
         "x", "[h:mm:ss]", "Anna,Ben"},
        {"comment without braces", R"({\rtf1{\info\doccomm TS:hh}x})", "x", "hh", ""},
        {"skipped comment", R"({\rtf1{\info{\*\doccomm TS:x}}y})", "y", "", ""},
        {"empty values",
         R"({\rtf1{\info{\doccomm TS:}{\doccomm #SPEAKER_LIST_START##SPEAKER_LIST_END#}}x})", "x",
         "", ""},
        {"line breaks between info items",
         "{\\rtf1{\\info\r\n{\\title T}\r\n{\\doccomm TS:a}\r\n{\\author B}}x}", "x", "a", ""},
        {"free text after a value", R"({\rtf1{\info{\doccomm TS:a free text}}x})", "x", "a", ""},
        {"line break after a format takes the rest",
         "{\\rtf1{\\info{\\doccomm TS:a\r\n#SPEAKER_LIST_START#A#SPEAKER_LIST_END#}}x}", "x",
         "a\r\n#SPEAKER_LIST_START#A#SPEAKER_LIST_END#", ""},
        {"later comment replaces the format", R"({\rtf1{\info{\doccomm TS:a}{\doccomm TS:b}}x})",
         "x", "b", ""},
        {"hash inside the speaker list",
         R"({\rtf1{\info{\doccomm #SPEAKER_LIST_START#A#B#SPEAKER_LIST_END#}}x})", "x", "", ""},
        {"info with only skipped destinations",
         R"({\rtf1{\info{\title T}{\author A}{\company C}{\creatim\yr2024}}x})", "x", "", ""},
        {"info text two groups deep reaches the text", R"({\rtf1{\info{\upr{\title T}{deep}}}x})",
         "deepx", "", ""},
    };
    for (const auto& c : cases) {
        // Uses its own document because the format and the speaker list are read from it and not
        // from the string that parsed() returns.
        KaDocument doc;
        ASSERT_TRUE(parseRtf(c.rtf, doc)) << c.name;
        // Joining the elements makes the expected text independent of where the parser splits it:
        // "deep" and "x" come from different groups but are compared as "deepx".
        std::string text;
        for (auto it = doc.getElementsBegin(); it != doc.getElementsEnd(); ++it)
            text += (*it)->text();
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(doc.getTsFormat(), c.tsFormat) << c.name;
        EXPECT_EQ(doc.getSpeakerList(), c.speakers) << c.name;
    }
}

// No time is measured; a parser that retried alternatives at each level would show up as a test
// that does not finish. 100000 levels would also overflow the stack if the depth of recursion had
// no bound.
TEST(RtfGrammarTest, BadInputFailsQuickly) {
    const std::string deep(100000, '{');
    EXPECT_FALSE(parsed(deep));
    EXPECT_FALSE(parsed("{\\rtf1" + deep + "x"));
    // Unbraced font tables and information bodies nested inside each other.
    std::string tables = "{\\rtf1";
    // These levels nest without any braces, so a limit that counted only groups would miss them.
    // The braces of the whole input balance, which means an unclosed group cannot be the reason
    // for the failure.
    for (int i = 0; i < 100000; ++i)
        tables += "\\fonttbl\\f0 \\info ";
    EXPECT_FALSE(parsed(tables + "}"));
}

// Writers that leave out the fallback characters under \uc1 (Cyrillic or CJK text written as
// escapes only): each escape ends the fallback of the one before, so the text reads as under
// \uc0, however long the run.
TEST(RtfGrammarTest, RunsOfUnicodeEscapesWithoutFallback) {
    // The short run checks the reading itself. The long one would exhaust the stack if each escape
    // were parsed inside the fallback of the one before.
    for (const int count : {300, 100000}) {
        std::string escapes, expected;
        for (int i = 0; i < count; ++i) {
            const int code = i % 2 == 0 ? 0x0416 : 0x4E2D; // Zhe, and a CJK ideograph
            escapes += "\\u" + std::to_string(code);
            expected += code == 0x0416 ? "\u0416" : "\u4E2D";
        }
        const auto uc1 = parsed("{\\rtf1\\uc1" + escapes + "}");
        const auto uc0 = parsed("{\\rtf1\\uc0" + escapes + "}");
        ASSERT_TRUE(uc1.has_value()) << count;
        ASSERT_TRUE(uc0.has_value()) << count;
        EXPECT_EQ(*uc1, *uc0) << count;
        // Needed besides the comparison above, which would also hold if both readings were wrong
        // in the same way.
        EXPECT_EQ(*uc1, te(expected)) << count;
    }
}

// Each shape nests a different chain of rules per level; all of them must parse right below
// the bound without exhausting the stack (also in sanitizer builds) and fail right above it.
TEST(RtfGrammarTest, NestingAtTheBound) {
    const int bound = ka::rtf::parser::RtfGrammar::MAX_NESTING_DEPTH;
    // depthPerLevel cannot be read off the braces: a font entry level opens two groups but takes 3
    // steps, and an information level opens one and takes 2. When a change to the grammar alters
    // which rules count towards the depth, these numbers have to follow.
    struct Shape {
        const char* name;
        std::string open;
        std::string close;
        int depthPerLevel; ///< nesting steps that one level takes
    } shapes[] = {
        {"groups", "{", "}", 1},
        {"skipped destinations", "{\\*\\x ", "}", 1},
        {"font entries", "{\\fonttbl{\\f0 ", ";}}", 3},
        {"information groups", "{\\info ", "}", 2},
    };
    for (const auto& shape : shapes) {
        // The division rounds down, and the two levels of distance absorb that remainder and the
        // outer group. With a bound of 1000 and 3 steps per level, atBound would be 333: 331
        // levels take 993 steps and parse, while 335 take 1005 and fail.
        const int atBound = bound / shape.depthPerLevel;
        for (const int levels : {atBound - 2, atBound + 2}) {
            std::string rtf = "{\\rtf1 ";
            for (int i = 0; i < levels; ++i)
                rtf += shape.open;
            rtf += " x";
            // Every opened level is closed again, so the input is well formed and only its depth
            // can make it fail.
            for (int i = 0; i < levels; ++i)
                rtf += shape.close;
            rtf += "}";
            // True for atBound - 2 and false for atBound + 2, so one line states both
            // expectations.
            EXPECT_EQ(parsed(rtf).has_value(), levels < atBound) << shape.name << " " << levels;
        }
    }
}

// Bold is set in the innermost of 200 groups and must be gone once they are closed, so "y" is
// plain. The groups without text of their own leave no empty elements behind.
TEST(RtfGrammarTest, ModerateNestingParses) {
    const int depth = 200;
    const std::string rtf =
        "{\\rtf1" + std::string(depth, '{') + "\\b x" + std::string(depth, '}') + "y}";
    KaDocument doc;
    ASSERT_TRUE(parseRtf(rtf, doc));
    EXPECT_EQ(doc.toString(), te("x", "bold ") + te("y"));
    // Zero shows that each saved command list was restored, including the one of the outermost
    // group.
    EXPECT_EQ(doc.getSavedCommandsDepth(), 0u);
}
