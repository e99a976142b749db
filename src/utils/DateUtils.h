#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <optional>
#include <string>

class wxString;

/// Durations and the date-time texts of the online service as display texts. A date-time text
/// is ISO ordered ("2024-03-05T14:05:09", a blank may stand for the "T", an optional fraction
/// of a second); times are used as they stand, without time-zone conversion. The language is a
/// UI language id whose row of `DisplayFormats` gives the order, separators and clock; an id
/// without a row ("DE", "") gets the English one.
class DateUtils {
public:
    /// Whole minutes from start to end, truncated; empty when the end lies before the start or
    /// either point is not a real point in time (not-a-date-time or infinite).
    static std::optional<int> minutesUntil(const boost::posix_time::ptime& start,
                                           const boost::posix_time::ptime& end);
    /// Seconds divided by 60, plus 1 when a positive remainder is left.
    static int secondsToMinutesStarted(int seconds);
    /// "2h 5m", "59m"; "n/a" for a negative count.
    static wxString minutesToHourAndMinutes(int minutes);
    /// "05.03.2024" for "de" and "tr", "05/03/2024" for "fr", "es" and "pt", "03/05/2024"
    /// otherwise. A text that cannot be parsed is returned
    /// as it stands (and logged), so one malformed date never aborts a whole listing.
    static std::string formatDate(const std::string& dateTime, const std::string& language);
    /// "14:05:09" for every language with a row but English, "02:05:09 PM" otherwise; fractions of
    /// a second are dropped. A text that cannot be parsed is returned as it stands (and logged).
    static std::string formatTime(const std::string& dateTime, const std::string& language);
    /// The point in time of a text with "T" between date and time; empty when it cannot be
    /// parsed or parses to not-a-date-time.
    static std::optional<boost::posix_time::ptime> toDateTime(const std::string& dateTime);
};
