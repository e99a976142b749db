// The hotkey page in a real window: its one table of capture rows (order, texts, analysis rows),
// keys typed through the toolkit's simulator on its rows, the copy choice named by the fixed copy
// shortcuts, the switch for system-wide player hotkeys only where the table can grab them, the
// German key names, and a page gone before the table changes.

#include "LocalPagesTestSupport.h"

#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "dialogs/MessageDlg.h"
#include "dropdowns/DropDownCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "preferences/HotkeyPreferencePanel.h"
#include "prefgui/CheckBoxPrefCtrl.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefgui/KeyPrefCtrl.h"
#include "prefs/GlobalSwitch.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/language_texts.h"
#include "common/message_box.h"
#include "common/pointer_input.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

using pagetest::LocalPagesFixture;

/// The page's rows in their order: hotkey id and whether it belongs to the analysis.
const std::vector<std::pair<const char*, bool>> ROWS = {
    {KEYID_FULLSCREEN, false},
    {KEYID_HELP, false},
    {KEYID_NEW_TEXT, false},
    {KEYID_NEW_GROUP, false},
    {KEYID_SAVE, false},
    {KEYID_SAVE_AS, false},
    {KEYID_LOAD, false},
    {KEYID_PLAY, false},
    {KEYID_PLAY_PAUSE, false},
    {KEYID_PLAY_ON_POS, false},
    {KEYID_STOP, false},
    {KEYID_REWIND, false},
    {KEYID_FORWARD, false},
    {KEYID_TIMESTAMP, false},
    {KEYID_NEW_MNEMONIC, false},
    {KEYID_PERSON_1, false},
    {KEYID_PERSON_2, false},
    {KEYID_PERSON_3, false},
    {KEYID_PERSON_4, false},
    {KEYID_PERSON_5, false},
    {KEYID_PERSON_6, false},
    {KEYID_PERSON_7, false},
    {KEYID_PERSON_8, false},
    {KEYID_PERSON_9, false},
    {KEYID_PERSON_10, false},
    {KEYID_COPY_REFERENCE, false},
    {KEYID_SELECT_MEMO_OR_QUOTE, false},
    {KEYID_OPEN_SEARCH, false},
    {KEYID_SEARCH_PREV, false},
    {KEYID_SEARCH_NEXT, false},
    {KEYID_REPLACE, false},
    {KEYID_ZOOM_IN, false},
    {KEYID_ZOOM_OUT, false},
    {KEYID_GLOBAL_ZOOM_IN, false},
    {KEYID_GLOBAL_ZOOM_OUT, false},
    {KEYID_BOLD, false},
    {KEYID_ITALIC, false},
    {KEYID_UNDERLINE, false},
    {KEYID_STRIKETHROUGH, false},
    {KEYID_NO_STYLE, false},
    {KEYID_MEMO, false},
    {KEYID_SHOW_HIDE_MEMOS, false},
    {KEYID_CODE_WITH_LAST_CODE, true},
    {KEYID_NEW_CODE, true},
    {KEYID_SHOW_HIDE_CODINGS, true},
    {KEYID_VIEW_TEXT, true},
    {KEYID_VIEW_SELECTION, true},
    {KEYID_VIEW_AI_DIALOG, true},
    {KEYID_VIEW_SUMMARY, true},
    {KEYID_VIEW_TABLE, true},
    {KEYID_VIEW_SEARCH, true},
    {KEYID_VIEW_FORWARD, true},
    {KEYID_VIEW_BACKWARD, true},
    {KEYID_SHOW_HIDE_TEXTMANAGER, false},
    {KEYID_SHOW_HIDE_CODEMANAGER, false},
};

/// Counts the key presses and releases the application sees, and lets them go on.
struct KeySpy : GlobalEventCatcher {
    KeySpy() {
        for (int type : {int(wxEVT_CHAR_HOOK), int(wxEVT_KEY_UP)})
            registrations.push_back(GlobalEventManager::catchEvents(this, type, true));
    }
    bool handleEvent(wxEvent& event) override {
        ++(event.GetEventType() == wxEVT_KEY_UP ? ups : downs);
        return true;
    }
    int downs = 0;
    int ups = 0;
    std::vector<ObserverRegistration> registrations;
};

