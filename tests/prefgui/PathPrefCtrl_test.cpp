/*
 * Checks a row that shows a folder preference and changes it with a button, against a store that
 * writes to a temporary folder. The folder chooser is a function handed to the row, so most tests
 * script its answer and need no real dialog. A press runs that function, a non-empty answer goes
 * to the store, and the tests compare the label, the tooltip and a second store loaded from the
 * written file. The later tests use real pointer and keyboard input, so they wait for the display
 * between steps. The frame and its rows must be gone before the main store is deleted.
 */
#include "prefgui/PathPrefCtrl.h"

#include "controls/KaButton.h"
#include "controls/KaLabel.h"
#include "dialogs/KaDialogShells.h"
#include "dropdowns/DropDownCtrl.h"
#include "input/HotkeyManager.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefgui/KeyPrefCtrl.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/english_texts.h"
#include "common/focused_window.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/test_env.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Folder rows in a frame on the main preferences of a configuration folder of their own; the
/// folder chooser answers what the test says and records what it was asked.
class PathPrefCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.path() / ".config");
        // The closing slash matters: file and folder names are appended to this text directly, as
        // in `configDir + "prefs.pref"`.
        configDir = wxString::FromUTF8((home.path() / ".config").string()) + "/";
        Inits::setMainPrefs(configDir);
        frame = new wxFrame(nullptr, wxID_ANY, "folder rows", wxPoint(60, 60), wxSize(600, 300));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        frame->Show();
        // A fatal failure here skips the test body, but TearDown still runs and cleans up.
        ASSERT_TRUE(katest::showAndWait(frame));
    }
    void TearDown() override {
        // The frame is still null when SetUp stopped before creating it.
        if (frame)
            frame->Destroy();
        // Destroy only schedules the deletion of a top-level window. Running the events here
        // deletes the frame and its rows while the store they point to still exists.
        katest::processEvents();
        delete mainPrefs;
        mainPrefs = nullptr;
    }
    // Adds a row owned by the frame. The store may be null and the key empty. The chooser reads
    // `answer` when it is called, so a test can change the reply after the row exists.
    PathPrefCtrl* addRow(PreferenceManager* store, const wxString& key) {
        auto* row = new PathPrefCtrl(frame, wxID_ANY, "Autosave folder", store, key,
                                     [this](const wxString& message, const wxString& start) {
                                         asked.push_back({message, start});
                                         return answer;
                                     });
        sizer->Add(row, 0, wxEXPAND);
        frame->Layout();
        katest::processEvents();
        return row;
    }
    // Delivers the button event straight to the row without a pointer. ProcessEvent returns after
    // the handlers have run, so the caller can check results at once.
    void pressChange(PathPrefCtrl* row) {
        wxCommandEvent press(wxEVT_BUTTON, PathPrefCtrl::CHANGE_BUTTON_ID);
        press.SetEventObject(row->getButton());
        row->GetEventHandler()->ProcessEvent(press);
    }
    /// The folder as a fresh store reads it from the written file.
    wxString storedFolder() const {
        // A second store sees only what reached the file, so a value changed in memory alone would
        // not pass.
        PreferenceManager fresh(configDir + "prefs.pref");
        fresh.Load();
        return fresh.GetPref(PREFID_AUTOSAVE_DIR);
    }

    katest::EnglishTexts texts;
    // Declared before the two overrides because their initialisers read its path; members are
    // built in order of declaration and destroyed in reverse.
    katest::TempDir home;
    katest::EnvironmentOverride homeVar{"HOME", home.path().c_str()};
    katest::EnvironmentOverride configVar{"XDG_CONFIG_HOME", (home.path() / ".config").c_str()};
    wxString configDir;
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
    // The chooser's next reply; empty stands for a cancelled choice.
    wxString answer;
    // The message and start folder of each chooser call, oldest first.
    std::vector<std::pair<wxString, wxString>> asked;
};

