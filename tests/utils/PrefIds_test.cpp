/*
 * Guards the stored texts of the preference keys against accidental change, since a changed text
 * would no longer find what was saved under the old one. kKeys pairs each constant's name with its
 * text, and kExceptions holds the texts that cannot be derived from the name. The first test
 * compares kKeys with the declarations in the header's source, and the next two loop over the
 * table. A new key therefore needs a line in kKeys, and one in kExceptions if its text departs
 * from the naming rule.
 */
#include "utils/PrefIds.h"

#include "common/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

struct Key {
    const char* name;
    const char* text;
};

// `#id` yields the spelling of the argument and the plain `id` its value, so name and text come
// from one word and cannot drift apart: K(PREFID_TEXT_IN_FIXED_WIDTH) gives
// "PREFID_TEXT_IN_FIXED_WIDTH" and "FIXED_WIDTH_MODE".
#define K(id)                                                                                      \
    Key {                                                                                          \
#id, id                                                                                    \
    }

// Every preference key, in the order of the header.
const Key kKeys[] = {
    K(PREFID_AUTOSAVE_TIME),
    K(PREFID_AUTOSAVE_DIR),
    K(PREFID_GLOBAL_MODE),
    K(PREFID_LANGUAGE),
    K(PREFID_LAST_VERSION),
    K(PREFID_PROXY),
    K(PREFID_UPDATE_DIR),
    K(PREFID_WINDOW_HEIGHT),
    K(PREFID_WINDOW_MAXIMIZED),
    K(PREFID_WINDOW_WIDTH),
    K(PREFID_LAST_PATH),
    K(PREFID_LAST_PROJECT_PREFIX),
    K(PREFID_LAST_PROJECT_01),
    K(PREFID_LAST_PROJECT_02),
    K(PREFID_LAST_PROJECT_03),
    K(PREFID_LAST_PROJECT_04),
    K(PREFID_LAST_PATH_MNEMONICS),
    K(PREFID_COPY_TYPE),
    K(PREFID_COMMENT_AS_MONO),
    K(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT),
    K(PREFID_PERSON_DETECTION_IMPORT),
    K(PREFID_PERSON_DETECTION_WORDS),
    K(PREFID_PERSON_DETECTION_ON_COLON),
    K(PREFID_PERSON_ON_ENTER),
    K(PREFID_TEXT_AS_MONO),
    K(PREFID_TEXT_IN_FIXED_WIDTH),
    K(PREFID_VISIBLE_CODINGS_IN_EDITOR),
    K(PREFID_VISIBLE_CODINGS_IN_COMMENTS),
    K(PREFID_TIMESTAMP_ON_ENTER),
    K(PREFID_TIMESTAMP_ON_ENTER_TYPE),
    K(PREFID_TIMESTAMP_FORMAT),
    K(PREFID_CORRECTION_MODE),
    K(PREFID_PLAYPAUSE_MODE),
    K(PREFID_AUTO_PLAYPAUSE_STOPTIME),
    K(PREFID_AUTO_PLAYPAUSE_WORDRANGE),
    K(PREFID_MNEMONICS_DIRTY),
    K(PREFID_MEDIA_GLOBAL_HOTKEYS),
    K(PREFID_MEDIA_SEEK_REPEAT_MILLIS),
    K(PREFID_PLAYER_SEEK),
    K(PREFID_PLAYER_RATE),
    K(PREFID_PLAYER_VOLUME),
    K(PREFID_PREFERED_PLAYER),
    K(PREFID_VIDEO_ON_TOP),
    K(PREFID_VIDEO_PLAYBACK),
    K(PREFID_WAVEFORM),
    K(PREFID_FS_LEFT_BUTTON),
    K(PREFID_FS_RIGHT_BUTTON),
    K(PREFID_FS_MID_BUTTON),
    K(PREFID_FS_FOURTH_BUTTON),
    K(PREFID_AI_ENABLED),
    K(PREFID_CODESYSTEM_AFTER_OPENING),
    K(PREFID_CODEMANAGER_INSERT_BOTTOM),
    K(PREFID_LINES_CODES),
    K(PREFID_LINES_GROUPS),
    K(PREFID_LINES_DIALOGS),
    K(PREFID_LINES_TEXTS),
    K(PREFID_SPACE_SAVING_MODE),
    K(PREFID_SEARCHRESULT_WORDRANGE),
    K(PREFID_EXPORT_WITH_TIMESTAMPS),
    K(PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS),
    K(PREFID_SRT_EXPORT_WITH_PERSON_LABELS),
    K(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS),
    K(PREFID_SRT_EXPORT_MAX_CUE_CHARS),
    K(PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS),
    K(PREFID_BOOKING_PAGE_SIZE),
    K(PREFID_RYN_TEXT_COMMENT),
    K(PREFID_STORE_CREDENTIALS),
    K(PREFID_JOBOPT_TS_POS),
    K(PREFID_JOBOPT_PAUSE_TYPE),
    K(PREFID_ASSIGN_FOUND_MEDIA_HINT),
    K(PREFID_COPY_HINT),
    K(PREFID_CODING_NOT_VISIBLE_HINT),
    K(PREFID_FUSION_PROJECT_HINT),
    K(PREFID_REPLACE_TIMESTAMPS_HINT),
    K(PREFID_RESOLUTION_HINT),
    K(PREFID_HIDE_QDC_HINT),
    K(PREFID_HIDE_REFI_HINT),
    K(PREFID_HIDE_REFI_IMPORT_HINT),
    K(PREFID_SELECT_MEMO_HINT),
    K(PREFID_SHOW_ENABLE_CORRECTIONMODE_QUESTION),
    K(PREFID_SHOW_CORRECTION_MODE_DISABLED_MESSAGE),
};

