/*
 * Drives the hotkey table through its whole life in a temporary directory: loading and merging
 * hotkeys.pref, saving it, resolving key presses to ids, building labels, notifying observers and
 * registering system-wide hotkeys. Keys travel as text such as CTRL+66, with the modifiers first
 * and a decimal key code last, and an empty text means that the hotkey is unassigned. The fixtures
 * build on one another: the base owns the directory and the table, and the table has to be
 * initialised before a test reads it. The global hotkey tests replace the receiving window and the
 * message dialog with fakes, so they can check registrations and messages without a desktop.
 */
#include "input/HotkeyManager.h"

#include "common/english_texts.h"
#include "common/language_texts.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"
#include "input/GlobalHotkeyTarget.h"
#include "prefs/PreferenceObserver.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The trailing slash belongs to the text that init is given; the tests then expect the file
// directly inside the directory.
wxString dirText(const fs::path& dir) {
    return Converter::stdPath2wxstr(dir) + "/";
}

class HotkeyTableTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the texts exist before the
    // table and outlive it.
    katest::EnglishTexts texts;
    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // directory and without a hotkey file.
    katest::TempDir dir;
    HotkeyManager table;

    fs::path hotkeyFile() const { return dir / "hotkeys.pref"; }
    void initWith(const std::string& fixture) {
        fs::copy_file(fs::path(KA_TEST_DATA_DIR) / "input" / "hotkeys" / fixture, hotkeyFile());
        table.init(dirText(dir.path()));
    }
};

TEST_F(HotkeyTableTest, WithoutFileEveryHotkeyHasItsDefaultAndNothingIsWritten) {
    table.init(dirText(dir.path()));
    ASSERT_EQ(table.getHotkeyIds().size(), HOTKEY_COUNT);
    for (const HotkeyDefinition& def : HOTKEY_DEFINITIONS)
        EXPECT_EQ(table.getHotkey(def.id), def.defaultKey) << def.id;
    // The loop compares the table with the definitions themselves and would follow a changed
    // default; this literal would not. 66 is the character code of B.
    EXPECT_EQ(table.getHotkey(KEYID_BOLD), "CTRL+66");
    EXPECT_FALSE(fs::exists(hotkeyFile()));
    // Each fixed hotkey adds 1, so the sum below has to be adjusted whenever a definition becomes
    // fixed or stops being fixed.
    int fixed = 0;
    for (const HotkeyDefinition& def : HOTKEY_DEFINITIONS)
        fixed += table.isStaticHotkey(def.id);
    EXPECT_EQ(fixed, 18);
    EXPECT_TRUE(table.isStaticHotkey(KEYID_UNDO2));
    EXPECT_FALSE(table.isStaticHotkey(KEYID_BOLD));
}

// One fixture file and what must come of loading, saving and reloading it. Both after-save texts
// must point to a string, because the test reads their first character to see whether there is
// anything to check.
struct LoadCase {
    const char* fixture;
    std::map<std::string, std::string> expected; // ids whose value differs from the default
    bool rewritten;                              // the file changed during loading
    const char* lineAfterSave;                   // a line the file holds after save ("" none)
    const char* goneAfterSave;                   // a line the file lacks after save ("" none)
    /// Entries of the file that name no hotkey or no key: the warning's count (0: no warning).
    int ignored = 0;
};

// Test output names the case instead of dumping its bytes (which hold addresses).
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.fixture;
}

class HotkeyLoadTest : public HotkeyTableTest, public ::testing::WithParamInterface<LoadCase> {};

