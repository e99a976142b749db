/*
 * Drives the dialog shells against a real display: windows are opened, simulated pointer and key
 * input is sent, and the checks wait on conditions because moves, clicks and focus arrive
 * asynchronously. DialogTest supplies a main window and a lock list that is installed for the
 * program and handed to the event filter; the other fixtures build on it with a positioned frame,
 * an auto-closing popup or a popup on an event-provider window. Recording and Logged wrap a shell
 * and turn its hooks and signals into one ordered log. A modal open() blocks until the dialog
 * ends, so the work that closes it is queued with CallAfter beforehand. Windows are released with
 * Destroy(), mostly followed by event processing, because the toolkit deletes top-level windows
 * later.
 */
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/KaDialogShells.h"
#include "gui/GlobalEventFilter.h"
#include "gui/MainWindowLocks.h"
#include "gui/ScrollBar.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using katest::centreOf;

/// A dialog with a focusable button that logs its hooks.
template <typename Shell> class Recording : public Shell {
public:
    // The shell receives the arguments as lvalues, since they are not forwarded. Members of Shell
    // are reached through `this->` because it is a dependent base class: the compiler would not
    // look there for an unqualified name.
    template <typename... Args> explicit Recording(Args&&... args) : Shell(args...) {
        button = new wxButton(this->getContentPanel(), wxID_ANY, "focus");
        // Tests that click where two dialogs overlap count on this size, so a change here moves
        // their overlap too.
        this->SetSize(200, 120);
    }
    std::vector<std::string> log;
    // What getResult() returned inside the latest beforeClose, that is, before the closing code
    // was stored.
    int resultInBeforeClose = 0;
    // Rewritten at each beforeOk; a close with another code leaves the earlier value standing.
    bool okInBeforeOk = false;
    // A child of the content panel, so the toolkit deletes it together with the dialog. It serves
    // as the target for keyboard focus.
    wxButton* button;

protected:
    void beforeOpen() override { log.push_back("beforeOpen"); }
    void beforeClose() override {
        log.push_back("beforeClose");
        resultInBeforeClose = this->getResult();
    }
    void beforeOk() override {
        log.push_back("beforeOk");
        okInBeforeOk = this->isOk();
    }
    void beforeCancel() override { log.push_back("beforeCancel"); }
};

