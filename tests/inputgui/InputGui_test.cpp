/*
 * Runs the hotkey code against wxWidgets events and an X server: hand-made key events, simulated
 * typing into a shown frame, and a system-wide hotkey pressed while another client has the focus.
 * A recorder registered as an event catcher notes key releases, and a release missing from its
 * list was consumed by a catcher ahead of it. Key presses arrive asynchronously, so the tests wait
 * for a condition instead of checking right after sending a key.
 */
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "inputgui/HotkeyKeyEvents.h"
#include "inputgui/TestHotkeyController.h"
#include "inputgui/WindowHotkeyTarget.h"
#include "prefs/FeatureController.h"
#include "services/TransportFaultInjector.h"
#include "utils/HotkeyIds.h"
#include "x11_test_client.h"

#include "common/test_env.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace {

// Sets the event's public fields directly, since the constructor takes just the type; the meta key
// stays unpressed unless a test sets it.
wxKeyEvent keyEvent(wxEventType type, int code, bool ctrl, bool shift, bool alt) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_controlDown = ctrl;
    event.m_shiftDown = shift;
    event.m_altDown = alt;
    return event;
}

TEST(HotkeyKeyEvents, KeyEventsResolveToHotkeyIds) {
    katest::EnglishTexts texts;
    katest::TempDir dir;
    HotkeyManager table;
    table.init(Converter::stdPath2wxstr(dir.path()) + "/");
    struct Case {
        int code;
        bool ctrl, shift, alt;
        const char* id;
    } cases[] = {
        {'B', true, false, false, KEYID_BOLD},
        {'B', true, true, false, ""},
        {'U', true, false, true, KEYID_SHOW_HIDE_CODINGS},
        {'S', true, true, false, KEYID_SAVE_AS},
        {WXK_F1, false, false, false, KEYID_HELP},
        {WXK_INSERT, true, false, false, KEYID_COPY_WITH_REFERENCE2},
    };
    for (const Case& c : cases) {
        wxKeyEvent e = keyEvent(wxEVT_KEY_DOWN, c.code, c.ctrl, c.shift, c.alt);
        EXPECT_EQ(table.getKeyId(e), c.id);
        EXPECT_EQ(table.isHotkeyEvent(e, KEYID_BOLD), std::string(c.id) == KEYID_BOLD);
    }
    // The meta key does not take part.
    wxKeyEvent meta = keyEvent(wxEVT_KEY_DOWN, 'B', true, false, false);
    meta.m_metaDown = true;
    EXPECT_TRUE(table.isHotkeyEvent(meta, KEYID_BOLD));
}

class KeyUpRecorder : public GlobalEventCatcher {
public:
    bool handleEvent(wxEvent& event) override {
        // The cast holds because the tests register this catcher for wxEVT_KEY_UP and nothing
        // else.
        auto& key = static_cast<wxKeyEvent&>(event);
        seen.push_back(key.GetKeyCode());
        return true;
    }
    std::vector<int> seen;
};

class RealKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(50, 50), wxSize(300, 120));
        text = new wxTextCtrl(frame, wxID_ANY);
        ASSERT_TRUE(katest::showAndWait(frame));
        // Simulated keys go to whatever holds the focus, so the pointer is first moved over the
        // text field, and both its arrival and the focus are waited for.
        const wxPoint over = text->GetScreenRect().GetPosition() + wxPoint(10, 10);
        sim.MouseMove(over);
        ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
        text->SetFocus();
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == text; }));
    }
    void TearDown() override {
        frame->Destroy();
        // Destroying a frame only schedules its deletion; handling the pending events lets it
        // happen before the next test shows its own window.
        katest::processEvents();
    }
    /// Types the letter with the modifiers and waits until the recorder saw its release.
    void type(int letter, int modifiers) {
        // Remembers where the list ends now, so an earlier release of the same letter cannot end
        // the wait.
        size_t before = recorder.seen.size();
        sim.Char(letter, modifiers);
        katest::waitFor(
            [&] {
                // Releases arrive with the upper-case code, so typing h is recognised as H. If the
                // release never comes, the wait just runs out, and the caller has to check the
                // record itself.
                for (size_t i = before; i < recorder.seen.size(); ++i)
                    if (recorder.seen[i] == std::toupper(letter))
                        return true;
                return false;
            },
            std::chrono::milliseconds(1500));
    }
    bool recorderSaw(int code, size_t from) const {
        for (size_t i = from; i < recorder.seen.size(); ++i)
            if (recorder.seen[i] == code)
                return true;
        return false;
    }

    wxUIActionSimulator sim;
    wxFrame* frame = nullptr;
    wxTextCtrl* text = nullptr;
    // Catchers are registered by address, so a test has to deregister this one before the fixture
    // is destroyed.
    KeyUpRecorder recorder;
};

