#pragma once

#include <memory>

namespace katest {

/// Another X client: its own connection, a mapped window that can take the keyboard focus, and a
/// keyboard driven through XTest (real key events, which passive grabs see). Keys are X keysym
/// names ("F12", "p"); modifiers are the toolkit's flags (Alt 1, Control 2, Shift 4). Xlib stays
/// out of this header: its macros clash with the test framework.
class OtherXClient {
public:
    static constexpr int ALT = 1, CTRL = 2, SHIFT = 4;

    OtherXClient();
    ~OtherXClient();
    bool ok() const;
    void focus();
    bool hasFocus();
    /// Presses and releases the key with the modifiers held.
    void press(const char* key, int modifiers);
    /// Grabs the combination on the root window itself; false when refused.
    bool grab(const char* key, int modifiers);
    /// Gives up its grab of the combination; released for every client when this returns.
    void ungrab(const char* key, int modifiers);
    /// Number of key presses its window received since the last call.
    int keyPressesReceived();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace katest
