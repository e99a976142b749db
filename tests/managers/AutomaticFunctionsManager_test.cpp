// The automatic-functions panel in a real window: five switches that show their preferences,
// real clicks on labels and switch sides, changes made elsewhere, and the correction row that
// stays disabled until the shown text allows it.

#include "ManagerTestSupport.h"

#include "common/language_texts.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/GuiColours.h"
#include "managers/AutomaticFunctionsManager.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedLabel.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedSwitch.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace mgrtest;

namespace {

using Panel = AutomaticFunctionsManager;

constexpr int ROW_IDS[] = {Panel::PERSON_ON_ENTER_ID, Panel::TIMESTAMP_ON_ENTER_ID,
                           Panel::CORRECTION_MODE_ID, Panel::PLAYPAUSE_MODE_ID,
                           Panel::PERSON_DETECTION_ON_COLON_ID};

class AutomaticFunctionsManagerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        for (int id : ROW_IDS)
            mainPrefs->ResetPref(Panel::preferenceOf(id));
        manager = Panel::create(frame);
    }
    bool pref(int id) const { return mainPrefs->GetPrefBool(Panel::preferenceOf(id)); }
    bool shownOn(int id) const {
        return manager->getSwitch(id)->getSelection() == PaintedSwitch::Selection::LEFT;
    }
    PaintedScope scope(int id, ScopeId scopeId) const {
        const auto found = scopeOf(manager->getCanvas(), id, scopeId);
        EXPECT_TRUE(found) << id << " " << scopeId;
        return found ? *found : PaintedScope();
    }
    PaintedScope labelScope(int id) const {
        for (const PaintedScope& s : manager->getCanvas()->getPaintedPanel()->getTreeScopes())
            if (s.getReference().getPainted() == manager->getLabel(id))
                return s;
        ADD_FAILURE() << "no label scope of " << id;
        return PaintedScope();
    }
    /// A real click on a scope that reports none (a disabled element), followed by a click on
    /// row 4's label that the canvas does report: once that one arrived, the first one was
    /// handled too. Row 4 is toggled back.
    void clickDeaf(const PaintedScope& deaf) {
        wxUIActionSimulator sim;
        katest::clickAt(sim, screenCentre(manager->getCanvas(), deaf.getRect()));
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        const bool before = pref(Panel::PLAYPAUSE_MODE_ID);
        clickScope(manager->getCanvas(), labelScope(Panel::PLAYPAUSE_MODE_ID));
        EXPECT_NE(pref(Panel::PLAYPAUSE_MODE_ID), before);
        mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, before);
    }
    Panel* manager = nullptr;
};

TEST_F(AutomaticFunctionsManagerTest, AFirstStartShowsRowsOneTwoFiveOn) {
    show(manager);
    const bool expected[] = {true, true, false, false, true};
    for (size_t i = 0; i < std::size(ROW_IDS); ++i) {
        EXPECT_EQ(pref(ROW_IDS[i]), expected[i]) << ROW_IDS[i];
        EXPECT_EQ(shownOn(ROW_IDS[i]), expected[i]) << ROW_IDS[i];
    }
    EXPECT_EQ(manager->getLabel(Panel::PERSON_ON_ENTER_ID)->getText(), uiText("PERSON_ON_ENTER"));
}

TEST_F(AutomaticFunctionsManagerTest, ALabelClickTogglesAndASideChoosesItself) {
    show(manager);
    const int id = Panel::PLAYPAUSE_MODE_ID;
    ASSERT_FALSE(pref(id));
    clickScope(manager->getCanvas(), labelScope(id));
    EXPECT_TRUE(pref(id));
    EXPECT_TRUE(shownOn(id));
    clickScope(manager->getCanvas(), labelScope(id));
    EXPECT_FALSE(pref(id));
    // The "Off" side while off changes nothing; the "On" side turns it on, twice stays on.
    clickScope(manager->getCanvas(), scope(id, PaintedSwitch::RIGHT_SCOPE));
    EXPECT_FALSE(pref(id));
    clickScope(manager->getCanvas(), scope(id, PaintedSwitch::LEFT_SCOPE));
    EXPECT_TRUE(pref(id));
    EXPECT_TRUE(shownOn(id));
    clickScope(manager->getCanvas(), scope(id, PaintedSwitch::LEFT_SCOPE));
    EXPECT_TRUE(pref(id));
    clickScope(manager->getCanvas(), scope(id, PaintedSwitch::RIGHT_SCOPE));
    EXPECT_FALSE(pref(id));
    EXPECT_FALSE(shownOn(id));
}

TEST_F(AutomaticFunctionsManagerTest, AChangeMadeElsewhereShowsAtOnce) {
    for (int id : ROW_IDS) {
        const bool before = pref(id);
        mainPrefs->ChangePref(Panel::preferenceOf(id), !before);
        EXPECT_EQ(shownOn(id), !before) << id;
        mainPrefs->ChangePref(Panel::preferenceOf(id), before);
        EXPECT_EQ(shownOn(id), before) << id;
    }
}

