#pragma once

#include "services/KaError.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// Where the service client reaches the service: the server list in fail-over order, the
/// language its requests ask for, the folder of the local job files, and the refusal of the
/// last client creation. Any thread.
class RynServers {
public:
    RynServers() = default;
    RynServers(const RynServers&) = delete;
    RynServers& operator=(const RynServers&) = delete;

    /// Appends a server URL ("scheme://host:port"); the first one is tried first.
    void add(const std::string& url);
    void clear();
    /// The server list in its current order.
    std::vector<std::string> list() const;
    std::size_t count() const;
    /// The server tried first, if any.
    std::optional<std::string> first() const;
    /// Moves `failed` to the back when it still leads the list (another thread may have
    /// rotated already).
    void rotate(const std::string& failed);

    void setJobPath(const std::filesystem::path& path);
    std::filesystem::path jobPath() const;

    void setLocale(std::string value);
    std::string locale() const;

    void setCreateError(const KaRestError& error);
    /// The refusal kept, then none.
    std::optional<KaRestError> consumeCreateError();
    void clearCreateError();

private:
    /// Rotated by every client creation on any thread; the job folder shares its lock.
    std::vector<std::string> servers;
    std::filesystem::path jobFolder;
    mutable std::mutex serversMutex;
    std::string currentLocale = "en";
    mutable std::mutex localeMutex;
    std::optional<KaRestError> createError;
    std::mutex createErrorMutex;
};
