/*
 * Sends real key presses to rows of hotkey buttons and checks three results: the label a row
 * shows, the hotkey written to the file and the message boxes that came up. A test puts a row into
 * its capture with startCapture, sends a sequence of Steps through press and reads the outcome
 * with storedKey. The timer that answers boxes has to exist before the keys that raise one are
 * sent. The tests share one hotkey table, one list of global event catchers and the keyboard of
 * the display, so the fixture empties the table first and the key sequences release what they
 * press.
 */
#include "prefgui/KeyPrefCtrl.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/KaDialogShells.h"
#include "dialogs/MessageDlg.h"
#include "gui/GlobalEventManager.h"
#include "gui/GuiColours.h"
#include "input/HotkeyManager.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/test_env.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

/// One key of a sequence: pressed or released.
struct Step {
    bool down;
    // A toolkit key code, the upper-case letter itself ('S' is 83), or SUPER, which press sends by
    // another route.
    int code;
};
/// The left Super key, which the toolkit's simulator cannot press under X11: xdotool does.
constexpr int SUPER = -1;
Step D(int code) {
    return {true, code};
}
Step U(int code) {
    return {false, code};
}

/// Counts the key presses (as their char hooks) and releases it sees, and lets them go on.
struct KeySpy : GlobalEventCatcher {
    // One press can arrive first as a char hook and then as a key down when nothing swallows it,
    // so downs may grow by two for one key. That is why press waits with >= and not for equal
    // counts.
    bool handleEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_CHAR_HOOK || event.GetEventType() == wxEVT_KEY_DOWN)
            ++downs;
        else if (event.GetEventType() == wxEVT_KEY_UP)
            ++ups;
        return true;
    }
    // atFront asks for a place ahead of the catchers registered so far. press needs it: a
    // capturing row swallows keys, and a spy behind the row would wait for them in vain.
    void watch(bool atFront) {
        for (int type : {int(wxEVT_CHAR_HOOK), int(wxEVT_KEY_DOWN), int(wxEVT_KEY_UP)})
            registrations.push_back(GlobalEventManager::catchEvents(this, type, atFront));
    }
    int downs = 0;
    int ups = 0;
    // The spy has no deregistering call of its own; the handles live and go with it.
    std::vector<ObserverRegistration> registrations;
};

/// Answers every message box as soon as it shows: a question with the answer given, any other
/// box with OK; keeps the text rows of each box.
class BoxAnswerer : public wxTimer {
public:
    // Ticks every 10 ms until the object is destroyed. A timer fires from whichever event loop is
    // running, so a box is answered even while the code that opened it waits for the answer.
    explicit BoxAnswerer(int answer) : answer(answer) { Start(10); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box)
            return;
        // The texts are copied while the box is still open, so that a test can read them after it
        // has gone.
        std::vector<wxString> rows;
        for (KaExtendedLabel* label : box->getTextLabels())
            rows.push_back(label->getLabelText());
        boxes.push_back(rows);
        // A Yes button is what tells a question from a plain message.
        box->close(box->findButton(MessageDlg::ID_YES) ? answer : int(MessageDlg::ID_OK));
    }
    /// The rows of the boxes shown so far, joined by line breaks.
    std::vector<wxString> texts() const {
        // The line break is added only once the text has content: rows "a" and "b" give "a\nb",
        // while an empty first row leaves no trace.
        std::vector<wxString> result;
        for (const auto& rows : boxes) {
            wxString text;
            for (const wxString& row : rows)
                text += (text.empty() ? "" : "\n") + row;
            result.push_back(text);
        }
        return result;
    }
    int answer;
    // One entry for each answered box, in the order they came, so the size is also the number of
    // boxes shown.
    std::vector<std::vector<wxString>> boxes;
};

/// Records the notices of the hotkey table in their order.
struct HotkeyNotices : PreferenceObserver {
    // Create it after the starting hotkeys are set, or those changes are recorded as well.
    explicit HotkeyNotices(std::vector<wxString> ids) {
        for (const wxString& id : ids)
            HotkeyManager::getInstance()->registerObserver(this, id);
    }
    // The table is a singleton and lives on after the test's block, so it must not keep the
    // pointer to this object.
    ~HotkeyNotices() override { HotkeyManager::getInstance()->deregisterObserver(this); }
    void onPreferenceEvent(wxString id, PreferenceEventType type) override {
        if (type == PREFERENCE_CHANGED)
            changed.push_back(id);
    }
    // Repeated ids are kept, so a change announced twice shows up as two entries.
    std::vector<wxString> changed;
};

