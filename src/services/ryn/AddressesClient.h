#pragma once

#include "services/ryn/AddressDto.h"
#include "services/ryn/KaClientResult.h"

#include <cstdint>
#include <memory>

class KaRestClient;

enum class AddressGetOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, ABORTED = 2, FAILED = 3 };
enum class AddressCreateOutcome : std::int32_t {
    OK = 0,
    VALIDATION_FAILED = 1,
    CONFLICT = 2,
    BAD_REQUEST = 3,
    ABORTED = 4,
    FAILED = 5,
};
enum class AddressUpdateOutcome : std::int32_t {
    OK = 0,
    NOT_FOUND = 1,
    VALIDATION_FAILED = 2,
    BAD_REQUEST = 3,
    ABORTED = 4,
    FAILED = 5,
};

/// The signed-in account's postal address: the first member of its address collection. Read it
/// first; with `NOT_FOUND` create one, with `OK` update it. No state; any thread, with the rules
/// of the REST client passed in. Each operation asks its guard first (`ABORTED`, nothing sent).
/// A link missing on the way is `FAILED` with a locally made error (status -1, reason KACE00)
/// and nothing is sent. `NOT_FOUND` never carries an error.
class AddressesClient {
public:
    /// An empty collection or a 404 is `NOT_FOUND`.
    KaClientResult<AddressDto, AddressGetOutcome>
    getAddress(const std::shared_ptr<KaRestClient>& client, const RequestGuard& guard) const;
    /// 409 (an address exists) is `CONFLICT`; 400 with reason KAE19 `VALIDATION_FAILED`.
    KaClientResult<AddressDto, AddressCreateOutcome>
    createAddress(const std::shared_ptr<KaRestClient>& client, const AddressDto& address,
                  const RequestGuard& guard) const;
    /// PUTs to the first address's "self" link; the guard is asked again between the GET of
    /// the collection and the PUT.
    KaClientResult<AddressDto, AddressUpdateOutcome>
    updateAddress(const std::shared_ptr<KaRestClient>& client, const AddressDto& address,
                  const RequestGuard& guard) const;

    static bool isAddressValidationError(const KaRestError& error);
};
