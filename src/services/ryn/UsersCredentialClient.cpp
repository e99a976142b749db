/*
 * Changes credentials in up to two steps. `startUpdate` posts the new credentials and either
 * finishes at once or returns a status record that asks for confirmation; `confirmUpdate` then
 * posts the code, and `getStatus` fetches the record by itself. Nothing is remembered between the
 * calls here, so the caller has to carry the flow from one step to the next. Both changing
 * operations ask their guard twice, because a navigation request runs before the one that changes
 * something.
 */
#include "services/ryn/UsersCredentialClient.h"

#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>

KaClientResult<UserCredentialsStatusDto, UserCredentialsGetStatusOutcome>
UsersCredentialClient::getStatus(const std::shared_ptr<KaRestClient>& client,
                                 const RequestGuard& guard) const {
    using Outcome = UserCredentialsGetStatusOutcome;
    using Result = KaClientResult<UserCredentialsStatusDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    try {
        // A missing link gives false and a refusal throws; both end as FAILED with the error of
        // the last answer.
        if (!client->resourceGet(hal::path::myuserCredentials()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        return Result::ok(UserCredentialsStatusDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(Outcome::FAILED, dto::lastError(*client));
    }
}

KaClientResult<UserCredentialsStatusDto, UserCredentialsStartUpdateOutcome>
UsersCredentialClient::startUpdate(const std::shared_ptr<KaRestClient>& client,
                                   const Credentials& credentials,
                                   const RequestGuard& guard) const {
    using Outcome = UserCredentialsStartUpdateOutcome;
    using Result = KaClientResult<UserCredentialsStatusDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    // Declared outside the try block so that it outlives the POST and is destroyed on every way
    // out, including the abort after the navigation.
    const dto::WipedText body(credentials.serialize());
    try {
        // Loads the user resource, whose `credentials` link the POST below follows.
        if (!client->resourceGet(hal::path::myuser()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        // The login may have ended while the navigation ran.
        if (guard())
            return Result::withoutValue(Outcome::ABORTED);
        if (!client->resourcePost(hal::rel::credentials, body.get(),
                                  hal::path::myuserCredentials()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        // The status belongs to the POST, the last request made. A 200 means that the change is
        // complete; a 202, for example, falls through to CONFIRMATION_REQUIRED.
        if (client->getResponseStatusCode() == 200)
            return Result::withoutValue(Outcome::OK);
        // Built with the full constructor because this outcome is not OK and yet carries a value
        // and no error.
        return Result(Outcome::CONFIRMATION_REQUIRED,
                      UserCredentialsStatusDto::createFromDTO(client), std::nullopt);
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        // Statuses outside the table take the last argument: 409 gives CONFLICT, 500 gives FAILED.
        return Result::err(dto::outcomeOfStatus(error.getStatusCode(),
                                                {{400, Outcome::BAD_REQUEST},
                                                 {409, Outcome::CONFLICT},
                                                 {429, Outcome::TOO_MANY_REQUESTS}},
                                                Outcome::FAILED),
                           error);
    }
}

KaClientResult<NoValue, UserCredentialsConfirmUpdateOutcome>
UsersCredentialClient::confirmUpdate(const std::shared_ptr<KaRestClient>& client,
                                     const SecurityCode& code, const RequestGuard& guard) const {
    using Outcome = UserCredentialsConfirmUpdateOutcome;
    using Result = KaClientResult<NoValue, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const std::string body = code.serialize();
    try {
        // Navigates to the credentials resource, not to the user as `startUpdate` does, since the
        // `securityCode` link is followed from there.
        if (!client->resourceGet(hal::path::myuserCredentials()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        // Asked again so that a code is not submitted for a login that ended during the
        // navigation.
        if (guard())
            return Result::withoutValue(Outcome::ABORTED);
        if (!client->resourcePost(hal::rel::securityCode, body, hal::path::myuserCredentials()))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        return Result::ok(NoValue{});
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        // FORBIDDEN and TIMEOUT exist for this step alone; `startUpdate` would report a 403 or 408
        // as FAILED.
        return Result::err(dto::outcomeOfStatus(error.getStatusCode(),
                                                {{400, Outcome::BAD_REQUEST},
                                                 {403, Outcome::FORBIDDEN},
                                                 {408, Outcome::TIMEOUT},
                                                 {409, Outcome::CONFLICT},
                                                 {429, Outcome::TOO_MANY_REQUESTS}},
                                                Outcome::FAILED),
                           error);
    }
}
