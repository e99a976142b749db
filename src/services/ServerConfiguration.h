#pragma once

#include <mutex>
#include <string>
#include <vector>

/// The base URLs under which one service end can be reached ("scheme://host:port"), in
/// fail-over order: the first is the primary server. Entries are neither checked nor
/// de-duplicated. Any thread: the list is guarded, and readers get a copy (the background reload
/// of the AI models fails over on its worker while the GUI thread opens a connection).
class ServerConfiguration {
public:
    ServerConfiguration() = default;
    ServerConfiguration(const ServerConfiguration& other) : servers(other.getServers()) {}
    ServerConfiguration& operator=(const ServerConfiguration& other);

    void addServer(const std::string& url);
    std::vector<std::string> getServers() const;
    void clearServers();
    /// With two or more entries the first becomes the last and the others move up one place;
    /// nothing changes otherwise. Called when the primary server did not answer its probe.
    void movePrimaryServerToBack();

private:
    mutable std::mutex mutex;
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
