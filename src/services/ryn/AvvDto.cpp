/*
 * Converts agreements, their collection and the two texts of an incoming agreement between JSON
 * and typed members. Status words pass through name tables in both directions, and a word without
 * a row becomes UNKNOWN, so writing it back gives "unknown" and not the received word.
 * AvvDto::toJson builds a tree that both its own serialize and AvvsDto::serialize use, which lets
 * the collection nest agreements without parsing text again. Links are read for each listed
 * agreement but not written.
 */
#include "services/ryn/AvvDto.h"

#include "services/ryn/DtoReading.h"

#include <jansson.h>

#include <utility>

namespace {

// Used for both status and extendedStatus of one agreement. Lookups scan the rows, so their order
// is free, but a code or name should stand here once, as the first match wins.
const std::pair<AvvStatusCode, const char*> kAvvStatusNames[] = {
    {AvvStatusCode::CANCELLED, "cancelled"},
    {AvvStatusCode::OUTDATED, "outdated"},
    {AvvStatusCode::UNKNOWN, "unknown"},
    {AvvStatusCode::VALID, "valid"},
};

// Separate from the table above because the sets differ: "cancelled" is UNKNOWN as a global
// status, and "missing" is UNKNOWN as the status of an agreement.
const std::pair<GlobalAvvStatusCode, const char*> kGlobalStatusNames[] = {
    {GlobalAvvStatusCode::MISSING, "missing"},
    {GlobalAvvStatusCode::OUTDATED, "outdated"},
    {GlobalAvvStatusCode::REQUIREMENTS_MISSING, "requirements_missing"},
    {GlobalAvvStatusCode::VALID, "valid"},
    {GlobalAvvStatusCode::UNKNOWN, "unknown"},
};

template <class Code, std::size_t N>
Code parseCode(const std::pair<Code, const char*> (&names)[N], const std::string& text,
               Code unknown) {
    // Exact and case-sensitive: "valid" matches, "Valid" gives the unknown value passed in.
    for (const auto& [code, name] : names)
        if (text == name)
            return code;
    return unknown;
}

template <class Code, std::size_t N>
std::string codeName(const std::pair<Code, const char*> (&names)[N], Code value) {
    for (const auto& [code, name] : names)
        if (code == value)
            return name;
    // Reached by a value without a row, so an enumerator added without one would be written as
    // "unknown".
    return "unknown";
}

/// The string members of an agreement after "status" and "extendedStatus", in their order.
const std::pair<const char*, std::string AvvDto::*> kTailMembers[] = {
    {"extendedStatusTitle", &AvvDto::extendedStatusTitle},
    {"extendedStatusDetail", &AvvDto::extendedStatusDetail},
    {"firstName", &AvvDto::firstName},
    {"lastName", &AvvDto::lastName},
    {"street1", &AvvDto::street1},
    {"street2", &AvvDto::street2},
    {"zipCode", &AvvDto::zipCode},
    {"state", &AvvDto::state},
    {"city", &AvvDto::city},
    {"country", &AvvDto::country},
    {"organization", &AvvDto::organization},
    {"dateContract", &AvvDto::dateContract},
    {"technicalId", &AvvDto::technicalId},
    {"locale", &AvvDto::locale},
};

} // namespace

AvvStatusCode AvvDto::parseAvvStatusCode(const std::string& text) {
    return parseCode(kAvvStatusNames, text, AvvStatusCode::UNKNOWN);
}

std::string AvvDto::serializeAvvStatusCode(AvvStatusCode code) {
    return codeName(kAvvStatusNames, code);
}

void AvvDto::deserializeJson(const json_t* value) {
    version = dto::readString(value, "version");
    valid = dto::readBool(value, "valid");
    html = dto::readString(value, "html");
    dataNature = dto::readString(value, "dataNature");
    dataSubjects = dto::readString(value, "dataSubjects");
    status = parseAvvStatusCode(dto::readString(value, "status"));
    extendedStatus = parseAvvStatusCode(dto::readString(value, "extendedStatus"));
    // Only plain strings can go through the table; valid and the two statuses need a conversion
    // and are set one by one above.
    for (const auto& [key, member] : kTailMembers)
        this->*member = dto::readString(value, key);
}

