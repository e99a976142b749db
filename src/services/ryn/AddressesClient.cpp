#include "services/ryn/AddressesClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>

namespace {

/// 400 split by the validation reason; the others as the table gives them.
template <class Outcome> Outcome outcomeOf400(const KaRestError& error) {
    return AddressesClient::isAddressValidationError(error) ? Outcome::VALIDATION_FAILED
                                                            : Outcome::BAD_REQUEST;
}

} // namespace

bool AddressesClient::isAddressValidationError(const KaRestError& error) {
    return error.getReasonStr() == u"KAE19";
}

KaClientResult<AddressDto, AddressGetOutcome>
AddressesClient::getAddress(const std::shared_ptr<KaRestClient>& client,
                            const RequestGuard& guard) const {
    using Outcome = AddressGetOutcome;
    using Result = KaClientResult<AddressDto, Outcome>;
    if (guard())
        return Result::withoutValue(Outcome::ABORTED);
    const HalPath path = hal::path::myuserAddresses();
    try {
        if (!client->resourceGet(path))
            return Result::err(Outcome::FAILED, dto::navigationError(*client, path));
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
    const HalPath path = hal::path::myuser();
    try {
        // Without the collection's link nothing is posted, and no address is stored.
        if (!client->resourceGet(path))
            return Result::err(Outcome::FAILED, dto::navigationError(*client, path));
        if (!client->resourcePost(hal::rel::addresses, body, std::nullopt))
            return Result::err(Outcome::FAILED, dto::missingLinkError(hal::rel::addresses.name));
        return Result::ok(AddressDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        Outcome outcome = Outcome::FAILED;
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
        if (!self)
            return Result::withoutValue(Outcome::NOT_FOUND);
        // The login may have ended while the collection was read.
        if (guard())
            return Result::withoutValue(Outcome::ABORTED);
        client->resourcePutUrl(*self, address.serialize());
        return Result::ok(AddressDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        const KaRestError error = dto::lastError(*client);
        if (error.getStatusCode() == 404)
            return Result::withoutValue(Outcome::NOT_FOUND);
        if (error.getStatusCode() == 400)
            return Result::err(outcomeOf400<Outcome>(error), error);
        return Result::err(Outcome::FAILED, error);
    }
}
