/*
 * Renders numbers and dates for a list of languages into one text table and compares it with a
 * literal, first in this process and then in a child running under a Turkish locale. Equal tables
 * show that the display depends on the language code passed in and not on the process locale. A
 * second test looks at decimals alone.
 */
#include "utils/DisplayFormats.h"

#include "utils/DateUtils.h"

#include "common/other_locale.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <clocale>
#include <cmath>
#include <string>

namespace {

// "DE" and "it" stand for codes without a format of their own: their lines in the expected table
// equal the English one.
const char* const kLanguages[] = {"en", "de", "fr", "es", "tr", "pt", "DE", "it"};

// Every display format of every language as one text, one line per value, so that the same
// table can be produced in this process and in a child under another locale.
std::string everyFormat() {
    struct Number {
        double value;
        int precision;
    };
    // The values cover rounding and trimming: 99.6 becomes 100, 2.5 becomes 2 because an exact
    // half goes to the even digit, 100 with two decimals loses ".00", and a NaN is shown as a
    // dash.
    const Number numbers[] = {{33.3333, 2}, {33.3333, 0}, {0.4, 0},         {99.6, 0},
                              {2.5, 0},     {100, 2},     {std::nan(""), 2}};
    std::string out;
    for (const char* language : kLanguages) {
        out += language;
        out += ":";
        for (const Number& n : numbers)
            out += " " + DisplayFormats::formatDecimal(n.value, n.precision, language);
        for (const char* date : {"2024-03-05T14:05:09", "2024-03-05 00:30:00", "garbage"})
            out += " | " + DateUtils::formatDate(date, language) + " " +
                   DateUtils::formatTime(date, language);
        out += "\n";
    }
    return out;
}

} // namespace

TEST(DisplayFormatsTest, EveryLanguageHasItsRowWhateverTheProcessLocale) {
    katest::WxLogCapture log; // the garbage date is logged
    const std::string expected =
        "en: 33.33 33 0 100 2 100 - | 03/05/2024 02:05:09 PM | 03/05/2024 12:30:00 AM | garbage "
        "garbage\n"
        "de: 33,33 33 0 100 2 100 - | 05.03.2024 14:05:09 | 05.03.2024 00:30:00 | garbage garbage\n"
        "fr: 33,33 33 0 100 2 100 - | 05/03/2024 14:05:09 | 05/03/2024 00:30:00 | garbage garbage\n"
        "es: 33,33 33 0 100 2 100 - | 05/03/2024 14:05:09 | 05/03/2024 00:30:00 | garbage garbage\n"
        "tr: 33,33 33 0 100 2 100 - | 05.03.2024 14:05:09 | 05.03.2024 00:30:00 | garbage garbage\n"
        "pt: 33,33 33 0 100 2 100 - | 05/03/2024 14:05:09 | 05/03/2024 00:30:00 | garbage garbage\n"
        "DE: 33.33 33 0 100 2 100 - | 03/05/2024 02:05:09 PM | 03/05/2024 12:30:00 AM | garbage "
        "garbage\n"
        "it: 33.33 33 0 100 2 100 - | 03/05/2024 02:05:09 PM | 03/05/2024 12:30:00 AM | garbage "
        "garbage\n";
    EXPECT_EQ(everyFormat(), expected);
    // The garbage text passes once through formatDate() and once through formatTime() per
    // language: 2 * 8 = 16 warnings.
    EXPECT_EQ(log.count("cannot read the date-time text", wxLOG_Warning),
              2 * static_cast<int>(std::size(kLanguages)));

    // A Turkish process locale (numbers with a comma, its own case rules) changes nothing.
    katest::TempDir dir;
    const auto locales = dir / "locales";
    ASSERT_TRUE(katest::makeTurkishLocale(locales));
    const auto received = katest::outputInLocale(locales, "tr_TR.UTF-8", [] {
        std::setlocale(LC_ALL, "");
        wxLogNull quiet;
        // The locale's name goes first as evidence that it took effect. Had setlocale() failed,
        // the child would have stayed in the "C" locale and the table would have matched without
        // testing anything.
        return std::string(std::setlocale(LC_NUMERIC, nullptr)) + "\n" + everyFormat();
    });
    EXPECT_EQ(received, "tr_TR.UTF-8\n" + expected);
}

TEST(DisplayFormatsTest, DecimalsAreTrimmedButNeverGrouped) {
    // Trimming may only touch zeros after the decimal mark: 0.004 is rounded to 0.00 and shown as
    // 0, but 10 must stay 10. -2.25 is exact in binary, so the half goes to the even digit, -2.2.
    // Infinity is a dash, like NaN.
    struct Case {
        double value;
        int precision;
        const char* en;
        const char* de;
    } cases[] = {
        {1234567.891, 2, "1234567.89", "1234567,89"},
        {0.5, 2, "0.5", "0,5"},
        {10, 0, "10", "10"},
        {-2.25, 1, "-2.2", "-2,2"},
        {0.004, 2, "0", "0"},
        {1.0 / 0.0, 2, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DisplayFormats::formatDecimal(c.value, c.precision, "en"), c.en);
        EXPECT_EQ(DisplayFormats::formatDecimal(c.value, c.precision, "de"), c.de);
    }
}
