/*
 * Drives the view, AI, import and export, autosave and language pages in a shown host window and
 * checks what a change does to the control, the live mainPrefs store and the written file. A test
 * finds a control by its preference key, acts on it as a user would or changes the preference from
 * outside, and reads the file back through stored(). Where a file with given values is needed,
 * startWith() has to come before the page is made, because it replaces the store. The fixtures and
 * tests also touch process-wide state such as the working modes, the active project, PATH and the
 * link launcher, and put back what they changed there for the tests that follow.
 */
#include "LocalPagesTestSupport.h"

#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "controls/KaTextCtrl.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dropdowns/DropDownCtrl.h"
#include "dropdowns/DropDownPopup.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "lifecycle/DesktopLinkLauncher.h"
#include "preferences/AIPreferencePanel.h"
#include "preferences/AutosavePreferencePanel.h"
#include "preferences/ImportExportPreferencePanel.h"
#include "preferences/LanguagePreferencePanel.h"
#include "preferences/ViewPreferencePanel.h"
#include "prefgui/CheckBoxPrefCtrl.h"
#include "prefgui/DropDownPrefCtrl.h"
#include "prefgui/PathPrefCtrl.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefs/GlobalSwitch.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/dialog_watchdog.h"
#include "common/language_texts.h"
#include "common/message_box.h"
#include "common/screenshot.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;
using pagetest::control;
using pagetest::LocalPagesFixture;

// The texts the user sees, in list order, so a comparison also checks the order.
std::vector<wxString> localPagesTitles(DropDownPrefCtrl* ctrl) {
    std::vector<wxString> out;
    for (DropDownOption* option : ctrl->getComboBox()->getOptions())
        out.push_back(option->getTitle());
    return out;
}
std::vector<wxString> localPagesValues(DropDownPrefCtrl* ctrl) {
    std::vector<wxString> out;
    // The cast is unchecked: it holds only for lists whose options carry wxString values, as the
    // preference drop-downs here do.
    for (DropDownOption* option : ctrl->getComboBox()->getOptions())
        out.push_back(static_cast<TypedDropDownOption<wxString>*>(option)->getValue());
    return out;
}
/// Chooses the option with that title as the user does.
void choose(DropDownPrefCtrl* ctrl, const wxString& title) {
    // Takes the first option with this title. A missing title fails the test but does not end it,
    // so the checks after the call still run.
    for (DropDownOption* option : ctrl->getComboBox()->getOptions())
        if (option->getTitle() == title) {
            ctrl->getComboBox()->commitSelection(option);
            return;
        }
    ADD_FAILURE() << "no option " << title;
}
wxString shownTitle(DropDownPrefCtrl* ctrl) {
    // Reads the text field rather than the selected option, so it tells what is on display; it is
    // empty when nothing is selected.
    return ctrl->getComboBox()->getTextCtrl()->GetValue();
}
/// Clicks the box as the user does (asking first where it asks).
void click(CheckBoxPrefCtrl* box) {
    // The box is flipped first because the second call works from the state the box then has.
    // Where that call asks a question, a No can turn the box back, so it need not end flipped.
    box->getCheckBox()->setChecked(!box->getCheckBox()->isChecked());
    box->updatePreferenceFromCurrentCheckState();
}

// ---- View page ----

class ViewPageTest : public LocalPagesFixture {};

TEST_F(ViewPageTest, AStoredZoomBecomesTheNearestStepAndIsWrittenBack) {
    // The steps are tens from 80 to 180. "123" is 3 from 120 and 7 from 130, so 120 wins; "95"
    // lies midway and takes the lower step, 90. "200" and "50" are held at the ends, and text or a
    // negative number lands on 80.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"123", "120"}, {"95", "90"},  {"200", "180"},
                 {"50", "80"},   {"abc", "80"}, {"-5", "80"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Has to come before the page is made, since the slider takes its value from the store
        // when it is built.
        startWith({{PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, c.stored}});
        ViewPreferencePanel* page = show(ViewPreferencePanel::create(host));
        auto* zoom = control<SliderPrefCtrl>(page, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT);
        ASSERT_NE(zoom, nullptr);
        EXPECT_EQ(zoom->getSlider()->getValue(), std::stoi(c.shown));
        EXPECT_EQ(zoom->getValueLabel()->getLabelText(), wxString(c.shown) + "%");
        // Nobody moved the slider; making and showing the page is enough to put the corrected
        // value into the file.
        EXPECT_EQ(stored(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), c.shown);
        // The page must go before the next round replaces the store it was built on.
        host->hideCurrent();
        page->Destroy();
    }
}

