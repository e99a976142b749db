/*
 * Keeps weak references to clients and turns them into strong ones only for the moment of
 * stopping, so that the owner can collect under its lock and stop outside it.
 */
#include "services/StoppableClients.h"

#include "services/KaRestClient.h"

#include <algorithm>

void StoppableClients::add(const std::shared_ptr<KaRestClient>& client) {
    if (!client)
        return;
    // Pruning on each addition keeps the list from growing with clients long gone.
    std::erase_if(clients, [](const auto& weak) { return weak.expired(); });
    clients.push_back(client);
}

std::vector<std::shared_ptr<KaRestClient>> StoppableClients::take() {
    std::vector<std::shared_ptr<KaRestClient>> living;
    for (const auto& weak : clients)
        if (auto client = weak.lock())
            living.push_back(std::move(client));
    clients.clear();
    return living;
}

std::size_t StoppableClients::livingCount() const {
    return static_cast<std::size_t>(std::count_if(
        clients.begin(), clients.end(), [](const auto& weak) { return !weak.expired(); }));
}

void StoppableClients::stopEach(const std::vector<std::shared_ptr<KaRestClient>>& clients) {
    for (const auto& client : clients)
        client->requestStop();
}
