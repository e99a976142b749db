#pragma once

#include <cstdint>
#include <optional>

class wxString;

/// The text form of a text's time offset (a signed number of milliseconds added to its
/// timestamps for display) and the parser for what the user types in the text's edit dialog.
class TimeOffset {
public:
    /// "%c%02ld:%02ld:%02ld.%03ld": sign ('+' for zero), hours (not wrapped), minutes, seconds
    /// and milliseconds of the magnitude.
    static wxString toString(long milliseconds);

    /// Parses "[+|-]H:M:S[.fff]" (a ',' may stand for the '.'; the fraction has one to three
    /// digits). Empty when the text is not a valid offset, including any offset outside the
    /// 32-bit range, which is refused rather than wrapped. Never throws.
    static std::optional<int32_t> parse(const wxString& text);
};
