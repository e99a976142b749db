#pragma once

#include "gui/GlobalEventManager.h"

#include <functional>
#include <optional>
#include <vector>

/// One developer test hotkey: the letter's key code (upper-case ASCII) and what it does.
struct TestHotkeyDef {
    int keyCode;
    std::function<void()> action;
};

/// Developer test hotkeys: Ctrl+Shift with a letter from A to L, on release, toggles a feature
/// flag, a simulated maintenance switch of the online service or a diagnostic view (see
/// TEST_HOTKEYS). Exists only when the program was started with "enableTestHotkeys"; it then
/// sees every key release before any window and consumes the ones it acts on. Independent of
/// the user's hotkey table. GUI thread only.
class TestHotkeyController : public GlobalEventCatcher {
public:
    /// The twelve test hotkeys, A to L in order.
    static const std::vector<TestHotkeyDef> TEST_HOTKEYS;

    /// The controller, created (and registered for key releases) by the first call; never
    /// deleted.
    static TestHotkeyController* getInstance();
    /// Start-up step: creates the controller when the switch was given; null otherwise.
    static TestHotkeyController* startIfSwitched(bool enableTestHotkeys);

    /// Toggles the painted editor preview of the main window's text view and gives its new
    /// state; nullopt when there is no text view. The main window installs it (this layer
    /// knows no views) and removes it (an empty function) before its views go.
    using EditorPreviewToggle = std::function<std::optional<bool>()>;
    static void setEditorPreviewToggle(EditorPreviewToggle toggle);

    /// False (consumed) for a key release with Ctrl and Shift held whose key is a test hotkey.
    bool handleEvent(wxEvent& event) override;

private:
    TestHotkeyController();
};
