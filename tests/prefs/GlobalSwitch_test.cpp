/*
 * Checks how a GlobalSwitch moves between its modes, whom it tells and in what order, and that a
 * switch is stored in the preferences. The fixture supplies a global mainPrefs backed by a
 * temporary file, because the switch writes its mode there. ModeListener pairs each notification
 * with the mode valid at that moment, which shows whether a change took effect before or after it
 * was announced. Modes have to be enabled before setMode or toggleMode can reach them.
 */
#include "prefs/GlobalSwitch.h"

#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

namespace {

using Action = GlobalSwitchAction;

class ModeListener {
public:
    explicit ModeListener(GlobalSwitch& sw) : sw_(sw) {
        held +=
            sw.connectGlobalSwitchAction(Action::MODE_DISABLED, &ModeListener::onDisabled, this);
        held += sw.connectGlobalSwitchAction(Action::MODE_ENABLED, &ModeListener::onEnabled, this);
        held +=
            sw.connectGlobalSwitchAction(Action::MODE_SWITCHED, &ModeListener::onSwitched, this);
    }
    ~ModeListener() {
        sw_.disconnectGlobalSwitchAction(Action::MODE_DISABLED, &ModeListener::onDisabled, this);
        sw_.disconnectGlobalSwitchAction(Action::MODE_ENABLED, &ModeListener::onEnabled, this);
        sw_.disconnectGlobalSwitchAction(Action::MODE_SWITCHED, &ModeListener::onSwitched, this);
    }
    // Each notification with the mode current when it arrived.
    std::vector<std::pair<Action, GlobalMode>> seen;

private:
    // Reads the mode during the notification, since only then does the pair tell on which side of
    // the switch it was sent.
    SlotResult record(Action a, GlobalSwitchActionSlotData d) {
        auto* sw = dynamic_cast<GlobalSwitch*>(d.sender);
        if (!sw)
            return SlotResult::NEXT_SLOT;
        seen.emplace_back(a, sw->getMode());
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onDisabled(GlobalSwitchActionSlotData d) { return record(Action::MODE_DISABLED, d); }
    SlotResult onEnabled(GlobalSwitchActionSlotData d) { return record(Action::MODE_ENABLED, d); }
    SlotResult onSwitched(GlobalSwitchActionSlotData d) { return record(Action::MODE_SWITCHED, d); }
    GlobalSwitch& sw_;
    ScopedConnections held;
};

class GlobalSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears away a manager that an earlier test may have left; deleting a null pointer does
        // nothing.
        delete mainPrefs;
        mainPrefs = new PreferenceManager(wxString::FromUTF8((dir / "prefs.pref").string()));
        mainPrefs->Add(PREFID_GLOBAL_MODE, 1, true);
    }
    void TearDown() override {
        delete mainPrefs;
        // Back to null so that the delete in the next SetUp does not meet a dangling pointer.
        mainPrefs = nullptr;
    }
    katest::TempDir dir;
    GlobalSwitch sw;
};

TEST_F(GlobalSwitchTest, StartUpTable) {
    using S = std::vector<std::pair<Action, GlobalMode>>;
    // Only a stored 1 leads to ANALYSIS, and only while that mode is enabled; {1, true} therefore
    // falls back to TRANSCRIPTION, as do 0, 3, -1 and 99.
    struct Case {
        int stored;
        bool disableAnalysis;
        GlobalMode expected;
    } cases[] = {
        {1, false, ANALYSIS},       {1, true, TRANSCRIPTION},  {2, false, TRANSCRIPTION},
        {2, true, TRANSCRIPTION},   {0, false, TRANSCRIPTION}, {3, false, TRANSCRIPTION},
        {-1, false, TRANSCRIPTION}, {99, true, TRANSCRIPTION},
    };
    for (const Case& c : cases) {
        GlobalSwitch s;
        ModeListener l(s);
        s.enableStartupModes(c.disableAnalysis);
        EXPECT_TRUE(s.isDuringStartup());
        EXPECT_EQ(s.getMode(), NO_MODE);
        // The modes must be enabled first, because the choice asks whether ANALYSIS is available.
        // This first successful setMode also ends the start-up phase.
        s.setMode(GlobalSwitch::startupMode(c.stored, s.isModeEnabled(ANALYSIS)));
        EXPECT_EQ(s.getMode(), c.expected) << c.stored << c.disableAnalysis;
        EXPECT_FALSE(s.isDuringStartup());
        EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_GLOBAL_MODE), int(c.expected));
        // TRANSCRIPTION is enabled in each row and ANALYSIS only without disableAnalysis, both
        // while the mode is still NO_MODE. The row {1, false} thus gives two MODE_ENABLED entries
        // and then MODE_SWITCHED with ANALYSIS.
        S expected{{Action::MODE_ENABLED, NO_MODE}};
        if (!c.disableAnalysis)
            expected.push_back({Action::MODE_ENABLED, NO_MODE});
        expected.push_back({Action::MODE_SWITCHED, c.expected});
        EXPECT_EQ(l.seen, expected) << c.stored << c.disableAnalysis;
    }
}

