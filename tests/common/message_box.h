#pragma once

// Finding the program's message box while a blocking call shows it, for tests that answer it.

#include "common/gui_test_app.h"
#include "dialogs/MessageDlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <functional>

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

} // namespace katest
