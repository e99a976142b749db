/*
 * Tests the two initialising steps of the preferences: setMainPrefs, which fills mainPrefs with
 * defaults and lays an existing file over them, and setLanguage, which fills languagePrefs with
 * English texts and lays the chosen language over those. The second step reads the language from
 * mainPrefs, so the first must have run. Both fixtures work in a temporary folder, and the file
 * tests compare raw bytes because order, line ends and omitted values are part of the format. The
 * locale test runs its steps in child processes, since a C locale belongs to the whole process.
 */
#include "prefs/Inits.h"

#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/other_locale.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <sstream>

#include <wx/intl.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class MainPrefsTest : public ::testing::Test {
protected:
    katest::TempDir dir;
    // The slash at the end is needed: the file name and the folder names are appended to this
    // string directly.
    wxString configDir = wxString::FromUTF8(dir.path().string()) + "/";
    fs::path file = dir / "prefs.pref";

    // Splits at the line feed only, so the carriage return stays on each line, where it is checked
    // and then removed. Callers get bare KEY=value lines in file order.
    std::vector<std::string> fileLines() {
        std::vector<std::string> lines;
        std::istringstream in(katest::readFile(file));
        for (std::string line; std::getline(in, line);) {
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(MainPrefsTest, FirstStartHasDefaultsAndWritesNoFile) {
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetFile(), configDir + "prefs.pref");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LANGUAGE), "NONE");
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_GLOBAL_MODE), 1);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_AUTOSAVE_DIR), configDir + "autosave");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_UPDATE_DIR), configDir + "update");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LAST_VERSION), "2026.2.0");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_TIMESTAMP_FORMAT), "#HH:MM:SS#");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_FS_FOURTH_BUTTON), "FS_FUNCTION_INSERT_TIMESTAMP");
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_WINDOW_WIDTH), -1);
    EXPECT_TRUE(mainPrefs->GetPrefBool(PREFID_AI_ENABLED));
    // Only checked for having some value, unlike the entries above, which have a fixed one.
    EXPECT_FALSE(mainPrefs->GetPref(PREFID_LAST_PATH).empty());
    EXPECT_FALSE(mainPrefs->keyExists(PREFID_COPY_HINT));
    // The defaults live in memory alone until the first change is made.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(MainPrefsTest, OneChangeWritesAllDefaultsInOrder) {
    Inits::setMainPrefs(configDir);
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_ON_COLON, false);
    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, true);
    const std::string bytes = katest::readFile(file);
    // A shorter file would differ from the three-byte mark below for the wrong reason, so the test
    // stops here instead of passing.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> lines = fileLines();
    // Counts every default, not just the two changed keys. Adding or dropping a default changes
    // this number.
    EXPECT_EQ(lines.size(), 63u);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    // Compares whole lines, so "PROXY=" is found only if the value is empty.
    auto has = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    // The key in the file need not match the constant's name: PREFID_TEXT_IN_FIXED_WIDTH is
    // written as FIXED_WIDTH_MODE, while this one keeps its prefix. Renaming a key would cut
    // existing files off from their setting.
    EXPECT_TRUE(has("PREFID_PERSON_DETECTION_ON_COLON=0"));
    EXPECT_TRUE(has("FIXED_WIDTH_MODE=1"));
    EXPECT_TRUE(has("PROXY="));
    EXPECT_TRUE(has("LANGUAGE=NONE"));
    EXPECT_TRUE(has("RYN_TEXT_COMMENT=RYN_TEXT_COMMENT_SHORT"));
    EXPECT_TRUE(has("CODESYSTEM_AFTER_OPENING=CODESYSTEM_AFTER_OPENING_EXPANDED"));
    // The same order as the classic byte sort of the system's tools.
    std::string cmd = "tr -d '\\r' < '" + file.string() + "' | LC_ALL=C sort -c";
    // The exit status of the pipeline is that of sort -c, which is 0 only if the input is already
    // in order. The carriage returns are removed first so that they take no part in the
    // comparison.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(MainPrefsTest, FileOverridesDefaultsAndKeepsUnknownKeys) {
    // The file must exist before setMainPrefs, which reads it. A key without a default is taken
    // over as well.
    katest::writeFile(file, "LANGUAGE=de\r\nUNKNOWN_KEY=kept\r\n");
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LANGUAGE), "de");
    EXPECT_EQ(mainPrefs->GetPref("UNKNOWN_KEY"), "kept");
}

