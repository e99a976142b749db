/*
 * Checks the signed text form of a time offset in both directions. toString writes one fixed form,
 * while parse takes looser input and answers std::nullopt for text it refuses. The tables fix the
 * 32-bit millisecond range as the limit, and the last test sends values through both functions and
 * expects them back.
 */
#include "utils/TimeOffset.h"

#include <wx/string.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

TEST(TimeOffsetTest, ToString) {
    struct Case {
        long value;
        const char* text;
    };
    // Hours are padded to two digits but not capped, so 360000000 ms shows 100 hours. The smallest
    // value has no positive counterpart in 32 bits, which is why its digits end in .648 and those
    // of the largest in .647.
    const Case cases[] = {
        {0, "+00:00:00.000"},
        {-3723004, "-01:02:03.004"},
        {360000000, "+100:00:00.000"},
        {10000, "+00:00:10.000"},
        {std::numeric_limits<int32_t>::max(), "+596:31:23.647"},
        {std::numeric_limits<int32_t>::min(), "-596:31:23.648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeOffset::toString(c.value), c.text);
}

TEST(TimeOffsetTest, Parse) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Minutes and seconds must stay below 60. One to three fraction digits count as a decimal
    // fraction: .5 is 500 ms and ,25 is 250 ms.
    const Case cases[] = {
        {"+00:00:10.000", 10000},
        {"-00:00:10.5", -10500},
        {"1:2:3", 3723000},
        {"00:00:10,25", 10250},
        {"  +00:00:01.1  ", 1100},
        {"99:00:00", 356400000},
        {"596:31:23.647", std::numeric_limits<int32_t>::max()},
        {"-596:31:23.648", std::numeric_limits<int32_t>::min()},
        {"00:00:10.", std::nullopt},
        {"00:60:00", std::nullopt},
        {"00:00:60", std::nullopt},
        {"00:00:10.1234", std::nullopt},
        {"10:00", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-1:00:00", 0 - 3600000},
        {"--1:00:00", std::nullopt},
        {"a:00:00", std::nullopt},
        {"1:00:00x", std::nullopt},
        {"00:00:10.-5", std::nullopt},
        {"00:00:.5", std::nullopt},
        {"1\\:2:3:4", std::nullopt}, // an escaped ':' does not split, and 1:2 is no number
        // Outside the 32-bit range: refused, never wrapped.
        {"596:31:23.648", std::nullopt},
        {"-596:31:23.649", std::nullopt},
        {"597:00:00", std::nullopt},
        {"99999999999999999999999:00:00", std::nullopt},
        {"\u0661:00:00", std::nullopt}, // only ASCII digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeOffset::parse(wxString::FromUTF8(c.text)), c.value);
    }
}

// What the time-offset field of a text's edit dialog accepts, and the input it refuses.
TEST(TimeOffsetTest, ParseOfTypedOffsets) {
    struct Case {
        std::string text;
        std::optional<int32_t> value;
    };
    // Thirty digits of hours, and below ten thousand digits of seconds, do not fit a 64-bit
    // integer, so parse has to refuse them while reading.
    std::string longHours(30, '1');
    longHours.append(":00:00");
    std::string longSeconds("00:00:");
    longSeconds.append(10000, '1');
    const Case cases[] = {
        {"+00:00:10.000", 10000},
        {"00:00:10", 10000},
        {"-00:00:10,5", -10500},
        {"+1:05:00", 3900000},
        {"00:00:00.5", 500},
        {"00:00:00.05", 50},
        {"10", std::nullopt},
        // One sign is taken off; a second one belongs to the hours, which read as 0.
        {"+-00:00:10", 10000},
        {"-+00:00:10", -10000},
        {"+-1:00:00", std::nullopt},
        {longHours, std::nullopt},
        {"\uFF11:00:00", std::nullopt}, // full-width digit one
        {longSeconds, std::nullopt},
        {std::string(10000, ' '), std::nullopt},
    };
    for (const Case& c : cases) {
        // Some rows hold 10000 characters; the first 40 are enough to recognise a row in a failure
        // message.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(TimeOffset::parse(wxString::FromUTF8(c.text)), c.value);
    }
}

TEST(TimeOffsetTest, ToStringParsesBack) {
    // An empty optional equals no number, so this also fails when parse refuses what toString
    // wrote.
    for (long v : {0L, 1L, -1L, 59999L, -3723004L, 360000000L, 2147483647L, -2147483648L})
        EXPECT_EQ(TimeOffset::parse(TimeOffset::toString(v)), v) << v;
}
