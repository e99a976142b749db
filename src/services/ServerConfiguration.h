#pragma once

#include <string>
#include <vector>

/// The base URLs under which one service end can be reached ("scheme://host:port"), in
/// fail-over order: the first is the primary server. Entries are neither checked nor
/// de-duplicated. No lock: the users of one configuration call it from one thread at a time.
class ServerConfiguration {
public:
    void addServer(const std::string& url) { servers.push_back(url); }
    const std::vector<std::string>& getServers() const { return servers; }
    void clearServers() { servers.clear(); }
    /// With two or more entries the first becomes the last and the others move up one place;
    /// nothing changes otherwise. Called when the primary server did not answer its probe.
    void movePrimaryServerToBack();

private:
    std::vector<std::string> servers;
};

/// The AI service's server list, filled at start-up from the installation's settings.
class AI {
public:
    /// Created on first use, destroyed at process exit.
    static AI& getInstance();
    ServerConfiguration& getServerConfig() { return serverConfig; }

private:
    AI() = default;
    ServerConfiguration serverConfig;
};