/// Logs the signals too, each noting whether the window was still shown.
template <typename Shell> class Logged : public Recording<Shell> {
public:
    // The handlers are connected after the Recording part exists, because note() writes to its
    // log. The connections are gathered in a member, so they are held for as long as the object
    // whose methods they call.
    template <typename... Args> explicit Logged(Args&&... args) : Recording<Shell>(args...) {
        ownSignals += this->connectKaDialogAction(KaDialogAction::OK, &Logged::onOk, this);
        ownSignals +=
            this->connectKaDialogAction(KaDialogAction::CANCELLED, &Logged::onCancelled, this);
        ownSignals +=
            this->connectKaDialogAction(KaDialogAction::CLOSE, &Logged::onCloseSignal, this);
        ownSignals += this->connectKaDialogAction(KaDialogAction::OPEN, &Logged::onOpen, this);
    }

private:
    // The shown state is read at the moment the signal arrives, which is what places the hiding
    // within the order of a close: ending a shown dialog with wxID_OK logs "OK/shown" and then
    // "CLOSE/hidden", so the window vanishes between the two.
    SlotResult note(const char* name) {
        this->log.push_back(std::string(name) + (this->IsShown() ? "/shown" : "/hidden"));
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onOk(KaDialogActionSlotData) { return note("OK"); }
    SlotResult onCancelled(KaDialogActionSlotData) { return note("CANCELLED"); }
    SlotResult onCloseSignal(KaDialogActionSlotData) { return note("CLOSE"); }
    SlotResult onOpen(KaDialogActionSlotData) { return note("OPEN"); }

    ScopedConnections ownSignals;
};

using LoggedDialog = Logged<KaNonOwnedDialog>;
using LoggedFrame = Logged<KaFrame>;

/// A main window with a button, locked through the program's lock list and event filter.
class DialogTest : public ::testing::Test {
protected:
    // The main window is created but not shown. Tests that click it or open a popup over it must
    // show it first; the others can leave it hidden.
    DialogTest() {
        mainFrame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(600, 500));
        mainButton = new wxButton(mainFrame, wxID_ANY, "main", wxPoint(20, 20), wxSize(120, 40));
        mainButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++mainClicks; });
        locks.setMainWindow(mainFrame);
        // The lock that was installed before is kept, so that the destructor can put it back for
        // whatever runs afterwards.
        previousLock = MainWindowLock::install(&locks);
        // The filter gets the same object as the program's lock, so a lock taken by a pseudo-modal
        // dialog is the one the filter consults when input for the main window arrives.
        katest::eventFilter().setMainWindowLock(&locks);
    }
    // Both pointers to `locks` are withdrawn first, since the member dies right after this body
    // and they would otherwise refer to a destroyed object. The events are processed last, so the
    // deferred deletion of the main window happens while the fixture that its button handler
    // captured still exists.
    ~DialogTest() override {
        katest::eventFilter().setMainWindowLock(nullptr);
        MainWindowLock::install(previousLock);
        mainFrame->Destroy();
        katest::processEvents();
    }

    /// Gives a window of a shown dialog the real focus.
    static void focus(wxWindow* window) {
        window->SetFocus();
        // A fatal assertion in a helper returns from the helper only; the calling test goes on.
        // The same holds for the queued lambdas and the other void helpers of the fixtures.
        ASSERT_TRUE(katest::waitFor([window] { return wxWindow::FindFocus() == window; }));
    }
    /// Clicks the main window's button with the real pointer and waits until the release has
    /// been handled.
    void clickMainButton() {
        katest::clickAt(sim, centreOf(mainButton));
        katest::processEvents();
    }

    wxFrame* mainFrame;
    wxButton* mainButton;
    // Raised by the button's handler, so it counts clicks that got through to the main window. A
    // click swallowed by the lock leaves it unchanged.
    int mainClicks = 0;
    // Owned by the fixture; the program's lock and the event filter merely point to it.
    MainWindowLocks locks;
    MainWindowLock* previousLock = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(DialogTest, DialogIdsCountConstructions) {
    // The counter is shared by the whole process and other tests may have moved it, so the checks
    // are relative: with 7 dialogs made before, the two ids are 8 and 9 and the counter ends at 9.
    const int before = KaDialogBase::getCreatedCount();
    auto* first = new KaNonOwnedDialog(wxID_ANY, "first");
    const int firstId = first->getDialogId();
    // The first dialog has to be really gone before the second is made, otherwise the check that
    // its id leaves the registry would look at a window still waiting for deletion.
    first->Destroy();
    katest::processEvents();
    auto* second = new KaNonOwnedDialog(wxID_ANY, "second");
    EXPECT_EQ(firstId, before + 1);
    EXPECT_EQ(second->getDialogId(), before + 2) << "ids are never reused";
    EXPECT_EQ(KaDialogBase::getCreatedCount(), before + 2);
    // Asking with count() does not insert anything, while at() throws if the id is absent, so a
    // missing second dialog cannot pass unnoticed.
    EXPECT_EQ(KaDialogBase::dialogs().count(firstId), 0u);
    EXPECT_EQ(KaDialogBase::dialogs().at(second->getDialogId()), second);
    second->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, CloseRunsHooksAndSignalsInOrder) {
    struct Case {
        int code;
        std::vector<std::string> expected;
        bool ok;
        bool cancelled;
    };
    // OK and CANCEL each have a hook of their own and a signal sent while the window is still
    // visible. Another code, here wxID_NO, goes from beforeClose straight to CLOSE and leaves both
    // isOk() and isCancelled() false.
    const std::vector<Case> cases = {
        {wxID_OK, {"beforeClose", "beforeOk", "OK/shown", "CLOSE/hidden"}, true, false},
        {wxID_CANCEL,
         {"beforeClose", "beforeCancel", "CANCELLED/shown", "CLOSE/hidden"},
         false,
         true},
        {wxID_NO, {"beforeClose", "CLOSE/hidden"}, false, false},
    };
    // One dialog serves all three cases, so from the second round on the opening has to clear a
    // result left by the close before it.
    auto* dialog = new LoggedDialog(wxID_ANY, "modeless");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        dialog->log.clear();
        // A modeless open() returns at once; STILL_OPEN says that there is no result yet.
        EXPECT_EQ(dialog->open(), KaDialogBase::STILL_OPEN);
        EXPECT_EQ(dialog->log, (std::vector<std::string>{"beforeOpen", "OPEN/shown"}));
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_TRUE(dialog->isOpen());
        EXPECT_FALSE(dialog->isOk());
        EXPECT_FALSE(dialog->isCancelled()) << "open resets the result of the last close";
        // Dropping the opening entries leaves just those of the close to compare.
        dialog->log.clear();
        dialog->close(c.code);
        EXPECT_EQ(dialog->log, c.expected);
        EXPECT_FALSE(dialog->IsShown());
        EXPECT_FALSE(dialog->isOpen());
        EXPECT_EQ(dialog->isOk(), c.ok);
        EXPECT_EQ(dialog->isCancelled(), c.cancelled);
        EXPECT_EQ(dialog->resultInBeforeClose, KaDialogBase::NO_RESULT)
            << "the result changes after beforeClose";
    }
    // Closing a closed dialog runs the hooks and signals again.
    dialog->log.clear();
    // The window is already hidden here, so the OK signal is noted as "OK/hidden", unlike in the
    // cases above.
    dialog->ok();
    EXPECT_TRUE(dialog->okInBeforeOk) << "beforeOk sees the new result";
    EXPECT_EQ(dialog->log,
              (std::vector<std::string>{"beforeClose", "beforeOk", "OK/hidden", "CLOSE/hidden"}));
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, OpeningAShownDialogOnlyRaisesIt) {
    auto* dialog = new LoggedDialog(wxID_ANY, "shown");
    // The first, real opening. Its log is thrown away so that an empty log after the second open()
    // proves that neither the hook nor the signal ran again.
    dialog->open();
    dialog->log.clear();
    EXPECT_EQ(dialog->open(wxPoint(300, 310)), KaDialogBase::STILL_OPEN);
    EXPECT_TRUE(dialog->log.empty()) << "neither beforeOpen nor OPEN";
    EXPECT_TRUE(katest::waitFor([dialog] { return dialog->GetPosition() == wxPoint(300, 310); }))
        << "a position given to a shown dialog moves it";

    // A second dialog opened over it covers it, until the first is opened again.
    auto* cover = new LoggedDialog(wxID_ANY, "cover");
    // The overlap used below is computed from exact coordinates, so this window must end up at
    // (400, 360) and nowhere else.
    cover->setCentreOnFirstView(false);
    cover->open(wxPoint(400, 360));
    ASSERT_TRUE(katest::showAndWait(cover));
    ASSERT_TRUE(katest::waitFor([cover] { return cover->GetPosition() == wxPoint(400, 360); }));
    // The window that gets a click in the overlap is the one on top.
    wxWindow* clicked = nullptr;
    // Both press events are bound because the toolkit reports a second press that follows quickly
    // as a double click; with the plain press alone, the later click could go unseen.
    for (LoggedDialog* shown : {dialog, cover}) {
        for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK})
            shown->getContentPanel()->Bind(type, [&clicked, shown](wxMouseEvent& e) {
                clicked = shown;
                // Skipping passes the press on, so the dialog's own handling of it still takes
                // place.
                e.Skip();
            });
    }
    // Returns the dialog that received the click, or null if none did. The earlier answer is
    // cleared first, since a stale one would end the wait at once and name the wrong window.
    auto clickOverlap = [&](const wxPoint& point) -> wxWindow* {
        clicked = nullptr;
        sim.MouseMove(point);
        // The click lands wherever the pointer is, so it must have arrived before the button goes
        // down.
        EXPECT_TRUE(katest::waitFor([point] { return wxGetMousePosition() == point; }));
        sim.MouseClick();
        EXPECT_TRUE(katest::waitFor([&clicked] { return clicked != nullptr; }));
        // The wait above ends at the press; this lets the release be handled before the next step
        // starts.
        katest::processEvents();
        return clicked;
    };
    // At 200 x 120 the dialog covers x 300 to 499 and y 310 to 429, the cover x 400 to 599 and y
    // 360 to 479. They share x 400 to 499 and y 360 to 429, which holds both this point and (470,
    // 410) below.
    EXPECT_EQ(clickOverlap(wxPoint(450, 400)), cover);
    dialog->log.clear();
    EXPECT_EQ(dialog->open(), KaDialogBase::STILL_OPEN);
    EXPECT_TRUE(dialog->log.empty());
    EXPECT_EQ(clickOverlap(wxPoint(470, 410)), dialog) << "raised above the other";
    cover->cancel();
    cover->Destroy();
    dialog->cancel();
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, StoredPositionIsUsedOnceByTheNextOpening) {
    auto* frame = new KaFrame(mainFrame, wxID_ANY, "placed");
    frame->SetSize(150, 100);
    // Given while the frame is closed, the position is stored; the open() that follows names none
    // and takes this one. The false leaves out the correction into the display.
    frame->setPosition(wxPoint(240, 260), false);
    frame->open();
    EXPECT_TRUE(katest::waitFor([frame] { return frame->GetPosition() == wxPoint(240, 260); }));
    frame->close();
    frame->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, DefaultAndEscapeCloseActions) {
    auto* frame = new LoggedFrame(mainFrame, wxID_ANY, "actions");
    frame->setCloseOnEscape(true);
    frame->setDefaultCloseAction(KaDialogBase::OK_CODE);
    frame->setEscapeCloseAction(KaDialogBase::CANCEL_CODE);
    // Two different actions are set so that the result tells which path closed the frame: the
    // close request and Ctrl+W take the default action, Escape its own.
    EXPECT_EQ(frame->getCloseAction(), KaDialogBase::OK_CODE);
    struct Case {
        const char* name;
        std::function<void()> trigger;
        int expected;
    };
    const std::vector<Case> cases = {
        {"close request", [frame] { frame->Close(false); }, KaDialogBase::OK_CODE},
        {"Ctrl+W", [this] { sim.Char('W', wxMOD_CONTROL); }, KaDialogBase::OK_CODE},
        {"Escape", [this] { sim.Char(WXK_ESCAPE); }, KaDialogBase::CANCEL_CODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->open(wxPoint(200, 200));
        ASSERT_TRUE(katest::showAndWait(frame));
        // Keys go to the focused window, so the focus must be inside the frame before a trigger
        // sends one.
        focus(frame->button);
        c.trigger();
        // Simulated keys travel through the display and come back as events, so the close cannot
        // be expected right after the trigger.
        ASSERT_TRUE(katest::waitFor([frame] { return !frame->isOpen(); }));
        EXPECT_EQ(frame->getResult(), c.expected);
        EXPECT_FALSE(frame->IsShown());
    }
    // Without the settings the keys do nothing.
    frame->setCloseOnEscape(false);
    frame->setCloseOnW(false);
    frame->open();
    ASSERT_TRUE(katest::showAndWait(frame));
    focus(frame->button);
    sim.Char(WXK_ESCAPE);
    sim.Char('W', wxMOD_CONTROL);
    // A later key that is handled tells that the earlier ones have been dispatched.
    bool marker = false;
    // The handler refers to a local variable. That holds because the frame, and the button with
    // it, is destroyed and its deletion processed before this function returns.
    frame->button->Bind(wxEVT_CHAR, [&marker](wxKeyEvent& e) {
        if (e.GetKeyCode() == 'x')
            marker = true;
        e.Skip();
    });
    sim.Char('x');
    ASSERT_TRUE(katest::waitFor([&marker] { return marker; }));
    EXPECT_TRUE(frame->isOpen());
    frame->close();
    frame->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, AForcedCloseClosesEveryKind) {
    // A popup over a hidden window would close at once.
    ASSERT_TRUE(katest::showAndWait(mainFrame));
    // The window is made inside the loop through `make`, as a case may leave its window destroyed.
    // `destroyed` tells which windows the toolkit removes after a forced close: the two frames,
    // but not the dialogs or the popup.
    struct Case {
        const char* name;
        std::function<KaDialogBase*()> make;
        bool modal;
        bool destroyed;
    };
    const std::vector<Case> cases = {
        {"border-less dialog", [] { return new LoggedDialog(wxID_ANY, "dialog"); }, false, false},
        {"popup", [this] { return new Logged<KaPopupWindow>(mainFrame); }, false, false},
        {"frame", [this] { return new LoggedFrame(mainFrame, wxID_ANY, "frame"); }, false, true},
        {"modal dialog", [] { return new LoggedDialog(wxID_ANY, "modal"); }, true, false},
        {"pseudo-modal frame", [this] { return new LoggedFrame(mainFrame, wxID_ANY, "pseudo"); },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaDialogBase* base = c.make();
        // The weak reference turns null when the window is deleted. `base` is a plain pointer and
        // gets no such notice, so it must not be used once the events after the close have been
        // processed, unless the window is known to have survived.
        wxWeakRef<wxWindow> window = base->getDialogWindow();
        // A code different from OK and CANCEL shows that the result came from this setting and not
        // from a built-in action.
        base->setDefaultCloseAction(7005);
        base->setModal(c.modal);
        bool closeReturned = false;
        if (c.modal) {
            katest::DialogWatchdog watchdog;
            // Queued before open(), since that call blocks and the close has to come from inside
            // its loop. Writing to `closeReturned` by reference works because open() has not
            // returned when this runs.
            window->CallAfter([&closeReturned, window] {
                ASSERT_TRUE(katest::showAndWait(window.get()));
                closeReturned = window->Close(true);
            });
            EXPECT_EQ(base->open(wxPoint(200, 200)), 7005) << "the opening ends";
            EXPECT_FALSE(watchdog.fired);
        } else {
            base->open(wxPoint(200, 200));
            ASSERT_TRUE(katest::showAndWait(window.get()));
            closeReturned = window->Close(true);
            // The toolkit destroys a frame only on the next idle.
            EXPECT_EQ(base->getResult(), 7005) << "closed with its close action";
            EXPECT_FALSE(base->isOpen());
        }
        EXPECT_TRUE(closeReturned);
        // Holds for the modal cases too: the lock is gone by the time open() has returned, before
        // further events are processed.
        EXPECT_EQ(locks.countLocks(), 0u);
        katest::processEvents();
        if (c.destroyed) {
            // For a frame the case ends here; everything below would touch a deleted window
            // through `base`.
            EXPECT_TRUE(katest::waitFor([&window] { return !window; }))
                << "the toolkit destroys a closed frame";
            continue;
        }
        ASSERT_TRUE(window);
        EXPECT_FALSE(base->isOpen());
        EXPECT_FALSE(window->IsShown());
        // Shells that are merely hidden by a forced close still exist and have to be destroyed
        // here.
        window->Destroy();
        katest::processEvents();
    }
}

TEST_F(DialogTest, AForgottenFocusWindowThatWasDestroyedIsNotTouched) {
    auto* dialog = new LoggedDialog(wxID_ANY, "focus");
    auto* gone = new wxButton(dialog->getContentPanel(), wxID_ANY, "gone");
    // The first round shows that the setting works with a living window; without it, the second
    // round would also pass if the setting were ignored altogether.
    dialog->setFocusWindowAfterShow(dialog->button);
    dialog->open(wxPoint(200, 200));
    ASSERT_TRUE(katest::showAndWait(dialog));
    EXPECT_TRUE(katest::waitFor([dialog] { return wxWindow::FindFocus() == dialog->button; }));
    dialog->close();
    // The window is registered while it lives and deleted while the dialog is closed, so the next
    // showing starts with a target that no longer exists.
    dialog->setFocusWindowAfterShow(gone);
    delete gone;
    // Shown again, the dialog does not reach for the destroyed window.
    dialog->open(wxPoint(200, 200));
    ASSERT_TRUE(katest::showAndWait(dialog));
    EXPECT_TRUE(dialog->isOpen());
    dialog->close();
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, AForgottenDragAreaAndIgnoredWindowThatWereDestroyedAreNotTouched) {
    auto* dialog = new LoggedDialog(wxID_ANY, "areas");
    dialog->setMoveable(true);
    auto* area = new wxButton(dialog->getContentPanel(), wxID_ANY, "area");
    auto* ignored = new wxButton(dialog->getContentPanel(), wxID_ANY, "ignored");
    dialog->addToDragArea(area);
    // The ignore list holds `ignored` and the dialog's button. Deleting the first leaves the
    // button alone; adding `late` and removing the button leaves `late` alone. A deleted window
    // thus drops out without being removed by hand.
    dialog->addToIgnoreListForAutoClose(ignored);
    dialog->addToIgnoreListForAutoClose(dialog->button);
    ASSERT_TRUE(dialog->isDragArea(area));
    delete area;
    delete ignored;
    EXPECT_EQ(dialog->getAutoCloseIgnoreList(), std::vector<wxWindow*>{dialog->button});
    // Shown, the dialog binds its drag areas: the destroyed one is not reached for.
    dialog->open(wxPoint(200, 200));
    ASSERT_TRUE(katest::showAndWait(dialog));
    // The content panel is a drag area although it was not added here; destroying another area
    // does not disturb that.
    EXPECT_TRUE(dialog->isDragArea(dialog->getContentPanel()));
    auto* late = new wxButton(dialog->getContentPanel(), wxID_ANY, "late");
    dialog->addToIgnoreListForAutoClose(late);
    dialog->removeFromIgnoreListForAutoClose(dialog->button);
    EXPECT_EQ(dialog->getAutoCloseIgnoreList(), std::vector<wxWindow*>{late});
    dialog->close();
    dialog->Destroy();
    katest::processEvents();
}

// Runs a real modal loop: open() blocks, the queued lambda sends Escape from within the loop, and
// the dialog ends with the cancel code as return value. The watchdog must not have fired, so the
// loop ended by the key.
TEST_F(DialogTest, ModalEscapeReturnsCancel) {
    auto* dialog = new LoggedDialog(wxID_ANY, "modal");
    dialog->setModal(true);
    dialog->setCloseOnEscape(true);
    EXPECT_FALSE(dialog->isPseudoModal()) << "a wxDialog runs the toolkit's modal loop";
    katest::DialogWatchdog watchdog;
    // Has to be queued before open(), which does not return until the dialog is closed. The modal
    // loop then runs it.
    dialog->CallAfter([this, dialog] {
        ASSERT_TRUE(katest::showAndWait(dialog));
        focus(dialog->button);
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_EQ(dialog->open(), KaDialogBase::CANCEL_CODE);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_FALSE(dialog->IsShown());
    // Only the two ends of the log are compared: the hook is the very first entry and CLOSE, sent
    // after hiding, the very last.
    EXPECT_EQ(dialog->log.front(), "beforeOpen");
    EXPECT_EQ(dialog->log.back(), "CLOSE/hidden");
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, ModalOtherCodeIsReturned) {
    auto* dialog = new LoggedDialog(wxID_ANY, "modal");
    dialog->setModal(true);
    katest::DialogWatchdog watchdog;
    dialog->CallAfter([dialog] {
        ASSERT_TRUE(katest::showAndWait(dialog));
        dialog->close(wxID_NO);
    });
    // The code handed to close() comes back unchanged from open(), and as it is neither OK nor
    // CANCEL, both queries stay false.
    EXPECT_EQ(dialog->open(), wxID_NO);
    EXPECT_FALSE(dialog->isOk());
    EXPECT_FALSE(dialog->isCancelled());
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, PseudoModalSwallowsMainWindowInputAndReturnsOk) {
    ASSERT_TRUE(katest::showAndWait(mainFrame));
    auto* frame = new LoggedFrame(mainFrame, wxID_ANY, "pseudo-modal");
    frame->setModal(true);
    EXPECT_TRUE(frame->isPseudoModal()) << "a frame set modal is pseudo-modal";
    katest::DialogWatchdog watchdog;
    // Starts at a value no click count can have. If the lambda stopped at its first assertion, a
    // start of 0 would look just like a swallowed click.
    int clicksWhileOpen = -1;
    std::size_t locksWhileOpen = 0;
    // The frame pointer is copied, the rest is taken by reference. The references hold because the
    // lambda runs inside open(), while this function's locals are alive.
    frame->CallAfter([&, frame] {
        ASSERT_TRUE(katest::showAndWait(frame));
        locksWhileOpen = locks.countLocks();
        EXPECT_EQ(locks.getLockException(), frame);
        clickMainButton();
        // Sampled while the lock is still held; read after the close, it could not tell a
        // swallowed click from one delivered late.
        clicksWhileOpen = mainClicks;
        frame->ok();
    });
    EXPECT_EQ(frame->open(wxPoint(300, 300)), KaDialogBase::OK_CODE);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(locksWhileOpen, 1u);
    EXPECT_EQ(clicksWhileOpen, 0) << "the click on the main window was swallowed";
    EXPECT_EQ(locks.countLocks(), 0u);
    EXPECT_FALSE(frame->IsShown());
    // The same click reaches the unlocked main window.
    clickMainButton();
    // One and not two: the click made under the lock was dropped rather than kept back for later
    // delivery.
    EXPECT_TRUE(katest::waitFor([this] { return mainClicks == 1; }));
    frame->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, NestedPseudoModalDialogsReturnInnermostFirst) {
    auto* outer = new KaFrame(mainFrame, wxID_ANY, "outer");
    auto* inner = new KaFrame(mainFrame, wxID_ANY, "inner");
    outer->setModal(true);
    inner->setModal(true);
    katest::DialogWatchdog watchdog;
    std::vector<std::string> order;
    int innerCode = 0;
    // Runs in the outer loop. It queues the inner dialog's work and then blocks in inner->open(),
    // so the inner loop sits on the call stack above the outer one. Everything is captured by
    // reference, which works because the calls that own the variables have not returned.
    outer->CallAfter([&] {
        inner->CallAfter([&] {
            EXPECT_EQ(locks.countLocks(), 2u);
            EXPECT_EQ(locks.getLockException(), inner) << "the newest lock decides";
            order.push_back("inner closes");
            inner->close(7001);
        });
        // Returns once the inner dialog has closed with 7001. Only after that can the rest of this
        // lambda run and close the outer dialog with 7002.
        innerCode = inner->open();
        order.push_back("inner returned");
        // Down from 2: each dialog gives back its own lock, and the outer one is still open.
        EXPECT_EQ(locks.countLocks(), 1u);
        outer->close(7002);
    });
    const int outerCode = outer->open();
    order.push_back("outer returned");
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(innerCode, 7001);
    EXPECT_EQ(outerCode, 7002);
    EXPECT_EQ(order,
              (std::vector<std::string>{"inner closes", "inner returned", "outer returned"}));
    EXPECT_EQ(locks.countLocks(), 0u);
    inner->Destroy();
    outer->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, ClosingTheOuterDialogWhileTheInnerRunsEndsBothInnermostFirst) {
    auto* outer = new KaFrame(mainFrame, wxID_ANY, "outer");
    auto* inner = new KaFrame(mainFrame, wxID_ANY, "inner");
    outer->setModal(true);
    inner->setModal(true);
    katest::DialogWatchdog watchdog;
    std::vector<std::string> order;
    int innerCode = 0;
    outer->CallAfter([&] {
        inner->CallAfter([&] {
            // Closes the outer dialog while the inner loop is on top of the call stack. The window
            // is hidden at once, but outer->open() cannot return before inner->open() below it in
            // the code has returned.
            outer->close(7002);
            order.push_back("outer closed");
            EXPECT_FALSE(outer->IsShown());
            // Queued instead of done directly, so the inner loop has to go on serving events after
            // the outer dialog was closed. If closing the outer one had ended the inner loop, this
            // step would be missing from the order.
            inner->CallAfter([&] {
                order.push_back("inner closes");
                inner->close(7001);
            });
        });
        innerCode = inner->open();
        order.push_back("inner returned");
    });
    const int outerCode = outer->open();
    order.push_back("outer returned");
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(innerCode, 7001);
    EXPECT_EQ(outerCode, 7002);
    // The outer dialog closes first and returns last; its code 7002 is kept until the inner loop
    // has unwound.
    EXPECT_EQ(order, (std::vector<std::string>{"outer closed", "inner closes", "inner returned",
                                               "outer returned"}));
    EXPECT_EQ(locks.countLocks(), 0u);
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
    inner->Destroy();
    outer->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, DestroyingAnOpenPseudoModalDialogEndsItsLoopAndLock) {
    ASSERT_TRUE(katest::showAndWait(mainFrame));
    auto* frame = new KaFrame(mainFrame, wxID_ANY, "destroyed");
    frame->setModal(true);
    katest::DialogWatchdog watchdog;
    // Read now, because the frame no longer exists when the registry is checked at the end.
    const int id = frame->getDialogId();
    frame->CallAfter([&, frame] {
        ASSERT_TRUE(katest::showAndWait(frame));
        EXPECT_EQ(locks.countLocks(), 1u);
        frame->Destroy();
    });
    // The dialog was destroyed without being closed, so there is no code to report and the loop
    // ends with STILL_OPEN. The frame must not be touched after this call, which is why the
    // registry is asked by the saved id and no Destroy() follows.
    EXPECT_EQ(frame->open(), KaDialogBase::STILL_OPEN);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(locks.countLocks(), 0u);
    EXPECT_EQ(KaDialogBase::dialogs().count(id), 0u);
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
    // The main window takes input again.
    clickMainButton();
    EXPECT_TRUE(katest::waitFor([this] { return mainClicks == 1; }));
}

} // namespace

namespace {

/// A window whose minimum height grows each time a sizer asks for it.
class GrowingWindow : public wxWindow {
public:
    explicit GrowingWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
    // The counter goes up before it is used, so the heights returned are 30, 40, 50 and so on. No
    // two questions get the same answer and a layout never finds a height that fits.
    wxSize GetMinSize() const override { return wxSize(50, 20 + 10 * ++asked); }
    // Mutable because GetMinSize is const and still has to count its calls.
    mutable int asked = 0;
};

/// A frame shell that counts the client sizes given to its window and lets tests call
/// relayout.
class SizedFrame : public KaFrame {
public:
    explicit SizedFrame(wxTopLevelWindow* parent) : KaFrame(parent, wxID_ANY, "sized") {}
    using KaDialogBase::relayout;
    // Every change of the client size passes through DoSetClientSize, so this counts the sizing
    // steps of a relayout. Tests set it back to 0 before the call they measure.
    int sizings = 0;

protected:
    void DoSetClientSize(int width, int height) override {
        ++sizings;
        KaFrame::DoSetClientSize(width, height);
    }
};

TEST_F(DialogTest, RelayoutFollowsTheContentAndStopsAfterFiveRounds) {
    auto* frame = new SizedFrame(mainFrame);
    // Sizing done before this point must not enter the count.
    frame->sizings = 0;
    frame->relayout();
    EXPECT_EQ(frame->sizings, 0) << "without a width the sizes are left alone";

    // Steady content: the client height becomes the sizers' minimum height.
    auto* steady = new wxWindow(frame->getContentPanel(), wxID_ANY);
    // The sizer reports 77 as minimum height and the padding of 5 adds to it above and below: 77 +
    // 5 + 5 = 87. The width of 300 comes from the style and not from the content's 50.
    steady->SetMinSize(wxSize(50, 77));
    auto* contentSizer = new wxBoxSizer(wxVERTICAL);
    contentSizer->Add(steady, 0, wxEXPAND);
    frame->getContentPanel()->SetSizer(contentSizer);
    frame->getStyles()->setAbsoluteWidth(300);
    frame->setPadding(BaseSize<int>(5));
    frame->relayout();
    EXPECT_EQ(frame->GetClientSize(), wxSize(300, 87));

    // A fixed height is taken as it is.
    frame->getStyles()->setAbsoluteHeight(140);
    frame->relayout();
    // The content still asks for 87, but the fixed height replaces the computed one and the
    // padding is not added to it.
    EXPECT_EQ(frame->GetClientSize(), wxSize(300, 140));

    // Content whose minimum keeps changing: five rounds, then it stops.
    frame->getStyles()->setAbsoluteHeight(-1);
    // Passing true deletes the windows held by the sizer too, so `steady` must not be used after
    // this.
    contentSizer->Clear(true);
    auto* growing = new GrowingWindow(frame->getContentPanel());
    contentSizer->Add(growing, 0, wxEXPAND);
    frame->sizings = 0;
    frame->relayout();
    // Six calls in all. With content that asks for more at each question, only the limit on rounds
    // ends the loop; without it relayout() would not return.
    EXPECT_EQ(frame->sizings, 1 + 5) << "the width, then one height per round";
    EXPECT_GT(growing->asked, 1);
    frame->Destroy();
    katest::processEvents();
}

TEST_F(DialogTest, PaintsBackgroundAndBorder) {
    auto* frame = new KaFrame(mainFrame, wxID_ANY, "painted");
    frame->SetClientSize(120, 80);
    frame->open(wxPoint(100, 100));
    ASSERT_TRUE(katest::showAndWait(frame));
    // The content panel's parent is the panel that paints the border. It has to be 120 x 80 first,
    // as the bitmap below has that size and its last pixel is checked.
    ASSERT_TRUE(katest::waitFor(
        [frame] { return frame->getContentPanel()->GetParent()->GetSize() == wxSize(120, 80); }));
    // Draws the frame into a bitmap through a drawing context of its own, so the pixels can be
    // read without depending on what the screen shows.
    auto paint = [frame] {
        wxBitmap bitmap(120, 80, 24);
        wxMemoryDC dc(bitmap);
        // The bitmap starts out black, so a pixel the frame does not paint keeps that colour
        // instead of some leftover content.
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        DrawingSupportContext context;
        context.dc = &dc;
        frame->setDrawingContext(&context);
        frame->draw();
        // The context lives on this function's stack, so the frame must let go of it before the
        // function returns.
        frame->setDrawingContext(nullptr);
        EXPECT_EQ(context.retinaTranslation, 0.5) << "the offset is switched on again";
        // A bitmap has to be released from its device context before it is read, otherwise the
        // conversion may miss what was drawn.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    // The device context blends edge pixels slightly: a colour counts when it is within a
    // small distance (border and background lie far apart).
    auto near = [](const wxImage& image, int x, int y, const wxColour& colour) {
        // The differences of the three channels are added up. Differences of 3, 5 and 4 make 12
        // and count as equal; 10 in each channel makes 30 and does not.
        const int d = std::abs(image.GetRed(x, y) - colour.Red()) +
                      std::abs(image.GetGreen(x, y) - colour.Green()) +
                      std::abs(image.GetBlue(x, y) - colour.Blue());
        return d <= 24;
    };
    const wxColour borderColour = KaDialogBase::DIALOG_BORDER_CLR;
    const wxColour background = KaDialogBase::DIALOG_BG_CLR;
    const wxImage bordered = paint();
    // The points are two opposite corners and the middle of the top edge. Together with (1, 1),
    // which already shows the background, they pin the border to a width of one pixel.
    EXPECT_TRUE(near(bordered, 0, 0, borderColour));
    EXPECT_TRUE(near(bordered, 119, 79, borderColour));
    EXPECT_TRUE(near(bordered, 60, 0, borderColour));
    EXPECT_TRUE(near(bordered, 1, 1, background));
    EXPECT_TRUE(near(bordered, 60, 40, background));
    // The same points as before must now show the background, so the border is left out and not
    // just drawn in another place.
    frame->setBorder(false);
    const wxImage plain = paint();
    EXPECT_TRUE(near(plain, 0, 0, background));
    EXPECT_TRUE(near(plain, 119, 79, background));
    EXPECT_TRUE(near(plain, 60, 0, background));
    frame->close();
    frame->Destroy();
    katest::processEvents();
}

/// A dialog shell that passes a background colour of its own, or none.
class ColouredDialog : public wxDialog, public KaDialogBase {
public:
    // The order of the base classes matters: wxDialog is listed first and therefore constructed
    // first, so KaDialogBase receives a `this` whose window already exists.
    explicit ColouredDialog(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "coloured"), KaDialogBase(this) {}
    ColouredDialog(wxWindow* parent, const wxColour& background)
        : wxDialog(parent, wxID_ANY, "coloured"), KaDialogBase(this, background) {}
};

TEST_F(DialogTest, TheWindowAndItsPanelsTakeTheBackgroundGivenAtConstruction) {
    struct Case {
        const char* name;
        bool ownColour;
        wxColour expected;
    };
    // White is a case of its own because it is a likely default of the toolkit: a given white has
    // to be taken like any other colour and not replaced by the dialog colour.
    const Case cases[] = {
        {"default", false, KaDialogBase::DIALOG_BG_CLR},
        {"own colour", true, wxColour(32, 160, 64)},
        {"white", true, *wxWHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog =
            c.ownColour ? new ColouredDialog(mainFrame, c.expected) : new ColouredDialog(mainFrame);
        wxPanel* content = dialog->getContentPanel();
        // Three nested windows are compared: the dialog, the outer panel that paints, and the
        // content panel inside it. One with a different colour would show as a patch.
        for (const wxWindow* window :
             std::vector<const wxWindow*>{dialog, content, content->GetParent()})
            EXPECT_EQ(window->GetBackgroundColour(), c.expected) << window->GetName();
        // The outer panel paints the same colour.
        wxBitmap bitmap(40, 30, 24);
        {
            // The device context has a scope of its own, so it lets go of the bitmap before the
            // conversion to an image below.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dialog->setBorder(false);
            // The dialog is not shown, so the outer panel is given the bitmap's size by hand to
            // make its painting cover all of it.
            content->GetParent()->SetSize(40, 30);
            DrawingSupportContext context;
            context.dc = &dc;
            dialog->setDrawingContext(&context);
            dialog->draw();
            dialog->setDrawingContext(nullptr);
        }
        const wxImage image = bitmap.ConvertToImage();
        // The middle pixel of the 40 x 30 bitmap. It is compared exactly, as no edge lies near it
        // that could blend in.
        EXPECT_EQ(wxColour(image.GetRed(20, 15), image.GetGreen(20, 15), image.GetBlue(20, 15)),
                  c.expected);
        dialog->Destroy();
        katest::processEvents();
    }
}

/// The sides of the icons the window holds, smallest first.
std::vector<int> iconSides(const wxTopLevelWindow* window) {
    std::vector<int> sides;
    // Refers to the bundle inside the window, so it must not outlive the window.
    const wxIconBundle& icons = window->GetIcons();
    for (size_t i = 0; i < icons.GetIconCount(); ++i)
        sides.push_back(icons.GetIconByIndex(i).GetWidth());
    // Sorting makes the result independent of the order in which the icons were added, so it can
    // be compared with a fixed list.
    std::sort(sides.begin(), sides.end());
    return sides;
}

TEST_F(DialogTest, ADialogIsMadeWithTheSmallIconsAndHoldsTheWholeSetOnceShown) {
    const std::vector<int> small = {16, 32, 48, 64};
    const std::vector<int> all = {16, 32, 48, 64, 128, 256};
    auto* dialog = new ColouredDialog(mainFrame);
    // Gives the window the four small sizes at once. The sizes 128 and 256 follow once the dialog
    // has been shown and events have been processed, which the steps below check one by one.
    dialog->addIcon();
    EXPECT_EQ(iconSides(dialog), small);
    katest::processEvents();
    EXPECT_EQ(iconSides(dialog), small) << "nothing more while it is hidden";
    dialog->Show();
    katest::processEvents();
    EXPECT_EQ(iconSides(dialog), all);
    // The large icons are the same images as the small ones, at their own sizes.
    for (const wxIcon& icon : {dialog->GetIcons().GetIcon(16), dialog->GetIcons().GetIcon(256)})
        EXPECT_TRUE(icon.IsOk());
    EXPECT_EQ(dialog->GetIcons().GetIcon(256).GetHeight(), 256);
    dialog->Hide();
    dialog->Show();
    katest::processEvents();
    EXPECT_EQ(iconSides(dialog), all) << "showing it again keeps the set";
    dialog->Destroy();
    katest::processEvents();

    // Destroyed right after being shown, before the whole set was due: nothing is left
    // queued for the window.
    auto* brief = new ColouredDialog(mainFrame);
    brief->addIcon();
    brief->Show();
    // No events are processed between Show() and Destroy(), so the window goes away while the
    // large icons are still to come.
    brief->Destroy();
    katest::processEvents();
    // A further dialog goes through the whole path, which shows that the step cut short before has
    // not stopped the large icons from reaching later windows.
    auto* next = new ColouredDialog(mainFrame);
    next->addIcon();
    next->Show();
    katest::processEvents();
    EXPECT_EQ(iconSides(next), all);
    next->Destroy();
    katest::processEvents();
}

} // namespace

namespace {

/// A 150 x 100 popup frame over the main window on a display without window manager, whose
/// work area is the whole 1600 x 1200 screen.
class PositionTest : public DialogTest {
protected:
    // The size is fixed here because the expected positions of the alignment and clamping tests
    // are worked out from 150 x 100.
    PositionTest() {
        dialog = new KaFrame(mainFrame, wxID_ANY, "placed");
        dialog->SetSize(150, 100);
    }
    // Runs before the base destructor, so the dialog goes before the main window that is its
    // parent. Closing it when it is already closed is allowed, so tests need not track its state.
    ~PositionTest() override {
        dialog->close();
        dialog->Destroy();
    }
    /// Waits until the window is at the position (the display reports moves asynchronously).
    ::testing::AssertionResult isAt(const wxPoint& expected) {
        // The outcome of the wait is ignored on purpose: the position is read again below, so that
        // a failure can report where the window really is.
        katest::waitFor([&] { return dialog->GetScreenPosition() == expected; });
        const wxPoint actual = dialog->GetScreenPosition();
        if (actual == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at (" << actual.x << ", " << actual.y << ")";
    }
    KaFrame* dialog;
};

TEST_F(PositionTest, AlignsAgainstARectangleAndFlipsAtTheWorkArea) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The numbers of the cases hold only for this area, so another display layout stops the test
    // here instead of producing a row of puzzling failures.
    ASSERT_EQ(area, wxRect(0, 0, 1600, 1200)) << "the virtual display has no window manager";
    ASSERT_EQ(dialog->GetSize(), wxSize(150, 100));
    dialog->open();
    ASSERT_TRUE(katest::showAndWait(dialog));
    struct Case {
        const char* name;
        wxRect rect;
        int align;
        int side;
        wxPoint expected;
    };
    // Right edges: the rectangle ends at x 100 + 80 - 1 = 179, and 179 - 150 = 29. Below starts at
    // its last row, 200 + 30 - 1 = 229; above ends at its top, 200 - 100 = 100. Centring puts the
    // dialog's corner, not its middle, at the rectangle's centre (140, 215). For the flip, a
    // dialog at 1098 ends at 1198 and stays, while one at 1100 would reach 1200 and goes above, to
    // 1071 - 100 = 971.
    const std::vector<Case> cases = {
        {"right edges, below",
         {100, 200, 80, 30},
         wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxBOTTOM,
         {29, 229}},
        {"centred", {100, 200, 80, 30}, wxALIGN_CENTER, wxBOTTOM, {140, 215}},
        {"below would leave the area: above",
         {100, 1100, 80, 30},
         wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxBOTTOM,
         {29, 1000}},
        {"just fits below",
         {100, 1069, 80, 30},
         wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxBOTTOM,
         {29, 1098}},
        {"reaches the bottom: above",
         {100, 1071, 80, 30},
         wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxBOTTOM,
         {29, 971}},
        {"above", {100, 200, 80, 30}, wxALIGN_RIGHT, wxTOP, {29, 100}},
        {"above would leave the area: below", {100, 0, 80, 30}, wxALIGN_RIGHT, wxTOP, {29, 29}},
        {"top edges", {100, 200, 80, 30}, wxALIGN_RIGHT, wxBOTTOM, {29, 200}},
        {"left edges, vertically centred",
         {100, 200, 80, 30},
         wxALIGN_CENTER_VERTICAL,
         wxBOTTOM,
         {100, 215}},
        // Next to a rectangle on no display nothing flips and nothing is corrected.
        {"above, off every display", {-500, -500, 80, 30}, wxALIGN_RIGHT, wxTOP, {-571, -600}},
        {"below, off every display",
         {100, 5000, 80, 30},
         wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxBOTTOM,
         {29, 5029}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog stays open and is moved from case to case. Neighbouring cases expect
        // different positions, so the place reached in the case before cannot pass for the new
        // one.
        dialog->alignTo(c.rect, c.align, c.side);
        EXPECT_TRUE(isAt(c.expected));
    }
}

TEST_F(PositionTest, StayInDisplayClampsIntoTheWorkArea) {
    // Set before the opening, so the correction is applied to a stored position too and not just
    // to a move of a shown dialog.
    dialog->setPosition(wxPoint(-500, -500), true);
    dialog->open();
    ASSERT_TRUE(katest::showAndWait(dialog));
    EXPECT_TRUE(isAt(wxPoint(0, 0))) << "a position off every display ends in the corner";
    struct Case {
        wxPoint target;
        bool stayInDisplay;
        wxPoint expected;
    };
    // The largest corner is 1600 - 150 - 1 = 1449 by 1200 - 100 - 1 = 1099, which leaves the last
    // column and row free; so 1450 by 1100 is moved back by one pixel. The axes are treated
    // separately: (-500, 300) becomes (0, 300). Without the flag the same far position is kept.
    const std::vector<Case> cases = {
        {{300, 400}, true, {300, 400}},      {{1590, 1190}, true, {1449, 1099}},
        {{1450, 1100}, true, {1449, 1099}},  {{1449, 1099}, true, {1449, 1099}},
        {{-500, 300}, true, {0, 300}},       {{300, -20}, true, {300, 0}},
        {{1590, 1190}, false, {1590, 1190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << ", " << c.target.y);
        dialog->setPosition(c.target, c.stayInDisplay);
        EXPECT_TRUE(isAt(c.expected));
    }
}

TEST_F(PositionTest, TriggerOpensAlignedTogglesAndCloses) {
    ASSERT_TRUE(katest::showAndWait(mainFrame));
    KaButton* button = KaButton::createLabelButton(mainFrame, wxID_ANY, "menu", Theme::NO_THEME);
    button->SetSize(300, 200, 80, 30);
    button->enableToggleButton(true);
    // The trigger's rectangle is measured below and the popup is aligned to it, so the size has to
    // be settled first.
    ASSERT_TRUE(katest::waitFor([button] { return button->GetSize() == wxSize(80, 30); }));
    dialog->setTrigger(button, true, wxALIGN_RIGHT | wxALIGN_BOTTOM, wxBOTTOM);
    // setTrigger itself puts the button on the ignore list. Otherwise a click on it would count as
    // a click outside and compete with the toggling.
    EXPECT_EQ(dialog->getAutoCloseIgnoreList(), std::vector<wxWindow*>{button});
    const wxRect r = button->GetScreenRect();

    // The action is raised directly, without pointer input, so this test covers the trigger rules
    // alone, apart from the click rule.
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::showAndWait(dialog));
    // The same reckoning as for a plain rectangle: the popup's right edge meets the button's last
    // column and its top the button's last row, with 150 as the popup's width.
    EXPECT_TRUE(isAt(wxPoint(r.x + r.width - 1 - 150, r.y + r.height - 1)));
    EXPECT_TRUE(button->isSelected()) << "the toggle shows the open popup";

    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    // Checked without waiting, since closing by the trigger happens within the notification.
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(dialog->isCancelled()) << "the trigger closes with its close action";
    EXPECT_FALSE(button->isSelected());

    // Pressed again, it opens the popup again at the trigger, wherever the popup was moved.
    dialog->setPosition(wxPoint(700, 700), false);
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::showAndWait(dialog));
    EXPECT_TRUE(isAt(wxPoint(r.x + r.width - 1 - 150, r.y + r.height - 1)));
    EXPECT_TRUE(button->isSelected());
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    EXPECT_FALSE(dialog->IsShown());

    // A destroyed trigger leaves the dialog without trigger rules.
    button->Destroy();
    katest::processEvents();
    // The dialog notices that its trigger has been destroyed and holds no dangling pointer to it.
    EXPECT_EQ(dialog->getTrigger(), nullptr);
    dialog->setPosition(wxPoint(500, 500), false);
    // With the trigger gone, the stored position decides again; with it, the opening above went to
    // the button although a position had been set.
    dialog->open();
    ASSERT_TRUE(katest::showAndWait(dialog));
    EXPECT_TRUE(isAt(wxPoint(500, 500)));
}

TEST_F(PositionTest, ResolvesTheTopLevelParent) {
    // A child is resolved to the top-level window around it and a top-level window to itself. The
    // dialog's content panel gives the dialog, not the main window, although that is the dialog's
    // parent: the search ends at the first top-level window.
    EXPECT_EQ(KaDialogBase::resolveDialogParent(mainButton), mainFrame);
    EXPECT_EQ(KaDialogBase::resolveDialogParent(mainFrame), mainFrame);
    EXPECT_EQ(KaDialogBase::resolveDialogParent(dialog->getContentPanel()), dialog);
    // A top-level window whose native window does not exist owns nothing.
    auto* uncreated = new wxFrame;
    // The default constructor makes the object without a native window, so there is nothing that
    // could own a dialog. The object is deleted directly, as it never took part in event handling.
    EXPECT_EQ(KaDialogBase::resolveDialogParent(uncreated), nullptr);
    delete uncreated;
}

} // namespace

namespace {

/// A popup at (300, 300), 200 x 150, over the shown main window, with real pointer input.
class AutoCloseTest : public DialogTest {
protected:
    // The main window is shown at once because a popup whose parent is hidden closes by itself and
    // would spoil the checks of the other rules.
    AutoCloseTest() {
        mainFrame->Show();
        popup = new KaPopupWindow(mainFrame);
        popup->SetSize(200, 150);
    }
    ~AutoCloseTest() override {
        // Leaves nothing open for the next test. If closes are being counted, this one still
        // reaches onClose; the fixture's members are alive until this body has ended.
        popup->close();
        popup->Destroy();
    }
    void openPopup() {
        popup->open(wxPoint(300, 300));
        ASSERT_TRUE(katest::showAndWait(popup));
        // The tests aim at fixed screen points, so it is not enough that the popup is shown; it
        // must also have arrived at its place.
        ASSERT_TRUE(
            katest::waitFor([this] { return popup->GetScreenPosition() == wxPoint(300, 300); }));
    }
    void pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
        // The idle checks see the pointer at its new place.
        katest::processEvents();
    }
    /// Presses the left button at one point, drags to the other and releases it there; the
    /// idle checks run while it is down and after the release.
    void pressAndRelease(const wxPoint& down, const wxPoint& up) {
        pointAt(down);
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        // The press has to be seen while the button is still down. Without this turn the press and
        // the release could be handled together and the idle checks would miss the pressed state.
        katest::processEvents();
        pointAt(up);
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        // A second turn, because the idle checks may act one round after the release itself has
        // been handled.
        katest::processEvents();
    }
    /// From now on `closes` counts the popup's CLOSE actions.
    void countCloses() {
        // The connection is kept in a member; assigning a new one replaces the one before.
        closeConnection =
            popup->connectKaDialogAction(KaDialogAction::CLOSE, &AutoCloseTest::onClose, this);
    }
    SlotResult onClose(KaDialogActionSlotData) {
        ++closes;
        return SlotResult::NEXT_SLOT;
    }
    // The centre of the popup, which covers x 300 to 499 and y 300 to 449.
    const wxPoint inside{400, 375};
    // Outside both the popup and the main window, which ends at x 619 and y 519.
    const wxPoint outside{1000, 800};
    KaPopupWindow* popup;
    int closes = 0;
    ScopedHubConnection closeConnection;
};

TEST_F(AutoCloseTest, ClickRule) {
    // The button lies outside the popup, so without this entry a click on it would close the popup
    // like the first case.
    popup->addToIgnoreListForAutoClose(mainButton);
    const wxPoint ignored = centreOf(mainButton);
    struct Case {
        const char* name;
        wxPoint down;
        wxPoint up;
        bool closes;
    };
    // The place of the release decides, not that of the press: from outside to inside the popup
    // stays, from inside to outside it closes. A release on an ignored window counts as no click
    // outside.
    const std::vector<Case> cases = {
        {"press and release outside", outside, outside, true},
        {"press and release inside", inside, inside, false},
        {"press outside, release inside", outside, inside, false},
        {"press inside, release outside", inside, outside, true},
        {"press and release on an ignored window", ignored, ignored, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPopup();
        pressAndRelease(c.down, c.up);
        if (c.closes) {
            EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
            EXPECT_TRUE(popup->isCancelled()) << "closed with the auto-close action";
        } else {
            EXPECT_TRUE(popup->IsShown());
            // The next case opens the popup afresh, so it has to be closed by hand where the click
            // left it open.
            popup->close();
        }
    }
}

TEST_F(AutoCloseTest, ClickingTheTriggerTogglesThePopupOnce) {
    // A click on the trigger is no click outside: it closes the popup only through the trigger,
    // once, and does not open it again at once.
    KaButton* button = KaButton::createLabelButton(mainFrame, wxID_ANY, "menu", Theme::NO_THEME);
    // The button ends at y 130 inside the main window, well above the popup at 300, so the popup
    // does not cover it and real clicks reach it.
    button->SetSize(400, 100, 80, 30);
    popup->setTrigger(button, false);
    countCloses();
    ASSERT_TRUE(katest::waitFor([button] { return button->IsShownOnScreen(); }));
    const wxPoint onTrigger = centreOf(button);

    openPopup();
    // A click here could close the popup twice over, by the click rule and by the trigger, or
    // close it by the first and reopen it by the second. The checks below rule out both.
    pressAndRelease(onTrigger, onTrigger);
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
    // Further idle turns give an unwanted reopening time to happen before the check.
    katest::processEvents();
    katest::processEvents();
    EXPECT_FALSE(popup->IsShown()) << "not opened again by the same click";
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(popup->isCancelled()) << "the trigger's close action";

    // The next click on it opens the popup, and a click outside closes it again.
    pressAndRelease(onTrigger + wxPoint(10, 0), onTrigger + wxPoint(10, 0));
    EXPECT_TRUE(katest::waitFor([this] { return popup->IsShown(); }));
    // The opposite risk: the click that opened the popup lies outside it, and an idle check that
    // still saw this click could close it again.
    katest::processEvents();
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown()) << "not closed by the click that opened it";
    EXPECT_EQ(closes, 1);
    pressAndRelease(outside, outside);
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
    EXPECT_EQ(closes, 2);
}

TEST_F(AutoCloseTest, CtrlWOnTheTriggerClosesThePopup) {
    KaButton* button = KaButton::createLabelButton(mainFrame, wxID_ANY, "menu", Theme::NO_THEME);
    button->SetSize(400, 100, 80, 30);
    popup->setTrigger(button, false);
    popup->setCloseOnW(true);
    // A code of its own tells a close by Ctrl+W from one by the click rule, which reports a
    // cancel.
    popup->setDefaultCloseAction(7005);
    countCloses();
    openPopup();
    // Without a window manager the keyboard follows the pointer.
    struct Case {
        const char* name;
        wxWindow* focused;
        bool closes;
    };
    // The case that leaves the popup open comes first, because the popup is opened once for both.
    // The second shows that the trigger counts as part of the popup for this key although it
    // belongs to the main window.
    const std::vector<Case> cases = {
        {"another window of the main window", mainButton, false},
        {"the trigger", button, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(centreOf(c.focused));
        focus(c.focused);
        bool marker = false;
        // Kept in a variable because Unbind finds a function object by its address: the very
        // object given to Bind must be passed again.
        auto onChar = [&marker](wxKeyEvent& e) {
            if (e.GetKeyCode() == 'x')
                marker = true;
            e.Skip();
        };
        c.focused->Bind(wxEVT_CHAR, onChar);
        sim.Char('W', wxMOD_CONTROL);
        if (c.closes) {
            EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
            EXPECT_EQ(popup->getResult(), 7005) << "closed with its close action";
        } else {
            // A later key that arrives tells that Ctrl+W has been dispatched.
            sim.Char('x');
            ASSERT_TRUE(katest::waitFor([&marker] { return marker; }));
            EXPECT_TRUE(popup->IsShown());
        }
        // The handler refers to `marker`, which ends with this round of the loop, while the button
        // lives on.
        c.focused->Unbind(wxEVT_CHAR, onChar);
    }
    // Just the second case closed the popup, and it did so once.
    EXPECT_EQ(closes, 1);
}

TEST_F(AutoCloseTest, AnOpenChildDialogKeepsThePopupOpen) {
    openPopup();
    // The popup is the parent, which makes this frame one of its child dialogs.
    auto* child = new KaFrame(popup, wxID_ANY, "child");
    child->SetSize(100, 80);
    child->open(wxPoint(700, 100));
    ASSERT_TRUE(katest::showAndWait(child));
    EXPECT_TRUE(popup->isChildOpen());
    // The point lies outside the child too, so the popup stays because a child is open and not
    // because the click hit the child.
    pressAndRelease(outside, outside);
    EXPECT_TRUE(popup->IsShown());
    child->close();
    EXPECT_FALSE(popup->isChildOpen());
    // The same click as before now closes the popup; the child's closing was the only change in
    // between.
    pressAndRelease(outside, outside);
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
    child->Destroy();
}

TEST_F(AutoCloseTest, DelayedCloseIsCancelledByReopeningAndByClosing) {
    // The second argument asks for the delay: a click outside then marks the close as pending and
    // a timer carries it out.
    popup->setAutoCloseOnClick(true, true);
    countCloses();

    openPopup();
    pressAndRelease(outside, outside);
    EXPECT_TRUE(popup->IsShown()) << "the close waits for the delay";
    EXPECT_TRUE(popup->isDelayedClosePending());
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
    EXPECT_EQ(closes, 1);

    openPopup();
    pressAndRelease(outside, outside);
    ASSERT_TRUE(popup->isDelayedClosePending());
    // The popup is still shown, so this call raises it and does not start a new showing. It drops
    // the pending close all the same.
    popup->open();
    EXPECT_FALSE(popup->isDelayedClosePending()) << "reopening drops the pending close";
    EXPECT_TRUE(popup->IsShown());

    pressAndRelease(outside, outside);
    ASSERT_TRUE(popup->isDelayedClosePending());
    popup->ok();
    EXPECT_FALSE(popup->isDelayedClosePending()) << "a close stops the pending one";
    // The first round made it 1, the reopened popup added nothing, and ok() made it 2. isOk() then
    // shows that the result is that of ok() and not the pending cancel.
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(popup->isOk());
}

// A click outside that hides the popup by its work (a close button beside it) belongs to that
// showing: the next showing, made after the release, stays open, with either click rule.
TEST_F(AutoCloseTest, TheClickThatHidThePopupDoesNotCloseItsNextShowing) {
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "delayed" : "at once");
        // Both click rules are tried, because a leftover click could close the next showing at
        // once or leave a delayed close pending for it.
        popup->setAutoCloseOnClick(true, delayed);
        openPopup();
        pointAt(outside);
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        // Stands for the work of the click: the popup is hidden while the button is still down, so
        // the release comes when no popup is open.
        popup->ok();
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        openPopup();
        katest::processEvents();
        // If a close had been left pending, its timer would run out during this wait, and the
        // checks below would find the popup closed.
        ASSERT_TRUE(katest::waitFor([this] { return !popup->isDelayedClosePending(); }));
        katest::processEvents();
        EXPECT_TRUE(popup->IsShown());
        EXPECT_TRUE(popup->isOpen());
        popup->close();
    }
}

TEST_F(AutoCloseTest, MouseLeaveMarginScalesWithTheDensity) {
    popup->setAutoCloseOnClick(false);
    popup->setAutoCloseOnMove(true);
    struct Case {
        double factor;
        int margin;
    };
    // The margin grows with the factor: 40 at 1.0 and 40 * 2 = 80 at 2.0.
    for (const Case& c : std::vector<Case>{{1.0, 40}, {2.0, 80}}) {
        SCOPED_TRACE(c.factor);
        popup->scale(c.factor, ElementStyle::normal);
        EXPECT_EQ(popup->getAutoCloseMargin(), c.margin);
        // The pointer goes inside before the opening, because leaving takes a pointer that has
        // been within the popup.
        pointAt(inside);
        openPopup();
        // The window may have been resized by the scaling: measure it now.
        const wxRect r = popup->GetScreenRect();
        // With the popup's left edge at 300, the pointer goes to 260 for a margin of 40 and to 220
        // for one of 80. The edge itself still belongs to the margin; one pixel further, at 259 or
        // 219, closes.
        pointAt(wxPoint(r.x - c.margin, r.y + 10));
        EXPECT_TRUE(popup->IsShown()) << "on the margin's edge";
        pointAt(wxPoint(r.x - c.margin - 1, r.y + 10));
        EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
        EXPECT_TRUE(popup->isCancelled());
    }
}

TEST_F(AutoCloseTest, OnlyThePointerMovingAwayClosesAPopupThatClosesOnLeaving) {
    popup->setAutoCloseOnClick(false);
    popup->setAutoCloseOnMove(true);
    // Away from both points, margin included: a window manager may report a newly mapped
    // window elsewhere (the screen's corner) for a moment before it lands where it was asked.
    const wxPoint elsewhere(700, 20);
    // `displaced` moves the popup away from under a resting pointer and back again, which looks
    // like leaving if only the pointer's relation to the window is compared.
    struct Case {
        const char* name;
        wxPoint restingAt;
        bool displaced;
    };
    const Case cases[] = {
        {"opened away from the resting pointer", outside, false},
        {"reported elsewhere for a moment under the resting pointer", inside, true},
    };
    // The popup is on the display: its background fills its middle.
    auto popupShows = [this] {
        // Reads the pixels from the screen rather than asking the window. With a client area of
        // 200 x 150, the middle is 160 x 110, and all its 17,600 pixels must be near the
        // background colour. The border and whatever lies at the edges are left out.
        return katest::waitForScreen(popup, [this](const wxImage& image) {
            const wxRect middle(wxPoint(20, 20), popup->GetClientSize() - wxSize(40, 40));
            return katest::countNear(image, middle, KaDialogBase::DIALOG_BG_CLR, 6) ==
                   middle.width * middle.height;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(c.restingAt);
        openPopup();
        if (c.displaced) {
            popup->Move(elsewhere);
            ASSERT_TRUE(katest::waitFor([&] { return popup->GetScreenPosition() == elsewhere; }));
            // Gives the idle checks a turn while the pointer is outside the moved window, the
            // moment at which a wrong close would happen.
            katest::processEvents();
            ASSERT_TRUE(popup->IsShown()) << "the pointer did not move";
            popup->Move(wxPoint(300, 300));
            ASSERT_TRUE(katest::waitFor(
                [this] { return popup->GetScreenPosition() == wxPoint(300, 300); }));
        }
        katest::processEvents();
        ASSERT_TRUE(popup->IsShown()) << "the user has not left it";
        EXPECT_TRUE(popupShows());
        // Now the pointer is inside by its own position, so the next move is a real leaving. In
        // the first case this is the first time it enters the popup.
        pointAt(inside);
        EXPECT_TRUE(popup->IsShown());
        pointAt(outside);
        EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }))
            << "leaving it from inside closes it";
        EXPECT_TRUE(popup->isCancelled());
    }
}

TEST_F(AutoCloseTest, CancelAllSkipsIgnoredDialogs) {
    auto* pinBoard = new KaFrame(mainFrame, wxID_ANY, "pinned");
    auto* other = new KaFrame(mainFrame, wxID_ANY, "other");
    // The list is reached through a static call, so it belongs to the program and not to one
    // dialog.
    KaDialogBase::addToIgnoreListForCancelAll(pinBoard);
    popup->open(wxPoint(300, 300));
    pinBoard->open(wxPoint(700, 100));
    other->open(wxPoint(700, 400));
    // The dialogs are closed within the call; the checks right after it do not process events or
    // wait.
    KaDialogBase::cancelAllDialogs();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(other->IsShown());
    EXPECT_TRUE(popup->isCancelled());
    EXPECT_TRUE(other->isCancelled());
    EXPECT_TRUE(pinBoard->IsShown());
    pinBoard->close();
    pinBoard->Destroy();
    other->Destroy();
}

TEST_F(AutoCloseTest, ACloseRequestOfTheMainWindowClosesItsDialogs) {
    // The main window is a dialog event provider, as the program's main frame is.
    struct ProviderFrame : public wxFrame, public KaDialogEventProvider {
        ProviderFrame()
            : wxFrame(nullptr, wxID_ANY, "provider", wxPoint(20, 20), wxSize(300, 200)) {}
    };
    auto* provider = new ProviderFrame;
    // The veto, and the missing Skip(), keep the provider from being destroyed by the request. The
    // owned dialog must therefore close because of the request itself and not because its parent
    // goes away.
    provider->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) { e.Veto(); });
    auto* frame = new KaFrame(provider, wxID_ANY, "owned");
    frame->setDefaultCloseAction(7003);
    // The control: a dialog open at the same time whose parent is a different window, which must
    // not react to the provider's request.
    auto* unrelated = new KaFrame(mainFrame, wxID_ANY, "unrelated");
    ASSERT_TRUE(katest::showAndWait(provider));
    frame->open(wxPoint(500, 100));
    unrelated->open(wxPoint(500, 400));
    ASSERT_TRUE(katest::showAndWait(frame));
    ASSERT_TRUE(katest::showAndWait(unrelated));
    provider->Close(false);
    EXPECT_TRUE(katest::waitFor([frame] { return !frame->IsShown(); }));
    // The code 7003 was set through the default close action, so the closing follows that setting
    // when no other is given.
    EXPECT_EQ(frame->getResult(), 7003) << "closed with its own auto-close action";
    EXPECT_TRUE(unrelated->IsShown()) << "a dialog of another window stays";
    unrelated->close();
    unrelated->Destroy();
    frame->Destroy();
    provider->Destroy();
}

} // namespace

