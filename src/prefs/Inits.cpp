/*
 * Prepares the preference store, the number format and the UI texts for a run. setMainPrefs builds
 * mainPrefs in layers: credential handling, then the defaults, then the values from the file.
 * setLanguage takes the chosen language from that store, so setMainPrefs has to run before it;
 * without a store it falls back to English. setGlobalLocale uses neither store and can run ahead
 * of both.
 */
#include "prefs/Inits.h"

#include "platform/secret_store.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"
#include "utils/Timestamp.h"
#include "utils/Version.h"

#include <clocale>
#include <cstdio>
#include <locale>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace {

// One row of the defaults table. Add makes the value both the current one and the one ResetPref
// returns to; with `reset` false, ResetAll leaves the key alone, as for window sizes, paths and
// recent projects.
struct DefaultPref {
    const char* key;
    wxString value;
    bool reset;
};

// The defaults in the order they are registered; `reset` puts the key on the reset list.
std::vector<DefaultPref> mainDefaults(const wxString& configDir) {
    // The documents folder and configDir are known only at run time, so the table is built on each
    // call instead of being a constant like kHintKeys.
    const wxString documentsDir = wxStandardPaths::Get().GetDocumentsDir();
    return {
        {PREFID_EXPORT_WITH_TIMESTAMPS, wxString("1"), true},
        {PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS, wxString("1"), true},
        {PREFID_SRT_EXPORT_WITH_PERSON_LABELS, wxString("1"), true},
        {PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS, wxString("1"), true},
        {PREFID_SRT_EXPORT_MAX_CUE_CHARS, wxString("80"), true},
        {PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS, wxString("6"), true},
        {PREFID_RYN_TEXT_COMMENT, wxString(PREFOPT_RYN_TEXT_COMMENT_SHORT), true},
        {PREFID_GLOBAL_MODE, wxString("1"), true},
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, wxString("100"), true},
        {PREFID_PROXY, wxString(), false},
        {PREFID_WINDOW_WIDTH, wxString("-1"), false},
        {PREFID_WINDOW_HEIGHT, wxString("-1"), false},
        {PREFID_WINDOW_MAXIMIZED, wxString("0"), false},
        {PREFID_PERSON_ON_ENTER, wxString("1"), true},
        {PREFID_PLAYER_SEEK, wxString("2000"), true},
        {PREFID_MEDIA_SEEK_REPEAT_MILLIS, wxString("80"), true},
        {PREFID_PLAYER_RATE, wxString("100"), true},
        {PREFID_PLAYER_VOLUME, wxString("100"), true},
        {PREFID_PERSON_DETECTION_IMPORT, wxString("1"), true},
        {PREFID_PERSON_DETECTION_WORDS, wxString("3"), true},
        {PREFID_PERSON_DETECTION_ON_COLON, wxString("1"), true},
        {PREFID_PREFERED_PLAYER, wxString("4"), true},
        {PREFID_LAST_PATH, documentsDir, false},
        {PREFID_LANGUAGE, wxString("NONE"), false},
        {PREFID_AUTOSAVE_DIR, configDir + "autosave", false},
        {PREFID_AUTOSAVE_TIME, wxString("5"), true},
        {PREFID_BOOKING_PAGE_SIZE, wxString("10"), true},
        {PREFID_SEARCHRESULT_WORDRANGE, wxString("10"), true},
        {PREFID_UPDATE_DIR, configDir + "update", false},
        {PREFID_LAST_VERSION, wxString(VERSION), false},
        {PREFID_LAST_PROJECT_01, wxString(), false},
        {PREFID_LAST_PROJECT_02, wxString(), false},
        {PREFID_LAST_PROJECT_03, wxString(), false},
        {PREFID_LAST_PROJECT_04, wxString(), false},
        {PREFID_LINES_CODES, wxString("3"), true},
        {PREFID_LINES_GROUPS, wxString("1"), true},
        {PREFID_LINES_TEXTS, wxString("1"), true},
        {PREFID_MEDIA_GLOBAL_HOTKEYS, wxString("1"), true},
        {PREFID_SPACE_SAVING_MODE, wxString("0"), true},
        {PREFID_AI_ENABLED, wxString("1"), true},
        {PREFID_VISIBLE_CODINGS_IN_EDITOR, wxString("4"), true},
        {PREFID_VISIBLE_CODINGS_IN_COMMENTS, wxString("1"), true},
        {PREFID_CODESYSTEM_AFTER_OPENING, wxString(PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED),
         true},
        {PREFID_COPY_TYPE, wxString("1"), true},
        {PREFID_CODEMANAGER_INSERT_BOTTOM, wxString("0"), true},
        {PREFID_STORE_CREDENTIALS, wxString("0"), true},
        {PREFID_TEXT_AS_MONO, wxString("0"), false},
        {PREFID_COMMENT_AS_MONO, wxString("0"), false},
        {PREFID_TEXT_IN_FIXED_WIDTH, wxString("0"), false},
        {PREFID_VIDEO_ON_TOP, wxString("1"), true},
        {PREFID_VIDEO_PLAYBACK, wxString("1"), true},
        {PREFID_FS_MID_BUTTON, wxString(FS_FUNCTION_PLAY), true},
        {PREFID_FS_LEFT_BUTTON, wxString(FS_FUNCTION_REWIND), true},
        {PREFID_FS_RIGHT_BUTTON, wxString(FS_FUNCTION_FORWARD), true},
        {PREFID_FS_FOURTH_BUTTON, wxString(FS_FUNCTION_INSERT_TIMESTAMP), true},
        {PREFID_TIMESTAMP_ON_ENTER, wxString("1"), true},
        {PREFID_TIMESTAMP_ON_ENTER_TYPE, wxString(PREFOPT_TIMESTAMP_ON_PARA_END), true},
        {PREFID_TIMESTAMP_FORMAT, wxString("#HH:MM:SS#"), true},
        {PREFID_AUTO_PLAYPAUSE_STOPTIME, wxString("2000"), true},
        {PREFID_AUTO_PLAYPAUSE_WORDRANGE, wxString("10"), true},
        {PREFID_CORRECTION_MODE, wxString("0"), true},
        {PREFID_PLAYPAUSE_MODE, wxString("0"), true},
        {PREFID_WAVEFORM, wxString("1"), true},
    };
}

