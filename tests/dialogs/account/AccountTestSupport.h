#pragma once

// Shared pieces of the account dialog tests: English texts and a user preference store per
// test, a main window, real keys and clicks, and blocking openings driven by actions scheduled
// before them (each guarded by a watchdog).

#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"

#include "common/dialog_watchdog.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/test_env.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace accttest {

/// The main window is a dialog event provider, as the program's main frame is.
struct MainWindow : public wxFrame, public KaDialogEventProvider {
    MainWindow() : wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(700, 600)) {}
};

class AccountDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/");
        main = new MainWindow;
        ASSERT_TRUE(katest::showAndWait(main));
    }
    void TearDown() override {
        main->Destroy();
        katest::processEvents();
        // A field that loses the focus while its window goes starts one more policy check;
        // its worker ends here, not after the test.
        PasswordPolicyCheck::joinWorkers();
        delete mainPrefs;
        mainPrefs = nullptr;
    }

    /// Opens the dialog with `open` and runs the actions once it is shown; an action that
    /// failed fatally closes the dialog so that the test goes on. The close code.
    int openAndRun(KaDialogBase* dialog, const std::function<int()>& open,
                   const std::function<void()>& actions) {
        wxTheApp->CallAfter([this, dialog, actions] {
            ASSERT_TRUE(katest::showAndWait(dialog->getDialogWindow()));
            actions();
            if (::testing::Test::HasFatalFailure() && dialog->isOpen())
                dialog->close(-98);
        });
        katest::DialogWatchdog watchdog;
        const int code = open();
        EXPECT_FALSE(watchdog.fired);
        return code;
    }

    /// Gives the window the keyboard focus, waiting for the display.
    void focus(wxWindow* window) {
        window->SetFocus();
        if (katest::waitFor([window] { return wxWindow::FindFocus() == window; },
                            std::chrono::seconds(1)))
            return;
        katest::clickAt(sim, katest::centreOf(window));
        ASSERT_TRUE(katest::waitFor([window] { return wxWindow::FindFocus() == window; }));
    }
    /// Selects the field's text and types the text with real keys.
    void typeInto(KaTextCtrl* field, const std::string& text) {
        focus(field->textCtrl);
        field->textCtrl->SelectAll();
        const wxString expected = wxString::FromUTF8(text);
        sim.Text(text.c_str());
        ASSERT_TRUE(katest::waitFor([field, expected] { return field->GetValue() == expected; }))
            << field->GetValue();
    }
    /// Types the text behind the field's text, with real keys.
    void append(KaTextCtrl* field, const std::string& text) {
        focus(field->textCtrl);
        field->textCtrl->SetInsertionPointEnd();
        const wxString expected = field->GetValue() + wxString::FromUTF8(text);
        sim.Text(text.c_str());
        ASSERT_TRUE(katest::waitFor([field, expected] { return field->GetValue() == expected; }));
    }
    void pressEnterIn(KaTextCtrl* field) {
        focus(field->textCtrl);
        sim.Char(WXK_RETURN);
    }
    void click(wxWindow* window) {
        ASSERT_TRUE(katest::waitUntilDrawn(window));
        katest::clickAt(sim, katest::centreOf(window));
    }
    void pressEscapeIn(wxWindow* window) {
        focus(window);
        sim.Char(WXK_ESCAPE);
    }
    /// What the display shows of the dialog once the event loop has gone idle, read from the X
    /// server as it is (no window is made to repaint), into artifactDir()/<name>.png.
    static void screenshot(wxWindow* dialog, const std::string& name) {
        // Bounded: a test's polling timer (a message box answerer) keeps the loop busy.
        katest::waitForIdle(std::chrono::seconds(3));
        EXPECT_TRUE(katest::screenImage(dialog).SaveFile(
            (katest::artifactDir() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }
    /// Runs the trigger, which shows a message box; the box's first text, answered with OK.
    wxString messageBoxOf(const std::function<void()>& trigger) {
        katest::MessageBoxAnswerer answerer;
        trigger();
        EXPECT_TRUE(katest::waitFor([&answerer] { return !answerer.texts.empty(); }));
        katest::processEvents();
        return answerer.texts.empty() ? wxString() : answerer.texts.front();
    }

    katest::EnglishTexts texts;
    katest::TempDir config;
    wxUIActionSimulator sim;
    MainWindow* main = nullptr;
};

} // namespace accttest
