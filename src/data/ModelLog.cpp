/*
 * Hands model warnings to the wxWidgets log, keeping percent signs literal.
 */
#include "data/ModelLog.h"

#include <wx/log.h>

void logModelWarning(const std::string& message) {
    wxLogWarning("%s", message.c_str());
}
