#pragma once

#include "services/HalLink.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

struct json_t;

/// One answer of the online service: status, body, header fields (names in lower case), the
/// body parsed as a JSON object and its HAL links. Every response knows the two root links
/// ("/" and "accessMgmt") before its own links are read, so the root is reachable from any
/// answer. Copies share the parsed JSON object.
class RestResponse {
public:
    using Headers = std::map<std::string, std::string>;

    RestResponse(int status, const std::string& body);
    RestResponse(int status, const std::string& body, const Headers& headers);

    int getStatusCode() const { return statusCode; }
    const std::string& getBody() const { return body; }
    const std::map<std::string, std::string>& getLinkMap() const { return linkMap; }
    const Headers& getHeaders() const { return headers; }
    /// The body as a JSON object (jansson, released with json_decref); null when the body is
    /// empty or no JSON object.
    const std::shared_ptr<json_t>& getJsonObject() const { return jsonObject; }

    static std::string normalizeHeaderName(const std::string& name);
    /// Stores every field under its lower-case name; of names differing only in case the later
    /// one wins.
    void setHeaders(const Headers& map);
    /// Case-insensitive lookup.
    std::optional<std::string> getHeader(const std::string& name) const;
    /// "Retry-After" read as a leading decimal number; nothing when missing, not starting with
    /// a number (an HTTP-date) or out of range.
    std::optional<int> getRetryAfterSeconds() const;

    /// The href of a link, empty when there is none.
    std::string getResourceUrl(const std::string& linkName) const;
    std::string getResourceUrl(const HalRel& rel) const { return getResourceUrl(rel.name); }

    /// The root links plus the links of the body. A body that is no JSON object keeps the root
    /// links only.
    void parseResponse(const std::string& text);
    /// Reads "_links": each member that is an object with a string "href" becomes a link;
    /// other members (a "curies" array, a numeric href) are skipped.
    void extractObjectLinks();

    /// The service root and the access-management root.
    static constexpr const char* ROOT_HREF = "/karecognition/resources";
    static constexpr const char* ACCESS_ROOT_HREF = "/karecognition/kaaccessmgmt/root";

private:
    int statusCode = 0;
    std::map<std::string, std::string> linkMap;
    Headers headers;
    std::shared_ptr<json_t> jsonObject;
    std::string body;
};
