#pragma once

#include <functional>
#include <memory>
#include <string>

class Credentials;
class KaRestClient;
class KaWebSocketClient;
class SecretValue;
class ServerConfiguration;

/// Makes ready-to-use clients of one service end: tries the servers of a configuration in their
/// fail-over order, gives each candidate the program's standard set-up (proxy, locale, no
/// printing, the connection-error answer), probes it and returns the first whose server
/// answers. No state; any thread, one thread at a time per configuration.
class ClientFactory {
public:
    /// Hears of every candidate client before its probe, so that the caller can stop it from
    /// another thread while the probe runs.
    using CandidateHook = std::function<void(const std::shared_ptr<KaRestClient>&)>;

    static std::shared_ptr<KaRestClient> createRestClient(ServerConfiguration& configuration,
                                                          const Credentials& credentials,
                                                          const std::string& locale,
                                                          const CandidateHook& candidate = {});
    static std::shared_ptr<KaWebSocketClient>
    createWebSocketClient(ServerConfiguration& configuration, const Credentials& credentials,
                          const std::string& locale);

    /// Empty when the credentials are not ok (nothing is contacted) or the list is empty.
    /// Otherwise the first client whose probe got an answer (any status but the connection
    /// error), or, when none answered, the last candidate's client, whose `isServiceAvailable`
    /// is false. Each server that did not answer is moved to the back of `configuration`, so a
    /// wholly failed call leaves the old order. A URL that is no service URL throws
    /// std::invalid_argument and the remaining servers are not tried.
    /// Instantiated for `KaRestClient` and `KaWebSocketClient`.
    template <class Client>
    static std::shared_ptr<Client>
    createClient(ServerConfiguration& configuration, const Credentials& credentials,
                 const std::string& locale, const CandidateHook& candidate = {});

    /// A client with its session opened for `url` (not probed, not configured).
    template <class Client>
    static std::shared_ptr<Client>
    instantiateClient(const std::string& url, const std::string& user, const SecretValue& password,
                      const std::string& version);

    /// The proxy preference (when it names a proxy), the locale sent as Accept-Language,
    /// printing off, and the connection-error answer (503, KACE01) for unreachable servers.
    static void configureClient(const std::shared_ptr<KaRestClient>& client,
                                const std::string& locale);
};

template <>
std::shared_ptr<KaRestClient>
ClientFactory::instantiateClient<KaRestClient>(const std::string& url, const std::string& user,
                                               const SecretValue& password,
                                               const std::string& version);
template <>
std::shared_ptr<KaWebSocketClient>
ClientFactory::instantiateClient<KaWebSocketClient>(const std::string& url, const std::string& user,
                                                    const SecretValue& password,
                                                    const std::string& version);
