// The transcription page in a real window: the notation field checked as it is typed and
// stored only when a valid notation is committed, following the stored notation when it changes
// elsewhere; the information popup on its button; the pedal rows filled by the pedal's page
// controller from a pedal of the fake HID backend; the other rows bound to their preferences;
// and a page gone before the pedal or the hotkey table speaks again.

#include "LocalPagesTestSupport.h"

#include "controllers/FootSwitchPrefPanelController.h"
#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaTextCtrl.h"
#include "dropdowns/DropDownCtrl.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/DropDownOption.h"
#include "input/FootSwitch.h"
#include "input/HotkeyManager.h"
#include "preferences/TranscriptionPreferencePanel.h"
#include "prefgui/CheckBoxPrefCtrl.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefs/GlobalSwitch.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "../controllers/FakePedal.h"
#include "common/pointer_input.h"

#include <wx/uiaction.h>

#include <array>
#include <string>
#include <vector>

namespace {

using katest::FakePedal;
using pagetest::LocalPagesFixture;

const wxString MARK = wxString::FromUTF8("\xE2\x9C\x97 ");

std::vector<std::string> values(DropDownPrefCtrl* ctrl) {
    std::vector<std::string> out;
    for (DropDownOption* option : ctrl->getComboBox()->getOptions())
        out.push_back(
            static_cast<TypedDropDownOption<wxString>*>(option)->getValue().utf8_string());
    return out;
}
std::vector<wxString> titles(DropDownPrefCtrl* ctrl) {
    std::vector<wxString> out;
    for (DropDownOption* option : ctrl->getComboBox()->getOptions())
        out.push_back(option->getTitle());
    return out;
}

class TranscriptionPageTest : public LocalPagesFixture {
protected:
    void TearDown() override {
        FootSwitchPrefPanelController::getInstance().setFootSwitch(nullptr);
        LocalPagesFixture::TearDown();
    }
    TranscriptionPreferencePanel* build() {
        page = show(TranscriptionPreferencePanel::create(host));
        return page;
    }
    KaTextCtrl* field() const { return page->getTimestampFormatField(); }
    wxString errorLine() const { return page->getTimestampFormatErrorLabel()->getLabelText(); }
    wxString preview() const { return page->getTimestampFormatPreviewLabel()->getLabelText(); }
    /// Puts the text into the field as typing does: with a change event.
    void enter(const wxString& text) const { field()->textCtrl->SetValue(text); }
    /// Gives the field the keyboard focus, the pointer over the window so that the keys go there.
    void focusField() {
        sim.MouseMove(katest::centreOf(host));
        ASSERT_TRUE(
            katest::waitFor([this] { return wxGetMousePosition() == katest::centreOf(host); }));
        field()->setFocus(false);
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == field()->textCtrl; }));
    }
    /// Presses a key through the toolkit's simulator and waits until the events are handled.
    void key(int code) {
        sim.Char(code);
        katest::processEvents();
    }
    std::array<bool, 4> shownRows() const {
        std::array<bool, 4> shown{};
        for (int row = 0; row < TranscriptionPreferencePanel::BUTTON_ROWS; ++row)
            shown[row] = page->getButtonCtrl(row)->IsShown();
        return shown;
    }
    static FootSwitchPrefPanelController& controller() {
        return FootSwitchPrefPanelController::getInstance();
    }

    TranscriptionPreferencePanel* page = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(TranscriptionPageTest, TheNotationIsCheckedAsItIsTypedAndNothingIsStored) {
    build();
    EXPECT_EQ(field()->GetValue(), "#HH:MM:SS#");
    EXPECT_EQ(preview(), "#02:34:56#");
    EXPECT_EQ(errorLine(), " ");
    const wxString unsupported = uiText("TIMESTAMP_FORMAT_UNSUPPORTED_TOKEN");
    auto naming = [&unsupported](const char* token) {
        wxString text = unsupported;
        text.Replace("%s", token);
        return MARK + text;
    };
    const struct {
        const char* typed;
        const char* preview; // empty: invalid
        wxString error;
    } cases[] = {
        {"#HH:MM:SS-mmm#", "#02:34:56-700#", " "},
        {"H:M", "2:34", " "},
        {"mm", "70", " "},
        {"#HHH#", "", naming("HHH")},
        {"#hh#", "", naming("h")},
        {"#mmmm#", "", naming("mmmm")},
        {"12:34", "", MARK + uiText("TIMESTAMP_FORMAT_MISSING_PLACEHOLDER")},
        {"   ", "", MARK + uiText("TIMESTAMP_FORMAT_EMPTY")},
        {"", "", MARK + uiText("TIMESTAMP_FORMAT_EMPTY")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(c.typed);
        EXPECT_EQ(preview(), wxString::FromUTF8(c.preview));
        EXPECT_EQ(errorLine(), c.error);
        EXPECT_EQ(field()->GetValue(), wxString::FromUTF8(c.typed));
    }
    EXPECT_FALSE(unsupported.Contains("%s") && naming("HHH").Contains("%s"))
        << "the token stands in the sentence";
    EXPECT_EQ(stored(PREFID_TIMESTAMP_FORMAT), "<none>") << "checking stores nothing";

    // Outside input: long, with paragraph separators, tabs, emoji or only placeholders; the
    // page shows the checker's verdict and stores nothing.
    const wxString hostile[] = {
        wxString(10000, 'H'),
        wxString(5000, 'x') + "HH",
        wxString::FromUTF8("#HH\xE2\x80\xA9MM#"),
        "#HH\t:MM#",
        wxString::FromUTF8("\xF0\x9F\x98\x80 HH:MM \xF0\x9F\x98\x80"),
        "HHMMSSmmm",
    };
    for (const wxString& text : hostile) {
        SCOPED_TRACE(text.Left(20).utf8_string());
        enter(text);
        const bool valid = Timestamp::validateFormat(text).valid;
        EXPECT_EQ(errorLine() == " ", valid);
        EXPECT_EQ(preview().empty(), !valid);
        if (!valid) {
            EXPECT_TRUE(errorLine().StartsWith(MARK));
        }
    }
    EXPECT_EQ(stored(PREFID_TIMESTAMP_FORMAT), "<none>");
}

TEST_F(TranscriptionPageTest, EnterAndTheFocusLeavingCommitAValidNotationOnly) {
    build();
    ASSERT_NO_FATAL_FAILURE(focusField());
    // Typed for real: the field's text replaced by "mm", then Enter.
    field()->selectAll();
    key('m');
    key('m');
    ASSERT_TRUE(katest::waitFor([this] { return field()->GetValue() == "mm"; }))
        << field()->GetValue();
    EXPECT_EQ(preview(), "70");
    key(WXK_RETURN);
    ASSERT_TRUE(katest::waitFor([this] { return stored(PREFID_TIMESTAMP_FORMAT) == "mm"; }));

    // An invalid entry with Enter: not stored, text and message kept, also after the page was
    // hidden and shown again.
    enter("#HHH#");
    key(WXK_RETURN);
    katest::processEvents();
    EXPECT_EQ(stored(PREFID_TIMESTAMP_FORMAT), "mm");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_TIMESTAMP_FORMAT), "mm");
    EXPECT_EQ(field()->GetValue(), "#HHH#");
    EXPECT_TRUE(errorLine().StartsWith(MARK));
    host->hideCurrent();
    host->show(page);
    EXPECT_EQ(field()->GetValue(), "#HHH#");
    EXPECT_TRUE(errorLine().StartsWith(MARK));
    EXPECT_EQ(preview(), "");

    // The blanks around a valid notation go.
    ASSERT_NO_FATAL_FAILURE(focusField());
    enter(" #HH:MM# ");
    key(WXK_RETURN);
    ASSERT_TRUE(katest::waitFor([this] { return stored(PREFID_TIMESTAMP_FORMAT) == "#HH:MM#"; }));
    EXPECT_EQ(field()->GetValue(), "#HH:MM#");
    EXPECT_EQ(preview(), "#02:34#");
    EXPECT_EQ(errorLine(), " ");

    // The focus leaving after an edit commits as Enter does.
    enter("#H:MM:SS#");
    key(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([this] { return stored(PREFID_TIMESTAMP_FORMAT) == "#H:MM:SS#"; }));
    EXPECT_NE(wxWindow::FindFocus(), field()->textCtrl);

    // Without an edit since the last commit it commits nothing: a text put in without a change
    // event stays unstored when the focus goes.
    ASSERT_NO_FATAL_FAILURE(focusField());
    field()->changeValue("#MM:SS#");
    key(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() != field()->textCtrl; }));
    katest::processEvents();
    EXPECT_EQ(stored(PREFID_TIMESTAMP_FORMAT), "#H:MM:SS#");
}

