/*
 * Builds the map form of the event; a null map gives the null range.
 */
#include "data/DocumentChangeEvent.h"

#include "utils/TextReplacementMap.h"

// range_ is declared before map_, so the range is read before the pointer is moved away.
DocumentChangeEvent::DocumentChangeEvent(Document* document,
                                         std::shared_ptr<const TextReplacementMap> map)
    : document_(document), range_(map ? map->sourceRange() : Range::NULL_RANGE),
      mode_(EditMode::REPLACE), property_(DocumentProperty::CONTENT), map_(std::move(map)) {}
