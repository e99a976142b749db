#include "dropdowns/TypeAhead.h"

#include "gui/DropDownOption.h"

#include <cstdint>

const wxString& TypeAhead::type(wxChar character, int time) {
    // The display's time stamps are 32-bit milliseconds that wrap around after some 49 days:
    // the pause is the difference modulo 2^32 (no signed overflow at the wrap).
    const auto pause = static_cast<std::int32_t>(static_cast<std::uint32_t>(time) -
                                                 static_cast<std::uint32_t>(lastKeyTime));
    if (pause > PAUSE_MS)
        typedText.clear();
    lastKeyTime = time;
    typedText += character;
    return typedText;
}

DropDownOption* TypeAhead::findMatchingOption(const std::vector<DropDownOption*>& options,
                                              const wxString& typed) {
    if (typed.empty())
        return nullptr;
    wxString lowered = typed;
    lowered.MakeLower();
    for (DropDownOption* option : options) {
        if (!option)
            continue;
        wxString title = option->getShownTitle();
        if (title.length() < lowered.length())
            continue;
        // Only the beginning of the title matters: lower-case just as much of it (the
        // toolkit lower-cases character by character).
        title.Truncate(lowered.length());
        title.MakeLower();
        if (title == lowered)
            return option;
    }
    return nullptr;
}