TEST_F(GlobalSwitchTest, RequestsThatChangeNothingNotifyNothing) {
    sw.enabledMode(TRANSCRIPTION);
    ModeListener l(sw);
    sw.toggleMode(); // from NO_MODE to TRANSCRIPTION; start-up flag stays
    EXPECT_EQ(sw.getMode(), TRANSCRIPTION);
    EXPECT_TRUE(sw.isDuringStartup());
    // Drops what the first toggle recorded, so that the check below covers only the five requests
    // without effect. The setMode calls among them do not end the start-up phase either.
    l.seen.clear();
    sw.toggleMode();               // ANALYSIS not enabled
    sw.setMode(ANALYSIS);          // not enabled
    sw.setMode(TRANSCRIPTION);     // current
    sw.enabledMode(TRANSCRIPTION); // already enabled
    sw.disabledMode(ANALYSIS);     // not enabled
    EXPECT_TRUE(l.seen.empty());
    EXPECT_TRUE(sw.isDuringStartup());
    EXPECT_EQ(sw.getMode(), TRANSCRIPTION);
}

TEST_F(GlobalSwitchTest, DisablingTheCurrentMode) {
    sw.enableStartupModes(false);
    sw.setMode(ANALYSIS);
    {
        // The inner scope ends this listener before the next one is attached.
        ModeListener l(sw);
        // The switch leaves ANALYSIS before announcing that it is disabled, so both notifications
        // already see TRANSCRIPTION.
        sw.disabledMode(ANALYSIS);
        EXPECT_EQ(l.seen, (std::vector<std::pair<Action, GlobalMode>>{
                              {Action::MODE_SWITCHED, TRANSCRIPTION},
                              {Action::MODE_DISABLED, TRANSCRIPTION}}));
    }
    ModeListener l(sw);
    sw.disabledMode(TRANSCRIPTION); // the only one: stays current
    EXPECT_EQ(sw.getMode(), TRANSCRIPTION);
    EXPECT_EQ(l.seen,
              (std::vector<std::pair<Action, GlobalMode>>{{Action::MODE_DISABLED, TRANSCRIPTION}}));
}

TEST_F(GlobalSwitchTest, EverySwitchIsStoredAndShown) {
    struct Observer : PreferenceObserver {
        std::vector<wxString> values;
        void onPreferenceEvent(wxString key, PreferenceEventType) override {
            // Reads the preference during the event, which shows that the new value is stored
            // before observers are told.
            values.push_back(mainPrefs->GetPref(key));
        }
    } observer;
    mainPrefs->registerObserver(&observer, PREFID_GLOBAL_MODE);
    std::vector<GlobalMode> shown;
    sw.enableStartupModes(false);
    sw.setModeDisplay([&](GlobalMode m) { shown.push_back(m); }); // NO_MODE is not shown
    sw.setMode(TRANSCRIPTION);
    sw.toggleMode();
    sw.toggleMode();
    EXPECT_EQ(shown, (std::vector<GlobalMode>{TRANSCRIPTION, ANALYSIS, TRANSCRIPTION}));
    EXPECT_EQ(observer.values, (std::vector<wxString>{"2", "1", "2"}));
    // No test code calls Save, so the switch itself must have brought the value to disk.
    EXPECT_NE(katest::readFile(dir / "prefs.pref").find("GLOBAL_MODE=2\r\n"), std::string::npos);

    sw.setModeDisplay(nullptr); // the widget is gone
    sw.toggleMode();
    EXPECT_EQ(shown.size(), 3u);
    // The toggle without a display still moved the mode from TRANSCRIPTION to ANALYSIS while shown
    // stayed at three entries. Setting a display calls it at once, which adds ANALYSIS as the
    // fourth.
    sw.setModeDisplay([&](GlobalMode m) { shown.push_back(m); }); // a new widget shows the mode
    EXPECT_EQ(shown.back(), ANALYSIS);
    // The observer lives on the stack and mainPrefs lasts until TearDown, so it must be taken off
    // before the test returns.
    mainPrefs->deregisterObserver(&observer);
}

} // namespace