/// Hotkey rows in a dialog that closes on Escape, on a configuration folder of their own. The
/// hotkey table starts with only the fixed hotkeys holding keys, so that no default of another
/// hotkey meets a combination of the cases.
class KeyPrefCtrlTest : public ::testing::Test {
protected:
    // The folder has to exist before the preferences and the hotkey table are set up on it. The
    // rows are built last, when the table is already emptied.
    void SetUp() override {
        configDir = wxString::FromUTF8((home.path() / ".config").string()) + "/";
        std::filesystem::create_directories(home.path() / ".config");
        Inits::setMainPrefs(configDir);
        HotkeyManager* hotkeys = HotkeyManager::getInstance();
        hotkeys->init(configDir);
        // The fixed hotkeys keep their keys; the cases with Ctrl+C and Ctrl+Delete depend on that.
        for (const wxString& id : hotkeys->getHotkeyIds())
            if (!hotkeys->isStaticHotkey(id))
                hotkeys->setHotkey(id, wxString());
        buildHost();
    }
    void TearDown() override {
        // The pointer is null when a test has closed the window itself.
        if (host) {
            host->close();
            host->Destroy();
        }
        // Destroying a top-level window only marks it for deletion. Handling the events here
        // carries that out, so the rows are gone before the preferences are deleted.
        katest::processEvents();
        delete mainPrefs;
        mainPrefs = nullptr;
    }
    // Also called by the test of hand-edited files, once for each file. Its assertions only leave
    // this method, so a caller outside SetUp has to check for a fatal failure.
    void buildHost() {
        host = new KaFrame(nullptr, wxID_ANY, "hotkey rows");
        // Turns Escape into a real check: a key that the row let through would close this window,
        // and the cases expect it to be shown still.
        host->setCloseOnEscape(true);
        wxPanel* content = host->getContentPanel();
        auto* rows = new wxBoxSizer(wxVERTICAL);
        saveRow = new KeyPrefCtrl(content, "Save", KEYID_SAVE);
        loadRow = new KeyPrefCtrl(content, "Open", KEYID_LOAD);
        memoRow = new KeyPrefCtrl(content, "Memo", KEYID_MEMO);
        // Adding 13 (Enter) twice must make no difference: the memo row still stores "13" when
        // Enter is captured.
        memoRow->addAllowedKeyCode(13);
        memoRow->addAllowedKeyCode(13);
        for (KeyPrefCtrl* row : {saveRow, loadRow, memoRow})
            rows->Add(row, 0, wxEXPAND | wxALL, 4);
        content->SetSizer(rows);
        host->SetClientSize(wxSize(520, 200));
        host->open(wxPoint(60, 60));
        ASSERT_TRUE(katest::showAndWait(host));
        // The size is set again now that the window shows, and the layout run for it, before the
        // positions of the buttons are used for clicks.
        host->SetClientSize(wxSize(520, 200));
        content->Layout();
        ASSERT_TRUE(katest::waitUntilDrawn(memoRow->getButton()));
        // Without a window manager the keyboard goes to the window under the pointer.
        sim.MouseMove(katest::centreOf(saveRow->getLabel()));
        ASSERT_TRUE(katest::waitFor(
            [this] { return wxGetMousePosition() == katest::centreOf(saveRow->getLabel()); }));
    }
    /// Starts a capture with a real click on the row's button.
    void startCapture(KeyPrefCtrl* row) {
        // Without this check a row that is already capturing would satisfy the wait below although
        // the click had done nothing.
        ASSERT_FALSE(row->isCapturing());
        katest::clickAt(sim, katest::centreOf(row->getButton()));
        ASSERT_TRUE(katest::waitFor([row] { return row->isCapturing(); }));
        // The keyboard back under the pointer, which the click left on the row.
        sim.MouseMove(katest::centreOf(row->getLabel()));
        ASSERT_TRUE(katest::waitFor(
            [row] { return wxGetMousePosition() == katest::centreOf(row->getLabel()); }));
    }
    /// Sends the keys and waits until the display delivered every one of them.
    void press(const std::vector<Step>& steps) {
        // The spy is new for each call, so only the keys of this call count. Ctrl+Shift+S waits
        // for three presses and three releases; an empty sequence returns at once.
        KeySpy spy;
        spy.watch(true);
        int downs = 0;
        int ups = 0;
        for (const Step& step : steps) {
            if (step.code == SUPER) {
                // The exit status is checked here, because a failed command would otherwise show
                // only as a key that never arrives.
                const auto result = katest::runCommand(
                    std::string("xdotool ") + (step.down ? "keydown" : "keyup") + " Super_L");
                ASSERT_EQ(result.status, 0) << result.output;
            } else if (step.down) {
                sim.KeyDown(step.code);
            } else {
                sim.KeyUp(step.code);
            }
            // The conditional yields the variable itself, not a copy, so the increment reaches
            // downs or ups.
            ++(step.down ? downs : ups);
        }
        ASSERT_TRUE(katest::waitFor([&] { return spy.downs >= downs && spy.ups >= ups; }))
            << "keys seen: " << spy.downs << " down, " << spy.ups << " up";
    }
    /// The hotkey as a fresh table reads it from the written file.
    std::string storedKey(const char* id) const {
        // A second table beside the singleton loads the file, so a hotkey changed only in memory
        // would be noticed.
        HotkeyManager fresh;
        fresh.init(configDir);
        return fresh.getHotkey(id).ToStdString();
    }

