/*
 * Keeps the client's connection settings behind three separate mutexes, so changing the locale or
 * the stored error never waits for the server list. Readers get copies made under the lock, which
 * stay valid while other threads change the originals.
 */
#include "services/ryn/RynServers.h"

#include <algorithm>

void RynServers::add(const std::string& url) {
    std::lock_guard lock(serversMutex);
    servers.push_back(url);
}

void RynServers::clear() {
    std::lock_guard lock(serversMutex);
    servers.clear();
}

std::vector<std::string> RynServers::list() const {
    std::lock_guard lock(serversMutex);
    return servers;
}

std::size_t RynServers::count() const {
    std::lock_guard lock(serversMutex);
    return servers.size();
}

std::optional<std::string> RynServers::first() const {
    std::lock_guard lock(serversMutex);
    if (servers.empty())
        return std::nullopt;
    return servers.front();
}

// With A, B, C and `failed` A the order becomes B, C, A; a second thread reporting A then finds B
// in front and changes nothing, so B is not skipped.
void RynServers::rotate(const std::string& failed) {
    std::lock_guard lock(serversMutex);
    // Only the failing server moves, and only from the front.
    if (servers.size() > 1 && servers.front() == failed)
        std::rotate(servers.begin(), servers.begin() + 1, servers.end());
}

void RynServers::setJobPath(const std::filesystem::path& path) {
    std::lock_guard lock(serversMutex);
    jobFolder = path;
}

std::filesystem::path RynServers::jobPath() const {
    std::lock_guard lock(serversMutex);
    return jobFolder;
}

void RynServers::setLocale(std::string value) {
    std::lock_guard lock(localeMutex);
    currentLocale = std::move(value);
}

std::string RynServers::locale() const {
    std::lock_guard lock(localeMutex);
    return currentLocale;
}

void RynServers::setCreateError(const KaRestError& error) {
    std::lock_guard lock(createErrorMutex);
    createError = error;
}

std::optional<KaRestError> RynServers::consumeCreateError() {
    std::lock_guard lock(createErrorMutex);
    std::optional<KaRestError> taken = std::move(createError);
    // Moving from an optional leaves it holding a moved-from error, so without this reset the next
    // call would return that instead of none.
    createError.reset();
    return taken;
}

void RynServers::clearCreateError() {
    std::lock_guard lock(createErrorMutex);
    createError.reset();
}
