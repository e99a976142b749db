/*
 * Checks how a time in milliseconds is written, read back and carried around as a Timestamp. A
 * notation of placeholder letters is filled in by millisToString, and Timestamp::Notation does the
 * same for a format read once; the comma form has its own writer and a strict reader. Other tests
 * cover validating formats, the preferred format with its fallback, copying and moving, turning a
 * notation into a regular expression, and finding times in free text. The format preference is
 * shared by the whole class, so tests that set it must remove it again.
 */
#include "utils/Timestamp.h"

#include "utils/Converter.h"

#include <boost/lexical_cast.hpp>
#include <boost/regex/icu.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Conversion throws on an unpaired surrogate, and some rows contain one on purpose. SCOPED_TRACE
// builds its text even when a test passes, so without the catch such a row would end the test.
std::string timestampNarrow(const kastr& s) {
    try {
        return Converter::kastr2str(s);
    } catch (const std::exception&) {
        return "(text with an unpaired surrogate)";
    }
}

// Installs a format preference source for one test and removes it afterwards.
class FormatPreference {
public:
    // The reader holds its own copy of the value and does not refer to this object. std::nullopt
    // stands for having no preference.
    explicit FormatPreference(std::optional<wxString> value) {
        Timestamp::setFormatPreferenceReader([value] { return value; });
    }
    // Clears the reader and does not bring back an earlier one, so two of these must not be
    // nested.
    ~FormatPreference() { Timestamp::setFormatPreferenceReader({}); }
};

// The match must cover the whole text, not a part of it. The pattern is passed as a
// null-terminated string, so a null character inside it would cut it short.
bool regexMatches(const kastr& pattern, const kastr& text) {
    const boost::u32regex re =
        boost::make_u32regex(reinterpret_cast<const UChar*>(pattern.c_str()), boost::regex::perl);
    return boost::u32regex_match(text.begin(), text.end(), re);
}

} // namespace

