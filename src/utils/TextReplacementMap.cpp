/*
 * Prefix sums over the edits are built once in the constructor; each mapping then finds the last
 * edit starting at or before the position by binary search and applies one stored sum. Runs of
 * touching edits are linked beforehand, so no query walks them. The inverse is an ordinary map
 * with source and replacement lengths swapped.
 */
#include "utils/TextReplacementMap.h"

#include <algorithm>
#include <utility>

namespace {

bool touches(const TextReplacementMap::Edit& a, const TextReplacementMap::Edit& b) {
    return a.range.getEnd() == b.range.getStart();
}

} // namespace

TextReplacementMap::TextReplacementMap(std::vector<Edit>&& editList, bool forwardMode)
    : edits(std::move(editList)), forward(forwardMode) {
    editList.clear();
    const size_t n = edits.size();
    shifts.reserve(n + 1);
    sourceOffsets.reserve(n + 1);
    runStart.reserve(n);
    shifts.push_back(0);
    sourceOffsets.push_back(0);
    for (size_t i = 0; i < n; ++i) {
        const Edit& e = edits[i];
        // Replacing 2-5 by 1 character and 5-6 by 4 gives shifts 0, -2, 1 and sourceOffsets 0, 3,
        // 4.
        shifts.push_back(shifts.back() + e.replacementLength - e.range.getLength());
        sourceOffsets.push_back(sourceOffsets.back() + e.range.getLength());
        runStart.push_back(i > 0 && touches(edits[i - 1], e) ? runStart.back() : i);
    }
    runEnd.resize(n);
    // Backwards, because an entry copies its right neighbour's.
    for (size_t i = n; i-- > 0;)
        runEnd[i] = (i + 1 < n && touches(edits[i], edits[i + 1])) ? runEnd[i + 1] : i;
}

size_t TextReplacementMap::editsStartingUpTo(int position) const {
    // An edit starting exactly at the position counts, so on a shared boundary the later edit is
    // found.
    auto it = std::upper_bound(edits.begin(), edits.end(), position,
                               [](int pos, const Edit& e) { return pos < e.range.getStart(); });
    return static_cast<size_t>(it - edits.begin());
}

int TextReplacementMap::mapPosition(int position, bool toEnd) const {
    const size_t k = editsStartingUpTo(position);
    if (k == 0)
        return position;
    size_t e = k - 1;
    if (position > edits[e].range.getEnd())
        return position + shifts[k];
    if (toEnd) {
        if (!forward)
            e = runEnd[e];
        return edits[e].range.getStart() + shifts[e] + edits[e].replacementLength;
    }
    if (forward) {
        // With edits 2-5 and 5-6, position 5 maps to 2.
        e = runStart[e];
    } else if (e > 0 && position == edits[e].range.getStart() &&
               edits[e - 1].range.getEnd() == position) {
        // One step back only, not to the start of the run.
        e = e - 1;
    }
    return edits[e].range.getStart() + shifts[e];
}

int TextReplacementMap::mapDeletedPosition(int position) const {
    const size_t k = editsStartingUpTo(position);
    if (k == 0)
        return position;
    if (position > edits[k - 1].range.getEnd())
        return position - sourceOffsets[k];
    // Only earlier deletions move the start: for 5-6 after 2-5, 5 - 3 = 2.
    return edits[k - 1].range.getStart() - sourceOffsets[k - 1];
}

Range TextReplacementMap::sourceRange() const {
    if (edits.empty())
        return Range(0, 0);
    const int start = edits.front().range.getStart();
    return Range(start, edits.back().range.getEnd() - start);
}

TextReplacementMap TextReplacementMap::inverse() const {
    std::vector<Edit> inv;
    inv.reserve(edits.size());
    for (size_t i = 0; i < edits.size(); ++i) {
        // The start moves into the edited text: 5-6 replaced by 4 characters becomes 3-7 replaced
        // by 1.
        inv.push_back(Edit{Range(edits[i].range.getStart() + shifts[i], edits[i].replacementLength),
                           edits[i].range.getLength()});
    }
    return TextReplacementMap(std::move(inv), !forward);
}
