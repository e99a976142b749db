/*
 * Turns the preferences into a plain options value: fixed width switches on both flags, the other
 * two preferences one each, and a missing store or key counts as off.
 */
#include "export/docx/DocxOptions.h"

#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

namespace {

bool preferenceOn(const char* key) {
    return mainPrefs && mainPrefs->keyExists(key) && mainPrefs->GetPrefBool(key);
}

} // namespace

DocxOptions DocxOptions::fromPreferences() {
    const bool fixedWidth = preferenceOn(PREFID_TEXT_IN_FIXED_WIDTH);
    DocxOptions options;
    options.textsMono = fixedWidth || preferenceOn(PREFID_TEXT_AS_MONO);
    options.commentsMono = fixedWidth || preferenceOn(PREFID_COMMENT_AS_MONO);
    return options;
}