// Returns a new tree owned by the caller, who must pass it on or release it.
json_t* AvvDto::toJson() const {
    json_t* object = json_object();
    const auto put = [object](const char* key, const std::string& text) {
        dto::putString(object, key, text);
    };
    put("version", version);
    json_object_set_new(object, "valid", json_boolean(valid));
    put("html", html);
    put("dataNature", dataNature);
    put("dataSubjects", dataSubjects);
    put("status", serializeAvvStatusCode(status));
    put("extendedStatus", serializeAvvStatusCode(extendedStatus));
    for (const auto& [key, member] : kTailMembers)
        put(key, this->*member);
    return object;
}

std::string AvvDto::serialize() const {
    return dto::text(toJson());
}

GlobalAvvStatusCode AvvsDto::parseGlobalAvvStatusCode(const std::string& text) {
    return parseCode(kGlobalStatusNames, text, GlobalAvvStatusCode::UNKNOWN);
}

std::string AvvsDto::serializeGlobalAvvStatusCode(GlobalAvvStatusCode code) {
    return codeName(kGlobalStatusNames, code);
}

void AvvsDto::deserializeJson(const json_t* value) {
    advs.clear();
    advStatus = parseGlobalAvvStatusCode(dto::readString(value, "advStatus"));
    extendedAdvStatus = parseGlobalAvvStatusCode(dto::readString(value, "extendedAdvStatus"));
    extendedAdvStatusDetail = dto::readString(value, "extendedAdvStatusDetail");
    extendedAdvStatusTitle = dto::readString(value, "extendedAdvStatusTitle");
    // An embedded array is taken even when empty; a top-level one counts only without it. A null
    // list gives no rounds, so advs stays empty.
    const json_t* list = dto::arrayMember(dto::objectMember(value, "_embedded"), "advs");
    if (list == nullptr)
        list = dto::arrayMember(value, "advs");
    std::size_t index = 0;
    const json_t* element = nullptr;
    json_array_foreach(list, index, element) {
        AvvDto agreement;
        agreement.setLinkMap(readLinks(element));
        agreement.deserializeJson(element);
        advs.push_back(std::move(agreement));
    }
}

std::string AvvsDto::serialize() const {
    json_t* object = json_object();
    const auto put = [object](const char* key, const std::string& text) {
        dto::putString(object, key, text);
    };
    put("advStatus", serializeGlobalAvvStatusCode(advStatus));
    put("extendedAdvStatus", serializeGlobalAvvStatusCode(extendedAdvStatus));
    put("extendedAdvStatusDetail", extendedAdvStatusDetail);
    put("extendedAdvStatusTitle", extendedAdvStatusTitle);
    json_t* list = json_array();
    // The append takes over the tree that toJson returns, so it must not be released here.
    for (const AvvDto& agreement : advs)
        json_array_append_new(list, agreement.toJson());
    json_t* embedded = json_object();
    // Written under "_embedded" even if the list was read from the top level; deserializeJson
    // looks there first.
    json_object_set_new(embedded, "advs", list);
    json_object_set_new(object, "_embedded", embedded);
    return dto::text(object);
}

// Gives a copy, which stays valid when advs changes. The first match wins among duplicates, and an
// empty id matches an agreement read without a technicalId.
std::optional<AvvDto> AvvsDto::findByTechnicalId(const std::string& id) const {
    for (const AvvDto& agreement : advs)
        if (agreement.technicalId == id)
            return agreement;
    return std::nullopt;
}

void IncomingAvvDto::deserializeJson(const json_t* value) {
    dataNature = dto::readString(value, "dataNature");
    dataSubjects = dto::readString(value, "dataSubjects");
}

std::string IncomingAvvDto::serialize() const {
    json_t* object = json_object();
    dto::putString(object, "dataNature", dataNature);
    dto::putString(object, "dataSubjects", dataSubjects);
    return dto::text(object);
}