TEST_F(ViewPageTest, TheZoomSliderStopsAtStepsAndConsolidatesOnlyTheUsersChange) {
    auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    auto* editorFrame =
        new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(900, 40), wxSize(400, 300));
    editorFrame->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* editor = new Editor(editorFrame, wxID_ANY); // registers for the global zoom itself
    editorFrame->GetSizer()->Add(editor, 1, wxEXPAND);
    ASSERT_TRUE(katest::showAndWait(editorFrame));
    // Without this registration the zoom checks below would look at an editor the preference does
    // not reach.
    ASSERT_TRUE(PreferenceEditorController::getInstance().isRegisteredFor(
        editor, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT));
    // Gives the editor a zoom of its own, so that a consolidation has something to change.
    editor->setZoom(1.5);
    const double localBefore = editor->getModel().getLocalZoom();

    ViewPreferencePanel* page = show(ViewPreferencePanel::create(host));
    auto* zoom = control<SliderPrefCtrl>(page, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT);
    KaSlider* slider = zoom->getSlider();
    ASSERT_TRUE(katest::waitUntilDrawn(slider));
    const wxRect track = slider->getTrackRect();
    // At more than 100 pixels one percent of the track is at least one pixel, so the percentages
    // below stay distinct points.
    ASSERT_GT(track.width, 100);
    // The simulator takes screen coordinates, so a share of the track is turned into a point on
    // its middle line: on a track 200 wide, 13 percent is 26 pixels from its left end.
    auto at = [&](int percentOfTrack) {
        return slider->ClientToScreen(
            wxPoint(track.x + track.width * percentOfTrack / 100, track.y + track.height / 2));
    };
    wxUIActionSimulator sim;
    sim.MouseMove(at(0));
    // The button may go down only when the pointer has arrived, or the press could land beside the
    // slider.
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == at(0); }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([slider] { return slider->isPressed(); }));
    // Each point lies clear of the middle between two steps (a value midway takes the lower
    // one); the slider takes the nearer step.
    const struct {
        // The track covers 100 points from 80, so 13 percent is 93 and gives 90, 27 is 107 and
        // gives 110, and 98 is 178 and gives 180. The drag goes up and then back, and ends at 90,
        // which is the value expected after the release.
        int percentOfTrack;
        int step;
    } path[] = {{13, 90}, {27, 110}, {48, 130}, {72, 150}, {98, 180}, {11, 90}};
    for (const auto& p : path) {
        SCOPED_TRACE(p.percentOfTrack);
        sim.MouseMove(at(p.percentOfTrack));
        // Moves reach the slider through the event loop, so each step is waited for before the
        // next move is sent.
        ASSERT_TRUE(katest::waitFor([&] { return slider->getValue() == p.step; }))
            << slider->getValue();
        EXPECT_EQ(slider->getValue() % 10, 0);
    }
    EXPECT_EQ(stored(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), "<none>") << "no write during the drag";
    sim.MouseUp();
    // The release is handled by the event loop; the live store changes first to look at, then the
    // file, the label and the editor are checked against the same 90.
    ASSERT_TRUE(katest::waitFor(
        [] { return mainPrefs->GetPref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT) == "90"; }));
    EXPECT_EQ(stored(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), "90");
    EXPECT_EQ(zoom->getValueLabel()->getLabelText(), "90%");
    EXPECT_DOUBLE_EQ(editor->getModel().getGlobalZoomFactor(), 0.9);
    const double consolidated = editor->getModel().getLocalZoom();
    EXPECT_NE(consolidated, localBefore) << "the user's change consolidates the editor's zoom";

    // A change made elsewhere moves the slider and reaches the editor without consolidation.
    editor->setZoom(1.5);
    const double localAgain = editor->getModel().getLocalZoom();
    // A change through the store rather than the slider: 150 percent gives a global factor of 1.5
    // while the local zoom stays as it was.
    mainPrefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, "150");
    EXPECT_EQ(slider->getValue(), 150);
    EXPECT_EQ(zoom->getValueLabel()->getLabelText(), "150%");
    EXPECT_DOUBLE_EQ(editor->getModel().getGlobalZoomFactor(), 1.5);
    EXPECT_DOUBLE_EQ(editor->getModel().getLocalZoom(), localAgain);

    // A frame's Destroy is carried out later by the event loop, so events are processed before the
    // project is taken away from under the editor.
    editorFrame->Destroy();
    katest::processEvents();
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}

TEST_F(ViewPageTest, OnlyFixedWidthAsksAndTheListsHoldTheirOptions) {
    ViewPreferencePanel* page = show(ViewPreferencePanel::create(host));
    katest::DialogWatchdog watchdog;
    // The three other boxes never ask.
    for (const char* key :
         {PREFID_SPACE_SAVING_MODE, PREFID_TEXT_AS_MONO, PREFID_COMMENT_AS_MONO}) {
        SCOPED_TRACE(key);
        auto* box = control<CheckBoxPrefCtrl>(page, key);
        ASSERT_NE(box, nullptr);
        // The count of dialogs ever created is compared, not the open ones, so a box that opened
        // and was closed again would be noticed too.
        const int dialogs = KaDialogBase::getCreatedCount();
        click(box);
        EXPECT_EQ(KaDialogBase::getCreatedCount(), dialogs);
        EXPECT_EQ(stored(key), "1");
    }
    // Fixed width asks first; No leaves it off; unchecking asks nothing.
    auto* fixed = control<CheckBoxPrefCtrl>(page, PREFID_TEXT_IN_FIXED_WIDTH);
    wxString question;
    // Arranged before the click, because the click waits for the answer. The question is kept so
    // that its text can be compared once the click has returned.
    katest::whenMessageBoxShown([&question](MessageDlg* box) {
        question = box->getTextLabels().front()->getLabelText();
        box->close(wxID_NO);
    });
    click(fixed);
    EXPECT_EQ(question, uiText("FIXED_WIDTH_REQUEST"));
    // After No the box must be off again and the file must say "0", so the refused change leaves
    // no trace in either.
    EXPECT_FALSE(fixed->getCheckBox()->isChecked());
    EXPECT_EQ(stored(PREFID_TEXT_IN_FIXED_WIDTH), "0");
    katest::whenMessageBoxShown([](MessageDlg* box) { box->close(wxID_YES); });
    click(fixed);
    EXPECT_EQ(stored(PREFID_TEXT_IN_FIXED_WIDTH), "1");
    // Counted anew, as the two questions above have already raised the number.
    const int dialogs = KaDialogBase::getCreatedCount();
    click(fixed);
    EXPECT_EQ(KaDialogBase::getCreatedCount(), dialogs);
    EXPECT_EQ(stored(PREFID_TEXT_IN_FIXED_WIDTH), "0");
    EXPECT_FALSE(watchdog.fired);

    auto* insert = control<DropDownPrefCtrl>(page, PREFID_CODEMANAGER_INSERT_BOTTOM);
    // Each title stands for a stored flag, BOTTOM for "1" and TOP for "0". Both are chosen, so
    // neither value can come from the default alone.
    choose(insert, uiText("BOTTOM"));
    EXPECT_EQ(stored(PREFID_CODEMANAGER_INSERT_BOTTOM), "1");
    choose(insert, uiText("TOP"));
    EXPECT_EQ(stored(PREFID_CODEMANAGER_INSERT_BOTTOM), "0");

    // For this list the shown titles and the stored values are the same texts, hence one vector
    // for both checks.
    const std::vector<wxString> range = {"1", "3", "5", "10", "15", "20", "25", "30", "35", "40"};
    EXPECT_EQ(localPagesTitles(control<DropDownPrefCtrl>(page, PREFID_SEARCHRESULT_WORDRANGE)),
              range);
    EXPECT_EQ(localPagesValues(control<DropDownPrefCtrl>(page, PREFID_SEARCHRESULT_WORDRANGE)),
              range);
    const std::vector<wxString> lines = {"1", "2", "3", "5", "10"};
    for (const char* key : {PREFID_LINES_TEXTS, PREFID_LINES_GROUPS, PREFID_LINES_CODES})
        EXPECT_EQ(localPagesValues(control<DropDownPrefCtrl>(page, key)), lines) << key;
    EXPECT_EQ(
        localPagesValues(control<DropDownPrefCtrl>(page, PREFID_VISIBLE_CODINGS_IN_EDITOR)).size(),
        10u);
    EXPECT_EQ(localPagesValues(control<DropDownPrefCtrl>(page, PREFID_CODESYSTEM_AFTER_OPENING)),
              (std::vector<wxString>{PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED,
                                     PREFOPT_CODESYSTEM_AFTER_OPENING_COLLAPSED}));
}

