#pragma once

#include "services/StoppableClients.h"

#include <memory>
#include <mutex>
#include <utility>

class KaRestClient;

/// The living REST clients the service client made, so that a login's cancel and the program's
/// end can stop every one of them. Any thread.
class RynActiveClients {
public:
    /// Lists the client (forgetting the ones gone meanwhile), then runs `then` before a stop of
    /// all may take the list.
    template <class Then> void add(const std::shared_ptr<KaRestClient>& client, Then&& then) {
        std::lock_guard lock(mutex);
        clients.add(client);
        std::forward<Then>(then)();
    }
    /// Stops every listed client still living, for good, and empties the list; the stops run
    /// without the lock.
    void stopAll();

private:
    StoppableClients clients;
    std::mutex mutex;
};
