#pragma once

#include <wx/panel.h>

#include <vector>

class KaExtendedLabel;
struct PasswordPolicyValidationResult;

/// Shows below a new-password field which rules of the service's password policy the typed
/// password misses and which it meets. A passive view: its host runs the checks
/// (`PasswordPolicyCheck`) and hands each answer to `updateView`. The rule texts come from the
/// service. Created hidden. GUI thread only.
class PasswordPolicyPanel : public wxPanel {
public:
    explicit PasswordPolicyPanel(wxWindow* parent);
    ~PasswordPolicyPanel() override;

    /// Unanswered: hides the panel. Answered: shows it with its title and, for an empty
    /// password, all rules as bullet lines; otherwise the missing rules as ballot-X lines and
    /// the matched ones as check-mark lines, each in the service's order.
    void updateView(const PasswordPolicyValidationResult& result, bool passwordEmpty);

    /// Each item behind the prefix and one blank, one line each ("\n" between lines, none
    /// after the last); empty for an empty list.
    static wxString toLines(const std::vector<wxString>& items, const wxString& prefix);

    KaExtendedLabel* getTitleLabel() const { return titleLabel; }
    KaExtendedLabel* getMissingRulesLabel() const { return missingRulesLabel; }
    KaExtendedLabel* getMatchedRulesLabel() const { return matchedRulesLabel; }
    KaExtendedLabel* getAllRulesLabel() const { return allRulesLabel; }

private:
    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* missingRulesLabel = nullptr;
    KaExtendedLabel* matchedRulesLabel = nullptr;
    KaExtendedLabel* allRulesLabel = nullptr;
};
