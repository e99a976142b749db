/*
 * Tests the media settings popup by setting its controls and comparing the labels and the stored
 * preferences with what is expected. The fixture makes fresh preferences in a temporary folder,
 * then a frame with a trigger button, then the popup, so the popup is built on a known seek value.
 * Values are set directly on the controls except in the drag test, which moves the real pointer
 * and counts the writes through a preference observer. The preferences are a global object, so
 * they are deleted only after the windows that use them are gone.
 */
#include "mediagui/MediaSettingsDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "pgf/PaintedSwitch.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefgui/SwitchPrefCtrl.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceObserver.h"
#include "utils/PrefIds.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/pointer_input.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

namespace {

// Adds the comparison's result, 0 or 1, so events of another type leave the count as it is.
struct ChangeCounter : PreferenceObserver {
    void onPreferenceEvent(wxString, PreferenceEventType type) override {
        changes += type == PREFERENCE_CHANGED;
    }
    int changes = 0;
};

/// The popup over a frame, on the program's preferences with their defaults in a folder of the
/// test's own; a label button stands in for the media bar's settings button.
class MediaSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/");
        // Set before the popup is created, so that its first display already has to cope with a
        // value between two snap points.
        mainPrefs->ChangePref(PREFID_PLAYER_SEEK, 2550L); // not among the snap values
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(900, 700));
        trigger = KaButton::createLabelButton(frame, wxID_ANY, "settings", Theme::NO_THEME);
        trigger->SetSize(20, 20, 80, 30);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        dialog = MediaSettingsDlg::create(frame);
        dialog->setTrigger(trigger);
    }
    void TearDown() override {
        dialog->close(-1);
        frame->Destroy();
        // Destroying a frame is only completed by the event loop, so events are processed before
        // the preferences go.
        katest::processEvents();
        delete mainPrefs;
        mainPrefs = nullptr;
    }
    void click(wxWindow* window) { katest::clickAt(sim, katest::centreOf(window)); }

    katest::TempDir config;
    katest::EnglishTexts texts;
    wxFrame* frame = nullptr;
    KaButton* trigger = nullptr;
    MediaSettingsDlg* dialog = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(MediaSettingsTest, SlidersTakeTheirValuesAndLabels) {
    KaSlider* seek = dialog->getSeek()->getSlider();
    EXPECT_EQ(seek->getValue(), 2550); // shown unchanged until the slider moves
    EXPECT_EQ(dialog->getSeek()->getValueLabel()->getLabelText(), "2.5s");
    // Only the snap values: neither 0 nor 10,000 can be set.
    struct Case {
        // The value is asked for through the slider itself, and taken is what it must hold
        // afterwards.
        KaSlider* slider;
        int wanted;
        int taken;
    };
    // Seek and stop time have different snap values: 2540 on the seek slider goes down to 2500,
    // while 500 on the stop time goes up to 600. The rate's 137 and the volume's 150 and 42 stay
    // as they are.
    const Case cases[] = {
        {seek, 0, 100},
        {seek, 10000, 9900},
        {seek, 2540, 2500},
        {dialog->getStopTime()->getSlider(), 500, 600},
        {dialog->getStopTime()->getSlider(), 10000, 9900},
        {dialog->getRate()->getSlider(), 137, 137},
        {dialog->getVolume()->getSlider(), 150, 150},
        {dialog->getVolume()->getSlider(), 42, 42},
    };
    for (const Case& c : cases) {
        c.slider->setValue(c.wanted, true);
        EXPECT_EQ(c.slider->getValue(), c.taken) << c.wanted;
    }
    // Goes through the surrounding control instead of its slider, and the label and the stored
    // preference must both follow.
    dialog->getVolume()->setValue(150);
    EXPECT_EQ(dialog->getVolume()->getValueLabel()->getLabelText(), "150%");
    EXPECT_EQ(mainPrefs->GetPrefLong(PREFID_PLAYER_VOLUME), 150);
    // Speed and volume snap to 100 only close to it.
    KaSlider* rate = dialog->getRate()->getSlider();
    rate->setValue(60, true);
    EXPECT_EQ(rate->getValue(), 60);
}