TEST_F(MainPrefsTest, ResetAllRestoresOnlyTheResetList) {
    Inits::setMainPrefs(configDir);
    // The flag tells whether ResetAll brings the old value back. A row proves something only if
    // its value differs from the default.
    struct Change {
        const char* key;
        const char* value;
        bool restored;
    } changes[] = {
        {PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "150", true},
        {PREFID_AUTOSAVE_TIME, "1", true},
        {PREFID_WAVEFORM, "0", true},
        {PREFID_WINDOW_WIDTH, "1200", false},
        {PREFID_LANGUAGE, "fr", false},
        {PREFID_PROXY, "proxy:3128", false},
        {PREFID_LAST_PROJECT_01, "/p/a.kat", false},
        {PREFID_TEXT_AS_MONO, "1", false},
        {PREFID_COMMENT_AS_MONO, "1", false},
        {PREFID_TEXT_IN_FIXED_WIDTH, "1", false},
    };
    std::map<std::string, wxString> before;
    for (const Change& c : changes) {
        // Taken before the change, so it holds the default that a restored key must return to.
        // PREFID_WINDOW_WIDTH, for example, must keep "1200" instead.
        before[c.key] = mainPrefs->GetPref(c.key);
        mainPrefs->ChangePref(c.key, c.value);
    }
    mainPrefs->ResetAll();
    mainPrefs->Save();
    for (const Change& c : changes)
        EXPECT_EQ(mainPrefs->GetPref(c.key), c.restored ? before[c.key] : wxString(c.value))
            << c.key;
}

TEST_F(MainPrefsTest, HintResetRemovesAllEighteenKeys) {
    Inits::setMainPrefs(configDir);
    // Nine hints, each with a second key for its action, make the eighteen keys that have to
    // disappear.
    const char* hints[] = {PREFID_ASSIGN_FOUND_MEDIA_HINT,
                           PREFID_COPY_HINT,
                           PREFID_CODING_NOT_VISIBLE_HINT,
                           PREFID_FUSION_PROJECT_HINT,
                           PREFID_REPLACE_TIMESTAMPS_HINT,
                           PREFID_RESOLUTION_HINT,
                           PREFID_SELECT_MEMO_HINT,
                           PREFID_SHOW_ENABLE_CORRECTIONMODE_QUESTION,
                           PREFID_SHOW_CORRECTION_MODE_DISABLED_MESSAGE};
    for (const char* h : hints) {
        mainPrefs->ChangePref(h, true);
        mainPrefs->ChangePref(wxString(h) + PREFSUFFIX_HINT_ACTION, 2);
    }
    // Not on the remove list, although its name looks like the others, so it must survive.
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, true);
    mainPrefs->RemoveAllFromRemoveList();
    mainPrefs->Save();
    for (const char* h : hints) {
        EXPECT_FALSE(mainPrefs->keyExists(h)) << h;
        EXPECT_FALSE(mainPrefs->keyExists(wxString(h) + PREFSUFFIX_HINT_ACTION)) << h;
    }
    EXPECT_TRUE(mainPrefs->keyExists(PREFID_HIDE_REFI_HINT));
    // Looks for a substring, so a longer key containing this name would be found as well.
    EXPECT_EQ(katest::readFile(file).find("COPY_HINT"), std::string::npos);
}

TEST_F(MainPrefsTest, ProxyIsSavedWithoutPassword) {
    Inits::setMainPrefs(configDir);
    mainPrefs->ChangePref(PREFID_PROXY, "anna:geheim@proxy.lan:3128");
    // The password stays available in memory for the running program and is left out only on the
    // way to the file.
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "anna:geheim@proxy.lan:3128");
    const std::string text = katest::readFile(file);
    EXPECT_NE(text.find("PROXY=anna@proxy.lan:3128\r\n"), std::string::npos);
    EXPECT_EQ(text.find("geheim"), std::string::npos);
}

// ---- UI language overlay ----

preferenceMap initsTable(std::initializer_list<std::pair<const char*, const char*>> entries) {
    preferenceMap m;
    for (const auto& [k, v] : entries)
        m[wxString::FromUTF8(k)] = wxString::FromUTF8(v);
    return m;
}

