#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct json_t;
class KaRestClient;

namespace dto_detail {
/// The links of one JSON object's "_links": members that are objects with a string "href",
/// in iteration order, the first of a name kept. Empty for anything else.
std::map<std::string, std::string> readLinks(const json_t* value);
/// The last answer's links into `linkMap`, then its body parsed (null when it is no JSON object
/// or array); the caller releases the value with `release`.
json_t* takeAnswer(const KaRestClient& client, std::map<std::string, std::string>& linkMap);
void release(json_t* value);
} // namespace dto_detail

/// The base of every record read from or sent to the online service (`T` is the record): its
/// HAL links and one way to be filled from a REST client's last answer. Records read leniently
/// and never fail.
template <typename T> class DTOMapper {
public:
    using LinkMap = std::map<std::string, std::string>;

    virtual ~DTOMapper() = default;
    /// Reads the record's fields; null when the answer was not JSON.
    virtual void deserializeJson(const json_t* value) = 0;
    /// Called before the answer is parsed.
    virtual void beforeDeserializeFromClient(const std::shared_ptr<KaRestClient>& /*client*/) {}
    /// The record as UTF-8 JSON text.
    virtual std::string serialize() const = 0;

    /// Fills the record from the client's last answer: its links (replaced by the body's own
    /// links when it has any) and its JSON fields.
    void fromDTO(const std::shared_ptr<KaRestClient>& client) {
        beforeDeserializeFromClient(client);
        json_t* parsed = dto_detail::takeAnswer(*client, linkMap);
        if (parsed == nullptr) {
            deserializeJson(nullptr);
            return;
        }
        LinkMap own = dto_detail::readLinks(parsed);
        if (!own.empty())
            linkMap = std::move(own);
        deserializeJson(parsed);
        dto_detail::release(parsed);
    }

    static LinkMap readLinks(const json_t* value) { return dto_detail::readLinks(value); }

    std::optional<std::string> getSelf() const {
        const auto found = linkMap.find("self");
        if (found == linkMap.end())
            return std::nullopt;
        return found->second;
    }

    template <typename... Args>
    static T createFromDTO(const std::shared_ptr<KaRestClient>& client, Args&&... args) {
        T record(std::forward<Args>(args)...);
        record.fromDTO(client);
        return record;
    }

    const LinkMap& getLinkMap() const { return linkMap; }
    void setLinkMap(LinkMap links) { linkMap = std::move(links); }

protected:
    LinkMap linkMap;
};
