#pragma once

#include "data/Code.h"

/// Observer of codes being created, changed and removed; all hooks are empty by default.
class CodeRegistryObserver {
public:
    virtual ~CodeRegistryObserver() = default;

    virtual void afterCreateCode(Code*) {}
    virtual void afterUpdateCode(Code*, Code::Property) {}
    virtual void beforeDeleteCode(Code*) {}
    /// The former address only; not to be used as an object.
    virtual void afterDeleteCode(const void*) {}
};