namespace {

TEST_F(AutoCloseTest, LockAndSkipSuspendTheClickRule) {
    openPopup();
    {
        // Works by scope: the rule is suspended while this object lives and is back after the
        // closing brace. The popup is found by its window id.
        LockAutoCloseOnClick lock(popup->GetId());
        EXPECT_EQ(lock.findDialogBase(popup->GetId()), popup);
        pressAndRelease(outside, outside);
        EXPECT_TRUE(popup->IsShown()) << "locked";
    }
    // Unlike the lock this is used up by one click: the first click after it leaves the popup open
    // and the second closes it.
    popup->setSkipNextAutoCloseOnClick(true);
    pressAndRelease(outside, outside);
    EXPECT_TRUE(popup->IsShown()) << "one click is skipped";
    pressAndRelease(outside, outside);
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); })) << "the next one closes";

    // An id that finds no dialog does nothing.
    LockAutoCloseOnClick none(mainFrame->GetId());
    // The main window is a window but no dialog, so the lookup gives null.
    EXPECT_EQ(none.findDialogBase(mainFrame->GetId()), nullptr);
}

} // namespace

namespace {

TEST_F(DialogTest, FactoriesBuildOnTheContentPanel) {
    auto* frame = new KaFrame(mainFrame, wxID_ANY, "factories");
    KaButton* button = frame->createButton(wxID_OK, "OK", Theme::NO_THEME);
    KaTextCtrl* field = frame->createTextCtrl(4711);
    KaExtendedLabel* caption = frame->createCaptionLabel("Caption");
    // The type is spelled out because the three controls have different classes; the list holds
    // them as their common base.
    for (wxWindow* window : std::vector<wxWindow*>{button, field, caption})
        EXPECT_EQ(window->GetParent(), frame->getContentPanel());
    EXPECT_EQ(field->GetId(), 4711);
    EXPECT_TRUE(frame->isDragArea(caption)) << "the dialog moves by its caption";
    // Areas are the panel and the caption. The button is none, although it sits on the same panel
    // as the caption.
    EXPECT_TRUE(frame->isDragArea(frame->getContentPanel()));
    EXPECT_FALSE(frame->isDragArea(button));
    frame->Destroy();
    katest::processEvents();
}

} // namespace

