#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KaRestClient;
class RynClient;
class RynJob;
struct json_t;

/// The job poll of the service client: the service's job list copied into the records; a record
/// the list leaves out is asked at its own address and goes only when that address says, in the
/// service's words, that it is gone, on two polls in a row. The client's front
/// (`RynClient::updateJobs`) hands its calls here with the same contracts; requests, events and
/// errors stay the client's. Goes with its client. Any thread.
class RynPolling {
public:
    explicit RynPolling(RynClient& client) : owner(client) {}
    RynPolling(const RynPolling&) = delete;
    RynPolling& operator=(const RynPolling&) = delete;

    /// One background poll on a worker, its login check included; nothing while one runs.
    void startBackgroundPoll();
    /// A poll on the caller's thread with a client of its own.
    void poll(const std::vector<std::shared_ptr<RynJob>>& polled);
    /// The poll itself; throws the transport's exceptions.
    void poll(const std::vector<std::shared_ptr<RynJob>>& polled,
              const std::shared_ptr<KaRestClient>& client);
    /// Forgets the answers counted so far (the login ended).
    void clear();

    /// Copies the members of one job object of the service into the record; members of another
    /// type than expected are left out (and named in the log), so the record keeps its values
    /// for them.
    static void copyJobObject(RynJob& job, const json_t* object);

private:
    RynClient& owner;
    /// Set while a background poll runs, so that a tick never overlaps it.
    std::atomic<bool> running{false};
    /// Jobs whose address said "gone", and on how many polls in a row.
    std::mutex goneMutex;
    std::map<std::string, int> goneAnswers;
};