TEST(TimestampTest, OneValueInEveryNotation) {
    struct Case {
        int millis;
        const char* format;
        const char* text;
    };
    // 3723004 is 1 h, 2 min, 3 s and 4 ms. Short fractions are cut, not rounded: 4 ms gives 0 for
    // m and 00 for mm, and 456 ms gives 456 / 40 = 11 for f. Division goes toward zero, so -1
    // keeps 00 seconds but leaves -1 for mmm, printed as -01; the comma form shows zero instead.
    const Case cases[] = {
        {3723004, "#HH:MM:SS#", "#01:02:03#"},
        {3723004, "H:M:S.mmm", "1:2:3.004"},
        {3723004, "#HH:MM:SS-m#", "#01:02:03-0#"},
        {3723004, "mm", "00"},
        {3723004, "f", "0"},
        {3723004, "HH", "01"},
        {3723004, "MM|M", "02|2"},
        {3723004, "SS|S", "03|3"},
        {3723004, "mmm", "004"},
        {3723004, "00:00:00,000", "01:02:03,004"},
        {3723456, "S.m|S.mm|S.mmm|f", "3.4|3.45|3.456|11"},
        {219600000, "HH", "61"},
        {360000000, "HH:MM", "100:00"},
        {-1, "#HH:MM:SS#", "#00:00:00#"},
        {-1, "SS.mmm", "00.-01"},
        {-1, "00:00:00,000", "00:00:00,000"},
        {0, "[H] x", "[0] x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Timestamp ts(c.millis);
        EXPECT_EQ(ts.millisToString(c.format), c.text);
        ts.setFormat(c.format);
        EXPECT_EQ(ts.getRenderString(), c.text);
    }
}

// The formatting reads a notation in one pass; it must give what replacing each placeholder in
// turn, longer ones first, gives (the rule notations were defined by). Random notations of
// runs of placeholder letters between other characters, random values, negative ones too.
TEST(TimestampTest, OnePassFormattingEqualsReplacingPlaceholdersInTurn) {
    // The reference rule: the order matters, since replacing H first would use up the letters of
    // HH. With 1 hour, HHH becomes 01H and then 011. The inserted digits and minus signs hold no
    // placeholder letters, so later steps leave them alone.
    const auto byReplacing = [](long v, wxString result) {
        const auto printed = [](const char* pattern, long value) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, pattern, value);
            return wxString::FromAscii(buffer);
        };
        const long ms = v % 1000;
        result.Replace("HH", printed("%02ld", v / 3600000));
        result.Replace("H", printed("%ld", v / 3600000));
        result.Replace("MM", printed("%02ld", (v / 60000) % 60));
        result.Replace("M", printed("%ld", (v / 60000) % 60));
        result.Replace("SS", printed("%02ld", (v / 1000) % 60));
        result.Replace("S", printed("%ld", (v / 1000) % 60));
        result.Replace("mmm", printed("%03ld", ms));
        result.Replace("mm", printed("%02ld", ms / 10));
        result.Replace("m", printed("%ld", ms / 100));
        result.Replace("f", printed("%ld", ms / 40));
        return result;
    };
    // The last letter takes two bytes in UTF-8, so a length bound that counted characters would be
    // too small. The final null of the array is left out of the draw below.
    const wchar_t letters[] = L"HMSmf:#.x \u00e4";
    std::mt19937 random(17);
    for (int round = 0; round < 3000; ++round) {
        wxString format;
        const int parts = 1 + static_cast<int>(random() % 6);
        for (int p = 0; p < parts; ++p)
            format.Append(letters[random() % (std::size(letters) - 1)], 1 + random() % 7);
        // Runs from -1000 to 399998999, which covers negative values and hours of three digits, up
        // to 111.
        const long value = static_cast<long>(random() % 400000000) - 1000;
        if (format == "00:00:00,000")
            continue;
        SCOPED_TRACE(format.utf8_string() + " " + std::to_string(value));
        ASSERT_EQ(Timestamp(value).millisToString(format), byReplacing(value, format));
        // A notation read once writes the same text as UTF-16 and as UTF-8, within its bound.
        const Timestamp::Notation notation(format);
        const std::string utf8 = byReplacing(value, format).utf8_string();
        // The text starts with a character of its own to show that appendTo adds to it and does
        // not replace it.
        kastr units = u"<";
        notation.appendTo(units, static_cast<int>(value));
        ASSERT_EQ(units, u"<" + Converter::str2kastr(utf8));
        // writeUtf8 is given no buffer size, so maxUtf8Length must be enough for whatever value
        // follows. It returns the end of what it wrote, and the string is cut to that length.
        std::string bytes(notation.maxUtf8Length(), '\0');
        bytes.resize(static_cast<std::size_t>(
            notation.writeUtf8(bytes.data(), static_cast<int>(value)) - bytes.data()));
        ASSERT_EQ(bytes, utf8);
    }
    // The comma form through a notation, a negative value as 0.
    const Timestamp::Notation iso(Timestamp::getIsoFormat());
    for (const int value : {-5, 0, 3723004, 360000000}) {
        kastr units;
        iso.appendTo(units, value);
        EXPECT_EQ(units, Timestamp::getIsoString(value));
        std::string bytes(iso.maxUtf8Length(), '\0');
        bytes.resize(static_cast<std::size_t>(iso.writeUtf8(bytes.data(), value) - bytes.data()));
        EXPECT_EQ(bytes, Converter::kastr2str(Timestamp::getIsoString(value)));
        EXPECT_EQ(iso.format(value), Converter::kastr2wxstr(Timestamp::getIsoString(value)));
    }
}