TEST_F(TranscriptionPageTest, TheResetButtonStoresTheDefaultOverAnInvalidEntry) {
    build();
    // A notation of the user's first, so that the default is a change.
    enter("#MM:SS#");
    ASSERT_TRUE(page->commitTimestampFormat());
    ASSERT_EQ(stored(PREFID_TIMESTAMP_FORMAT), "#MM:SS#");
    enter("#hh#");
    ASSERT_TRUE(errorLine().StartsWith(MARK));
    KaButton* reset = page->getTimestampFormatResetButton();
    ASSERT_TRUE(katest::waitUntilDrawn(reset));
    katest::clickAt(sim, katest::centreOf(reset));
    ASSERT_TRUE(
        katest::waitFor([this] { return stored(PREFID_TIMESTAMP_FORMAT) == "#HH:MM:SS#"; }));
    EXPECT_EQ(field()->GetValue(), "#HH:MM:SS#");
    EXPECT_EQ(preview(), "#02:34:56#");
    EXPECT_EQ(errorLine(), " ");
}

TEST_F(TranscriptionPageTest, AStoredNotationShowsAsItIsAndFollowsChangesMadeElsewhere) {
    // A hand-edited invalid notation: its message at once, and it stays stored.
    startWith({{PREFID_TIMESTAMP_FORMAT, "#HHH#"}});
    build();
    EXPECT_EQ(field()->GetValue(), "#HHH#");
    EXPECT_TRUE(errorLine().StartsWith(MARK)) << errorLine();
    EXPECT_NE(errorLine().find("HHH"), wxString::npos);
    EXPECT_EQ(preview(), "");
    EXPECT_EQ(stored(PREFID_TIMESTAMP_FORMAT), "#HHH#");

    // Changed elsewhere (a reset of the preferences): field, error line and preview follow.
    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#H:MM#");
    EXPECT_EQ(field()->GetValue(), "#H:MM#");
    EXPECT_EQ(preview(), "#2:34#");
    EXPECT_EQ(errorLine(), " ");
    EXPECT_FALSE(field()->isChanged()) << "taken over without a change event";
    mainPrefs->ResetPref(PREFID_TIMESTAMP_FORMAT);
    EXPECT_EQ(field()->GetValue(), "#HH:MM:SS#");
    EXPECT_EQ(preview(), "#02:34:56#");
    // A notation with a line break is refused by the store; the field keeps what is stored.
    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#HH:MM:SS\n#");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_TIMESTAMP_FORMAT), "#HH:MM:SS#");
    EXPECT_EQ(field()->GetValue(), "#HH:MM:SS#");
}

