#pragma once

#include <memory>
#include <vector>

class Passage;
class PassageEvent;
class PassageMove;

/// Observer of passages being listed, changed and removed; hooks empty by default (the move
/// hooks hand on to the update hooks).
class PassageRegistryObserver {
public:
    virtual ~PassageRegistryObserver() = default;

    /// A passage is about to be listed in place of the given ones.
    virtual void beforeInsertPassage(Passage*, const std::vector<std::shared_ptr<Passage>>&) {}
    virtual void afterInsertPassage(Passage*) {}
    virtual void beforeUpdatePassage(const PassageEvent&) {}
    virtual void afterUpdatePassage(const PassageEvent&) {}
    /// The passages behind an edit of a document's content are about to move together, and
    /// have moved (the same object). By default each moved passage is handed to
    /// `beforeUpdatePassage` / `afterUpdatePassage` as a range change (`EditMode::MOVE`); an
    /// observer that can judge the move as a whole overrides both and never pays per passage.
    virtual void beforeMovePassages(const PassageMove& move);
    virtual void afterMovePassages(const PassageMove& move);
    virtual void beforeDeletePassage(Passage*) {}
    /// The former address only; not to be used as an object.
    virtual void afterDeletePassage(const void*) {}
};