TEST(TimestampTest, CommaForm) {
    EXPECT_EQ(timestampNarrow(Timestamp(3723004).getIsoString()), "01:02:03,004");
    EXPECT_EQ(timestampNarrow(Timestamp(219600000).getIsoString()), "61:00:00,000");
    EXPECT_EQ(timestampNarrow(Timestamp(360000000).getIsoString()), "100:00:00,000");
    EXPECT_EQ(timestampNarrow(Timestamp().getIsoString()), "00:00:00,000");

    struct FileCase {
        int millis;
        const char* text;
        bool clipped;
    };
    // The file form has room for two hour digits, so the limit is 100 h less 1 ms, 359999999.
    // Above it the text stays at 99:59:59,999 and the flag is set; a negative value becomes zero
    // without setting it.
    const FileCase fileCases[] = {
        {3723004, "01:02:03,004", false},
        {Timestamp::MAX_FILE_MILLIS, "99:59:59,999", false},
        {Timestamp::MAX_FILE_MILLIS + 1, "99:59:59,999", true},
        {360000000, "99:59:59,999", true},
        {-1, "00:00:00,000", false},
    };
    for (const FileCase& c : fileCases) {
        // Starts as the opposite of the expected answer, so the function has to write the flag in
        // both cases.
        bool clipped = !c.clipped;
        EXPECT_EQ(timestampNarrow(Timestamp::getFileIsoString(c.millis, clipped)), c.text);
        EXPECT_EQ(clipped, c.clipped) << c.millis;
    }

    struct ParseCase {
        kastr text;
        std::optional<int> millis;
    };
    // The reader wants at least two hour digits, a comma and nothing around the time. A refusal is
    // std::nullopt, which keeps it apart from a valid 0.
    const ParseCase parseCases[] = {
        {u"01:02:03,004", 3723004},
        {u"00:00:00,000", 0},
        {u"99:59:59,999", Timestamp::MAX_FILE_MILLIS},
        {u"100:00:00,000", 360000000},
        {u"1:02:03,004", std::nullopt},
        {u"01:02:03.004", std::nullopt},
        {u"0a:02:03,004", std::nullopt},
        {u"01:02:03,0 4", std::nullopt},
        {u"\u0661\u0662:02:03,004", std::nullopt}, // Arabic-Indic digits are no digits here
        {u"01:02:03,004 ", std::nullopt},
        {u"999999:00:00,000", std::nullopt}, // beyond 32 bits
        {u"", std::nullopt},
    };
    for (const ParseCase& c : parseCases)
        EXPECT_EQ(Timestamp::getIsoStringToMillis(c.text), c.millis) << timestampNarrow(c.text);
}

TEST(TimestampTest, ValidateFormat) {
    struct Case {
        const wchar_t* format;
        int reason;
        const wchar_t* token;
    };
    // Reason 0 is valid, 1 a blank format, 2 a format without a placeholder, and 3 a run of
    // letters that is no placeholder, which is then named in token. The letter f is refused here
    // although millisToString fills it in. Placeholders may touch, as in HHMM.
    const Case cases[] = {
        {L"   ", 1, L""},
        {L"", 1, L""},
        {L"#:#", 2, L""},
        {L"HHH:MM", 3, L"HHH"},
        {L"HH:MM:SS.f", 3, L"f"},
        {L"HH:MM:SS.mmm", 0, L""},
        {L" #HH:MM:SS# ", 0, L""},
        {L"HHMM", 0, L""},
        {L"mmmm", 3, L"mmmm"},
        {L"Hh", 3, L"h"},
        {L"H \u00e9", 3, L"\u00e9"},
        {L"\\H", 0, L""},
        {L"MM:SSS", 3, L"SSS"},
        {L"12:34", 2, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.format).utf8_string());
        const Timestamp::FormatValidationResult r = Timestamp::validateFormat(c.format);
        EXPECT_EQ(r.valid, c.reason == 0);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.token, c.token);
    }
}

TEST(TimestampTest, ConfiguredFormatAndPreview) {
    EXPECT_EQ(Timestamp::getConfiguredFormat(), "#HH:MM:SS#");
    EXPECT_EQ(Timestamp::getDefaultFormat(), "#HH:MM:SS#");
    {
        FormatPreference pref(wxString(" [H.MM] "));
        EXPECT_EQ(Timestamp::getConfiguredFormat(), " [H.MM] ");
        const Timestamp ts(3723004);
        // No format was set on this timestamp, so it shows the preferred one, outer blanks
        // included.
        EXPECT_EQ(ts.getRenderString(), " [1.02] ");
        EXPECT_EQ(timestampNarrow(ts.getKaString()), " [1.02] ");
    }
    {
        FormatPreference pref(wxString("HHH"));
        // HHH does not pass validation, so the default is used in its place.
        EXPECT_EQ(Timestamp::getConfiguredFormat(), "#HH:MM:SS#");
    }
    {
        FormatPreference pref(std::nullopt); // no store yet
        EXPECT_EQ(Timestamp::getConfiguredFormat(), "#HH:MM:SS#");
    }
    // The preview shows a fixed sample time of 2 h, 34 min, 56 s and 700 ms.
    EXPECT_EQ(timestampNarrow(Timestamp::getPreviewString("H.MM.SS,mmm")), "2.34.56,700");
    EXPECT_EQ(timestampNarrow(Timestamp::getPreviewString(Timestamp::getDefaultFormat())),
              "#02:34:56#");
}

