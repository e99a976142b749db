#pragma once

#include "prefgui/PrefCtrl.h"
#include "prefs/PreferenceObserver.h"

#include <functional>

class KaButton;
class KaLabel;
class wxCommandEvent;

/// A folder preference: the folder on one line (cut with an ellipsis at its end when it is
/// longer than half the row, the whole path in its tooltip) above a button that opens the
/// folder chooser. A chosen folder is written into the preference at once; a change of the
/// preference from anywhere (a reset among them) shows at once. Without a store or key the
/// label keeps the label text and the button does nothing. GUI thread only.
class PathPrefCtrl : public PrefCtrl, public PreferenceObserver {
public:
    /// Asks for a folder: (message, start folder) to the chosen folder, "" when cancelled.
    using FolderChooser = std::function<wxString(const wxString& message, const wxString& start)>;
    /// The window id of the change button.
    static constexpr int CHANGE_BUTTON_ID = 289;
    /// The window id of the preference dialog, whose closing on outside clicks is held while the
    /// chooser is open.
    static constexpr int PREFERENCE_DIALOG_ID = 305;

    /// Without a chooser the toolkit's folder chooser asks.
    PathPrefCtrl(wxWindow* parent, int id, const wxString& label, PreferenceManager* prefs,
                 const wxString& key, FolderChooser chooser = {});
    ~PathPrefCtrl() override;

    KaButton* getButton() const { return button; }
    KaLabel* getPathLabel() const { return pathLabel; }
    /// Runs the folder choice (the change button's command).
    void onDataUpdated(wxCommandEvent& event);
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    wxWindow* getFocusObject() override;

protected:
    void onSize(wxSizeEvent& event) override;

private:
    void showPath(const wxString& path);

    KaButton* button = nullptr;
    KaLabel* pathLabel = nullptr;
    FolderChooser chooser;
};
