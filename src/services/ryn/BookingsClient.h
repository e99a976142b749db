#pragma once

#include "services/ryn/BookingsPageDto.h"
#include "services/ryn/KaClientResult.h"

#include <cstdint>
#include <memory>

class KaRestClient;

enum class BookingsGetOutcome : std::int32_t { OK = 0, FAILED = 1 };

/// One page of the signed-in account's bookings. No guard: every call sends. No state; any
/// thread, with the rules of the REST client passed in.
class BookingsClient {
public:
    /// The query goes on the final GET only. A refused request is `FAILED` with the answer's
    /// error; a link missing on the way is `FAILED` with a locally made error (status -1,
    /// reason KACE00), never a page read from an unrelated answer.
    KaClientResult<BookingsPageDto, BookingsGetOutcome>
    getBookings(const std::shared_ptr<KaRestClient>& client, const BookingsQuery& query) const;
};
