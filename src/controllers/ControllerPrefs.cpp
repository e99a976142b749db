/*
 * Reads the global preference store anew on every call and keeps no copy of a value it read.
 */
#include "controllers/ControllerPrefs.h"

#include "prefs/PreferenceManager.h"

long nonNegativeMillisPref(const wxString& key, long fallback) {
    if (!mainPrefs)
        return fallback;
    const long value = mainPrefs->GetPrefLong(key);
    return value < 0 ? fallback : value;
}

bool prefIsOn(const wxString& key) {
    return mainPrefs && mainPrefs->GetPrefBool(key);
}