/// Answers every message box as soon as it shows (a question with the answer given, any other
/// box with OK) and keeps the first text row of each.
class BoxAnswerer : public wxTimer {
public:
    explicit BoxAnswerer(int answer) : answer(answer) { Start(10); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box)
            return;
        texts.push_back(box->getTextLabels().front()->getLabelText());
        box->close(box->findButton(MessageDlg::ID_YES) ? answer : int(MessageDlg::ID_OK));
    }
    int answer;
    std::vector<wxString> texts;
};

class HotkeyPageTest : public LocalPagesFixture {
protected:
    void SetUp() override {
        LocalPagesFixture::SetUp();
        hotkeys()->init(wxString::FromUTF8(configDir().string()) + "/");
        globalBefore = hotkeys()->supportsGlobalHotkeys();
    }
    void TearDown() override {
        hotkeys()->setGlobalHotkeysSupported(globalBefore);
        LocalPagesFixture::TearDown();
    }
    static HotkeyManager* hotkeys() { return HotkeyManager::getInstance(); }
    /// The hotkey as a fresh table reads it from the written file.
    std::string storedKey(const char* id) const {
        HotkeyManager fresh;
        fresh.init(wxString::FromUTF8(configDir().string()) + "/");
        return fresh.getHotkey(id).utf8_string();
    }
    static KeyPrefCtrl* row(wxWindow* page, const wxString& id) {
        for (KeyPrefCtrl* ctrl : pagetest::all<KeyPrefCtrl>(page))
            if (ctrl->getKey() == id)
                return ctrl;
        return nullptr;
    }
    /// Starts the row's capture and types the combination (modifiers first, released last),
    /// waiting until the application saw every key.
    void type(KeyPrefCtrl* ctrl, const std::vector<int>& keys) {
        sim.MouseMove(katest::centreOf(host));
        ASSERT_TRUE(
            katest::waitFor([this] { return wxGetMousePosition() == katest::centreOf(host); }));
        ctrl->activate();
        ASSERT_TRUE(ctrl->isCapturing());
        KeySpy spy;
        for (int key : keys)
            sim.KeyDown(key);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            sim.KeyUp(*key);
        const int count = int(keys.size());
        ASSERT_TRUE(katest::waitFor([&] { return spy.downs >= count && spy.ups >= count; }))
            << spy.downs << " down, " << spy.ups << " up";
        ASSERT_TRUE(katest::waitFor([ctrl] { return !ctrl->isCapturing(); }));
    }

    bool globalBefore = false;
    wxUIActionSimulator sim;
};

TEST_F(HotkeyPageTest, OneTableOfRowsInOrderWithTheTablesTextsAndTheAnalysisRowsMarked) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    const bool analysisBefore = modes->isModeEnabled(ANALYSIS);
    modes->enabledMode(ANALYSIS);
    HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
    const std::vector<KeyPrefCtrl*> rows = pagetest::all<KeyPrefCtrl>(page);
    ASSERT_EQ(rows.size(), ROWS.size());
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        SCOPED_TRACE(ROWS[i].first);
        EXPECT_EQ(rows[i]->getKey(), ROWS[i].first);
        EXPECT_EQ(rows[i]->getLabel()->getLabelText(), uiText(hotkeys()->getI18nId(ROWS[i].first)));
        EXPECT_EQ(rows[i]->getButton()->getLabelText(), hotkeys()->getLabel(ROWS[i].first));
        EXPECT_TRUE(rows[i]->IsShown());
    }
    KaExtendedLabel* analysisHeading = nullptr;
    KaExtendedLabel* viewsHeading = nullptr;
    for (KaExtendedLabel* label : pagetest::all<KaExtendedLabel>(page->getContentPanel())) {
        if (label->getLabelText() == uiText("ANALYSIS"))
            analysisHeading = label;
        if (label->getLabelText() == uiText("VIEWS"))
            viewsHeading = label;
    }
    ASSERT_NE(analysisHeading, nullptr);
    ASSERT_NE(viewsHeading, nullptr);

    // Without analysis the analysis rows and the eight view rows go; the views' heading and
    // the two side-bar rows stay.
    modes->disabledMode(ANALYSIS);
    EXPECT_FALSE(analysisHeading->IsShown());
    EXPECT_TRUE(viewsHeading->IsShown() && viewsHeading->GetParent()->IsShown());
    for (std::size_t i = 0; i < ROWS.size(); ++i)
        EXPECT_EQ(rows[i]->GetParent()->IsShown(), !ROWS[i].second) << ROWS[i].first;
    modes->enabledMode(ANALYSIS);
    for (KeyPrefCtrl* ctrl : rows)
        EXPECT_TRUE(ctrl->GetParent()->IsShown()) << ctrl->getKey();
    if (!analysisBefore)
        modes->disabledMode(ANALYSIS);
}