TEST_F(ViewPageTest, WithoutAnalysisItsHeadingAndRowsHideButTheCodeSystemRowStays) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    const GlobalMode previousMode = modes->getMode();
    // Read before the modes are switched on below, so the end of the test knows whether to switch
    // analysis off again.
    const bool analysisBefore = modes->isModeEnabled(ANALYSIS);
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    ViewPreferencePanel* page = show(ViewPreferencePanel::create(host));
    // The heading has no preference key to find it by, so it is recognised by its text among the
    // labels of the content panel.
    KaExtendedLabel* heading = nullptr;
    for (KaExtendedLabel* label : pagetest::all<KaExtendedLabel>(page->getContentPanel()))
        if (label->getLabelText() == uiText("ANALYSIS"))
            heading = label;
    ASSERT_NE(heading, nullptr);
    // The rows that must come and go with the heading; the code system row is left out on purpose,
    // as it has to stay.
    const char* analysisRows[] = {PREFID_CODEMANAGER_INSERT_BOTTOM, PREFID_LINES_GROUPS,
                                  PREFID_LINES_CODES, PREFID_VISIBLE_CODINGS_IN_EDITOR,
                                  PREFID_VISIBLE_CODINGS_IN_COMMENTS};
    // Looks the row up each time it is called, so the checks ask the page as it is at that moment.
    auto codeSystem = [page] {
        return control<DropDownPrefCtrl>(page, PREFID_CODESYSTEM_AFTER_OPENING);
    };

    // Switched off while the page already exists, so the page has to follow the switch and not
    // just read it when it is made.
    modes->disabledMode(ANALYSIS);
    EXPECT_FALSE(heading->IsShown());
    for (const char* key : analysisRows)
        EXPECT_FALSE(control<DropDownPrefCtrl>(page, key)->IsShown()) << key;
    EXPECT_TRUE(codeSystem()->IsShown());
    EXPECT_TRUE(control<DropDownPrefCtrl>(page, PREFID_LINES_TEXTS)->IsShown());
    page->refresh();
    // IsShown can be true inside a hidden parent; this waits until the row is really visible
    // before the picture is taken.
    ASSERT_TRUE(katest::waitFor([&] { return codeSystem()->IsShownOnScreen(); }));
    screenshot(page, "preferences_view_page_without_analysis");

    // Switching between the working modes changes nothing.
    modes->setMode(TRANSCRIPTION);
    // Changes which mode is worked in, not which modes are enabled. The heading must depend on the
    // latter alone, so it stays hidden here and stays shown after the same kind of switch further
    // down.
    modes->toggleMode();
    EXPECT_FALSE(heading->IsShown());
    modes->enabledMode(ANALYSIS);
    EXPECT_TRUE(heading->IsShown());
    for (const char* key : analysisRows)
        EXPECT_TRUE(control<DropDownPrefCtrl>(page, key)->IsShown()) << key;
    modes->setMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);
    EXPECT_TRUE(heading->IsShown());

    // Analysis was enabled for the test, so it is switched off again only if it was off before;
    // the working mode is set back last.
    if (!analysisBefore)
        modes->disabledMode(ANALYSIS);
    modes->setMode(previousMode);
}

// ---- AI page ----

