// The main window's preference dialog: made hidden with the window, opened from the menu bar and
// the tool bar's main menu beside the text side panel, at the info page by the about entry, by
// the account coordinator at a page, and the hotkey page's system-wide switch after start-up.

#include "main_frame_fixture.h"

#include "app/Velstra.h"
#include "input/HotkeyManager.h"
#include "inputgui/WindowHotkeyTarget.h"
#include "mainframe/ToolBar.h"
#include "managers/TextManager.h"
#include "managers/account/RynAccountCoordinator.h"
#include "preferences/HotkeyPreferencePanel.h"
#include "preferences/PreferenceDlg.h"
#include "prefgui/CheckBoxPrefCtrl.h"

#include "uitexts/UiTexts.h"

#include <wx/display.h>
#include <wx/event.h>

#include <algorithm>

namespace {

using apptest::MainFrameFixture;

// Every test goes through the dialog that the current frame hands out, looked up afresh on each
// call. It therefore follows a frame that a test replaces, and must not be asked for while frame
// is null.
class MainFramePreferencesTest : public MainFrameFixture {
protected:
    PreferenceDlg* dialog() const { return frame->getPreferenceDlg(); }
    // Hands the event straight to the frame's handlers, so no real click is needed, then waits
    // because the dialog may reach the screen only after further events.
    void command(wxEventType type, int id) {
        wxCommandEvent event(type, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        ASSERT_TRUE(katest::waitFor([this] { return dialog()->IsShownOnScreen(); }));
    }
    // Waits until the dialog is really hidden; otherwise the wait in the next command() could pass
    // at once on the dialog still showing from before.
    void closeDialog() {
        dialog()->close();
        ASSERT_TRUE(katest::waitFor([this] { return !dialog()->IsShown(); }));
    }
};

TEST_F(MainFramePreferencesTest, MenuToolBarAndAboutOpenTheDialogBesideTheTextPanel) {
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(dialog()->IsShown()) << "made hidden";
    EXPECT_EQ(dialog()->GetParent(), frame);
    EXPECT_TRUE(frame->getMainMenu()->IsEnabled(MainMenu::ID_PREFERENCES));
    EXPECT_TRUE(frame->getMainMenu()->IsEnabled(MainMenu::ID_ABOUT));

    command(wxEVT_MENU, MainMenu::ID_PREFERENCES);
    EXPECT_EQ(dialog()->getCurrentPage(), PreferencePage::VIEW);
    const wxPoint panel = frame->getTextManager()->GetScreenPosition();
    // The work area limits the position: with a right edge of 1919 and a dialog 800 wide, the
    // largest x is 1119, so a panel at 300 gives 300 and a panel at 1300 gives 1119.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize size = dialog()->GetSize();
    // The top-left corners meet, unless the work area pushes the dialog back in.
    EXPECT_EQ(dialog()->GetPosition().x, std::min(panel.x, area.GetRight() - size.x));
    EXPECT_EQ(dialog()->GetPosition().y, std::min(panel.y, area.GetBottom() - size.y));
    // Leaves a page other than VIEW behind, so the next opening can tell a remembered page from
    // the default one.
    dialog()->setActivePage(PreferencePage::HOTKEYS);
    closeDialog();

    command(wxEVT_BUTTON, ToolBar::PREFERENCES_ID);
    EXPECT_EQ(dialog()->getCurrentPage(), PreferencePage::HOTKEYS) << "the page shown last";
    closeDialog();

    // HOTKEYS is still the last page here, so this shows that the about entry overrides the
    // remembered page.
    command(wxEVT_MENU, MainMenu::ID_ABOUT);
    EXPECT_EQ(dialog()->getCurrentPage(), PreferencePage::INFO);
    EXPECT_EQ(dialog()->GetTitle(), uiText("PREF_NAV_PROGRAM_SETTINGS"));
    closeDialog();
}

TEST_F(MainFramePreferencesTest, TheCoordinatorOpensTheRealDialogAtThePage) {
    RynAccountCoordinator* coordinator = RynAccountCoordinator::getInstance();
    ASSERT_EQ(coordinator->getMainWindow(), frame);
    // Two different pages, so that a fixed page could not pass both rounds.
    for (int page : {8, 10}) {
        SCOPED_TRACE(page);
        coordinator->requestPreferences(page);
        ASSERT_TRUE(katest::waitFor([this] { return dialog()->IsShownOnScreen(); }));
        EXPECT_EQ(int(dialog()->getCurrentPage()), page);
        EXPECT_EQ(dialog()->GetTitle(), uiText("PREF_NAV_ACCOUNT"));
        EXPECT_EQ(coordinator->getConnectivityParent(), dialog()) << "its flows show over it";
        closeDialog();
        EXPECT_NE(coordinator->getConnectivityParent(), dialog());
    }
}

TEST_F(MainFramePreferencesTest, TheMainWindowClosedWhileTheDialogIsOpenLeavesNothingBehind) {
    command(wxEVT_MENU, MainMenu::ID_PREFERENCES);
    // Fetched before the window goes, since the same manager is asked again afterwards.
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    EXPECT_TRUE(hotkeys->isGlobalHotkeysSuspended());
    frame->Destroy();
    frame = nullptr;
    // Destroy() on a top-level window only schedules the deletion; processing events lets it
    // happen before the checks.
    katest::processEvents();
    EXPECT_FALSE(hotkeys->isGlobalHotkeysSuspended());
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
    // Without the window's dialog the coordinator opens nothing.
    RynAccountCoordinator::getInstance()->requestPreferences(8);
    // Gives a dialog that opens with a delay the chance to appear before the list is checked.
    katest::processEvents();
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
}

TEST_F(MainFramePreferencesTest, AfterStartUpTheHotkeyPageOffersTheSystemWideSwitchAlsoWhenOff) {
    if (!WindowHotkeyTarget::isAvailable())
        GTEST_SKIP() << "no system-wide key grabs on this display server (X11 only)";
    frame->Destroy();
    frame = nullptr;
    katest::processEvents();
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The manager is shared beyond this test, so its setting is kept to be put back at the end.
    const bool before = hotkeys->supportsGlobalHotkeys();
    hotkeys->setGlobalHotkeysSupported(false);
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, false);

    // Support was just set to false, so the switch can't be owed to an earlier announcement. The
    // call precedes the new window because the dialog is made along with it.
    Velstra::announceGlobalHotkeys();
    frame = new MainFrame;
    auto* page = dynamic_cast<HotkeyPreferencePanel*>(dialog()->getPage(PreferencePage::HOTKEYS));
    ASSERT_NE(page, nullptr);
    bool found = false;
    // Walks the page's window tree with an explicit stack, as the check box may sit at any depth.
    // The loop ends at the first match, so a later check box can't reset found.
    std::vector<wxWindow*> pending(page->GetChildren().begin(), page->GetChildren().end());
    while (!pending.empty() && !found) {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (auto* box = dynamic_cast<CheckBoxPrefCtrl*>(window))
            found = box->getKey() == PREFID_MEDIA_GLOBAL_HOTKEYS;
        for (wxWindow* child : window->GetChildren())
            pending.push_back(child);
    }
    EXPECT_TRUE(found) << "the switch to turn the system-wide hotkeys on again";
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, true);
    hotkeys->setGlobalHotkeysSupported(before);
}

} // namespace
