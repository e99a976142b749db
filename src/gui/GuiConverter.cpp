/*
 * Carries red, green and blue between the two colour types and maps the unset state of one onto
 * the invalid state of the other.
 */
#include "gui/GuiConverter.h"

wxColour GuiConverter::toWxColour(const CoreColour& colour) {
    if (!colour.isSet())
        return wxColour();
    return wxColour(colour.red(), colour.green(), colour.blue(), wxALPHA_OPAQUE);
}

CoreColour GuiConverter::toCoreColour(const wxColour& colour) {
    if (!colour.IsOk())
        return CoreColour();
    return CoreColour(colour.Red(), colour.Green(), colour.Blue());
}

std::string GuiConverter::wxClrToHex(const wxColour& colour) {
    return toCoreColour(colour).toHexDigits();
}
