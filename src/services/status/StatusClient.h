#pragma once

#include "services/status/ServiceStatus.h"

#include <memory>

class KaRestClient;
struct HalRel;

/// One availability check of the service as a whole or of an AI service, on a REST client of
/// its own. The client's link cache is switched off, so every check navigates live. Never
/// throws for a refused or failed request: the outcome is the status.
class StatusClient {
public:
    explicit StatusClient(std::shared_ptr<KaRestClient> client);

    /// GET of the root: available, or the status the failure gives.
    ServiceStatus checkGlobal();
    ServiceStatus checkAIQuery();
    ServiceStatus checkAIDialog();
    /// The root first (a failing root is a failure of the global service, and that is the
    /// result), then the service's status resource linked from it.
    ServiceStatus checkSubsystem(ServiceId serviceId, const HalRel& rel);

    /// Unavailable and known for a maintenance answer (503, KAS01), else unconfirmed; the
    /// Retry-After delay of the client's last answer when it has one.
    ServiceStatus statusFromError(ServiceId serviceId, const KaRestError& error);
    /// `statusFromError` with the error of the client's last answer.
    ServiceStatus statusFromResponse(ServiceId serviceId);

private:
    /// Runs one GET; the status of its failure, none when it succeeded.
    template <class Request>
    std::optional<ServiceStatus> failureOf(ServiceId serviceId, Request&& request);

    std::shared_ptr<KaRestClient> client;
};
