#pragma once

#include "services/KaError.h"
#include "services/ServiceId.h"

#include <memory>
#include <optional>

/// What is known of one service's availability. Three combinations are meaningful: available
/// (`available`, not `checkRequired`); unavailable and known (an announced maintenance or a
/// reported unavailability: neither flag); unconfirmed (never checked, or the last check failed
/// for another reason: `checkRequired` without `available`).
struct ServiceStatus {
    ServiceId serviceId = ServiceId::GLOBAL;
    bool available = false;
    bool checkRequired = true;
    /// The answer or failure that made the service unavailable.
    std::optional<KaRestError> error;
    /// The delay the service asked for before the next check.
    std::optional<int> retryAfterSeconds;

    static ServiceStatus availableStatus(ServiceId id) { return {id, true, false, {}, {}}; }
    /// An unconfirmed status with that error and delay.
    static ServiceStatus checkRequiredStatus(ServiceId id, std::optional<KaRestError> error,
                                             std::optional<int> retryAfterSeconds) {
        return {id, false, true, std::move(error), retryAfterSeconds};
    }
};

class StatusManager;
class Project;

/// Sent with STATUS_CHANGED: a copy of the status concerned. The sender is left empty.
struct ServiceStatusEventData {
    std::shared_ptr<StatusManager> item;
    ServiceStatus status;
    /// The hub's subscription filter asks for a project; a status belongs to none.
    std::shared_ptr<Project> getProject() const { return nullptr; }
};
