/*
 * Runs the address operations in like steps: ask the guard, send the requests, check the shape of
 * the answer to be returned, convert it to a DTO. Checks and conversions work on the client's last
 * answer, so no other request may come in between. The shape check precedes the conversion because
 * the DTO reads a member of another type as empty, which would pass a malformed answer off as a
 * blank address. HTTP errors arrive as exceptions and are mapped to outcomes by status; exceptions
 * of other kinds pass through to the caller.
 */
#include "services/ryn/AddressesClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

namespace {

/// 400 split by the validation reason; the others as the table gives them.
template <class Outcome> Outcome outcomeOf400(const KaRestError& error) {
    // A template because the enums number their values differently: VALIDATION_FAILED is 1 when
    // creating and 2 when updating.
    return AddressesClient::isAddressValidationError(error) ? Outcome::VALIDATION_FAILED
                                                            : Outcome::BAD_REQUEST;
}

} // namespace

bool AddressesClient::isAddressValidationError(const KaRestError& error) {
    // Looks at the reason alone; outcomeOf400 is called only once the status is known to be 400.
    return error.getReasonStr() == u"KAE19";
}

namespace {

using dto::Shape;

/// An address record as the service writes it: its members texts.
std::optional<KaRestError> addressShapeError(const json_t* value, const std::string& what) {
    return dto::shapeError(value,
                           {{"street1", Shape::Text},
                            {"street2", Shape::Text},
                            {"zipCode", Shape::Text},
                            {"state", Shape::Text},
                            {"country", Shape::Text},
                            {"city", Shape::Text},
                            {"organization", Shape::Text}},
                           what);
}

std::optional<KaRestError> addressShapeError(const KaRestClient& client) {
    const std::string& body = client.getResponseString();
    const dto::JsonHolder parsed(json_loadb(body.data(), body.size(), 0, nullptr));
    return addressShapeError(parsed.json, "the address");
}

/// The address collection: an object whose list, where it has one, holds address records.
std::optional<KaRestError> collectionShapeError(const KaRestClient& client) {
    const std::string& body = client.getResponseString();
    // The pointers embedded, list and element below borrow from this tree, so it must outlive
    // them.
    const dto::JsonHolder parsed(json_loadb(body.data(), body.size(), 0, nullptr));
    if (auto error = dto::shapeError(parsed.json,
                                     {{"_embedded", Shape::Object}, {"addresses", Shape::Array}},
                                     "the addresses"))
        return error;
    const json_t* embedded = dto::objectMember(parsed.json, "_embedded");
    if (embedded != nullptr)
        if (auto error = dto::shapeError(embedded, {{"addresses", Shape::Array}}, "the addresses"))
            return error;
    // The same choice as in AddressesDto::deserializeJson, embedded list first, so that the list
    // checked is the list read later. Change both together.
    const json_t* list = dto::arrayMember(embedded, "addresses");
    if (list == nullptr)
        list = dto::arrayMember(parsed.json, "addresses");
    std::size_t index = 0;
    const json_t* element = nullptr;
    // One malformed record refuses the whole answer, even when it is not the first, which is the
    // one getAddress returns.
    json_array_foreach(list, index, element) {
        if (auto error = addressShapeError(element, "an address of the list"))
            return error;
    }
    return std::nullopt;
}

} // namespace

KaClientResult<AddressDto, AddressGetOutcome>
AddressesClient::getAddress(const std::shared_ptr<KaRestClient>& client,
                            const RequestGuard& guard) const {
    using Outcome = AddressGetOutcome;
    using Result = KaClientResult<AddressDto, Outcome>;
    // True from the guard means stop. It is asked before the client is touched.
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const HalPath path = hal::path::myuserAddresses();
    try {
        // False means that a link of the path was missing, not that a request failed; failed
        // requests throw.
        if (!client->resourceGet(path))
            return Result::err(Outcome::FAILED, dto::navigationError(*client, path));
        if (auto error = collectionShapeError(*client))
            return Result::err(Outcome::FAILED, std::move(*error));
        const AddressesDto collection = AddressesDto::createFromDTO(client);
        if (collection.addresses.empty())
            return Result::withoutValue(Outcome::NOT_FOUND);
        return Result::ok(collection.addresses.front());
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        if (error.getStatusCode() == 404)
            return Result::withoutValue(Outcome::NOT_FOUND);
        return Result::err(Outcome::FAILED, error);
    }
}

KaClientResult<AddressDto, AddressCreateOutcome>
AddressesClient::createAddress(const std::shared_ptr<KaRestClient>& client,
                               const AddressDto& address, const RequestGuard& guard) const {
    using Outcome = AddressCreateOutcome;
    using Result = KaClientResult<AddressDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const std::string body = address.serialize();
    // Leads to the account and not to its addresses, because the POST follows the addresses link
    // of the account's answer.
    const HalPath path = hal::path::myuser();
    try {
        // Without the collection's link nothing is posted, and no address is stored.
        if (!client->resourceGet(path))
            return Result::err(Outcome::FAILED, dto::navigationError(*client, path));
        if (!client->resourcePost(hal::rel::addresses, body, std::nullopt))
            return Result::err(Outcome::FAILED, dto::missingLinkError(hal::rel::addresses.name));
        // The POST has been accepted by now, so FAILED from here does not mean that no address was
        // stored.
        if (auto error = addressShapeError(*client))
            return Result::err(Outcome::FAILED, std::move(*error));
        return Result::ok(AddressDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        Outcome outcome = Outcome::FAILED;
        // For example, 409 gives CONFLICT, 400 with KAE19 gives VALIDATION_FAILED, another 400
        // gives BAD_REQUEST, and 404 or 500 stays FAILED.
        if (error.getStatusCode() == 409)
            outcome = Outcome::CONFLICT;
        else if (error.getStatusCode() == 400)
            outcome = outcomeOf400<Outcome>(error);
        return Result::err(outcome, error);
    }
}

KaClientResult<AddressDto, AddressUpdateOutcome>
AddressesClient::updateAddress(const std::shared_ptr<KaRestClient>& client,
                               const AddressDto& address, const RequestGuard& guard) const {
    using Outcome = AddressUpdateOutcome;
    using Result = KaClientResult<AddressDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const HalPath path = hal::path::myuserAddresses();
    try {
        if (!client->resourceGet(path))
            return Result::err(Outcome::FAILED, dto::navigationError(*client, path));
        const auto self = AddressesDto::createFromDTO(client).firstAddressSelf();
        // An empty collection and a first address without a self link both end here.
        if (!self)
            return Result::withoutValue(Outcome::NOT_FOUND);
        // The login may have ended while the collection was read.
        if (guard())
            return Result::withoutValue(Outcome::ABORTED);
        // The PUT goes straight to the URL just read; an HTTP error shows as an exception, handled
        // below.
        client->resourcePutUrl(*self, address.serialize());
        if (auto error = addressShapeError(*client))
            return Result::err(Outcome::FAILED, std::move(*error));
        return Result::ok(AddressDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        // May come from the GET or from the PUT, for instance when the address vanished in
        // between. A 409 has no value of its own here and ends as FAILED.
        if (error.getStatusCode() == 404)
            return Result::withoutValue(Outcome::NOT_FOUND);
        if (error.getStatusCode() == 400)
            return Result::err(outcomeOf400<Outcome>(error), error);
        return Result::err(Outcome::FAILED, error);
    }
}
