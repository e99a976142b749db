/*
 * Cuts milliseconds to whole seconds before formatting, so 3661999 gives "01:01:01".
 */
#include "media/MediaTimeText.h"

wxString timeToString(long millis) {
    const long hours = millis / 3600000;
    const long minutes = (millis / 60000) % 60;
    const long seconds = (millis / 1000) % 60;
    return wxString::Format("%02ld:%02ld:%02ld", hours, minutes, seconds);
}
