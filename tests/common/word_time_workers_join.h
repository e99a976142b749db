#pragma once

// Joins the word-time workers of automatic play/pause once a test program's tests have run, as
// the program's end joins them. A text view or a main window starts one from a timer in any
// test that shows a text for long enough, so a fixture's own join can come too early; a worker
// that ended but was never joined is a thread leak to ThreadSanitizer. Included by the fixtures
// of the programs that make such windows; registered once per program.

#include "controllers/AutoPlayPauseController.h"

#include <gtest/gtest.h>

#include <chrono>

namespace katest {

class WordTimeWorkersJoin : public ::testing::Environment {
public:
    void TearDown() override {
        AutoPlayPauseController::joinWorkers(std::chrono::steady_clock::now() +
                                             std::chrono::seconds(60));
    }
};

inline ::testing::Environment* const wordTimeWorkersJoin =
    ::testing::AddGlobalTestEnvironment(new WordTimeWorkersJoin);

} // namespace katest
