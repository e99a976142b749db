/*
 * Shifts a list of offsets in step with the content edits of one document. The constructor stores
 * the offsets and subscribes at the registry, whose update notices then drive the changes. Offsets
 * are adjusted in place, one notice after another, so each event has to describe the document as
 * the previous one left it.
 */
#include "data/DocumentPositionTracker.h"

#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "utils/TextReplacementMap.h"

#include <stdexcept>

namespace {

/// Ready projects, active or not.
Subscription readyProjects() {
    // Each state sets the bit numbered by its enum value, so the mask holds exactly two bits.
    const uint64_t ready = (uint64_t{1} << static_cast<int>(ProjectState::ACTIVE_READY)) |
                           (uint64_t{1} << static_cast<int>(ProjectState::INACTIVE_READY));
    return Subscription(false, true, 0, ready);
}

} // namespace

DocumentPositionTracker::DocumentPositionTracker(const std::shared_ptr<Document>& document,
                                                 std::vector<int> positions)
    : document_(document), documentAddress_(document.get()), positions_(std::move(positions)) {
    registration_ = DocumentRegistry::enregisterObserver(this, readyProjects());
}

// registration_ is declared last and therefore destroyed first, which ends the registration while
// positions_ still exists.
DocumentPositionTracker::~DocumentPositionTracker() = default;

int DocumentPositionTracker::get(size_t i) const {
    if (i >= positions_.size())
        throw std::out_of_range("DocumentPositionTracker::get: no such position");
    return positions_[i];
}

void DocumentPositionTracker::afterUpdateDocument(const DocumentChangeEvent& event) {
    // The address alone would not do: once the document is gone, a new one may be allocated at the
    // same place.
    if (event.getDocument() != documentAddress_ || document_.expired() ||
        event.getProperty() != DocumentProperty::CONTENT)
        return;
    if (const auto& map = event.getReplacementMap()) {
        for (int& p : positions_)
            p = map->mapPosition(p, false);
        return;
    }
    const int start = event.getRange().getStart();
    const int length = event.getRange().getLength();
    switch (event.getMode()) {
    case EditMode::INSERT:
    case EditMode::INSERT_UNSTYLED:
    case EditMode::APPEND:
        // Inserting 3 units at 5 turns 5 into 8 and leaves 4 alone.
        for (int& p : positions_)
            if (p >= start)
                p += length;
        break;
    case EditMode::DELETE:
        // Removing 4 units at 10 turns 15 into 11 and 12 into 10, while 10 itself stays.
        for (int& p : positions_) {
            if (p >= start + length)
                p -= length;
            else if (p > start)
                p = start;
        }
        break;
    default:
        break;
    }
}
