#include "platform/global_hotkeys.h"

#include "common/gui_test_app.h"
#include "platform/x11_test_client.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int ALT = 1, CTRL = 2, SHIFT = 4;

/// Collects the grabber's presses until one arrives or the time is up.
std::vector<int> waitForPresses(GlobalHotkeyGrabber& grabber) {
    std::vector<int> pressed;
    katest::waitFor([&] {
        for (int n : grabber.takePressed())
            pressed.push_back(n);
        return !pressed.empty();
    });
    return pressed;
}

/// Waits until the other client's window got a key press.
bool receivedByOther(katest::OtherXClient& other) {
    int received = 0;
    return katest::waitFor([&] {
        received += other.keyPressesReceived();
        return received > 0;
    });
}

TEST(GlobalHotkeyGrabber, UnavailableWithoutDisplayOrUnderWayland) {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    EXPECT_EQ(GlobalHotkeyGrabber::create(), nullptr);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_EQ(GlobalHotkeyGrabber::create(), nullptr);
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_NE(GlobalHotkeyGrabber::create(), nullptr);
}

TEST(GlobalHotkeyGrabber, GrabbedKeyArrivesWhileAnotherClientHasTheFocus) {
    auto grabber = GlobalHotkeyGrabber::create();
    ASSERT_NE(grabber, nullptr);
    katest::OtherXClient other;
    ASSERT_TRUE(other.ok());
    other.focus();
    ASSERT_TRUE(katest::waitFor([&] { return other.hasFocus(); }));

    ASSERT_TRUE(grabber->grab(5000, CTRL | SHIFT, 351)); // Ctrl+Shift+F12
    ASSERT_TRUE(grabber->grab(5001, 0, 'P'));            // P alone
    other.press("F12", CTRL | SHIFT);
    EXPECT_EQ(waitForPresses(*grabber), std::vector<int>{5000});

    other.press("p", 0);
    EXPECT_EQ(waitForPresses(*grabber), std::vector<int>{5001});

    // Other combinations of the key still go to the focused client.
    other.keyPressesReceived(); // forget the presses so far
    other.press("F12", CTRL);
    EXPECT_TRUE(receivedByOther(other));
    EXPECT_TRUE(grabber->takePressed().empty());

    // Released: the key reaches the focused client again.
    ASSERT_TRUE(grabber->ungrab(5001));
    EXPECT_FALSE(grabber->ungrab(5001));
    other.press("p", 0);
    EXPECT_TRUE(receivedByOther(other));
    EXPECT_TRUE(grabber->takePressed().empty());
}

TEST(GlobalHotkeyGrabber, CombinationHeldByAnotherClientIsRefused) {
    katest::OtherXClient other;
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.grab("F11", CTRL | ALT));
    auto grabber = GlobalHotkeyGrabber::create();
    ASSERT_NE(grabber, nullptr);
    EXPECT_FALSE(grabber->grab(6000, CTRL | ALT, 350)); // Ctrl+Alt+F11
    EXPECT_TRUE(grabber->grab(6001, CTRL | SHIFT | ALT, 350));
    EXPECT_FALSE(grabber->grab(6002, 0, 0));          // no key
    EXPECT_FALSE(grabber->grab(6003, 0, 322 + 1000)); // no such key
}

} // namespace
