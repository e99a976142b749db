#include "services/ClientFactory.h"

#include "files/SecretValue.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "services/KaError.h"
#include "services/KaRestClient.h"
#include "services/KaWebSocketClient.h"
#include "services/ServerConfiguration.h"
#include "utils/PrefIds.h"
#include "utils/Version.h"

#include <vector>

std::shared_ptr<KaRestClient> ClientFactory::createRestClient(ServerConfiguration& configuration,
                                                              const Credentials& credentials,
                                                              const std::string& locale,
                                                              const CandidateHook& candidate) {
    return createClient<KaRestClient>(configuration, credentials, locale, candidate);
}

std::shared_ptr<KaWebSocketClient>
ClientFactory::createWebSocketClient(ServerConfiguration& configuration,
                                     const Credentials& credentials, const std::string& locale) {
    return createClient<KaWebSocketClient>(configuration, credentials, locale);
}

template <class Client>
std::shared_ptr<Client>
ClientFactory::createClient(ServerConfiguration& configuration, const Credentials& credentials,
                            const std::string& locale, const CandidateHook& candidate) {
    if (!credentials.isOk())
        return nullptr;
    // The password goes to each client as the wiping value it is kept in: no plain copy of it
    // is made here.
    const std::string user(credentials.getUser());
    std::vector<std::string> candidates = configuration.getServers();
    std::shared_ptr<Client> client;
    while (!candidates.empty()) {
        client.reset();
        client =
            instantiateClient<Client>(candidates.front(), user, credentials.getPassword(), VERSION);
        configureClient(client, locale);
        if (candidate)
            candidate(client);
        client->testSession();
        if (client->isServiceAvailable())
            break;
        candidates.erase(candidates.begin());
        configuration.movePrimaryServerToBack();
    }
    return client;
}

template <>
std::shared_ptr<KaRestClient>
ClientFactory::instantiateClient<KaRestClient>(const std::string& url, const std::string& user,
                                               const SecretValue& password,
                                               const std::string& version) {
    return std::shared_ptr<KaRestClient>(
        KaRestClient::createClientToCustomServer(url, user, password, version));
}

template <>
std::shared_ptr<KaWebSocketClient>
ClientFactory::instantiateClient<KaWebSocketClient>(const std::string& url, const std::string& user,
                                                    const SecretValue& password,
                                                    const std::string& version) {
    return std::shared_ptr<KaWebSocketClient>(
        KaWebSocketClient::create(url, user, password, version));
}

void ClientFactory::configureClient(const std::shared_ptr<KaRestClient>& client,
                                    const std::string& locale) {
    if (mainPrefs != nullptr) {
        // The preference may hold a proxy password: its copies are wiped once handed over.
        wxString proxy = mainPrefs->GetPref(PREFID_PROXY);
        if (!proxy.empty()) {
            const SecretValue bytes = SecretValue::fromWxString(proxy);
            client->setProxy(std::string(bytes.view()));
        }
        SecretValue::wipe(proxy);
    }
    client->setLocale(locale);
    client->setPrintRequest(false);
    client->setPrintResponses(false);
    client->setConnectionErrorResponse(KaErrorUtil::createConnectionErrorResponse());
}

template std::shared_ptr<KaRestClient>
ClientFactory::createClient<KaRestClient>(ServerConfiguration&, const Credentials&,
                                          const std::string&, const CandidateHook&);
template std::shared_ptr<KaWebSocketClient>
ClientFactory::createClient<KaWebSocketClient>(ServerConfiguration&, const Credentials&,
                                               const std::string&, const CandidateHook&);
