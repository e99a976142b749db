/*
 * Turns the account record structs into jansson objects, one function for each struct. Each
 * returns a new reference that the caller must release or hand to a jansson call that takes it
 * over. Text goes through setString, which repairs invalid UTF-8, and the order of the set calls
 * is the member order of the result.
 */
#include "RecordJson.h"

#include "Json.h"

namespace kafake {

json_t* languageModelJson(const LanguageModel& model) {
    json_t* entry = json_object();
    setString(entry, "locale", model.locale);
    setString(entry, "language", model.language);
    setString(entry, "modelCategory", model.modelCategory);
    // json_object_set_new takes over the value's reference, so nothing is released here.
    json_object_set_new(entry, "enabled", json_boolean(model.enabled));
    return entry;
}

json_t* jobOptionsJson(const JobOptions& options) {
    json_t* entry = json_object();
    setString(entry, "tsPattern", options.tsPattern);
    setString(entry, "tsPlacement", options.tsPlacement);
    setString(entry, "pauseType", options.pauseType);
    // Stored as a JSON integer, so readers get a number and not a string.
    json_object_set_new(entry, "pauseThresholdSeconds",
                        json_integer(options.pauseThresholdSeconds));
    return entry;
}

json_t* bookingJson(const Booking& booking) {
    json_t* entry = json_object();
    setString(entry, "type", booking.type);
    setString(entry, "bookingDate", booking.bookingDate);
    setString(entry, "text", booking.text);
    setString(entry, "createdBy", booking.createdBy);
    json_object_set_new(entry, "amount", json_integer(booking.amount));
    return entry;
}

json_t* addressJson(const Address& address) {
    json_t* entry = json_object();
    setString(entry, "street1", address.street1);
    setString(entry, "street2", address.street2);
    setString(entry, "zipCode", address.zipCode);
    setString(entry, "state", address.state);
    setString(entry, "country", address.country);
    setString(entry, "city", address.city);
    setString(entry, "organization", address.organization);
    return entry;
}

} // namespace kafake
