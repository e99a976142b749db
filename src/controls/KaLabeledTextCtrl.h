#pragma once

#include "gui/PPISupport.h"

#include <wx/panel.h>

class KaExtendedLabel;
class KaTextCtrl;

/// An input row of the account pages: an optional caption on the left, a framed text field at
/// the height of a preference row and under it one line for a validation error. The owner
/// attaches validators, reads and writes the value and shows the error; the row itself raises
/// nothing and validates nothing. An empty error keeps the line's height. GUI thread only.
class KaLabeledTextCtrl : public wxPanel, public PPISupport {
public:
    enum Layout { LABEL_LEFT = 0, NO_LABEL = 1 };

    KaLabeledTextCtrl(wxWindow* parent, const wxString& caption, Layout layout, long style = 0);

    KaTextCtrl* getInput() const { return textField; }
    wxString getValue() const;
    /// Sets the value without a text event, change mark or undo step.
    void setValue(const wxString& value);
    /// Shows "✗ " and the text; an empty text leaves a blank line of the same height.
    void setErrorText(const wxString& text);
    void clearErrorText() { setErrorText(wxString()); }
    KaExtendedLabel* getErrorLabel() const { return errorLabel; }

private:
    KaTextCtrl* textField = nullptr;
    KaExtendedLabel* errorLabel = nullptr;
};
