/*
 * Converts text between UTF-8, UTF-16 (kastr), std::wstring, wxString and file paths, and pins
 * down both the round trips and the reaction to malformed input. That reaction depends on the
 * function: some throw an exception of the utf8 library, others return an empty value, and callers
 * must know which. The later tests cover the text helpers: integers, simple HTML, mail links,
 * hyphens, regex escaping and JSON.
 */
#include "utils/Converter.h"

#include <gtest/gtest.h>
#include <jansson.h>
#include <utf8.h>

#include <string>
#include <vector>

namespace {

const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80"; // U+1F600

struct BadUtf8 {
    const char* name;
    std::string bytes;
};

// The last three are well-formed bit patterns with forbidden values: C0 AF would be 0x2F in two
// bytes where one suffices, ED A0 80 would be 0xD800, and F4 90 80 80 would be 0x110000.
const std::vector<BadUtf8> kBadUtf8 = {
    {"isolated 0xFF", "\xFF"},
    {"continuation byte alone", "a\x80z"},
    {"sequence cut at the end", "ab\xE2\x82"},
    {"overlong slash", "\xC0\xAF"},
    {"encoded lead surrogate", "\xED\xA0\x80"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
};

} // namespace

TEST(ConverterTest, EmojiRoundTripsThroughKastrAsSurrogatePair) {
    const kastr wide = Converter::str2kastr(kEmojiUtf8);
    // 0x1F600 - 0x10000 is 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0], 0xD83D);
    EXPECT_EQ(wide[1], 0xDE00);
    EXPECT_EQ(Converter::kastr2str(wide), kEmojiUtf8);

    // wxString holds one UTF-32 value for the same character.
    const wxString wx = Converter::kastr2wxstr(wide);
    ASSERT_EQ(wx.length(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(wx[0].GetValue()), 0x1F600u);
    EXPECT_EQ(Converter::wxstr2kastr(wx), wide);
    EXPECT_EQ(Converter::wxstr2str(wx), kEmojiUtf8);
    EXPECT_EQ(Converter::str2wxstr(kEmojiUtf8), wx);
}

TEST(ConverterTest, MixedTextRoundTripsThroughEveryType) {
    // The literal is broken before the "e" because a hex escape takes as many hex digits as
    // follow; unbroken, \x9F would run on into \x9Fe.
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC " +
                             kEmojiUtf8 + " end";
    EXPECT_EQ(Converter::kastr2str(Converter::str2kastr(text)), text);
    EXPECT_EQ(Converter::wstr2str(Converter::str2wstr(text)), text);
    EXPECT_EQ(Converter::wxstr2str(Converter::str2wxstr(text)), text);
    EXPECT_EQ(Converter::wxstr2wstr(Converter::str2wxstr(text)), Converter::str2wstr(text));
    EXPECT_EQ(Converter::wstr2wxstr(Converter::str2wstr(text)), Converter::str2wxstr(text));
    EXPECT_EQ(Converter::str2kastr(""), kastr());
    EXPECT_EQ(Converter::kastr2str(kastr()), "");
}

TEST(ConverterTest, InvalidUtf8GivesEmptyWxStringAndThrowsForWideTypes) {
    for (const auto& c : kBadUtf8) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Converter::str2wxstr(c.bytes).empty());
        EXPECT_THROW(Converter::str2kastr(c.bytes), utf8::invalid_utf8);
        EXPECT_THROW(Converter::str2wstr(c.bytes), utf8::invalid_utf8);
        // Empty is also the result for empty text, so the wxString and path functions do not tell
        // a caller which of the two happened.
        EXPECT_TRUE(Converter::str2StdPath(c.bytes).empty());
    }
}

TEST(ConverterTest, LoneSurrogatesThrowOrGiveEmpty) {
    const std::vector<kastr> bad = {
        kastr{u'a', char16_t(0xD83D)},             // lead at the end
        kastr{char16_t(0xD83D), u'x'},             // lead followed by no trail
        kastr{u'x', char16_t(0xDE00), u'y'},       // trail alone
        kastr{char16_t(0xDE00), char16_t(0xD83D)}, // reversed pair
    };
    for (const auto& text : bad) {
        EXPECT_THROW(Converter::kastr2str(text), utf8::invalid_utf16);
        EXPECT_THROW(Converter::kastr2wxstr(text), utf8::invalid_utf16);
        EXPECT_TRUE(Converter::kastr2StdPath(text).empty());
    }

    // A surrogate value inside UTF-32 text cannot be encoded.
    wxString wx("ab");
    // The letters before it are valid, yet the results below are empty: one bad value discards the
    // whole text, not just itself.
    wx.append(1, wxUniChar(0xD800));
    EXPECT_EQ(Converter::wxstr2str(wx), "");
    EXPECT_TRUE(Converter::wxstr2kastr(wx).empty());
    EXPECT_TRUE(Converter::wxstr2StdPath(wx).empty());
    EXPECT_THROW(Converter::wstr2str(std::wstring{L'a', wchar_t(0xDC00)}),
                 utf8::invalid_code_point);
    EXPECT_THROW(Converter::wstr2str(std::wstring{wchar_t(0x110000)}), utf8::invalid_code_point);
}

