#pragma once

#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"

#include "common/test_env.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace katest {

/// Gives the test a log file of its own, so it can read what threads logged.
class LoggingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LogManager::getInstance().init(Converter::stdPath2wxstr(dir_.path() / "logs") + "/", 5);
        logFile_ = Converter::wxstr2StdPath(
            LogManager::getInstance().initializeLogger(static_cast<int>(wxGetProcessId())));
    }
    std::string logText() const { return readFile(logFile_); }

    TempDir dir_;
    std::filesystem::path logFile_;
};

/// A log file of its own and the call-after dispatcher running on the console application, which
/// stands in for the GUI application: its pending events are pumped by hand where the program's
/// event loop would run them.
class CallAfterFixture : public LoggingFixture {
protected:
    void SetUp() override {
        LoggingFixture::SetUp();
        ASSERT_NE(wxTheApp, nullptr);
        gThreadName = "MainThread";
        CallAfterDispatcher::start(*wxTheApp);
    }
    void TearDown() override {
        pump();
        CallAfterDispatcher::stop();
        pump();
        gThreadName = "(unnamed)";
    }
    static void pump() {
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
    }
};

} // namespace katest
