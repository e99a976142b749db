/*
 * Builds a title and three rule labels in one column and fills them from a policy answer. For an
 * empty password only the list of all rules is visible; otherwise that list gives way to the
 * missing and the matched rules. toLines turns each list into the text of one label, so the number
 * of rules never changes the number of controls.
 */
#include "dialogs/account/PasswordPolicyPanel.h"

#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "services/ryn/PasswordPolicyService.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

namespace {

constexpr int LABEL_MARGIN_BOTTOM = 2;
const wxUniChar BULLET(0x2022);
const wxUniChar BALLOT_X(0x2717);
const wxUniChar CHECK_MARK(0x2713);

// Makes a small-font label; the multi-line kind, used for the rule lists, is also set to be
// expanded by the sizer.
KaExtendedLabel* createRuleLabel(wxWindow* parent, const wxString& text, const wxColour& colour,
                                 bool multiLine) {
    auto* label = new KaExtendedLabel(parent, text);
    label->setFont(FontName::SMALL);
    label->setTextColor(colour);
    if (multiLine) {
        label->setMultiline(true);
        label->setExpandedBySizer(true);
    }
    return label;
}

} // namespace

PasswordPolicyPanel::PasswordPolicyPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel") {
    SetBackgroundColour(parent->GetBackgroundColour());
    titleLabel = createRuleLabel(this, uiText("KA_PASSWORD_POLICY_TITLE"), DIALOG_TEXT_CLR, false);
    missingRulesLabel = createRuleLabel(this, wxString(), DIALOG_VALIDATION_ERROR_CLR, true);
    matchedRulesLabel = createRuleLabel(this, wxString(), PASSWORD_POLICY_MATCHED_CLR, true);
    allRulesLabel = createRuleLabel(this, wxString(), PASSWORD_POLICY_NEUTRAL_CLR, true);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The first three labels carry a gap of 2 below them; the last one is added without it.
    for (KaExtendedLabel* label : {titleLabel, missingRulesLabel, matchedRulesLabel})
        column->Add(label, 0, wxEXPAND | wxBOTTOM, LABEL_MARGIN_BOTTOM);
    column->Add(allRulesLabel, 0, wxEXPAND, 0);
    SetSizer(column);
    Hide();
}

PasswordPolicyPanel::~PasswordPolicyPanel() = default;

wxString PasswordPolicyPanel::toLines(const std::vector<wxString>& items, const wxString& prefix) {
    wxString lines;
    for (const wxString& item : items) {
        // Testing the text so far works even for empty items, as each line holds at least the
        // blank. With the prefix "-", the items "a" and "b" give "- a\n- b".
        if (!lines.empty())
            lines += "\n";
        lines += prefix + " " + item;
    }
    return lines;
}

void PasswordPolicyPanel::updateView(const PasswordPolicyValidationResult& result,
                                     bool passwordEmpty) {
    // Without an answer there are no rules to show, so the labels keep their old text behind the
    // hidden panel.
    if (!result.answered) {
        Hide();
        return;
    }
    Show();
    titleLabel->Show();
    // An empty password would miss rules merely because nothing is typed yet, so the rules appear
    // neutrally, not as errors.
    if (passwordEmpty) {
        missingRulesLabel->Hide();
        matchedRulesLabel->Hide();
        allRulesLabel->Show();
        allRulesLabel->setLabel(toLines(result.rules, BULLET), true);
        return;
    }
    allRulesLabel->Hide();
    // Both labels are shown again because an earlier empty password may have hidden them. If one
    // list is empty, its label stays shown with an empty text.
    missingRulesLabel->Show();
    matchedRulesLabel->Show();
    missingRulesLabel->setLabel(toLines(result.missingRules, BALLOT_X), false);
    matchedRulesLabel->setLabel(toLines(result.matchedRules, CHECK_MARK), false);
    Layout();
}