TEST_F(LocalPagesFixture, AIPageStoresTheInverseWithoutAsking) {
    AIPreferencePanel* page = show(AIPreferencePanel::create(host));
    // The box shows the opposite of the stored value: checked means "0", unchecked means "1". Each
    // click and each outside change below is checked in that sense.
    auto* box = control<CheckBoxPrefCtrl>(page, PREFID_AI_ENABLED);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->getCheckBox()->isChecked()) << "AI on by default: the box unchecked";
    const int dialogs = KaDialogBase::getCreatedCount();
    click(box);
    EXPECT_EQ(KaDialogBase::getCreatedCount(), dialogs) << "no question";
    EXPECT_EQ(stored(PREFID_AI_ENABLED), "0");
    click(box);
    EXPECT_EQ(stored(PREFID_AI_ENABLED), "1");
    // The outside change goes the other way through the same inversion: "0" in the store must
    // check the box.
    mainPrefs->ChangePref(PREFID_AI_ENABLED, "0");
    EXPECT_TRUE(box->getCheckBox()->isChecked());
    mainPrefs->ChangePref(PREFID_AI_ENABLED, "1");
    EXPECT_FALSE(box->getCheckBox()->isChecked());
}

// ---- Import and export page ----

class ImportExportPageTest : public LocalPagesFixture {};

