#pragma once

#include "dialogs/KaDialogBase.h"

#include <gtest/gtest.h>
#include <wx/timer.h>

namespace katest {

/// Fails the running test and closes every open dialog when a blocking opening has not
/// returned in time, so that a fault ends the test instead of hanging the run.
class DialogWatchdog : public wxTimer {
public:
    DialogWatchdog() { rearm(); }
    /// A new wait of its own for the next blocking opening: a test of several openings gives
    /// each the whole time, however long the ones before took on a busy machine.
    void rearm() { StartOnce(30000); }
    void Notify() override {
        fired = true;
        ADD_FAILURE() << "watchdog: a blocking open did not return";
        const auto open = KaDialogBase::getOpenDialogs();
        for (KaDialogBase* dialog : open)
            dialog->close(-99);
    }
    bool fired = false;
};

} // namespace katest