TEST_F(RealKeysTest, TestHotkeysActOnlyWithTheSwitchAndConsumeTheirKey) {
    TransportFaultInjector* injector = TransportFaultInjector::getInstance();
    FeatureController* features = FeatureController::getInstance();

    // Without the switch nothing is created and the combination is an ordinary key.
    EXPECT_EQ(TestHotkeyController::startIfSwitched(false), nullptr);
    GlobalEventManager::registerCatcher(&recorder, wxEVT_KEY_UP);
    size_t from = recorder.seen.size();
    type('h', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(recorderSaw('H', from));
    EXPECT_FALSE(injector->isGlobalMaintenance());
    // Removed so that it can be registered again behind the controller; if it stayed in front, it
    // would see H before the controller could consume it.
    GlobalEventManager::deregisterCatcher(&recorder);

    // With it the controller sees every release first (the recorder registers after it).
    ASSERT_NE(TestHotkeyController::startIfSwitched(true), nullptr);
    GlobalEventManager::registerCatcher(&recorder, wxEVT_KEY_UP);

    from = recorder.seen.size();
    // Sent directly instead of through type, which would wait its full 1.5 seconds for a release
    // the recorder is not meant to see.
    sim.Char('h', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(katest::waitFor([&] { return injector->isGlobalMaintenance(); }));
    type('x', 0); // a marker key, so that everything before it has been dispatched
    EXPECT_FALSE(recorderSaw('H', from)); // consumed

    // Ctrl or Shift alone is not the combination, so H passes through and the maintenance state
    // stays as it is.
    for (int modifiers : {int(wxMOD_CONTROL), int(wxMOD_SHIFT)}) {
        from = recorder.seen.size();
        type('h', modifiers);
        EXPECT_TRUE(recorderSaw('H', from)) << modifiers;
        EXPECT_TRUE(injector->isGlobalMaintenance());
    }

    // The same combination again switches the maintenance state back off.
    sim.Char('h', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(katest::waitFor([&] { return !injector->isGlobalMaintenance(); }));

    // A feature letter flips its test override; a letter outside A..L passes.
    bool before = features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
    sim.Char('a', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(katest::waitFor(
        [&] { return features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE) != before; }));
    from = recorder.seen.size();
    // The feature letters end at L, which makes M the first letter that must pass.
    type('m', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(recorderSaw('M', from));
    GlobalEventManager::deregisterCatcher(&recorder);
}

TEST(TestHotkeyTable, TwelveLettersInOrder) {
    ASSERT_EQ(TestHotkeyController::TEST_HOTKEYS.size(), 12u);
    // Index 11 must hold L, since 65 + 11 = 76.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(TestHotkeyController::TEST_HOTKEYS[i].keyCode, int('A' + i));
}

TEST(WindowHotkeyTarget, SystemWideHotkeyReachesTheWindowWhileAnotherClientIsFocused) {
    katest::EnglishTexts texts;
    katest::TempDir dir;
    // This is the shared instance, which outlives the test, so its definition and the window have
    // to be cleaned up at the end.
    HotkeyManager* table = HotkeyManager::getInstance();
    table->init(Converter::stdPath2wxstr(dir.path()) + "/");
    table->setHotkey(KEYID_PLAY, "CTRL+SHIFT+351"); // Ctrl+Shift+F12

    auto* frame = new wxFrame(nullptr, wxID_ANY, "player");
    std::vector<int> numbers;
    frame->Bind(KA_EVT_GLOBAL_HOTKEY, [&](wxCommandEvent& e) { numbers.push_back(e.GetInt()); });
    auto target = WindowHotkeyTarget::create(frame);
    ASSERT_TRUE(WindowHotkeyTarget::isAvailable());
    EXPECT_TRUE(table->supportsGlobalHotkeys());
    ASSERT_TRUE(table->defineGlobalHotkeys(target, {KEYID_PLAY}));

    // With the focus in a second X client, the key can reach the frame only through the
    // system-wide registration.
    katest::OtherXClient other;
    ASSERT_TRUE(other.ok());
    other.focus();
    ASSERT_TRUE(katest::waitFor([&] { return other.hasFocus(); }));
    other.press("F12", katest::OtherXClient::CTRL | katest::OtherXClient::SHIFT);
    ASSERT_TRUE(katest::waitFor([&] { return !numbers.empty(); }));
    // The number is taken from the event rather than assumed to be 5000, because the shared table
    // may have handed out numbers before.
    EXPECT_EQ(table->getKeyIdFromHotkeyId(numbers[0]), KEYID_PLAY);

    // A combination another client holds cannot be registered.
    ASSERT_TRUE(other.grab("F11", katest::OtherXClient::CTRL));
    // 2 stands for Ctrl and 350 is F11, one below F12 at 351, so this asks for the very
    // combination the other client has grabbed.
    EXPECT_FALSE(target->RegisterHotKey(99999, 2, 350));

    // Taken down from the outside in: first the registration, then the target, then the window it
    // was created for.
    table->undefineGlobalHotkeys({KEYID_PLAY});
    target.reset();
    frame->Destroy();
    katest::processEvents();
}

} // namespace