class SetLanguageTest : public MainPrefsTest {
protected:
    void SetUp() override {
        Inits::setMainPrefs(configDir);
        // The tables overlap on purpose: HELP is missing in French, DE_ONLY exists only in German
        // and MULTI only in English. Each gap shows from which table a text was taken.
        LanguageTables::registerTable(LANGID_EN, [] {
            return initsTable(
                {{"OK", "OK"}, {"SAVE", "Save"}, {"HELP", "Help"}, {"MULTI", "a\nb"}});
        });
        LanguageTables::registerTable(LANGID_DE, [] {
            return initsTable(
                {{"OK", "OK"}, {"SAVE", "Speichern"}, {"HELP", "Hilfe"}, {"DE_ONLY", "nur"}});
        });
        LanguageTables::registerTable(LANGID_FR, [] {
            return initsTable({{"SAVE", "Enregistrer"}});
        });
        delete languagePrefs;
        languagePrefs = new PreferenceManager("lang");
    }
    void TearDown() override {
        // The registry is shared by the whole process, so tables left in it would reach later
        // tests.
        for (const char* id : {LANGID_EN, LANGID_DE, LANGID_FR})
            LanguageTables::unregisterTable(id);
        delete languagePrefs;
        languagePrefs = nullptr;
    }
    // Inits::setLanguage takes no argument and finds the id in the preferences, so the id has to
    // be stored first.
    void setLanguage(const char* id) {
        mainPrefs->ChangePref(PREFID_LANGUAGE, id);
        Inits::setLanguage();
    }
};

TEST_F(SetLanguageTest, ChosenLanguageOverEnglish) {
    katest::WxLogCapture log;
    setLanguage(LANGID_FR);
    EXPECT_EQ(languagePrefs->GetPref("SAVE"), "Enregistrer");
    EXPECT_EQ(languagePrefs->GetPref("HELP"), "Help"); // missing in French: English
    EXPECT_EQ(languagePrefs->GetPref("NO_TABLE_HAS_IT"), "");
    EXPECT_EQ(languagePrefs->GetPref("MULTI"), "a\nb");
    EXPECT_TRUE(log.contains("Init locale to fr", wxLOG_Message));
    EXPECT_TRUE(log.contains("Init locale finished", wxLOG_Message));
    // The manager was created with the name "lang", but the overlay must stay in memory and leave
    // no such file in the working directory.
    EXPECT_FALSE(fs::exists("lang"));
}

TEST_F(SetLanguageTest, GermanWinsForEveryKeyItDefines) {
    setLanguage(LANGID_DE);
    EXPECT_EQ(languagePrefs->GetPref("SAVE"), "Speichern");
    EXPECT_EQ(languagePrefs->GetPref("HELP"), "Hilfe");
    EXPECT_EQ(languagePrefs->GetPref("DE_ONLY"), "nur");
    EXPECT_EQ(languagePrefs->GetPref("MULTI"), "a\nb"); // union of both tables
}

TEST_F(SetLanguageTest, OtherIdsKeepEnglish) {
    // Ids are matched exactly, including case, so "De" does not select the German table.
    for (const char* id : {"EN", "De", "NONE", "en", "xx"}) {
        // A new manager for each id keeps texts of the previous pass from hiding a wrong result.
        delete languagePrefs;
        languagePrefs = new PreferenceManager("lang");
        setLanguage(id);
        EXPECT_EQ(languagePrefs->GetPref("SAVE"), "Save") << id;
        EXPECT_FALSE(languagePrefs->keyExists("DE_ONLY")) << id;
    }
}

TEST_F(SetLanguageTest, UnregisteredLanguageIsEnglish) {
    katest::WxLogCapture log;
    setLanguage(LANGID_PT);
    EXPECT_EQ(languagePrefs->GetPref("SAVE"), "Save");
    EXPECT_TRUE(log.contains("\"pt\""));
}

