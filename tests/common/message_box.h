#pragma once

// Finding the program's message box while a blocking call shows it, for tests that answer it.

#include "common/gui_test_app.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageDlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <functional>
#include <vector>

namespace katest {

/// The message box shown now, or null.
inline MessageDlg* shownMessageBox() {
    for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
        if (auto* box = dynamic_cast<MessageDlg*>(dialog); box && box->IsShown())
            return box;
    return nullptr;
}

/// Runs the action on the message box as soon as the blocking call that follows shows it; the
/// test fails when no box shows within the wait.
inline void whenMessageBoxShown(std::function<void(MessageDlg*)> action) {
    wxTheApp->CallAfter([action = std::move(action)] {
        MessageDlg* box = nullptr;
        ASSERT_TRUE(waitFor([&box] { return (box = shownMessageBox()) != nullptr; }));
        ASSERT_TRUE(showAndWait(box));
        action(box);
    });
}

/// Gives the box the keyboard (its first button, else its content) and presses Escape on the
/// real keyboard; the test fails when the focus does not arrive.
inline void pressEscape(wxUIActionSimulator& sim, MessageDlg* box) {
    wxWindow* target = box->getButtons().empty() ? static_cast<wxWindow*>(box->getContentPanel())
                                                 : box->getButtons().front();
    target->SetFocus();
    ASSERT_TRUE(waitFor([box] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && wxGetTopLevelParent(focus) == box;
    }));
    sim.Char(WXK_ESCAPE);
}

/// Answers every message box as soon as it shows (checking every 10 ms while alive) and keeps
/// the first text line of each.
class MessageBoxAnswerer : public wxTimer {
public:
    MessageBoxAnswerer() { Start(10); }
    void Notify() override {
        if (MessageDlg* box = shownMessageBox()) {
            texts.push_back(box->getTextLabels().empty()
                                ? wxString()
                                : box->getTextLabels().front()->getLabelText());
            box->ok();
        }
    }
    std::vector<wxString> texts;
};

} // namespace katest
