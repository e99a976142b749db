// Shared main of every test executable: gives the process its own HOME and XDG folders before
// anything reads them, pins the locale, keeps core tests away from any display and gives window
// tests the display ctest assigned, watches for hung tests (common/hang_report.h), initialises the
// toolkit's base library, then runs the tests.
#include "common/hang_report.h"
#include "common/test_env.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/init.h>

#ifdef KA_GUI_TEST
#include "common/gui_test_app.h"
#endif
#if defined(KA_TEST_WIRING_COMMANDS)
#include "commands/CommandRegistry.h"
#elif defined(KA_TEST_WIRING_MODEL)
#include "data/ProjectRegistry.h"
#endif

int main(int argc, char** argv) {
    katest::processHome();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANG", "C.UTF-8", 1);
#ifdef KA_CORE_TEST
    // Core code must work without a display.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
#else
    // In the test script's runs every window test has a display of the pool to itself.
    const bool poolDisplay = katest::takePoolDisplay();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    katest::reportHangs();
#if defined(KA_TEST_WIRING_COMMANDS)
    CommandRegistry::installProjectHooks();
#elif defined(KA_TEST_WIRING_MODEL)
    ProjectRegistry::installWithoutCommandStacks();
#endif
#ifdef KA_GUI_TEST
    return katest::runGuiTests(argc, argv, poolDisplay);
#else
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    katest::settleToolkitLog();
    return RUN_ALL_TESTS();
#endif
}
