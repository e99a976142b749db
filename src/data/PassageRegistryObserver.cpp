/*
 * Each passage gets its own temporary event that dies when the hook returns, so an override must
 * not keep its address; an empty move calls nothing.
 */
#include "data/PassageRegistryObserver.h"

#include "data/EditMode.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"

void PassageRegistryObserver::beforeMovePassages(const PassageMove& move) {
    for (const auto& passage : move.getPassages())
        beforeUpdatePassage(PassageEvent(passage, EditMode::MOVE, PassageEvent::RANGE));
}

void PassageRegistryObserver::afterMovePassages(const PassageMove& move) {
    for (const auto& passage : move.getPassages())
        afterUpdatePassage(PassageEvent(passage, EditMode::MOVE, PassageEvent::RANGE));
}