    katest::EnglishTexts texts;
    // Has to stand before the two environment overrides: members are initialised in this order and
    // both read its path. In the reverse order at the end, the environment is restored before the
    // folder object goes.
    katest::TempDir home;
    katest::EnvironmentOverride homeVar{"HOME", home.path().c_str()};
    katest::EnvironmentOverride configVar{"XDG_CONFIG_HOME", (home.path() / ".config").c_str()};
    wxString configDir;
    KaFrame* host = nullptr;
    // The rows are children of the window's panel and are deleted with it; buildHost sets these
    // pointers anew.
    KeyPrefCtrl* saveRow = nullptr;
    KeyPrefCtrl* loadRow = nullptr;
    KeyPrefCtrl* memoRow = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(KeyPrefCtrlTest, CapturedCombinations) {
    const std::string unavailable = uiText("HOTKEY_UNAVAILABLE").ToStdString();
    // The hotkey is written as modifier names and a decimal key code: Ctrl+Shift+S is
    // "CTRL+SHIFT+83", F5 alone is "344". initial goes into the table before the capture, stored
    // is what the file must hold after it.
    struct Case {
        const char* name;
        const char* initial;
        bool onMemoRow;
        std::vector<Step> keys;
        const char* stored;
        std::string message; // "" for no box
        // True only for the modifier pressed and released alone, which is not yet a combination.
        bool stillCapturing;
        // Keys that undo a lasting state once the checks are done. Only the NumLock case has some:
        // it switches the lock back, or it would stay on for the cases and tests after it.
        std::vector<Step> after;
    };
    // The release of a key that is no modifier decides, together with the modifiers still held
    // then. In the first case S goes up while Ctrl and Shift are down and "CTRL+SHIFT+83" is
    // stored; in the second Ctrl is already up, Shift+S remains and is refused. Function keys
    // count alone or with Shift, a letter alone does not, and Super makes either kind unavailable.
    const std::vector<Case> cases = {
        {"Ctrl+Shift+S, S released first",
         "",
         false,
         {D(WXK_CONTROL), D(WXK_SHIFT), D('S'), U('S'), U(WXK_SHIFT), U(WXK_CONTROL)},
         "CTRL+SHIFT+83",
         "",
         false,
         {}},
        {"Ctrl released before S: Shift alone is no combination",
         "",
         false,
         {D(WXK_CONTROL), D(WXK_SHIFT), D('S'), U(WXK_CONTROL), U('S'), U(WXK_SHIFT)},
         "",
         unavailable,
         false,
         {}},
        {"A alone", "", false, {D('A'), U('A')}, "", unavailable, false, {}},
        {"F5", "", false, {D(WXK_F5), U(WXK_F5)}, "344", "", false, {}},
        {"Shift+F5",
         "",
         false,
         {D(WXK_SHIFT), D(WXK_F5), U(WXK_F5), U(WXK_SHIFT)},
         "SHIFT+344",
         "",
         false,
         {}},
        {"Enter on a row without it",
         "",
         false,
         {D(WXK_RETURN), U(WXK_RETURN)},
         "",
         unavailable,
         false,
         {}},
        {"Enter on a row that allows it",
         "",
         true,
         {D(WXK_RETURN), U(WXK_RETURN)},
         "13",
         "",
         false,
         {}},
        {"a modifier released alone",
         "ALT+65",
         false,
         {D(WXK_CONTROL), U(WXK_CONTROL)},
         "ALT+65",
         "",
         true,
         {}},
        {"Tab moves on", "ALT+65", false, {D(WXK_TAB), U(WXK_TAB)}, "ALT+65", "", false, {}},
        {"Ctrl+Tab moves on",
         "ALT+65",
         false,
         {D(WXK_CONTROL), D(WXK_TAB), U(WXK_TAB), U(WXK_CONTROL)},
         "ALT+65",
         "",
         false,
         {}},
        {"Shift+Delete clears",
         "ALT+65",
         false,
         {D(WXK_SHIFT), D(WXK_DELETE), U(WXK_DELETE), U(WXK_SHIFT)},
         "",
         "",
         false,
         {}},
        {"Backspace clears", "ALT+65", false, {D(WXK_BACK), U(WXK_BACK)}, "", "", false, {}},
        {"Alt+Delete is a combination",
         "",
         false,
         {D(WXK_ALT), D(WXK_DELETE), U(WXK_DELETE), U(WXK_ALT)},
         "ALT+127",
         "",
         false,
         {}},
        // Ctrl+Delete does not clear either; the fixed delete-word hotkey holds it.
        {"Ctrl+Delete is a combination, a fixed one",
         "ALT+65",
         false,
         {D(WXK_CONTROL), D(WXK_DELETE), U(WXK_DELETE), U(WXK_CONTROL)},
         "ALT+65",
         unavailable,
         false,
         {}},
        {"Escape keeps the key",
         "ALT+65",
         false,
         {D(WXK_ESCAPE), U(WXK_ESCAPE)},
         "ALT+65",
         "",
         false,
         {}},
        {"the current combination again",
         "CTRL+SHIFT+83",
         false,
         {D(WXK_CONTROL), D(WXK_SHIFT), D('S'), U('S'), U(WXK_SHIFT), U(WXK_CONTROL)},
         "CTRL+SHIFT+83",
         "",
         false,
         {}},
        {"Ctrl+C belongs to a fixed hotkey",
         "",
         false,
         {D(WXK_CONTROL), D('C'), U('C'), U(WXK_CONTROL)},
         "",
         unavailable,
         false,
         {}},
        {"Super+A", "", false, {D(SUPER), D('A'), U('A'), U(SUPER)}, "", unavailable, false, {}},
        {"Super+F5",
         "",
         false,
         {D(SUPER), D(WXK_F5), U(WXK_F5), U(SUPER)},
         "",
         unavailable,
         false,
         {}},
        {"F5 with NumLock on",
         "",
         false,
         {D(WXK_NUMLOCK), U(WXK_NUMLOCK), D(WXK_F5), U(WXK_F5)},
         "344",
         "",
         false,
         {D(WXK_NUMLOCK), U(WXK_NUMLOCK)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyPrefCtrl* row = c.onMemoRow ? memoRow : saveRow;
        const char* id = c.onMemoRow ? KEYID_MEMO : KEYID_SAVE;
        HotkeyManager::getInstance()->setHotkey(id, c.initial);
        // A failed assertion inside a helper returns from the helper only; the wrapper makes the
        // test stop too.
        ASSERT_NO_FATAL_FAILURE(startCapture(row));
        // Made after the starting hotkey was set, so it records just what the capture changes.
        HotkeyNotices notices({id});
        // No case expects a question. Should one appear, it is declined and its text fails the
        // comparison below.
        BoxAnswerer answerer(MessageDlg::ID_NO);
        ASSERT_NO_FATAL_FAILURE(press(c.keys));
        // The keys can be delivered before the capture has ended, so its end is waited for. A
        // capture that should go on has nothing to wait for and is checked directly.
        if (!c.stillCapturing) {
            EXPECT_TRUE(katest::waitFor([row] { return !row->isCapturing(); }));
        }
        EXPECT_EQ(row->isCapturing(), c.stillCapturing);
        EXPECT_EQ(storedKey(id), c.stored);
        const std::vector<wxString> shown = answerer.texts();
        if (c.message.empty()) {
            // The text after << is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(shown.empty()) << shown.front();
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown.front().ToStdString(), c.message);
        }
        // One side is made a std::string because two char pointers would compare addresses. This
        // covers refused keys as well as the same combination entered again.
        if (c.stored == std::string(c.initial)) {
            EXPECT_TRUE(notices.changed.empty()) << "an unchanged hotkey is not announced";
        }
        EXPECT_TRUE(host->IsShown()) << "the dialog around the rows stays open";
        // The row has to agree with the table after a refused or abandoned capture too.
        EXPECT_EQ(row->getLabelText(), HotkeyManager::getInstance()->getLabel(id));
        // The cases are picked by their name: a new case with "Tab" in it comes under this check
        // as well.
        if (std::string(c.name).find("Tab") != std::string::npos) {
            EXPECT_NE(wxWindow::FindFocus(), row->getButton()) << "the focus moved on";
        }
        ASSERT_NO_FATAL_FAILURE(press(c.after));
        // Ends the capture that the lone modifier left running; startCapture of the next case
        // requires an idle row.
        row->deactivate();
    }
}

TEST_F(KeyPrefCtrlTest, AnotherHotkeysCombinationIsMovedOnlyWhenTheUserAgrees) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    hotkeys->setHotkey(KEYID_LOAD, "CTRL+SHIFT+83");
    hotkeys->setHotkey(KEYID_SAVE, "344");
    const std::vector<Step> ctrlShiftS = {D(WXK_CONTROL), D(WXK_SHIFT), D('S'),
                                          U('S'),         U(WXK_SHIFT), U(WXK_CONTROL)};
    {
        // The block ends this timer before the one answering Yes starts; two at once would compete
        // for the same box.
        BoxAnswerer no(MessageDlg::ID_NO);
        ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
        ASSERT_NO_FATAL_FAILURE(press(ctrlShiftS));
        ASSERT_EQ(no.boxes.size(), 1u);
        const wxString question = no.texts().front();
        EXPECT_NE(question.find("Ctrl+Shift+S"), wxString::npos) << question;
        EXPECT_NE(question.find(hotkeys->getI18n(KEYID_LOAD)), wxString::npos) << question;
        EXPECT_NE(question.find(uiText("HOTKEY_MOVE_QUESTION")), wxString::npos) << question;
        // Declining leaves both hotkeys as they were, so the second attempt below meets the same
        // conflict.
        EXPECT_EQ(storedKey(KEYID_LOAD), "CTRL+SHIFT+83");
        EXPECT_EQ(storedKey(KEYID_SAVE), "344");
    }
    // Registered only now, so neither the setup nor the declined attempt appears in the list.
    HotkeyNotices notices({KEYID_SAVE, KEYID_LOAD});
    BoxAnswerer yes(MessageDlg::ID_YES);
    ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
    ASSERT_NO_FATAL_FAILURE(press(ctrlShiftS));
    ASSERT_EQ(yes.boxes.size(), 1u);
    EXPECT_EQ(storedKey(KEYID_LOAD), "");
    EXPECT_EQ(storedKey(KEYID_SAVE), "CTRL+SHIFT+83");
    // With this order there is no moment in which both hotkeys hold Ctrl+Shift+S, not even for an
    // observer called between the two changes.
    EXPECT_EQ(notices.changed, (std::vector<wxString>{KEYID_LOAD, KEYID_SAVE}))
        << "the other hotkey is emptied first";
    EXPECT_EQ(saveRow->getLabelText(), "Ctrl+Shift+S");
    EXPECT_EQ(saveRow->getButton()->GetToolTipText(), "Ctrl+Shift+S");
    EXPECT_EQ(loadRow->getLabelText(), hotkeys->getLabel(KEYID_LOAD));
    EXPECT_EQ(loadRow->getLabelText(), "");
}

TEST_F(KeyPrefCtrlTest, TheMoveQuestionSpeaksTheUiLanguage) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    hotkeys->setHotkey(KEYID_LOAD, "CTRL+SHIFT+83");
    const std::vector<Step> ctrlShiftS = {D(WXK_CONTROL), D(WXK_SHIFT), D('S'),
                                          U('S'),         U(WXK_SHIFT), U(WXK_CONTROL)};
    // A null field is not checked. German tests the translated names of the keys, Turkish and
    // Portuguese the end of the first row and the split into two rows.
    struct Case {
        const char* language;
        const char* combination;
        const char* firstRowEnd;
    };
    for (const Case& c : {Case{"de", "Strg+Umschalt+S", nullptr}, Case{"tr", nullptr, " "},
                          Case{"pt", nullptr, "-."}}) {
        SCOPED_TRACE(c.language);
        // Lasts for one pass of the loop; the expected texts read with uiText below are in this
        // language too.
        katest::LanguageTexts language(c.language);
        BoxAnswerer no(MessageDlg::ID_NO);
        ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
        ASSERT_NO_FATAL_FAILURE(press(ctrlShiftS));
        ASSERT_EQ(no.boxes.size(), 1u);
        const std::vector<wxString>& rows = no.boxes.front();
        const wxString text = no.texts().front();
        EXPECT_NE(text.find(hotkeys->getI18n(KEYID_LOAD)), wxString::npos) << text;
        if (c.combination) {
            EXPECT_NE(text.find(wxString::FromUTF8(c.combination)), wxString::npos) << text;
        }
        if (c.firstRowEnd) {
            ASSERT_EQ(rows.size(), 2u) << text;
            EXPECT_TRUE(rows[0].EndsWith(c.firstRowEnd)) << rows[0];
            EXPECT_EQ(rows[1], uiText("HOTKEY_MOVE_QUESTION"));
        }
        // The move was declined, so the row is still empty and the next language raises the same
        // question.
        EXPECT_EQ(storedKey(KEYID_SAVE), "");
    }
}

