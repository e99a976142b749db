#include "uitexts/UiTexts.h"

#include "uitexts/Placeholders.h"

#include "prefs/Inits.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/DateUtils.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/language_texts.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/debug.h>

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

// Texts the user read wrongly, in every language: a refused export's status text is its own
// and no failed save's, and the notice of taken player keys names the program as "kat".
TEST(UiTextTables, RefusalStatusAndProgramNameInEveryLanguage) {
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        UiTextTable table = language.table();
        const auto text = [&table](std::u16string_view key) {
            const UiTextEntry* e = UiTextTables::find(table, key);
            return e ? e->text : std::u16string_view();
        };
        const std::u16string_view refused = text(u"SRT_WITHOUT_TIMES_STATUS");
        EXPECT_FALSE(refused.empty());
        EXPECT_NE(refused, text(u"SAVE_FILE_FAILED_STATUS"));
        EXPECT_EQ(refused.find(u'\n'), std::u16string_view::npos) << "one status line";
        EXPECT_LE(refused.size(), 60u) << "short enough for the status line";
        const std::u16string_view notice = text(u"GLOBAL_HOTKEY_PLAYER_REGISTRATION_FAILED");
        ASSERT_FALSE(notice.empty());
        EXPECT_EQ(count(notice, u"kat"), 2) << utf8(notice);
        // "ka" as a word of its own (letters of any script around it belong to another word).
        const auto letter = [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
        };
        bool bareName = false;
        for (std::size_t at = notice.find(u"ka"); at != std::u16string_view::npos;
             at = notice.find(u"ka", at + 1))
            bareName = bareName || ((at == 0 || !letter(notice[at - 1])) &&
                                    (at + 2 == notice.size() || !letter(notice[at + 2])));
        EXPECT_FALSE(bareName) << utf8(notice);
    }
}

// A login on an installation without an online service says so in every language, with texts
// of its own rather than those of an unknown error.
TEST(UiTextTables, ServiceNotConfiguredHasItsOwnTextsInEveryLanguage) {
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        UiTextTable table = language.table();
        const auto text = [&table](std::u16string_view key) {
            const UiTextEntry* e = UiTextTables::find(table, key);
            return e ? e->text : std::u16string_view();
        };
        const std::u16string_view title = text(u"RYN_SERVICE_NOT_CONFIGURED_TITLE");
        const std::u16string_view message = text(u"RYN_SERVICE_NOT_CONFIGURED_MESSAGE");
        ASSERT_FALSE(title.empty());
        ASSERT_FALSE(message.empty());
        EXPECT_NE(title, text(u"RYN_KACE00_TITLE"));
        EXPECT_NE(message, text(u"RYN_KACE00_MESSAGE"));
        EXPECT_EQ(title.find(u'\n'), std::u16string_view::npos) << "one title line";
        EXPECT_NE(message.find(u"kat"), std::u16string_view::npos) << utf8(message);
    }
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
            // A translation may repeat a named token as well as reorder it.
            EXPECT_EQ(std::set(mine.tokens.begin(), mine.tokens.end()),
                      std::set(english.tokens.begin(), english.tokens.end()));
            if (!english.conversions.empty()) {
                EXPECT_EQ(mine.strayPercents, 0);
            }
            EXPECT_EQ(mine.suspiciousPercents, 0);
        }
    }
}

std::set<std::u16string_view> layoutExceptions(std::string_view language);

