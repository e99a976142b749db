#pragma once

// Shared pieces of the edit-dialog tests: preferences, hotkeys and English texts once per
// process, a main window over an active project with a command stack, the project's entities
// made by commands, and real keys typed into the focused window.

#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "managers/ManagerTestSupport.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "controls/KaTextCtrl.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dialogs/KaDialogBase.h"
#include "editor/PreferenceEditorController.h"
#include "prefs/PreferenceManager.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>

namespace edtest {

/// The managers' environment, and the comment editors following the preference store.
inline void setUpEnvironment() {
    mgrtest::setUpEnvironment();
    PreferenceEditorController::getInstance().setPreferences(mainPrefs);
}

/// The main window is a dialog event provider, as the program's main frame is.
struct MainWindow : public wxFrame, public KaDialogEventProvider {
    MainWindow() : wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(700, 600)) {}
};

/// What the display shows of the window once the event loop has gone idle, read from the X
/// server as it is (no window is made to repaint), into artifactDir()/<name>.png. A timer of
/// the test (a message box answerer polls every 10 ms) keeps the loop from ever going quiet:
/// the picture is then taken after a few seconds, as the display shows it.
inline void saveShot(wxWindow* window, const std::string& name) {
    katest::waitForIdle(std::chrono::seconds(3));
    katest::screenImage(window).SaveFile((katest::artifactDir() / (name + ".png")).string(),
                                         wxBITMAP_TYPE_PNG);
}

class EditDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setUpEnvironment();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        main = new MainWindow;
        ASSERT_TRUE(katest::showAndWait(main));
    }
    void TearDown() override {
        main->Destroy();
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// The undo steps: the entries of outermost commands.
    std::size_t undoDepth() const {
        std::size_t steps = 0;
        for (const CommandStack::UndoEntry& entry :
             CommandRegistry::findCommandStack(project).value()->getUndoList())
            if (entry.first == 0)
                ++steps;
        return steps;
    }
    void undo() { CommandRegistry::undo(project); }

    /// Gives the field's inner control the focus (waiting for the display), selects its text
    /// and types the text with real keys.
    void typeInto(KaTextCtrl* field, const wxString& text) {
        focus(field->textCtrl);
        field->textCtrl->SelectAll();
        if (text.empty()) {
            sim.Char(WXK_DELETE);
            ASSERT_TRUE(katest::waitFor([field] { return field->GetValue().empty(); }));
            return;
        }
        sim.Text(text.utf8_str());
        ASSERT_TRUE(katest::waitFor([field, text] { return field->GetValue() == text; }))
            << field->GetValue();
    }
    /// Gives the window the focus, by a click into it when the program's call does not reach it.
    void focus(wxWindow* window) {
        window->SetFocus();
        if (katest::waitFor([window] { return wxWindow::FindFocus() == window; },
                            std::chrono::seconds(1)))
            return;
        katest::clickAt(sim, katest::centreOf(window));
        ASSERT_TRUE(katest::waitFor([window] { return wxWindow::FindFocus() == window; }))
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName().ToStdString() : "none");
    }

    std::shared_ptr<Project> project;
    MainWindow* main = nullptr;
    wxUIActionSimulator sim;
};

} // namespace edtest
