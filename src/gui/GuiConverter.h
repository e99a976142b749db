#pragma once

#include "utils/CoreColour.h"

#include <wx/colour.h>
#include <wx/string.h>

/// Conversions between the core's colour values and toolkit colours.
class GuiConverter {
public:
    /// An opaque toolkit colour; the toolkit's null colour for an unset core colour.
    static wxColour toWxColour(const CoreColour& colour);
    /// The core colour of the channels (alpha ignored); unset for an invalid toolkit colour.
    static CoreColour toCoreColour(const wxColour& colour);
    /// Six upper-case hexadecimal digits, red, green, blue, without "#"; alpha ignored. Empty
    /// for an invalid colour.
    static std::string wxClrToHex(const wxColour& colour);
};
