/*
 * These tests build a bare preference page inside the fixture's host window, add rows to it and
 * check what the page hands back, lays out and stores. The helpers at the top show a page and
 * reach its column of rows, and the tests go through them or through small page subclasses. Tests
 * that read screen state call refresh() on the page and then wait, since windows appear and popups
 * close only as events are processed. The later tests drive shared state, the mode switch and the
 * main preferences, through a fixed sequence in which each step relies on the state left by the
 * one before.
 */
#include "LocalPagesTestSupport.h"

#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "dropdowns/DropDownCtrl.h"
#include "dropdowns/DropDownPopup.h"
#include "gui/ScrollPanelWindow.h"
#include "input/HotkeyManager.h"
#include "prefgui/CheckBoxPrefCtrl.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefgui/KeyPrefCtrl.h"
#include "prefgui/PathPrefCtrl.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefs/GlobalSwitch.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/dialog_watchdog.h"
#include "common/message_box.h"

#include <wx/sizer.h>

#include <functional>

namespace {

using pagetest::LocalPagesFixture;

class PageBuilderTest : public LocalPagesFixture {
protected:
    /// A bare page in the host, shown.
    PreferencePanel* page(GlobalSwitch* modes = nullptr) {
        // The host is the parent, so wxWidgets destroys the page along with it and no test deletes
        // its page.
        auto* built = new PreferencePanel(host, nullptr, modes);
        return show(built);
    }
    /// The content column: its last item is the closing spacer.
    static wxSizer* column(PreferencePanel* page) {
        // The index is typed because a plain 0 would also match the GetItem overloads that take a
        // window or sizer pointer, and the call would be ambiguous.
        return page->getContentPanel()->GetSizer()->GetItem(std::size_t{0})->GetSizer();
    }
};

// Runs the cases in order on a single page, so each row is added behind those of the earlier cases
// and its place can be checked against the element index.
TEST_F(PageBuilderTest, EachRowOperationReturnsItsWindowAndWritesItsPreference) {
    PreferencePanel* built = page();
    wxWindow* content = built->getContentPanel();
    const DropDownPrefCtrl::Choices choices = {{"One", "1"}, {"Five", "5"}};
    // One row operation: add performs it and kind judges the window it returned.
    struct Case {
        const char* name;
        std::function<wxWindow*()> add;
        /// The returned window is the row itself (else a control or label inside it).
        bool isRow;
        std::function<bool(wxWindow*)> kind;
    };
    const Case cases[] = {
        {"check box: the row panel",
         [&]() -> wxWindow* {
             return built->addCheckBox(701, "SPACE_SAVING_MODE", PREFID_SPACE_SAVING_MODE,
                                       wxString(), false);
         },
         true, [](wxWindow* w) { return !pagetest::all<CheckBoxPrefCtrl>(w).empty(); }},
        {"slider: the control",
         [&]() -> wxWindow* {
             return built->addSlider(702, "GLOBAL_EDITOR_ZOOM", PREFID_EDITOR_GLOBAL_ZOOM_PERCENT,
                                     80, 180);
         },
         false, [](wxWindow* w) { return dynamic_cast<SliderPrefCtrl*>(w) != nullptr; }},
        {"drop-down: the control",
         [&]() -> wxWindow* {
             return built->addCombo(703, "AUTOSAVE_INTERVAL", PREFID_AUTOSAVE_TIME, choices);
         },
         false, [](wxWindow* w) { return dynamic_cast<DropDownPrefCtrl*>(w) != nullptr; }},
        {"information: the value label",
         [&]() -> wxWindow* { return built->addInfo(704, "AUTOSAVE_LOCATION", "the value"); },
         false,
         [](wxWindow* w) {
             auto* label = dynamic_cast<KaExtendedLabel*>(w);
             // The id is checked as well, to show that the 704 given to addInfo lands on the value
             // label and not on the caption beside it.
             return label && label->getLabelText() == "the value" && label->GetId() == 704;
         }},
        {"folder: the sizer item's control",
         [&]() -> wxWindow* {
             return built->addFile(705, "AUTOSAVE_LOCATION", PREFID_AUTOSAVE_DIR)->GetWindow();
         },
         false, [](wxWindow* w) { return dynamic_cast<PathPrefCtrl*>(w) != nullptr; }},
        {"a text key no table holds: an empty label, the row added",
         [&]() -> wxWindow* {
             return built->addCheckBox(706, "NO_SUCH_TEXT_KEY", PREFID_TEXT_AS_MONO, wxString(),
                                       false);
         },
         true,
         [](wxWindow* w) {
             auto boxes = pagetest::all<CheckBoxPrefCtrl>(w);
             // The size is tested first, so boxes[0] is read only when there is exactly one check
             // box.
             return boxes.size() == 1 && boxes[0]->getLabel()->getLabelText().empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The element index before the call is also the column position the new row must take: if
        // it is 2, the row must be column item 2 and the index must then read 3.
        const int before = built->getElementIndex();
        wxWindow* returned = c.add();
        // An assertion that ends the test, because the lines below dereference the returned
        // window.
        ASSERT_NE(returned, nullptr);
        EXPECT_EQ(built->getElementIndex(), before + 1) << "one row added";
        EXPECT_TRUE(c.kind(returned));
        // For the operations that return an inner window, the row is that window's direct parent.
        wxWindow* row = c.isRow ? returned : returned->GetParent();
        EXPECT_EQ(row->GetParent(), content) << "the row is a child of the content panel";
        EXPECT_EQ(column(built)->GetItem(static_cast<std::size_t>(before))->GetWindow(), row);
    }

    // The bound rows write the user preferences at once.
    built->refresh();
    auto* box = pagetest::control<CheckBoxPrefCtrl>(built, PREFID_SPACE_SAVING_MODE);
    ASSERT_NE(box, nullptr);
    box->getCheckBox()->setChecked(true);
    box->updatePreferenceFromCurrentCheckState();
    EXPECT_EQ(stored(PREFID_SPACE_SAVING_MODE), "1");
    auto* combo = pagetest::control<DropDownPrefCtrl>(built, PREFID_AUTOSAVE_TIME);
    // The first option is the pair "One" and "1"; the stored result must be the value "1", not the
    // visible text.
    combo->getComboBox()->commitSelection(combo->getComboBox()->getOptions()[0]);
    EXPECT_EQ(stored(PREFID_AUTOSAVE_TIME), "1");
}

TEST_F(PageBuilderTest, RowsAddedAfterShowingComeAboveTheClosingSpace) {
    PreferencePanel* built = page();
    wxWindow* first =
        built->addCheckBox(-1, "SPACE_SAVING_MODE", PREFID_SPACE_SAVING_MODE, wxString(), false);
    built->refresh();
    ASSERT_TRUE(katest::waitFor([first] { return first->IsShownOnScreen(); }));
    wxWindow* late =
        built->addCheckBox(-1, "PREF_TEXT_AS_MONO", PREFID_TEXT_AS_MONO, wxString(), false);
    built->refresh();
    ASSERT_TRUE(katest::waitFor([late] { return late->IsShownOnScreen(); }));
    wxSizer* items = column(built);
    // Positions are counted from the end: with 3 items, the spacer must be item 2 and the late row
    // item 1.
    const std::size_t count = items->GetItemCount();
    EXPECT_TRUE(items->GetItem(count - 1)->IsSpacer()) << "the closing space stays last";
    EXPECT_EQ(items->GetItem(count - 2)->GetWindow(), late);
    // GetBottom() is the last pixel line inside the rectangle: a row at y 0 that is 32 high has
    // bottom 31, and a row right below it starts at 32.
    EXPECT_GE(late->GetPosition().y, first->GetRect().GetBottom());
    EXPECT_GT(late->GetSize().y, 0);
}

TEST_F(PageBuilderTest, InformationLabelsAreARowHighAtEveryDensity) {
    PreferencePanel* built = page();
    KaExtendedLabel* value = built->addInfo(-1, "AUTOSAVE_LOCATION", "value");
    auto labels = pagetest::all<KaExtendedLabel>(value->GetParent());
    ASSERT_EQ(labels.size(), 2u);
    // The row holds the caption and the value in an order the test does not rely on, so the
    // caption is whichever label is not the returned one.
    KaExtendedLabel* label = labels[0] == value ? labels[1] : labels[0];
    EXPECT_EQ(label->GetMinSize().y, 32);
    // A change of the screen's density, as the toolkit announces it.
    for (const auto& [density, height] : {std::pair{2.0, 64}, std::pair{1.0, 32}}) {
        PPISupport::setDensitySource([density](const wxWindow*) { return density; });
        const int dpi = static_cast<int>(96 * density);
        // The old resolution is 96 in both passes, so the second event goes from 96 to 96. The
        // height must still fall from 64 to 32, which a ratio taken from the event alone would not
        // give.
        wxDPIChangedEvent changed(wxSize(96, 96), wxSize(dpi, dpi));
        built->onPPIChanged(changed);
        // The source is set through a static call and not on the page, so it is cleared within
        // each pass to keep it from reaching later code.
        PPISupport::setDensitySource({});
        EXPECT_EQ(label->GetMinSize().y, height) << density;
    }
}

TEST_F(PageBuilderTest, ADropDownListClosesWhenThePageScrolls) {
    host->SetSize(wxSize(760, 300));
    PreferencePanel* built = page();
    DropDownPrefCtrl* combo = built->addCombo(-1, "AUTOSAVE_INTERVAL", PREFID_AUTOSAVE_TIME,
                                              {{"1", "1"}, {"2", "2"}, {"5", "5"}});
    for (int row = 0; row < 12; ++row) // enough rows to scroll
        built->addCheckBox(-1, "SPACE_SAVING_MODE", PREFID_SPACE_SAVING_MODE, wxString(), false);
    built->refresh();
    // The list is opened only once its control is on screen, and the scroll waits until the popup
    // shows; otherwise the final check could pass on a popup that never opened.
    ASSERT_TRUE(katest::waitFor([combo] { return combo->IsShownOnScreen(); }));
    DropDownPopup* popup = combo->getComboBox()->getPopup();
    combo->getComboBox()->showPopup();
    ASSERT_TRUE(katest::waitFor([popup] { return popup->IsShown(); }));
    built->scrollTo(60, 1);
    EXPECT_TRUE(katest::waitFor([popup] { return !popup->IsShown(); }));
}

TEST_F(PageBuilderTest, HotkeyRowTakesThePageColourAndItsExtraKeys) {
    // Comes before the row is built, since the label expected below is looked up through the
    // manager.
    HotkeyManager::getInstance()->init(wxString::FromUTF8(configDir().string()) + "/");
    PreferencePanel* built = page();
    // Changes the window's own colour only. The row picks it up when it is added, while the key
    // control still gets white.
    built->SetBackgroundColour(wxColour(200, 10, 10));
    wxWindow* row = built->addHotkey(-1, KEYID_SAVE, {WXK_RETURN, WXK_SPACE});
    auto controls = pagetest::all<KeyPrefCtrl>(row);
    ASSERT_EQ(controls.size(), 1u);
    KeyPrefCtrl* key = controls[0];
    EXPECT_EQ(row->GetBackgroundColour(), wxColour(200, 10, 10))
        << "the row: the page's colour now";
    EXPECT_EQ(key->GetBackgroundColour(), *wxWHITE) << "the control: the page colour member";
    EXPECT_EQ(key->getLabel()->getLabelText(),
              uiText(HotkeyManager::getInstance()->getI18nId(KEYID_SAVE)));
    // The comparison above would also hold if both texts were empty, so this rules that out.
    EXPECT_FALSE(key->getLabel()->getLabelText().empty());
    // Return and Space were passed to addHotkey as extra keys and must be accepted; Tab was not,
    // and must be refused.
    for (const auto& [code, valid] :
         {std::pair{WXK_RETURN, true}, std::pair{WXK_SPACE, true}, std::pair{WXK_TAB, false}}) {
        KeyPress press;
        press.keyCode = code;
        EXPECT_EQ(key->isValidHotkey(press, false), valid) << code;
    }
}

/// Counts the page's layouts.
class CountingPage : public PreferencePanel {
public:
    CountingPage(wxWindow* parent, GlobalSwitch* modes) : PreferencePanel(parent, nullptr, modes) {}
    bool Layout() override {
        ++layouts;
        return PreferencePanel::Layout();
    }
    int layouts = 0;
};

// Follows a registered heading through the start-up phase and after it. The unregistered check box
// serves as the control that must stay visible.
TEST_F(PageBuilderTest, AnalysisOnlyWindowsFollowTheWorkingModeSwitch) {
    GlobalSwitch modes;
    modes.enabledMode(TRANSCRIPTION);
    auto* built = show(new CountingPage(host, &modes));
    KaExtendedLabel* heading = built->addSubCategory(-1, "ANALYSIS");
    wxWindow* always =
        built->addCheckBox(-1, "SPACE_SAVING_MODE", PREFID_SPACE_SAVING_MODE, wxString(), false);
    // Hidden by hand first, so that registering would be noticed if it showed the window.
    heading->Hide();
    built->addToAnalysisOnly(heading);
    EXPECT_FALSE(heading->IsShown()) << "registering changes nothing";
    modes.enabledMode(ANALYSIS);
    EXPECT_TRUE(heading->IsShown()) << "the next signal shows it";

    // During start-up the windows follow but the page is not laid out.
    int layouts = built->layouts;
    modes.disabledMode(ANALYSIS);
    EXPECT_FALSE(heading->IsShown());
    modes.enabledMode(ANALYSIS);
    EXPECT_TRUE(heading->IsShown());
    EXPECT_EQ(built->layouts, layouts) << "no layout during start-up";

    modes.setMode(TRANSCRIPTION); // ends the start-up
    // Read again because the setMode() call may itself have laid out the page; only layouts caused
    // by the next call should count.
    layouts = built->layouts;
    modes.disabledMode(ANALYSIS);
    EXPECT_FALSE(heading->IsShown());
    EXPECT_TRUE(always->IsShown());
    // Only an increase is required, so the page may lay itself out more than once per signal.
    EXPECT_GT(built->layouts, layouts);
    modes.setMode(TRANSCRIPTION);
    modes.toggleMode();
    EXPECT_FALSE(heading->IsShown()) << "switching modes changes nothing";
    modes.enabledMode(ANALYSIS);
    EXPECT_TRUE(heading->IsShown());
    // The same check with the heading visible. Together with the hidden case above, it shows that
    // visibility follows whether analysis is enabled, not which mode is current.
    modes.setMode(ANALYSIS);
    modes.setMode(TRANSCRIPTION);
    EXPECT_TRUE(heading->IsShown()) << "switching modes changes nothing";
}

/// A page that asks for the restart notice of one key, as the language page does.
class ObservingPage : public PreferencePanel {
public:
    explicit ObservingPage(wxWindow* parent) : PreferencePanel(parent) {
        getPrefs()->registerObserver(this, PREFID_LINES_TEXTS);
    }
    // Mirrors the registration with the same key, so the preferences keep no pointer to a
    // destroyed page.
    ~ObservingPage() override { getPrefs()->deregisterObserver(this, PREFID_LINES_TEXTS); }
};

TEST_F(PageBuilderTest, AChangeOfAnObservedKeyShowsTheRestartNoticeOnce) {
    show(new ObservingPage(host));
    katest::DialogWatchdog watchdog;
    katest::MessageBoxAnswerer answerer;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::size_t notices; // after the step, in all
    };
    // The order matters: the second step repeats the "3" just stored, and the last one counts as a
    // change because it writes "5" after the value was removed. Only these two real changes of the
    // observed key raise the running total, from 0 to 1 and from 1 to 2.
    const Step steps[] = {
        {"a change", [] { mainPrefs->ChangePref(PREFID_LINES_TEXTS, "3"); }, 1},
        {"the same value again", [] { mainPrefs->ChangePref(PREFID_LINES_TEXTS, "3"); }, 1},
        {"disabled", [] { mainPrefs->Disable(PREFID_LINES_TEXTS); }, 1},
        {"enabled", [] { mainPrefs->Enable(PREFID_LINES_TEXTS); }, 1},
        {"removed", [] { mainPrefs->Remove(PREFID_LINES_TEXTS); }, 1},
        {"another key", [] { mainPrefs->ChangePref(PREFID_LINES_CODES, "5"); }, 1},
        {"another change", [] { mainPrefs->ChangePref(PREFID_LINES_TEXTS, "5"); }, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The notice opens from the main loop once the change has ended.
        EXPECT_TRUE(katest::waitFor([&] { return answerer.texts.size() >= step.notices; }));
        // When no new notice is expected, the wait above returns at once. Processing the pending
        // events gives a surplus notice the chance to open before the exact count is compared.
        katest::processEvents();
        EXPECT_EQ(answerer.texts.size(), step.notices);
    }
    for (const wxString& text : answerer.texts)
        EXPECT_EQ(text, uiText("RESTART_AFTER_CHANGE"));
    EXPECT_FALSE(watchdog.fired);
}

} // namespace