// Follows one file through load, save and restart. The steps depend on their order: whether
// loading rewrote the file can be told only before save writes it again.
TEST_P(HotkeyLoadTest, FileIsMergedByTheTableRules) {
    const LoadCase& c = GetParam();
    fs::copy_file(fs::path(KA_TEST_DATA_DIR) / "input" / "hotkeys" / c.fixture, hotkeyFile());
    // Read before init, because loading itself may rewrite the file.
    std::string before = katest::readFile(hotkeyFile());
    {
        // The capture lives in its own block, so that it covers loading and nothing that is logged
        // by the later save and restart.
        katest::WxLogCapture log;
        table.init(dirText(dir.path()));
        const std::string warning = "Ignored " + std::to_string(c.ignored) + " entries of " +
                                    hotkeyFile().string() + " that name no hotkey or no key";
        // The fragment leaves out the number, so a second warning with another count would be
        // noticed too. A file with 7 unusable entries still yields a single warning.
        EXPECT_EQ(log.count("that name no hotkey or no key", wxLOG_Warning), c.ignored ? 1 : 0);
        if (c.ignored) {
            EXPECT_TRUE(log.contains(warning)) << warning;
        }
    }

    for (const HotkeyDefinition& def : HOTKEY_DEFINITIONS) {
        auto it = c.expected.find(def.id);
        // An id missing from the map must hold its default, while an id mapped to an empty text
        // must be cleared. For bold_takes_italic, BOLD_KEY wants CTRL+73, ITALIC_KEY wants nothing
        // and the rest keep their defaults.
        std::string want = it == c.expected.end() ? def.defaultKey : it->second;
        EXPECT_EQ(table.getHotkey(def.id), wxString::FromUTF8(want)) << def.id;
    }
    // No two hotkeys share a key.
    std::set<wxString> keys;
    for (const HotkeyDefinition& def : HOTKEY_DEFINITIONS) {
        wxString k = table.getHotkey(def.id);
        // Several hotkeys may be unassigned at once, as in two_cleared, so just the real keys have
        // to be unique.
        if (!k.empty()) {
            EXPECT_TRUE(keys.insert(k).second) << k;
        }
    }
    EXPECT_EQ(katest::readFile(hotkeyFile()) != before, c.rewritten);

    table.save();
    std::string after = katest::readFile(hotkeyFile());
    if (*c.lineAfterSave) {
        // The line end is part of the search: ITALIC_KEY= followed by it proves an empty value,
        // whereas ITALIC_KEY=CTRL+73 would not match. It also pins the file to CR LF line ends.
        EXPECT_NE(after.find(std::string(c.lineAfterSave) + "\r\n"), std::string::npos) << after;
    }
    if (*c.goneAfterSave) {
        EXPECT_EQ(after.find(c.goneAfterSave), std::string::npos) << after;
    }

    // A restart reads back exactly what was saved.
    HotkeyManager again;
    again.init(dirText(dir.path()));
    for (const HotkeyDefinition& def : HOTKEY_DEFINITIONS)
        EXPECT_EQ(again.getHotkey(def.id), table.getHotkey(def.id)) << def.id;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HotkeyLoadTest,
    ::testing::Values(
        // A user key that is another hotkey's default displaces that hotkey.
        LoadCase{"bold_takes_italic.pref",
                 {{"BOLD_KEY", "CTRL+73"}, {"ITALIC_KEY", ""}},
                 false,
                 "ITALIC_KEY=",
                 ""},
        // A user key that a fixed hotkey owns is cleared and the file rewritten at once.
        LoadCase{"save_takes_fixed_copy.pref", {{"SAVE_KEY", ""}}, true, "SAVE_KEY=", ""},
        // A fixed hotkey keeps its default whatever the file says.
        LoadCase{"fixed_copy_reassigned.pref", {}, false, "KEY_COPY=CTRL+SHIFT+67", ""},
        // Two hotkeys the user cleared both stay cleared.
        LoadCase{
            "two_cleared.pref", {{"BOLD_KEY", ""}, {"ITALIC_KEY", ""}}, false, "BOLD_KEY=", ""},
        // An unknown id is dropped and blocks nothing.
        LoadCase{"unknown_id.pref", {}, false, "BOLD_KEY=CTRL+66", "UNKNOWN_KEY", 1},
        // Values that name no key (no code, a modifier twice or out of order, an unknown
        // modifier, a leading zero) and an id of garbage leave the defaults; a cleared hotkey
        // stays cleared.
        LoadCase{"unusable_values.pref",
                 {{"NO_STYLE_KEY", ""}},
                 false,
                 "SAVE_KEY=CTRL+83",
                 "garbage",
                 7}),
    [](const ::testing::TestParamInfo<LoadCase>& info) {
        // The fixture's name without its extension: "bold_takes_italic".
        const std::string file = info.param.fixture;
        // A parameter name may hold only letters, digits and underscores, so the dot has to go.
        // Fixture names must differ before the dot, or two cases would get the same test name.
        return file.substr(0, file.find('.'));
    });