TEST_F(HotkeyPageTest, EnterOnTheSearchRowsOnlyAndAMovedKeyShowsOnBothRows) {
    HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
    KeyPrefCtrl* next = row(page, KEYID_SEARCH_NEXT);
    KeyPrefCtrl* previous = row(page, KEYID_SEARCH_PREV);
    KeyPrefCtrl* save = row(page, KEYID_SAVE);
    KeyPrefCtrl* newText = row(page, KEYID_NEW_TEXT);
    KeyPrefCtrl* load = row(page, KEYID_LOAD);
    ASSERT_TRUE(next && previous && save && newText && load);
    // Both search rows hold Enter and Shift+Enter by default: cleared first.
    hotkeys()->setHotkey(KEYID_SEARCH_NEXT, wxString());
    hotkeys()->setHotkey(KEYID_SEARCH_PREV, wxString());
    EXPECT_EQ(next->getLabelText(), hotkeys()->getLabel(KEYID_SEARCH_NEXT));

    ASSERT_NO_FATAL_FAILURE(type(next, {WXK_RETURN}));
    EXPECT_EQ(storedKey(KEYID_SEARCH_NEXT), "13");
    EXPECT_EQ(next->getLabelText(), hotkeys()->getLabel(KEYID_SEARCH_NEXT));

    ASSERT_NO_FATAL_FAILURE(type(previous, {WXK_SHIFT, WXK_RETURN}));
    EXPECT_EQ(storedKey(KEYID_SEARCH_PREV), "SHIFT+13");

    // Enter alone is no key for saving: refused with the unavailable message.
    const std::string saveBefore = storedKey(KEYID_SAVE);
    {
        BoxAnswerer ok(MessageDlg::ID_NO);
        ASSERT_NO_FATAL_FAILURE(type(save, {WXK_RETURN}));
        ASSERT_TRUE(katest::waitFor([&ok] { return !ok.texts.empty(); }));
        EXPECT_EQ(ok.texts, std::vector<wxString>{uiText("HOTKEY_UNAVAILABLE")});
    }
    EXPECT_EQ(storedKey(KEYID_SAVE), saveBefore);
    EXPECT_EQ(storedKey(KEYID_SEARCH_NEXT), "13");

    // Ctrl+T moved from "new text" to "open": both rows at once, in the file too.
    ASSERT_EQ(hotkeys()->getHotkey(KEYID_NEW_TEXT), "CTRL+84");
    BoxAnswerer yes(MessageDlg::ID_YES);
    ASSERT_NO_FATAL_FAILURE(type(load, {WXK_CONTROL, 'T'}));
    EXPECT_EQ(yes.texts.size(), 1u) << "asked once whether to move it";
    ASSERT_TRUE(katest::waitFor([&] { return storedKey(KEYID_LOAD) == "CTRL+84"; }));
    EXPECT_EQ(storedKey(KEYID_NEW_TEXT), "");
    EXPECT_EQ(load->getLabelText(), hotkeys()->getLabel(KEYID_LOAD));
    EXPECT_EQ(load->getButton()->getLabelText(), hotkeys()->getLabel(KEYID_LOAD));
    EXPECT_EQ(newText->getButton()->getLabelText(), hotkeys()->getLabel(KEYID_NEW_TEXT));
    EXPECT_NE(newText->getButton()->getLabelText(), load->getButton()->getLabelText());
}