TEST_F(TranscriptionPageTest, TheInformationButtonOpensThePopupBesideItAndClosesIt) {
    build();
    KaButton* button = page->getTimestampFormatInfoButton();
    AutomaticFunctionsInfos* popup = page->getTimestampFormatInfoPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(katest::waitUntilDrawn(button));
    EXPECT_FALSE(popup->IsShown());
    katest::clickAt(sim, katest::centreOf(button));
    ASSERT_TRUE(katest::waitFor([popup] { return popup->IsShownOnScreen(); }));
    wxRect near = button->GetScreenRect();
    near.Inflate(8);
    EXPECT_TRUE(near.Intersects(popup->GetScreenRect()))
        << "button " << button->GetScreenRect().x << "," << button->GetScreenRect().y << " popup "
        << popup->GetScreenRect().x << "," << popup->GetScreenRect().y;
    // The popup stands beside the button, not over it: the second press reaches the button.
    EXPECT_FALSE(popup->GetScreenRect().Contains(katest::centreOf(button)));
    katest::clickAt(sim, katest::centreOf(button));
    ASSERT_TRUE(katest::waitFor([popup] { return !popup->IsShown(); }))
        << "button " << button->GetScreenRect().x << "," << button->GetScreenRect().y << " "
        << button->GetScreenRect().width << "x" << button->GetScreenRect().height << " popup "
        << popup->GetScreenRect().x << "," << popup->GetScreenRect().y << " "
        << popup->GetScreenRect().width << "x" << popup->GetScreenRect().height;
}

