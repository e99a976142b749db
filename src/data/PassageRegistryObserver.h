#pragma once

#include <memory>
#include <vector>

class Passage;
class PassageEvent;

/// Observer of passages being listed, changed and removed; hooks empty by default.
class PassageRegistryObserver {
public:
    virtual ~PassageRegistryObserver() = default;

    /// A passage is about to be listed in place of the given ones.
    virtual void beforeInsertPassage(Passage*, const std::vector<std::shared_ptr<Passage>>&) {}
    virtual void afterInsertPassage(Passage*) {}
    virtual void beforeUpdatePassage(const PassageEvent&) {}
    virtual void afterUpdatePassage(const PassageEvent&) {}
    virtual void beforeDeletePassage(Passage*) {}
    /// The former address only; not to be used as an object.
    virtual void afterDeletePassage(const void*) {}
};
