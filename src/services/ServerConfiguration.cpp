#include "services/ServerConfiguration.h"

#include <algorithm>

void ServerConfiguration::movePrimaryServerToBack() {
    if (servers.size() >= 2)
        std::rotate(servers.begin(), servers.begin() + 1, servers.end());
}

AI& AI::getInstance() {
    static AI instance;
    return instance;
}