TEST_F(PathPrefCtrlTest, AChosenFolderShowsAndIsStoredAtOnceACancelledOneChangesNothing) {
    const wxString initial = mainPrefs->GetPref(PREFID_AUTOSAVE_DIR);
    PathPrefCtrl* row = addRow(mainPrefs, PREFID_AUTOSAVE_DIR);
    EXPECT_EQ(row->getPathLabel()->GetLabelText(), initial);
    EXPECT_EQ(row->getPathLabel()->GetToolTipText(), initial);
    EXPECT_EQ(row->getFocusObject(), row->getButton());
    EXPECT_EQ(row->getButton()->GetId(), 289);

    // Texts that a file format or a label could alter: blanks, a hash, a percent sign, letters
    // outside ASCII, a path of 4008 characters, and an ampersand, which toolkit labels take as a
    // mnemonic mark unless it is escaped.
    const std::vector<std::string> folders = {"/home/u/with blanks",
                                              "/home/u/#hash",
                                              "/home/u/100%",
                                              "/home/u/Übersicht çğ",
                                              "/home/u/" + std::string(4000, 'x'),
                                              "/home/u/a&b"};
    for (const std::string& folder : folders) {
        // Cut to 40 bytes so that the very long path does not flood a failure message.
        SCOPED_TRACE(folder.substr(0, 40));
        answer = wxString::FromUTF8(folder);
        pressChange(row);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().first, uiText("SELECT_DIRECTORY"));
        EXPECT_EQ(row->getPathLabel()->GetLabelText(), answer) << "shown as chosen";
        EXPECT_EQ(row->getPathLabel()->GetToolTipText(), answer);
        EXPECT_EQ(storedFolder(), answer);
    }
    // The chooser starts in the stored folder; a cancelled choice changes nothing.
    const wxString kept = answer;
    answer = wxString();
    pressChange(row);
    // The start folder is the last one stored, "/home/u/a&b", so the row looks it up at the press
    // and not once at construction.
    EXPECT_EQ(asked.back().second, kept);
    EXPECT_EQ(row->getPathLabel()->GetLabelText(), kept);
    EXPECT_EQ(storedFolder(), kept);

    // A folder the store refuses (a line break) is neither stored nor shown.
    answer = "/home/u/two\nlines";
    pressChange(row);
    EXPECT_EQ(row->getPathLabel()->GetLabelText(), kept);
    EXPECT_EQ(storedFolder(), kept);
}

TEST_F(PathPrefCtrlTest, AChangeElsewhereShowsAtOnce) {
    PathPrefCtrl* row = addRow(mainPrefs, PREFID_AUTOSAVE_DIR);
    // Bypasses the button, so the label can only follow through the store's notification.
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, "/srv/elsewhere");
    EXPECT_EQ(row->getPathLabel()->GetLabelText(), "/srv/elsewhere");
    EXPECT_EQ(row->getPathLabel()->GetToolTipText(), "/srv/elsewhere");
    // Refused by the store: the label stays.
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, "/srv/a\nb");
    EXPECT_EQ(row->getPathLabel()->GetLabelText(), "/srv/elsewhere");
    // A reset writes the default through the store: it shows in the row.
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, configDir + "autosave");
    EXPECT_EQ(row->getPathLabel()->GetLabelText(), configDir + "autosave");
    // Disabled and enabled with its key.
    mainPrefs->Disable(PREFID_AUTOSAVE_DIR);
    EXPECT_FALSE(row->getButton()->IsEnabled());
    mainPrefs->Enable(PREFID_AUTOSAVE_DIR);
    EXPECT_TRUE(row->getButton()->IsEnabled());
}

TEST_F(PathPrefCtrlTest, WithoutAStoreOrKeyTheButtonDoesNothing) {
    // Not empty, so a chooser that ran by mistake would leave a trace in the label or the store.
    answer = "/chosen";
    // Both rows exist before the first press. With no preference to read, the path label keeps the
    // text given to the constructor.
    for (PathPrefCtrl* row : {addRow(nullptr, PREFID_AUTOSAVE_DIR), addRow(mainPrefs, "")}) {
        pressChange(row);
        EXPECT_EQ(row->getPathLabel()->GetLabelText(), "Autosave folder");
    }
    EXPECT_TRUE(asked.empty());
}

