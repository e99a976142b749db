#pragma once

#include "data/Text.h"
#include "utils/Range.h"

#include <vector>

/// The spans of correction mode's highlight: around the word being spoken at a media time, an
/// outer range and a core range one word narrower on each side. The span grows with the
/// segment between the timestamps around the word: one word each side in short segments
/// (up to 4 words), two in segments of 6 to 9 words, `wordRange` in segments of 5 and of 10 or
/// more. Pure computation over the copied word list; any thread.
class CorrectionHighlight {
public:
    struct Spans {
        /// Index of the current word in the list; -1 when the list is empty.
        int word = -1;
        Range outer = Range::NULL_RANGE;
        Range core = Range::NULL_RANGE;
    };

    /// The current word is the last one whose time lies before `millis` (the first word when
    /// none does). `text` gives the timestamps around it.
    static Spans compute(const std::vector<Text::WordTime>& words, long millis, const Text& text,
                         int wordRange);
};
