/*
 * Turns each agreement operation into REST calls and folds the answer into a KaClientResult, so
 * callers read an outcome instead of catching HTTP failures. An operation asks its guard, finds
 * the address by walking the service's links or from the links of the record passed in, sends,
 * then reads the answer back out of the client. The client holds the last answer as shared state,
 * so its body, status and error have to be read before another request goes through it. Exceptions
 * other than Poco's HTTPException pass through to the caller.
 */
#include "services/ryn/UsersAvvClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <optional>

namespace {

/// The record's `key` link, else its "self" link with "/" `key` appended.
std::optional<std::string> actionUrl(const AvvDto& avv, const std::string& key) {
    // A link sent with the record wins over a built address. With key "cancel", no such link and a
    // self link ending in "/advs/7", the result ends in "/advs/7/cancel". The slash is added
    // unconditionally, so the self link is expected to end without one.
    const auto& links = avv.getLinkMap();
    if (const auto found = links.find(key); found != links.end())
        return found->second;
    if (const auto self = avv.getSelf())
        return *self + "/" + key;
    // Callers turn the empty result into BAD_REQUEST before anything is sent.
    return std::nullopt;
}

/// A locally made refusal for a link the record lacks: status 400, the text as its body.
KaRestError missingRecordLink(const char* text) {
    return KaRestError(400, std::string(text));
}

// The reason text separates refusals that share one HTTP status. The status itself is not looked
// at, so callers test it first.
bool reasonIs(const KaRestError& error, const char16_t* reason) {
    return error.getReasonStr() == reason;
}

} // namespace

// Splits a 409 in `createAvv`: true gives REQUIREMENTS_MISSING, false the plain CONFLICT.
bool UsersAvvClient::isRequirementsMissingAvvError(const KaRestError& error) {
    return reasonIs(error, u"KAE20");
}

// Splits a 503 in `createAvv`: true gives TEMPLATE_MISSING, false SERVICE_UNAVAILABLE.
bool UsersAvvClient::isTemplateMissingAvvError(const KaRestError& error) {
    return reasonIs(error, u"KAE04");
}

// Used by `cancelAvv` for a 409; with any other reason that status stays FAILED there.
bool UsersAvvClient::isAlreadyCancelledAvvError(const KaRestError& error) {
    return reasonIs(error, u"KAE21");
}

