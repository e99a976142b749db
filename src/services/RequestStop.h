#pragma once

#include "services/StoppableClients.h"

#include <atomic>
#include <memory>
#include <mutex>

class KaRestClient;

/// The stop of one piece of service work: the work hands every client it makes to `watch`, so
/// that a stop from another thread ends the request under way (within the transport's stop
/// time), and a client made after the stop never sends. Any thread.
class RequestStop {
public:
    /// Stops the client at once when the work is stopped already, else when it is.
    void watch(const std::shared_ptr<KaRestClient>& client);
    void stop();
    bool stopped() const { return flag.load(); }

private:
    std::atomic<bool> flag{false};
    std::mutex mutex;
    StoppableClients clients;
};
