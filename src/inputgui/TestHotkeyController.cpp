/*
 * Runs developer actions on the release of Ctrl+Shift and a letter. The constructor registers the
 * single controller as a catcher for key releases; handleEvent then looks the key up in
 * TEST_HOTKEYS and runs the entry's action, which flips a feature override, a simulated
 * maintenance state or the editor preview. The preview works through a function that the main
 * window installs with setEditorPreviewToggle, so this code needs no view types.
 */
#include "inputgui/TestHotkeyController.h"

#include "gui/MainFrameId.h"
#include "prefs/FeatureController.h"
#include "services/TransportFaultInjector.h"

#include <cstdio>
#include <utility>

#include <wx/event.h>
#include <wx/window.h>

namespace {

// Captures just the id and asks for the controller when the hotkey is used, so building the static
// table does not create the FeatureController.
std::function<void()> toggleFeature(FeatureId id) {
    return [id] { FeatureController::getInstance()->toggleTestOverride(id); };
}

void printLine(const char* text) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

void toggleDiagnosticLogging() {
    FeatureController* features = FeatureController::getInstance();
    features->toggleTestOverride(FeatureId::DIAGNOSTIC_LOGGING);
    printLine(features->isFeatureEnabled(FeatureId::DIAGNOSTIC_LOGGING)
                  ? "[PGF CanvasPerf] logging ON"
                  : "[PGF CanvasPerf] logging OFF");
}

// A function-local static is built on first use, so the toggle can be set or read whatever the
// initialisation order of other statics.
TestHotkeyController::EditorPreviewToggle& editorPreviewToggle() {
    static TestHotkeyController::EditorPreviewToggle toggle;
    return toggle;
}

void toggleEditorPreview() {
    // The preview belongs to the text view of the main window (window id 100), which installs
    // the toggle.
    std::optional<bool> shown;
    // The function is tested before the call because calling an empty std::function throws.
    if (wxWindow::FindWindowById(MAIN_FRAME_ID) && editorPreviewToggle())
        shown = editorPreviewToggle()();
    if (!shown) {
        printLine("[PGF EditorPreview] TextViewArea not available");
        return;
    }
    printLine(*shown ? "[PGF EditorPreview] ON" : "[PGF EditorPreview] OFF");
}

} // namespace

const std::vector<TestHotkeyDef> TestHotkeyController::TEST_HOTKEYS = {
    {'A', toggleFeature(FeatureId::AI_IMPULSE_CREATE)},
    {'B', toggleFeature(FeatureId::AI_IMPULSE_READ)},
    {'C', toggleFeature(FeatureId::AI_DIALOG_CREATE)},
    {'D', toggleFeature(FeatureId::AI_DIALOG_READ)},
    {'E', toggleFeature(FeatureId::AI_COMMENT_IMPULSE)},
    {'F', toggleFeature(FeatureId::ONLINE_SERVICE)},
    {'G', toggleFeature(FeatureId::FOOT_SWITCH)},
    {'H', [] { TransportFaultInjector::getInstance()->toggleGlobalMaintenance(); }},
    {'I', [] { TransportFaultInjector::getInstance()->toggleAIQueryMaintenance(); }},
    {'J', [] { TransportFaultInjector::getInstance()->toggleAIDialogMaintenance(); }},
    {'K', toggleDiagnosticLogging},
    {'L', toggleEditorPreview},
};

void TestHotkeyController::setEditorPreviewToggle(EditorPreviewToggle toggle) {
    editorPreviewToggle() = std::move(toggle);
}

TestHotkeyController* TestHotkeyController::getInstance() {
    static TestHotkeyController* instance = new TestHotkeyController;
    return instance;
}

TestHotkeyController* TestHotkeyController::startIfSwitched(bool enableTestHotkeys) {
    return enableTestHotkeys ? getInstance() : nullptr;
}

TestHotkeyController::TestHotkeyController() {
    GlobalEventManager::registerCatcher(this, wxEVT_KEY_UP, false);
}

bool TestHotkeyController::handleEvent(wxEvent& event) {
    // Makes the cast below valid, since only key events carry this type.
    if (event.GetEventType() != wxEVT_KEY_UP)
        return true;
    auto& key = static_cast<wxKeyEvent&>(event);
    // Alt is not tested, so Ctrl+Alt+Shift with a letter also counts.
    if (!key.ControlDown() || !key.ShiftDown())
        return true;
    for (const TestHotkeyDef& def : TEST_HOTKEYS) {
        if (def.keyCode == key.GetKeyCode()) {
            def.action();
            return false;
        }
    }
    return true;
}
