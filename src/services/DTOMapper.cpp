#include "services/DTOMapper.h"

#include "services/KaRestClient.h"

#include <jansson.h>

namespace dto_detail {

std::map<std::string, std::string> readLinks(const json_t* value) {
    std::map<std::string, std::string> links;
    if (!json_is_object(value))
        return links;
    const json_t* members = json_object_get(value, "_links");
    if (!json_is_object(members))
        return links;
    const char* name = nullptr;
    json_t* link = nullptr;
    json_object_foreach(const_cast<json_t*>(members), name, link) {
        const json_t* href = json_is_object(link) ? json_object_get(link, "href") : nullptr;
        if (json_is_string(href))
            links.emplace(name, std::string(json_string_value(href), json_string_length(href)));
    }
    return links;
}

json_t* takeAnswer(const KaRestClient& client, std::map<std::string, std::string>& linkMap) {
    linkMap = client.getLastResponse().getLinkMap();
    const std::string& body = client.getResponseString();
    return json_loadb(body.data(), body.size(), 0, nullptr);
}

void release(json_t* value) {
    json_decref(value);
}

} // namespace dto_detail
