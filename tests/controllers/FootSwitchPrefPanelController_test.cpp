// The pedal on the transcription preference page: a fake page hears the connected pedal's name
// and the set of buttons it defines (not how many), or the no-pedal text when it is unplugged;
// a page or pedal destroyed first is forgotten; the real transcription page in a window shows
// the rows of exactly the pedal's buttons.

#include "controllers/FootSwitchPrefPanelController.h"

#include "controls/KaExtendedLabel.h"
#include "preferences/TranscriptionPreferencePanel.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"

#include "FakePedal.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

using katest::FakePedal;

namespace {

/// Records what the controller shows; keeps its registration as a page does.
struct FakePage : FootSwitchPreferencePage {
    void setFSInfoLabel(const wxString& label) override { labels.push_back(label.utf8_string()); }
    void setKeys(int buttons) override { keys.push_back(buttons); }
    std::vector<std::string> labels;
    std::vector<int> keys;
    ObserverRegistration registration;
};

class FootSwitchPrefPanelTest : public ::testing::Test {
protected:
    void TearDown() override {
        controller().setFootSwitch(nullptr);
        page.reset();
    }
    static FootSwitchPrefPanelController& controller() {
        return FootSwitchPrefPanelController::getInstance();
    }
    void attachPage() {
        page = std::make_unique<FakePage>();
        page->registration = controller().setFootswitchPrefPanel(page.get());
    }
    std::unique_ptr<FakePage> page;
};

TEST(FootSwitchDefinedButtons, EachModelButtonWithAReportTestCounts) {
    const std::pair<int, int> none{-1, -1};
    struct Case {
        const char* name;
        std::pair<int, int> left, right, middle, fourth;
        int expected;
    };
    const Case cases[] = {
        {"left and right", {0, 1}, {0, 2}, none, none, FootSwitch::LEFT | FootSwitch::RIGHT},
        {"middle only", none, none, {0, 2}, none, FootSwitch::MIDDLE},
        {"all four",
         {2, 4},
         {2, 1},
         {2, 2},
         {3, 2},
         FootSwitch::LEFT | FootSwitch::RIGHT | FootSwitch::MIDDLE | FootSwitch::FOURTH},
        {"none", none, none, none, none, FootSwitch::NONE},
        {"half a test still defines it", {-1, 4}, none, none, none, FootSwitch::LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FootswitchModel model;
        model.left = c.left;
        model.right = c.right;
        model.middle = c.middle;
        model.fourth = c.fourth;
        EXPECT_EQ(FootSwitchPrefPanelController::definedButtons(model), c.expected);
    }
}

TEST_F(FootSwitchPrefPanelTest, ThePageShowsThePedalsButtonsAndTheNoPedalTextWhenUnplugged) {
    FakePedal fake;
    controller().setFootSwitch(&fake.pedal);
    attachPage();
    const std::string none = uiText("NO_FOOTSWITCH_AVAILABLE").utf8_string();
    EXPECT_EQ(page->labels, std::vector<std::string>{none}) << "shown at once: not found yet";
    fake.poll(); // FS_CONNECT
    ASSERT_NE(fake.pedal.getHandle(), nullptr);
    EXPECT_EQ(page->labels.back(), "VEC - OFFICE");
    EXPECT_EQ(page->keys.back(), FootSwitch::LEFT | FootSwitch::MIDDLE | FootSwitch::RIGHT);

    fake.state->plugged = false;
    fake.poll(); // the read fails: FS_DISCONNECT
    EXPECT_EQ(fake.pedal.getHandle(), nullptr);
    EXPECT_EQ(page->labels.back(), none);
    EXPECT_EQ(page->keys.back(), FootSwitch::NONE);
}

TEST_F(FootSwitchPrefPanelTest, AOneButtonPedalIsShownWithItsOneButton) {
    FakePedal fake;
    fake.state->productId = 0x00F7;
    controller().setFootSwitch(&fake.pedal);
    attachPage();
    fake.poll();
    ASSERT_NE(fake.pedal.getHandle(), nullptr);
    EXPECT_EQ(page->labels.back(), "VEC - SCIENCEII");
    EXPECT_EQ(page->keys.back(), FootSwitch::MIDDLE) << "the middle button, not button 1";
}

TEST_F(FootSwitchPrefPanelTest, APageOrPedalDestroyedFirstIsForgotten) {
    {
        FakePedal fake;
        controller().setFootSwitch(&fake.pedal);
        fake.poll();
        attachPage();
        page.reset(); // the preference dialog goes first
        EXPECT_EQ(controller().getPage(), nullptr);
        fake.state->plugged = false;
        fake.poll(); // unplugged afterwards: nothing is touched
    }
    EXPECT_EQ(controller().getFootSwitch(), nullptr) << "the pedal went too";

    // A newer page stays when an older one's registration ends.
    attachPage();
    auto older = std::move(page);
    attachPage();
    older.reset();
    EXPECT_EQ(controller().getPage(), page.get());
}

TEST_F(FootSwitchPrefPanelTest, TheTranscriptionPageInAWindowShowsThePedalsOwnButtonRows) {
    katest::EnglishTexts texts;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "preferences", wxPoint(40, 40), wxSize(600, 400));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    // A store of the page's own, in memory, outliving any window left behind: the test runs
    // also where no user preferences exist.
    static PreferenceManager store{wxString()};
    auto* realPage = TranscriptionPreferencePanel::create(frame, &store);
    frame->GetSizer()->Add(realPage, 1, wxEXPAND);
    frame->Show();
    ASSERT_TRUE(katest::showAndWait(frame));
    const auto shownRows = [&] {
        std::vector<bool> shown;
        for (int row = 0; row < TranscriptionPreferencePanel::BUTTON_ROWS; ++row)
            shown.push_back(realPage->getButtonCtrl(row)->IsShown());
        return shown;
    };
    const wxString& info = realPage->getFSInfoLabel()->getLabelText();

    {
        FakePedal fake;
        controller().setFootSwitch(&fake.pedal);
        realPage->keepPedalRegistration(controller().setFootswitchPrefPanel(realPage));
        EXPECT_EQ(info, uiText("NO_FOOTSWITCH_AVAILABLE"));
        EXPECT_EQ(shownRows(), std::vector<bool>(4, false));
        fake.poll(); // FS_CONNECT: left, middle and right
        EXPECT_EQ(info, "VEC - OFFICE");
        EXPECT_EQ(shownRows(), (std::vector<bool>{true, true, true, false}));
        EXPECT_TRUE(realPage->getButtonCtrl(2)->GetScreenRect().GetHeight() > 0);

        fake.state->plugged = false;
        fake.poll(); // FS_DISCONNECT
        EXPECT_EQ(info, uiText("NO_FOOTSWITCH_AVAILABLE"));
        EXPECT_EQ(shownRows(), std::vector<bool>(4, false));

        // The one-button pedal: its middle row, not the first.
        fake.state->productId = 0x00F7;
        fake.state->plugged = true;
        fake.poll(); // the search finds it: FS_CONNECT
        ASSERT_NE(fake.pedal.getHandle(), nullptr);
        EXPECT_EQ(info, "VEC - SCIENCEII");
        EXPECT_EQ(shownRows(), (std::vector<bool>{false, false, true, false}));
    }
    // The window goes with the page: the controller lets go of it, and a later pedal touches
    // nothing of it.
    frame->Destroy();
    katest::processEvents();
    EXPECT_EQ(controller().getPage(), nullptr);
    FakePedal later;
    controller().setFootSwitch(&later.pedal);
    later.poll();
}

} // namespace