// The language step in a user's process: the chosen table over English, the toolkit locale
// only where the system has the language, and afterwards the C library reads and writes as
// before (numbers in "C"). Each row runs in a child process started in C.UTF-8, with the
// languages' system locales made in a private folder or not there at all.
TEST_F(SetLanguageTest, TheToolkitLocaleChangesOnlyTheLanguageOfMessages) {
    katest::TempDir locales;
    const auto present = locales / "present";
    const auto absent = locales / "absent";
    // This folder exists but stays empty, which stands for a system without the languages.
    fs::create_directories(absent);
    for (const char* name : {"de_DE", "fr_FR", "tr_TR", "pt_PT", "es_ES"})
        ASSERT_TRUE(katest::makeLocale(present, name)) << name;

    // Checks made in the child are turned into words of the returned text, and the parent compares
    // that text.
    const auto run = [&](const fs::path& folder, const wxString& id) {
        return katest::outputInLocale(folder, "C.UTF-8", [&] {
            std::setlocale(LC_ALL, "");
            // Copied into strings at once, because a later setlocale call may overwrite the text
            // behind the returned pointer.
            const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
            const std::string collate = std::setlocale(LC_COLLATE, nullptr);
            const std::string time = std::setlocale(LC_TIME, nullptr);
            // A probe for the character rules: a Turkish locale maps i to a dotted capital, so a
            // changed LC_CTYPE would show in the "tr" row.
            const wint_t upper = std::towupper(L'i');
            katest::WxLogCapture log;
            mainPrefs->ChangePref(PREFID_LANGUAGE, id);
            Inits::setLanguage();
            char printed[16];
            // With German number rules this would print "0,50", and strtod would stop at the point
            // in "1.5" and return 1.
            std::snprintf(printed, sizeof printed, "%.2f", 0.5);
            std::string out = languagePrefs->GetPref("SAVE").utf8_string() + " " +
                              LanguageTables::getActiveLanguage() + " " +
                              (wxGetLocale() ? "toolkit" : "none") + " " +
                              std::setlocale(LC_NUMERIC, nullptr) + " " + printed + " " +
                              (std::strtod("1.5", nullptr) == 1.5 ? "1.5" : "not 1.5");
            out += ctype == std::setlocale(LC_CTYPE, nullptr) ? " ctype" : " CTYPE CHANGED";
            out += collate == std::setlocale(LC_COLLATE, nullptr) ? " collate" : " COLLATE CHANGED";
            out += time == std::setlocale(LC_TIME, nullptr) ? " time" : " TIME CHANGED";
            out += std::towupper(L'i') == upper ? " upper" : " UPPER CHANGED";
            std::vector<std::string> steps;
            // Picks out the two messages of the language step, so that other log entries, such as
            // one about a missing table, do not disturb the count.
            for (const auto& entry : log.entries())
                if (entry.text.rfind("Init locale ", 0) == 0)
                    steps.push_back(entry.text);
            // (An id with a NUL is logged up to the NUL.)
            out += steps.size() == 2 && steps[0].rfind("Init locale to ", 0) == 0 &&
                           steps[1] == "Init locale finished"
                       ? " logged"
                       : " NOT LOGGED";
            return out;
        });
    };
    // The same in each row and folder: whatever language is chosen, the C library must behave as
    // before.
    const std::string after = " C 0.50 1.5 ctype collate time upper logged";
    // The text and the toolkit locale are decided separately: "tr" has no table here and shows
    // English, yet still gets its locale where the system has one. Regional and upper-case ids get
    // neither. The id with a NUL is built with its length of 4, so it is not equal to "de".
    struct Case {
        wxString id;
        const char* withLocale;
        const char* withoutLocale;
    } cases[] = {
        {"de", "Speichern de toolkit", "Speichern de none"},
        {"fr", "Enregistrer fr toolkit", "Enregistrer fr none"},
        // Tables this process lacks: English.
        {"tr", "Save en toolkit", "Save en none"},
        {"pt", "Save en toolkit", "Save en none"},
        {"es", "Save en toolkit", "Save en none"},
        {"DE", "Save en none", "Save en none"},
        {"de_DE", "Save en none", "Save en none"},
        {"TR", "Save en none", "Save en none"},
        {"tr_TR", "Save en none", "Save en none"},
        {"PT", "Save en none", "Save en none"},
        {"pt_BR", "Save en none", "Save en none"},
        {"pt_PT", "Save en none", "Save en none"},
        {"", "Save en none", "Save en none"},
        {"NONE", "Save en none", "Save en none"},
        {"it", "Save en none", "Save en none"},
        {wxString("de\0x", 4), "Save en none", "Save en none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.utf8_string());
        // Each call starts a new child, so a locale set for one row cannot linger into the next.
        EXPECT_EQ(run(present, c.id), c.withLocale + after);
        EXPECT_EQ(run(absent, c.id), c.withoutLocale + after);
    }
    EXPECT_EQ(LanguageTables::getActiveLanguage(), "en"); // this process took no step
}

} // namespace
