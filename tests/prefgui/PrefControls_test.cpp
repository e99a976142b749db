#include "prefgui/CheckBoxPrefCtrl.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefgui/SwitchPrefCtrl.h"

#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "controls/KaTextCtrl.h"
#include "dropdowns/DropDownCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "pgf/PaintedSwitch.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include "common/dialog_watchdog.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

/// Counts the notifications of one key.
struct KeyWatcher : PreferenceObserver {
    void onPreferenceEvent(wxString, PreferenceEventType type) override {
        if (type == PREFERENCE_CHANGED)
            ++changes;
    }
    int changes = 0;
};

/// A frame on a preference store of its own, whose file the tests read back.
class PrefControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.path() / "prefs.txt";
        prefs = std::make_unique<PreferenceManager>(wxString::FromUTF8(file.string()));
        prefs->Add("SEEK", 2500L, true);
        prefs->Add("FLAG", "1", true);
        frame = new wxFrame(nullptr, wxID_ANY, "prefs", wxPoint(40, 40), wxSize(500, 300));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        katest::processEvents();
    }
    template <typename Ctrl> Ctrl* add(Ctrl* ctrl) {
        sizer->Add(ctrl, 0, wxEXPAND);
        frame->Layout();
        katest::processEvents();
        return ctrl;
    }
    /// The stored text of the key as the file holds it.
    std::string fileValue(const std::string& key) const {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "=", 0) == 0) {
                std::string value = line.substr(key.size() + 1);
                if (!value.empty() && value.back() == '\r') // the file's lines end in CR LF
                    value.pop_back();
                return value;
            }
        return "<none>";
    }

    katest::EnglishTexts texts;
    katest::TempDir dir;
    std::filesystem::path file;
    std::unique_ptr<PreferenceManager> prefs;
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

TEST_F(PrefControlsTest, SliderEdgeCases) {
    auto* ctrl = add(new SliderPrefCtrl(frame, 243, "Seek", prefs.get(), "SEEK", 0, 10000));
    EXPECT_EQ(ctrl->getSlider()->getValue(), 2500);
    int formatted = 0;
    ctrl->setValueLabel([&](int value) {
        ++formatted;
        return wxString::Format("%d,%d s", value / 1000, value % 1000 / 100); // a decimal comma
    });
    ASSERT_NE(ctrl->getValueLabel(), nullptr);
    // The formatter's notation is shown as it is: a decimal comma of the language stays.
    EXPECT_EQ(ctrl->getValueLabel()->getLabelText(), "2,5 s");
    KaExtendedLabel* first = ctrl->getValueLabel();
    ctrl->setValueLabel([](int) { return wxString("other"); });
    EXPECT_EQ(ctrl->getValueLabel(), first);
    EXPECT_EQ(ctrl->getValueLabel()->getLabelText(), "2,5 s");

    // A change elsewhere to the shown value refreshes nothing; another value moves the slider.
    const int before = formatted;
    prefs->ChangePref("SEEK", 2500L);
    EXPECT_EQ(formatted, before);
    prefs->ChangePref("SEEK", 4000L);
    EXPECT_EQ(ctrl->getSlider()->getValue(), 4000);
    EXPECT_EQ(ctrl->getValueLabel()->getLabelText(), "4,0 s");

    // The action before a change runs before every write of the control, never on notices.
    std::vector<long> seenBefore;
    ctrl->setBeforeValueChangeAction([&] { seenBefore.push_back(prefs->GetPrefLong("SEEK")); });
    ctrl->setValue(20000); // above the maximum: the maximum is stored
    EXPECT_EQ(fileValue("SEEK"), "10000");
    EXPECT_EQ(seenBefore, std::vector<long>{4000});
    prefs->ChangePref("SEEK", 3000L);
    EXPECT_EQ(seenBefore.size(), 1u);

    // A removal reads 0 and moves the slider to 0 clamped to its range.
    prefs->Remove("SEEK");
    EXPECT_EQ(ctrl->getSlider()->getValue(), 0);
    auto* ranged =
        add(new SliderPrefCtrl(frame, wxID_ANY, "Pause", prefs.get(), "PAUSE", 500, 10000));
    prefs->Add("PAUSE", 800L, true);
    prefs->ChangePref("PAUSE", 900L);
    prefs->Remove("PAUSE");
    EXPECT_EQ(ranged->getSlider()->getValue(), 500);

    // A stored text that is no number reads as 0, clamped to the range; nothing is written back.
    prefs->ChangePref("PAUSE", "abc");
    EXPECT_EQ(ranged->getSlider()->getValue(), 500);
    EXPECT_EQ(fileValue("PAUSE"), "abc");

    // The value column keeps its width for short and long texts.
    const int width = ctrl->getValuePanel()->GetSize().x;
    EXPECT_EQ(width, 72);
    ctrl->setValueLabelWidthBase(BaseSize<int>(52));
    frame->Layout();
    EXPECT_EQ(ctrl->getValuePanel()->GetSize().x, 52);
}

