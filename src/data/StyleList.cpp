/*
 * Stores character styles as one sorted list of separate ranges per flag and edits them with
 * interval arithmetic. Operations that may disturb the order or make ranges meet pass their result
 * through `normalise`; cutting, clipping and shifting preserve the form by themselves. A flag
 * whose list becomes empty leaves the map, which `isEmpty`, `getCoverage` and the comparison rely
 * on.
 */
#include "data/StyleList.h"

#include <algorithm>

namespace {

bool isSingleFlag(int style) {
    return std::find(StyleList::styleTypes.begin(), StyleList::styleTypes.end(), style) !=
           StyleList::styleTypes.end();
}

} // namespace

// Empty ranges go first, so that they can't bridge or split others. As start and end, 0 to 5, 5 to
// 8 and 10 to 12 become 0 to 8 and 10 to 12.
void StyleList::normalise(std::vector<Range>& ranges) {
    std::erase_if(ranges, [](const Range& r) { return r.getLength() <= 0; });
    // Edits mostly keep the ranges in order and apart: then there is nothing to sort or join.
    if (!std::is_sorted(ranges.begin(), ranges.end()))
        std::sort(ranges.begin(), ranges.end());
    const auto touching =
        std::adjacent_find(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
            return b.getStart() <= a.getEnd();
        });
    if (touching == ranges.end())
        return;
    std::vector<Range> joined;
    joined.reserve(ranges.size());
    for (const Range& r : ranges) {
        if (!joined.empty() && r.getStart() <= joined.back().getEnd()) {
            Range& last = joined.back();
            // The larger end wins because a range may lie wholly inside the previous one: 0 to 10
            // followed by 2 to 4 must stay 0 to 10.
            last.setLength(std::max(last.getEnd(), r.getEnd()) - last.getStart());
        } else {
            joined.push_back(r);
        }
    }
    ranges = std::move(joined);
}

std::vector<Range> StyleList::getStyleRanges(int style) const {
    auto it = ranges_.find(style);
    return it == ranges_.end() ? std::vector<Range>() : it->second;
}

int StyleList::getStyle(int pos) const {
    int bits = 0;
    for (const auto& [flag, list] : ranges_) {
        // Finds the first range starting after pos. As ranges of one flag never overlap, only the
        // one before it can contain pos, which makes a binary search enough.
        auto it = std::upper_bound(list.begin(), list.end(), pos,
                                   [](int p, const Range& r) { return p < r.getStart(); });
        if (it != list.begin() && std::prev(it)->inRange(pos))
            bits |= flag;
    }
    return bits;
}

// Bits outside the five known flags match nothing in the loop and are ignored. The map entry
// created here can't stay empty, since the range has a positive length.
void StyleList::addStyle(const Range& range, int style) {
    if (range.getLength() <= 0)
        return;
    for (int flag : styleTypes) {
        if (!(style & flag))
            continue;
        std::vector<Range>& list = ranges_[flag];
        list.push_back(range);
        normalise(list);
    }
}

// Taking 3 to 6 off 0 to 10 leaves 0 to 3 and 6 to 10. The pieces stay in order with a gap between
// them, so no normalising follows.
void StyleList::removeStyle(const Range& range, int style) {
    if (range.getLength() <= 0)
        return;
    const int a = range.getStart();
    const int b = range.getEnd();
    for (int flag : styleTypes) {
        if (!(style & flag))
            continue;
        auto it = ranges_.find(flag);
        if (it == ranges_.end())
            continue;
        std::vector<Range> kept;
        for (const Range& r : it->second) {
            if (r.getEnd() <= a || r.getStart() >= b) {
                kept.push_back(r);
                continue;
            }
            if (r.getStart() < a)
                kept.emplace_back(r.getStart(), a - r.getStart());
            if (r.getEnd() > b)
                kept.emplace_back(b, r.getEnd() - b);
        }
        if (kept.empty())
            ranges_.erase(it);
        else
            it->second = std::move(kept);
    }
}

// A combination of flags or an unknown value is ignored, and an empty list removes the flag.
void StyleList::setStyleRanges(int style, std::vector<Range> ranges) {
    if (!isSingleFlag(style))
        return;
    normalise(ranges);
    if (ranges.empty())
        ranges_.erase(style);
    else
        ranges_[style] = std::move(ranges);
}

bool StyleList::isEmpty() const {
    return ranges_.empty();
}

void StyleList::remapRanges(const std::function<Range(const Range&)>& fn) {
    for (auto it = ranges_.begin(); it != ranges_.end();) {
        std::vector<Range> mapped;
        mapped.reserve(it->second.size());
        for (const Range& r : it->second) {
            mapped.push_back(fn(r));
        }
        // The function may reorder ranges or make them meet, so normal form is restored before
        // storing.
        normalise(mapped);
        if (mapped.empty()) {
            it = ranges_.erase(it);
        } else {
            it->second = std::move(mapped);
            ++it;
        }
    }
}

// A window of 5 to 10 cuts 3 to 8 down to 5 to 8; a range that merely touches the window is
// dropped.
StyleList StyleList::clippedTo(const Range& window) const {
    StyleList result;
    const int a = window.getStart();
    const int b = window.getEnd();
    for (const auto& [flag, list] : ranges_) {
        std::vector<Range> clipped;
        for (const Range& r : list) {
            const int s = std::max(a, r.getStart());
            const int e = std::min(b, r.getEnd());
            if (e > s)
                clipped.emplace_back(s, e - s);
        }
        if (!clipped.empty())
            result.ranges_[flag] = std::move(clipped);
    }
    return result;
}

// One delta for all ranges keeps their order and gaps, hence no normalising.
void StyleList::shift(int delta) {
    for (auto& [flag, list] : ranges_)
        for (Range& r : list)
            r.move(delta);
}

// Reading `front` and `back` needs non-empty lists. In a sorted list without overlaps the last
// range also has the largest end, so one look per flag suffices.
Range StyleList::getCoverage() const {
    if (ranges_.empty())
        return Range::NULL_RANGE;
    int start = ranges_.begin()->second.front().getStart();
    int end = ranges_.begin()->second.back().getEnd();
    for (const auto& [flag, list] : ranges_) {
        start = std::min(start, list.front().getStart());
        end = std::max(end, list.back().getEnd());
    }
    return Range(start, end - start);
}