TEST_F(KeyPrefCtrlTest, AReleaseWithoutItsPressIsSwallowedAndEarlierCatchersSeeNoKeys) {
    KeySpy earlier;
    earlier.watch(true);
    // A held before the capture starts: its release is not the user's combination.
    sim.KeyDown('A');
    // The press has to arrive before the capture starts, or the row would see it and take the
    // release for a combination.
    ASSERT_TRUE(katest::waitFor([&] { return earlier.downs > 0; }));
    saveRow->getButton()->SetFocus();
    saveRow->getButton()->setSelected(true);
    saveRow->activate();
    // Drops the press of the held key; from here on both counts must stay at zero.
    earlier.downs = earlier.ups = 0;
    BoxAnswerer answerer(MessageDlg::ID_NO);
    // The spy inside press registers after the capture began and at the front, so it still sees
    // this release, while the earlier spy must not.
    ASSERT_NO_FATAL_FAILURE(press({U('A')}));
    EXPECT_TRUE(saveRow->isCapturing());
    EXPECT_TRUE(answerer.boxes.empty());
    // The first key both pressed and released within the capture is the one stored: F5, 344.
    ASSERT_NO_FATAL_FAILURE(press({D(WXK_F5), U(WXK_F5)}));
    EXPECT_FALSE(saveRow->isCapturing());
    EXPECT_EQ(storedKey(KEYID_SAVE), "344");
    EXPECT_EQ(earlier.downs, 0);
    EXPECT_EQ(earlier.ups, 0);
}

