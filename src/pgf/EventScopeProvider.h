#pragma once

#include "gui/InnerScope.h"

/// Holds the id of an element's clickable scope, which its host chooses; EMPTY_SCOPE_ID (-100)
/// means the element has none.
class EventScopeProvider {
public:
    explicit EventScopeProvider(ScopeId eventScopeId) : eventScopeId(eventScopeId) {}
    ScopeId getEventScopeId() const { return eventScopeId; }
    bool hasEventScopeId() const { return eventScopeId != EMPTY_SCOPE_ID; }

private:
    ScopeId eventScopeId;
};
