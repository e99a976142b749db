#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class KaRestClient;

/// Weak handles of REST clients that are to be stopped all together; the list keeps no client
/// alive. Not locked: its owner guards it, takes the living clients under its lock and stops them
/// after releasing it (a stop may wait for the transport).
class StoppableClients {
public:
    /// Lists the client (null: nothing), forgetting the ones gone meanwhile.
    void add(const std::shared_ptr<KaRestClient>& client);
    /// The listed clients still living; the list is empty afterwards.
    [[nodiscard]] std::vector<std::shared_ptr<KaRestClient>> take();
    /// The listed clients still living.
    std::size_t livingCount() const;
    /// Stops each client, for good.
    static void stopEach(const std::vector<std::shared_ptr<KaRestClient>>& clients);

private:
    std::vector<std::weak_ptr<KaRestClient>> clients;
};