namespace {

/// A 200 x 150 frame at (300, 300) dragged with the real pointer.
class MoveTest : public PositionTest {
protected:
    // Replaces the 150 x 100 of the base fixture, so the limits in these tests are larger by the
    // difference than the window's and smaller for its corner: 1399 by 1049.
    MoveTest() { dialog->SetSize(200, 150); }
    // Runs before the destructors of the base classes, so the button is released while the dialog
    // still exists. The pointer state belongs to the display and would carry over to the next
    // test.
    ~MoveTest() override {
        // A failed step must not leave the button down for the tests after it.
        if (wxGetMouseState().LeftIsDown())
            release();
    }
    void openAt(const wxPoint& position) {
        dialog->open(position);
        ASSERT_TRUE(katest::showAndWait(dialog));
        // The dragging results are worked out from the starting place, so the frame must have
        // arrived there.
        ASSERT_TRUE(isAt(position));
    }
    void pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
    }
    void press() {
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        // Lets the dialog handle the press, so a drag can begin before the pointer moves on.
        katest::processEvents();
    }
    void release() {
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    }
};

TEST_F(MoveTest, DragAreaMovesTheDialogWithinTheWorkArea) {
    dialog->setMoveable(true);
    openAt(wxPoint(300, 300));
    // With the frame at (300, 300), the grab point is (50, 50) from its corner, and that offset
    // gives the expected positions below.
    pointAt(wxPoint(350, 350));
    press();
    ASSERT_TRUE(katest::waitFor([this] { return dialog->isBeingDragged(); }));
    EXPECT_TRUE(dialog->HasCapture());
    struct Case {
        wxPoint pointer;
        wxPoint expected;
    };
    // The grab point stays under the pointer; with the default, the dialog stays in the work
    // area, leaving its last column and row free.
    const std::vector<Case> cases = {
        {{450, 420}, {400, 370}},
        {{1590, 1190}, {1399, 1049}},
        {{20, 30}, {0, 0}},
        {{700, 500}, {650, 450}},
    };
    // The second target would be (1540, 1140) and is held at 1600 - 200 - 1 = 1399 by 1200 - 150 -
    // 1 = 1049; the third would be (-30, -20) and ends at (0, 0). The last lands at 700 - 50 = 650
    // and 500 - 50 = 450, so the offset is not lost by having been held at the edges before.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x << ", " << c.pointer.y);
        pointAt(c.pointer);
        EXPECT_TRUE(isAt(c.expected));
    }
    release();
    EXPECT_TRUE(katest::waitFor([this] { return !dialog->isBeingDragged(); }));
    EXPECT_FALSE(dialog->HasCapture());
    pointAt(wxPoint(900, 900));
    EXPECT_TRUE(isAt(wxPoint(650, 450))) << "after the release the pointer moves alone";

    // Without staying in the display the dialog goes where the pointer takes it. (The press
    // lies elsewhere in the panel than the last, or the toolkit would see a double click.)
    dialog->setStayInDisplayWhileMoving(false);
    pointAt(wxPoint(720, 520));
    press();
    ASSERT_TRUE(katest::waitFor([this] { return dialog->isBeingDragged(); }));
    pointAt(wxPoint(1590, 1190));
    // The frame was at (650, 450) and grabbed at (720, 520), an offset of (70, 70): 1590 - 70 =
    // 1520 and 1190 - 70 = 1120, partly off the screen.
    EXPECT_TRUE(isAt(wxPoint(1520, 1120)));
    release();
}