TEST_F(PrefControlsTest, CheckBoxAndSwitchTable) {
    // Inverted with "1": unchecked; checking writes "0".
    auto* inverted =
        add(new CheckBoxPrefCtrl(frame, wxID_ANY, "Hide", prefs.get(), "FLAG", wxString(), true));
    EXPECT_FALSE(inverted->getCheckBox()->isChecked());
    inverted->getCheckBox()->setChecked(true);
    inverted->updatePreferenceFromCurrentCheckState();
    EXPECT_EQ(fileValue("FLAG"), "0");

    // Two controls on one key always agree.
    auto* plain =
        add(new CheckBoxPrefCtrl(frame, wxID_ANY, "Show", prefs.get(), "FLAG", wxString(), false));
    auto* toggle =
        add(new SwitchPrefCtrl(frame, wxID_ANY, wxString(), prefs.get(), "FLAG", Theme::SWITCH));
    EXPECT_FALSE(plain->getCheckBox()->isChecked());
    EXPECT_FALSE(toggle->getPaintedSwitch()->isSelected());
    toggle->toggle();
    EXPECT_EQ(fileValue("FLAG"), "1");
    EXPECT_TRUE(plain->getCheckBox()->isChecked());
    EXPECT_FALSE(inverted->getCheckBox()->isChecked());
    EXPECT_TRUE(toggle->getPaintedSwitch()->isSelected());
    // A switch without a label shows only the switch.
    EXPECT_FALSE(toggle->getLabel()->IsShown());

    // "2" is no "1": the box and the switch read it alike, at once and on a change.
    prefs->ChangePref("FLAG", "2");
    EXPECT_FALSE(plain->getCheckBox()->isChecked());
    EXPECT_FALSE(toggle->getPaintedSwitch()->isSelected());
    auto* late =
        add(new CheckBoxPrefCtrl(frame, wxID_ANY, "Late", prefs.get(), "FLAG", wxString(), false));
    EXPECT_FALSE(late->getCheckBox()->isChecked());

    // Disabled and enabled change only the state and the label colour.
    prefs->ChangePref("FLAG", "1");
    prefs->Disable("FLAG");
    EXPECT_FALSE(plain->getCheckBox()->IsEnabled());
    EXPECT_EQ(plain->getLabelClr(), LABEL_CLR_DISABLED);
    EXPECT_TRUE(plain->getCheckBox()->isChecked());
    EXPECT_TRUE(toggle->getPaintedSwitch()->isSelected());
    prefs->Enable("FLAG");
    EXPECT_TRUE(plain->getCheckBox()->IsEnabled());
    EXPECT_EQ(plain->getLabelClr(), LABEL_CLR);
}

TEST_F(PrefControlsTest, QuestionBeforeCheckingAndUncheckingAtOnce) {
    prefs->ChangePref("FLAG", false);
    auto* asking = add(new CheckBoxPrefCtrl(frame, wxID_ANY, "Risky", prefs.get(), "FLAG",
                                            "Really switch this on?", false));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown(
            [yes](MessageDlg* box) { box->close(yes ? wxID_YES : wxID_NO); });
        asking->getCheckBox()->setChecked(true);
        asking->updatePreferenceFromCurrentCheckState();
        EXPECT_FALSE(watchdog.fired);
        EXPECT_EQ(asking->getCheckBox()->isChecked(), yes);
        EXPECT_EQ(fileValue("FLAG"), yes ? "1" : "0");
    }
    // Unchecking asks nothing.
    const int boxes = KaDialogBase::getCreatedCount();
    asking->getCheckBox()->setChecked(false);
    asking->updatePreferenceFromCurrentCheckState();
    EXPECT_EQ(fileValue("FLAG"), "0");
    EXPECT_EQ(KaDialogBase::getCreatedCount(), boxes);
}