TEST_F(HotkeyTableTest, KeyPressesResolveToHotkeyIds) {
    table.init(dirText(dir.path()));
    struct Case {
        // Brace order is key code, Ctrl, Shift, Alt: {'S', true, true, false} is Ctrl+Shift+S. The
        // modifiers must match exactly, which is why B with Ctrl and Shift finds nothing although
        // Ctrl+B is bold.
        KeyPress key;
        const char* id; // "" when no hotkey
    } cases[] = {
        {{'B', true, false, false}, KEYID_BOLD},
        {{'B', true, true, false}, ""},
        {{'B', true, false, true}, ""},
        {{'B', false, false, false}, ""},
        {{'U', true, false, true}, KEYID_SHOW_HIDE_CODINGS}, // Alt+Ctrl+U in any order
        {{'S', true, true, false}, KEYID_SAVE_AS},
        {{8, false, true, true}, KEYID_REDO3},
        {{344, false, false, false}, KEYID_FORWARD},
        {{322, false, true, false}, KEYID_PASTE2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.getKeyId(c.key), c.id) << c.key.keyCode;
        if (*c.id) {
            EXPECT_TRUE(table.isHotkeyEvent(c.key, c.id));
        }
        // Each press is also held against bold, so a key that belongs to another hotkey, or to
        // none, must be denied here.
        EXPECT_EQ(table.isHotkeyEvent(c.key, KEYID_BOLD), std::string(c.id) == KEYID_BOLD);
    }
    // The lookup by key text gives an empty id for a free combination and for an empty text.
    EXPECT_EQ(table.getKeyId(wxString("CTRL+SHIFT+ALT+66")), "");
    EXPECT_EQ(table.getKeyId(wxString()), "");

    // Clearing a hotkey must also end the lookup from key to id; otherwise Ctrl+B would go on
    // triggering bold.
    table.setHotkey(KEYID_BOLD, "");
    EXPECT_FALSE(table.isHotkeyEvent(KeyPress{'B', true, false, false}, KEYID_BOLD));
    EXPECT_EQ(table.getKeyId(KeyPress{'B', true, false, false}), "");
}

// A label is put together from the stored text: CTRL+SHIFT+83 becomes Ctrl, Shift and S joined by
// plus signs. A code without a name leaves the modifiers and a trailing plus sign.
TEST_F(HotkeyTableTest, LabelsUseTheEnglishKeyTexts) {
    table.init(dirText(dir.path()));
    EXPECT_EQ(table.getLabel(KEYID_SAVE_AS), "Ctrl+Shift+S");
    EXPECT_EQ(table.getLabel(KEYID_REDO3), "Shift+Alt+Backspace");
    EXPECT_EQ(table.getLabel(KEYID_NO_STYLE), "Ctrl+Space");
    EXPECT_EQ(table.getLabel(KEYID_CUT2), "Shift+Del");
    EXPECT_EQ(table.getLabel(KEYID_HELP), "F1");
    EXPECT_EQ(table.getLabel(KEYID_COPY2), "Ctrl+Shift+"); // Insert has no name
    // The second plus sign is the key itself, not a separator left over from a nameless key.
    EXPECT_EQ(table.getLabel(KEYID_GLOBAL_ZOOM_IN), "Ctrl++");
    EXPECT_EQ(HotkeyManager::formatKeyString("370"), "Num Enter");
    EXPECT_EQ(HotkeyManager::formatKeyString("CTRL+369"), "Ctrl+Num Tab");
    EXPECT_EQ(HotkeyManager::formatKeyString("CTRL+x"), "Ctrl+"); // malformed: reads as 0
    EXPECT_EQ(table.getTooltip(KEYID_BOLD), table.getI18n(KEYID_BOLD) + " (Ctrl+B)");
    EXPECT_FALSE(table.getI18n(KEYID_BOLD).empty());
    EXPECT_EQ(table.addLabelWithBrackets("Save", KEYID_SAVE), "Save (Ctrl+S)");
    // Here the key text is the input: the label is that of the hotkey which owns the combination,
    // and it is empty when none does.
    EXPECT_EQ(table.getLabelForKeyString("CTRL+66"), uiText("HOTKEYLABEL_BOLD"));
    EXPECT_EQ(table.getLabelForKeyString("CTRL+SHIFT+ALT+1"), "");
    table.setHotkey(KEYID_BOLD, "");
    EXPECT_EQ(table.getLabel(KEYID_BOLD), "");
}

