#include "services/RequestStop.h"

#include "services/KaRestClient.h"

void RequestStop::watch(const std::shared_ptr<KaRestClient>& client) {
    if (!client)
        return;
    {
        std::lock_guard lock(mutex);
        if (!flag.load()) {
            clients.push_back(client);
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
        for (const auto& weak : clients)
            if (auto client = weak.lock())
                living.push_back(std::move(client));
        clients.clear();
    }
    for (const auto& client : living)
        client->requestStop();
}
