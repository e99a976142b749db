#include "uitexts/UiTexts.h"

#include "uitexts/Placeholders.h"

#include "prefs/Inits.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace {

std::string utf8(std::u16string_view s) {
    return Converter::kastr2str(kastr(s));
}

std::set<std::u16string_view> keysOf(UiTextTable table) {
    std::set<std::u16string_view> keys;
    for (const UiTextEntry& e : table)
        keys.insert(e.key);
    return keys;
}

std::u16string_view englishText(std::u16string_view key) {
    const UiTextEntry* e = UiTextTables::find(uiTextTableEn(), key);
    return e ? e->text : std::u16string_view();
}

int count(std::u16string_view text, std::u16string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::u16string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A lookup finds every key of every table at its own row, and nothing for a key no table has.
TEST(UiTextTables, LookupFindsEveryRow) {
    ASSERT_FALSE(uiTextTableEn().empty());
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        UiTextTable table = language.table();
        for (const UiTextEntry& e : table)
            EXPECT_EQ(UiTextTables::find(table, e.key), &e) << utf8(e.key);
        EXPECT_EQ(UiTextTables::find(table, u"NO_SUCH_TEXT_KEY"), nullptr);
        EXPECT_EQ(UiTextTables::find(table, u""), nullptr);
    }
}

TEST(UiTextTables, EveryTableIsWellFormed) {
    const std::set<std::u16string_view> english = keysOf(uiTextTableEn());
    static const std::regex keyShape("^[A-Z0-9_/]+$");
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        UiTextTable table = language.table();
        std::set<std::u16string_view> seen;
        for (const UiTextEntry& e : table) {
            SCOPED_TRACE(utf8(e.key));
            EXPECT_TRUE(seen.insert(e.key).second) << "key assigned twice";
            EXPECT_TRUE(std::regex_match(utf8(e.key), keyShape));
            EXPECT_TRUE(english.count(e.key)) << "key the English table lacks";
            EXPECT_FALSE(e.text.empty());
            // Every text converts to the toolkit's strings (no unpaired surrogate).
            EXPECT_NO_THROW(Converter::kastr2wxstr(kastr(e.text)));
        }
        // The map form holds every row once.
        EXPECT_EQ(UiTextTables::toPreferenceMap(table).size(), table.size());
    }
}

TEST(UiTextTables, PlaceholdersAreConsistent) {
    for (const UiTextEntry& e : uiTextTableEn()) {
        SCOPED_TRACE(utf8(e.key));
        Placeholders p = Placeholders::of(e.text);
        // One style per text: printf would misread a named token and vice versa.
        EXPECT_TRUE(p.conversions.empty() || p.tokens.empty());
        // printf would consume an argument for a stray percent sign.
        if (!p.conversions.empty()) {
            EXPECT_EQ(p.strayPercents, 0);
        }
        EXPECT_EQ(p.suspiciousPercents, 0);
    }
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        for (const UiTextEntry& e : language.table()) {
            SCOPED_TRACE(utf8(e.key));
            Placeholders mine = Placeholders::of(e.text);
            Placeholders english = Placeholders::of(englishText(e.key));
            EXPECT_EQ(mine.conversions, english.conversions);
            EXPECT_EQ(mine.tokens, english.tokens);
            if (!english.conversions.empty()) {
                EXPECT_EQ(mine.strayPercents, 0);
            }
            EXPECT_EQ(mine.suspiciousPercents, 0);
        }
    }
}

TEST(UiTextTables, MarkupIsCarriedOverExactly) {
    const std::u16string_view mark = u"<em>AI</em>";
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        for (const UiTextEntry& e : language.table()) {
            SCOPED_TRACE(utf8(e.key));
            const int marks = count(e.text, mark);
            EXPECT_EQ(marks, count(englishText(e.key), mark));
            // "<em>AI</em>" is the only markup: every "<" belongs to it.
            EXPECT_EQ(count(e.text, u"<"), 2 * marks);
        }
    }
}

