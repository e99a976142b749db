/*
 * Takes a server string apart from the right: the last "@" is found first, then the last ":"
 * behind it, so "u:p@ss@host:80" gives user "u", password "p@ss", host "host" and port 80. A
 * failing step ends the parse with nothing, so no half-filled result gets out.
 */
#include "lifecycle/ParseUtils.h"

namespace {

constexpr int MAX_PORT = 65535;

std::optional<int> parsePort(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
        // Checked after each digit so that the int cannot overflow: at most 65535 * 10 + 9 is
        // computed, however long the text.
        if (port > MAX_PORT)
            return std::nullopt;
    }
    if (port < 1 || port > MAX_PORT)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<ParseUtils::ServerInfo> ParseUtils::parseServerString(const std::string& text) {
    const std::size_t at = text.rfind('@');
    const std::string userPart = at == std::string::npos ? std::string() : text.substr(0, at);
    const std::string address = at == std::string::npos ? text : text.substr(at + 1);

    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 == address.size())
        return std::nullopt;
    const auto port = parsePort(address.substr(colon + 1));
    if (!port)
        return std::nullopt;

    ServerInfo info;
    info.host = address.substr(0, colon);
    info.port = *port;
    // "@host:80" has an empty user part and parses as if there were no "@"; "u@host:80" is
    // refused.
    if (!userPart.empty()) {
        const std::size_t split = userPart.find(':');
        if (split == std::string::npos)
            return std::nullopt;
        info.user = userPart.substr(0, split);
        info.password = userPart.substr(split + 1);
    }
    return info;
}

std::string ParseUtils::getHostPortString(const ServerInfo& info) {
    return info.host + ":" + std::to_string(info.port);
}
