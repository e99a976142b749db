/*
 * Empties the list under its lock, then stops clients without blocking an add.
 */
#include "services/ryn/RynActiveClients.h"

void RynActiveClients::stopAll() {
    std::vector<std::shared_ptr<KaRestClient>> living;
    {
        std::lock_guard lock(mutex);
        living = clients.take();
    }
    StoppableClients::stopEach(living);
}