// Keys of the message-box hints that resetting the hints removes (each with its answer key).
const char* const kHintKeys[] = {
    PREFID_ASSIGN_FOUND_MEDIA_HINT,
    PREFID_COPY_HINT,
    PREFID_CODING_NOT_VISIBLE_HINT,
    PREFID_FUSION_PROJECT_HINT,
    PREFID_REPLACE_TIMESTAMPS_HINT,
    PREFID_RESOLUTION_HINT,
    PREFID_SELECT_MEMO_HINT,
    PREFID_SHOW_ENABLE_CORRECTIONMODE_QUESTION,
    PREFID_SHOW_CORRECTION_MODE_DISABLED_MESSAGE,
};

struct LanguageLocale {
    const char* id;
    wxLanguage language;
};

// Languages laid over English, in the order they are tested, with their toolkit locale.
const LanguageLocale kLocales[] = {
    {LANGID_DE, wxLANGUAGE_GERMAN},  {LANGID_FR, wxLANGUAGE_FRENCH},
    {LANGID_TR, wxLANGUAGE_TURKISH}, {LANGID_PT, wxLANGUAGE_PORTUGUESE},
    {LANGID_ES, wxLANGUAGE_SPANISH},
};

// The toolkit locale of the chosen language; kept for the rest of the process.
std::unique_ptr<wxLocale>& processLocale() {
    // Starts empty and is filled by setLanguage only when Init succeeds. The object has to outlive
    // that call, because destroying a wxLocale restores the locale that was set before it.
    static std::unique_ptr<wxLocale> locale;
    return locale;
}

} // namespace

void Inits::setMainPrefs(const wxString& configDir) {
    // Deleting a null pointer is allowed, so the first call needs no check. Pointers to an earlier
    // store become invalid here, and observers registered on it do not carry over to the new one.
    delete mainPrefs;
    mainPrefs = new PreferenceManager("prefs.pref");
    mainPrefs->SetFile(configDir + "prefs.pref");
    // The key and its keeper have to be set before Load, which hands a password from the file to
    // the keyring only for credential keys and only while a keeper is set.
    mainPrefs->AddCredentialKey(PREFID_PROXY);
    mainPrefs->setCredentialKeeper(
        std::make_shared<KeyringCredentialKeeper>(PREFID_PROXY, wxString(SECRET_KA) + "/proxy"));
    // Defaults go in before Load, because Add overwrites the current value: in the other order
    // each start would replace the user's values, for example a zoom of 120 with 100.
    for (const DefaultPref& d : mainDefaults(configDir))
        mainPrefs->Add(d.key, d.value, d.reset);
    mainPrefs->Load();
    for (const char* key : kHintKeys) {
        // Listing a key removes nothing yet; that happens when RemoveAllFromRemoveList is called.
        mainPrefs->AddToRemoveList(key);
        mainPrefs->AddToRemoveList(wxString(key) + PREFSUFFIX_HINT_ACTION);
    }
    // Timestamps take the user's notation from this store from now on.
    Timestamp::setFormatPreferenceReader([]() -> std::optional<wxString> {
        // The reader looks up mainPrefs at each call instead of capturing the pointer, so it
        // follows a store replaced by a later setMainPrefs and gives no value when there is none.
        if (mainPrefs == nullptr)
            return std::nullopt;
        return mainPrefs->GetPref(PREFID_TIMESTAMP_FORMAT);
    });
}