TEST_F(ImportExportPageTest, TheLimitsFollowTheSplitPreferenceWhoeverChangesIt) {
    // The limits get 100 and 4, which are not the defaults of 80 and 6, so a switch that wrote
    // defaults over them would be seen.
    startWith({{PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS, "0"},
               {PREFID_SRT_EXPORT_MAX_CUE_CHARS, "100"},
               {PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS, "4"}});
    ImportExportPreferencePanel* page = show(ImportExportPreferencePanel::create(host));
    const int dialogs = KaDialogBase::getCreatedCount();
    auto* split = control<CheckBoxPrefCtrl>(page, PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS);
    DropDownPrefCtrl* limits[] = {
        control<DropDownPrefCtrl>(page, PREFID_SRT_EXPORT_MAX_CUE_CHARS),
        control<DropDownPrefCtrl>(page, PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS)};
    // Used after every step: both lists must be enabled or greyed together, with the label colour
    // to match, while their stored values stay 100 and 4. Disabling a limit must not erase it.
    auto expectEnabled = [&](bool enabled) {
        for (DropDownPrefCtrl* limit : limits) {
            EXPECT_EQ(limit->getComboBox()->IsEnabled(), enabled) << limit->getKey();
            EXPECT_EQ(limit->getLabelClr(), enabled ? LABEL_CLR : LABEL_CLR_DISABLED);
        }
        EXPECT_EQ(stored(PREFID_SRT_EXPORT_MAX_CUE_CHARS), "100");
        EXPECT_EQ(stored(PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS), "4");
    };
    {
        SCOPED_TRACE("split off at start");
        expectEnabled(false);
    }
    // One change of the split preference, with the state that both the box and the limits must
    // have after it.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool enabled;
    };
    // The order matters, because click() flips whatever the box shows: it starts off, so the first
    // click turns it on and the second off, and the outside changes start from off again.
    const Step steps[] = {
        {"the box on", [&] { click(split); }, true},
        {"the box off", [&] { click(split); }, false},
        {"on from outside",
         [] { mainPrefs->ChangePref(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS, "1"); }, true},
        {"off from outside",
         [] { mainPrefs->ChangePref(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS, "0"); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        expectEnabled(step.enabled);
        // The box has to follow too, which counts for the two steps that change the preference
        // without touching it.
        EXPECT_EQ(split->getCheckBox()->isChecked(), step.enabled);
    }
    EXPECT_EQ(KaDialogBase::getCreatedCount(), dialogs) << "no restart notice";
}

TEST_F(ImportExportPageTest, WithoutAFileAllOnWithTheDefaultLimitsAndTheTooltipsInPlace) {
    // With no file the values below can come only from the registered defaults.
    ASSERT_FALSE(fileWritten());
    ImportExportPreferencePanel* page = show(ImportExportPreferencePanel::create(host));
    const char* boxes[] = {PREFID_PERSON_DETECTION_IMPORT, PREFID_EXPORT_WITH_TIMESTAMPS,
                           PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS,
                           PREFID_SRT_EXPORT_WITH_PERSON_LABELS,
                           PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS};
    for (const char* key : boxes) {
        auto* box = control<CheckBoxPrefCtrl>(page, key);
        ASSERT_NE(box, nullptr) << key;
        EXPECT_TRUE(box->getCheckBox()->isChecked()) << key;
    }
    auto* chars = control<DropDownPrefCtrl>(page, PREFID_SRT_EXPORT_MAX_CUE_CHARS);
    auto* seconds = control<DropDownPrefCtrl>(page, PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS);
    // The fixture loads the English texts, so the titles can be written out here; the stored value
    // is the bare number, as the comparison of values shows.
    EXPECT_EQ(shownTitle(chars), "80 characters");
    EXPECT_EQ(shownTitle(seconds), "6 seconds");
    EXPECT_EQ(localPagesTitles(chars),
              (std::vector<wxString>{"40 characters", "60 characters", "80 characters",
                                     "100 characters", "120 characters"}));
    EXPECT_EQ(localPagesValues(chars), (std::vector<wxString>{"40", "60", "80", "100", "120"}));
    EXPECT_EQ(
        localPagesTitles(seconds),
        (std::vector<wxString>{"3 seconds", "4 seconds", "6 seconds", "8 seconds", "10 seconds"}));
    EXPECT_EQ(localPagesValues(seconds), (std::vector<wxString>{"3", "4", "6", "8", "10"}));
    choose(chars, "120 characters");
    EXPECT_EQ(stored(PREFID_SRT_EXPORT_MAX_CUE_CHARS), "120");

    // Rows 8 and 9: on the row panels, not the controls; rows 10 and 11: on the drop-downs.
    for (const auto& [key, tip] :
         {std::pair{PREFID_SRT_EXPORT_WITH_PERSON_LABELS, "SRT_EXPORT_WITH_PERSON_LABELS_TOOLTIP"},
          std::pair{PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS,
                    "SRT_EXPORT_SPLIT_LONG_PARAGRAPHS_TOOLTIP"}}) {
        // The tooltip belongs to the panel the box sits in, so it is looked for at the parent, and
        // the box itself must have none.
        auto* box = control<CheckBoxPrefCtrl>(page, key);
        EXPECT_EQ(box->GetParent()->GetToolTipText(), uiText(tip)) << key;
        EXPECT_TRUE(box->GetToolTipText().empty()) << key;
    }
    EXPECT_EQ(chars->GetToolTipText(), uiText("SRT_EXPORT_MAX_CUE_CHARS_TOOLTIP"));
    EXPECT_EQ(seconds->GetToolTipText(), uiText("SRT_EXPORT_MAX_CUE_DURATION_SECONDS_TOOLTIP"));
    // Two empty texts would also be equal, so the tooltip is checked for content as well.
    EXPECT_FALSE(chars->GetToolTipText().empty());
}

TEST_F(ImportExportPageTest, InEachLanguageOneAmpersandAndTheOptionsInThatLanguage) {
    // One row per language with the texts expected on the page. Some literals are split because a
    // hex escape takes in every hex digit that follows: without the break, \xa7 followed by the
    // letter e would be read as one longer escape.
    const struct {
        const char* language;
        const char* heading; // empty: only one ampersand checked
        const char* firstChars;
        const char* lastSeconds;
    } cases[] = {
        {"de", "Im- & Export", "40 Zeichen", "10 Sekunden"},
        {"en", "Import & Export", "40 characters", "10 seconds"},
        {"fr", "", "40 caract\xc3\xa8res", "10 secondes"},
        {"es", "", "40 caracteres", "10 segundos"},
        {"pt", "Importa\xc3\xa7\xc3\xa3o & Exporta\xc3\xa7\xc3\xa3o", "40 caracteres",
         "10 segundos"},
        {"tr",
         "\xc4\xb0\xc3\xa7"
         "e & D\xc4\xb1\xc5\x9f"
         "a Aktarma",
         "40 karakter", "10 saniye"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ImportExportPreferencePanel* page = nullptr;
        {
            // The language holds only inside this block, so the page is made and shown here and
            // all checks run after the texts have been switched back.
            katest::LanguageTexts language(c.language);
            page = show(ImportExportPreferencePanel::create(host));
        }
        // Built in the language, the page keeps its texts when the table goes.
        auto headings = pagetest::all<KaExtendedLabel>(page->getHeaderPanel());
        ASSERT_FALSE(headings.empty());
        const wxString heading = headings.front()->getLabelText();
        // wx uses a doubled ampersand to show a plain one in some controls; a heading that carried
        // such a pair would count two here.
        EXPECT_EQ(std::count(heading.begin(), heading.end(), '&'), 1) << heading;
        if (*c.heading) {
            EXPECT_EQ(heading, wxString::FromUTF8(c.heading));
        }
        auto* chars = control<DropDownPrefCtrl>(page, PREFID_SRT_EXPORT_MAX_CUE_CHARS);
        auto* seconds = control<DropDownPrefCtrl>(page, PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS);
        EXPECT_EQ(localPagesTitles(chars).front(), wxString::FromUTF8(c.firstChars));
        EXPECT_EQ(localPagesTitles(seconds).back(), wxString::FromUTF8(c.lastSeconds));
        // The titles change with the language but the stored values do not, so a preference file
        // keeps its meaning when the language is changed.
        EXPECT_EQ(localPagesValues(chars), (std::vector<wxString>{"40", "60", "80", "100", "120"}));
        EXPECT_EQ(localPagesValues(seconds), (std::vector<wxString>{"3", "4", "6", "8", "10"}));
        screenshot(page, std::string("preferences_import_export_") + c.language);
        // The page is taken off and destroyed in each round, so that the next language starts with
        // an empty host.
        host->hideCurrent();
        page->Destroy();
        katest::processEvents();
    }
}

// ---- Autosave page ----

class AutosavePageTest : public LocalPagesFixture {
protected:
    // Puts a folder with the recording script in front of PATH and installs the real desktop
    // launcher, so the tests see the arguments that an actual started command receives.
    void SetUp() override {
        LocalPagesFixture::SetUp();
        // getenv may return null, and the text it points to can change with setenv, so it is
        // copied into a string first.
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        fs::create_directories(bin);
        // A recording "xdg-open": its arguments, each ended by a NUL byte, into a file.
        katest::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" +
                                                (dir.path() / "args.tmp").string() + "\"\nmv \"" +
                                                (dir.path() / "args.tmp").string() + "\" \"" +
                                                args().string() + "\"\n");
        // The script can be started by name only if it is executable.
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        // The test's folder stands first, so its xdg-open is found before the system's, while the
        // rest of PATH stays usable for the shell and its tools.
        setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
        previousLauncher = LinkLauncher::install(&launcher);
    }
    // Launcher and PATH go back before the base cleans up; the launcher is a member and must not
    // stay installed after the fixture is gone.
    void TearDown() override {
        LinkLauncher::install(previousLauncher);
        setenv("PATH", oldPath.c_str(), 1);
        LocalPagesFixture::TearDown();
    }
    // The script writes to args.tmp and then renames it to this name. Once this file exists it is
    // therefore complete, and a test may wait for its existence alone.
    fs::path args() const { return dir.path() / "xdg-open.args"; }
    std::vector<std::string> recorded() const {
        const std::string bytes = katest::readFile(args());
        std::vector<std::string> parts;
        // Cuts at each NUL: "a", NUL, "b", NUL gives "a" and "b", and an empty argument stays as
        // an empty part. This relies on the data ending in NUL, which the script's format ensures;
        // an empty file gives no parts.
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t end = bytes.find('\0', pos);
            parts.push_back(bytes.substr(pos, end - pos));
            pos = end + 1;
        }
        return parts;
    }
    /// Presses the folder button (its event goes up to the page as a click's does).
    void pressShowFolder(AutosavePreferencePanel* page) {
        auto* button = dynamic_cast<KaButton*>(
            page->FindWindow(AutosavePreferencePanel::SHOW_FOLDER_BUTTON_ID));
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        // Sent to the button and not to the page, so the event has to travel up through the
        // parents, as a command event does.
        button->GetEventHandler()->ProcessEvent(event);
        // Lets anything the press has queued run before the caller looks, which matters where the
        // test expects that nothing happens.
        katest::processEvents();
    }

    // Built from dir, which belongs to the base class and so already exists when this member is
    // initialised.
    fs::path bin = dir.path() / "bin";
    std::string oldPath;
    DesktopLinkLauncher launcher;
    LinkLauncher* previousLauncher = nullptr;
};

