#pragma once

#include "services/KaError.h"
#include "utils/EnumNames.h"

/// What the parts of the service client that only keep its records (its job list and job store)
/// use of the client: its records of errors and its events. `RynClient` implements it (through
/// `RynClientServices`); each call keeps the contract `RynClient` states for it. Any thread.
class RynClientEvents {
public:
    /// Records the error and asks for a logout when it ends the login; whether it does.
    virtual bool handleError(RynEvent event, const KaRestError& error,
                             const RestRequestContext& context) = 0;
    bool handleError(RynEvent event, const KaRestError& error, RequestContextType type) {
        return handleError(event, error, RestRequestContext{type, nullptr});
    }
    /// Records a REST error under the event and queues its delivery; never logs out.
    virtual void addError(RynEvent event, const KaError& error) = 0;
    /// Records an error whose texts are final (no lookup by reason) and queues its event.
    virtual void recordLocalError(RynEvent event, const KaRestError& error) = 0;
    /// Queues the event for the GUI thread.
    virtual void notify(RynEvent event) = 0;

protected:
    RynClientEvents() = default;
    ~RynClientEvents() = default;
    RynClientEvents(const RynClientEvents&) = default;
    RynClientEvents& operator=(const RynClientEvents&) = default;
};