TEST_F(PathPrefCtrlTest, ALongFolderIsCutOnOneLineItsTooltipWhole) {
    // 11 + 300 + 4 = 315 characters, far wider than half the row. It is stored before the row is
    // built, so the first layout already has to cope with it.
    const wxString folder = "/home/user/" + wxString('f', 300) + "/end";
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, folder);
    PathPrefCtrl* row = addRow(mainPrefs, PREFID_AUTOSAVE_DIR);
    ASSERT_TRUE(katest::waitUntilDrawn(row));
    KaLabel* label = row->getPathLabel();
    // The label may take half of what the gap leaves: a row 580 wide with a gap of 20 allows 280.
    const int half = (row->GetClientSize().GetWidth() - row->getGap()) / 2;
    EXPECT_TRUE(katest::waitFor([&] { return label->GetSize().GetWidth() <= half; }))
        << label->GetSize().GetWidth() << " > " << half;
    EXPECT_TRUE(label->HasFlag(wxST_ELLIPSIZE_END));
    // Below two character heights leaves room for padding but not for a second line.
    EXPECT_LT(label->GetSize().GetHeight(), 2 * label->GetCharHeight()) << "one line";
    EXPECT_EQ(label->GetToolTipText(), folder);
}

TEST_F(PathPrefCtrlTest, ADestroyedRowIsCalledByNothing) {
    PathPrefCtrl* row = addRow(mainPrefs, PREFID_AUTOSAVE_DIR);
    // Each store call below would reach a deleted object if the row were still registered for the
    // key.
    row->Destroy();
    katest::processEvents();
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, "/after");
    mainPrefs->Disable(PREFID_AUTOSAVE_DIR);
    mainPrefs->Enable(PREFID_AUTOSAVE_DIR);
    mainPrefs->Remove(PREFID_AUTOSAVE_DIR);
    // Writes the key again after its removal; the file check then shows that the store itself
    // still works.
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, "/last");
    EXPECT_EQ(storedFolder(), "/last");
}

/// Watches the toolkit's folder chooser from inside its own loop: once the display shows it,
/// notes whether the preference dialog is still open and cancels it with Escape. `returned`
/// tells it that the chooser's call came back (a chooser that never showed ends the watch).
class ChooserDriver : public wxTimer {
public:
    // Starts polling every 20 ms. `returned` is held by reference and must outlive the driver.
    ChooserDriver(wxUIActionSimulator& sim, wxWindow* dialog, const bool& returned)
        : sim(sim), dialog(dialog), returned(returned) {
        Start(20);
    }
    // Runs in three phases: wait for the chooser, cancel it once, then wait until its window is
    // gone before reporting done. The chooser is recognised by its window title, which is the
    // message passed to it.
    void Notify() override {
        const std::string title = uiText("SELECT_DIRECTORY").ToStdString();
        const bool shown = katest::windowCentre(title).has_value();
        if (cancelled) {
            if (!shown)
                finish();
            return;
        }
        if (!shown) {
            if (returned)
                finish(); // the chooser came back without showing: the test skips
            return;
        }
        chooserSeen = true;
        // Noted before Escape is sent, since the question is whether the dialog stays open during
        // the choice.
        dialogOpenDuringChoice = dialog->IsShown();
        // A tick during that wait would enter this method again with `cancelled` still false and
        // send a second Escape.
        Stop(); // the keyboard wait below handles events
        // A failure is only recorded and Escape is sent regardless, so that the chooser's loop
        // gets a chance to end; the test reports the text later.
        if (!katest::giveKeyboardTo(title) ||
            !katest::waitFor([&] { return katest::focusedWindowTitle() == title; }))
            failure = "the chooser took no keyboard";
        sim.Char(WXK_ESCAPE);
        cancelled = true;
        Start(20);
    }
    bool chooserSeen = false;
    bool dialogOpenDuringChoice = false;
    bool done = false;
    std::string failure;

private:
    void finish() {
        done = true;
        Stop();
    }
    wxUIActionSimulator& sim;
    wxWindow* dialog;
    const bool& returned;
    bool cancelled = false;
};

