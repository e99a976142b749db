/*
 * Builds the preference page for viewing options, with rows appearing in the order they are added.
 * The factory creates the page, then fills it with check boxes, a zoom slider and drop-downs, each
 * tied to a preference id. The controls load and store their own values, so nothing is collected
 * when the page closes. Rows passed to addToAnalysisOnly depend on the analysis, while the others
 * are added plainly.
 */
#include "preferences/ViewPreferencePanel.h"

#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "editor/PreferenceEditorController.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

namespace {

// Uses the same text as title and stored value, so 5 gives the pair ("5", "5"). The drop-down
// compares stored texts exactly: a stored "05" would match no choice.
DropDownPrefCtrl::Choices numbers(std::initializer_list<int> values) {
    DropDownPrefCtrl::Choices choices;
    for (int value : values) {
        const wxString text = wxString::Format("%i", value);
        choices.emplace_back(text, text);
    }
    return choices;
}

DropDownPrefCtrl::Choices lineCounts() {
    return numbers({1, 2, 3, 5, 10});
}

DropDownPrefCtrl::Choices underlineCounts() {
    return numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

const BaseSize<int> ZOOM_LABEL_WIDTH_BASE(52);

} // namespace

ViewPreferencePanel* ViewPreferencePanel::create(wxWindow* parent, PreferenceManager* prefs) {
    auto* page = new ViewPreferencePanel(parent, prefs);
    page->addCategory(-1, "PREF_CAT_VIEW", wxNullColour);
    page->addSubCategory(-1, "GENERAL");
    page->addCheckBox(-1, "SPACE_SAVING_MODE", PREFID_SPACE_SAVING_MODE, wxString(), false);
    page->addCheckBox(-1, "PREF_TEXT_AS_MONO", PREFID_TEXT_AS_MONO, wxString(), false);
    page->addCheckBox(-1, "PREF_COMMENT_AS_MONO", PREFID_COMMENT_AS_MONO, wxString(), false);
    page->addCheckBox(-1, "PREF_TEXT_IN_FIXED_WIDTH", PREFID_TEXT_IN_FIXED_WIDTH,
                      uiText("FIXED_WIDTH_REQUEST"), false);

    // The order of the steps below matters. The snap values must exist before the stored zoom is
    // set, or there is no step to correct it to. The consolidation action is attached last, so the
    // initial correction runs without it.
    SliderPrefCtrl* zoom = page->addSlider(
        -1, "GLOBAL_EDITOR_ZOOM", PREFID_EDITOR_GLOBAL_ZOOM_PERCENT,
        PreferenceEditorController::MIN_ZOOM_PERCENT, PreferenceEditorController::MAX_ZOOM_PERCENT);
    KaSlider* slider = zoom->getSlider();
    // Starts at the minimum and includes the maximum only if it lies on the grid of tens: 80 to
    // 180 gives the eleven steps 80, 90 and so on up to 180.
    for (int percent = PreferenceEditorController::MIN_ZOOM_PERCENT;
         percent <= PreferenceEditorController::MAX_ZOOM_PERCENT; percent += 10)
        slider->addSnapValue(percent);
    slider->allowOnlySnapValues();
    // Corrects a stored zoom that is no step (or no number) and stores the step it shows.
    zoom->setValue(
        static_cast<int>(page->getPrefs()->GetPrefLong(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT)));
    zoom->setValueLabel(
        [](int value) { return wxString::Format("%ld%%", static_cast<long>(value)); });
    zoom->setValueLabelWidthBase(ZOOM_LABEL_WIDTH_BASE);
    // A move of the slider is a consolidated zoom of every editor; a change made elsewhere is not.
    zoom->setBeforeValueChangeAction(
        [] { PreferenceEditorController::getInstance().requestGlobalZoomConsolidation(); });

    page->addCombo(-1, "LINES_TEXTS", PREFID_LINES_TEXTS, lineCounts());
    // 1 and 3 are listed by hand because the loop adds multiples of five only, from 5 to 40, which
    // makes ten choices in all.
    DropDownPrefCtrl::Choices wordRange = {{"1", "1"}, {"3", "3"}};
    for (int words = 5; words <= 40; words += 5) {
        const wxString text = wxString::Format("%i", words);
        wordRange.emplace_back(text, text);
    }
    page->addCombo(-1, "SEARCH_RESULT_WORD_RANGE", PREFID_SEARCHRESULT_WORDRANGE, wordRange);

    page->addToAnalysisOnly(page->addSubCategory(-1, "ANALYSIS"));
    // The code system's state after opening matters in transcription too: always shown.
    page->addCombo(
        -1, "CODESYSTEM_AFTER_OPENING", PREFID_CODESYSTEM_AFTER_OPENING,
        {{uiText("CODESYSTEM_AFTER_OPENING_EXPANDED"), PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED},
         {uiText("CODESYSTEM_AFTER_OPENING_COLLAPSED"),
          PREFOPT_CODESYSTEM_AFTER_OPENING_COLLAPSED}});
    // The stored texts are "0" for the top and "1" for the bottom, so the store can also read this
    // choice as a boolean.
    page->addToAnalysisOnly(page->addCombo(-1, "INSERT_CODES", PREFID_CODEMANAGER_INSERT_BOTTOM,
                                           {{uiText("TOP"), "0"}, {uiText("BOTTOM"), "1"}}));
    page->addToAnalysisOnly(page->addCombo(-1, "LINES_GROUPS", PREFID_LINES_GROUPS, lineCounts()));
    page->addToAnalysisOnly(page->addCombo(-1, "LINES_CODES", PREFID_LINES_CODES, lineCounts()));
    page->addToAnalysisOnly(page->addCombo(-1, "VISIBLE_CODINGS_IN_EDITOR",
                                           PREFID_VISIBLE_CODINGS_IN_EDITOR, underlineCounts()));
    page->addToAnalysisOnly(page->addCombo(-1, "VISIBLE_CODINGS_IN_COMMENTS",
                                           PREFID_VISIBLE_CODINGS_IN_COMMENTS, underlineCounts()));
    return page;
}

ViewPreferencePanel::ViewPreferencePanel(wxWindow* parent, PreferenceManager* prefs)
    : PreferencePanel(parent, prefs) {}
