// Dialog behaviour that depends on window activation, which only a window manager gives: the
// keyboard goes to the active window rather than to the window under the pointer. These tests
// run when KA_WINDOW_MANAGER is set (run-with-window-manager.sh starts a display of its own with
// openbox and sets it) and are skipped otherwise.
#include "controls/KaButton.h"
#include "dialogs/KaDialogShells.h"
#include "dialogs/KaMenuPopup.h"
#include "gui/GlobalEventFilter.h"
#include "gui/MainWindowLocks.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

/// A dialog shell with a button that can hold the focus.
template <typename Shell> class WithButton : public Shell {
public:
    template <typename... Args> explicit WithButton(Args&&... args) : Shell(args...) {
        button = new wxButton(this->getContentPanel(), wxID_ANY, "focus");
        this->SetSize(220, 140);
    }
    wxButton* button;
};

/// An active main window with a text field that has the focus, locked through the program's
/// lock list; the pointer rests on the desktop, away from every window.
class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("KA_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager (the test dialogs.window_manager runs it)";
        mainFrame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(40, 40), wxSize(500, 400));
        field = new wxTextCtrl(mainFrame, wxID_ANY, "", wxPoint(20, 20), wxSize(200, 30));
        mainButton = new wxButton(mainFrame, wxID_ANY, "main", wxPoint(20, 80), wxSize(120, 40));
        mainButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++mainClicks; });
        locks.setMainWindow(mainFrame);
        previousLock = MainWindowLock::install(&locks);
        katest::eventFilter().setMainWindowLock(&locks);
        ASSERT_TRUE(katest::showAndWait(mainFrame));
        sim.MouseMove(desktop);
        ASSERT_TRUE(katest::waitFor([this] { return wxGetMousePosition() == desktop; }));
        activate(mainFrame);
        field->SetFocus();
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == field; }));
    }
    void TearDown() override {
        if (!mainFrame)
            return;
        katest::eventFilter().setMainWindowLock(nullptr);
        MainWindowLock::install(previousLock);
        mainFrame->Destroy();
        katest::processEvents();
    }

    /// Asks the window manager to activate the window and waits until it is active.
    static void activate(wxTopLevelWindow* window) {
        window->Raise();
        ASSERT_TRUE(katest::waitFor([window] { return window->IsActive(); }))
            << "the window manager did not activate " << window->GetTitle().utf8_string();
    }
    /// Types the character and waits until the main window's field has received a later
    /// marker key, so that the character has been dispatched wherever it went.
    void typeThenMark(int key) {
        sim.Char(key);
        sim.Char('z');
        ASSERT_TRUE(katest::waitFor([this] { return field->GetValue().EndsWith("z"); }));
    }

    const wxPoint desktop{1500, 1100};
    wxFrame* mainFrame = nullptr;
    wxTextCtrl* field = nullptr;
    wxButton* mainButton = nullptr;
    int mainClicks = 0;
    MainWindowLocks locks;
    MainWindowLock* previousLock = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(WindowManagerTest, AModelessOpeningActivatesTheDialog) {
    auto* frame = new WithButton<KaFrame>(mainFrame, wxID_ANY, "activated");
    frame->setCloseOnEscape(true);
    frame->open(wxPoint(700, 200));
    ASSERT_TRUE(katest::showAndWait(frame));
    EXPECT_TRUE(katest::waitFor([frame] { return frame->IsActive(); }));
    // The pointer is on the desktop: the key reaches the dialog only by its activation.
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(katest::waitFor([frame] { return !frame->isOpen(); }));
    EXPECT_TRUE(frame->isCancelled());
    frame->Destroy();
}

TEST_F(WindowManagerTest, ShowingWithoutActivatingLeavesTheKeyboardToTheMainWindow) {
    // The popup shell (as drop-down lists use it) and a dialog without a parent. (A tool frame
    // floating on its parent is activated by openbox nevertheless, as a transient window of the
    // active one.)
    auto* popup = new WithButton<KaPopupWindow>(mainFrame);
    popup->setAutoCloseOnClick(false);
    auto* dialog = new WithButton<KaNonOwnedDialog>(wxID_ANY, "not activated");
    dialog->setCentreOnFirstView(false);
    struct Case {
        const char* name;
        KaDialogBase* base;
        wxTopLevelWindow* window;
    };
    const std::vector<Case> cases = {{"popup", popup, popup}, {"dialog", dialog, dialog}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->Clear();
        c.base->setCloseOnEscape(true);
        c.base->setShowWithoutActivating(true);
        c.base->open(wxPoint(700, 200));
        ASSERT_TRUE(katest::showAndWait(c.window));
        typeThenMark('a');
        EXPECT_EQ(field->GetValue(), "az") << "the keys went to the main window";
        EXPECT_TRUE(mainFrame->IsActive());
        EXPECT_FALSE(c.window->IsActive());
        EXPECT_TRUE(c.base->isOpen());
        c.base->close();
    }
    popup->Destroy();
    dialog->Destroy();
}