/// A click whose pressed state the dialogs' idle check sees: held until the events pending while
/// it is down have run.
void heldClickAt(wxUIActionSimulator& sim, const wxPoint& screen) {
    sim.MouseMove(screen);
    // Simulated input arrives asynchronously, so each step waits until the toolkit reports it. A
    // failed assertion leaves only this helper; the caller carries on.
    ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
    // Forces an idle pass while the button is still down; a quick press and release could fall
    // between two passes.
    wxWakeUpIdle();
    katest::processEvents();
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
}

/// A dialog with the preference dialog's id that closes on outside clicks, holding a folder row.
class ClosingDialog {
public:
    ClosingDialog(PathPrefCtrl::FolderChooser chooser) {
        dialog = new KaFrame(nullptr, wxID_ANY, "preferences");
        dialog->SetId(PathPrefCtrl::PREFERENCE_DIALOG_ID); // the frame takes no id of its own
        dialog->setAutoCloseOnClick(true);
        row = new PathPrefCtrl(dialog->getContentPanel(), wxID_ANY, "Autosave folder", mainPrefs,
                               PREFID_AUTOSAVE_DIR, std::move(chooser));
        auto* rows = new wxBoxSizer(wxVERTICAL);
        rows->Add(row, 0, wxEXPAND | wxALL, 8);
        dialog->getContentPanel()->SetSizer(rows);
        dialog->SetClientSize(wxSize(500, 120));
        // Right of the fixture's frame, which spans x from 60 to 660, so the frame stays uncovered
        // and can take the outside click.
        dialog->open(wxPoint(700, 60));
    }
    // Runs at the end of the test body, before TearDown deletes the store that the row points to.
    ~ClosingDialog() {
        dialog->close();
        dialog->Destroy();
        katest::processEvents();
    }
    KaFrame* dialog;
    PathPrefCtrl* row;
};

TEST_F(PathPrefCtrlTest, AClickOutsideWhileTheChooserIsOpenLeavesTheDialogOpen) {
    wxUIActionSimulator sim;
    bool frameClicked = false;
    frame->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        frameClicked = true;
        // Lets the click go on to other handlers; this one only observes.
        event.Skip();
    });
    // With the frame at (60, 60) this is the point (100, 210).
    const wxPoint outside = frame->GetScreenRect().GetPosition() + wxPoint(40, 150);
    bool openAfterClick = false;
    // Captures `host` while it is still being constructed, which works because the chooser runs
    // only after a later press.
    ClosingDialog host([&](const wxString&, const wxString&) {
        frameClicked = false;
        heldClickAt(sim, outside);
        // Waits until the frame has received the click; checking the dialog earlier would prove
        // nothing.
        EXPECT_TRUE(katest::waitFor([&] { return frameClicked; }));
        katest::processEvents();
        openAfterClick = host.dialog->IsShown();
        return wxString("/chosen while clicking");
    });
    ASSERT_TRUE(katest::showAndWait(host.dialog));
    ASSERT_TRUE(katest::waitUntilDrawn(host.row->getButton()));
    katest::clickAt(sim, katest::centreOf(host.row->getButton()));
    // The real click is handled asynchronously, so the stored answer marks the end of the whole
    // choice.
    ASSERT_TRUE(katest::waitFor(
        [] { return mainPrefs->GetPref(PREFID_AUTOSAVE_DIR) == "/chosen while clicking"; }));
    EXPECT_TRUE(openAfterClick);
    EXPECT_TRUE(host.dialog->IsShown());
    // Without the chooser the same click closes the dialog.
    frameClicked = false;
    // The counterpart that gives the first half its meaning: the same click at the same point does
    // close the dialog.
    heldClickAt(sim, outside);
    EXPECT_TRUE(katest::waitFor([&] { return !host.dialog->IsShown(); }));
}