TEST_F(AutomaticFunctionsManagerTest, TheCorrectionRowIsDeafUntilEnabled) {
    show(manager);
    const int id = Panel::CORRECTION_MODE_ID;
    PaintedSwitch* toggle = manager->getSwitch(id);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(manager->getLabel(id)->isEnabled());
    EXPECT_EQ(toggle->getDisabledToolTip(), uiText("CORRECTION_MODE_DISABLED_MSG"));
    clickDeaf(scope(id, PaintedSwitch::LEFT_SCOPE));
    clickDeaf(labelScope(id));
    EXPECT_FALSE(pref(id));
    EXPECT_FALSE(shownOn(id));
    // The disabled label is drawn in the disabled grey, the enabled one in the labels' colour
    // (whose smoothed edges on the dark ground may pass through that grey).
    const auto inks = [this, id] {
        const wxImage image = katest::drawToImage(manager->getCanvas());
        const wxRect r = labelScope(id).getRect();
        std::pair<int, int> counted;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x) {
                const wxColour c = katest::pixelOf(image, x, y);
                counted.first += c == AUTOMATIC_FUNCTIONS_LABEL_CLR;
                counted.second += c == TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR;
            }
        return counted;
    };
    const auto disabledInk = inks();
    EXPECT_EQ(disabledInk.first, 0);
    EXPECT_GT(disabledInk.second, 0);
    manager->enableCorrectionMode(true);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(manager->getLabel(id)->isEnabled());
    const auto enabledInk = inks();
    EXPECT_GT(enabledInk.first, 0);
    EXPECT_LT(enabledInk.second, disabledInk.second);
    clickScope(manager->getCanvas(), scope(id, PaintedSwitch::LEFT_SCOPE));
    EXPECT_TRUE(pref(id));
    manager->enableCorrectionMode(false);
    clickDeaf(scope(id, PaintedSwitch::RIGHT_SCOPE));
    EXPECT_TRUE(pref(id));
    mainPrefs->ChangePref(PREFID_CORRECTION_MODE, false);
}

TEST_F(AutomaticFunctionsManagerTest, RowFiveWritesItsPrefixedKey) {
    show(manager);
    const int id = Panel::PERSON_DETECTION_ON_COLON_ID;
    clickScope(manager->getCanvas(), scope(id, PaintedSwitch::RIGHT_SCOPE));
    EXPECT_FALSE(pref(id));
    mainPrefs->Save();
    std::ifstream in(LogManager::configDirectory().ToStdString() + "prefs.pref");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find("PREFID_PERSON_DETECTION_ON_COLON"), std::string::npos);
    mainPrefs->ResetPref(PREFID_PERSON_DETECTION_ON_COLON);
}

TEST_F(AutomaticFunctionsManagerTest, ScreenshotOfThePanel) {
    show(manager);
    const wxImage image = katest::drawToImage(manager->getCanvas());
    EXPECT_TRUE(image.SaveFile((katest::artifactDir() / "automatic_functions.png").string(),
                               wxBITMAP_TYPE_PNG));
    // The chosen "On" side of row 1 in orange.
    const wxRect r = scope(Panel::PERSON_ON_ENTER_ID, PaintedSwitch::LEFT_SCOPE).getRect();
    bool orange = false;
    for (int x = r.x; x < r.GetRight() && !orange; ++x)
        orange = katest::pixelOf(image, x, r.y + r.height / 2) == KA_ORANGE;
    EXPECT_TRUE(orange);
}

// At the width the window gives the side panel (285 pixels at its first size), every label of
// every language is whole inside its row and rows never overlap: each label's row is as tall as
// its broken text.
TEST_F(AutomaticFunctionsManagerTest, LabelsOfEveryLanguageFitTheirRows) {
    frame->SetClientSize(285, 400);
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        const katest::LanguageTexts texts(language.id);
        Panel* panel = Panel::create(frame);
        show(panel);
        panel->getCanvas()->layout(false, LayoutMode::Force);
        int previousBottom = -1;
        for (int id : ROW_IDS) {
            PaintedScope found;
            for (const PaintedScope& s : panel->getCanvas()->getPaintedPanel()->getTreeScopes())
                if (s.getReference().getPainted() == panel->getLabel(id))
                    found = s;
            const wxRect rect = found.getRect();
            const wxSize text = panel->getLabel(id)->getTextSize();
            EXPECT_FALSE(rect.IsEmpty()) << id;
            EXPECT_GE(rect.height, text.y) << id << " " << panel->getLabel(id)->getText();
            EXPECT_GE(rect.width, text.x) << id << " " << panel->getLabel(id)->getText();
            EXPECT_GE(rect.y, previousBottom) << id << " overlaps the row above";
            previousBottom = rect.GetBottom() + 1;
        }
        panel->Destroy();
        katest::processEvents();
    }
}