// With German active the key names are German wherever the program names a combination (the
// hotkey page and the tool tips); the menu's accelerators keep the toolkit's English names.
TEST_F(HotkeyTableTest, GermanKeyNamesInLabelsAndToolTips) {
    table.init(dirText(dir.path()));
    // The language changes after the table was loaded, yet the labels must come out in German, so
    // they cannot be texts kept from init.
    const katest::LanguageTexts german("de");
    struct Case {
        const char* keyString;
        const char* label;
        const char* accelerator;
    };
    const Case cases[] = {
        {"CTRL+SHIFT+32", "Strg+Umschalt+Leertaste", "Ctrl+Shift+Space"},
        {"8", "Backspace", "Backspace"}, // never "Back" and the space key's name
        {"370", "Num Enter", "Num Enter"},
        {"344", "F5", "F5"},
        {"CTRL+127", "Strg+Entf", "Ctrl+Del"},
        {"SHIFT+ALT+9", "Umschalt+Alt+Tab", "Shift+Alt+Tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyString);
        // Bold carries each combination in turn, so the tool tip's own word stays the same and
        // only the key part varies.
        table.setHotkey(KEYID_BOLD, c.keyString);
        EXPECT_EQ(table.getLabel(KEYID_BOLD).utf8_string(), c.label);
        EXPECT_EQ(table.getTooltip(KEYID_BOLD).utf8_string(),
                  std::string("Fett (") + c.label + ")");
        EXPECT_EQ(table.getAccelerator(KEYID_BOLD).utf8_string(), c.accelerator);
    }
    table.setHotkey(KEYID_BOLD, "");
    EXPECT_EQ(table.getAccelerator(KEYID_BOLD), "");
}

// French and Spanish keep the English key names: every combination reads as in English.
TEST_F(HotkeyTableTest, FrenchAndSpanishKeyNamesAreTheEnglishOnes) {
    const std::vector<wxString> combinations{"CTRL+SHIFT+32", "8",        "370",
                                             "344",           "CTRL+127", "SHIFT+ALT+9",
                                             "CTRL+369",      "ALT+13",   "CTRL+ALT+SHIFT+66"};
    // Taken while the fixture's English texts are active; inside the loop another language would
    // supply the names.
    std::vector<wxString> english;
    for (const wxString& c : combinations)
        english.push_back(HotkeyManager::formatKeyString(c));
    for (const char* language : {"fr", "es", "tr", "pt"}) {
        SCOPED_TRACE(language);
        // Shadows the fixture's member and ends with each pass, so one language is gone before the
        // next is set. Turkish and Portuguese are held to the same rule as French and Spanish.
        const katest::LanguageTexts texts(language);
        for (std::size_t i = 0; i < combinations.size(); ++i)
            EXPECT_EQ(HotkeyManager::formatKeyString(combinations[i]), english[i])
                << combinations[i];
    }
    // The loop would also pass if each result were equally wrong, so one result is checked in
    // full.
    EXPECT_EQ(english[0], "Ctrl+Shift+Space");
}

// Counts change events alone, so other event types do not disturb the numbers the test expects.
class CountingObserver : public PreferenceObserver {
public:
    void onPreferenceEvent(wxString, PreferenceEventType type) override {
        if (type == PREFERENCE_CHANGED)
            ++changes;
    }
    int changes = 0;
};

TEST_F(HotkeyTableTest, SetHotkeyNotifiesAndWritesOnlyOnChange) {
    table.init(dirText(dir.path()));
    CountingObserver observer;
    table.registerObserver(&observer, KEYID_BOLD);
    // This is the value bold already has, so neither an event nor a file may follow.
    table.setHotkey(KEYID_BOLD, "CTRL+66");
    EXPECT_EQ(observer.changes, 0);
    EXPECT_FALSE(fs::exists(hotkeyFile()));
    // A real change reaches the file at once, without a call to save.
    table.setHotkey(KEYID_BOLD, "CTRL+SHIFT+ALT+66");
    EXPECT_EQ(observer.changes, 1);
    EXPECT_NE(katest::readFile(hotkeyFile()).find("BOLD_KEY=CTRL+SHIFT+ALT+66\r\n"),
              std::string::npos);
    // Bold goes back from CTRL+SHIFT+ALT+66 to CTRL+66, which is one more change for its observer.
    table.resetToDefaultKeys();
    EXPECT_EQ(observer.changes, 2);
    EXPECT_EQ(table.getHotkey(KEYID_BOLD), "CTRL+66");
    // The observer is a local and dies before the table does, so it has to be taken out before the
    // test ends.
    table.deregisterObserver(&observer);
}

// System-wide registrations through a fake receiver window.
class FakeTarget : public GlobalHotkeyTarget {
public:
    bool RegisterHotKey(int number, int modifiers, int keyCode) override {
        // Refusal goes by key code whatever the modifiers, and stands for a combination that
        // cannot be registered.
        if (refuse.count(keyCode))
            return false;
        bound[number] = {modifiers, keyCode};
        return true;
    }
    bool UnregisterHotKey(int number) override { return bound.erase(number) > 0; }
    // Registration number to modifiers and key code; registering a number again replaces its
    // entry.
    std::map<int, std::pair<int, int>> bound;
    std::set<int> refuse;
};

class RecordingMessages : public UserMessages {
public:
    // Answers OK at once, so a test never waits for a dialog and can count the messages
    // afterwards.
    int ask(const UserMessage& message) override {
        texts.push_back(message.text);
        return wxID_OK;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<wxString> texts;
};

class GlobalHotkeyTest : public HotkeyTableTest {
protected:
    void SetUp() override { table.init(dirText(dir.path())); }
    // Shared ownership lets a test drop the window while the table still has hotkeys defined for
    // it.
    std::shared_ptr<FakeTarget> window = std::make_shared<FakeTarget>();
    RecordingMessages messages;
    // Declared after the messages it refers to, so the hook is removed before they are destroyed.
    ScopedUiHook<UserMessages> hook{messages};
    // The order matters: numbers are handed out along this list, from KEYID_PLAY to KEYID_STOP.
    const std::vector<wxString> playback{KEYID_PLAY,    KEYID_PLAY_PAUSE, KEYID_PLAY_ON_POS,
                                         KEYID_FORWARD, KEYID_REWIND,     KEYID_STOP};
};

TEST_F(GlobalHotkeyTest, DefinitionsAreNumberedInOrderAndNeverReused) {
    // An empty list succeeds and uses up no number, so the first real definition still gets 5000.
    EXPECT_TRUE(table.defineGlobalHotkeys(window, {}));
    ASSERT_TRUE(table.defineGlobalHotkeys(window, playback));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(table.getKeyIdFromHotkeyId(5000 + i), playback[i]);
    EXPECT_EQ(window->bound.at(5000), std::make_pair(0, 348)); // F9, no modifiers
    table.undefineGlobalHotkeys(playback);
    EXPECT_TRUE(window->bound.empty());
    EXPECT_EQ(table.getKeyIdFromHotkeyId(5000), "");
    ASSERT_TRUE(table.defineGlobalHotkeys(window, playback));
    // The first round took 5000 to 5005, so the second starts at 5006 and ends with stop at 5011.
    // An old number therefore never comes to mean another hotkey.
    EXPECT_EQ(table.getKeyIdFromHotkeyId(5006), KEYID_PLAY);
    EXPECT_EQ(table.getKeyIdFromHotkeyId(5011), KEYID_STOP);
}

TEST_F(GlobalHotkeyTest, ModifiersAndFailures) {
    table.setHotkey(KEYID_PLAY, "CTRL+SHIFT+ALT+80");
    table.setHotkey(KEYID_STOP, "");
    ASSERT_TRUE(table.defineGlobalHotkeys(window, {KEYID_PLAY, KEYID_STOP}));
    // The modifiers are added up: elsewhere in these tests Alt alone gives 1 and Ctrl alone 2,
    // which leaves 4 for Shift, and 1 + 2 + 4 = 7. 80 is the code of P.
    EXPECT_EQ(window->bound.at(5000), std::make_pair(7, 80));
    EXPECT_EQ(window->bound.count(5001), 0u); // unassigned: defined, not registered, success
    EXPECT_EQ(table.getKeyIdFromHotkeyId(5001), "");

    // A modifier without a key is not the same as unassigned: there is something to register but
    // no usable key, so the definition fails.
    table.setHotkey(KEYID_REWIND, "CTRL+");
    EXPECT_FALSE(table.defineGlobalHotkeys(window, {KEYID_REWIND}));
    window->refuse.insert(344);
    EXPECT_FALSE(table.defineGlobalHotkeys(window, {KEYID_FORWARD}));
    // Play, stop, rewind and forward count up from 5000 to 5003, and a refused registration must
    // not resolve to an id.
    EXPECT_EQ(table.getKeyIdFromHotkeyId(5003), "");
    // Defining reports failure by its return value alone; the message to the user belongs to
    // reassigning a hotkey that is already defined.
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(GlobalHotkeyTest, SuspensionAndRenewal) {
    ASSERT_TRUE(table.defineGlobalHotkeys(window, playback));
    // Suspending unregisters the keys but keeps the definitions, so resuming restores them under
    // their old numbers, unlike undefining and defining again.
    table.suspendGlobalHotkeys();
    EXPECT_TRUE(window->bound.empty());
    EXPECT_EQ(table.getKeyIdFromHotkeyId(5000), "");
    table.setHotkey(KEYID_PLAY, "CTRL+80"); // only stored while suspended
    EXPECT_TRUE(window->bound.empty());
    EXPECT_TRUE(table.resumeGlobalHotkeys());
    EXPECT_EQ(window->bound.at(5000), std::make_pair(2, 80));
    EXPECT_EQ(window->bound.size(), 6u);

    // Outside a suspension a new key is registered at once, under the same number.
    table.setHotkey(KEYID_PLAY, "ALT+80");
    EXPECT_EQ(window->bound.at(5000), std::make_pair(1, 80));
    table.setHotkey(KEYID_PLAY, "");
    EXPECT_EQ(window->bound.count(5000), 0u);
    EXPECT_TRUE(messages.texts.empty());

    window->refuse.insert(81);
    // Play was cleared just before but is still defined, so the new key is tried at once; its
    // refusal yields exactly one message.
    table.setHotkey(KEYID_PLAY, "CTRL+81");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], uiText("GLOBAL_HOTKEY_REGISTER_FAILED"));
    // Two empty texts would also compare equal above, so the message must be shown to have words.
    EXPECT_FALSE(messages.texts[0].empty());
}

TEST_F(GlobalHotkeyTest, EntriesOfADestroyedWindowAreSkipped) {
    ASSERT_TRUE(table.defineGlobalHotkeys(window, playback));
    // Drops the test's reference while six definitions for the window remain; none of the calls
    // below may fail or show a message because of them.
    window.reset();
    table.suspendGlobalHotkeys();
    EXPECT_TRUE(table.resumeGlobalHotkeys());
    table.setHotkey(KEYID_PLAY, "CTRL+80");
    table.undefineGlobalHotkeys(playback);
    EXPECT_TRUE(messages.texts.empty());
}

} // namespace