TEST(UiTextTables, MarkupIsCarriedOverExactly) {
    const std::u16string_view mark = u"<em>AI</em>";
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        const std::set<std::u16string_view> exceptions = layoutExceptions(language.id);
        for (const UiTextEntry& e : language.table()) {
            SCOPED_TRACE(utf8(e.key));
            const int marks = count(e.text, mark);
            if (!exceptions.count(e.key)) {
                EXPECT_EQ(marks, count(englishText(e.key), mark));
            }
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

// A German user sees every key in German: no English text shows through the overlay; the
// texts that code takes apart have the German form it expects.
TEST(UiTextTables, GermanShowsEveryKeyInGerman) {
    const katest::LanguageTexts german("de");
    ASSERT_EQ(LanguageTables::getActiveLanguage(), "de");
    for (const UiTextEntry& e : uiTextTableEn()) {
        const UiTextEntry* mine = UiTextTables::find(uiTextTableDe(), e.key);
        ASSERT_NE(mine, nullptr) << utf8(e.key);
        EXPECT_EQ(uiText(Converter::kastr2wxstr(kastr(e.key))),
                  Converter::kastr2wxstr(kastr(mine->text)))
            << utf8(e.key);
    }
    const auto de = [](std::u16string_view key) {
        return UiTextTables::find(uiTextTableDe(), key)->text;
    };
    EXPECT_EQ(de(u"QUOTE_OPENSIGN"), u"\u201E");
    EXPECT_EQ(de(u"QUOTE_CLOSESIGN"), u"\u201C");
    // One paragraph, which the message box wraps to its width.
    EXPECT_EQ(de(u"SET_COLOUR_TO_CHILDS").find(u'\n'), std::u16string_view::npos);
    EXPECT_EQ(
        de(u"FILTER_SELECTION_WITH_AI"),
        u"Klicke auf Texte, <em>AI</em>\u00A0Dialoge, Gruppen und Codes zum Einschr\u00E4nken");
}

// With a language active, every key shows the table's text, or English where the table lacks
// exactly the keys given. The agreements are English (some in a wording of their own); the key
// names are the English ones, so combinations read as in English.
void expectTextsOrEnglish(UiTextTable table, const std::set<std::u16string_view>& english) {
    for (const UiTextEntry& e : uiTextTableEn()) {
        const UiTextEntry* mine = UiTextTables::find(table, e.key);
        EXPECT_EQ(mine == nullptr, static_cast<bool>(english.count(e.key))) << utf8(e.key);
        EXPECT_EQ(uiText(Converter::kastr2wxstr(kastr(e.key))),
                  Converter::kastr2wxstr(kastr(mine ? mine->text : e.text)))
            << utf8(e.key);
        if (mine && utf8(e.key).starts_with("AVV_")) {
            EXPECT_TRUE(std::all_of(mine->text.begin(), mine->text.end(), [](char16_t c) {
                return c < 0x80;
            })) << utf8(e.key);
        }
        if (mine && utf8(e.key).starts_with("KEY_")) {
            EXPECT_EQ(mine->text, e.text) << utf8(e.key);
        }
    }
}

// A French or Spanish user sees the three keys these tables lack, and the data-processing
// agreements, in English; every other key in the language.
TEST(UiTextTables, FrenchAndSpanishShowTheirTextsAndEnglishWhereTheyLackOne) {
    const std::set<std::u16string_view> english{u"AVV_NAV_LABEL", u"RYN_ACCOUNT",
                                                u"KA_PASSWORD_POLICY_TITLE"};
    for (const UiTextLanguage& language : uiTextLanguages()) {
        const std::string id = language.id;
        if (id != "fr" && id != "es")
            continue;
        SCOPED_TRACE(id);
        const katest::LanguageTexts texts(id);
        expectTextsOrEnglish(language.table(), english);
        // An agreement's heading: the English prefix, the date in the language's order.
        EXPECT_EQ(
            uiText("AVV_DATE_PREFIX") + " " +
                DateUtils::formatDate("2024-12-31T00:00:00", LanguageTables::getActiveLanguage()),
            "Contract from 31/12/2024");
    }
}

// What code and readers rely on in the French and the Spanish table, over every text.
TEST(UiTextTables, FrenchAndSpanishConventions) {
    const auto table = [](const char* id) {
        for (const UiTextLanguage& language : uiTextLanguages())
            if (std::string_view(language.id) == id)
                return language.table();
        ADD_FAILURE() << id << " is not compiled";
        return UiTextTable();
    };
    const auto text = [&](const char* id, std::u16string_view key) {
        const UiTextEntry* e = UiTextTables::find(table(id), key);
        return e ? e->text : std::u16string_view();
    };
    // French: a no-break space only inside the guillemets and after the marked AI of one
    // prompt, never before a colon, question mark or exclamation mark.
    const std::set<std::u16string_view> withNoBreakSpace{u"QUOTE_OPENSIGN", u"QUOTE_CLOSESIGN",
                                                         u"FILTER_TEXTS_AND_GROUPS_OR_WITH_AI"};
    for (const UiTextEntry& e : table("fr")) {
        SCOPED_TRACE(utf8(e.key));
        EXPECT_EQ(e.text.find(u'\u00A0') != std::u16string_view::npos,
                  static_cast<bool>(withNoBreakSpace.count(e.key)));
        for (std::u16string_view mark : {u"\u00A0:", u"\u00A0?", u"\u00A0!"})
            EXPECT_EQ(e.text.find(mark), std::u16string_view::npos);
    }
    EXPECT_EQ(text("fr", u"QUOTE_OPENSIGN"), u"\u00AB\u00A0");
    EXPECT_EQ(text("fr", u"QUOTE_CLOSESIGN"), u"\u00A0\u00BB");
    // Spanish: every question and exclamation is opened (the web addresses aside).
    for (const UiTextEntry& e : table("es")) {
        const std::string key = utf8(e.key);
        if (key.ends_with("_URI") || key == "MANUAL_LINK")
            continue;
        SCOPED_TRACE(key);
        EXPECT_EQ(count(e.text, u"?"), count(e.text, u"\u00BF"));
        EXPECT_EQ(count(e.text, u"!"), count(e.text, u"\u00A1"));
    }
    EXPECT_EQ(text("es", u"QUOTE_OPENSIGN"), englishText(u"QUOTE_OPENSIGN"));
    EXPECT_EQ(text("es", u"QUOTE_CLOSESIGN"), englishText(u"QUOTE_CLOSESIGN"));
    // The only literal percent sign of both tables stands in a text no code formats.
    for (const char* id : {"fr", "es"})
        for (const UiTextEntry& e : table(id)) {
            SCOPED_TRACE(std::string(id) + " " + utf8(e.key));
            EXPECT_EQ(Placeholders::of(e.text).strayPercents > 0,
                      e.key == u"FUSION_PROJECT_INFO_2");
        }
}

std::set<std::u16string_view> allowedToLack(std::string_view language);

// A Turkish or Portuguese user sees the keys these tables lack (Portuguese: also the bookings
// page), and the data-processing agreements, in English; every other key in the language.
TEST(UiTextTables, TurkishAndPortugueseShowTheirTextsAndEnglishWhereTheyLackOne) {
    struct Case {
        const char* id;
        UiTextTable (*table)();
        preferenceMap (*map)();
        const char* ok;
        const char* hotkeyUsed; // filled with "Ctrl+K" and "Copy"
    } cases[] = {
        {"tr", &uiTextTableTr, &get_tr_lang, "Tamam",
         "Ctrl+K k\u0131sayol tu\u015Fu -Copy- i\u00E7in kullan\u0131l\u0131yor. "},
        {"pt", &uiTextTablePt, &get_pt_lang, "OK", "O atalho Ctrl+K \u00E9 usado para -Copy-."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const katest::LanguageTexts texts(c.id);
        ASSERT_EQ(LanguageTables::getActiveLanguage(), c.id);
        const std::set<std::u16string_view> english = allowedToLack(c.id);
        EXPECT_EQ(english.size(), std::string_view(c.id) == "tr" ? 3u : 10u);
        expectTextsOrEnglish(c.table(), english);
        EXPECT_EQ(uiText("OK").utf8_string(), c.ok);
        EXPECT_EQ(uiText("AVV_DATE_PREFIX"), "Contract from");
        // The sentence and the question after it make one question of two lines.
        const wxString used =
            wxString::Format(uiText("HOTKEY_USED"), wxString("Ctrl+K"), wxString("Copy"));
        EXPECT_EQ(used.utf8_string(), c.hotkeyUsed);
        EXPECT_EQ((used + "\n" + uiText("HOTKEY_MOVE_QUESTION")).Freq('\n'), 1);
        // The only literal percent sign stands in a text no code formats.
        for (const UiTextEntry& e : c.table()) {
            EXPECT_EQ(Placeholders::of(e.text).strayPercents > 0, e.key == u"FUSION_PROJECT_INFO_2")
                << utf8(e.key);
        }
        // Each build is a map of its own, equal to the table.
        preferenceMap first = c.map();
        const preferenceMap second = c.map();
        EXPECT_EQ(first.size(), c.table().size());
        EXPECT_EQ(second.size(), c.table().size());
        for (const UiTextEntry& e : c.table()) {
            const wxString key = Converter::kastr2wxstr(kastr(e.key));
            EXPECT_EQ(first[key], second.find(key)->second) << utf8(e.key);
        }
        first["OK"] = "changed";
        EXPECT_EQ(second.find("OK")->second.utf8_string(), c.ok);
    }
    EXPECT_NE(UiTextTables::find(uiTextTableTr(), u"FUSION_PROJECT_INFO_2")->text.find(u"%100"),
              std::u16string_view::npos);
    EXPECT_NE(UiTextTables::find(uiTextTablePt(), u"FUSION_PROJECT_INFO_2")->text.find(u"100%"),
              std::u16string_view::npos);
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
    EXPECT_EQ(parts.size(), 14u);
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

// ---- The checks every compiled table passes, as functions over any table ----

// Each check gives one line per problem, naming the language and the key.
using Problems = std::vector<std::string>;

std::string where(std::string_view language, std::u16string_view key) {
    return std::string(language) + " " + utf8(key);
}

// The keys a language may lack (they show their English texts).
std::set<std::u16string_view> allowedToLack(std::string_view language) {
    if (language == "en" || language == "de")
        return {};
    std::set<std::u16string_view> keys{u"AVV_NAV_LABEL", u"RYN_ACCOUNT",
                                       u"KA_PASSWORD_POLICY_TITLE"};
    if (language == "pt")
        for (std::u16string_view key :
             {u"PREF_BOOKINGS_TITLE", u"PREF_BOOKINGS_HEADER_DATE", u"PREF_BOOKINGS_HEADER_BOOKING",
              u"PREF_BOOKINGS_HEADER_QUOTA", u"PREF_BOOKINGS_PAGE_INDICATOR",
              u"PREF_BOOKINGS_BUTTON_PREV", u"PREF_BOOKINGS_BUTTON_NEXT"})
            keys.insert(key);
    return keys;
}

// Keys whose "<em>AI</em>" marks or line breaks a language's table may set apart from English.
std::set<std::u16string_view> layoutExceptions(std::string_view language) {
    // Single paragraphs, wrapped by their boxes, where English breaks lines; prompts that name
    // no AI dialogues and so mark no AI.
    if (language == "de")
        return {u"SET_COLOUR_TO_CHILDS"};
    if (language == "fr")
        return {u"GLOBAL_HOTKEY_PLAYER_REGISTRATION_FAILED",
                u"NEW_FORMAT_HINT",
                u"OLD_FORMAT_HINT",
                u"QDC_HINT",
                u"REFI_HINT",
                u"REFI_IMPORT_HINT",
                u"SET_COLOUR_TO_CHILDS",
                u"FILTER_SELECTION_WITH_AI",
                u"FILTER_TEXTS_AND_GROUPS_WITH_AI"};
    if (language == "es" || language == "tr" || language == "pt")
        return {u"GLOBAL_HOTKEY_PLAYER_REGISTRATION_FAILED", u"OLD_FORMAT_HINT", u"QDC_HINT",
                u"FILTER_SELECTION_WITH_AI", u"FILTER_TEXTS_AND_GROUPS_WITH_AI"};
    return {};
}

// The English keys a table holds, in the order the table must assign them: English's order,
// but for the tables that assign AI_MENU_LOGIN_REQUIRED right after AI_SYSTEM_PROMPT.
std::vector<std::u16string_view> expectedOrder(std::string_view language,
                                               const std::set<std::u16string_view>& mine,
                                               UiTextTable english) {
    std::vector<std::u16string_view> order;
    const bool moved = language == "es" || language == "tr" || language == "pt";
    for (const UiTextEntry& e : english) {
        if (!mine.count(e.key) || (moved && e.key == u"AI_MENU_LOGIN_REQUIRED"))
            continue;
        order.push_back(e.key);
        if (moved && e.key == u"AI_SYSTEM_PROMPT" && mine.count(u"AI_MENU_LOGIN_REQUIRED"))
            order.push_back(u"AI_MENU_LOGIN_REQUIRED");
    }
    return order;
}

Problems checkCoverage(std::string_view language, UiTextTable table, UiTextTable english) {
    Problems problems;
    const std::set<std::u16string_view> mine = keysOf(table);
    const std::set<std::u16string_view> lackable = allowedToLack(language);
    for (const UiTextEntry& e : english) {
        const bool lacking = !mine.count(e.key);
        if (lacking != static_cast<bool>(lackable.count(e.key)))
            problems.push_back(where(language, e.key) +
                               (lacking ? ": missing" : ": present although the table lacks it"));
    }
    const std::set<std::u16string_view> englishKeys = keysOf(english);
    std::vector<std::u16string_view> order;
    for (const UiTextEntry& e : table) {
        if (!englishKeys.count(e.key))
            problems.push_back(where(language, e.key) + ": a key the English table lacks");
        else
            order.push_back(e.key);
    }
    // The first key out of place is named; the rest would only repeat it.
    const std::vector<std::u16string_view> expected = expectedOrder(language, mine, english);
    const auto [at, _] =
        std::mismatch(order.begin(), order.end(), expected.begin(), expected.end());
    if (at != order.end())
        problems.push_back(where(language, *at) + ": out of the English table's order");
    return problems;
}

Problems checkPlaceholders(std::string_view language, UiTextTable table, UiTextTable english) {
    Problems problems;
    for (const UiTextEntry& e : table) {
        const UiTextEntry* base = UiTextTables::find(english, e.key);
        if (!base)
            continue;
        const Placeholders mine = Placeholders::of(e.text);
        const Placeholders theirs = Placeholders::of(base->text);
        if (mine.conversions != theirs.conversions)
            problems.push_back(where(language, e.key) + ": printf conversions differ");
        if (std::set(mine.tokens.begin(), mine.tokens.end()) !=
            std::set(theirs.tokens.begin(), theirs.tokens.end()))
            problems.push_back(where(language, e.key) + ": named tokens differ");
    }
    return problems;
}

Problems checkLayout(std::string_view language, UiTextTable table, UiTextTable english) {
    Problems problems;
    const std::set<std::u16string_view> exceptions = layoutExceptions(language);
    for (const UiTextEntry& e : table) {
        const UiTextEntry* base = UiTextTables::find(english, e.key);
        if (!base || exceptions.count(e.key))
            continue;
        if (count(e.text, u"<em>AI</em>") != count(base->text, u"<em>AI</em>"))
            problems.push_back(where(language, e.key) + ": <em>AI</em> marks differ");
        if (count(e.text, u"\n") != count(base->text, u"\n"))
            problems.push_back(where(language, e.key) + ": line breaks differ");
    }
    return problems;
}

constexpr std::size_t kMostConversions = 6;

// Formats with one argument per conversion of `kinds` ('s' a text, 'd' a number).
template <typename... Args>
wxString formatWith(const wxString& format, const std::vector<char>& kinds, Args... args) {
    constexpr std::size_t given = sizeof...(Args);
    if (given == kinds.size())
        return wxString::Format(format, args...);
    if constexpr (given < kMostConversions) {
        if (kinds[given] == 's')
            return formatWith(format, kinds, args..., wxString("text"));
        return formatWith(format, kinds, args..., 42);
    } else {
        throw std::runtime_error("too many conversions");
    }
}

// Every text with printf conversions, formatted as the program formats it: with arguments of
// the English text's kinds. The toolkit's argument checks report a mismatch as a failed
// assertion, which is caught here.
Problems checkFormatting(std::string_view language, UiTextTable table, UiTextTable english) {
    Problems problems;
    static thread_local std::string* failed = nullptr;
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString& message) {
            if (failed)
                *failed = message.utf8_string();
        });
    for (const UiTextEntry& e : table) {
        const UiTextEntry* base = UiTextTables::find(english, e.key);
        const Placeholders theirs = Placeholders::of(base ? base->text : e.text);
        if (theirs.conversions.empty())
            continue;
        const auto kindsOf = [](const Placeholders& p) {
            std::vector<char> kinds;
            for (const std::u16string& c : p.conversions)
                kinds.push_back(c.back() == u's' ? 's' : 'd');
            return kinds;
        };
        const std::vector<char> kinds = kindsOf(theirs);
        // printf would read a number as a text's address: never formatted, reported.
        if (kindsOf(Placeholders::of(e.text)) != kinds) {
            problems.push_back(where(language, e.key) +
                               ": its conversions take other arguments than English's");
            continue;
        }
        std::string assertion;
        failed = &assertion;
        try {
            const wxString text = formatWith(Converter::kastr2wxstr(kastr(e.text)), kinds);
            if (!assertion.empty())
                problems.push_back(where(language, e.key) + ": " + assertion);
            else if (text.Contains("%s") || text.Contains("%d"))
                problems.push_back(where(language, e.key) + ": a conversion was left unfilled");
        } catch (const std::exception& error) {
            problems.push_back(where(language, e.key) + ": " + error.what());
        }
        failed = nullptr;
    }
    wxSetAssertHandler(previous);
    return problems;
}

struct Check {
    const char* name;
    Problems (*run)(std::string_view, UiTextTable, UiTextTable);
};

const Check kChecks[] = {
    {"coverage", &checkCoverage},
    {"placeholders", &checkPlaceholders},
    {"layout", &checkLayout},
    {"formatting", &checkFormatting},
};

TEST(UiTextTableChecks, EveryCompiledTablePassesEveryCheck) {
    for (const UiTextLanguage& language : uiTextLanguages())
        for (const Check& check : kChecks) {
            SCOPED_TRACE(std::string(language.id) + " " + check.name);
            EXPECT_EQ(check.run(language.id, language.table(), uiTextTableEn()), Problems{});
        }
}

// Copies of the English table, each broken in one way: each fails the check that is there for
// it, and no other.
TEST(UiTextTableChecks, EachBreakageFailsItsOwnCheckOnly) {
    const UiTextTable english = uiTextTableEn();
    const auto keyWith = [&](auto predicate) -> std::u16string_view {
        for (const UiTextEntry& e : english)
            if (predicate(e.text))
                return e.key;
        return {};
    };
    const auto conversions = [](std::u16string_view text) {
        return Placeholders::of(text).conversions;
    };
    const std::u16string_view withD = keyWith([&](std::u16string_view t) {
        return conversions(t) == std::vector<std::u16string>{u"%d"};
    });
    const std::u16string_view withSsD = keyWith([&](std::u16string_view t) {
        const auto c = conversions(t);
        return c.size() >= 3 && std::count(c.begin(), c.end(), u"%s") >= 2 &&
               std::count(c.begin(), c.end(), u"%d") >= 1;
    });
    const std::u16string_view withToken =
        keyWith([](std::u16string_view t) { return !Placeholders::of(t).tokens.empty(); });
    const std::u16string_view withBreak =
        keyWith([](std::u16string_view t) { return t.find(u'\n') != std::u16string_view::npos; });
    const std::u16string_view withMark = keyWith(
        [](std::u16string_view t) { return t.find(u"<em>AI</em>") != std::u16string_view::npos; });
    ASSERT_FALSE(withD.empty() || withToken.empty() || withBreak.empty() || withMark.empty());

    struct Breakage {
        const char* what;
        std::set<std::string> checks; // those that must fail
        std::u16string_view key;
        std::function<std::u16string(std::u16string)> change; // empty: the row goes
    };
    const auto replaceFirst = [](std::u16string from, std::u16string to) {
        return [from, to](std::u16string text) {
            const auto at = text.find(from);
            return at == std::u16string::npos ? text : text.replace(at, from.size(), to);
        };
    };
    std::vector<Breakage> breakages = {
        {"one key missing", {"coverage"}, english.front().key, {}},
        {"a %d turned into %s", {"placeholders", "formatting"}, withD, replaceFirst(u"%d", u"%s")},
        {"a token renamed",
         {"placeholders"},
         withToken,
         [](std::u16string text) {
             const auto at = text.find(u'%');
             return text.insert(at + 1, u"x");
         }},
        {"a line break lost", {"layout"}, withBreak, replaceFirst(u"\n", u" ")},
        {"an <em> dropped", {"layout"}, withMark, replaceFirst(u"<em>AI</em>", u"AI")},
    };
    if (!withSsD.empty())
        breakages.push_back({"a %s swapped with a %d",
                             {"placeholders", "formatting"},
                             withSsD,
                             [](std::u16string text) {
                                 const auto s = text.find(u"%s"), d = text.find(u"%d");
                                 std::swap(text[s + 1], text[d + 1]);
                                 return text;
                             }});
    for (const Breakage& b : breakages) {
        SCOPED_TRACE(b.what);
        std::vector<std::u16string> texts;
        std::vector<std::u16string_view> keys;
        for (const UiTextEntry& e : english) {
            if (e.key == b.key && !b.change)
                continue;
            keys.push_back(e.key);
            texts.push_back(e.key == b.key ? b.change(std::u16string(e.text))
                                           : std::u16string(e.text));
        }
        std::vector<UiTextEntry> rows;
        for (std::size_t i = 0; i < keys.size(); ++i)
            rows.push_back({keys[i], texts[i]});
        for (const Check& check : kChecks) {
            SCOPED_TRACE(check.name);
            const Problems problems = check.run("de", rows, english);
            if (b.checks.count(check.name)) {
                ASSERT_FALSE(problems.empty());
                EXPECT_NE(problems.front().find(utf8(b.key)), std::string::npos)
                    << problems.front();
            } else {
                EXPECT_EQ(problems, Problems{});
            }
        }
    }

    // A key English lacks fails the coverage check (and none of the others, which look only at
    // keys English has).
    std::vector<UiTextEntry> rows(english.begin(), english.end());
    rows.push_back({u"NOT_AN_ENGLISH_KEY", u"Text"});
    EXPECT_EQ(checkCoverage("de", rows, english),
              Problems{"de NOT_AN_ENGLISH_KEY: a key the English table lacks"});
    for (const Check& check : kChecks)
        if (std::string_view(check.name) != "coverage") {
            EXPECT_EQ(check.run("de", rows, english), Problems{}) << check.name;
        }

    // Two rows swapped: the table still holds every key, but not in English's order; the
    // Spanish move of AI_MENU_LOGIN_REQUIRED is out of order for German and in order for Spanish.
    std::vector<UiTextEntry> swapped(english.begin(), english.end());
    std::swap(swapped[1], swapped[2]);
    EXPECT_EQ(checkCoverage("de", swapped, english),
              Problems{where("de", english[2].key) + ": out of the English table's order"});
    std::vector<UiTextEntry> moved;
    for (const UiTextEntry& e : english) {
        if (e.key != u"AI_MENU_LOGIN_REQUIRED")
            moved.push_back(e);
        if (e.key == u"AI_SYSTEM_PROMPT")
            moved.push_back(*UiTextTables::find(english, u"AI_MENU_LOGIN_REQUIRED"));
    }
    ASSERT_EQ(moved.size(), english.size());
    EXPECT_FALSE(checkCoverage("de", moved, english).empty());
    std::erase_if(moved, [](const UiTextEntry& e) {
        return e.key == u"AVV_NAV_LABEL" || e.key == u"RYN_ACCOUNT" ||
               e.key == u"KA_PASSWORD_POLICY_TITLE";
    });
    EXPECT_EQ(checkCoverage("es", moved, english), Problems{});
}

} // namespace