TEST(TimestampTest, ConstructionAndEquality) {
    const Timestamp unset;
    // -1 marks a timestamp without a time. Its size is 0 by 0 and its text empty, while one made
    // from a value reports -1 by -1 until a size is set.
    EXPECT_EQ(unset.getMillis(), -1);
    EXPECT_EQ(unset.getSize(), (Timestamp::Size{0, 0}));
    EXPECT_TRUE(unset.getRenderString().empty());
    EXPECT_EQ(unset, Timestamp::NULL_TIMESTAMP);

    Timestamp a(5000);
    EXPECT_EQ(a.getSize(), (Timestamp::Size{-1, -1}));
    EXPECT_EQ(a.getRenderString(), "#00:00:05#");
    Timestamp b(5000);
    EXPECT_EQ(a, b);
    b.setFormat("S.mmm");
    // The value is still 5000 in both; the different display format is enough to make them
    // unequal.
    EXPECT_NE(a, b);
    EXPECT_NE(Timestamp(5000), Timestamp(6000));
    b.setSize({40, 12});
    EXPECT_EQ(b.getSize(), (Timestamp::Size{40, 12}));
    EXPECT_NE(timestampNarrow(a.toString()).find("5000"), std::string::npos);
}

// Copies and moves carry the value, the measured size and the display text; a list of
// timestamps that grows, sorts and is handed on keeps every entry.
TEST(TimestampTest, CopiesAndMovesKeepValueSizeAndText) {
    Timestamp original(3723004);
    original.setFormat("HH:MM:SS.mmm");
    original.setSize({52, 14});
    const Timestamp copy(original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.getSize(), original.getSize());

    Timestamp moved(std::move(original));
    EXPECT_EQ(moved, copy);
    EXPECT_EQ(moved.getSize(), (Timestamp::Size{52, 14}));
    EXPECT_EQ(moved.getRenderString(), "01:02:03.004");

    Timestamp assigned(1000);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, copy);
    EXPECT_EQ(assigned.getSize(), copy.getSize());
    Timestamp copyAssigned(2000);
    copyAssigned = copy;
    EXPECT_EQ(copyAssigned, copy);
    moved = Timestamp(7000); // a moved-from timestamp takes a new value
    EXPECT_EQ(moved.getRenderString(), "#00:00:07#");
    EXPECT_EQ(moved.getMillis(), 7000);

    // A new format changes only the timestamp it is given to, never its copies or originals.
    Timestamp reformatted(copy);
    reformatted.setFormat("S.mmm");
    EXPECT_EQ(reformatted.getRenderString(), "3.004");
    EXPECT_EQ(copy.getRenderString(), "01:02:03.004");
    EXPECT_EQ(copyAssigned.getRenderString(), "01:02:03.004");
    EXPECT_NE(reformatted, copy);
    copyAssigned.setFormat("#HH:MM:SS#");
    EXPECT_EQ(copy.getRenderString(), "01:02:03.004");
    EXPECT_EQ(assigned.getRenderString(), "01:02:03.004");
    // Equal texts held apart compare equal; an empty text equals another empty one.
    Timestamp apart(3723004);
    apart.setFormat("HH:MM:SS.mmm");
    EXPECT_EQ(apart, copy);
    EXPECT_EQ(Timestamp(), Timestamp::NULL_TIMESTAMP);
    // Zero is a real time and must not be taken for the unset state.
    EXPECT_NE(Timestamp(0), Timestamp());

    std::vector<std::pair<int, Timestamp>> list;
    std::vector<std::pair<int, Timestamp>> expected;
    for (int i = 0; i < 200; ++i) {
        // 7919 and 200 share no factor, so the products modulo 200 give each number from 0 to 199
        // once, in mixed order: 0, 119, 38 and so on. Sorting therefore has real work and no equal
        // keys.
        Timestamp t((i * 7919) % 200 * 1000L);
        if (i % 3 == 0)
            t.setFormat("S.mmm");
        // The copy has to be taken before the next line moves t away.
        expected.emplace_back((i * 7919) % 200, t);
        list.emplace_back((i * 7919) % 200, std::move(t));
    }
    EXPECT_EQ(list, expected);
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(list, expected);
    const auto handedOn = std::move(list);
    EXPECT_EQ(handedOn, expected);
    // After sorting, index 5 holds key 5, made at i = 195. As 195 is divisible by 3 it has its own
    // format, and the text is 5.000.
    EXPECT_EQ(handedOn[5].second.getRenderString(), expected[5].second.getRenderString());
}