TEST(ConverterTest, PathsConvertAndRejectUndecodableNames) {
    const kastr name = u"/home/r\u00e9sum\u00e9/\U0001F600.kat";
    const auto path = Converter::kastr2StdPath(name);
    // native() is a byte string on Linux, so this compares the stored file name with the UTF-8
    // text byte for byte.
    EXPECT_EQ(path.native(), Converter::kastr2str(name));
    EXPECT_EQ(Converter::stdPath2kastr(path), name);
    EXPECT_EQ(Converter::stdPath2wxstr(path), Converter::kastr2wxstr(name));
    EXPECT_EQ(Converter::stdPath2str(path), Converter::kastr2str(name));
    EXPECT_EQ(Converter::wxstr2StdPath(Converter::kastr2wxstr(name)), path);

    // Linux file names are bytes; one that is not UTF-8 cannot become text.
    const std::filesystem::path latin1("/tmp/caf\xE9.txt");
    EXPECT_TRUE(Converter::stdPath2kastr(latin1).empty());
    EXPECT_TRUE(Converter::stdPath2wxstr(latin1).empty());
    EXPECT_THROW(Converter::stdPath2str(latin1), utf8::invalid_utf8);
}

TEST(ConverterTest, IntegersAreDecimalText) {
    EXPECT_EQ(Converter::int2kastr(-42), u"-42");
    EXPECT_EQ(Converter::int2kastr(0), u"0");
    EXPECT_EQ(Converter::int2wstr(2147483647), L"2147483647");
    // Written as a subtraction because 2147483648 does not fit an int and the plain literal would
    // have a wider type.
    EXPECT_EQ(Converter::int2wstr(-2147483647 - 1), L"-2147483648");
}

TEST(ConverterTest, RemoveSimpleHtml) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The order of the replacements matters. Tags go before entities are decoded, or the <b> made
    // from "&lt;b&gt;" would be stripped as well. "&amp;" is decoded before the other entities, so
    // "&amp;quot;" becomes "&quot;" and then a quotation mark.
    const Case cases[] = {
        {"<b>word</b>", "word"},
        {"&lt;b&gt;", "<b>"},
        {"&amp;quot;", "\""},
        {"&amp;lt;", "<"},
        {"a &apos;b&#39; <i class=\"x\">c</i>", "a 'b' c"},
        {"no markup", "no markup"},
        {"1 < 2", "1 < 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Converter::removeSimpleHtml(c.in), c.out) << c.in;
}

TEST(ConverterTest, RemoveMailLink) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The address replaces the whole anchor and the link text is dropped. Tag case and further
    // attributes do not matter, but single quotes or a nested tag leave the text unchanged. The
    // row with two links fails if a match runs from the first opening tag to the last closing one.
    const Case cases[] = {
        {"no anchor here", "no anchor here"},
        {"Write to <a href=\"mailto:x@y.de\">us</a>.", "Write to x@y.de."},
        {"<A HREF=\"mailto:a@b.org\" class=\"m\">Mail</A>", "a@b.org"},
        {"<a href='mailto:a@b.org'>x</a>", "<a href='mailto:a@b.org'>x</a>"},
        {"<a href=\"mailto:a@b.org\"><b>x</b></a>", "<a href=\"mailto:a@b.org\"><b>x</b></a>"},
        {"<a href=\"mailto:p@q.de\">p</a> and <a href=\"mailto:r@s.de\">r</a>",
         "p@q.de and r@s.de"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Converter::removeMailLink(c.in), c.out) << c.in;
}

TEST(ConverterTest, NonBreakingHyphenOnly) {
    const wxString in = wxString::FromUTF8("a\u2011b\u2010c\u00a0d");
    EXPECT_EQ(Converter::nonBreakingToNormalHyphen(in), wxString::FromUTF8("a-b\u2010c\u00a0d"));
}

TEST(ConverterTest, EscapeForRegex) {
    // Blanks are escaped too, while a hyphen is not. The result has the character type of the
    // argument, despite the function's name.
    EXPECT_EQ(Converter::escape2wstr(kastr(u"Dr. Smith")), u"Dr\\.\\ Smith");
    EXPECT_EQ(Converter::escape2wstr(kastr(u"\\^$.|?*+()[{]}")),
              u"\\\\\\^\\$\\.\\|\\?\\*\\+\\(\\)\\[\\{\\]\\}");
    EXPECT_EQ(Converter::escape2wstr(std::wstring(L"a-b")), L"a-b");
    EXPECT_EQ(Converter::escape2wstr(kastr(u"\U0001F600.")), u"\U0001F600\\.");
}

TEST(ConverterTest, JsonToCompactText) {
    json_t* object = json_pack("{s:i, s:[s, b]}", "a", 1, "list", "x\u00e9", true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Converter::json2str(object), "{\"a\": 1, \"list\": [\"x\xC3\xA9\", true]}");
    // The test still owns the object after json2str(), which only reads it, so the reference from
    // json_pack() is released here.
    json_decref(object);

    // A bare value is not serialised without flags; nothing crashes on null.
    json_t* number = json_integer(5);
    EXPECT_EQ(Converter::json2str(number), "");
    json_decref(number);
    EXPECT_EQ(Converter::json2str(nullptr), "");
}