TEST_F(AutomaticFunctionsManagerTest, TheInfoButtonOpensTheFiveTitledExplanationsInRowOrder) {
    show(manager);
    AutomaticFunctionsInfos* infos = manager->getInfos();
    ASSERT_TRUE(infos);
    EXPECT_FALSE(infos->IsShown());
    std::vector<wxString> texts;
    for (const PaintedSizerItem& item : *infos->getContentColumn())
        if (auto* label = dynamic_cast<PaintedLabel*>(item.getElement()))
            texts.push_back(label->getText());
    const char* keys[] = {"PERSON_ON_ENTER",           "PERSON_ON_ENTER_INFO",
                          "TIMESTAMP_ON_ENTER",        "TIMESTAMP_ON_ENTER_INFO",
                          "CORRECTION_MODE",           "CORRECTION_MODE_INFO",
                          "AUTOPLAYPAUSE_MODE",        "AUTOPLAYPAUSE_MODE_INFO",
                          "PERSON_DETECTION_ON_COLON", "PERSON_DETECTION_ON_COLON_INFO"};
    ASSERT_EQ(texts.size(), std::size(keys));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], uiText(keys[i])) << keys[i];
        EXPECT_FALSE(texts[i].empty()) << keys[i];
    }
    EXPECT_EQ(manager->getMenuPopup(), nullptr) << "no menu";
    // A real press of the head button opens it above the button, right edges flush, or below it
    // when the display has no room above; the next press closes it.
    wxUIActionSimulator sim;
    KaButton* head = manager->getHeadButton();
    katest::clickAt(sim, katest::centreOf(head));
    ASSERT_TRUE(katest::waitFor([infos] { return infos->IsShown(); }));
    const wxRect button = head->GetScreenRect();
    const wxRect shown = infos->GetScreenRect();
    EXPECT_NEAR(shown.GetRight(), button.GetRight(), 1);
    if (button.y - shown.height >= 0)
        EXPECT_EQ(shown.GetBottom() + 1, button.y);
    else
        EXPECT_EQ(shown.y, button.GetBottom());
    katest::clickAt(sim, katest::centreOf(head));
    ASSERT_TRUE(katest::waitFor([infos] { return !infos->IsShown(); }));
    // The popup goes with the panel.
    wxWeakRef<wxWindow> popup(infos);
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    EXPECT_FALSE(popup);
}

// The explanations stand beside the work without the keyboard: Escape typed into another window
// closes them, and so does a press into another window (which gets the press).
TEST_F(AutomaticFunctionsManagerTest, TheExplanationsCloseOnEscapeAndOnAPressElsewhere) {
    show(manager);
    AutomaticFunctionsInfos* infos = manager->getInfos();
    ASSERT_TRUE(infos);
    auto* other =
        new wxFrame(nullptr, wxID_ANY, "other",
                    frame->GetScreenRect().GetTopRight() + wxPoint(40, 0), wxSize(300, 200));
    auto* field = new wxTextCtrl(other, wxID_ANY);
    other->Show();
    ASSERT_TRUE(katest::waitFor([other] { return other->IsShownOnScreen(); }));
    wxUIActionSimulator sim;
    KaButton* head = manager->getHeadButton();
    const auto open = [&] {
        katest::clickAt(sim, katest::centreOf(head));
        return katest::waitFor([infos] { return infos->IsShown(); });
    };
    ASSERT_TRUE(open());
    // The keyboard to the other window, as a click into a text of the program would put it
    // (without a window manager the keyboard follows the pointer).
    sim.MouseMove(katest::centreOf(field));
    field->SetFocus();
    ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field; }));
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(katest::waitFor([infos] { return !infos->IsShown(); })) << "Escape";

    ASSERT_TRUE(open());
    bool pressed = false;
    field->Bind(wxEVT_LEFT_DOWN, [&pressed](wxMouseEvent& event) {
        pressed = true;
        event.Skip();
    });
    katest::clickAt(sim, katest::centreOf(field));
    EXPECT_TRUE(katest::waitFor([infos] { return !infos->IsShown(); })) << "a press elsewhere";
    EXPECT_TRUE(katest::waitFor([&pressed] { return pressed; })) << "the press goes on";
    other->Destroy();
    katest::processEvents();
}

TEST_F(AutomaticFunctionsManagerTest, AfterThePanelIsGonePreferenceChangesReachNothingOfIt) {
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    for (int id : ROW_IDS) {
        const bool before = pref(id);
        mainPrefs->ChangePref(Panel::preferenceOf(id), !before);
        EXPECT_EQ(pref(id), !before);
        mainPrefs->ResetPref(Panel::preferenceOf(id));
    }
}

} // namespace