TEST_F(WindowManagerTest, AModalDialogTakesEscapeFromItsActivation) {
    auto* dialog = new WithButton<KaNonOwnedDialog>(wxID_ANY, "modal");
    dialog->setModal(true);
    dialog->setCloseOnEscape(true);
    katest::DialogWatchdog watchdog;
    dialog->CallAfter([this, dialog] {
        ASSERT_TRUE(katest::showAndWait(dialog));
        ASSERT_TRUE(katest::waitFor([dialog] { return dialog->IsActive(); }));
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_EQ(dialog->open(), KaDialogBase::CANCEL_CODE);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(field->GetValue(), "");
    dialog->Destroy();
}

TEST_F(WindowManagerTest, APseudoModalFrameKeepsTheActivatedMainWindowLocked) {
    auto* frame = new WithButton<KaFrame>(mainFrame, wxID_ANY, "pseudo-modal");
    frame->setModal(true);
    katest::DialogWatchdog watchdog;
    bool mainWasActive = false;
    wxString typed = "?";
    frame->CallAfter([&, frame] {
        ASSERT_TRUE(katest::showAndWait(frame));
        // A click on the main window activates it (the window manager's part) but reaches
        // none of its windows (the lock's).
        const wxRect r = mainButton->GetScreenRect();
        const wxPoint target = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
        sim.MouseMove(target);
        ASSERT_TRUE(katest::waitFor([target] { return wxGetMousePosition() == target; }));
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        mainWasActive = katest::waitFor([this] { return mainFrame->IsActive(); });
        // Keys typed into the active main window are swallowed as well; a key typed into the
        // frame afterwards tells that they have been dispatched.
        sim.Char('a');
        bool marker = false;
        frame->button->Bind(wxEVT_KEY_DOWN, [&marker](wxKeyEvent& e) {
            marker = true;
            e.Skip();
        });
        activate(frame);
        frame->button->SetFocus();
        sim.Char('z');
        EXPECT_TRUE(katest::waitFor([&marker] { return marker; }));
        typed = field->GetValue();
        frame->ok();
    });
    EXPECT_EQ(frame->open(wxPoint(700, 200)), KaDialogBase::OK_CODE);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_TRUE(mainWasActive) << "the window manager activated the clicked main window";
    EXPECT_EQ(mainClicks, 0) << "the click was swallowed";
    EXPECT_EQ(typed, "") << "the keys were swallowed";
    EXPECT_EQ(locks.countLocks(), 0u);
    frame->Destroy();
}

/// The program's popup menu opened by a click on its trigger in the main window, as the tool
/// bar's export menu and the main menu are. Escape, a click outside (which then reaches
/// nothing beneath), a click outside the program and a second click on the trigger each close
/// it, and nothing is chosen.
TEST_F(WindowManagerTest, APopupMenuClosesOnEscapeClicksOutsideAndItsTrigger) {
    wxEvtHandler commands;
    int chosen = 0;
    commands.Bind(wxEVT_BUTTON, [&chosen](wxCommandEvent&) { ++chosen; });
    auto* trigger = KaButton::createLabelButton(mainFrame, wxID_ANY, "menu", Theme::NO_THEME);
    trigger->SetSize(wxRect(300, 20, 120, 40));
    auto* menu = new KaMenuPopup(mainFrame, &commands);
    menu->addMenuItem("first", 11, wxString());
    menu->addMenuItem("second", 12, wxString());
    menu->setTrigger(trigger, true, wxALIGN_LEFT | wxALIGN_BOTTOM, wxBOTTOM);
    int closes = 0;
    struct CloseCounter {
        int& count;
        SlotResult onClose(KaDialogActionSlotData) {
            ++count;
            return SlotResult::NEXT_SLOT;
        }
    } counter{closes};
    ScopedHubConnection closeConnection =
        menu->connectKaDialogAction(KaDialogAction::CLOSE, &CloseCounter::onClose, &counter);

    auto openByTrigger = [&] {
        katest::clickAt(sim, katest::centreOf(trigger));
        ASSERT_TRUE(katest::waitFor([menu] { return menu->IsShown(); }));
        ASSERT_TRUE(katest::waitUntilDrawn(menu));
    };
    struct Case {
        const char* name;
        std::function<void()> closeIt;
    };
    // Clicks on a second button tell that every earlier press has been dispatched.
    auto* marker = new wxButton(mainFrame, wxID_ANY, "marker", wxPoint(160, 80), wxSize(120, 40));
    int markerClicks = 0;
    marker->Bind(wxEVT_BUTTON, [&markerClicks](wxCommandEvent&) { ++markerClicks; });
    const std::vector<Case> cases = {
        {"Escape", [&] { sim.Char(WXK_ESCAPE); }},
        {"a click on a button of the main window",
         [&] { katest::clickAt(sim, katest::centreOf(mainButton)); }},
        {"a click outside the program", [&] { katest::clickAt(sim, desktop); }},
        {"a second click on the trigger", [&] { katest::clickAt(sim, katest::centreOf(trigger)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activate(mainFrame);
        closes = 0;
        openByTrigger();
        if (HasFatalFailure())
            break;
        const int buttonClicks = mainClicks;
        const int markers = markerClicks;
        c.closeIt();
        EXPECT_TRUE(katest::waitFor([menu] { return !menu->IsShown(); }));
        katest::clickAt(sim, katest::centreOf(marker));
        EXPECT_TRUE(katest::waitFor([&] { return markerClicks == markers + 1; }));
        EXPECT_EQ(mainClicks, buttonClicks) << "the closing click reached the window beneath";
        EXPECT_FALSE(menu->IsShown()) << "it stays closed";
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(menu->isCancelled());
    }
    EXPECT_EQ(chosen, 0);
    sim.MouseMove(desktop);
    menu->Destroy();
    trigger->Destroy();
    marker->Destroy();
}

} // namespace
