/*
 * Carries kept positions, ranges, styles and carets over a content change made outside the undo
 * history. The change is a list of edits, where an empty range means an insertion and a non-empty
 * one a removal or replacement. The `map…` methods walk the list and sum up the length differences
 * of the edits before the kept value. The `pass…` methods instead move the edits themselves, so
 * that the same change can be applied to content that a recorded command has altered. Once
 * `known_` is false it stays so, and later passes do nothing.
 */
#include "commands/HistoryShift.h"

#include "data/DocumentChangeEvent.h"
#include "data/StyleList.h"

#include <algorithm>

HistoryShift HistoryShift::insertion(const Document& document, int position, int length) {
    return HistoryShift(document, {{Range(position, 0), length}}, true);
}

HistoryShift HistoryShift::removal(const Document& document, const Range& range) {
    return HistoryShift(document, {{range, 0}}, true);
}

HistoryShift HistoryShift::fromEvent(const Document& document, const DocumentChangeEvent& event) {
    // A replacement map is looked at before the mode, since it can hold several edits, while the
    // event's range describes just one stretch.
    if (const auto& map = event.getReplacementMap()) {
        // The maps of inverses read the other way round; those are not made outside the
        // history.
        if (!map->isForward())
            return HistoryShift(document, {}, false);
        return HistoryShift(document, map->getEdits(), true);
    }
    const Range& range = event.getRange();
    switch (event.getMode()) {
    case EditMode::INSERT:
    case EditMode::INSERT_UNSTYLED:
    case EditMode::APPEND:
        return insertion(document, range.getStart(), range.getLength());
    case EditMode::DELETE:
        return removal(document, range);
    default:
        return HistoryShift(document, {}, false);
    }
}

// Edit starts and `position` both count in the content before the change, so `delta` is kept apart
// and added at the end. With (2, length 3) removed, 10 becomes 7, 2 stays, 5 becomes 2, and 3 or 4
// fail. With 4 characters inserted at 10, 10 becomes 14, but stays 10 if the edit is marked in
// `behind_`.
bool HistoryShift::mapPoint(int& position) const {
    if (!known_)
        return false;
    int delta = 0;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const int start = edits_[i].range.getStart();
        const int length = edits_[i].range.getLength();
        if (length == 0) {
            if (start > position || (start == position && behind_[i]))
                break;
            delta += edits_[i].replacementLength;
            continue;
        }
        if (position <= start)
            break;
        if (position < start + length)
            return false;
        delta += edits_[i].replacementLength - length;
    }
    position += delta;
    return true;
}

bool HistoryShift::mapRange(Range& range) const {
    if (range.getLength() <= 0) {
        int start = range.getStart();
        if (!mapPoint(start))
            return false;
        range.setStart(start);
        return true;
    }
    if (!known_)
        return false;
    const int first = range.getStart();
    const int end = range.getEnd();
    int delta = 0;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const int start = edits_[i].range.getStart();
        const int length = edits_[i].range.getLength();
        // True for an edit wholly before the range, which moves it. For 10 to 20, an insertion at
        // 10 counts as before, one at 20 ends the loop, and one at 15 fails. An insertion at 10
        // marked in `behind_` fails too.
        if (length == 0 ? start < first || (start == first && !behind_[i])
                        : start + length <= first) {
            delta += edits_[i].replacementLength - length;
            continue;
        }
        if (start >= end)
            break;
        return false;
    }
    range.setStart(first + delta);
    return true;
}

int HistoryShift::mapBound(int position, bool isEnd) const {
    int delta = 0;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const int start = edits_[i].range.getStart();
        const int length = edits_[i].range.getLength();
        if (length == 0) {
            // The same insertion treats the two bounds differently: 3 characters inserted at 10
            // move a start at 10 to 13 but leave an end at 10.
            if (start > position || (start == position && (isEnd || behind_[i])))
                break;
            delta += edits_[i].replacementLength;
            continue;
        }
        if (position <= start)
            break;
        if (position < start + length)
            return start + delta;
        delta += edits_[i].replacementLength - length;
    }
    return position + delta;
}

bool HistoryShift::mapExtent(Range& range) const {
    if (!known_)
        return false;
    const int start = mapBound(range.getStart(), false);
    // An empty extent at 10 with 3 characters inserted there gets start 13 and end 10; `max` lifts
    // the end to 13, so the length never becomes negative.
    const int end = std::max(start, mapBound(range.getEnd(), true));
    range.setStart(start);
    range.setLength(end - start);
    return true;
}

bool HistoryShift::mapStyles(StyleList& styles) const {
    bool all = true;
    // A trial run on copies: one range that cannot follow rejects the list before anything in it
    // is changed. The second run below can therefore ignore the result of `mapRange`.
    for (const int flag : StyleList::styleTypes)
        for (Range range : styles.getStyleRanges(flag))
            all = all && mapRange(range);
    if (!all)
        return false;
    styles.remapRanges([this](const Range& range) {
        Range moved = range;
        mapRange(moved);
        return moved;
    });
    return true;
}

void HistoryShift::mapCaret(int& position) const {
    if (!known_)
        return;
    int delta = 0;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const int start = edits_[i].range.getStart();
        const int length = edits_[i].range.getLength();
        if (length == 0 ? start > position || (start == position && behind_[i]) : position <= start)
            break;
        if (position < start + length) {
            // The loop ends here without adding this edit's difference, but `delta` from earlier
            // edits still applies. With (5, length 4) removed, a caret at 7 goes to 5.
            position = start;
            break;
        }
        delta += edits_[i].replacementLength - length;
    }
    position += delta;
}

void HistoryShift::passInsertion(int position, int length) {
    if (!known_ || length <= 0)
        return;
    ++passes_;
    // The edits share one coordinate system, so each is compared with `position` directly, without
    // a running sum. After 3 characters inserted at 4, a removal at 10 reads as one at 13.
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        TextReplacementMap::Edit& edit = edits_[i];
        const int start = edit.range.getStart();
        const int removed = edit.range.getLength();
        if (removed == 0) {
            if (start > position || (start == position && behind_[i]))
                edit.range.setStart(start + length);
        } else if (start >= position) {
            edit.range.setStart(start + length);
        } else if (start + removed > position) {
            known_ = false; // the command's text went into a stretch the change removed
            return;
        }
    }
}

void HistoryShift::passRemoval(const Range& range) {
    if (!known_ || range.getLength() <= 0)
        return;
    ++passes_;
    const int first = range.getStart();
    const int end = range.getEnd();
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        TextReplacementMap::Edit& edit = edits_[i];
        const int start = edit.range.getStart();
        const int removed = edit.range.getLength();
        if (removed == 0 ? start <= first : start + removed <= first)
            continue;
        if (start >= end) {
            // If the command removed (10, length 5) and the change inserted at 15, the edit now
            // stands at 10 with its mark set. `mapPoint` then leaves a position of 10 alone, and
            // `passInsertion` of 5 characters at 10 moves the edit back to 15.
            if (removed == 0 && start == end)
                behind_[i] = true;
            edit.range.setStart(start - range.getLength());
            continue;
        }
        known_ = false; // the command removed text the change wrote or removed as well
        return;
    }
}
