#include "services/ai/LLMManager.h"

#include "data/MetaInfo.h"
#include "prefs/FeatureController.h"
#include "prefs/PreferenceManager.h"
#include "services/ClientFactory.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/RequestStop.h"
#include "services/ServerConfiguration.h"
#include "services/ServiceSession.h"
#include "services/ai/AIClients.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <mutex>

namespace {

constexpr int UPDATE_PERIOD_MS = 300000;

const KaRestClient::Query& listQuery() {
    static const KaRestClient::Query query{{"sortField", "slot"}, {"status", "ACTIVE"}};
    return query;
}

} // namespace

/// One reload on the worker: the clients it made, so that a stop reaches the one whose request
/// runs, and the login it was started under.
struct LLMManager::BackgroundReload {
    std::uint64_t session = 0;
    RequestStop stop;
    /// The stop enlisted with the login (0: none or run).
    std::uint64_t sessionStop = 0;
};

LLMManager& LLMManager::getInstance() {
    return AIClients::models();
}

void LLMManager::shutdownIfCreated() {
    LLMManager* processManager = AIClients::modelsIfMade();
    if (processManager == nullptr)
        return;
    processManager->reloadsClosed = true;
    processManager->updateTimer->Stop();
    processManager->stopBackgroundReload(true);
}

LLMManager::LLMManager(const CredentialsProvider& credentials, FeatureController* featureController)
    : RegistryActionObserveable<LLMEvent, LLMEventData>(1),
      timerHandler(std::make_unique<wxEvtHandler>()), credentialsProvider(credentials),
      features(featureController != nullptr ? *featureController
                                            : *FeatureController::getInstance()) {
    timerHandler->Bind(wxEVT_TIMER, &LLMManager::onUpdateTimer, this);
    featureConnections +=
        features.connectFeatureAction(FeatureAction::FEATURE_ENABLED, &LLMManager::onFeature, this);
    featureConnections += features.connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                        &LLMManager::onFeature, this);
    updateTimer = new wxTimer(timerHandler.get());
    updateTimer->Start(UPDATE_PERIOD_MS);
    // The list and a reload under way belong to the login that ended: the reload's requests
    // were stopped by the session's stop on the ending thread, the list goes on the GUI thread
    // (at once or posted there; meanwhile the check of the login wherever the list is read or
    // taken sees the end), the worker is joined when its outcome comes.
    sessionSubscription =
        ServiceSession::getInstance().subscribe([this, alive = std::weak_ptr<int>(lifeToken)] {
            if (!callafter_detail::onGuiThread()) {
                // The destruction takes the subscription back before the handler goes, and
                // that waits for a listener running here.
                const std::uint64_t ended = ServiceSession::getInstance().generation();
                timerHandler->CallAfter([this, alive, ended] {
                    if (!alive.expired())
                        onLoginEnded(ended);
                });
                return;
            }
            if (!alive.expired())
                onLoginEnded(ServiceSession::getInstance().generation());
        });
    listSession = ServiceSession::getInstance().generation();
}

LLMManager::~LLMManager() {
    ServiceSession::getInstance().unsubscribe(sessionSubscription);
    lifeToken.reset();
    stopBackgroundReload(true);
    delete updateTimer;
    timerHandler->Unbind(wxEVT_TIMER, &LLMManager::onUpdateTimer, this);
    // A queued background reload dies with the handler.
    timerHandler->DeletePendingEvents();
    timerHandler.reset();
    featureConnections.clear();
}

const std::vector<std::shared_ptr<LLM>>& LLMManager::getLLMs() const {
    static const std::vector<std::shared_ptr<LLM>> none;
    return listSession == ServiceSession::getInstance().generation() ? llms : none;
}

void LLMManager::setLLMs(std::vector<std::shared_ptr<LLM>> list) {
    llms = std::move(list);
    listSession = ServiceSession::getInstance().generation();
}

std::vector<std::shared_ptr<LLM>> LLMManager::getLLMs(LLMType type,
                                                      std::optional<LLMCategory> category) const {
    std::vector<std::shared_ptr<LLM>> out;
    if (type == LLMType::UNKNOWN)
        return out;
    for (const auto& llm : getLLMs())
        if (LLMFormat::getType(*llm) == type &&
            (!category || LLMFormat::getCategory(*llm) == *category))
            out.push_back(llm);
    return out;
}

