/*
 * Runs one forward pass over the code units: isDroppedFromIncomingText decides what goes, and the
 * loop mends or copies the rest. The copying variant runs the in-place one on its own copy, so
 * both give the same result.
 */
#include "utils/IncomingText.h"

#include "utils/Markers.h"
#include "utils/Utf16.h"

using Utf16::isHighSurrogate;
using Utf16::isLowSurrogate;

bool isDroppedFromIncomingText(kachar c, IncomingControls controls) {
    if (c == TS_CHAR || c == PERSON_CHAR || c == 0xFFFE || c == 0xFFFF)
        return true;
    return controls == IncomingControls::Drop && c < 0x20 && c != TAB_CHAR && c != u'\n' &&
           c != u'\r';
}

void cleanIncomingTextInPlace(kastr& text, IncomingControls controls, std::vector<int>* dropped) {
    if (dropped)
        dropped->clear();
    // Compacts in place: mending a surrogate keeps the length, so the write position never
    // overtakes the read position.
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const kachar c = text[i];
        if (isDroppedFromIncomingText(c, controls)) {
            if (dropped)
                dropped->push_back(static_cast<int>(i));
        } else if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Both halves are taken in one round and i moves past the low one, which would
            // otherwise count as lone in the next round.
            text[out++] = c;
            text[out++] = text[++i];
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            text[out++] = u'\uFFFD';
        } else {
            text[out++] = c;
        }
    }
    // For 'a', U+F475, 'b' the loop ends with out at 2 and dropped holding 1; the stale tail is
    // cut here.
    text.resize(out);
}

kastr cleanIncomingText(std::u16string_view text, IncomingControls controls,
                        std::vector<int>* dropped) {
    kastr result(text);
    cleanIncomingTextInPlace(result, controls, dropped);
    return result;
}
