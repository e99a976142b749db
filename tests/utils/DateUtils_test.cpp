/*
 * Checks the rounding of durations, the language-dependent display of dates and times, and the
 * handling of text that cannot be read. Formatting falls back to showing the input itself and logs
 * a warning, whereas parsing and time differences report failure as nullopt.
 */
#include "utils/DateUtils.h"

#include "common/wx_log_capture.h"

#include <wx/string.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

TEST(DateUtilsTest, Durations) {
    struct Case {
        int seconds, minutes;
    };
    // A started minute counts in full, so 61 seconds give 2. Negative values are rounded up as
    // well, that is towards zero: -90 seconds are -1.5 minutes and give -1.
    const Case cases[] = {{1, 1},   {59, 1}, {60, 1},  {61, 2},   {120, 2},
                          {121, 3}, {0, 0},  {-30, 0}, {-90, -1}, {-120, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(DateUtils::secondsToMinutesStarted(c.seconds), c.minutes) << c.seconds;

    EXPECT_EQ(DateUtils::minutesToHourAndMinutes(-1), "n/a");
    EXPECT_EQ(DateUtils::minutesToHourAndMinutes(0), "0m");
    EXPECT_EQ(DateUtils::minutesToHourAndMinutes(59), "59m");
    EXPECT_EQ(DateUtils::minutesToHourAndMinutes(60), "1h 0m");
    EXPECT_EQ(DateUtils::minutesToHourAndMinutes(125), "2h 5m");

    const ptime a = time_from_string("2024-03-05 10:00:00");
    // Here it is the other way round: incomplete minutes are dropped, so 59 seconds give 0.
    EXPECT_EQ(DateUtils::minutesUntil(a, time_from_string("2024-03-05 10:59:59")), 59);
    EXPECT_EQ(DateUtils::minutesUntil(a, time_from_string("2024-03-05 10:00:59")), 0);
    EXPECT_EQ(DateUtils::minutesUntil(a, a), 0);
    EXPECT_EQ(DateUtils::minutesUntil(a, time_from_string("2024-03-06 10:00:00")), 1440);
    // One second in the past is already nullopt and not 0, which is kept for "now" and for less
    // than a minute ahead. Unset and infinite times have no difference in minutes and give nullopt
    // as well.
    EXPECT_EQ(DateUtils::minutesUntil(a, time_from_string("2024-03-05 09:59:59")), std::nullopt);
    EXPECT_EQ(DateUtils::minutesUntil(a, ptime()), std::nullopt);
    EXPECT_EQ(DateUtils::minutesUntil(ptime(boost::posix_time::neg_infin), a), std::nullopt);
}

TEST(DateUtilsTest, FormatDateAndTime) {
    struct Case {
        const char* text;
        const char* language;
        const char* date;
        const char* time;
    };
    // Language codes are matched with their case, so "DE" gets the English format, as does an
    // empty code. Fractions of a second are cut off. On the 12-hour clock midnight is 12 AM and
    // noon 12 PM.
    const Case cases[] = {
        {"2024-03-05T14:05:09", "de", "05.03.2024", "14:05:09"},
        {"2024-03-05 14:05:09", "de", "05.03.2024", "14:05:09"},
        {"2024-03-05T14:05:09", "en", "03/05/2024", "02:05:09 PM"},
        {"2024-03-05T14:05:09.750", "en", "03/05/2024", "02:05:09 PM"},
        {"2024-03-05T14:05:09", "DE", "03/05/2024", "02:05:09 PM"},
        {"2024-12-31T00:00:00", "en", "12/31/2024", "12:00:00 AM"},
        {"2024-12-31T12:30:00", "en", "12/31/2024", "12:30:00 PM"},
        // Day first wherever readers read it so, with the 24-hour clock.
        {"2024-12-31T00:00:00", "fr", "31/12/2024", "00:00:00"},
        {"2024-12-31T00:30:00", "tr", "31.12.2024", "00:30:00"},
        {"2024-12-31T12:30:00", "es", "31/12/2024", "12:30:00"},
        {"2024-12-31T23:59:59", "pt", "31/12/2024", "23:59:59"},
        {"2024-12-31T12:30:00", "", "12/31/2024", "12:30:00 PM"},
        {"2024-12-31T00:30:00", "de", "31.12.2024", "00:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateUtils::formatDate(c.text, c.language), c.date);
        EXPECT_EQ(DateUtils::formatTime(c.text, c.language), c.time);
    }
}

TEST(DateUtilsTest, ADateAloneIsFormattedToo) {
    const struct {
        const char* text;
        const char* language;
        const char* date;
    } cases[] = {{"2024-03-05", "de", "05.03.2024"},
                 {"2024-03-05", "en", "03/05/2024"},
                 {"2024-02-29", "fr", "29/02/2024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateUtils::formatDate(c.text, c.language), c.date);
    }
}

TEST(DateUtilsTest, UnreadableTextsAreShownAsTheyStand) {
    // Beyond plain nonsense the list holds a date missing from the calendar (2023 is no leap
    // year), one without leading zeros and one with a trailing character; all are refused as a
    // whole.
    for (const char* text : {"", "yesterday", "2024-13-45T10:00:00", "2024-03-05T25:61:00x",
                             "2023-02-29", "2024-3-5", "2024-03-05x"}) {
        SCOPED_TRACE(text);
        katest::WxLogCapture log;
        EXPECT_EQ(DateUtils::formatDate(text, "de"), text);
        EXPECT_EQ(DateUtils::formatTime(text, "en"), text);
        EXPECT_EQ(DateUtils::toDateTime(text), std::nullopt);
        // The log is created inside the loop, so the count covers this text alone: two warnings
        // for the three calls above.
        EXPECT_EQ(log.count("cannot read the date-time text", wxLOG_Warning), 2);
    }
}

TEST(DateUtilsTest, ToDateTime) {
    EXPECT_EQ(DateUtils::toDateTime("2024-03-05T14:05:09"),
              time_from_string("2024-03-05 14:05:09"));
    // Stricter than formatDate(), which accepts a blank between date and time.
    EXPECT_EQ(DateUtils::toDateTime("2024-03-05 14:05:09"), std::nullopt);
}