// Texts that code takes apart or writes into places with rules of their own.
TEST(UiTextTables, TextsFitWhereTheCodePutsThem) {
    static const std::regex sheetForbidden(R"([\[\]:*?/\\])");
    const std::u16string_view keyWords[] = {u"ALT", u"BACKSPACE", u"CTRL",  u"DEL", u"ENTER",
                                            u"NUM", u"SHIFT",     u"SPACE", u"TAB"};
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        for (const UiTextEntry& e : language.table()) {
            SCOPED_TRACE(utf8(e.key));
            const std::string key = utf8(e.key);
            if ((key.starts_with("EXCEL_") && key.ends_with("_SHEET")) ||
                key.starts_with("EXCEL_CURRENT_VIEW_SHEET_")) {
                // Workbook sheet names: at most 31 characters, none of []:*?/\.
                EXPECT_LE(e.text.size(), 31u);
                EXPECT_FALSE(std::regex_search(utf8(e.text), sheetForbidden));
            }
            if (key.starts_with("FILE_DESCRIPTION_")) { // "|" separates file-dialog entries
                EXPECT_EQ(e.text.find(u'|'), std::u16string_view::npos);
            }
            if (key.starts_with("KEY_")) { // key names must not be replaced again
                for (std::u16string_view word : keyWords)
                    EXPECT_EQ(e.text.find(word), std::u16string_view::npos) << utf8(word);
            }
        }
    }
    EXPECT_EQ(englishText(u"QUOTE_OPENSIGN"), u"\u201C\u200A");
    EXPECT_EQ(englishText(u"QUOTE_CLOSESIGN"), u"\u200A\u201D");
    EXPECT_EQ(englishText(u"FILTER_SELECTION_WITH_AI"),
              u"Click on texts, <em>AI</em>\u00A0Dialogs, groups and codes to filter");
}

// Keys that code composes at run time exist as the composing code expects.
TEST(UiTextTables, ComposedKeyFamiliesAreComplete) {
    for (const char16_t* op : {u"OR", u"AND", u"NAND"})
        EXPECT_FALSE(englishText(std::u16string(u"EXPORT_FILTER_OP_") + op).empty()) << utf8(op);
    // Errors of the online service: "RYN_" + reason + "_TITLE" / "_MESSAGE", both or neither.
    static const std::regex errorKey("^RYN_(KA[A-Z]*[0-9]+)_(TITLE|MESSAGE)$");
    std::map<std::string, std::set<std::string>> parts;
    for (const UiTextEntry& e : uiTextTableEn()) {
        std::smatch m;
        const std::string key = utf8(e.key);
        if (std::regex_match(key, m, errorKey))
            parts[m[1]].insert(m[2]);
    }
    EXPECT_EQ(parts.size(), 13u);
    for (const auto& [reason, kinds] : parts)
        EXPECT_EQ(kinds.size(), 2u) << reason;
}

// Preference keys that double as the text keys of their controls' labels or of the notices
// they switch, and the ids of the languages: their words must have English texts.
TEST(UiTextTables, PreferenceKeysUsedAsLabelsHaveTexts) {
    for (const char* key : {PREFID_AUTOSAVE_DIR,
                            PREFID_CODESYSTEM_AFTER_OPENING,
                            PREFID_CODING_NOT_VISIBLE_HINT,
                            PREFID_COPY_HINT,
                            PREFID_CORRECTION_MODE,
                            PREFID_SRT_EXPORT_WITH_PERSON_LABELS,
                            PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS,
                            PREFID_SRT_EXPORT_MAX_CUE_CHARS,
                            PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS,
                            PREFID_LINES_CODES,
                            PREFID_LINES_GROUPS,
                            PREFID_LINES_TEXTS,
                            PREFID_PERSON_DETECTION_IMPORT,
                            PREFID_PERSON_ON_ENTER,
                            PREFID_PLAYER_RATE,
                            PREFID_PLAYER_SEEK,
                            PREFID_PLAYER_VOLUME,
                            PREFID_SPACE_SAVING_MODE,
                            PREFID_TIMESTAMP_FORMAT,
                            PREFID_TIMESTAMP_ON_ENTER,
                            PREFID_VIDEO_ON_TOP,
                            PREFID_VIDEO_PLAYBACK,
                            PREFID_VISIBLE_CODINGS_IN_COMMENTS,
                            PREFID_VISIBLE_CODINGS_IN_EDITOR,
                            PREFID_WAVEFORM,
                            PREFID_RESOLUTION_HINT,
                            PREFID_SELECT_MEMO_HINT,
                            PREFID_LANGUAGE})
        EXPECT_FALSE(englishText(Converter::str2kastr(key)).empty()) << key;
    // Every compiled language is one the program offers.
    for (const UiTextLanguage& language : uiTextLanguages())
        EXPECT_TRUE(
            std::any_of(std::begin(UI_LANGUAGES), std::end(UI_LANGUAGES),
                        [&](const UiLanguage& l) { return std::string(l.id) == language.id; }))
            << language.id;
}

// The English table as start-up lays it into the active UI text table.
class UiTextOverlay : public ::testing::Test {
protected:
    katest::TempDir dir;