TEST_F(PathPrefCtrlTest, TheToolkitsChooserOpensAndACancelChangesNothing) {
    const wxString before = mainPrefs->GetPref(PREFID_AUTOSAVE_DIR);
    const wxString storedBefore = storedFolder();
    // The toolkit's own chooser, noting when its call returns.
    bool returned = false;
    ClosingDialog host([&returned](const wxString& message, const wxString& start) {
        // Blocks in a loop of its own until the chooser is dismissed, and returns an empty text on
        // cancel.
        const wxString chosen =
            wxDirSelector(message, start, wxDD_DEFAULT_STYLE, wxDefaultPosition, nullptr);
        returned = true;
        return chosen;
    });
    ASSERT_TRUE(katest::showAndWait(host.dialog));
    ASSERT_TRUE(katest::waitUntilDrawn(host.row->getButton()));
    wxUIActionSimulator sim;
    // Must be running before the click, because from then on the chooser's loop holds control and
    // only the timer can act.
    ChooserDriver driver(sim, host.dialog, returned);
    katest::clickAt(sim, katest::centreOf(host.row->getButton()));
    ASSERT_TRUE(katest::waitFor([&] { return driver.done; }, std::chrono::seconds(60)));
    // Done without a sighting means that the call returned before any chooser window was found, so
    // there is nothing to judge.
    if (!driver.chooserSeen)
        GTEST_SKIP() << "GTK's folder chooser did not show on this display";
    EXPECT_TRUE(driver.failure.empty()) << driver.failure;
    EXPECT_TRUE(driver.dialogOpenDuringChoice);
    EXPECT_TRUE(host.dialog->IsShown());
    EXPECT_EQ(storedFolder(), storedBefore);
    EXPECT_EQ(host.row->getPathLabel()->GetLabelText(), before);
}

/// One control of each kind on a test page, for the artifact folder.
TEST_F(PathPrefCtrlTest, ScreenshotOfOneControlOfEachKind) {
    HotkeyManager::getInstance()->init(configDir);
    // The hotkeys are set before the two key rows are built, so the rows can start with them.
    HotkeyManager::getInstance()->setHotkey(KEYID_SAVE, "CTRL+SHIFT+83");
    HotkeyManager::getInstance()->setHotkey(KEYID_LOAD, "344");
    auto* idle = new KeyPrefCtrl(frame, "Save", KEYID_SAVE);
    auto* capturing = new KeyPrefCtrl(frame, "Open", KEYID_LOAD);
    mainPrefs->Add("CHOICE", "b", true);
    auto* dropDown = new DropDownPrefCtrl(frame, wxID_ANY, "A choice", mainPrefs, "CHOICE",
                                          {{"Option A", "a"}, {"Option B", "b"}});
    // Disabled after the control was built, so the greyed state has to arrive through the store.
    mainPrefs->Disable("CHOICE");
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR,
                          "/home/user/Documents/a folder with a rather long name/and below it "
                          "another one/autosave");
    for (wxWindow* row : std::vector<wxWindow*>{idle, capturing, dropDown})
        sizer->Add(row, 0, wxEXPAND | wxALL, 4);
    PathPrefCtrl* path = addRow(mainPrefs, PREFID_AUTOSAVE_DIR);
    frame->SetClientSize(wxSize(600, 300));
    frame->Layout();
    // Selected and activated after the layout, so the picture shows this row waiting for a key
    // beside the idle one.
    capturing->getButton()->setSelected(true);
    capturing->activate();
    ASSERT_TRUE(katest::waitUntilDrawn(path));
    katest::saveScreenshot(frame, "prefgui_controls_of_each_kind");
    EXPECT_TRUE(capturing->isCapturing());
    EXPECT_FALSE(dropDown->getComboBox()->IsEnabled());
    // Ends the capture before TearDown destroys the frame.
    capturing->deactivate();
}

} // namespace