TEST_F(MoveTest, OnlyAMoveableDialogIsDraggedAndALostCaptureEndsTheDrag) {
    openAt(wxPoint(300, 300));
    pointAt(wxPoint(350, 350));
    press();
    // The same movement that drags a moveable frame; without the setting the press does not start
    // a drag and the position stays.
    pointAt(wxPoint(450, 450));
    release();
    EXPECT_FALSE(dialog->isBeingDragged());
    EXPECT_TRUE(isAt(wxPoint(300, 300))) << "not moveable";

    dialog->setMoveable(true);
    pointAt(wxPoint(360, 370));
    press();
    ASSERT_TRUE(katest::waitFor([this] { return dialog->isBeingDragged(); }));
    pointAt(wxPoint(410, 380));
    // The offset is (60, 70), so (410, 380) puts the corner at (350, 310).
    EXPECT_TRUE(isAt(wxPoint(350, 310)));
    // Another window takes the pointer, as the toolkit tells it.
    wxMouseCaptureLostEvent lost(dialog->GetId());
    // The event is built by hand and handled within ProcessEvent, so the check that follows needs
    // no wait.
    lost.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(dialog->isBeingDragged());
    // The real button is still down here. A drag judged by the button alone would go on; this one
    // is over once the capture is lost.
    pointAt(wxPoint(600, 500));
    EXPECT_TRUE(isAt(wxPoint(350, 310))) << "the drag has ended";
    release();

    // Closing the dialog in the middle of a drag ends it too.
    pointAt(wxPoint(420, 380));
    // A new press inside the frame, which now stands at (350, 310), starts a drag again, so the
    // lost capture has left nothing behind that blocks the next one.
    press();
    ASSERT_TRUE(katest::waitFor([this] { return dialog->isBeingDragged(); }));
    // Closing must also give back the mouse capture: a hidden window that kept it would go on
    // receiving the pointer input.
    dialog->close();
    EXPECT_FALSE(dialog->isBeingDragged());
    EXPECT_FALSE(dialog->HasCapture());
    release();
}