// Timestamps made one after another show their own values, whether or not the text is the one
// just made; a new format for one of two equal timestamps leaves the other as it was.
TEST(TimestampTest, TimestampsMadeInTurnShowTheirOwnText) {
    // The rows mix values that share a text with values that do not: 5000, 5400 and 5999 all show
    // second 5, while 1000, 2000, 1000 returns to an earlier text after a different one.
    const struct {
        const char* name;
        std::vector<long> millis;
        std::vector<std::string> texts;
    } rows[] = {
        {"one second", {5000, 5400, 5999}, {"#00:00:05#", "#00:00:05#", "#00:00:05#"}},
        {"seconds in turn", {5999, 6000, 5000}, {"#00:00:05#", "#00:00:06#", "#00:00:05#"}},
        {"equal text apart",
         {1000, 2000, 1000, 1000},
         {"#00:00:01#", "#00:00:02#", "#00:00:01#", "#00:00:01#"}},
        {"hours", {3600000, 3600999, 7200000}, {"#01:00:00#", "#01:00:00#", "#02:00:00#"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Timestamp> made;
        for (const long m : row.millis)
            made.emplace_back(m);
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].getRenderString(), row.texts[i]) << i;
            // The shown text drops the milliseconds, but the value must keep them: 5999 shows as
            // second 5 and stays 5999.
            EXPECT_EQ(made[i].getMillis(), row.millis[i]) << i;
        }
        made.front().setFormat("S.mmm");
        // S is the second within the minute, so 5999 gives 5.999 and 3600000 gives 0.000.
        EXPECT_EQ(made.front().getRenderString(),
                  wxString::Format("%ld.%03ld", row.millis[0] / 1000 % 60, row.millis[0] % 1000));
        for (std::size_t i = 1; i < made.size(); ++i)
            EXPECT_EQ(made[i].getRenderString(), row.texts[i]) << i;
        // The next one made in the shared format still gets its own text.
        EXPECT_EQ(Timestamp(row.millis.back()).getRenderString(), row.texts.back());
    }
}

TEST(TimestampTest, FormatToRegex) {
    struct Case {
        kastr format;
        kastr matching;
        kastr notMatching;
    };
    // Each row pairs a text that must match with a near miss. Minutes stop at 59, and the dot in
    // H.m is a plain dot, so 1x9 fails. The placeholder m accepts three digits here, as in 1.999,
    // although formatting writes just one.
    const Case cases[] = {
        {u"#HH:MM:SS#", u"#01:02:03#", u"#1:02:03#"},
        {u"#HH:MM:SS#", u"#01:59:03#", u"#01:60:03#"},
        {u"[H:MM:SS.mmm]", u"[1:02:03.456]", u"[1:02:03x456]"},
        {u"(MM-SS)", u"(12-34)", u"12-34"},
        {u"H.m", u"1.999", u"1x9"},
        // A backslash and the letters after it are literal, never a new token such as \d.
        {u"\\d HH", u"\\d 12", u"5 12"},
        {u"HH\\", u"12\\", u"12"},
        {u"HH\\1", u"12\\1", u"1212"},
        {u"<HH>", u"<12>", u"12"},
        {u"`HH'", u"`12'", u"12"},
        {u"a+b|HH", u"a+b|12", u"ab"},
    };
    for (const Case& c : cases) {
        const kastr re = Timestamp::timeFormatToRegexStr(c.format);
        SCOPED_TRACE(timestampNarrow(c.format) + " -> " + timestampNarrow(re));
        EXPECT_TRUE(regexMatches(re, c.matching));
        EXPECT_FALSE(regexMatches(re, c.notMatching));
    }
    EXPECT_EQ(timestampNarrow(Timestamp::timeFormatToRegexStr(u"(MM-SS)")),
              "\\([0-5][0-9]\\-[0-5][0-9]\\)");

    // Every printable ASCII character that is not a placeholder letter matches just itself.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        // The letter f is not left out: in the expression it stands for itself, unlike in
        // formatting.
        if (c == u'H' || c == u'M' || c == u'S' || c == u'm')
            continue;
        const kastr format(1, c);
        const kastr re = Timestamp::timeFormatToRegexStr(format);
        SCOPED_TRACE(timestampNarrow(re));
        EXPECT_TRUE(regexMatches(re, format));
        // A character that kept its meaning in expression syntax, such as * or (, would fail one
        // of these checks or give an invalid pattern.
        EXPECT_FALSE(regexMatches(re, u"x" + format));
    }
}