TEST_F(AutosavePageTest, IntervalIdsAndTheFolderHandedOverAsOneFileUrl) {
    AutosavePreferencePanel* page = show(AutosavePreferencePanel::create(host));
    auto* interval = control<DropDownPrefCtrl>(page, PREFID_AUTOSAVE_TIME);
    EXPECT_EQ(localPagesTitles(interval),
              (std::vector<wxString>{"1", "2", "5", "10", "20", "30", "40", "50", "60"}));
    EXPECT_EQ(shownTitle(interval), "5");
    // "1" differs from the "5" shown before, so the file proves that the choice was stored.
    choose(interval, "1");
    EXPECT_EQ(stored(PREFID_AUTOSAVE_TIME), "1");

    wxWindow* folderRow =
        page->getContentPanel()->FindWindow(AutosavePreferencePanel::FOLDER_ROW_ID);
    ASSERT_NE(folderRow, nullptr);
    // The row is a direct child of the content panel, and the path control sits directly in the
    // row; the id therefore has to name the row panel, not one of its parents or controls.
    EXPECT_EQ(folderRow->GetParent(), page->getContentPanel());
    auto* folderCtrl = control<PathPrefCtrl>(page, PREFID_AUTOSAVE_DIR);
    ASSERT_NE(folderCtrl, nullptr);
    EXPECT_EQ(folderCtrl->GetParent(), folderRow);
    EXPECT_NE(
        dynamic_cast<KaButton*>(page->FindWindow(AutosavePreferencePanel::SHOW_FOLDER_BUTTON_ID)),
        nullptr);

    // Names with characters that mean something in a URL. Left as it is, "hash#mark" would end at
    // "hash" and "what?" would lose its question mark, because # starts a fragment and ? a query;
    // the last name has letters outside ASCII.
    const std::vector<std::string> names = {"with blank", "hash#mark", "100% done", "what?",
                                            "\xc3\x9c"
                                            "bersicht \xc3\xa7\xc4\x9f"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = dir.path() / "backups" / name;
        fs::create_directories(folder);
        mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, wxString::FromUTF8(folder.string()));
        pressShowFolder(page);
        // The command runs as a process of its own, so its record appears some time after the
        // press.
        ASSERT_TRUE(katest::waitFor([this] { return fs::exists(args()); }));
        const auto call = recorded();
        ASSERT_EQ(call.size(), 1u) << "one argument";
        // The URL goes to the decoder through a file, so the shell does not interpret any of its
        // characters.
        katest::writeFile(dir.path() / "url.txt", call[0]);
        // Python's URL parser serves as an independent judge: a scheme other than file fails the
        // assertion and gives a status other than 0, and the decoded path must equal the folder
        // byte for byte.
        const auto decoded =
            katest::runCommand("python3 -c 'import sys, urllib.parse; u = "
                               "urllib.parse.urlparse(open(sys.argv[1]).read()); "
                               "assert u.scheme == \"file\"; "
                               "sys.stdout.write(urllib.parse.unquote(u.path))' '" +
                               (dir.path() / "url.txt").string() + "'");
        ASSERT_EQ(decoded.status, 0) << decoded.output;
        EXPECT_EQ(decoded.output, folder.string());
        EXPECT_EQ(stored(PREFID_AUTOSAVE_DIR), folder.string());
        // Removed so that the next round waits for its own call and does not read this one again.
        fs::remove(args());
    }
}

TEST_F(AutosavePageTest, AFolderThatIsNoExistingAbsoluteDirectoryHandsOverNothing) {
    AutosavePreferencePanel* page = show(AutosavePreferencePanel::create(host));
    katest::writeFile(dir.path() / "plain.txt", "x");
    // One value for each way to fail: a relative path, a missing folder, a plain file, an empty
    // text, and a name of 4000 characters, which is longer than Linux file systems accept.
    const std::vector<std::string> refused = {
        "relative/backups",
        (dir.path() / "missing").string(),
        (dir.path() / "plain.txt").string(),
        "",
        "/" + std::string(4000, 'x'),
    };
    katest::LogCapture logs;
    for (const std::string& folder : refused) {
        // Only the first 60 characters go into the trace, to keep the long name out of a failure
        // message.
        SCOPED_TRACE(folder.substr(0, 60));
        mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, wxString::FromUTF8(folder));
        pressShowFolder(page);
        EXPECT_FALSE(fs::exists(args()));
        EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty()) << "the page reports nothing";
    }
    // At least one entry for each refused folder is asked for; other lines may be logged as well,
    // so the number is not compared exactly.
    EXPECT_GE(logs.entries().size(), refused.size()) << "each refusal is logged";
}