TEST_F(TranscriptionPageTest, PedalRowsOnePerDefinedButtonThroughThePedalsController) {
    mainPrefs->ChangePref(PREFID_FS_LEFT_BUTTON, "FS_FUNCTION_STOP");
    build();
    KaExtendedLabel* info = page->getFSInfoLabel();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetId(), TranscriptionPreferencePanel::FOOTSWITCH_INFO_ID);
    EXPECT_EQ(info->getLabelText(), uiText("NO_FOOTSWITCH_AVAILABLE"));
    EXPECT_EQ(shownRows(), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(page->getButtonCtrl(0)->getValue(), "FS_FUNCTION_STOP");
    const std::vector<std::string> functions = {"FS_FUNCTION_PLAY", "FS_FUNCTION_STOP",
                                                "FS_FUNCTION_REWIND", "FS_FUNCTION_FORWARD",
                                                "FS_FUNCTION_INSERT_TIMESTAMP"};
    for (int row = 0; row < TranscriptionPreferencePanel::BUTTON_ROWS; ++row) {
        EXPECT_EQ(values(page->getButtonCtrl(row)), functions) << "row " << row;
        EXPECT_EQ(titles(page->getButtonCtrl(row)).front(), uiText("HOTKEYLABEL_PLAY"));
    }

    {
        FakePedal fake;
        fake.state->vendorId = 0x07B4; // OLYMPUS - RS-31: four buttons
        fake.state->productId = 0x025F;
        controller().setFootSwitch(&fake.pedal);
        page->keepPedalRegistration(controller().setFootswitchPrefPanel(page));
        fake.poll();
        ASSERT_NE(fake.pedal.getHandle(), nullptr);
        EXPECT_EQ(info->getLabelText(), "OLYMPUS - RS-31");
        EXPECT_EQ(shownRows(), (std::array<bool, 4>{true, true, true, true}));

        // A choice in a row stores the button's function.
        DropDownCtrl* fourth = page->getButtonCtrl(3)->getComboBox();
        fourth->commitSelection(fourth->getOptions()[1]);
        EXPECT_EQ(stored(PREFID_FS_FOURTH_BUTTON), "FS_FUNCTION_STOP");

        fake.state->plugged = false;
        fake.poll(); // FS_DISCONNECT
        EXPECT_EQ(info->getLabelText(), uiText("NO_FOOTSWITCH_AVAILABLE"));
        EXPECT_EQ(shownRows(), (std::array<bool, 4>{false, false, false, false}));
        EXPECT_TRUE(info->IsShown());
        EXPECT_EQ(info->GetId(), TranscriptionPreferencePanel::FOOTSWITCH_INFO_ID);

        // Reports with several buttons at once change no row.
        fake.state->vendorId = 0x05F3; // VEC - OFFICE: left, middle and right
        fake.state->productId = 0x00FF;
        fake.state->plugged = true;
        fake.poll();
        ASSERT_NE(fake.pedal.getHandle(), nullptr);
        fake.press(FakePedal::LEFT | FakePedal::MIDDLE | FakePedal::RIGHT);
        fake.press(FakePedal::NONE);
        EXPECT_EQ(info->getLabelText(), "VEC - OFFICE");
        EXPECT_EQ(shownRows(), (std::array<bool, 4>{true, true, true, false}));
    }

    // The rows follow the buttons a pedal defines, not their count.
    using FS = FootSwitch;
    const struct {
        const char* name;
        int buttons;
        std::array<bool, 4> shown; // left, right, middle, fourth
    } cases[] = {
        {"left and right", FS::LEFT | FS::RIGHT, {true, true, false, false}},
        {"middle only", FS::MIDDLE, {false, false, true, false}},
        {"four", FS::LEFT | FS::RIGHT | FS::MIDDLE | FS::FOURTH, {true, true, true, true}},
        {"none", FS::NONE, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->setKeys(c.buttons);
        EXPECT_EQ(shownRows(), c.shown);
        EXPECT_TRUE(info->IsShown());
    }
}

TEST_F(TranscriptionPageTest, TheOtherRowsStoreTheirValuesAndNoneIsForAnalysisOnly) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    const bool analysisBefore = modes->isModeEnabled(ANALYSIS);
    modes->enabledMode(ANALYSIS);
    build();
    auto* comment = pagetest::control<DropDownPrefCtrl>(page, PREFID_RYN_TEXT_COMMENT);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(titles(comment), (std::vector<wxString>{uiText("RYN_TEXT_COMMENT_NONE"),
                                                      uiText("RYN_TEXT_COMMENT_SHORT"),
                                                      uiText("RYN_TEXT_COMMENT_LONG")}));
    EXPECT_EQ(comment->getValue(), "RYN_TEXT_COMMENT_SHORT");
    const std::vector<std::string> commentValues = values(comment);
    for (std::size_t i = 0; i < commentValues.size(); ++i) {
        comment->getComboBox()->commitSelection(comment->getComboBox()->getOptions()[i]);
        EXPECT_EQ(stored(PREFID_RYN_TEXT_COMMENT), commentValues[i]);
    }
    EXPECT_EQ(commentValues,
              (std::vector<std::string>{"RYN_TEXT_COMMENT_NONE", "RYN_TEXT_COMMENT_SHORT",
                                        "RYN_TEXT_COMMENT_LONG"}));

    auto* onEnter = pagetest::control<DropDownPrefCtrl>(page, PREFID_TIMESTAMP_ON_ENTER_TYPE);
    ASSERT_NE(onEnter, nullptr);
    EXPECT_EQ(values(onEnter),
              (std::vector<std::string>{"TIMESTAMP_ON_PARA_END", "TIMESTAMP_ON_PARA_START",
                                        "TIMESTAMP_ON_PARA_START_AND_END"}));
    onEnter->getComboBox()->commitSelection(onEnter->getComboBox()->getOptions()[2]);
    EXPECT_EQ(stored(PREFID_TIMESTAMP_ON_ENTER_TYPE), "TIMESTAMP_ON_PARA_START_AND_END");
    for (const char* key : {PREFID_VIDEO_PLAYBACK, PREFID_VIDEO_ON_TOP}) {
        SCOPED_TRACE(key);
        auto* box = pagetest::control<CheckBoxPrefCtrl>(page, key);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->getCheckBox()->isChecked());
        box->getCheckBox()->setChecked(false);
        box->updatePreferenceFromCurrentCheckState();
        EXPECT_EQ(stored(key), "0");
    }

    // Without analysis every row stays.
    std::vector<wxWindow*> rows(page->getContentPanel()->GetChildren().begin(),
                                page->getContentPanel()->GetChildren().end());
    std::vector<bool> before;
    for (wxWindow* row : rows)
        before.push_back(row->IsShown());
    modes->disabledMode(ANALYSIS);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->IsShown(), before[i]) << i;
    if (analysisBefore)
        modes->enabledMode(ANALYSIS);
}