namespace {

/// Number punctuation without digit grouping.
template <typename Char> class NoSeparators : public std::numpunct<Char> {
protected:
    // An empty grouping string means digits are never grouped. The decimal point comes from the
    // base std::numpunct, which gives '.' whatever the user's locale says, so 1234.5 is written as
    // "1234.5" and not as "1.234,5".
    std::string do_grouping() const override { return {}; }
};

std::locale robustLocale() {
    for (const char* name : {"", "C.UTF-8", "en_US.UTF-8", "C"}) {
        // std::locale throws when the system lacks the named locale, so a failure is logged and
        // the next name is tried.
        try {
            return std::locale(name);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Locale \"%s\" failed: %s\n", name, e.what());
        }
    }
    std::fputs("Using std::locale::classic() as ultimate fallback.\n", stderr);
    return std::locale::classic();
}

// The C library's categories that the toolkit locale must leave as they were (all but
// LC_MESSAGES).
const int kKeptCategories[] = {LC_CTYPE,     LC_NUMERIC,     LC_TIME,          LC_COLLATE,
                               LC_MONETARY,  LC_PAPER,       LC_NAME,          LC_ADDRESS,
                               LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION};

} // namespace

void Inits::setGlobalLocale() {
    const std::locale base = robustLocale();
    // Both facets are needed, as char and wchar_t streams each look up their own numpunct. A
    // locale takes over a facet passed to it this way and deletes it with the last locale using
    // it, so nothing is freed here. Streams created earlier keep the locale they had.
    std::locale::global(
        std::locale(std::locale(base, new NoSeparators<char>), new NoSeparators<wchar_t>));
}

void Inits::setLanguage() {
    const wxString language = mainPrefs ? mainPrefs->GetPref(PREFID_LANGUAGE) : wxString();
    wxLogMessage("Init locale to %s", language);
    if (languagePrefs == nullptr)
        languagePrefs = new PreferenceManager("lang");
    languagePrefs->SetPreferences(LanguageTables::buildOverlay(language));
    // buildOverlay shows English for an overlay language without a registered table, so such a
    // language must not become active: with "de" chosen and no "de" table, the active language is
    // "en".
    LanguageTables::setActiveLanguage(LanguageTables::isOverlayLanguage(language) &&
                                              LanguageTables::isRegistered(language)
                                          ? language
                                          : wxString(LANGID_EN));
    for (const LanguageLocale& l : kLocales) {
        if (language != l.id)
            continue;
        if (wxLocale::IsAvailable(l.language)) {
            // The names are copied into std::string, because the text setlocale returns may be
            // overwritten by the next call to it.
            std::vector<std::pair<int, std::string>> kept;
            for (int category : kKeptCategories)
                if (const char* name = std::setlocale(category, nullptr))
                    kept.emplace_back(category, name);
            auto locale = std::make_unique<wxLocale>();
            wxLogNull quiet; // a missing message catalog is not an error here
            if (locale->Init(l.language, wxLOCALE_LOAD_DEFAULT))
                processLocale() = std::move(locale);
            // The toolkit locale switched every category: put back all but the messages',
            // or printf would write "0,50", strtod read "1.5" as 1 and case mapping turn
            // "i" into a dotted capital for the file readers and writers.
            for (const auto& [category, name] : kept)
                std::setlocale(category, name.c_str());
        }
        break;
    }
    // Runs for every language, English included, and after the loop, since the loop puts
    // LC_NUMERIC back to its earlier value, which may use a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    wxLogMessage("Init locale finished");
}
