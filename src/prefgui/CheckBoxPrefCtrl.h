#pragma once

#include "prefgui/PrefCtrl.h"
#include "prefs/PreferenceObserver.h"

class KaCheckBox;
class wxCommandEvent;
class wxMouseEvent;

/// A yes/no preference as a check box in the right half. It can store the inverse of its box,
/// and ask a question before the box becomes checked (No leaves box and preference as they
/// were). Every user action writes "1" or "0" at once; a change of the preference from anywhere
/// shows in the box. The stored value is read one way, as the store's boolean (only "1" is yes).
/// GUI thread only.
class CheckBoxPrefCtrl : public PrefCtrl, public PreferenceObserver {
public:
    CheckBoxPrefCtrl(wxWindow* parent, int id, const wxString& label, PreferenceManager* prefs,
                     const wxString& key, const wxString& question, bool inverted);
    ~CheckBoxPrefCtrl() override;

    /// Writes the box state into the preference (asking first where a question is set).
    void updatePreferenceFromCurrentCheckState();
    wxWindow* getFocusObject() override;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    KaCheckBox* getCheckBox() const { return checkBox; }

private:
    bool wantedState() const;
    void onBoxClick(wxCommandEvent& event);
    void onLabelClick(wxMouseEvent& event);

    KaCheckBox* checkBox = nullptr;
    wxString question;
    bool inverted;
};