TEST_F(KeyPrefCtrlTest, TheCaptureEndsOnAClickElsewhereAndWhenTheFocusLeaves) {
    ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
    // Drawn selected while it captures.
    const wxColour orange = KA_ORANGE;
    // Selected means that more than half of the button's pixels are near the orange; after the
    // capture not a single one may be.
    EXPECT_TRUE(katest::waitForScreen(saveRow->getButton(), [&](const wxImage& image) {
        return katest::countNear(image, wxRect(image.GetSize()), orange) >
               image.GetWidth() * image.GetHeight() / 2;
    }));
    // A click on a label that takes no focus.
    katest::clickAt(sim, katest::centreOf(loadRow->getLabel()));
    EXPECT_TRUE(katest::waitFor([this] { return !saveRow->isCapturing(); }));
    EXPECT_FALSE(saveRow->getButton()->isSelected());
    EXPECT_TRUE(katest::waitForScreen(saveRow->getButton(), [&](const wxImage& image) {
        return katest::countNear(image, wxRect(image.GetSize()), orange) == 0;
    }));

    ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
    // The focus is moved by code, without a click, so that only the loss of focus can end the
    // capture.
    loadRow->getFocusObject()->SetFocus();
    EXPECT_TRUE(katest::waitFor([this] { return !saveRow->isCapturing(); }));

    // The table's disabled and enabled notices switch the button.
    saveRow->onPreferenceEvent(KEYID_SAVE, PreferenceObserver::PREFERENCE_DISABLED);
    EXPECT_FALSE(saveRow->getButton()->IsEnabled());
    saveRow->onPreferenceEvent(KEYID_SAVE, PreferenceObserver::PREFERENCE_ENABLED);
    EXPECT_TRUE(saveRow->getButton()->IsEnabled());
}

