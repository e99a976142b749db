/*
 * Checks the hotkey table against the header that declares it, reading the header's source text at
 * run time and comparing the ids found there with the rows of HOTKEY_DEFINITIONS. Further tests
 * check the form and uniqueness of ids and default keys, and pin the spellings that do not follow
 * the usual pattern.
 */
#include "utils/HotkeyIds.h"

#include "common/test_paths.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

// Every hotkey id the header declares has its row in the table, and the table holds no other.
TEST(HotkeyIdsTest, TableHoldsEveryDeclaredId) {
    std::ifstream header(std::string(KA_SOURCE_DIR) + "/utils/HotkeyIds.h");
    ASSERT_TRUE(header) << "cannot read utils/HotkeyIds.h";
    // Matches a declaration only when it starts its line and fits on it; an id declared in another
    // layout would look like a table row without a declaration.
    const boost::regex declaration(R"re(^inline constexpr char KEYID_\w+\[\] = "([^"]+)";)re");
    // A multiset keeps repeats, so the number of times an id occurs must agree as well.
    std::multiset<std::string> declared;
    for (std::string line; std::getline(header, line);) {
        boost::smatch m;
        if (boost::regex_search(line, m, declaration))
            declared.insert(m[1]);
    }
    std::multiset<std::string> inTable;
    for (const auto& h : HOTKEY_DEFINITIONS)
        inTable.insert(h.id);
    EXPECT_FALSE(declared.empty());
    EXPECT_EQ(inTable, declared);
    EXPECT_EQ(HOTKEY_COUNT, inTable.size());
}

TEST(HotkeyIdsTest, DefaultKeysAreWellFormedAndDistinct) {
    // The modifiers are optional but their order is fixed: "SHIFT+ALT+8" matches, "ALT+SHIFT+8"
    // does not.
    const boost::regex keyString(R"(^(CTRL\+)?(SHIFT\+)?(ALT\+)?\d+$)");
    std::set<std::string> keys;
    for (const auto& h : HOTKEY_DEFINITIONS) {
        EXPECT_TRUE(boost::regex_match(h.defaultKey, keyString)) << h.id << " " << h.defaultKey;
        EXPECT_TRUE(keys.insert(h.defaultKey).second) << "default key used twice: " << h.defaultKey;
    }
}

TEST(HotkeyIdsTest, IdsAreDistinctAndEveryHotkeyHasALabel) {
    std::set<std::string> ids;
    for (const auto& h : HOTKEY_DEFINITIONS) {
        EXPECT_TRUE(ids.insert(h.id).second) << "id used twice: " << h.id;
        // Ids are keys of the key=value hotkey file.
        EXPECT_EQ(std::string(h.id).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"),
                  std::string::npos)
            << h.id;
        EXPECT_NE(std::string(h.label), "") << h.id;
    }
}

TEST(HotkeyIdsTest, IrregularIdsLabelsAndKeys) {
    EXPECT_STREQ(DEFAULTKEY_FORWARD, "344");
    EXPECT_STREQ(DEFAULTKEY_REDO3, "SHIFT+ALT+8");
    EXPECT_STREQ(KEYID_VIEW_TABLE, "KEY_VIEW_DISTRIBUTION");
    EXPECT_STREQ(KEYID_SAVE_AS, "SAVEAS_KEY");
    EXPECT_STREQ(I18N_SAVEAS, "HOTKEYLABEL_SAVEAS");
    EXPECT_STREQ(I18N_PERSON_10, "HOTKEYLABEL_PERSON10");
    EXPECT_STREQ(DEFAULTKEY_PERSON_10, "ALT+48");

    // Second keys of a command share the label of their base hotkey.
    auto labelOf = [](const char* id) -> std::string {
        for (const auto& h : HOTKEY_DEFINITIONS)
            if (std::string(h.id) == id)
                return h.label;
        // An id without a row gives an empty string, which equals none of the literal labels
        // below.
        return {};
    };
    EXPECT_EQ(labelOf(KEYID_COPY2), "HOTKEYLABEL_COPY");
    EXPECT_EQ(labelOf(KEYID_COPY2), labelOf(KEYID_COPY));
    EXPECT_EQ(labelOf(KEYID_REDO3), labelOf(KEYID_REDO));
    EXPECT_EQ(labelOf(KEYID_PLAY_PAUSE_STATIC), labelOf(KEYID_PLAY_PAUSE));
    EXPECT_EQ(labelOf(KEYID_NEW_GROUP), "UNNAMED_GROUP");
}

TEST(HotkeyIdsTest, LanguagesKeepTheirOwnSpelling) {
    EXPECT_EQ(std::size(UI_LANGUAGES), 6u);
    std::set<std::string> ids;
    for (const auto& l : UI_LANGUAGES) {
        EXPECT_EQ(std::string(l.id).size(), 2u);
        EXPECT_TRUE(ids.insert(l.id).second);
    }
    // The letters outside ASCII are given by code point, ü as 0xFC and ç as 0xE7, so the check
    // does not depend on the source file's encoding.
    EXPECT_EQ(std::wstring(LANGLABEL_TR),
              std::wstring({L'T', wchar_t(0xFC), L'r', L'k', wchar_t(0xE7), L'e'}));
    EXPECT_EQ(std::wstring(LANGLABEL_PT).back(), L's');
    EXPECT_EQ(std::wstring(LANGLABEL_PT)[7], wchar_t(0xEA));
}

TEST(HotkeyIdsTest, FootPedalActionsNameThemselves) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (const char* a : {FS_FUNCTION_PLAY, FS_FUNCTION_STOP, FS_FUNCTION_REWIND,
                          FS_FUNCTION_FORWARD, FS_FUNCTION_INSERT_TIMESTAMP})
        EXPECT_EQ(std::string(a).rfind("FS_FUNCTION_", 0), 0u) << a;
}