TEST_F(TranscriptionPageTest, APageGoneHearsNothingOfThePedalOrTheHotkeyTable) {
    HotkeyManager::getInstance()->init(wxString::FromUTF8(configDir().string()) + "/");
    FakePedal fake;
    controller().setFootSwitch(&fake.pedal);
    build();
    page->keepPedalRegistration(controller().setFootswitchPrefPanel(page));
    EXPECT_EQ(controller().getPage(), page);
    host->hideCurrent();
    page->Destroy();
    katest::processEvents();
    EXPECT_EQ(controller().getPage(), nullptr);
    fake.poll(); // plugged in now: FS_CONNECT reaches no page
    ASSERT_NE(fake.pedal.getHandle(), nullptr);
    HotkeyManager::getInstance()->setHotkey(KEYID_TIMESTAMP, "CTRL+ALT+84");
    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#MM:SS#");
    fake.state->plugged = false;
    fake.poll();
}

TEST_F(TranscriptionPageTest, Screenshot) {
    FakePedal fake;
    fake.state->vendorId = 0x07B4;
    fake.state->productId = 0x025F;
    controller().setFootSwitch(&fake.pedal);
    build();
    page->keepPedalRegistration(controller().setFootswitchPrefPanel(page));
    fake.poll();
    ASSERT_EQ(shownRows(), (std::array<bool, 4>{true, true, true, true}));
    enter("#HH:MM:SS.mmmm#");
    ASSERT_TRUE(errorLine().StartsWith(MARK));
    screenshot(page, "preferences_transcription_page");
}

} // namespace