// The keys whose stored text is not their name without the prefix.
const std::map<std::string, std::string> kExceptions = {
    {"PREFID_LAST_PROJECT_PREFIX", "LAST_PROJECT_0"},
    {"PREFID_PERSON_DETECTION_ON_COLON", "PREFID_PERSON_DETECTION_ON_COLON"},
    {"PREFID_TEXT_IN_FIXED_WIDTH", "FIXED_WIDTH_MODE"},
    {"PREFID_FS_LEFT_BUTTON", "FS_LEFT_BUTTON_ACTION"},
    {"PREFID_FS_RIGHT_BUTTON", "FS_RIGHT_BUTTON_ACTION"},
    {"PREFID_FS_MID_BUTTON", "FS_MID_BUTTON_ACTION"},
    {"PREFID_FS_FOURTH_BUTTON", "FS_FOURTH_BUTTON_ACTION"},
    {"PREFID_MNEMONICS_DIRTY", "CURRENT_MNEMONICS_DIRTY"},
    {"PREFID_JOBOPT_TS_POS", "JOB_OPT_TS_POS"},
    {"PREFID_JOBOPT_PAUSE_TYPE", "JOB_OPT_PAUSE_TYPE"},
};

} // namespace

// The table above names every key the header declares, so the checks below see them all.
TEST(PrefIdsTest, TableNamesEveryKeyOfTheHeader) {
    // The header is read as text, because the language offers no list of the constants it
    // declares. The source tree must therefore be in place when the test runs.
    std::ifstream header(std::string(KA_SOURCE_DIR) + "/utils/PrefIds.h");
    ASSERT_TRUE(header) << "cannot read utils/PrefIds.h";
    // A key has to be declared in exactly this form, at the start of a line, to be found.
    const std::string declaration = "inline constexpr char PREFID_";
    std::set<std::string> declared;
    // rfind with position 0 tests the start of the line only. The name begins 7 characters, the
    // length of "PREFID_", before the end of the searched text and runs up to the bracket: that
    // text has 30 characters, so in the line for PREFID_PROXY the name starts at 23 and ends
    // before the bracket at 35.
    for (std::string line; std::getline(header, line);)
        if (line.rfind(declaration, 0) == 0)
            declared.insert(
                line.substr(declaration.size() - 7, line.find('[') - (declaration.size() - 7)));
    std::set<std::string> listed;
    for (const auto& key : kKeys)
        EXPECT_TRUE(listed.insert(key.name).second) << "listed twice: " << key.name;
    EXPECT_FALSE(declared.empty());
    // Comparing the sets works both ways: a declared key that the table lacks fails, and so does a
    // table entry whose declaration was not found.
    EXPECT_EQ(listed, declared);
}

TEST(PrefIdsTest, StoredTextIsTheNameWithoutPrefixExceptTheListedKeys) {
    for (const auto& key : kKeys) {
        const std::string name = key.name;
        const auto exception = kExceptions.find(name);
        // substr(7) cuts off "PREFID_", so PREFID_PROXY has to store "PROXY". An entry in
        // kExceptions replaces that rule, as for PREFID_PERSON_DETECTION_ON_COLON, whose text
        // keeps the prefix.
        const std::string expected =
            exception != kExceptions.end() ? exception->second : name.substr(7);
        EXPECT_EQ(key.text, expected) << name;
    }
}

TEST(PrefIdsTest, KeysAreDistinctAndFitTheKeyValueFile) {
    std::set<std::string> seen;
    for (const auto& key : kKeys) {
        const std::string text = key.text;
        // insert() reports false for a text that is already in the set. Two keys with the same
        // text would stand for one and the same entry.
        EXPECT_TRUE(seen.insert(text).second) << "duplicate " << text;
        // The preference file is key=value lines: a key must not hold '=', blanks or line ends.
        EXPECT_FALSE(text.empty());
        // npos means that no character lies outside the list. An empty text would give npos too,
        // which is why it is checked separately above.
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"),
                  std::string::npos)
            << text;
    }
}

TEST(PrefIdsTest, DerivedKeys) {
    // The prefix already ends in "0", so adding "1" must give the text of PREFID_LAST_PROJECT_01.
    // A key built from a number and the constant then name the same entry.
    EXPECT_EQ(std::string(PREFID_LAST_PROJECT_PREFIX) + "1", PREFID_LAST_PROJECT_01);
    EXPECT_EQ(std::string(PREFID_LAST_PROJECT_PREFIX) + "4", PREFID_LAST_PROJECT_04);
    EXPECT_EQ(std::string(PREFID_COPY_HINT) + PREFSUFFIX_HINT_ACTION, "COPY_HINT_ACTION");
    // These constants are not in kKeys, so their texts are pinned here against literals.
    EXPECT_STREQ(PREFOPT_TIMESTAMP_ON_PARA_START_AND_END, "TIMESTAMP_ON_PARA_START_AND_END");
    EXPECT_STREQ(PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED, "CODESYSTEM_AFTER_OPENING_EXPANDED");
}
