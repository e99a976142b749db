/*
 * Keeps a selection's range in step with the user's dragging and with text edits, always through
 * `setRangeUnregistered`, while the anchor moves only when text changes remap it.
 */
#include "data/Selection.h"

#include "utils/TextReplacementMap.h"

#include <algorithm>

Selection::Selection(const std::shared_ptr<Document>& document, const Range& range)
    : Passage(document, range), anchor(range.getStart()) {
    initType(typeBits(PassageType::Passage), PassageType::Selection);
}

std::shared_ptr<Passage> Selection::clone() const {
    return std::make_shared<Selection>(*this);
}

std::string Selection::toString() const {
    return "Selection (" + std::to_string(getStart()) + ", " + std::to_string(getLength()) + ")";
}

// With the anchor at 10, position 4 gives 4 to 10 and position 15 gives 10 to 15. Anything added
// by `extend` or `merge` is dropped here, as only anchor and pos count.
void Selection::setEnd(int pos) {
    setRangeUnregistered(Range(std::min(pos, anchor), std::abs(pos - anchor)));
}

bool Selection::extend(int pos) {
    Range range = getRange();
    if (!range.extend(pos))
        return false;
    setRangeUnregistered(range);
    return true;
}

// A null passage fails the cast too and changes nothing.
void Selection::merge(const std::shared_ptr<Passage>& passage) {
    if (!std::dynamic_pointer_cast<Selection>(passage))
        return;
    setRangeUnregistered(Range::merge(getRange(), passage->getRange()));
}

// If the mapped end falls before the mapped start, the selection becomes empty at the start.
void Selection::mapPositions(const TextReplacementMap& map) {
    const int start = map.mapPosition(getStart(), false);
    const int end = map.mapPosition(getEnd(), false);
    anchor = map.mapPosition(anchor, false);
    setRangeUnregistered(Range(start, std::max(0, end - start)));
}