TEST_F(AutoCloseTest, DraggingAPopupByItsAreaDoesNotCloseIt) {
    popup->setMoveable(true);
    openPopup();
    pointAt(inside);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([this] { return popup->isBeingDragged(); }));
    // The popup follows by the same amount, from (300, 300) to (600, 500), so the pointer stays
    // over it and the release is no click outside.
    pointAt(inside + wxPoint(300, 200));
    ASSERT_TRUE(katest::waitFor(
        [this] { return popup->GetScreenPosition() == wxPoint(300, 300) + wxPoint(300, 200); }));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([this] { return !popup->isBeingDragged(); }));
    // Two idle turns after the drag, in which a wrongly recognised click outside would close the
    // popup.
    katest::processEvents();
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown()) << "the pointer never left the popup";
}

TEST_F(AutoCloseTest, DraggingADialogLetsAnotherPopupCloseOnTheNextIdle) {
    // A frame dragged by its area while a popup is open: the popup saw the press outside
    // itself; the release that ends the drag is skipped by every dialog, and the popup closes
    // at a later idle, with the button up and the pointer still outside it.
    auto* dragged = new KaFrame(mainFrame, wxID_ANY, "dragged");
    dragged->SetSize(200, 150);
    dragged->setMoveable(true);
    // The frame gets the click rule too; only then does its staying open say something about the
    // rule.
    dragged->setAutoCloseOnClick(true);
    dragged->open(wxPoint(800, 300));
    ASSERT_TRUE(katest::showAndWait(dragged));
    ASSERT_TRUE(
        katest::waitFor([dragged] { return dragged->GetScreenPosition() == wxPoint(800, 300); }));
    openPopup();
    int draggedCloses = 0;
    // A connection needs an object and a method, so the count is wrapped in this small type. It
    // holds a reference, which lets the test read the count directly.
    struct Counter {
        int& count;
        SlotResult onClose(KaDialogActionSlotData) {
            ++count;
            return SlotResult::NEXT_SLOT;
        }
    } counter{draggedCloses};
    // Declared after `counter` and therefore destroyed before it, so the connection does not
    // outlast the object it calls.
    const ScopedHubConnection draggedClose =
        dragged->connectKaDialogAction(KaDialogAction::CLOSE, &Counter::onClose, &counter);
    countCloses();

    // Grabs the frame at (100, 100) from its corner at (800, 300). The popup ends at x 499, so the
    // press is outside it. Moving to (1000, 500) brings the frame to (900, 400).
    pointAt(wxPoint(900, 400));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([dragged] { return dragged->isBeingDragged(); }));
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown()) << "a press outside does not close by itself";
    pointAt(wxPoint(1000, 500));
    ASSERT_TRUE(
        katest::waitFor([dragged] { return dragged->GetScreenPosition() == wxPoint(900, 400); }));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([dragged] { return !dragged->isBeingDragged(); }));
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }))
        << "the popup closes once the skipped release has passed";
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(popup->isCancelled());
    katest::processEvents();
    katest::processEvents();
    EXPECT_TRUE(dragged->IsShown()) << "the dragged frame had the pointer inside throughout";
    // Counted before the frame is closed by hand just below, which would add one.
    EXPECT_EQ(draggedCloses, 0);
    dragged->close();
    dragged->Destroy();
}

} // namespace

