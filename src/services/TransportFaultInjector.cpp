/*
 * Answers requests with a made-up maintenance response while a switch is on. The REST and
 * WebSocket entry points share one decision by rel name, while the URL entry point looks at the
 * global switch alone. An empty optional tells the caller that nothing was injected.
 */
#include "services/TransportFaultInjector.h"

namespace {

// Returns the value this call stored, not a second read, so the result fits the call even if
// another thread flips the flag right after.
bool flip(std::atomic<bool>& flag) {
    bool now = !flag.load();
    flag.store(now);
    return now;
}

} // namespace

TransportFaultInjector* TransportFaultInjector::getInstance() {
    static TransportFaultInjector instance;
    return &instance;
}

bool TransportFaultInjector::toggleGlobalMaintenance() {
    return flip(globalMaintenance);
}
bool TransportFaultInjector::toggleAIQueryMaintenance() {
    return flip(aiQueryMaintenance);
}
bool TransportFaultInjector::toggleAIDialogMaintenance() {
    return flip(aiDialogMaintenance);
}

bool TransportFaultInjector::isAIQueryResource(const std::string& name) {
    // Exact comparison with the rel constants: a name that differs in any character is not
    // matched.
    return name == hal::rel::aiQueryStatus.name || name == hal::rel::aiQueryWebSocket.name;
}

bool TransportFaultInjector::isAIDialogResource(const std::string& name) {
    return name == hal::rel::aiDialogStatus.name || name == hal::rel::aiDialogsWebSocket.name ||
           name == hal::rel::dialogs.name;
}

// Starts with the global texts and replaces them for the two AI services, so any other value gets
// the global answer. AI_QUERY, for example, yields the title "AI Query maintenance" and a self
// link ending in /status/aiquery.
RestResponse TransportFaultInjector::maintenanceResponse(ServiceId service) {
    const char* name = "Global";
    const char* detail = "Injected global maintenance mode for UI and transport testing.";
    const char* statusPath = "/karecognition/resources/status";
    if (service == ServiceId::AI_QUERY) {
        name = "AI Query";
        detail = "Injected AI Query maintenance mode for UI and transport testing.";
        statusPath = "/karecognition/resources/status/aiquery";
    } else if (service == ServiceId::AI_DIALOG) {
        name = "AI Dialog";
        detail = "Injected AI Dialog maintenance mode for UI and transport testing.";
        statusPath = "/karecognition/resources/status/aidialog";
    }
    // The parts are joined without JSON escaping, which works because they are fixed texts free of
    // quotes and backslashes. A new text must keep to that.
    const std::string body = std::string("{\"reason\":\"KAS01\",\"title\":\"") + name +
                             " maintenance\",\"detail\":\"" + detail +
                             "\",\"_links\":{\"self\":{\"href\":\"" + statusPath + "\"}}}";
    return RestResponse(503, body, {{"Retry-After", "10"}});
}

std::optional<RestResponse>
TransportFaultInjector::maybeInjectRest(const std::string& /*method*/,
                                        const std::string& relName) const {
    return maybeInjectWebSocket(relName);
}

std::optional<RestResponse>
TransportFaultInjector::maybeInjectUrl(const std::string& /*method*/,
                                       const std::string& /*url*/) const {
    // A URL carries no rel name to compare, so the AI switches cannot be applied here.
    if (isGlobalMaintenance())
        return maintenanceResponse(ServiceId::GLOBAL);
    return std::nullopt;
}

std::optional<RestResponse>
TransportFaultInjector::maybeInjectWebSocket(const std::string& relName) const {
    // Tested first, so the global answer wins: with the global and the AI query switch both on, a
    // request for the AI query status gets the global body.
    if (isGlobalMaintenance())
        return maintenanceResponse(ServiceId::GLOBAL);
    if (isAIQueryMaintenance() && isAIQueryResource(relName))
        return maintenanceResponse(ServiceId::AI_QUERY);
    if (isAIDialogMaintenance() && isAIDialogResource(relName))
        return maintenanceResponse(ServiceId::AI_DIALOG);
    return std::nullopt;
}
