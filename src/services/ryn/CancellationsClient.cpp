/*
 * Runs the account cancellation in steps: look up a pending one, start one, confirm it with the
 * security code. Starting and confirming first navigate to a resource and then POST along one of
 * its links, so the GET has to succeed before the POST. The guard is asked before each of these
 * requests, since the login can end between them. Failures are read from the REST client's last
 * answer, whose status selects the outcome in the lookup and the confirmation.
 */
#include "services/ryn/CancellationsClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

void CancellationDto::deserializeJson(const json_t* value) {
    // The flag tells whether securityCode was filled; check it before using the code.
    hasSecurityCode = readEmbeddedSecurityCode(value, securityCode);
}

std::string CancellationDto::serialize() const {
    // dto::text releases the new object, so nothing is left to free here.
    return dto::text(json_object());
}

KaClientResult<CancellationDto, CancellationGetOutcome>
CancellationsClient::getCancellation(const std::shared_ptr<KaRestClient>& client,
                                     const RequestGuard& guard) const {
    using Outcome = CancellationGetOutcome;
    using Result = KaClientResult<CancellationDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    // Reads the client's state when called, not when defined, so it must run after the request.
    // Both the false return and the exception path use it: a last status of 404 gives NOT_FOUND,
    // any other FAILED.
    const auto failure = [&client] {
        const KaRestError error = dto::lastError(*client);
        return Result::err(error.getStatusCode() == 404 ? Outcome::NOT_FOUND : Outcome::FAILED,
                           error);
    };
    try {
        if (!client->resourceGet(hal::path::myuserCancellation()))
            return failure();
        return Result::ok(CancellationDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return failure();
    }
}

KaClientResult<CancellationDto, CancellationStartOutcome>
CancellationsClient::startCancellation(const std::shared_ptr<KaRestClient>& client,
                                       const RequestGuard& guard) const {
    using Outcome = CancellationStartOutcome;
    using Result = KaClientResult<CancellationDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    try {
        if (!client->resourceGet(hal::path::myuser()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        // The login may have ended while the navigation ran.
        if (guard())
            return Result::withoutValue(Outcome::ABORTED);
        // The cancellation link is looked up from the user resource fetched just above, so no
        // other request may come between the two on this client.
        if (!client->resourcePost(hal::rel::cancellation, std::string(),
                                  hal::path::myuserCancellation()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        return Result::ok(CancellationDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(Outcome::FAILED, dto::lastError(*client));
    }
}

KaClientResult<NoValue, CancellationConfirmOutcome>
CancellationsClient::confirmCancellation(const std::shared_ptr<KaRestClient>& client,
                                         const SecurityCode& code,
                                         const RequestGuard& guard) const {
    using Outcome = CancellationConfirmOutcome;
    using Result = KaClientResult<NoValue, Outcome>;
    // A stopped login ends here, before the code is serialized or anything is sent.
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const std::string body = code.serialize();
    try {
        if (client->resourceGet(hal::path::myuserCancellation())) {
            if (guard())
                return Result::withoutValue(Outcome::ABORTED);
            // Success is the only way to return a value from this block; a false return from
            // either request and a caught exception all fall through to the shared error mapping
            // below.
            if (client->resourcePost(hal::rel::securityCode, body, std::nullopt))
                return Result::ok(NoValue{});
        }
    } catch (const Poco::Net::HTTPException&) {
    }
    // A refused request and a missing link end alike: the last answer's status decides.
    const KaRestError error = dto::lastError(*client);
    // The first matching pair wins and unlisted statuses give FAILED: 409 ends as CONFLICT, 500 as
    // FAILED. A missing link after a 200 answer also ends as FAILED, because 200 is not in the
    // table.
    return Result::err(dto::outcomeOfStatus(error.getStatusCode(),
                                            {{400, Outcome::BAD_REQUEST},
                                             {403, Outcome::FORBIDDEN},
                                             {408, Outcome::TIMEOUT},
                                             {404, Outcome::CONFLICT},
                                             {409, Outcome::CONFLICT}},
                                            Outcome::FAILED),
                       error);
}
