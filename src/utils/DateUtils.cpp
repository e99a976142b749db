/*
 * Turns durations and ISO-ordered date-time texts into display texts. The formatting methods parse
 * with Boost, take order, separators and clock from the DisplayFormats row of the language, and
 * print into a local buffer. Parser exceptions end in the helpers and in toDateTime as an empty
 * optional, which the formatters answer by logging and returning the input.
 */
#include "utils/DateUtils.h"

#include "utils/DisplayFormats.h"

#include <wx/log.h>
#include <wx/string.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// Parses a date and a time delimited by a blank ("T" counts as a blank); empty when the parser
// rejects the text or gives no real point in time.
std::optional<boost::posix_time::ptime> parseBlankDelimited(const std::string& dateTime) {
    std::string text = dateTime;
    // Replacing the "T" lets one delimiter serve both notations; the work is done on a copy, so
    // the caller can still show the original text.
    std::replace(text.begin(), text.end(), 'T', ' ');
    try {
        const auto t = boost::date_time::parse_delimited_time<boost::posix_time::ptime>(text, ' ');
        if (t.is_special())
            return std::nullopt;
        return t;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A calendar date alone ("2024-03-05", as agreements carry it) as the start of that day.
std::optional<boost::posix_time::ptime> parseDateOnly(const std::string& date) {
    // Checking the shape first limits this fallback to four-digit years with dashes at positions 4
    // and 7.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return std::nullopt;
    try {
        const boost::gregorian::date day = boost::gregorian::from_simple_string(date);
        if (day.is_special())
            return std::nullopt;
        return boost::posix_time::ptime(day);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void logUnparsable(const char* operation, const std::string& dateTime) {
    wxLogWarning("%s: cannot read the date-time text \"%s\"; shown as it stands.", operation,
                 wxString::FromUTF8(dateTime.data(), dateTime.size()));
}

} // namespace

std::optional<int> DateUtils::minutesUntil(const boost::posix_time::ptime& start,
                                           const boost::posix_time::ptime& end) {
    if (start.is_special() || end.is_special() || end < start)
        return std::nullopt;
    // 119 seconds give 1 minute; the division drops the rest.
    return static_cast<int>((end - start).total_seconds() / 60);
}

int DateUtils::secondsToMinutesStarted(int seconds) {
    // 60 gives 1 and 61 gives 2; -30 gives 0, because its remainder is not positive.
    return seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
}

wxString DateUtils::minutesToHourAndMinutes(int minutes) {
    if (minutes < 0)
        return "n/a";
    wxString result;
    // 125 gives "2h 5m" and 60 gives "1h 0m"; below an hour the hour part is left out.
    if (minutes > 59)
        result << minutes / 60 << "h ";
    result << minutes % 60 << "m";
    return result;
}

std::string DateUtils::formatDate(const std::string& dateTime, const std::string& language) {
    auto t = parseBlankDelimited(dateTime);
    // Only a text that fails as a full date-time is tried as a bare date.
    if (!t)
        t = parseDateOnly(dateTime);
    if (!t) {
        logUnparsable("formatDate", dateTime);
        return dateTime;
    }
    const auto ymd = t->date().year_month_day();
    const DisplayFormat& format = DisplayFormats::forLanguage(language);
    // For 2024-03-05, a day-first row gives 5 then 3, the English row 3 then 5.
    const int first = format.dayFirst ? int(ymd.day) : int(ymd.month);
    const int second = format.dayFirst ? int(ymd.month) : int(ymd.day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%d", first, format.dateSeparator, second,
                  format.dateSeparator, int(ymd.year));
    return buffer;
}

std::string DateUtils::formatTime(const std::string& dateTime, const std::string& language) {
    const auto t = parseBlankDelimited(dateTime);
    if (!t) {
        logUnparsable("formatTime", dateTime);
        return dateTime;
    }
    const auto tod = t->time_of_day();
    const int h = static_cast<int>(tod.hours());
    const int m = static_cast<int>(tod.minutes());
    const int s = static_cast<int>(tod.seconds());
    char buffer[32];
    if (!DisplayFormats::forLanguage(language).twelveHourClock) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
    } else {
        // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 becomes 1.
        const int h12 = h % 12 == 0 ? 12 : h % 12;
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d %s", h12, m, s, h < 12 ? "AM" : "PM");
    }
    return buffer;
}

std::optional<boost::posix_time::ptime> DateUtils::toDateTime(const std::string& dateTime) {
    try {
        const auto t =
            boost::date_time::parse_delimited_time<boost::posix_time::ptime>(dateTime, 'T');
        // No "T" is replaced here, and infinite values are not filtered out, unlike in
        // parseBlankDelimited.
        if (t.is_not_a_date_time())
            return std::nullopt;
        return t;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
