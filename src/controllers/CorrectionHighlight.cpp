#include "controllers/CorrectionHighlight.h"

#include <algorithm>

CorrectionHighlight::Spans CorrectionHighlight::compute(const std::vector<Text::WordTime>& words,
                                                        long millis, const Text& text,
                                                        int wordRange) {
    Spans spans;
    if (words.empty())
        return spans;
    const int count = static_cast<int>(words.size());
    // The walk ends at the first word at or after the time (times of hand-set timestamps may
    // fall back, so the list is not searched as a sorted one).
    const auto firstAtOrAfter =
        std::find_if(words.begin(), words.end(),
                     [millis](const Text::WordTime& w) { return w.millis >= millis; });
    const int c = std::max(0, static_cast<int>(firstAtOrAfter - words.begin()) - 1);
    const Range& current = words[std::size_t(c)].range;

    const int prev = text.getPrevTimestampFrom(current.getStart()).first;
    const int nextPos = text.getNextTimestampFrom(current.getStart()).first;
    const int next = nextPos < 0 ? text.getContentLength() : nextPos;

    // The list's first word never counts before the current one.
    int before = 0;
    for (int i = c; i >= 1 && words[std::size_t(i)].range.getEnd() > prev; --i)
        ++before;
    int after = 0;
    for (int i = c; i < count && words[std::size_t(i)].range.getStart() < next; ++i)
        ++after;

    const int size = before + after;
    int span = wordRange;
    if (size <= 4)
        span = 1;
    else if (size >= 6 && size <= 9)
        span = 2;
    const int steps = std::min({span, before, after});

    int start = current.getStart();
    int end = current.getEnd();
    int left = c;
    int right = c;
    Range core = current;
    for (int i = 0; i < steps; ++i) {
        core = Range(start, end - start);
        if (left > 0)
            start = words[std::size_t(--left)].range.getStart();
        if (right < count - 1)
            end = words[std::size_t(++right)].range.getEnd();
    }
    spans.word = c;
    spans.outer = Range(start, end - start);
    spans.core = core;
    return spans;
}