    void SetUp() override {
        Inits::setMainPrefs(wxString::FromUTF8(dir.path().string()) + "/");
        delete languagePrefs;
        languagePrefs = new PreferenceManager("lang");
        registerUiTextTables();
    }
    void TearDown() override {
        for (const UiLanguage& l : UI_LANGUAGES)
            LanguageTables::unregisterTable(l.id);
        delete languagePrefs;
        languagePrefs = nullptr;
    }
    static void setLanguage(const char* id) {
        mainPrefs->ChangePref(PREFID_LANGUAGE, id);
        Inits::setLanguage();
    }
    static wxString text(std::u16string_view key) {
        return languagePrefs->GetPref(Converter::kastr2wxstr(kastr(key)));
    }
};

TEST_F(UiTextOverlay, EnglishIsRegisteredAndComplete) {
    ASSERT_TRUE(LanguageTables::isRegistered(LANGID_EN));
    setLanguage(LANGID_EN);
    for (const UiTextEntry& e : uiTextTableEn())
        EXPECT_EQ(text(e.key), Converter::kastr2wxstr(kastr(e.text))) << utf8(e.key);
    EXPECT_EQ(text(u"KEY_CTRL"), "Ctrl");
    EXPECT_EQ(text(u"QUOTE_OPENSIGN"), wxString::FromUTF8("\u201C\u200A"));
    // Building twice gives equal, independent maps.
    preferenceMap a = get_en_lang();
    const preferenceMap b = get_en_lang();
    a["OK"] = "changed";
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b.find("OK")->second, "OK");
    for (const auto& [key, value] : b) {
        if (key != "OK") {
            EXPECT_EQ(a[key], value) << key;
        }
    }
}

TEST_F(UiTextOverlay, MissingKeysFallBackToEnglishThenToEmpty) {
    // A translation that lacks most keys: those show English.
    LanguageTables::registerTable(LANGID_FR, [] {
        preferenceMap m;
        m["OK"] = "D'accord";
        m["CRASH_INTRO"] = L"Premi\u00E8re ligne\nseconde ligne";
        return m;
    });
    setLanguage(LANGID_FR);
    EXPECT_EQ(text(u"OK"), "D'accord");
    EXPECT_EQ(text(u"CRASH_INTRO"), L"Premi\u00E8re ligne\nseconde ligne");
    EXPECT_EQ(text(u"CANCEL"), "Cancel");
    // A key no table holds reads as an empty text, and looking does not add it.
    EXPECT_TRUE(text(u"NO_SUCH_KEY").empty());
    EXPECT_FALSE(languagePrefs->keyExists("NO_SUCH_KEY"));
    // The helpers read the same table; a composed key without text keeps the caller's text.
    EXPECT_EQ(uiText("OK"), "D'accord");
    EXPECT_EQ(uiText("CANCEL"), "Cancel");
    EXPECT_TRUE(uiText("NO_SUCH_KEY").empty());
    EXPECT_EQ(uiTextOr("RYN_KACE07_TITLE", "from the service"), "Request aborted");
    EXPECT_EQ(uiTextOr("RYN_KAE01_TITLE", "from the service"), "from the service");
    EXPECT_FALSE(languagePrefs->keyExists("RYN_KAE01_TITLE"));
}

TEST_F(UiTextOverlay, HelpersReadNothingBeforeTheTableExists) {
    delete languagePrefs;
    languagePrefs = nullptr;
    EXPECT_TRUE(uiText("OK").empty());
    EXPECT_EQ(uiTextOr("OK", "fallback"), "fallback");
}

TEST_F(UiTextOverlay, LineBreaksSurviveSetLanguage) {
    // Every English text with line breaks keeps them after the language set-up, also when
    // the chosen language lacks all of them.
    LanguageTables::registerTable(LANGID_FR, [] { return preferenceMap(); });
    for (const char* id : {LANGID_EN, LANGID_FR, "NONE"}) {
        delete languagePrefs;
        languagePrefs = new PreferenceManager("lang");
        setLanguage(id);
        int texts = 0;
        for (const UiTextEntry& e : uiTextTableEn()) {
            if (e.text.find(u'\n') == std::u16string_view::npos)
                continue;
            ++texts;
            EXPECT_EQ(text(e.key), Converter::kastr2wxstr(kastr(e.text)))
                << id << " " << utf8(e.key);
        }
        EXPECT_GE(texts, 15) << id; // CRASH_MESSAGE, TIME_OFFSET_INFO_DETAIL, OLD_FORMAT_HINT, ...
        EXPECT_EQ(text(u"CRASH_MESSAGE").Freq('\n'), 1) << id;
        EXPECT_EQ(text(u"TIME_OFFSET_INFO_DETAIL").Freq('\n'), 6) << id;
    }
}

} // namespace
