/*
 * Probes the service and expresses each result as a ServiceStatus, with failures passing through
 * one shared helper. A subsystem check fetches the root first, which tests the service as a whole
 * and supplies the link for the second request. Failure details come from the client's last
 * response, so they have to be read before the next request.
 */
#include "services/status/StatusClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>

#include <utility>

namespace {

// The status -1 is no HTTP status, which keeps a locally made error distinct from an answer of the
// service.
KaRestError checkFailedError(const kastr& message) {
    return KaRestError(-1, u"Status check failed", message, u"KACE00");
}

} // namespace

StatusClient::StatusClient(std::shared_ptr<KaRestClient> restClient)
    : client(std::move(restClient)) {
    // A null client is accepted; the checks then report an unconfirmed status with KACE00.
    if (client)
        client->setLinkCache(nullptr);
}

// An empty result means success. HTTPException derives from Poco::Exception, so it has to be
// caught first, or the answer's status and body would be lost to the general handler.
template <class Request>
std::optional<ServiceStatus> StatusClient::failureOf(ServiceId serviceId, Request&& request) {
    try {
        if (!request())
            // The answer before links no such resource: nothing was sent, nothing is confirmed.
            return ServiceStatus::checkRequiredStatus(
                serviceId, checkFailedError(u"The service links no status resource"), std::nullopt);
    } catch (const Poco::Net::HTTPException&) {
        return statusFromResponse(serviceId);
    } catch (const Poco::Exception& e) {
        // Failures without a usable answer, such as a timeout or a refused connection, leave the
        // status unconfirmed.
        return ServiceStatus::checkRequiredStatus(
            serviceId, checkFailedError(Converter::str2kastr(e.displayText())), std::nullopt);
    }
    return std::nullopt;
}

ServiceStatus StatusClient::checkGlobal() {
    if (!client)
        return ServiceStatus::checkRequiredStatus(ServiceId::GLOBAL,
                                                  KaRestError(KaErrorReason::KACE00), std::nullopt);
    if (auto failure = failureOf(ServiceId::GLOBAL,
                                 [this] { return client->resourceGet(HalPath{hal::rel::root}); }))
        return *failure;
    return ServiceStatus::availableStatus(ServiceId::GLOBAL);
}

ServiceStatus StatusClient::checkAIQuery() {
    return checkSubsystem(ServiceId::AI_QUERY, hal::rel::aiQueryStatus);
}

ServiceStatus StatusClient::checkAIDialog() {
    return checkSubsystem(ServiceId::AI_DIALOG, hal::rel::aiDialogStatus);
}

ServiceStatus StatusClient::checkSubsystem(ServiceId serviceId, const HalRel& rel) {
    if (!client)
        return ServiceStatus::checkRequiredStatus(serviceId, KaRestError(KaErrorReason::KACE00),
                                                  std::nullopt);
    const ServiceStatus root = checkGlobal();
    // Returned unchanged, so a failed root fetch is reported for GLOBAL and not for the subsystem
    // asked about.
    if (!root.available)
        return root;
    if (auto failure = failureOf(serviceId, [this, &rel] { return client->resourceGet(rel); }))
        return *failure;
    return ServiceStatus::availableStatus(serviceId);
}

ServiceStatus StatusClient::statusFromError(ServiceId serviceId, const KaRestError& error) {
    ServiceStatus status;
    status.serviceId = serviceId;
    status.available = false;
    // A maintenance error is a known state and needs no new check; any other error leaves the
    // availability unconfirmed.
    status.checkRequired = !KaErrorUtil::isMaintenanceError(error);
    status.error = error;
    // The delay is taken from the client's last response, not from `error`, so the two match when
    // this runs right after the failed request.
    if (client)
        status.retryAfterSeconds = client->getLastResponse().getRetryAfterSeconds();
    return status;
}

ServiceStatus StatusClient::statusFromResponse(ServiceId serviceId) {
    return statusFromError(
        serviceId, KaRestError(client->getResponseStatusCode(), client->getResponseString()));
}
