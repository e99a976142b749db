#pragma once

#include "prefgui/PrefCtrl.h"
#include "prefs/PreferenceObserver.h"

#include <utility>
#include <vector>

class DropDownCtrl;
class wxCommandEvent;

/// A preference that takes one of a fixed set of texts, as a drop-down list in the right half.
/// Each option is a visible title and the exact text stored when it is chosen; values are
/// compared whole and case-sensitively. A stored text that no option carries shows an empty
/// list at construction and leaves the shown option as it is when it arrives later. A choice
/// of the user writes the value at once; a change of the preference from anywhere shows in the
/// list. GUI thread only.
class DropDownPrefCtrl : public PrefCtrl, public PreferenceObserver {
public:
    /// (title, stored value) in display order.
    using Choices = std::vector<std::pair<wxString, wxString>>;

    DropDownPrefCtrl(wxWindow* parent, int id, const wxString& label, PreferenceManager* prefs,
                     const wxString& key, const Choices& choices);
    ~DropDownPrefCtrl() override;

    DropDownCtrl* getComboBox() const { return dropDown; }
    /// The value of the selected option; empty without a selection.
    wxString getValue() const;
    /// Selects the (last) option carrying the value, without an event; unchanged when none does.
    void setValue(const wxString& value);
    /// Writes the selected value into the preference.
    void onDataUpdated(wxCommandEvent& event);
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    wxWindow* getFocusObject() override;

private:
    DropDownCtrl* dropDown = nullptr;
};
