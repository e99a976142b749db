/*
 * Fetches and confirms the terms by following links of the client's last answer, and turns a
 * missing client, a missing link or an HTTP error into a result instead of an exception. Reading
 * moves the client to another answer, so getValidAGB puts the position back before it returns; the
 * links a later confirmAGB needs are then still there.
 */
#include "services/ryn/AGBClient.h"

#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

namespace {

// Status -1 sets this local error apart from any HTTP status.
KaRestError missingClient(const kastr& message) {
    return KaRestError(-1, u"Missing REST client", message, u"KACE00");
}

/// The error of the client's last answer, read with its links.
KaRestError answerError(const std::shared_ptr<KaRestClient>& client) {
    return KaRestError::createFromDTO(client);
}

} // namespace

KaClientResult<std::string, AGBGetValidOutcome>
AGBClient::getValidAGB(const std::shared_ptr<KaRestClient>& client) const {
    using Result = KaClientResult<std::string, AGBGetValidOutcome>;
    if (!client)
        return Result::err(AGBGetValidOutcome::FAILED,
                           missingClient(u"Retrieving valid AGB requires a REST client."));
    const KaRestClient::HalNavigationPoint before = client->getHalNavigationPoint();
    try {
        if (!client->resourceGet(HalRel("validAgb"))) {
            client->restoreHalNavigationPoint(before);
            return Result::withoutValue(AGBGetValidOutcome::NOT_FOUND);
        }
        std::string html = dto::readString(client->getLastResponse().getJsonObject().get(), "html");
        client->restoreHalNavigationPoint(before);
        return Result::ok(std::move(html));
    } catch (const Poco::Net::HTTPException&) {
        // Built before the position goes back, so that it describes the failed answer.
        KaRestError error = answerError(client);
        client->restoreHalNavigationPoint(before);
        return Result::err(AGBGetValidOutcome::FAILED, error);
    }
}

KaClientResult<NoValue, AGBConfirmOutcome>
AGBClient::confirmAGB(const std::shared_ptr<KaRestClient>& client) const {
    using Result = KaClientResult<NoValue, AGBConfirmOutcome>;
    if (!client)
        return Result::err(AGBConfirmOutcome::FAILED,
                           missingClient(u"AGB confirmation requires a REST client."));
    try {
        // Unlike in getValidAGB, the position is not put back after the request.
        if (!client->resourcePut(HalRel("agb")))
            return Result::withoutValue(AGBConfirmOutcome::NOT_FOUND);
        return Result::ok(NoValue{});
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(AGBConfirmOutcome::FAILED, answerError(client));
    }
}
