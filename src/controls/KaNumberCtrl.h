#pragma once

#include "controls/KaTextCtrl.h"

class wxFocusEvent;

/// A text field for a whole number within a range, right-aligned and shown with a printf-style
/// format ("%02d" at first). While the user types, a number above the maximum becomes the
/// maximum at once and a number below min(minimum, 0) becomes that bound; when the field loses
/// the focus the number is corrected to the range. GUI thread only.
class KaNumberCtrl : public KaTextCtrl {
public:
    KaNumberCtrl(wxWindow* parent, int id, int number);

    void onInput(wxCommandEvent& event) override;
    using KaTextCtrl::onFocusLost;
    virtual void onFocusLost(wxFocusEvent& event);

    /// The value read as a decimal integer: leading blanks and a sign allowed, reading stops at
    /// the first other character, 0 when nothing can be read; beyond the int range the nearest
    /// int.
    int getNumber() const;
    /// Shows the number in the format, without a text event.
    void setNumber(int number);
    void setFormat(const wxString& format);
    /// Stores the bounds; the shown value is corrected at the next input or focus loss.
    void setNumberRange(int minimum, int maximum);
    int getMin() const { return minimum; }
    int getMax() const { return maximum; }

    /// Reads a number the way the field does.
    static int parseNumber(const wxString& text);

private:
    int minimum = 0;
    int maximum = 100;
    wxString format = "%02d";
};
