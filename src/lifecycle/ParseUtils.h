#pragma once

#include <optional>
#include <string>

/// Parsing of server strings "[user:password@]host:port" given on the command line.
class ParseUtils {
public:
    struct ServerInfo {
        /// Present only when the string had a user part; `password` is present exactly then.
        std::optional<std::string> user;
        std::optional<std::string> password;
        /// The host as written, a scheme in front included; may be empty.
        std::string host;
        /// 1..65535.
        int port = 0;
    };

    /// The parsed string, or nothing when it is not a valid server string. The last "@"
    /// separates the user part, the last ":" after it the port; the user part splits at its
    /// first ":" into user and password and must contain one. The port is decimal digits only,
    /// 1 to 65535.
    static std::optional<ServerInfo> parseServerString(const std::string& text);

    /// "host:port"; user and password are never part of it.
    static std::string getHostPortString(const ServerInfo& info);
};