std::vector<std::shared_ptr<LLM>>
LLMManager::getLLMs(const std::string& type, const std::optional<std::string>& category) const {
    if (type.empty() && !category)
        return getLLMs();
    std::vector<std::shared_ptr<LLM>> out;
    for (const auto& llm : getLLMs())
        if ((type.empty() || llm->type == type) && (!category || llm->category == category))
            out.push_back(llm);
    return out;
}

std::shared_ptr<LLM> LLMManager::findLLM(int id) {
    const auto search = [&]() -> std::shared_ptr<LLM> {
        for (const auto& llm : getLLMs())
            if (llm->id == id)
                return llm;
        return nullptr;
    };
    if (auto found = search())
        return found;
    // A model the list lacks came in an answer: the list is read anew, never on this thread.
    updateLLMsSilentAsync();
    return nullptr;
}

std::optional<LLMManager::ListRequest> LLMManager::listRequest() const {
    // The login before the credentials: a login that ends after this is seen when the list
    // comes.
    const std::uint64_t session = ServiceSession::getInstance().generation();
    const std::optional<Credentials> user = credentialsProvider.getUserCredentials();
    if (!user)
        return std::nullopt;
    const std::string locale =
        mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
    return ListRequest{session, *user, locale};
}

std::vector<std::shared_ptr<LLM>>
LLMManager::readList(const ListRequest& request,
                     const std::function<void(const std::shared_ptr<KaRestClient>&)>& watch) {
    const auto client = ClientFactory::createRestClient(AI::getInstance().getServerConfig(),
                                                        request.credentials, request.locale, watch);
    if (!client)
        throw Poco::Net::HTTPException(
            "Updating LLMs failed, creating client failed, credentials missing", 401);
    if (!client->isServiceAvailable())
        throw Poco::Net::HTTPException(client->getResponseString(),
                                       client->getResponseStatusCode());
    client->resourceGet(HalPath{hal::rel::root, hal::rel::llms}, listQuery());
    return parseJsonResponse(client->getResponseString());
}

void LLMManager::updateLLMsIfNecessary() {
    if (getLLMs().empty())
        updateLLMs();
}

void LLMManager::updateLLMs() {
    const std::uint64_t session = ServiceSession::getInstance().generation();
    std::shared_ptr<KaRestClient> client;
    if (const std::optional<Credentials> user = credentialsProvider.getUserCredentials()) {
        const std::string locale =
            mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
        client =
            ClientFactory::createRestClient(AI::getInstance().getServerConfig(), *user, locale);
    }
    if (!client)
        throw Poco::Net::HTTPException(
            "Updating LLMs failed, creating client failed, credentials missing", 401);
    if (!client->isServiceAvailable())
        throw Poco::Net::HTTPException(client->getResponseString(),
                                       client->getResponseStatusCode());
    client->resourceGet(HalPath{hal::rel::root, hal::rel::llms}, listQuery());
    takeList(parseJsonResponse(client->getResponseString()), session);
}

bool LLMManager::updateLLMsSilent() {
    try {
        updateLLMs();
        return true;
    } catch (const Poco::Net::HTTPException&) {
        return false;
    } catch (const Poco::Net::MessageException&) {
        return false;
    }
}

void LLMManager::updateLLMsSilentAsync() {
    bool expected = false;
    if (!asyncUpdatePending.compare_exchange_strong(expected, true))
        return;
    if (!timerHandler) {
        asyncUpdatePending = false;
        return;
    }
    timerHandler->CallAfter([this] {
        asyncUpdatePending = false;
        startBackgroundReload();
    });
}

void LLMManager::startBackgroundReload() {
    if (reload || reloadsClosed || !timerHandler)
        return;
    // The login before the credentials: a login that ends after this is seen when the list comes.
    const std::uint64_t session = ServiceSession::getInstance().generation();
    const std::optional<Credentials> user = credentialsProvider.getUserCredentials();
    if (!user || !user->isOk())
        return;
    const std::string locale =
        mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
    auto started = std::make_shared<BackgroundReload>();
    started->session = session;
    // The end of the login stops the reload's requests on whichever thread ends it.
    started->sessionStop = ServiceSession::getInstance().enlist(
        ServiceSession::getInstance().generation(),
        [stop = std::shared_ptr<RequestStop>(started, &started->stop)] { stop->stop(); });
    reload = started;
    // The worker's last act is the post of its outcome; the destruction joins it before the
    // handler goes, so the post always finds one.
    reloadWorker =
        SafeThread::create("LLMManager::reload", [this, started, credentials = *user, locale] {
            std::vector<std::shared_ptr<LLM>> list;
            bool read = false;
            try {
                const auto client = ClientFactory::createRestClient(
                    AI::getInstance().getServerConfig(), credentials, locale,
                    [&started](const std::shared_ptr<KaRestClient>& made) {
                        started->stop.watch(made);
                    });
                if (client && client->isServiceAvailable() && !started->stop.stopped()) {
                    client->resourceGet(HalPath{hal::rel::root, hal::rel::llms}, listQuery());
                    list = parseJsonResponse(client->getResponseString());
                    read = true;
                }
            } catch (const std::exception&) {
                // A refused, stopped or unreadable reload keeps the list; the next one tries again.
            }
            timerHandler->CallAfter([this, started, list = std::move(list), read]() mutable {
                onReloadDone(started, std::move(list), read);
            });
        });
}

