#include "services/ryn/RynActiveClients.h"

#include "services/KaRestClient.h"

void RynActiveClients::stopAll() {
    std::vector<std::shared_ptr<KaRestClient>> living;
    {
        std::lock_guard lock(mutex);
        for (const auto& weak : clients)
            if (auto client = weak.lock())
                living.push_back(std::move(client));
        clients.clear();
    }
    for (const auto& client : living)
        client->requestStop();
}