TEST_F(HotkeyPageTest, TheCopyChoiceIsNamedByTheFixedCopyKeysAndTheSwitchOnlyWhereItWorks) {
    const wxString copy = hotkeys()->getLabel(KEYID_COPY);
    const wxString withReference = hotkeys()->getLabel(KEYID_COPY_WITH_REFERENCE);
    ASSERT_FALSE(copy.empty());
    ASSERT_NE(copy, withReference);
    for (bool supported : {false, true}) {
        SCOPED_TRACE(supported ? "system-wide hotkeys" : "none");
        hotkeys()->setGlobalHotkeysSupported(supported);
        HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
        auto* choice = pagetest::control<DropDownPrefCtrl>(page, PREFID_COPY_TYPE);
        ASSERT_NE(choice, nullptr);
        const auto& options = choice->getComboBox()->getOptions();
        ASSERT_EQ(options.size(), 2u);
        EXPECT_EQ(options[0]->getTitle(),
                  wxString::Format(uiText("PREF_COPY_WITH"), copy, withReference));
        EXPECT_EQ(options[1]->getTitle(),
                  wxString::Format(uiText("PREF_COPY_WITH"), withReference, copy));
        // The default "1" shows the second.
        EXPECT_EQ(choice->getComboBox()->getSelectedOption(), options[1]);
        choice->getComboBox()->commitSelection(options[0]);
        EXPECT_EQ(stored(PREFID_COPY_TYPE), "0");
        choice->getComboBox()->commitSelection(options[1]);
        EXPECT_EQ(stored(PREFID_COPY_TYPE), "1");

        auto* global = pagetest::control<CheckBoxPrefCtrl>(page, PREFID_MEDIA_GLOBAL_HOTKEYS);
        EXPECT_EQ(global != nullptr, supported);
        if (global) {
            EXPECT_TRUE(global->getCheckBox()->isChecked());
            global->getCheckBox()->setChecked(false);
            global->updatePreferenceFromCurrentCheckState();
            EXPECT_EQ(stored(PREFID_MEDIA_GLOBAL_HOTKEYS), "0");
        }
        host->hideCurrent();
        page->Destroy();
        katest::processEvents();
    }
}

TEST_F(HotkeyPageTest, GermanKeyNamesOnTheRowsAndInTheCopyChoice) {
    katest::LanguageTexts german("de");
    HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
    EXPECT_EQ(row(page, KEYID_NEW_TEXT)->getButton()->getLabelText(), "Strg+T");
    EXPECT_EQ(row(page, KEYID_SAVE_AS)->getButton()->getLabelText(), "Strg+Umschalt+S");
    const wxString copy = hotkeys()->getLabel(KEYID_COPY);
    const wxString withReference = hotkeys()->getLabel(KEYID_COPY_WITH_REFERENCE);
    EXPECT_TRUE(copy.StartsWith("Strg+")) << copy;
    auto* choice = pagetest::control<DropDownPrefCtrl>(page, PREFID_COPY_TYPE);
    ASSERT_NE(choice, nullptr);
    const auto& options = choice->getComboBox()->getOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0]->getTitle(),
              wxString::Format(uiText("PREF_COPY_WITH"), copy, withReference));
    EXPECT_NE(options[0]->getTitle().find(copy), wxString::npos);
    EXPECT_EQ(options[1]->getTitle(),
              wxString::Format(uiText("PREF_COPY_WITH"), withReference, copy));
}

TEST_F(HotkeyPageTest, AnEmptyHotkeyFileShowsNoKeysAndCapturesStillWork) {
    for (const wxString& id : hotkeys()->getHotkeyIds())
        if (!hotkeys()->isStaticHotkey(id))
            hotkeys()->setHotkey(id, wxString());
    hotkeys()->init(wxString::FromUTF8(configDir().string()) + "/");
    HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
    for (KeyPrefCtrl* ctrl : pagetest::all<KeyPrefCtrl>(page))
        EXPECT_EQ(ctrl->getButton()->getLabelText(), hotkeys()->getLabel(ctrl->getKey()))
            << ctrl->getKey();
    EXPECT_EQ(hotkeys()->getHotkey(KEYID_SAVE), "");
    ASSERT_NO_FATAL_FAILURE(type(row(page, KEYID_SAVE), {WXK_CONTROL, 'S'}));
    EXPECT_EQ(storedKey(KEYID_SAVE), "CTRL+83");
}

TEST_F(HotkeyPageTest, APageGoneHearsNothingOfTheTable) {
    HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
    host->hideCurrent();
    page->Destroy();
    katest::processEvents();
    // Every row left the table: a change now reaches no freed row.
    for (const auto& [id, analysis] : ROWS)
        hotkeys()->setHotkey(id, wxString());
    hotkeys()->setHotkey(KEYID_SAVE, "CTRL+ALT+90");
    EXPECT_EQ(storedKey(KEYID_SAVE), "CTRL+ALT+90");
    EXPECT_EQ(storedKey(KEYID_NEW_TEXT), "");
}

TEST_F(HotkeyPageTest, Screenshot) {
    HotkeyPreferencePanel* page = show(HotkeyPreferencePanel::create(host));
    screenshot(page, "preferences_hotkey_page");
}

} // namespace
