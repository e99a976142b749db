// The style operations of Document.
#include "data/Document.h"

#include <algorithm>

// The stored ranges are cut to the given range, so a style reaching past either border appears
// only with its inner part.
StyleList Document::getStylingsInRange(const Range& range) const {
    return styles_.clippedTo(range);
}

// Toggles each flag in the mask on its own, so one call can switch bold off and italic on.
void Document::insertStyling(const Range& range, int style) {
    if (style != STYLE_NONE) {
        for (int flag : StyleList::styleTypes) {
            if (!(style & flag))
                continue;
            std::vector<Range> meeting;
            for (const Range& r : styles_.getStyleRanges(flag))
                if (r.intersects(range))
                    meeting.push_back(r);
            // Only a single existing range that covers the whole target switches the flag off.
            // With bold on [2,9), toggling [3,6) removes it there, while toggling [5,12) extends
            // bold to 12.
            const bool containedInOne = meeting.size() == 1 &&
                                        meeting.front().getStart() <= range.getStart() &&
                                        range.getEnd() <= meeting.front().getEnd();
            if (containedInOne)
                styles_.removeStyle(range, flag);
            else
                styles_.addStyle(range, flag);
        }
    }
    // Sent once after all flags are handled, and also for STYLE_NONE, which leaves the styles
    // untouched.
    notifyChange(range, EditMode::INSERT, DocumentProperty::STYLES);
}

void Document::addStyling(const Range& range, int style) {
    styles_.addStyle(range, style);
    notifyChange(range, EditMode::INSERT, DocumentProperty::STYLES);
}

void Document::removeStyling(const Range& range, int style) {
    styles_.removeStyle(range, style);
    notifyChange(range, EditMode::DELETE, DocumentProperty::STYLES);
}

// Goes through removeStyling, so observers get one notification per flag rather than one for the
// whole call.
void Document::removeStylings(const Range& range) {
    for (int flag :
         {STYLE_UNDERLINE, STYLE_BOLD, STYLE_ITALIC, STYLE_STRIKETHROUGH, STYLE_EMPHASIS})
        removeStyling(range, flag);
}

// Makes room for inserted text that takes on no style, even in the middle of a styled range; sends
// no notification itself.
void Document::insertUnstyled(const Range& range) {
    const int p = range.getStart();
    const int n = range.getLength();
    if (n <= 0)
        return;
    for (int flag : StyleList::styleTypes) {
        std::vector<Range> result;
        for (const Range& r : styles_.getStyleRanges(flag)) {
            const int a = r.getStart();
            const int b = r.getEnd();
            if (a >= p) {
                result.emplace_back(a + n, b - a);
            } else if (b <= p) {
                result.push_back(r);
            } else {
                // The insertion point lies strictly inside, so the range splits around the gap:
                // with p=5 and n=3, [2,9) becomes [2,5) and [8,12).
                result.emplace_back(a, p - a);
                result.emplace_back(p + n, b - p);
            }
        }
        styles_.setStyleRanges(flag, std::move(result));
    }
}

// Counterpart of insertUnstyled for text that continues the style around it. A range ending
// exactly at the insertion point grows, but one starting there moves, so text put in front of a
// styled word stays plain.
void Document::expandStyling(const Range& range) {
    const int p = range.getStart();
    const int n = range.getLength();
    if (n <= 0)
        return;
    styles_.remapRanges([p, n](const Range& r) {
        Range m = r;
        if (r.getStart() >= p)
            m.move(n);
        else if (p <= r.getEnd())
            m.append(n);
        return m;
    });
}

// Adjusts the styles to a deletion of the given range, in positions from before the deletion.
void Document::narrowStyling(const Range& range) {
    const int q = range.getStart();
    const int m = range.getLength();
    if (m <= 0)
        return;
    // Positions inside the deleted stretch fall onto its start. With q=5 and m=3, [6,10) becomes
    // [5,7), and a range wholly inside shrinks to length 0.
    auto mapPos = [q, m](int x) { return x <= q ? x : (x >= q + m ? x - m : q); };
    styles_.remapRanges([&mapPos](const Range& r) {
        Range mapped;
        mapped.setStart(mapPos(r.getStart()));
        mapped.setLength(mapPos(r.getEnd()) - mapped.getStart());
        return mapped;
    });
}

void Document::overrideStylings(const StyleList& list) {
    const Range span = list.getCoverage();
    if (span == Range::NULL_RANGE)
        return;
    // One normalisation per flag: adding range by range would sort the growing list again for
    // every range of a long formatted text.
    for (int flag : StyleList::styleTypes) {
        // Cleared for every flag, including those the list does not use, and before the ranges are
        // read back, so that old styles do not survive inside the span.
        styles_.removeStyle(span, flag);
        std::vector<Range> merged = styles_.getStyleRanges(flag);
        const std::vector<Range> added = list.getStyleRanges(flag);
        merged.insert(merged.end(), added.begin(), added.end());
        styles_.setStyleRanges(flag, std::move(merged));
    }
}
