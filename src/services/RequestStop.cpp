/*
 * A shared mutex orders registration against stopping, so a client is either in the list that the
 * stop takes or finds the flag set and is stopped by `watch`.
 */
#include "services/RequestStop.h"

#include "services/KaRestClient.h"

void RequestStop::watch(const std::shared_ptr<KaRestClient>& client) {
    if (!client)
        return;
    {
        std::lock_guard lock(mutex);
        if (!flag.load()) {
            clients.add(client);
            return;
        }
    }
    client->requestStop();
}

void RequestStop::stop() {
    std::vector<std::shared_ptr<KaRestClient>> living;
    {
        std::lock_guard lock(mutex);
        flag.store(true);
        living = clients.take();
    }
    // Runs after the lock is released, so stopping the clients doesn't hold up a concurrent
    // `watch`.
    StoppableClients::stopEach(living);
}
