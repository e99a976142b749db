#include "utils/TimeOffset.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

bool isAsciiSpace(wxUniChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A whole-string decimal conversion: leading blanks and a sign are accepted, then at least one
// ASCII digit and nothing else. Independent of the process locale; large values saturate at
// 10^17, far beyond any valid field.
bool wholeDecimal(const wxString& text, long long& out) {
    size_t i = 0;
    while (i < text.length() && isAsciiSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.length())
        return false;
    constexpr long long cap = 100000000000000000LL;
    long long value = 0;
    for (; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = std::min(cap, value * 10 + (c.GetValue() - '0'));
    }
    out = negative ? -value : value;
    return true;
}

} // namespace

wxString TimeOffset::toString(long milliseconds) {
    const char sign = milliseconds < 0 ? '-' : '+';
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    const unsigned long a = milliseconds < 0 ? 0ul - static_cast<unsigned long>(milliseconds)
                                             : static_cast<unsigned long>(milliseconds);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%c%02lu:%02lu:%02lu.%03lu", sign, a / 3600000ul,
                  (a % 3600000ul) / 60000ul, (a % 60000ul) / 1000ul, a % 1000ul);
    return wxString::FromAscii(buffer);
}

std::optional<int32_t> TimeOffset::parse(const wxString& input) {
    wxString text = input;
    text.Trim(true).Trim(false);
    if (text.empty())
        return std::nullopt;

    long long sign = 1;
    if (text[0] == '+') {
        text.erase(0, 1);
    } else if (text[0] == '-') {
        sign = -1;
        text.erase(0, 1);
    }

    const wxArrayString parts = wxSplit(text, ':', '\\');
    if (parts.size() != 3)
        return std::nullopt;

    long long hours = 0, minutes = 0, seconds = 0, millis = 0;
    if (!wholeDecimal(parts[0], hours) || hours < 0)
        return std::nullopt;
    if (!wholeDecimal(parts[1], minutes) || minutes < 0 || minutes > 59)
        return std::nullopt;

    wxString secondsPart = parts[2];
    secondsPart.Replace(",", ".");
    wxString fraction;
    bool hasFraction = false;
    const int dot = secondsPart.Find('.');
    if (dot != wxNOT_FOUND) {
        hasFraction = true;
        fraction = secondsPart.Mid(dot + 1);
        secondsPart = secondsPart.Left(dot);
        if (fraction.empty())
            return std::nullopt;
    }
    if (!wholeDecimal(secondsPart, seconds) || seconds < 0 || seconds > 59)
        return std::nullopt;
    if (hasFraction) {
        // A negative fraction would subtract from the seconds; it is no valid offset.
        if (fraction.length() > 3 || !wholeDecimal(fraction, millis) || millis < 0)
            return std::nullopt;
        static const long long scale[] = {0, 100, 10, 1};
        millis *= scale[fraction.length()];
    }

    // Hours are unbounded in the text: anything that cannot fit 32 bits is refused before the
    // multiplication, the rest is computed in 64 bits and range-checked.
    constexpr long long maxHours = std::numeric_limits<int32_t>::max() / 3600000LL + 1;
    if (hours > maxHours)
        return std::nullopt;
    const long long value =
        sign * (hours * 3600000LL + minutes * 60000LL + seconds * 1000LL + millis);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}
