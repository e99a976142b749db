/*
 * Keeps the server list behind one mutex, held for each single read or change.
 */
#include "services/ServerConfiguration.h"

#include <algorithm>

ServerConfiguration& ServerConfiguration::operator=(const ServerConfiguration& other) {
    if (this == &other)
        return *this;
    // Copied before this object's mutex is taken: the two locks are never held together, so
    // opposite assignments on two threads can't deadlock.
    std::vector<std::string> copy = other.getServers();
    std::lock_guard lock(mutex);
    servers = std::move(copy);
    return *this;
}

void ServerConfiguration::addServer(const std::string& url) {
    std::lock_guard lock(mutex);
    servers.push_back(url);
}

std::vector<std::string> ServerConfiguration::getServers() const {
    std::lock_guard lock(mutex);
    return servers;
}

void ServerConfiguration::clearServers() {
    std::lock_guard lock(mutex);
    servers.clear();
}

void ServerConfiguration::movePrimaryServerToBack() {
    std::lock_guard lock(mutex);
    // A, B, C becomes B, C, A; the size check also keeps `begin() + 1` valid for an empty list.
    if (servers.size() >= 2)
        std::rotate(servers.begin(), servers.begin() + 1, servers.end());
}

AI& AI::getInstance() {
    static AI instance;
    return instance;
}
