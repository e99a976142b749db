/*
 * Checks how a timestamp notation is recognised in free text by points. readCandidate reads one
 * possible stamp and gives it a format and a score; detect scans a text, adds up the scores of a
 * format with points for the order of its times, and reports the format when the sum is high
 * enough. The tests pin these sums, the early stops and the scan limit.
 */
#include "utils/TimestampFormatDetector.h"

#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string narrow(const kastr& s) {
    return Converter::kastr2str(s);
}

// Works for 0 to 99; 100 would give ':' as its first character.
kastr twoDigits(int v) {
    return kastr{char16_t(u'0' + v / 10), char16_t(u'0' + v % 10)};
}

} // namespace

TEST(TimestampFormatDetectorTest, ThreeDefaultStampsStopEarly) {
    const kastr prefix = u"A: hello #01:02:03# B: yes #01:02:09# A: and #01:03:00#";
    const kastr text = prefix + u" tail #09:00:00# more";
    const auto r = TimestampFormatDetector().detect(text);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(narrow(r.format), "#HH:MM:SS#");
    EXPECT_EQ(r.count, 3);
    // A stamp is worth 41 points here, 123 for three, and the two later stamps add 2 each for
    // following in time, which makes 127.
    EXPECT_EQ(r.score, 3 * (18 + 3 + 20) + 2 * 2);
    EXPECT_TRUE(r.stoppedEarly);
    // The scan ends right behind the third stamp, so #09:00:00# is not read.
    EXPECT_EQ(r.consumed, prefix.size());
}

TEST(TimestampFormatDetectorTest, TenStrongStampsStopEarly) {
    kastr text;
    // Twelve stamps are offered, so a count of 10 shows that the scan stopped by itself.
    for (int i = 0; i < 12; ++i)
        text += u"[01:" + twoDigits(2 + i) + u":345] words ";
    const auto r = TimestampFormatDetector().detect(text);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(narrow(r.format), "[MM:SS:mmm]");
    EXPECT_EQ(r.count, 10);
    EXPECT_EQ(r.score, 10 * 21 + 9 * 2);
    EXPECT_TRUE(r.stoppedEarly);
}

TEST(TimestampFormatDetectorTest, ScoresAndOrder) {
    struct Case {
        kastr text;
        bool found;
        const char* format;
        int score;
    };
    // A sum of 15 is refused and 18 accepted. An equal or later time earns 2 and a step back costs
    // 4, so 1:02:03 before 1:02:02 gives 18 + 18 - 4 = 32. In the last row [5:06] has another
    // format and leaves the sum at 44.
    const Case cases[] = {
        {u"dates 12.05.21 and 3/4/99 only", false, "", 0},
        {u"[01:02.345]", false, "", 0},
        {u"x12:34 12:34a", false, "", 0},
        {u"1:02:03.4567", false, "", 0},
        {u"(12:34)", false, "", 0}, // 15 points stay below the minimum
        {u"(12:34) (12:35)", true, "(MM:SS)", 15 + 15 + 2},
        {u"1:02:03.456", true, "H:MM:SS.mmm", 20},
        {u"1:02:03", true, "H:MM:SS", 18},
        {u"1:02:03 1:02:03", true, "H:MM:SS", 18 + 18 + 2},
        {u"1:02:03 1:02:02", true, "H:MM:SS", 18 + 18 - 4},
        {u"1:02:03 1:02:02 1:02:01", true, "H:MM:SS", 18 * 3 - 8},
        {u"#1.02.03#", false, "", 0}, // 2 + 3
        {u"(1:02:03) (1:02:04) [5:06]", true, "(H:MM:SS)", 21 + 21 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const auto r = TimestampFormatDetector().detect(c.text);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(narrow(r.format), c.format);
        EXPECT_EQ(r.score, c.score);
        EXPECT_FALSE(r.stoppedEarly);
        EXPECT_EQ(r.consumed, c.text.size());
    }
}

TEST(TimestampFormatDetectorTest, CandidatesOneByOne) {
    const TimestampFormatDetector d;
    struct Case {
        kastr text;
        bool candidate;
        const char* format;
        int score;
        const char* read;
    };
    // A candidate may be too weak for detect: 12:34 scores 1 and is still read. The text read can
    // be longer than the format, as the closing dot of 1:02:03.456. shows.
    const Case cases[] = {
        {u"(12:34)", true, "(MM:SS)", 15, "(12:34)"},
        {u"12:34", true, "MM:SS", 1, "12:34"},
        {u"2:34", true, "M:SS", 1, "2:34"},
        {u"12.05.21", true, "HH.MM.SS", 1, "12.05.21"},
        {u"#01:02:03#", true, "#HH:MM:SS#", 41, "#01:02:03#"},
        {u"1:02:03.456.", true, "H:MM:SS.mmm", 20, "1:02:03.456."},
        {u"12:34:", true, "MM:SS", 1, "12:34:"},
        {u"/12/34/", true, "/MM/SS/", 1 + 3 + 8, "/12/34/"},
        {u"12:60", false, "", 0, ""},
        {u"[1:2", false, "", 0, ""},
        {u"1", false, "", 0, ""},
        {u"1234:56", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        const auto cand = d.readCandidate(c.text.begin(), c.text.begin(), c.text.end());
        ASSERT_EQ(cand.has_value(), c.candidate);
        if (!cand)
            continue;
        EXPECT_EQ(narrow(cand->format), c.format);
        EXPECT_EQ(cand->score, c.score);
        EXPECT_EQ(narrow(cand->text), c.read);
        EXPECT_EQ(cand->length, cand->text.size());
    }
    // The token is as long as the number's digits or the given width, whichever is more: 5 with
    // width 0 still gives one letter.
    EXPECT_EQ(narrow(TimestampFormatDetector::numberTokenFor(5, 1, u'H')), "H");
    EXPECT_EQ(narrow(TimestampFormatDetector::numberTokenFor(12, 1, u'H')), "HH");
    EXPECT_EQ(narrow(TimestampFormatDetector::numberTokenFor(5, 2, u'M')), "MM");
    EXPECT_EQ(narrow(TimestampFormatDetector::numberTokenFor(5, 0, u'm')), "m");
    EXPECT_EQ(narrow(TimestampFormatDetector::numberTokenFor(5, 3, u'm')), "mmm");
}

TEST(TimestampFormatDetectorTest, ScanLimit) {
    // A run of digits longer than the scan limit ends at the limit and is no candidate.
    TimestampFormatDetector::Options options;
    options.maxScanLength = 1000;
    const TimestampFormatDetector d(options);
    const kastr digits(5000, u'7');
    const auto r = d.detect(digits);
    EXPECT_FALSE(r.found);
    // Reaching the limit ends the scan at exactly 1000 characters and does not count as an early
    // stop.
    EXPECT_EQ(r.consumed, 1000u);
    EXPECT_FALSE(r.stoppedEarly);

    // Stamps beyond the limit are not seen.
    const kastr late = kastr(1000, u' ') + u"#01:02:03# #01:02:04# #01:02:05#";
    EXPECT_FALSE(d.detect(late).found);
    EXPECT_TRUE(TimestampFormatDetector().detect(late).found);
}
