/*
 * Holds the shared tools for reading and writing JSON members and for building errors from the
 * REST client's state. The read functions never fail: they fall back to an empty, false, zero or
 * null value, and since jansson lookups accept null, they can be chained on a missing parent. The
 * shape check is the strict counterpart, for callers that must reject a malformed answer instead
 * of reading defaults from it. The error helpers depend on the client's last answer and current
 * path, so they must run before its next request.
 */
#include "services/ryn/DtoReading.h"

#include "files/SecretValue.h"
#include "services/KaRestClient.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"

#include <jansson.h>

#include <limits>

namespace dto {

JsonHolder::~JsonHolder() {
    if (json)
        json_decref(json);
}

std::string readString(const json_t* object, const char* key) {
    const json_t* member = json_object_get(object, key);
    // Takes the stored length instead of stopping at the first zero byte.
    return json_is_string(member)
               ? std::string(json_string_value(member), json_string_length(member))
               : std::string();
}

bool readBool(const json_t* object, const char* key) {
    return json_is_true(json_object_get(object, key));
}

std::int32_t readInt32(const json_t* object, const char* key) {
    const json_t* member = json_object_get(object, key);
    if (json_is_integer(member))
        return static_cast<std::int32_t>(json_integer_value(member));
    if (!json_is_string(member))
        return 0;
    // Parses by hand, so neither the locale nor an exception plays a part: " -12abc" gives -12,
    // "abc" and "- 5" give 0.
    const char* p = json_string_value(member);
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stops before the accumulator can overflow on long digit runs. The limit is one above the
        // 32-bit maximum so that "-2147483648" gets through; the check after the sign is applied
        // then turns a positive 2147483648 into 0.
        if (value > 1LL + std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

const char* stringMember(const json_t* object, const char* key) {
    const json_t* value = json_object_get(object, key);
    return json_is_string(value) ? json_string_value(value) : nullptr;
}

const json_t* objectMember(const json_t* object, const char* key) {
    const json_t* member = json_object_get(object, key);
    return json_is_object(member) ? member : nullptr;
}

const json_t* arrayMember(const json_t* object, const char* key) {
    const json_t* member = json_object_get(object, key);
    return json_is_array(member) ? member : nullptr;
}

void putString(json_t* object, const char* key, const std::string& text) {
    // The object takes over the new string's reference, so it is not released here.
    json_object_set_new(object, key, json_stringn(text.data(), text.size()));
}

std::string text(json_t* object) {
    // The text has to be made before the release; callers must not touch the object afterwards
    // unless they hold another reference.
    std::string out = Converter::json2str(object);
    json_decref(object);
    return out;
}

namespace {

bool fits(const json_t* value, Shape shape) {
    switch (shape) {
    case Shape::Text:
        return json_is_string(value);
    case Shape::Number:
        // Strings pass because readInt32 also accepts decimal text; the digits are not checked
        // here.
        return json_is_integer(value) || json_is_string(value);
    case Shape::Flag:
        return json_is_boolean(value);
    case Shape::Object:
        return json_is_object(value);
    case Shape::Array:
        return json_is_array(value);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

KaRestError unreadableAnswer() {
    return KaRestError(-1, u"Unreadable answer",
                       u"The service's answer could not be read; nothing was changed.", u"KACE00");
}

} // namespace

std::optional<KaRestError> shapeError(const json_t* value,
                                      std::initializer_list<MemberShape> members,
                                      const std::string& what) {
    if (!json_is_object(value)) {
        LogManager::getInstance().log("The answer for " + what + " is no JSON object");
        return unreadableAnswer();
    }
    for (const MemberShape& member : members) {
        const json_t* found = json_object_get(value, member.key);
        // An absent member is accepted, but an explicit JSON null is a found value that fits no
        // shape, so it is rejected.
        if (found != nullptr && !fits(found, member.shape)) {
            LogManager::getInstance().log("The answer for " + what + " has a member \"" +
                                          member.key + "\" of another type");
            return unreadableAnswer();
        }
    }
    return std::nullopt;
}

std::optional<KaRestError> shapeError(const KaRestClient& client,
                                      std::initializer_list<MemberShape> members,
                                      const std::string& what) {
    const std::string& body = client.getResponseString();
    // A body that does not parse gives null, which the overload below reports as no JSON object;
    // the holder frees the tree after the check.
    const JsonHolder parsed(json_loadb(body.data(), body.size(), 0, nullptr));
    return shapeError(parsed.json, members, what);
}

KaRestError lastError(const KaRestClient& client) {
    return KaRestError(client.getResponseStatusCode(), client.getResponseString());
}

KaRestError missingLinkError(const std::string& linkName) {
    const kastr name = Converter::str2kastr(linkName);
    return KaRestError(-1, u"Missing link \"" + name + u"\"",
                       u"The service's answer has no link \"" + name + u"\"; nothing was sent.",
                       u"KACE00");
}

std::string missingLinkOn(const KaRestClient& client, const HalPath& path,
                          const std::string& last) {
    // The root relation is skipped in the wanted path, as the reached path is compared from the
    // first relation after it.
    const std::size_t start = !path.empty() && path.front().name == hal::rel::root.name ? 1 : 0;
    const HalPath& reached = client.getCurrentHalPath();
    std::size_t at = start;
    // Counts how many wanted relations the client reached in order. For root, myuser, bookings
    // with only myuser reached, the index moves from 1 to 2 and the result is bookings; with
    // nothing reached it is myuser.
    for (const HalRel& rel : reached) {
        if (at >= path.size() || path[at].name != rel.name)
            break;
        ++at;
    }
    return at < path.size() ? path[at].name : last;
}

KaRestError navigationError(const KaRestClient& client, const HalPath& path) {
    // When the whole path was reached, the last relation is named; an empty path gives "/".
    return missingLinkError(missingLinkOn(client, path, path.empty() ? "/" : path.back().name));
}

WipedText::~WipedText() {
    // Runs before the string member is destroyed, while its buffer still belongs to this object.
    SecretValue::wipe(text_);
}

} // namespace dto
