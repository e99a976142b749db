/*
 * Turns the raw parts of an answer into lookups by header name and link name. Construction parses
 * the body at once: the root links go in first, then a JSON object's "_links" are added. Header
 * fields are set after that and play no part in the parsing. Unusable input raises no error here;
 * it shows as a null JSON object, an empty URL or an empty optional.
 */
#include "services/RestResponse.h"

#include <jansson.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

RestResponse::RestResponse(int status, const std::string& text) : statusCode(status), body(text) {
    parseResponse(text);
}

RestResponse::RestResponse(int status, const std::string& text, const Headers& map)
    : RestResponse(status, text) {
    setHeaders(map);
}

std::string RestResponse::normalizeHeaderName(const std::string& name) {
    std::string lower = name;
    // Only ASCII letters change, so the result doesn't depend on the locale.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void RestResponse::setHeaders(const Headers& map) {
    headers.clear();
    // The map iterates in byte order, where upper case sorts first: given both "ETag" and "etag",
    // the value of "etag" stays.
    for (const auto& [name, value] : map)
        headers[normalizeHeaderName(name)] = value;
}

std::optional<std::string> RestResponse::getHeader(const std::string& name) const {
    const auto found = headers.find(normalizeHeaderName(name));
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

std::optional<int> RestResponse::getRetryAfterSeconds() const {
    const std::optional<std::string> value = getHeader("Retry-After");
    if (!value)
        return std::nullopt;
    const char* start = value->c_str();
    char* end = nullptr;
    // `strtol` sets errno on overflow but doesn't clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long number = std::strtol(start, &end, 10);
    // "120" gives 120 and "-5" gives -5, while a value starting with "Wed" leaves `end` at `start`
    // and gives nothing.
    if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(number);
}

std::string RestResponse::getResourceUrl(const std::string& linkName) const {
    const auto found = linkMap.find(linkName);
    return found == linkMap.end() ? std::string() : found->second;
}

void RestResponse::parseResponse(const std::string& text) {
    linkMap["/"] = ROOT_HREF;
    linkMap["accessMgmt"] = ACCESS_ROOT_HREF;
    if (text.empty())
        return;
    json_error_t error;
    json_t* parsed = json_loadb(text.data(), text.size(), 0, &error);
    if (parsed == nullptr)
        return;
    if (!json_is_object(parsed)) {
        json_decref(parsed);
        return;
    }
    // Takes over the reference from `json_loadb`; the last copy of the response releases it.
    jsonObject = std::shared_ptr<json_t>(parsed, [](json_t* object) { json_decref(object); });
    extractObjectLinks();
}

void RestResponse::extractObjectLinks() {
    if (!jsonObject)
        return;
    // A borrowed reference, valid while `jsonObject` lives, so it isn't released here.
    json_t* links = json_object_get(jsonObject.get(), "_links");
    if (!json_is_object(links))
        return;
    // Name order, as the map keeps them.
    std::map<std::string, std::string> found;
    const char* name = nullptr;
    json_t* link = nullptr;
    json_object_foreach(links, name, link) {
        json_t* href = json_is_object(link) ? json_object_get(link, "href") : nullptr;
        if (json_is_string(href))
            found[name] = std::string(json_string_value(href), json_string_length(href));
    }
    // Assignment lets a body link named "/" replace the built-in root.
    for (auto& [linkName, target] : found)
        linkMap[linkName] = std::move(target);
}
