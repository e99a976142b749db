#pragma once

#include <wx/string.h>

#include <vector>

class DropDownOption;

/// The type-ahead of a drop-down list: typed characters collect in a buffer until a pause of
/// more than 500 ms between two keys (measured with the keys' own time stamps, in ms) starts
/// it anew; a pause of exactly 500 ms still extends it. The match is the first option whose
/// title, as the list shows it (without emphasis marks), begins with the buffer, ignoring
/// case. Needs no display.
class TypeAhead {
public:
    /// The longest pause between two typed keys that still extends the typed text.
    static constexpr int PAUSE_MS = 500;

    /// Appends the character typed at the time; returns the typed text.
    const wxString& type(wxChar character, int time);
    const wxString& getTypedText() const { return typedText; }
    int getLastKeyTime() const { return lastKeyTime; }

    /// The first option whose shown title begins with the text, ignoring case; null for an
    /// empty text, an empty list or when none does. Null entries are passed over.
    static DropDownOption* findMatchingOption(const std::vector<DropDownOption*>& options,
                                              const wxString& typed);

private:
    int lastKeyTime = 0;
    wxString typedText;
};
