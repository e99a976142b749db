/*
 * Turns a bookings query into URL parameters and reads the answer back into a page of entries with
 * paging data. The page record drives the reading: it picks the embedded list and the paging
 * object out of the answer, gives each part the links of its own JSON object, then lets that part
 * read its own members. Data flows one way, so the records cannot be written back to JSON.
 */
#include "services/ryn/BookingsPageDto.h"

#include "services/ryn/DtoReading.h"

#include <Poco/DateTimeFormatter.h>
#include <jansson.h>

#include <stdexcept>
#include <tuple>

std::map<std::string, std::string> BookingsQuery::toQueryParams() const {
    std::map<std::string, std::string> params;
    // Tests presence, not value: a page of 0 is still sent, while a query with nothing set gives
    // an empty map.
    if (page)
        params["page"] = std::to_string(*page);
    if (pageSize)
        params["pageSize"] = std::to_string(*pageSize);
    if (!sortField.empty())
        params["sortField"] = sortField;
    if (!sortOrder.empty())
        params["sortOrder"] = sortOrder;
    // Poco::DateTime holds UTC; the formatter does not consult the machine's time zone.
    if (bookingDateFrom)
        params["bookingDate>="] = Poco::DateTimeFormatter::format(*bookingDateFrom, "%Y-%m-%d");
    // The time of day is dropped, so an upper bound of 2024-03-07 23:30 UTC is sent as 2024-03-07.
    if (bookingDateTo)
        params["bookingDate<="] = Poco::DateTimeFormatter::format(*bookingDateTo, "%Y-%m-%d");
    return params;
}

void BookingDto::deserializeJson(const json_t* value) {
    type = dto::readString(value, "type");
    bookingDate = dto::readString(value, "bookingDate");
    text = dto::readString(value, "text");
    createdBy = dto::readString(value, "createdBy");
    amount = dto::readInt32(value, "amount");
}

std::string BookingDto::serialize() const {
    throw std::logic_error("BookingDto::serialize() is not supported (response-only DTO)");
}

bool BookingDto::operator==(const BookingDto& other) const {
    // Ties references, so nothing is copied. A new member must go into both ties at the same
    // position, or it takes no part in the comparison.
    return std::tie(type, bookingDate, text, createdBy, amount) ==
           std::tie(other.type, other.bookingDate, other.text, other.createdBy, other.amount);
}

void PageInfoDto::deserializeJson(const json_t* value) {
    pageStart = dto::readInt32(value, "pageStart");
    pageEnd = dto::readInt32(value, "pageEnd");
    // Stricter than its neighbours: a total sent as the string "12" is ignored here, while
    // readInt32 would give 12.
    if (const json_t* total = json_object_get(value, "totalSize"); json_is_integer(total))
        totalSize = static_cast<std::int32_t>(json_integer_value(total));
    pageNumber = dto::readInt32(value, "pageNumber");
    pageSize = dto::readInt32(value, "pageSize");
    configuredPageSize = dto::readInt32(value, "configuredPageSize");
    maxPageNumber = dto::readInt32(value, "maxPageNumber");
    hasNext = dto::readBool(value, "hasNext");
}

std::string PageInfoDto::serialize() const {
    throw std::logic_error("PageInfoDto::serialize() is not supported (response-only DTO)");
}

bool PageInfoDto::operator==(const PageInfoDto& other) const {
    return std::tie(pageStart, pageEnd, totalSize, pageNumber, pageSize, configuredPageSize,
                    maxPageNumber, hasNext) ==
           std::tie(other.pageStart, other.pageEnd, other.totalSize, other.pageNumber,
                    other.pageSize, other.configuredPageSize, other.maxPageNumber, other.hasNext);
}

void BookingsPageDto::deserializeJson(const json_t* value) {
    bookings.clear();
    const json_t* list = dto::arrayMember(dto::objectMember(value, "_embedded"), "bookings");
    std::size_t index = 0;
    const json_t* element = nullptr;
    // A missing or mistyped list is null, which jansson treats as size 0, so the loop does not run
    // and the page stays empty.
    json_array_foreach(list, index, element) {
        BookingDto booking;
        booking.setLinkMap(readLinks(element));
        booking.deserializeJson(element);
        bookings.push_back(std::move(booking));
    }
    // Starts from a fresh record because PageInfoDto keeps its old totalSize when the answer has
    // no integer there; this also clears everything when the paging object is absent.
    pageInfo = PageInfoDto();
    if (const json_t* info = dto::objectMember(dto::objectMember(value, "_pageInfo"), "bookings")) {
        pageInfo.setLinkMap(readLinks(info));
        pageInfo.deserializeJson(info);
    }
}

std::string BookingsPageDto::serialize() const {
    throw std::logic_error("BookingsPageDto::serialize() is not supported (response-only DTO)");
}
