/*
 * Checks text input for an e-mail look or for being non-empty, reading the validator's own window
 * rather than the parent passed in.
 */
#include "controls/Validators.h"

#include "controls/EmailAddress.h"

#include <wx/textctrl.h>

bool EmailValidator::Validate(wxWindow*) {
    const auto* text = dynamic_cast<wxTextCtrl*>(GetWindow());
    return text && EmailAddress::looksValid(text->GetValue());
}

bool NonEmptyValidator::Validate(wxWindow*) {
    const auto* text = dynamic_cast<wxTextCtrl*>(GetWindow());
    return text && !text->GetValue().empty();
}