TEST_F(KeyPrefCtrlTest, ADestroyedRowIsCalledByNothing) {
    // The count before the capture is the baseline that has to be reached again once the rows are
    // gone.
    const int catchersBefore = GlobalEventManager::size();
    ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
    EXPECT_GT(GlobalEventManager::size(), catchersBefore);
    // Destroyed in the middle of its capture, while its catchers are registered; the other row
    // goes while idle.
    saveRow->Destroy();
    saveRow = nullptr;
    loadRow->Destroy();
    loadRow = nullptr;
    katest::processEvents();
    EXPECT_EQ(GlobalEventManager::size(), catchersBefore) << "no catcher left behind";
    // Changes and a reset of hotkeys whose rows are gone: a row still registered as observer would
    // be called after its deletion.
    HotkeyManager::getInstance()->setHotkey(KEYID_SAVE, "F6");
    HotkeyManager::getInstance()->setHotkey(KEYID_LOAD, "F7");
    HotkeyManager::getInstance()->resetToDefaultKeys();
    memoRow->getFocusObject()->SetFocus();
    // The keys sent next need a living window with the focus to go to.
    ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == memoRow->getButton(); }));
    BoxAnswerer answerer(MessageDlg::ID_NO);
    ASSERT_NO_FATAL_FAILURE(press({D(WXK_F5), U(WXK_F5)}));
    EXPECT_TRUE(answerer.boxes.empty());
    // No row is capturing, so F5 must leave the hotkey alone: the file still agrees with the table
    // in memory.
    EXPECT_EQ(storedKey(KEYID_SAVE), HotkeyManager::getInstance()->getHotkey(KEYID_SAVE));
}

