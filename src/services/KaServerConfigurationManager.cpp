#include "services/KaServerConfigurationManager.h"

#include "prefs/FeatureController.h"
#include "prefs/PreferenceManager.h"
#include "services/ClientFactory.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ServerConfiguration.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>
#include <wx/event.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <exception>

namespace {

constexpr int REFRESH_PERIOD_MS = 300000;

std::atomic<KaServerConfigurationManager*> madeInstance{nullptr};

} // namespace

KaServerConfigurationManager& KaServerConfigurationManager::getInstance() {
    // Never destroyed: a late timer event or feature signal can never reach a dead manager.
    static KaServerConfigurationManager* instance = [] {
        auto* made = new KaServerConfigurationManager(AI::getInstance().getServerConfig(),
                                                      AppCredentialsProvider::getInstance(),
                                                      *FeatureController::getInstance());
        madeInstance.store(made);
        return made;
    }();
    return *instance;
}

KaServerConfigurationManager* KaServerConfigurationManager::getInstanceIfMade() {
    return madeInstance.load();
}

KaServerConfigurationManager::KaServerConfigurationManager(ServerConfiguration& serverList,
                                                           const CredentialsProvider& provider,
                                                           FeatureController& featureController)
    : RegistryActionObserveable<KaServerConfigEvent, KaServerConfigEventData>(2),
      servers(serverList), credentials(provider), features(featureController) {
    connectComponents();
    timer = new wxTimer(handler.get());
    timer->Start(REFRESH_PERIOD_MS);
}

KaServerConfigurationManager::~KaServerConfigurationManager() {
    delete timer;
    disconnectComponents();
}

void KaServerConfigurationManager::connectComponents() {
    handler = std::make_unique<wxEvtHandler>();
    handler->Bind(wxEVT_TIMER, &KaServerConfigurationManager::onUpdateTimer, this);
    featureConnections += features.connectFeatureAction(
        FeatureAction::FEATURE_ENABLED, &KaServerConfigurationManager::onFeature, this);
    featureConnections += features.connectFeatureAction(
        FeatureAction::FEATURE_DISABLED, &KaServerConfigurationManager::onFeature, this);
}

void KaServerConfigurationManager::disconnectComponents() {
    handler->Unbind(wxEVT_TIMER, &KaServerConfigurationManager::onUpdateTimer, this);
    handler.reset();
    featureConnections.clear();
}

KaServerConfiguration KaServerConfigurationManager::getConfiguration() const {
    const std::lock_guard<std::mutex> lock(configurationMutex);
    return configuration;
}

bool KaServerConfigurationManager::isRefreshTimerRunning() const {
    return timer != nullptr && timer->IsRunning();
}

void KaServerConfigurationManager::onUpdateTimer(wxTimerEvent& /*event*/) {
    updateConfigurationSilent();
}

SlotResult KaServerConfigurationManager::onFeature(FeatureActionSlotData /*data*/) {
    const FeatureId feature = features.getLastUsedFeature();
    if ((feature == FeatureId::AI_IMPULSE_CREATE || feature == FeatureId::AI_DIALOG_CREATE) &&
        features.isAnyAICreateFeatureEnabled())
        updateConfigurationSilent();
    return SlotResult::NEXT_SLOT;
}

std::shared_ptr<KaRestClient> KaServerConfigurationManager::createClient() {
    const Credentials client = credentials.getClientCredentials();
    std::string locale =
        mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
    return ClientFactory::createRestClient(servers, client, locale);
}

bool KaServerConfigurationManager::hasValidConfigurationPayload(const std::string& body) {
    json_t* parsed = json_loadb(body.data(), body.size(), 0, nullptr);
    const bool valid = json_is_object(json_object_get(parsed, "values"));
    json_decref(parsed);
    return valid;
}

void KaServerConfigurationManager::updateConfiguration() {
    const std::shared_ptr<KaRestClient> client = createClient();
    if (!client)
        throw Poco::Net::HTTPException("Updating configuration failed, creating client failed",
                                       401);
    if (!client->isServiceAvailable())
        throw Poco::Net::HTTPException(client->getResponseString(),
                                       client->getResponseStatusCode());
    client->resourceGet(HalPath{hal::rel::root, hal::rel::config});
    if (!hasValidConfigurationPayload(client->getResponseString()))
        throw Poco::Net::MessageException("Updating configuration failed, missing values payload",
                                          0);
    KaServerConfiguration fetched;
    fetched.fromDTO(client);

    KaServerConfigEventData data;
    data.sender = this;
    notify(KaServerConfigEvent::CONFIG_RECEIVED, data);

    // Only this thread writes the settings: reading them here needs no lock.
    const bool changed = fetched != configuration;
    if (!configurationReceived)
        wxLogMessage("Server configuration received: %s", fetched.toString());
    else if (changed)
        wxLogMessage("Server configuration changed: %s", fetched.toString());
    if (changed) {
        {
            const std::lock_guard<std::mutex> lock(configurationMutex);
            configuration = fetched;
        }
        configurationReceived = true;
        notify(KaServerConfigEvent::CONFIG_CHANGED, data);
    } else {
        configurationReceived = true;
    }
}

bool KaServerConfigurationManager::updateConfigurationSilent() {
    try {
        updateConfiguration();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void KaServerConfigurationManager::updateConfigurationIfNecessary() {
    if (!configurationReceived)
        updateConfiguration();
}