TEST_F(MediaSettingsTest, SecondsShowTheChosenLanguagesSeparator) {
    // The process keeps the "C" numeric category for the player; the labels follow the language.
    const std::pair<const char*, const char*> languages[] = {{"en", "2.5s"}, {"de", "2,5s"},
                                                             {"fr", "2,5s"}, {"es", "2,5s"},
                                                             {"tr", "2,5s"}, {"pt", "2,5s"}};
    for (const auto& [language, shown] : languages) {
        // Hides the fixture's English texts for one round. The popup is created after it, so its
        // labels are made in this language.
        katest::LanguageTexts texts(language);
        // Puts 2550 back before each popup is created, because the round goes on to set 3000.
        mainPrefs->ChangePref(PREFID_PLAYER_SEEK, 2550L);
        MediaSettingsDlg* popup = MediaSettingsDlg::create(frame);
        EXPECT_EQ(popup->getSeek()->getValueLabel()->getLabelText(), shown) << language;
        popup->getSeek()->setValue(3000);
        // A whole number of seconds keeps its decimal place: 3000 becomes 3.0s or 3,0s, not 3s.
        const wxString whole = std::string(language) == "en" ? "3.0s" : "3,0s";
        EXPECT_EQ(popup->getSeek()->getValueLabel()->getLabelText(), whole) << language;
        popup->getVolume()->setValue(120);
        EXPECT_EQ(popup->getVolume()->getValueLabel()->getLabelText(), "120%") << language;
        popup->close(-1);
        // Lets the closing finish while this round's texts still exist.
        katest::processEvents();
    }
}

TEST_F(MediaSettingsTest, TheTriggerOpensAndClosesItAndADragWritesOnce) {
    click(trigger);
    ASSERT_TRUE(katest::waitFor([this] { return dialog->IsShown(); }));
    ASSERT_TRUE(katest::showAndWait(dialog));

    ChangeCounter counter;
    // Registered after the popup is open, so the count covers the drag alone.
    mainPrefs->registerObserver(&counter, PREFID_PLAYER_VOLUME);
    KaSlider* volume = dialog->getVolume()->getSlider();
    const wxRect track = volume->GetScreenRect();
    // The drag starts at a quarter of the width and takes six steps of a twelfth, ending at three
    // quarters. On a slider 120 pixels wide that is from 30 to 90, well inside both ends.
    const wxPoint start(track.x + track.width / 4, track.y + track.height / 2);
    sim.MouseMove(start);
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == start; }));
    sim.MouseDown();
    for (int step = 1; step <= 6; ++step) {
        const wxPoint at = start + wxPoint(step * track.width / 12, 0);
        sim.MouseMove(at);
        // Simulated moves arrive asynchronously. Waiting for the pointer at each point keeps the
        // steps from merging into one jump.
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == at; }));
        katest::processEvents();
    }
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([&] { return counter.changes > 0; }));
    // Gives a surplus second write the chance to arrive before the count is compared with 1.
    katest::processEvents();
    EXPECT_EQ(counter.changes, 1); // one write, at the release
    EXPECT_EQ(mainPrefs->GetPrefLong(PREFID_PLAYER_VOLUME), volume->getValue());
    mainPrefs->deregisterObserver(&counter);

    trigger->notifyKaButtonAction(KaButtonAction::PRESSED); // its second press closes it
    ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    trigger->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::waitFor([this] { return dialog->IsShown(); }));
}

TEST_F(MediaSettingsTest, TurningTheWaveformOffWritesAtOnce) {
    // Starts from a known state. The popup already exists, so its switch has to show the stored
    // value without being rebuilt.
    mainPrefs->ChangePref(PREFID_WAVEFORM, true);
    SwitchPrefCtrl* waveform = dialog->getWaveformSwitch();
    EXPECT_TRUE(waveform->getPaintedSwitch()->isSelected());
    waveform->toggle();
    // Read as text, where a switched-off preference is "0".
    EXPECT_EQ(mainPrefs->GetPref(PREFID_WAVEFORM), "0");
    EXPECT_FALSE(waveform->getPaintedSwitch()->isSelected());
}

} // namespace