// ---- Language page ----

class LanguagePageTest : public LocalPagesFixture {};

TEST_F(LanguagePageTest, EveryChangeOfTheLanguageSaysOnceThatARestartIsNeeded) {
    LanguagePreferencePanel* page = show(LanguagePreferencePanel::create(host));
    auto* list = control<DropDownPrefCtrl>(page, PREFID_LANGUAGE);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(localPagesTitles(list),
              (std::vector<wxString>{LANGLABEL_DE, LANGLABEL_EN, LANGLABEL_FR, LANGLABEL_ES,
                                     LANGLABEL_PT, LANGLABEL_TR}));
    EXPECT_EQ(localPagesValues(list), (std::vector<wxString>{"de", "en", "fr", "es", "pt", "tr"}));
    // The stored default matches none of the six languages, so the list has nothing to select and
    // its field stays empty.
    EXPECT_EQ(list->getComboBox()->getSelectedOption(), nullptr) << "\"NONE\": no selection";
    EXPECT_EQ(shownTitle(list), "");

    katest::DialogWatchdog watchdog;
    // Closes the notices as they come and keeps their texts, so the steps can count them.
    katest::MessageBoxAnswerer answerer;
    struct Step {
        const char* name;
        std::function<void()> act;
        // The total of notices since the start, not the number for this step: 1 after the first
        // choice, still 1 after choosing the same language again, 2 after the change from outside.
        std::size_t notices;
        const char* stored;
    };
    const Step steps[] = {
        {"another language", [&] { choose(list, LANGLABEL_DE); }, 1, "de"},
        {"the same one", [&] { choose(list, LANGLABEL_DE); }, 1, "de"},
        {"a change elsewhere", [] { mainPrefs->ChangePref(PREFID_LANGUAGE, "fr"); }, 2, "fr"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The notice opens from the main loop once the change has ended.
        EXPECT_TRUE(katest::waitFor([&] { return answerer.texts.size() >= step.notices; }));
        // For the repeated language the wait ends at once, as the count is already reached.
        // Processing events gives a surplus notice the chance to appear before the exact
        // comparison.
        katest::processEvents();
        EXPECT_EQ(answerer.texts.size(), step.notices);
        EXPECT_EQ(stored(PREFID_LANGUAGE), step.stored);
    }
    EXPECT_EQ(shownTitle(list), LANGLABEL_FR);
    for (const wxString& text : answerer.texts)
        EXPECT_EQ(text, uiText("RESTART_AFTER_CHANGE"));

    // A page destroyed before the change is called by nothing.
    host->hideCurrent();
    page->Destroy();
    katest::processEvents();
    const int dialogs = KaDialogBase::getCreatedCount();
    // "tr" differs from the "fr" stored last, so this is a real change that would bring up a
    // notice if the destroyed page were still listening.
    mainPrefs->ChangePref(PREFID_LANGUAGE, "tr");
    katest::processEvents();
    EXPECT_EQ(KaDialogBase::getCreatedCount(), dialogs);
    EXPECT_FALSE(watchdog.fired);
}

// A language chosen in the open list: the list's popup has gone from the screen before the
// restart notice shows, and the list shows the choice.
TEST_F(LanguagePageTest, TheListIsGoneWhenTheRestartNoticeShows) {
    LanguagePreferencePanel* page = show(LanguagePreferencePanel::create(host));
    auto* list = control<DropDownPrefCtrl>(page, PREFID_LANGUAGE);
    ASSERT_NE(list, nullptr);
    DropDownPopup* popup = list->getComboBox()->getPopup();
    ASSERT_NE(popup, nullptr);
    katest::DialogWatchdog watchdog;
    list->getComboBox()->showPopup();
    // The list must really be on the screen first; otherwise finding it hidden later would say
    // nothing.
    ASSERT_TRUE(katest::waitFor([popup] { return popup->IsShownOnScreen(); }));
    DropDownOption* german = nullptr;
    for (DropDownOption* option : list->getComboBox()->getOptions())
        if (option->getTitle() == LANGLABEL_DE)
            german = option;
    ASSERT_NE(german, nullptr);

    // What the notice had under it when it showed.
    struct Seen : wxTimer {
        // The timer also ticks while the notice is open and waiting, which the test's own code
        // cannot do. It is started as soon as the object is made, before the option is chosen.
        explicit Seen(DropDownPopup* popup) : popup(popup) { Start(10); }
        void Notify() override {
            if (MessageDlg* box = katest::shownMessageBox()) {
                notices.push_back(box->getTextLabels().empty()
                                      ? wxString()
                                      : box->getTextLabels().front()->getLabelText());
                // Noted before the notice is closed, because the question is what is on the screen
                // at the same time as it. Either sign of the list counts as still shown.
                listShown.push_back(popup->IsShown() || popup->IsShownOnScreen());
                box->ok();
            }
        }
        DropDownPopup* popup;
        std::vector<wxString> notices;
        std::vector<bool> listShown;
    } seen(popup);
    // The user's click on the option, as the list's canvas hands it on.
    popup->setSelectedOption(german, false, true, true);
    ASSERT_TRUE(katest::waitFor([&seen] { return !seen.notices.empty(); }));
    katest::processEvents();
    // Exactly one notice: the entries would grow if a second box came up after the first.
    ASSERT_EQ(seen.notices.size(), 1u);
    EXPECT_EQ(seen.notices.front(), uiText("RESTART_AFTER_CHANGE"));
    EXPECT_FALSE(seen.listShown.front()) << "the list stays drawn behind the notice";
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(stored(PREFID_LANGUAGE), "de");
    EXPECT_EQ(shownTitle(list), LANGLABEL_DE);
    EXPECT_FALSE(watchdog.fired);
}

// ---- Hand-edited values and the look of the pages ----

TEST_F(LocalPagesFixture, HandEditedValuesShowAsTheyCanAndNothingIsWrittenUntilTheUserActs) {
    // Each value is one its control cannot offer: "2" for a box, "81" between the limits 80 and
    // 100, an unknown language, a number or text missing from its list. The zoom is not among
    // them, since the view page does write that one back.
    startWith({{PREFID_SPACE_SAVING_MODE, "2"},
               {PREFID_AI_ENABLED, "2"},
               {PREFID_AUTOSAVE_TIME, "-5"},
               {PREFID_SRT_EXPORT_MAX_CUE_CHARS, "81"},
               {PREFID_LANGUAGE, "xx"},
               {PREFID_AUTOSAVE_DIR, "/" + std::string(4000, 'x')},
               {PREFID_LINES_TEXTS, "abc"}});
    // Read after the store has been made from the file, so the comparison below covers just the
    // making and showing of the pages.
    const std::string before = katest::readFile(prefsFile());
    auto* view = show(ViewPreferencePanel::create(host));
    auto* ai = show(AIPreferencePanel::create(host));
    auto* importExport = show(ImportExportPreferencePanel::create(host));
    auto* autosave = show(AutosavePreferencePanel::create(host));
    auto* language = show(LanguagePreferencePanel::create(host));
    // Both boxes hold "2", which counts as not set, so the plain box is unchecked and the inverted
    // AI box is checked.
    EXPECT_FALSE(
        control<CheckBoxPrefCtrl>(view, PREFID_SPACE_SAVING_MODE)->getCheckBox()->isChecked());
    EXPECT_TRUE(control<CheckBoxPrefCtrl>(ai, PREFID_AI_ENABLED)->getCheckBox()->isChecked())
        << "\"2\" is no yes: AI off, shown inverted";
    for (auto [page, key] : {std::pair<wxWindow*, const char*>{view, PREFID_LINES_TEXTS},
                             {autosave, PREFID_AUTOSAVE_TIME},
                             {importExport, PREFID_SRT_EXPORT_MAX_CUE_CHARS},
                             {language, PREFID_LANGUAGE}}) {
        auto* list = control<DropDownPrefCtrl>(page, key);
        // A value outside the list selects nothing; it is not replaced by the nearest option or
        // the default.
        EXPECT_EQ(list->getComboBox()->getSelectedOption(), nullptr) << key;
    }
    EXPECT_EQ(katest::readFile(prefsFile()), before) << "nothing written";
    // These pages were built on the present store, so they go before startWith replaces it below.
    host->hideCurrent();
    for (wxWindow* page :
         std::initializer_list<wxWindow*>{view, ai, importExport, autosave, language})
        page->Destroy();

    // The second round takes an empty folder and an interval that is no number, and again the file
    // must stay as it was.
    startWith({{PREFID_AUTOSAVE_DIR, ""}, {PREFID_AUTOSAVE_TIME, "abc"}});
    const std::string empty = katest::readFile(prefsFile());
    auto* again = show(AutosavePreferencePanel::create(host));
    EXPECT_EQ(
        control<DropDownPrefCtrl>(again, PREFID_AUTOSAVE_TIME)->getComboBox()->getSelectedOption(),
        nullptr);
    EXPECT_EQ(katest::readFile(prefsFile()), empty);
}

TEST_F(LocalPagesFixture, EachPageWithItsDefaults) {
    // The pages are given as functions, so each is made only when its turn comes and not all at
    // once at the start.
    const std::pair<const char*, std::function<PreferencePanel*()>> pages[] = {
        {"view", [this] { return ViewPreferencePanel::create(host); }},
        {"ai", [this] { return AIPreferencePanel::create(host); }},
        {"import_export", [this] { return ImportExportPreferencePanel::create(host); }},
        {"autosave", [this] { return AutosavePreferencePanel::create(host); }},
        {"language", [this] { return LanguagePreferencePanel::create(host); }},
    };
    for (const auto& [name, make] : pages) {
        SCOPED_TRACE(name);
        PreferencePanel* page = show(make());
        page->refresh();
        auto headings = pagetest::all<KaExtendedLabel>(page->getHeaderPanel());
        ASSERT_FALSE(headings.empty());
        EXPECT_FALSE(headings.front()->getLabelText().empty());
        // The heading must be visible on the display before the screenshot reads the pixels at its
        // place.
        ASSERT_TRUE(katest::waitFor([&] { return headings.front()->IsShownOnScreen(); }));
        screenshot(page, std::string("preferences_page_") + name);
        // The page is only hidden so that the next can take its place; it stays with the host
        // until the fixture is torn down.
        host->hideCurrent();
    }
    // Checked after all five pages, so a write by any one of them would leave the file behind and
    // fail here.
    EXPECT_FALSE(fileWritten()) << "showing the pages writes nothing";
}

} // namespace