void LLMManager::onReloadDone(const std::shared_ptr<BackgroundReload>& done,
                              std::vector<std::shared_ptr<LLM>> list, bool read) {
    if (done != reload)
        return; // stopped and joined before its outcome came
    if (reloadWorker.joinable())
        reloadWorker.join();
    ServiceSession::getInstance().withdraw(done->sessionStop);
    reload.reset();
    if (read && !done->stop.stopped())
        takeList(std::move(list), done->session);
}

void LLMManager::onLoginEnded(std::uint64_t ended) {
    // Seen later on the GUI thread, the end may be older than what was read since.
    if (reload && reload->session < ended)
        stopBackgroundReload(false);
    if (listSession >= ended)
        return;
    const bool held = !llms.empty();
    llms.clear();
    listSession = ServiceSession::getInstance().generation();
    if (held)
        notify(LLMEvent::LLMS_CHANGED, LLMEventData{});
}

void LLMManager::stopBackgroundReload(bool wait) {
    if (!reload)
        return;
    reload->stop.stop();
    if (!wait)
        return;
    if (reloadWorker.joinable())
        reloadWorker.join();
    ServiceSession::getInstance().withdraw(reload->sessionStop);
    reload.reset();
}

void LLMManager::updateLLMsFromList(std::vector<std::shared_ptr<LLM>> list) {
    takeList(std::move(list), ServiceSession::getInstance().generation());
}

void LLMManager::takeList(std::vector<std::shared_ptr<LLM>> list, std::uint64_t session) {
    const std::uint64_t current = ServiceSession::getInstance().generation();
    if (session != current)
        return; // read for an account whose login is over
    const std::vector<std::shared_ptr<LLM>> old =
        listSession == current ? std::move(llms) : std::vector<std::shared_ptr<LLM>>{};
    llms = std::move(list);
    listSession = current;
    bool same = old.size() == llms.size();
    for (size_t i = 0; same && i < old.size(); ++i) {
        bool found = false;
        for (const auto& candidate : llms)
            if (LLMFormat::equal(*old[i], *candidate)) {
                found = true;
                break;
            }
        same = found;
    }
    if (!same)
        notify(LLMEvent::LLMS_CHANGED, LLMEventData{});
}

std::vector<std::shared_ptr<LLM>> LLMManager::parseJsonResponse(const std::string& text) {
    json_error_t error;
    json_t* root = json_loadb(text.data(), text.size(), 0, &error);
    if (root == nullptr)
        throw Poco::Net::MessageException(std::string("Invalid JSON response: ") + error.text);
    std::vector<std::shared_ptr<LLM>> out;
    const json_t* array = json_object_get(json_object_get(root, "_embedded"), "llms");
    if (json_is_array(array)) {
        size_t index = 0;
        const json_t* element = nullptr;
        json_array_foreach(array, index, element) {
            if (!json_is_object(element))
                continue;
            char* dumped = json_dumps(element, JSON_COMPACT);
            if (dumped == nullptr)
                continue;
            if (auto llm = LLMFormat::createFromJson(dumped))
                out.push_back(std::move(llm));
            free(dumped);
        }
    }
    json_decref(root);
    return out;
}

void LLMManager::onUpdateTimer(wxTimerEvent& event) {
    startBackgroundReload();
    event.Skip();
}

SlotResult LLMManager::onFeature(FeatureActionSlotData) {
    const FeatureId feature = features.getLastUsedFeature();
    if ((feature == FeatureId::AI_IMPULSE_CREATE || feature == FeatureId::AI_DIALOG_CREATE) &&
        features.isAnyAICreateFeatureEnabled())
        startBackgroundReload();
    return SlotResult::NEXT_SLOT;
}
