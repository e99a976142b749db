#pragma once

#include <wx/panel.h>
#include <wx/validate.h>

/// Accepts a text control whose value looks like an e-mail address (upper case is lower-cased
/// first). Shows nothing and moves no focus; a validator on a window that is no text control
/// rejects.
class EmailValidator : public wxValidator {
public:
    EmailValidator() = default;
    EmailValidator(const EmailValidator& other) : wxValidator() { Copy(other); }
    wxObject* Clone() const override { return new EmailValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }
};

/// Accepts a text control whose value has at least one character (blanks count); a validator
/// on a window that is no text control rejects.
class NonEmptyValidator : public wxValidator {
public:
    NonEmptyValidator() = default;
    NonEmptyValidator(const NonEmptyValidator& other) : wxValidator() { Copy(other); }
    wxObject* Clone() const override { return new NonEmptyValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }
};

/// A plain panel that keyboard navigation does not stop at; focusing it by mouse or by the
/// program still works.
class NoKeyPanel : public wxPanel {
public:
    NoKeyPanel(wxWindow* parent, int id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize)
        : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {}
    bool AcceptsFocusFromKeyboard() const override { return false; }
};
