#include "prefs/Inits.h"

#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class MainPrefsTest : public ::testing::Test {
protected:
    katest::TempDir dir;
    wxString configDir = wxString::FromUTF8(dir.path().string()) + "/";
    fs::path file = dir / "prefs.pref";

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
    EXPECT_FALSE(mainPrefs->GetPref(PREFID_LAST_PATH).empty());
    EXPECT_FALSE(mainPrefs->keyExists(PREFID_COPY_HINT));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(MainPrefsTest, OneChangeWritesAllDefaultsInOrder) {
    Inits::setMainPrefs(configDir);
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_ON_COLON, false);
    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, true);
    const std::string bytes = katest::readFile(file);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> lines = fileLines();
    EXPECT_EQ(lines.size(), 63u);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    auto has = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    EXPECT_TRUE(has("PREFID_PERSON_DETECTION_ON_COLON=0"));
    EXPECT_TRUE(has("FIXED_WIDTH_MODE=1"));
    EXPECT_TRUE(has("PROXY="));
    EXPECT_TRUE(has("LANGUAGE=NONE"));
    EXPECT_TRUE(has("RYN_TEXT_COMMENT=RYN_TEXT_COMMENT_SHORT"));
    EXPECT_TRUE(has("CODESYSTEM_AFTER_OPENING=CODESYSTEM_AFTER_OPENING_EXPANDED"));
    // The same order as the classic byte sort of the system's tools.
    std::string cmd = "tr -d '\\r' < '" + file.string() + "' | LC_ALL=C sort -c";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(MainPrefsTest, FileOverridesDefaultsAndKeepsUnknownKeys) {
    katest::writeFile(file, "LANGUAGE=de\r\nUNKNOWN_KEY=kept\r\n");
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LANGUAGE), "de");
    EXPECT_EQ(mainPrefs->GetPref("UNKNOWN_KEY"), "kept");
}

TEST_F(MainPrefsTest, ResetAllRestoresOnlyTheResetList) {
    Inits::setMainPrefs(configDir);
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
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, true);
    mainPrefs->RemoveAllFromRemoveList();
    mainPrefs->Save();
    for (const char* h : hints) {
        EXPECT_FALSE(mainPrefs->keyExists(h)) << h;
        EXPECT_FALSE(mainPrefs->keyExists(wxString(h) + PREFSUFFIX_HINT_ACTION)) << h;
    }
    EXPECT_TRUE(mainPrefs->keyExists(PREFID_HIDE_REFI_HINT));
    EXPECT_EQ(katest::readFile(file).find("COPY_HINT"), std::string::npos);
}

TEST_F(MainPrefsTest, ProxyIsSavedWithoutPassword) {
    Inits::setMainPrefs(configDir);
    mainPrefs->ChangePref(PREFID_PROXY, "anna:geheim@proxy.lan:3128");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "anna:geheim@proxy.lan:3128");
    const std::string text = katest::readFile(file);
    EXPECT_NE(text.find("PROXY=anna@proxy.lan:3128\r\n"), std::string::npos);
    EXPECT_EQ(text.find("geheim"), std::string::npos);
}

// ---- UI language overlay ----

preferenceMap table(std::initializer_list<std::pair<const char*, const char*>> entries) {
    preferenceMap m;
    for (const auto& [k, v] : entries)
        m[wxString::FromUTF8(k)] = wxString::FromUTF8(v);
    return m;
}

class SetLanguageTest : public MainPrefsTest {
protected:
    void SetUp() override {
        Inits::setMainPrefs(configDir);
        LanguageTables::registerTable(LANGID_EN, [] {
            return table({{"OK", "OK"}, {"SAVE", "Save"}, {"HELP", "Help"}, {"MULTI", "a\nb"}});
        });
        LanguageTables::registerTable(LANGID_DE, [] {
            return table(
                {{"OK", "OK"}, {"SAVE", "Speichern"}, {"HELP", "Hilfe"}, {"DE_ONLY", "nur"}});
        });
        LanguageTables::registerTable(LANGID_FR, [] { return table({{"SAVE", "Enregistrer"}}); });
        delete languagePrefs;
        languagePrefs = new PreferenceManager("lang");
    }
    void TearDown() override {
        for (const char* id : {LANGID_EN, LANGID_DE, LANGID_FR})
            LanguageTables::unregisterTable(id);
        delete languagePrefs;
        languagePrefs = nullptr;
    }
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
    for (const char* id : {"EN", "De", "NONE", "en", "xx"}) {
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

} // namespace