TEST(TimestampTest, StringToMillis) {
    struct Case {
        kastr text;
        int millis;
    };
    // How runs of digits are read depends on their number and form. A single run is hours, so 12
    // is 12 * 3600000; two runs are minutes and seconds, so [02:03] is 123000. In 12:34:567 the
    // three-digit run is milliseconds: 720000 + 34000 + 567 = 754567. Further fractions are added
    // up: .4.5 gives 400 + 500. Text without digits gives 0, the same as a time of zero.
    const Case cases[] = {
        {u"#01:02:03#", 3723000},
        {u"01:02.5", 62500},
        {u"12:34:567", 754567},
        {u"[02:03]", 123000},
        {u"1:02:03.45", 3723450},
        {u"1:02:03.4", 3723400},
        {u"1:02:03,456", 3723456},
        {u"(1:02:03.4.5)", 3723900},    // every run after the seconds is a fraction
        {u"1:02:03.4567", 3723456},     // a longer fraction counts by its first three digits
        {u"1\u20112\u201103", 3723000}, // non-breaking hyphen as the separator
        {u"12", 43200000},
        {u"\xD800#01:02:03#\xDC00", 3723000}, // unpaired surrogates are no obstacle
        {u"", 0},
        {u"no digits", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timestamp::stringToMillis(c.text), c.millis) << timestampNarrow(c.text);

    // Runs or totals that do not fit an int give the conversion error.
    for (const kastr& text : {kastr(u"99999999999:00"), kastr(u"1:2:3.") + kastr(40, u'9'),
                              kastr(u"999:00:00"), kastr(u"2147483648")}) {
        EXPECT_THROW(Timestamp::stringToMillis(text), boost::bad_lexical_cast)
            << timestampNarrow(text);
    }
}

TEST(TimestampTest, FindTimestampFormat) {
    struct Case {
        kastr text;
        kastr format;
    };
    // An empty format means that nothing was found. Plain 12:34 is not enough, but a fraction
    // makes 01:02.5 count even without a wrapper. Round or square brackets differ left and right,
    // so they do not become part of the format, while # does. With #12:34# and #1:23# in one text
    // the result has the single minute letter.
    const Case cases[] = {
        {u"a #01:02:03# b #01:05:03# c #02:02:03# d [1:02:03] e", u"#HH:MM:SS#"},
        {u"nothing to see here", u""},
        {u"\xDC00 #1:02:03# \xD800", u"#H:MM:SS#"},
        {u"x #12:34# y #1:23# z", u"#M:SS#"},
        {u"#12:34:56.7# and #12:34:56.8#", u"#HH:MM:SS.m#"},
        {u"[5:06] is unwrapped", u""},
        {u"12:34 plain", u""},
        {u"(01:02.5)", u"MM:SS.m"}, // the wrapper must be the same character on both sides
        {u"#01:02.5#", u"#MM:SS.m#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(timestampNarrow(c.text));
        EXPECT_EQ(timestampNarrow(Timestamp::findTimestampFormat(c.text.begin(), c.text.end())),
                  timestampNarrow(c.format));
    }
}
