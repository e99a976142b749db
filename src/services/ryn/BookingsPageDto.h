#pragma once

#include "services/DTOMapper.h"

#include <Poco/DateTime.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// What page of the account's bookings to fetch; members left unset are not sent.
struct BookingsQuery {
    std::optional<std::int32_t> page;
    std::optional<std::int32_t> pageSize;
    std::string sortField;
    std::string sortOrder;
    /// Bounds on the booking date, sent as the UTC calendar day.
    std::optional<Poco::DateTime> bookingDateFrom;
    std::optional<Poco::DateTime> bookingDateTo;

    /// Parameter name to value text. The date bounds carry their comparison in the name
    /// ("bookingDate>=", "bookingDate<="), so the query reads bookingDate>==2024-03-07.
    std::map<std::string, std::string> toQueryParams() const;
};

/// One entry that changed the quota. Answer only: `serialize` throws std::logic_error.
/// Compared by its members, links ignored.
class BookingDto : public DTOMapper<BookingDto> {
public:
    std::string type;
    /// The service's date text as sent.
    std::string bookingDate;
    std::string text;
    std::string createdBy;
    std::int32_t amount = 0;

    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;

    bool operator==(const BookingDto& other) const;
    bool operator!=(const BookingDto& other) const { return !(*this == other); }
};

/// The paging data of one page of bookings. Answer only: `serialize` throws std::logic_error.
class PageInfoDto : public DTOMapper<PageInfoDto> {
public:
    std::int32_t pageStart = 0;
    std::int32_t pageEnd = 0;
    /// Read from a JSON integer only; anything else keeps the earlier value.
    std::int32_t totalSize = 0;
    std::int32_t pageNumber = 0;
    std::int32_t pageSize = 0;
    std::int32_t configuredPageSize = 0;
    std::int32_t maxPageNumber = 0;
    bool hasNext = false;

    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;

    bool operator==(const PageInfoDto& other) const;
    bool operator!=(const PageInfoDto& other) const { return !(*this == other); }
};

/// One page of bookings in the service's order with its paging data. Answer only: `serialize`
/// throws std::logic_error.
class BookingsPageDto : public DTOMapper<BookingsPageDto> {
public:
    std::vector<BookingDto> bookings;
    PageInfoDto pageInfo;

    /// Bookings from "_embedded"."bookings", paging data from "_pageInfo"."bookings"; both
    /// replace what an earlier read left.
    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;
};
