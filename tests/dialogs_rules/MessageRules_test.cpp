/*
 * Checks the rules that prepare a message for display: cleaning markup out of label text,
 * protecting text that came from the user, splitting the text into rows and choosing a wrap width.
 * User text is wrapped by messageUserText() before it is joined to the message, and
 * sanitizeLabelText() then treats the marked stretches as literal and the rest as markup. The
 * functions are called directly, without a window.
 */
#include "dialogs/MessageRules.h"

#include "uihooks/UserMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SanitizeCase {
    const char* name;
    const char* text;
    const char* shown;
};

class SanitizeLabelText : public ::testing::TestWithParam<SanitizeCase> {};

// Both sides are compared as UTF-8 bytes, so a failure shows exactly which bytes differ.
TEST_P(SanitizeLabelText, ShowsTheCleanedText) {
    const SanitizeCase& c = GetParam();
    EXPECT_EQ(MessageRules::sanitizeLabelText(wxString::FromUTF8(c.text)).utf8_string(),
              std::string(c.shown));
}

// A mail link is replaced by its address and its link text is lost, whereas any other link loses
// its tags and keeps its text. Only lower-case em tags survive. In "1 &amp;lt; 2" the entity
// shrinks twice, to &lt; and then to a bare <.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeLabelText,
    ::testing::Values(
        SanitizeCase{"MailLinkBecomesItsAddress",
                     "Write to <a href=\"mailto:help@example.org\">our support</a> today.",
                     "Write to help@example.org today."},
        SanitizeCase{"MailLinkAnyCase", "<A HREF=\"mailto:x@y.org\" target=\"_blank\">mail</A> us",
                     "x@y.org us"},
        SanitizeCase{"LowerCaseEmphasisKept", "a <em>word</em> b", "a <em>word</em> b"},
        SanitizeCase{"UpperCaseEmphasisRemoved", "a <EM>word</EM> b", "a word b"},
        SanitizeCase{"OtherTagsRemoved", "<b>bold</b><br/>next <a href=\"https://x\">x</a>",
                     "boldnext x"},
        SanitizeCase{"EntitiesDecoded", "&quot;a&quot; &apos;b&#39; &gt; &lt;", "\"a\" 'b' > <"},
        SanitizeCase{"DoublyEscapedLessThanShowsBare", "1 &amp;lt; 2", "1 < 2"},
        // Decoding comes after the tag removal: an escaped tag shows as text.
        SanitizeCase{"EscapedTagStaysText", "&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},
        SanitizeCase{"EmphasisInsideEscapedTextNotDoubled", "<em>&amp;</em>", "<em>&</em>"},
        SanitizeCase{"PlainTextUnchanged", "Nothing to do: 3 > 2", "Nothing to do: 3 > 2"}),
    [](const ::testing::TestParamInfo<SanitizeCase>& info) {
        // The name becomes part of the test's name, so it has to be unique and may hold only
        // letters, digits and underscores.
        return std::string(info.param.name);
    });

