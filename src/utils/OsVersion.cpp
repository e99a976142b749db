/*
 * Builds the text from the left and stops at the first undetermined number: 10, -1, 5 gives "10".
 */
#include "utils/OsVersion.h"

std::string OsVersion::toString() const {
    if (major == -1)
        return {};
    if (minor == -1)
        return std::to_string(major);
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (patch != -1)
        text += "." + std::to_string(patch);
    return text;
}