KaClientResult<AvvsDto, UserAvvsGetOutcome>
UsersAvvClient::getAvvs(const std::shared_ptr<KaRestClient>& client,
                        const RequestGuard& guard) const {
    using Outcome = UserAvvsGetOutcome;
    using Result = KaClientResult<AvvsDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    try {
        // False means a link on the way was missing, not that the service refused; a refusal
        // arrives as an exception. Both end as FAILED with the error of the last answer.
        if (!client->resourceGet(HalPath{hal::rel::root, hal::rel::myuser, hal::rel::advs}))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        using dto::Shape;
        const std::string& body = client->getResponseString();
        // Parsed here just to check the shape; `createFromDTO` is handed the client, not this
        // tree. With flags 0 jansson accepts an object or array at the top level and returns null
        // for anything else, and that null goes on to the shape check. The pointers used below
        // belong to this tree, so the holder has to outlive them.
        const dto::JsonHolder parsed(json_loadb(body.data(), body.size(), 0, nullptr));
        if (auto error = dto::shapeError(parsed.json,
                                         {{"advStatus", Shape::Text},
                                          {"extendedAdvStatus", Shape::Text},
                                          {"extendedAdvStatusDetail", Shape::Text},
                                          {"extendedAdvStatusTitle", Shape::Text},
                                          {"_embedded", Shape::Object},
                                          {"advs", Shape::Array}},
                                         "the agreements"))
            return Result::err(Outcome::FAILED, std::move(*error));
        // The list may sit inside "_embedded" or beside it, so "advs" is checked at both levels.
        if (const json_t* embedded = dto::objectMember(parsed.json, "_embedded"))
            if (auto error = dto::shapeError(embedded, {{"advs", Shape::Array}}, "the agreements"))
                return Result::err(Outcome::FAILED, std::move(*error));
        // The embedded list is preferred; the top-level one is looked up when the first lookup
        // gives null, as for {"advs": [...]} without "_embedded".
        const json_t* list = dto::arrayMember(dto::objectMember(parsed.json, "_embedded"), "advs");
        if (list == nullptr)
            list = dto::arrayMember(parsed.json, "advs");
        std::size_t index = 0;
        const json_t* element = nullptr;
        // Jansson reports size 0 for a null array, so an answer without any list skips the loop
        // and still reaches `createFromDTO`. One element of the wrong shape fails the whole list;
        // no partial list is returned.
        json_array_foreach(list, index, element) {
            if (auto error = dto::shapeError(element, {}, "an agreement of the list"))
                return Result::err(Outcome::FAILED, std::move(*error));
        }
        return Result::ok(AvvsDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(Outcome::FAILED, dto::lastError(*client));
    }
}

KaClientResult<AvvDto, UserAvvGetOutcome>
UsersAvvClient::getAvv(const std::shared_ptr<KaRestClient>& client, const AvvDto& avv,
                       const RequestGuard& guard) const {
    using Outcome = UserAvvGetOutcome;
    using Result = KaClientResult<AvvDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const auto self = avv.getSelf();
    if (!self)
        return Result::err(Outcome::FAILED, missingRecordLink("Missing self link"));
    try {
        // The record's own link is fetched directly, without a walk from the root.
        client->resourceGetUrl(*self);
        return Result::ok(AvvDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        // A 404 drops the error, since the outcome already says that the record is gone.
        if (error.getStatusCode() == 404)
            return Result::withoutValue(Outcome::NOT_FOUND);
        return Result::err(Outcome::FAILED, error);
    }
}

KaClientResult<std::string, UserAvvGetValidOutcome>
UsersAvvClient::getValidAvvHtml(const std::shared_ptr<KaRestClient>& client,
                                const RequestGuard& guard) const {
    using Outcome = UserAvvGetValidOutcome;
    using Result = KaClientResult<std::string, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    try {
        // A missing link counts as "no valid template" here, the same as a 404, whereas `getAvvs`
        // reports a missing link as FAILED.
        if (!client->resourceGet(
                HalPath{hal::rel::root, hal::rel::documents, hal::rel::advs, hal::rel::valid}))
            return Result::withoutValue(Outcome::NOT_FOUND);
        // Tests the type of "html" before `getStringValue` reads it from the same answer.
        if (auto error =
                dto::shapeError(*client, {{"html", dto::Shape::Text}}, "the valid agreement"))
            return Result::err(Outcome::FAILED, std::move(*error));
        return Result::ok(client->getStringValue("html"));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        if (error.getStatusCode() == 404)
            return Result::withoutValue(Outcome::NOT_FOUND);
        return Result::err(Outcome::FAILED, error);
    }
}

KaClientResult<AvvDto, UserAvvCreateOutcome>
UsersAvvClient::createAvv(const std::shared_ptr<KaRestClient>& client,
                          const IncomingAvvDto& entries, const RequestGuard& guard) const {
    using Outcome = UserAvvCreateOutcome;
    using Result = KaClientResult<AvvDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    // Serialized before the first request, so a failure while building the body leaves the service
    // untouched.
    const std::string body = entries.serialize();
    try {
        // The order matters: the POST follows the `advs` link of the user resource that the GET
        // has just loaded. If the GET finds no way there, the short circuit keeps the POST from
        // being sent.
        if (!client->resourceGet(hal::path::myuser()) ||
            !client->resourcePost(hal::rel::advs, body, std::nullopt))
            return Result::err(Outcome::FAILED, dto::lastError(*client));
        return Result::ok(AvvDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        Outcome outcome = Outcome::FAILED;
        // The status picks the group and the reason refines it: 409 with KAE20 becomes
        // REQUIREMENTS_MISSING, 409 with another reason CONFLICT. A status without a case, 500
        // say, keeps FAILED. The error travels with each of these outcomes.
        switch (error.getStatusCode()) {
        case 400:
            outcome = Outcome::BAD_REQUEST;
            break;
        case 409:
            outcome = isRequirementsMissingAvvError(error) ? Outcome::REQUIREMENTS_MISSING
                                                           : Outcome::CONFLICT;
            break;
        case 503:
            outcome = isTemplateMissingAvvError(error) ? Outcome::TEMPLATE_MISSING
                                                       : Outcome::SERVICE_UNAVAILABLE;
            break;
        default:
            break;
        }
        return Result::err(outcome, error);
    }
}

KaClientResult<AvvDto, UserAvvCancelOutcome>
UsersAvvClient::cancelAvv(const std::shared_ptr<KaRestClient>& client, const AvvDto& avv,
                          const RequestGuard& guard) const {
    using Outcome = UserAvvCancelOutcome;
    using Result = KaClientResult<AvvDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const auto url = actionUrl(avv, "cancel");
    if (!url)
        return Result::err(Outcome::BAD_REQUEST, missingRecordLink("Missing cancel and self link"));
    try {
        // The address alone names the record and the action, so the body is empty.
        client->resourcePostUrl(*url, std::string());
        // The answer to the cancellation is read as the agreement's new record.
        return Result::ok(AvvDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        Outcome outcome = Outcome::FAILED;
        // Unlike in `createAvv`, a 409 needs the matching reason to get its own outcome; without
        // it the result is FAILED.
        if (error.getStatusCode() == 400)
            outcome = Outcome::BAD_REQUEST;
        else if (error.getStatusCode() == 409 && isAlreadyCancelledAvvError(error))
            outcome = Outcome::ALREADY_CANCELLED;
        return Result::err(outcome, error);
    }
}

KaClientResult<NoValue, UserAvvResendOutcome>
UsersAvvClient::resendAvv(const std::shared_ptr<KaRestClient>& client, const AvvDto& avv,
                          const RequestGuard& guard) const {
    using Outcome = UserAvvResendOutcome;
    using Result = KaClientResult<NoValue, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const auto url = actionUrl(avv, "resend");
    if (!url)
        return Result::err(Outcome::BAD_REQUEST, missingRecordLink("Missing resend and self link"));
    try {
        client->resourcePostUrl(*url, std::string());
        // An answer that raises no exception counts as sent. Its body is not read, hence OK
        // without a value.
        return Result::withoutValue(Outcome::OK);
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        return Result::err(error.getStatusCode() == 400 ? Outcome::BAD_REQUEST : Outcome::FAILED,
                           error);
    }
}
