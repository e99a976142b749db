#pragma once

// A main window, a handler that records the commands of menus, and real or synthetic input
// for the menu popups' tests.

#include "dialogs/KaMenuPopup.h"
#include "gui/MainWindowLocks.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <optional>
#include <vector>

namespace menutest {

/// Receives the menu's commands and notes, for each, whether the menu was still shown.
class CommandRecorder : public wxEvtHandler {
public:
    CommandRecorder() {
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            strings.push_back(event.GetString());
            menuShownWhenHandled.push_back(menu && menu->IsShown());
        });
    }
    wxWindow* menu = nullptr;
    std::vector<int> ids;
    std::vector<wxString> strings;
    std::vector<bool> menuShownWhenHandled;
};

/// A shown main window locked through the program's lock list; the menu under test is made by
/// the derived fixture and opened at a fixed place on a display without window manager.
class MenuFixture : public ::testing::Test {
protected:
    MenuFixture() {
        mainFrame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(600, 500));
        locks.setMainWindow(mainFrame);
        previousLock = MainWindowLock::install(&locks);
        katest::eventFilter().setMainWindowLock(&locks);
        mainFrame->Show();
    }
    ~MenuFixture() override {
        if (menu) {
            menu->close();
            menu->Destroy();
        }
        katest::eventFilter().setMainWindowLock(nullptr);
        MainWindowLock::install(previousLock);
        mainFrame->Destroy();
        katest::processEvents();
    }
    void setMenu(KaMenuPopup* value) {
        menu = value;
        recorder.menu = value;
    }
    void openMenu() {
        menu->open(wxPoint(200, 150));
        ASSERT_TRUE(katest::showAndWait(menu));
        katest::processEvents();
    }
    void press(int keyCode, bool shift = false) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = keyCode;
        event.SetShiftDown(shift);
        event.SetEventObject(menu);
        menu->ProcessWindowEvent(event);
    }
    Painted* focused() const { return menu->getOptionPanel()->getFocusedPainted(); }
    /// The screen rectangle of an entry as the open list shows it.
    std::optional<wxRect> screenRectOf(const Painted* entry) const {
        KaOptionCanvas* canvas = menu->getOptionPanel()->getCanvas();
        std::vector<PaintedScope> scopes;
        canvas->getSizer()->collect(scopes);
        for (const PaintedScope& scope : scopes)
            if (scope.getReference().getPainted() == entry && scope.getId() == FULL_SCOPE_ID)
                return wxRect(canvas->virtualToScreenPos(scope.getRect().GetPosition()),
                              scope.getRect().GetSize());
        return std::nullopt;
    }
    /// Clicks the centre of an entry of the open list with the real pointer.
    void clickOn(const Painted* entry) {
        const std::optional<wxRect> rect = screenRectOf(entry);
        ASSERT_TRUE(rect) << "the entry is not in the list";
        clickAt(rect->GetPosition() + wxPoint(rect->width / 2, rect->height / 2));
    }
    void clickAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    }
    /// Waits for the first command and lets the loop run on, so that a second one would show.
    ::testing::AssertionResult waitForCommands() {
        if (!katest::waitFor([this] { return !recorder.ids.empty(); }))
            return ::testing::AssertionFailure() << "no command arrived";
        katest::processEvents();
        katest::processEvents();
        return ::testing::AssertionSuccess();
    }

    wxFrame* mainFrame;
    MainWindowLocks locks;
    MainWindowLock* previousLock = nullptr;
    CommandRecorder recorder;
    KaMenuPopup* menu = nullptr;
    wxUIActionSimulator sim;
};

} // namespace menutest
