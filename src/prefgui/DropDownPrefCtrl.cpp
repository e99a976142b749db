/*
 * Shows one preference as a list of titled choices, each carrying the text to store. The
 * constructor builds the options, picks the one matching the stored text, and only then starts
 * listening to the list and the store. From there a user's choice goes out through onDataUpdated,
 * and a store notice comes back through setValue, which selects without an event and so does not
 * write again.
 */
#include "prefgui/DropDownPrefCtrl.h"

#include "controls/KaTextCtrl.h"
#include "dropdowns/DropDownCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"
#include "prefs/PreferenceManager.h"

#include <wx/sizer.h>

#include <memory>

namespace {

using ValueOption = TypedDropDownOption<wxString>;

} // namespace

DropDownPrefCtrl::DropDownPrefCtrl(wxWindow* parent, int id, const wxString& labelText,
                                   PreferenceManager* store, const wxString& prefKey,
                                   const Choices& choices)
    : PrefCtrl(parent, id, labelText, store, prefKey) {
    const wxString stored = prefs && !key.empty() ? prefs->GetPref(key) : wxString();
    DropDownCtrl::Options options;
    DropDownOption* initial = nullptr;
    for (const auto& [title, value] : choices) {
        options.push_back(std::make_unique<ValueOption>(title, wxString(), value));
        // The first match wins here; with none, initial stays null. The raw pointer remains valid
        // when the vector is moved, because each option lives on the heap.
        if (!initial && value == stored)
            initial = options.back().get();
    }
    dropDown =
        new DropDownCtrl(this, id, std::move(options), initial, PREFERENCE_PANEL_HEIGHT_BASE);
    dropDown->createComponents();
    dropDown->connectComponents();
    dropDown->initComponents();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(dropDown, 0, wxEXPAND);
    grid->Add(column, 0, wxEXPAND);
    Bind(wxEVT_TEXT, &DropDownPrefCtrl::onDataUpdated, this, id);
    if (prefs && !key.empty())
        prefs->registerObserver(this, key);
}

DropDownPrefCtrl::~DropDownPrefCtrl() {
    if (prefs)
        prefs->deregisterObserver(this);
}

wxString DropDownPrefCtrl::getValue() const {
    const auto* option = dynamic_cast<const ValueOption*>(dropDown->getSelectedOption());
    return option ? option->getValue() : wxString();
}

void DropDownPrefCtrl::setValue(const wxString& value) {
    for (DropDownOption* option : dropDown->getOptions())
        if (const auto* typed = dynamic_cast<const ValueOption*>(option))
            if (typed->getValue() == value)
                dropDown->setSelection(option, false);
}

// Stores the option's value, not its visible title: choosing the pair ("Bottom", "1") writes "1".
void DropDownPrefCtrl::onDataUpdated(wxCommandEvent& event) {
    // Only the list's own choices; with id -1 the binding would also see other text events.
    if (event.GetEventObject() == dropDown && prefs && !key.empty())
        prefs->ChangePref(key, getValue());
    event.Skip();
}

void DropDownPrefCtrl::onPreferenceEvent(wxString, PreferenceEventType type) {
    switch (type) {
    // The comparison skips the notice that follows this control's own write. A stored text that no
    // option carries also differs from getValue, but setValue then finds no match and the shown
    // choice stays.
    case PREFERENCE_CHANGED:
        if (prefs && prefs->GetPref(key) != getValue())
            setValue(prefs->GetPref(key));
        break;
    case PREFERENCE_DISABLED:
    case PREFERENCE_ENABLED:
        showPrefEnabled(dropDown, type == PREFERENCE_ENABLED);
        break;
    case PREFERENCE_REMOVED:
        break;
    }
}

wxWindow* DropDownPrefCtrl::getFocusObject() {
    return dropDown->getTextCtrl();
}
