// Shared main of every test executable: gives the process its own HOME and XDG folders before
// anything reads them, pins the locale, keeps core tests away from any display, initialises the
// toolkit's base library, then runs the tests.
#include "common/test_env.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/init.h>

#ifdef KA_GUI_TEST
#include "common/gui_test_app.h"
#endif

int main(int argc, char** argv) {
    katest::processHome();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANG", "C.UTF-8", 1);
#ifdef KA_CORE_TEST
    // Core code must work without a display.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef KA_GUI_TEST
    return katest::runGuiTests(argc, argv);
#else
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    return RUN_ALL_TESTS();
#endif
}
