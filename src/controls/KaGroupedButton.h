#pragma once

#include "controls/KaButton.h"

#include <vector>

/// A toggle button of a group of which one is selected at a time (tabs, filter buttons). The
/// group is the list the owner hands to each button; it is not shared automatically and its
/// buttons are not owned. Pressing the selected button does nothing; pressing another one
/// deselects every other button of its group before its own press is announced, so that
/// `PRESSED` slots see exactly one selected button. GUI thread only.
class KaGroupedButton : public KaButton {
public:
    KaGroupedButton(wxWindow* parent, int id, ButtonStyle style);

    static KaGroupedButton* createLabelButton(wxWindow* parent, int id, const wxString& label,
                                              Theme theme);
    /// Without a theme; the owner applies one later.
    static KaGroupedButton* createLabelButton(wxWindow* parent, int id, const wxString& label);

    void setButtonGroup(std::vector<KaGroupedButton*> group) { buttonGroup = std::move(group); }
    const std::vector<KaGroupedButton*>& getButtonGroup() const { return buttonGroup; }

protected:
    void onPress() override;

private:
    std::vector<KaGroupedButton*> buttonGroup;
};
