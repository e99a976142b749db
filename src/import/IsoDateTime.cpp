/*
 * Parses a UTF-16 date-time from left to right: 19 fixed characters, an optional fraction, then a
 * zone that must use up the rest of the text. The form decides on fractions, leap seconds and the
 * limits of the zone; calendar and clock ranges are checked last, on the numbers read. The result
 * is the instant in UTC at microsecond precision, together with the year as written.
 */
#include "import/IsoDateTime.h"

#include <chrono>

std::optional<IsoDateTime> parseIsoDateTime(std::u16string_view s, const IsoDateTimeForm& form) {
    // Reads exactly n digits; a sign, a blank or the end of the text within the field makes it
    // fail.
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        if (at + n > s.size())
            return false;
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < u'0' || s[i] > u'9')
                return false;
            out = out * 10 + (s[i] - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec;
    if (s.size() < 19 || !digits(0, 4, y) || s[4] != u'-' || !digits(5, 2, mo) || s[7] != u'-' ||
        !digits(8, 2, d) || s[10] != u'T' || !digits(11, 2, h) || s[13] != u':' ||
        !digits(14, 2, mi) || s[16] != u':' || !digits(17, 2, sec))
        return std::nullopt;
    std::size_t at = 19;
    long long micros = 0;
    if (form.fraction && at < s.size() && s[at] == u'.') {
        ++at;
        int scale = 100000;
        const std::size_t first = at;
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') {
            // ".5" adds 5 * 100000 = 500000 microseconds. After six digits the scale is 0, so
            // further digits are consumed without effect.
            micros += (s[at] - u'0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return std::nullopt;
    }
    int offsetMinutes = 0;
    const std::u16string_view zone = s.substr(at);
    if (!zone.empty() && zone != u"Z") {
        if (zone[0] != u'+' && zone[0] != u'-')
            return std::nullopt;
        int zh = 0, zm = 0;
        if (zone.size() == 6 && zone[3] == u':') {
            if (!digits(at + 1, 2, zh) || !digits(at + 4, 2, zm))
                return std::nullopt;
        } else if (zone.size() == 5) {
            if (!digits(at + 1, 2, zh) || !digits(at + 3, 2, zm))
                return std::nullopt;
        } else if (zone.size() == 3) {
            if (!digits(at + 1, 2, zh))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (form.zoneChecked && (zh > 23 || zm > 59))
            return std::nullopt;
        // "+05:30" gives 330, which is subtracted below: 12:00 at +05:30 is 06:30 UTC.
        offsetMinutes = (zone[0] == u'-' ? -1 : 1) * (zh * 60 + zm);
    }
    using namespace std::chrono;
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                              day(static_cast<unsigned>(d))};
    if (!date.ok() || h > 23 || mi > 59 || sec > (form.leapSecond ? 60 : 59))
        return std::nullopt;
    const auto time = sys_days(date) + hours(h) + minutes(mi) + seconds(sec) +
                      microseconds(micros) - minutes(offsetMinutes);
    return IsoDateTime{time_point_cast<microseconds>(time), y};
}
