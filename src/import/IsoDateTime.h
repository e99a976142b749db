#pragma once

#include "data/LifeCycle.h"

#include <optional>
#include <string_view>

/// What a file format allows in its ISO 8601 date-times beyond "YYYY-MM-DDTHH:MM:SS" with an
/// optional zone ("Z", "+HH:MM", "+HHMM", "+HH", or "-" for the sign).
struct IsoDateTimeForm {
    /// A fraction of a second after the seconds (".5", ".123456"; digits past six are ignored).
    bool fraction = false;
    /// A second of 60 (a leap second).
    bool leapSecond = false;
    /// A zone offset must have hours 0-23 and minutes 0-59.
    bool zoneChecked = true;
};

struct IsoDateTime {
    LifeCycle::TimePoint time;
    /// The year as written, before the zone offset is applied.
    int year;
};

/// Reads an ISO 8601 date-time; empty when it does not parse under the form. Without a zone the
/// time is UTC.
std::optional<IsoDateTime> parseIsoDateTime(std::u16string_view text, const IsoDateTimeForm& form);