namespace {

/// Content of 1,000 pixels seen through 100.
struct ScrolledArea : public Scrollable {
    // The view is smaller than the content, which leaves the bar something to scroll: 1000 - 100 =
    // 900 pixels.
    wxSize getScrollViewSize() override { return wxSize(100, 100); }
    wxSize getScrollSize() override { return wxSize(100, 1000); }
    // Nothing has to move; the test needs the bars' events and not a visible effect.
    void scroll(int) override {}
};

TEST_F(AutoCloseTest, ScrollBarsCloseByTheSwitchOrByTheList) {
    ScrolledArea area;
    // Both bars are put at the same place. That does no harm as they are moved by calls and not by
    // the pointer.
    auto makeBar = [this, &area] {
        auto* bar = new ScrollBar(mainFrame, wxID_ANY, wxPoint(500, 20), wxSize(24, 200));
        bar->setScrollObject(&area, true);
        return bar;
    };
    ScrollBar* anyBar = makeBar();
    ScrollBar* listedBar = makeBar();
    auto* nativeBar =
        new wxScrollBar(mainFrame, wxID_ANY, wxPoint(540, 20), wxSize(16, 200), wxSB_VERTICAL);
    popup->setAutoCloseOnClick(false);
    popup->addAutoCloseOnScrollBar(listedBar);
    popup->addAutoCloseOnScrollBar(listedBar);
    int position = 0;
    // The position grows by 50 with each call, whichever bar is used, so each call is a real
    // change. Four calls reach 200, well below the 900 available.
    auto scroll = [&position](ScrollBar* bar) { bar->setScrollPosition(position += 50, 1); };
    // A scroll event that is not a program scroll bar's.
    auto scrollNative = [nativeBar] {
        wxScrollEvent event(wxEVT_SCROLLBAR, nativeBar->GetId(), 10, wxVERTICAL);
        // Event and sender are set by hand to look like a scroll of this bar. As a command event
        // it travels up to the parent windows.
        event.SetEventObject(nativeBar);
        nativeBar->GetEventHandler()->ProcessEvent(event);
    };
    struct Case {
        const char* name;
        bool onScroll;
        std::function<void()> action;
        bool closes;
    };
    // The switch covers the program's scroll bars as a whole, the list single bars. A listed bar
    // closes the popup even with the switch off, and a native bar does not close it even with the
    // switch on.
    const std::vector<Case> cases = {
        {"any bar, switch on", true, [&] { scroll(anyBar); }, true},
        {"any bar, switch off", false, [&] { scroll(anyBar); }, false},
        {"listed bar, switch off", false, [&] { scroll(listedBar); }, true},
        {"another kind of scroll bar", true, scrollNative, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the opening, so each showing starts with the rule of its case.
        popup->setAutoCloseOnScroll(c.onScroll);
        openPopup();
        c.action();
        if (c.closes) {
            EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
            EXPECT_TRUE(popup->isCancelled());
        } else {
            // The scroll event has been handled once the bar's position is delivered.
            katest::processEvents();
            EXPECT_TRUE(popup->IsShown());
            popup->close();
        }
    }

    // A listed bar destroyed before the next showing is skipped, and dropped on removal.
    popup->setAutoCloseOnScroll(false);
    listedBar->Destroy();
    katest::processEvents();
    openPopup();
    scroll(anyBar);
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown());
    // This bar was never on the list, and the one that was is destroyed. The removal has to cope
    // with both.
    popup->removeAutoCloseOnScrollBar(anyBar);
    popup->close();
}

TEST_F(AutoCloseTest, TheDelayTimerSkipsAHiddenDialog) {
    popup->setAutoCloseOnClick(true, true);
    countCloses();
    openPopup();
    pressAndRelease(outside, outside);
    ASSERT_TRUE(popup->isDelayedClosePending());
    // Hidden by other means than a close: the pending close finds nothing to close.
    popup->Hide();
    // The pending state ends when the timer has run, although the popup was not closed, so it does
    // not remain set for a later showing.
    EXPECT_TRUE(katest::waitFor([this] { return !popup->isDelayedClosePending(); }));
    katest::processEvents();
    // A close would have sent CLOSE and stored a result; neither has happened, so the hidden popup
    // was left alone.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(popup->getResult(), KaDialogBase::NO_RESULT) << "nothing has closed it";
}

TEST_F(DialogTest, CtrlWClosesEveryShellThatAsksForIt) {
    // A popup over a hidden window would close at once.
    ASSERT_TRUE(katest::showAndWait(mainFrame));
    auto* dialog = new LoggedDialog(wxID_ANY, "dialog");
    auto* popupShell = new Logged<KaPopupWindow>(mainFrame);
    // `base` and `window` point to the same object through two unrelated base classes, one for the
    // dialog calls and one for the toolkit's.
    struct Case {
        const char* name;
        KaDialogBase* base;
        wxWindow* window;
        wxWindow* focusTarget;
    };
    const std::vector<Case> cases = {
        {"border-less dialog", dialog, dialog, dialog->button},
        {"popup", popupShell, popupShell, popupShell->button},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.base->setCloseOnW(true);
        // A code of its own, so the result shows that the key used the default close action.
        c.base->setDefaultCloseAction(7004);
        c.base->open(wxPoint(200, 200));
        ASSERT_TRUE(katest::showAndWait(c.window));
        // Without a window manager the keyboard follows the pointer.
        const wxPoint target = centreOf(c.focusTarget);
        sim.MouseMove(target);
        ASSERT_TRUE(katest::waitFor([target] { return wxGetMousePosition() == target; }));
        focus(c.focusTarget);
        sim.Char('W', wxMOD_CONTROL);
        EXPECT_TRUE(katest::waitFor([&c] { return !c.base->isOpen(); }));
        EXPECT_EQ(c.base->getResult(), 7004) << "closed with its close action";
        EXPECT_FALSE(c.window->IsShown());
    }
    dialog->Destroy();
    popupShell->Destroy();
    katest::processEvents();
}

/// A main window that counts as a parent of its dialogs, with a popup on it.
class ParentRuleTest : public DialogTest {
protected:
    struct ProviderFrame : public wxFrame, public KaDialogEventProvider {
        ProviderFrame()
            : wxFrame(nullptr, wxID_ANY, "provider", wxPoint(20, 20), wxSize(300, 200)) {}
    };
    // The click rule is off, so a popup that closes in these tests was closed by a change of its
    // parent. The provider is not shown here; the tests do it before they open the popup.
    ParentRuleTest() {
        provider = new ProviderFrame;
        popup = new KaPopupWindow(provider);
        popup->SetSize(150, 100);
        popup->setAutoCloseOnClick(false);
    }
    // The popup goes before the provider, its parent. The events are processed while this
    // fixture's members still exist.
    ~ParentRuleTest() override {
        popup->Destroy();
        provider->Destroy();
        katest::processEvents();
    }
    void openPopup() {
        popup->open(wxPoint(600, 400));
        ASSERT_TRUE(katest::showAndWait(popup));
    }
    ProviderFrame* provider;
    KaPopupWindow* popup;
};

TEST_F(ParentRuleTest, ParentMoveResizeAndMinimiseClose) {
    ASSERT_TRUE(katest::showAndWait(provider));
    struct Case {
        const char* name;
        std::function<void()> action;
    };
    // Shared by the first two actions so that each sets a new geometry: the move goes to x 40 + 10
    // = 50 and the resize to a width of 320 + 20 = 340. An unchanged place or size would raise no
    // event and close nothing.
    int step = 0;
    const std::vector<Case> cases = {
        {"move", [&] { provider->Move(40 + 10 * ++step, 30); }},
        {"resize", [&] { provider->SetSize(320 + 10 * ++step, 220); }},
        {"minimise",
         [&] {
             // Without a window manager nothing is minimised: the toolkit's event is sent as
             // the window would get it.
             wxIconizeEvent event(provider->GetId(), true);
             event.SetEventObject(provider);
             // Handled synchronously by the provider, so the popup gets word of it as from a real
             // minimising.
             provider->GetEventHandler()->ProcessEvent(event);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPopup();
        c.action();
        EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
        EXPECT_TRUE(popup->isCancelled());
    }
    // Switched off, the parent's changes leave the popup alone; another window's always do.
    popup->setAutoCloseOnParentMoveOrResize(false);
    openPopup();
    provider->Move(90, 30);
    mainFrame->Show();
    mainFrame->Move(60, 60);
    // Waits for the move to have really happened; otherwise the popup might be found open just
    // because the event was still on its way.
    EXPECT_TRUE(katest::waitFor([this] { return provider->GetPosition() == wxPoint(90, 30); }));
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown());
    popup->close();
}

TEST_F(ParentRuleTest, AHiddenParentClosesThePopup) {
    ASSERT_TRUE(katest::showAndWait(provider));
    openPopup();
    // The popup is its own top-level window and is not hidden with the parent by this fixture, so
    // its closing and the cancel result come from the rule.
    provider->Hide();
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
    EXPECT_TRUE(popup->isCancelled());
    // Switched off, a popup of a hidden parent stays.
    popup->setAutoCloseOnHiddenHierarchy(false);
    // Opened while the provider is still hidden, which would close it at once with the rule
    // switched on.
    openPopup();
    katest::processEvents();
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown());
    popup->close();
}

} // namespace
