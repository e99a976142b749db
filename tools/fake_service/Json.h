#pragma once

#include <jansson.h>
#include <utf8.h>

#include <iterator>
#include <memory>
#include <string>

namespace kafake {

/// An owned jansson value (null when empty).
struct JsonDeleter {
    void operator()(json_t* value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

/// Parses text; null when it is not JSON.
inline Json parseJson(const std::string& text) {
    json_error_t error;
    return Json(json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error));
}

/// Compact text of a value.
inline std::string dumpJson(const json_t* value) {
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY);
    std::string out = text ? text : "null";
    std::free(text);
    return out;
}

/// A string member, or nullptr when it is missing or not a string.
inline const char* stringMember(const json_t* object, const char* key) {
    const json_t* value = json_is_object(object) ? json_object_get(object, key) : nullptr;
    return json_is_string(value) ? json_string_value(value) : nullptr;
}

/// A JSON string of bytes from outside: invalid UTF-8 sequences become U+FFFD (jansson takes
/// only valid UTF-8, and recorded requests may hold anything).
inline json_t* jsonText(const std::string& bytes) {
    if (json_t* value = json_stringn(bytes.data(), bytes.size()))
        return value;
    std::string repaired;
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(repaired));
    return json_stringn(repaired.data(), repaired.size());
}

inline void setString(json_t* object, const char* key, const std::string& value) {
    json_object_set_new(object, key, jsonText(value));
}

} // namespace kafake
