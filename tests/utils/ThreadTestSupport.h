#pragma once

#include "utils/Converter.h"
#include "utils/LogManager.h"

#include "common/test_env.h"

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

} // namespace katest