TEST_F(KeyPrefCtrlTest, HandEditedHotkeysShowWhatTheTableReadsAndCaptureStillWorks) {
    // The window from SetUp goes first, because each pass builds its rows anew from the file it
    // has written.
    host->close();
    host->Destroy();
    host = nullptr;
    katest::processEvents();
    for (const char* value : {"CTRL+", "abc", "CTRL+SHIFT+99999", "CTRL+4000"}) {
        SCOPED_TRACE(value);
        {
            // The inner block closes the file, so its content is complete before init reads it.
            std::ofstream out(home.path() / ".config" / "hotkeys.pref", std::ios::trunc);
            out << KEYID_SAVE << "=" << value << "\r\n";
        }
        HotkeyManager::getInstance()->init(configDir);
        ASSERT_NO_FATAL_FAILURE(buildHost());
        // The test does not fix what the table makes of such a value, only that the row shows the
        // same.
        EXPECT_EQ(saveRow->getLabelText(), HotkeyManager::getInstance()->getLabel(KEYID_SAVE));
        // Whatever another hotkey holds by default, F9 is free once nothing else holds it.
        for (const wxString& id : HotkeyManager::getInstance()->getHotkeyIds())
            if (HotkeyManager::getInstance()->getHotkey(id) == "348")
                HotkeyManager::getInstance()->setHotkey(id, wxString());
        ASSERT_NO_FATAL_FAILURE(startCapture(saveRow));
        BoxAnswerer answerer(MessageDlg::ID_NO);
        ASSERT_NO_FATAL_FAILURE(press({D(WXK_F9), U(WXK_F9)}));
        // F9 is 348. If another hotkey still held it, the move question would come up, be answered
        // with No, and nothing would be stored.
        EXPECT_EQ(storedKey(KEYID_SAVE), "348");
        host->close();
        host->Destroy();
        // The next buildHost overwrites the pointer, and after the last pass null tells TearDown
        // that there is no window left to close.
        host = nullptr;
        katest::processEvents();
    }
}

} // namespace
