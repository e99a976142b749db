/*
 * Walks the links from the root over the user to the bookings and turns the final answer into a
 * page record. A false return from the REST client becomes a locally made missing-link error, an
 * HTTPException the error of the last answer.
 */
#include "services/ryn/BookingsClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>

KaClientResult<BookingsPageDto, BookingsGetOutcome>
BookingsClient::getBookings(const std::shared_ptr<KaRestClient>& client,
                            const BookingsQuery& query) const {
    using Result = KaClientResult<BookingsPageDto, BookingsGetOutcome>;
    // Used twice: to navigate, and after a failure to work out which relation was missing.
    const HalPath path{hal::rel::root, hal::rel::myuser, hal::rel::bookings};
    try {
        if (!client->resourceGet(path, query.toQueryParams()))
            return Result::err(BookingsGetOutcome::FAILED, dto::navigationError(*client, path));
        return Result::ok(BookingsPageDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(BookingsGetOutcome::FAILED, dto::lastError(*client));
    }
}
