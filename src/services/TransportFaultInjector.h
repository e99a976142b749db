#pragma once

#include "services/RestResponse.h"
#include "services/ServiceId.h"

#include <atomic>
#include <optional>
#include <string>

/// Lets a tester put the client into the service's maintenance state without a server: while a
/// switch is on, the transport answers the matching requests with a synthetic maintenance
/// response instead of sending them (the whole service, AI queries, AI dialogs). All switches
/// are off at start. The GUI thread flips them while worker threads read them; two flips racing
/// on one switch may leave it unchanged, which only affects testing.
class TransportFaultInjector {
public:
    /// The process-wide injector (never destroyed).
    static TransportFaultInjector* getInstance();

    bool isGlobalMaintenance() const { return globalMaintenance.load(); }
    bool isAIQueryMaintenance() const { return aiQueryMaintenance.load(); }
    bool isAIDialogMaintenance() const { return aiDialogMaintenance.load(); }

    /// Each flips one switch and returns its new state.
    bool toggleGlobalMaintenance();
    bool toggleAIQueryMaintenance();
    bool toggleAIDialogMaintenance();

    /// The rel names of the AI query resources (status and WebSocket).
    static bool isAIQueryResource(const std::string& name);
    /// The rel names of the AI dialog resources (status, WebSocket, dialogs).
    static bool isAIDialogResource(const std::string& name);

    /// The synthetic answer: 503, "Retry-After: 10", a KAS01 body naming the service.
    static RestResponse maintenanceResponse(ServiceId service);
    /// For a request by rel or link name (the method takes no part): the global answer while
    /// the global switch is on, else the AI answers for their own resources.
    std::optional<RestResponse> maybeInjectRest(const std::string& method,
                                                const std::string& relName) const;
    /// For a request by URL: only the global switch acts.
    std::optional<RestResponse> maybeInjectUrl(const std::string& method,
                                               const std::string& url) const;
    /// For a WebSocket opened by rel name: as `maybeInjectRest`.
    std::optional<RestResponse> maybeInjectWebSocket(const std::string& relName) const;

private:
    TransportFaultInjector() = default;

    std::atomic<bool> globalMaintenance{false};
    std::atomic<bool> aiQueryMaintenance{false};
    std::atomic<bool> aiDialogMaintenance{false};
};
