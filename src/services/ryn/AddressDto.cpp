/*
 * Reads, writes and compares addresses through one table of JSON keys and member pointers, so the
 * three cannot drift apart. The collection adds the links and the list around the single
 * addresses; links are read but not written.
 */
#include "services/ryn/AddressDto.h"

#include "services/ryn/DtoReading.h"

#include <jansson.h>

#include <utility>

namespace {

// A member without a row here is neither read, written nor compared; the row order is the order in
// which the keys are written.
const std::pair<const char*, std::string AddressDto::*> kMembers[] = {
    {"street1", &AddressDto::street1},           {"street2", &AddressDto::street2},
    {"zipCode", &AddressDto::zipCode},           {"state", &AddressDto::state},
    {"country", &AddressDto::country},           {"city", &AddressDto::city},
    {"organization", &AddressDto::organization},
};

} // namespace

void AddressDto::deserializeJson(const json_t* value) {
    for (const auto& [key, member] : kMembers)
        this->*member = dto::readString(value, key);
}

std::string AddressDto::serialize() const {
    json_t* object = json_object();
    for (const auto& [key, member] : kMembers)
        dto::putString(object, key, this->*member);
    return dto::text(object);
}

bool AddressDto::operator==(const AddressDto& other) const {
    for (const auto& [key, member] : kMembers)
        if (this->*member != other.*member)
            return false;
    return true;
}

void AddressesDto::deserializeJson(const json_t* value) {
    addresses.clear();
    // An embedded array wins even when it is empty; the top-level one is then not looked at. With
    // neither, list stays null and the loop below runs zero times.
    const json_t* list = dto::arrayMember(dto::objectMember(value, "_embedded"), "addresses");
    if (list == nullptr)
        list = dto::arrayMember(value, "addresses");
    std::size_t index = 0;
    const json_t* element = nullptr;
    json_array_foreach(list, index, element) {
        AddressDto address;
        address.setLinkMap(readLinks(element));
        address.deserializeJson(element);
        addresses.push_back(std::move(address));
    }
}

std::string AddressesDto::serialize() const {
    json_t* list = json_array();
    for (const AddressDto& address : addresses) {
        const std::string text = address.serialize();
        // serialize gives text, so it is parsed again to nest the address as a JSON object and not
        // as a quoted string.
        json_t* parsed = json_loadb(text.data(), text.size(), 0, nullptr);
        if (parsed != nullptr)
            json_array_append_new(list, parsed);
    }
    json_t* embedded = json_object();
    json_object_set_new(embedded, "addresses", list);
    json_t* object = json_object();
    json_object_set_new(object, "_embedded", embedded);
    return dto::text(object);
}

std::optional<std::string> AddressesDto::firstAddressSelf() const {
    if (addresses.empty())
        return std::nullopt;
    return addresses.front().getSelf();
}
