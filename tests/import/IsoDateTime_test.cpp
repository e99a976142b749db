/*
 * Runs parseIsoDateTime over a table of texts under two forms and compares each result with
 * microseconds since the epoch. One test covers which texts a form accepts and the instant they
 * give; the other covers the reported year when the zone shift crosses a New Year.
 */
#include "import/IsoDateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono;

struct DateCase {
    const char16_t* text;
    IsoDateTimeForm form;
    bool parses;
    long long microsSinceEpoch; ///< when it parses
};

// The default form refuses a fraction, second 60 and the zone +24:00. kExchange takes fractions
// and second 60 and, with zoneChecked off, even +00:99, which puts the instant 99 minutes before
// base, at 10:21:00Z.
constexpr IsoDateTimeForm kProject{};
constexpr IsoDateTimeForm kExchange{.fraction = true, .leapSecond = true, .zoneChecked = false};

TEST(IsoDateTimeTest, FormsOfBothFileKinds) {
    // The zone is subtracted from the written time: 14:30 at +02:30 is 12:00Z. Digits past the
    // sixth are cut, not rounded, so .1234567 gives 123456, and second 60 runs on into 12:01:00.
    const long long base = 1714564800LL * 1000000; // 2024-05-01T12:00:00Z
    const DateCase cases[] = {
        {u"2024-05-01T12:00:00", kProject, true, base},
        {u"2024-05-01T12:00:00Z", kProject, true, base},
        {u"2024-05-01T14:30:00+02:30", kProject, true, base},
        {u"2024-05-01T10:00:00-0200", kProject, true, base},
        {u"2024-05-01T13:00:00+01", kProject, true, base},
        {u"2024-05-01T12:00:00.5Z", kProject, false, 0},
        {u"2024-05-01T12:00:00.5Z", kExchange, true, base + 500000},
        {u"2024-05-01T12:00:00.1234567Z", kExchange, true, base + 123456},
        {u"2024-05-01T12:00:00.Z", kExchange, false, 0},
        {u"2024-05-01T12:00:60Z", kProject, false, 0},
        {u"2024-05-01T12:00:60Z", kExchange, true, base + 60000000},
        {u"2024-05-01T12:00:00+24:00", kProject, false, 0},
        {u"2024-05-01T12:00:00+00:99", kExchange, true, base - 99LL * 60 * 1000000},
        {u"2024-02-30T12:00:00Z", kExchange, false, 0},
        {u"2024-05-01 12:00:00Z", kExchange, false, 0},
        {u"2024-05-01T12:00:00CET", kExchange, false, 0},
        {u"2024-05-01T12:00", kExchange, false, 0},
        {u"", kProject, false, 0},
    };
    for (const DateCase& c : cases) {
        const std::u16string text = c.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const auto parsed = parseIsoDateTime(text, c.form);
        // Checked before the value is read; a mismatch ends the test, so later rows do not run.
        ASSERT_EQ(parsed.has_value(), c.parses);
        if (parsed) {
            EXPECT_EQ(parsed->time.time_since_epoch().count(), c.microsSinceEpoch);
            EXPECT_EQ(parsed->year, 2024);
        }
    }
}

// Half past midnight at +01:00 is 1999-12-31T23:30Z, so the year field and the year of the instant
// must differ here.
TEST(IsoDateTimeTest, YearIsTheWrittenOneBeforeTheZoneShift) {
    const auto parsed = parseIsoDateTime(u"2000-01-01T00:30:00+01:00", kProject);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->year, 2000);
    EXPECT_EQ(year_month_day(floor<days>(parsed->time)).year(), year(1999));
}

} // namespace
