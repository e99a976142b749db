#include "controls/KaNumberCtrl.h"

#include <wx/valtext.h>

#include <climits>
#include <cwchar>

KaNumberCtrl::KaNumberCtrl(wxWindow* parent, int id, int number)
    : KaTextCtrl(parent, id, "0", wxNO_BORDER | wxTE_PROCESS_ENTER) {
    textCtrl->SetWindowStyle(wxNO_BORDER | wxTE_PROCESS_ENTER | wxTE_RIGHT);
    setNumber(number);
    textCtrl->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
    textCtrl->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { onFocusLost(event); });
}

int KaNumberCtrl::parseNumber(const wxString& text) {
    const std::wstring wide = text.ToStdWstring();
    errno = 0;
    // wcstol skips leading blanks, takes a sign and stops at the first other character; it
    // answers LONG_MIN or LONG_MAX when the digits do not fit.
    const long value = std::wcstol(wide.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int KaNumberCtrl::getNumber() const {
    return parseNumber(textCtrl->GetValue());
}

void KaNumberCtrl::setNumber(int number) {
    textCtrl->ChangeValue(wxString::Format(format, number));
    textCtrl->SetInsertionPointEnd();
}

void KaNumberCtrl::setFormat(const wxString& value) {
    const int number = getNumber();
    format = value;
    setNumber(number);
}

void KaNumberCtrl::setNumberRange(int min, int max) {
    minimum = min;
    maximum = max;
}

void KaNumberCtrl::onInput(wxCommandEvent& event) {
    if (!IsThisEnabled())
        return;
    KaTextCtrl::onInput(event);
    if (event.GetEventType() != wxEVT_TEXT)
        return;
    const int number = getNumber();
    const int lowerWhileTyping = minimum <= 0 ? minimum : 0;
    if (number < lowerWhileTyping)
        setNumber(lowerWhileTyping);
    else if (number > maximum)
        setNumber(maximum);
}

void KaNumberCtrl::onFocusLost(wxFocusEvent&) {
    const int number = getNumber();
    if (number < minimum)
        setNumber(minimum);
    else if (number > maximum)
        setNumber(maximum);
    KaTextCtrl::onFocusLost();
}