TEST_F(PrefControlsTest, LabelHalfGapAndWrapping) {
    auto* empty = add(
        new CheckBoxPrefCtrl(frame, wxID_ANY, wxString(), prefs.get(), "FLAG", wxString(), false));
    EXPECT_TRUE(empty->getLabel()->IsShown());
    EXPECT_NEAR(empty->getLabel()->GetSize().x, (empty->GetClientSize().x - empty->getGap()) / 2,
                1);
    EXPECT_EQ(empty->getGap(), 20);

    const wxString longText(
        "A label long enough to need several lines in the left half of a row of this width");
    auto* wrapped = add(
        new CheckBoxPrefCtrl(frame, wxID_ANY, longText, prefs.get(), "FLAG", wxString(), false));
    auto* single =
        add(new CheckBoxPrefCtrl(frame, wxID_ANY, "Short", prefs.get(), "FLAG", wxString(), false));
    EXPECT_GT(wrapped->getLabel()->GetBestSize().y, single->getLabel()->GetBestSize().y);

    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    wxDPIChangedEvent changed(wxSize(96, 96), wxSize(192, 192));
    empty->onPPIChanged(changed);
    PPISupport::setDensitySource({});
    EXPECT_EQ(empty->getGap(), 40);
}

TEST_F(PrefControlsTest, SliderWritesOnceAndDestroyedControlsHearNothing) {
    KeyWatcher watcher;
    prefs->registerObserver(&watcher, "SEEK");
    auto* ctrl = add(new SliderPrefCtrl(frame, 243, "Seek", prefs.get(), "SEEK", 0, 10000));
    // A slider event (the end of a drag or a click) writes once.
    ctrl->getSlider()->setValue(7000, false);
    wxCommandEvent event(wxEVT_SLIDER, 243);
    event.SetEventObject(ctrl->getSlider());
    ctrl->getSlider()->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(fileValue("SEEK"), "7000");

    auto* check =
        add(new CheckBoxPrefCtrl(frame, wxID_ANY, "Flag", prefs.get(), "FLAG", wxString(), false));
    auto* toggle =
        add(new SwitchPrefCtrl(frame, wxID_ANY, "Switch", prefs.get(), "FLAG", Theme::SWITCH));
    check->Destroy();
    toggle->Destroy();
    ctrl->Destroy();
    katest::processEvents();
    prefs->ChangePref("FLAG", "0");
    prefs->ChangePref("SEEK", 100L);
    prefs->Disable("FLAG");
    EXPECT_EQ(watcher.changes, 2);
    prefs->deregisterObserver(&watcher);
}

TEST_F(PrefControlsTest, DropDownStoresTheChosenValueAndFollowsTheStore) {
    prefs->Add("MODE", "b", true);
    const DropDownPrefCtrl::Choices choices = {{"First", "a"}, {"Second", "b"}, {"Third", "c"}};
    auto* ctrl = add(new DropDownPrefCtrl(frame, wxID_ANY, "Mode", prefs.get(), "MODE", choices));
    DropDownCtrl* list = ctrl->getComboBox();
    ASSERT_EQ(list->getOptions().size(), 3u);
    EXPECT_EQ(list->getSelectedOption(), list->getOptions()[1]) << "starts on the stored value";
    EXPECT_EQ(list->getTextCtrl()->GetValue(), "Second");

    // The user's choice is stored at once; choosing it again writes nothing.
    KeyWatcher watcher;
    prefs->registerObserver(&watcher, "MODE");
    list->commitSelection(list->getOptions()[0]);
    EXPECT_EQ(fileValue("MODE"), "a");
    EXPECT_EQ(watcher.changes, 1);
    list->commitSelection(list->getOptions()[0]);
    EXPECT_EQ(watcher.changes, 1);

    // A change elsewhere shows; a value no option carries (also by letter case) leaves the list.
    prefs->ChangePref("MODE", "c");
    EXPECT_EQ(ctrl->getValue(), "c");
    EXPECT_EQ(list->getTextCtrl()->GetValue(), "Third");
    prefs->ChangePref("MODE", "C");
    EXPECT_EQ(ctrl->getValue(), "c");
    EXPECT_EQ(fileValue("MODE"), "C");
    prefs->deregisterObserver(&watcher);

    // Compared whole and case-sensitively at construction too: no option, an empty field.
    auto* unmatched =
        add(new DropDownPrefCtrl(frame, wxID_ANY, "Mode", prefs.get(), "MODE", choices));
    EXPECT_EQ(unmatched->getComboBox()->getSelectedOption(), nullptr);
    EXPECT_EQ(unmatched->getValue(), "");

    // Disabled: the list off and the label greyed; enabled again: both back.
    prefs->Disable("MODE");
    EXPECT_FALSE(list->IsEnabled());
    EXPECT_EQ(ctrl->getLabelClr(), LABEL_CLR_DISABLED);
    prefs->Enable("MODE");
    EXPECT_TRUE(list->IsEnabled());
    EXPECT_EQ(ctrl->getLabelClr(), LABEL_CLR);
}

} // namespace
