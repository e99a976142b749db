/*
 * Tests the scanner on two small sources held as raw strings and on a temporary folder tree. One
 * source defines constants and the other looks keys up, so scanning both together also covers
 * names resolved across files. Blanking of comments has a test of its own, because the line
 * numbers depend on it.
 */
#include "uitexts/TextKeyScanner.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sorts because uses come out file by file, with a file's key constants before its lookups.
// Repeats stay in, so the number of uses is checked as well.
std::vector<std::string> textKeyScannerKeysOf(const std::vector<TextKeyScanner::Use>& uses) {
    std::vector<std::string> keys;
    for (const auto& u : uses)
        keys.push_back(u.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A small source tree in the forms the program's code takes.
const TextKeyScanner::Source kConstants{"utils/TextKeys.h", R"src(#pragma once
inline constexpr char16_t I18N_BOLD[] = u"HOTKEYLABEL_BOLD";
inline constexpr std::u16string_view I18N_VIEW_TEXT = u"EDITOR_MODE_LABEL_01";
#define PREFOPT_SHORT "RYN_TEXT_COMMENT_SHORT"
inline const wxString PREFID_COPY_HINT{"COPY_HINT"};
inline const wxString PREFID_AUTOSAVE_TIME = "AUTOSAVE_TIME";
)src"};

const TextKeyScanner::Source kUser{"gui/Dialog.cpp", R"src(#include "utils/TextKeys.h"
void Dialog::build() {
    title = languagePrefs->GetPref("CRASH_INTRO");
    body = languagePrefs->GetPref(wxT("CRASH_MESSAGE"));
    // languagePrefs->GetPref("IN_A_COMMENT");
    /* languagePrefs->GetPref("IN_A_BLOCK_COMMENT"); */
    hint = uiText(u"SELECT_MEMO_HINT");
    copy = languagePrefs->GetPref(PREFID_COPY_HINT);
    label = uiTextOr(ka::PREFID_COPY_HINT, fallback);
    url = "http://x//y"; other = languagePrefs->GetPref("AFTER_URL");
    title = languagePrefs->GetPref("RYN_" + reason + "_TITLE");
    dynamic = languagePrefs->GetPref(key);
    missing = languagePrefs->GetPref(PREFID_NOT_DEFINED_ANYWHERE);
    interval = mainPrefs->GetPref(PREFID_AUTOSAVE_TIME);
    raw = R"x(languagePrefs->GetPref("IN_RAW_STRING"))x";
    many = languagePrefs->GetPref(
        "ON_NEXT_LINE");
}
)src"};

TEST(TextKeyScanner, FindsKeysInEveryFormTheCodeUses) {
    TextKeyScanner::Result r = TextKeyScanner::scan({kConstants, kUser});
    // COPY_HINT comes twice, once through the plain constant and once through the qualified one.
    // Three keys come from the I18N and PREFOPT constants, which no lookup here names.
    EXPECT_EQ(
        textKeyScannerKeysOf(r.uses),
        (std::vector<std::string>{"AFTER_URL", "COPY_HINT", "COPY_HINT", "CRASH_INTRO",
                                  "CRASH_MESSAGE", "EDITOR_MODE_LABEL_01", "HOTKEYLABEL_BOLD",
                                  "ON_NEXT_LINE", "RYN_TEXT_COMMENT_SHORT", "SELECT_MEMO_HINT"}));
    // Only the literal before the first + is kept, so "_TITLE" is not part of the entry.
    EXPECT_EQ(textKeyScannerKeysOf(r.composed), (std::vector<std::string>{"RYN_"}));
    EXPECT_EQ(textKeyScannerKeysOf(r.unresolved),
              (std::vector<std::string>{"PREFID_NOT_DEFINED_ANYWHERE"}));
    // Preference keys that are no text keys are mentioned (for the unused list) but not
    // required: mainPrefs is not the text table.
    EXPECT_TRUE(r.mentioned.count("AUTOSAVE_TIME"));
    EXPECT_FALSE(r.mentioned.count("IN_A_COMMENT"));
}

TEST(TextKeyScanner, ReportsFileAndLine) {
    TextKeyScanner::Result r = TextKeyScanner::scan({kConstants, kUser});
    auto it = std::find_if(r.uses.begin(), r.uses.end(),
                           [](const auto& u) { return u.key == "CRASH_MESSAGE"; });
    ASSERT_NE(it, r.uses.end());
    EXPECT_EQ(it->file, "gui/Dialog.cpp");
    EXPECT_EQ(it->line, 4);
    it = std::find_if(r.uses.begin(), r.uses.end(),
                      [](const auto& u) { return u.key == "HOTKEYLABEL_BOLD"; });
    ASSERT_NE(it, r.uses.end());
    EXPECT_EQ(it->file, "utils/TextKeys.h");
    EXPECT_EQ(it->line, 2);
}

TEST(TextKeyScanner, StripCommentsKeepsLinesAndStrings) {
    const std::string in = "a // c1\n\"//not\" /* c2\nc3 */ b '\"' \"/*x*/\"\n";
    const std::string out = TextKeyScanner::stripComments(in);
    EXPECT_EQ(out.size(), in.size());
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
    EXPECT_EQ(out.find("c1"), std::string::npos);
    EXPECT_EQ(out.find("c3"), std::string::npos);
    EXPECT_NE(out.find("\"//not\""), std::string::npos);
    EXPECT_NE(out.find("\"/*x*/\""), std::string::npos);
    EXPECT_NE(out.find(" b "), std::string::npos);
}

TEST(TextKeyScanner, WalksATreeAndSkipsFolders) {
    katest::TempDir dir;
    katest::writeFile(dir / "a/A.cpp", "x = languagePrefs->GetPref(\"KEY_A\");\n");
    katest::writeFile(dir / "b/B.h", "x = uiText(\"KEY_B\");\n");
    // Holds a lookup but lacks a source extension, while the file under skip has the extension but
    // lies in a skipped folder. Either key would show up in the result if its filter failed.
    katest::writeFile(dir / "b/notes.txt", "languagePrefs->GetPref(\"KEY_TXT\");\n");
    katest::writeFile(dir / "skip/S.cpp", "languagePrefs->GetPref(\"KEY_SKIPPED\");\n");
    TextKeyScanner::Result r = TextKeyScanner::scanTree(dir.path(), {dir / "skip"});
    EXPECT_EQ(textKeyScannerKeysOf(r.uses), (std::vector<std::string>{"KEY_A", "KEY_B"}));
}

} // namespace
