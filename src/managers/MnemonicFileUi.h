#pragma once

#include <wx/string.h>

#include <memory>
#include <optional>

class wxTopLevelWindow;
class wxWindow;

/// What a preset file dialog is opened with.
struct MnemonicFileRequest {
    wxString title;
    wxString folder;
    /// The toolkit's filter text ("label|pattern").
    wxString filter;
    long style = 0;
};

/// The file dialogs, the unsaved-work question and the error message of the mnemonic manager's
/// file commands; tests put a recording one in place of the toolkit's dialogs. GUI thread only.
class MnemonicFileUi {
public:
    virtual ~MnemonicFileUi() = default;
    /// The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<wxString> choosePath(wxWindow* parent,
                                               const MnemonicFileRequest& request);
    /// True only when the user answered yes.
    virtual bool askIfYes(wxTopLevelWindow* parent, const wxString& text);
    virtual void notify(wxTopLevelWindow* parent, const wxString& text);
};