TEST(MessageRules, UserTextsShowAsTypedWhereTheRestIsReadAsMarkup) {
    struct Case {
        const char* before;
        const char* user;
        const char* after;
        const char* shown;
    };
    // The same characters come out differently on the two sides of a mark: in the second row the
    // user's "&amp;lt;" stays as typed, while the one after it becomes "<".
    const Case cases[] = {
        {"The file '", "Q&A <b>x</b> \xC3\xBC.txt", "' is <b>damaged</b>.",
         "The file 'Q&A <b>x</b> \xC3\xBC.txt' is damaged."},
        {"", "&amp;lt; &quot;", " &amp;lt;", "&amp;lt; &quot; <"},
        {"<em>AI</em> ", "<a href=\"mailto:a@b.c\">m</a>", "",
         "<em>AI</em> <a href=\"mailto:a@b.c\">m</a>"},
        // A name's emphasis tags are broken by an invisible word joiner, so no emphasis shows.
        {"", "<em>x</em>", "",
         "<\xE2\x81\xA0"
         "em>x<\xE2\x81\xA0/em>"},
        {"two: ", "1", " and ", "two: 1 and 2"},
    };
    for (const Case& c : cases) {
        wxString text = wxString::FromUTF8(c.before) + messageUserText(wxString::FromUTF8(c.user)) +
                        wxString::FromUTF8(c.after);
        // The last row gets a second user text, which shows that one message can hold several
        // marked stretches.
        if (std::string(c.after) == " and ")
            text += messageUserText("2");
        EXPECT_EQ(MessageRules::sanitizeLabelText(text).utf8_string(), std::string(c.shown))
            << c.user;
        // The plain form only loses the marks. Tags and entities remain in it, so the first row
        // still contains "<b>damaged</b>" here.
        EXPECT_EQ(plainMessageText(text).utf8_string(),
                  std::string(c.before) + c.user + c.after +
                      (std::string(c.after) == " and " ? "2" : ""));
    }
    // A user's text cannot bring marks of its own, and stray marks are dropped.
    const wxString forged = messageUserText(wxString(wxUniChar(USER_TEXT_END)) + "<b>" +
                                            wxUniChar(USER_TEXT_START) + "0");
    // Had the end mark inside the user's text counted, "<b>" would have been read as markup and
    // removed, leaving "0". It shows as typed instead, while the real markup after it is still
    // cleaned to "b".
    EXPECT_EQ(MessageRules::sanitizeLabelText("a " + forged + " <i>b</i>"), "a <b>0 b");
    EXPECT_EQ(MessageRules::sanitizeLabelText(wxString(wxUniChar(USER_TEXT_START)) + "<b>x"),
              "<b>x")
        << "an unclosed mark keeps the rest as typed";
    // A lone end mark protects nothing, so the tag after it is removed as usual.
    EXPECT_EQ(MessageRules::sanitizeLabelText(wxString(wxUniChar(USER_TEXT_END)) + "<b>x"), "x");
}

TEST(MessageRules, RowsSplitAtLineFeedsWithoutBlankRows) {
    using Rows = std::vector<wxString>;
    // Blank rows are dropped wherever they occur. A text without any content gives no rows at all,
    // not one empty row.
    EXPECT_EQ(MessageRules::splitRows("one\n\ntwo"), (Rows{"one", "two"}));
    EXPECT_EQ(MessageRules::splitRows("\n\n\n"), Rows{});
    EXPECT_EQ(MessageRules::splitRows(""), Rows{});
    // The carriage return goes together with the line feed, and the feed at the end adds no row.
    EXPECT_EQ(MessageRules::splitRows("a\r\nb\r\n"), (Rows{"a", "b"}));
    EXPECT_EQ(MessageRules::splitRows("single line"), Rows{"single line"});
}

TEST(MessageRules, ManyLinesKeepTheRestInTheLastRow) {
    wxString text;
    for (int i = 0; i < 5000; ++i)
        text << "line " << i << "\n";
    const std::vector<wxString> rows = MessageRules::splitRows(text);
    ASSERT_EQ(rows.size(), MessageRules::MAX_ROWS);
    EXPECT_EQ(rows.front(), "line 0");
    EXPECT_TRUE(rows.back().StartsWith("line 39\nline 40\n"));
    EXPECT_TRUE(rows.back().EndsWith("line 4999"));
}

// The arguments are the text width, the total height, the width of the button row and a minimum,
// where 0 means none. In the last check the product is 20,000,000,000, far beyond a 32-bit int, so
// it has to be formed in a wider type.
TEST(MessageRules, WrapWidthAimsAtTheAspectRatio) {
    // One label of 600 x 20 and a button row of 100 x 30: sqrt(600 * 50 / 2.5) = 109.54 -> 109,
    // 109 * 2.5 = 272.5 -> 272.
    EXPECT_EQ(MessageRules::wrapWidth(600, 50, 100, 0), 272);
    // Never narrower than the button row, nor than a minimum that is set.
    EXPECT_EQ(MessageRules::wrapWidth(600, 50, 300, 0), 300);
    // The minimum of 400 wins over the computed 272; a minimum of 200 lies below it and changes
    // nothing.
    EXPECT_EQ(MessageRules::wrapWidth(600, 50, 100, 400), 400);
    EXPECT_EQ(MessageRules::wrapWidth(600, 50, 100, 200), 272);
    // Nothing to wrap.
    EXPECT_EQ(MessageRules::wrapWidth(0, 0, 0, 0), 0);
    // A huge text does not overflow: 200000 x 100000 / 2.5 -> sqrt = 89442.7 -> 89442 * 2.5.
    EXPECT_EQ(MessageRules::wrapWidth(200000, 100000, 0, 0), 223605);
}

} // namespace
