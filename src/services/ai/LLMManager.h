#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/Credentials.h"
#include "services/ai/LLMFormat.h"
#include "utils/EnumNames.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CredentialsProvider;
class FeatureController;
class KaRestClient;
class Project;
class wxEvtHandler;
class wxTimer;
class wxTimerEvent;
struct FeatureActionSlotData;
struct LLM;

struct LLMEventData {
    /// The hub's subscription filter asks for a project; the model list belongs to none.
    std::shared_ptr<Project> getProject() const { return nullptr; }
};

/// The list of the AI service's active models, in the service's slot order. Reloaded every five
/// minutes, when an AI-creating feature is switched on, when a model id is not in the list and
/// on request in the background, each time on a worker; a query that needs the list it has not
/// got reads it on a worker of its own (`listRequest`, `readList`, `takeList`). `LLMS_CHANGED` when
/// a reload changed it. The list belongs to the login it was read under: it goes when that login
/// ends and is never served to the next one. GUI thread (any thread may ask for a background
/// reload).
class LLMManager : public RegistryActionObserveable<LLMEvent, LLMEventData> {
public:
    /// The process-wide manager (the application's credentials and features), made on first use
    /// and ended by the shutdown after the AI clients (`AIClients`), on the GUI thread: its
    /// timer and its pending events go with it.
    static LLMManager& getInstance();
    /// The program's end: the process-wide manager, if it was made, stops its reload, waits for
    /// its worker (no longer than the transport's stop) and starts no other. GUI thread.
    static void shutdownIfCreated();

    /// A manager of its own; the credentials and the features (default: the process-wide
    /// controller) must outlive it.
    explicit LLMManager(const CredentialsProvider& credentials,
                        FeatureController* features = nullptr);
    ~LLMManager();
    LLMManager(const LLMManager&) = delete;
    LLMManager& operator=(const LLMManager&) = delete;

    /// The list read for the current login: empty once the login it was read under has ended
    /// (a logout, another account's login, changed credentials), on whichever thread it ended.
    const std::vector<std::shared_ptr<LLM>>& getLLMs() const;
    /// The models of the type (and category), in list order; nothing for `UNKNOWN`.
    std::vector<std::shared_ptr<LLM>> getLLMs(LLMType type,
                                              std::optional<LLMCategory> category = {}) const;
    /// The models whose received texts match; an empty type text matches every type.
    std::vector<std::shared_ptr<LLM>> getLLMs(const std::string& type,
                                              const std::optional<std::string>& category) const;
    /// The model of the id; empty when the list lacks it, which then starts a background reload
    /// (the caller never waits for the service).
    std::shared_ptr<LLM> findLLM(int id);

    /// What a read of the list on a worker needs, taken on the GUI thread: the login first, then
    /// the user's credentials and the language. Empty without user credentials.
    struct ListRequest {
        std::uint64_t session = 0;
        Credentials credentials;
        std::string locale;
    };
    std::optional<ListRequest> listRequest() const;
    /// Reads the list as `updateLLMs` does, on the calling thread (a worker), and throws as it
    /// does; every client it makes goes to `watch` first, so that a stop reaches its request.
    static std::vector<std::shared_ptr<LLM>>
    readList(const ListRequest& request,
             const std::function<void(const std::shared_ptr<KaRestClient>&)>& watch);
    /// Takes a list read under the login `session`; one of a login that has ended is dropped
    /// and the list stays as the current login has it. GUI thread.
    void takeList(std::vector<std::shared_ptr<LLM>> list, std::uint64_t session);

    /// Loads the list when it is empty; throws like `updateLLMs`.
    void updateLLMsIfNecessary();
    /// Reloads the list. Throws `Poco::Net::HTTPException` without user credentials (401) or
    /// service, or for a refused request, and `Poco::Net::MessageException` for an answer that is
    /// not JSON. A failure leaves the list as it was; so does a list whose login ended while it was
    /// read (it is not taken).
    void updateLLMs();
    /// `updateLLMs`; false when it threw.
    bool updateLLMsSilent();
    /// Queues the start of a background reload on the event loop; any thread. Calls while one
    /// is queued add none.
    void updateLLMsSilentAsync();
    /// Starts one reload on a worker; nothing while one runs, without user credentials or after
    /// the shutdown. Its requests have the transport's deadline and stop at the end of the login
    /// and at this manager's destruction (which waits for the worker); the list is replaced on
    /// the GUI thread, never with what a stopped reload or one of a login that has ended
    /// brought. Failures keep the list and are not reported. GUI thread.
    void startBackgroundReload();
    /// Whether a background reload's worker has not been joined yet (GUI thread).
    bool isReloadRunning() const { return reload != nullptr; }
    /// Replaces the list as one of the current login, without signal.
    void setLLMs(std::vector<std::shared_ptr<LLM>> list);
    /// Replaces the list as one of the current login; `LLMS_CHANGED` unless the same models came
    /// (in any order).
    void updateLLMsFromList(std::vector<std::shared_ptr<LLM>> list);
    /// The models of a list answer; throws `Poco::Net::MessageException` for text that is not
    /// JSON.
    static std::vector<std::shared_ptr<LLM>> parseJsonResponse(const std::string& text);
    /// The repeating five-minute reload timer; its events go to its owner.
    const wxTimer& getUpdateTimer() const { return *updateTimer; }

private:
    struct BackgroundReload;

    void onUpdateTimer(wxTimerEvent& event);
    SlotResult onFeature(FeatureActionSlotData data);
    /// The worker's outcome, on the GUI thread: the worker joined, the list replaced when the
    /// reload is the current one, was not stopped and its login still holds.
    void onReloadDone(const std::shared_ptr<BackgroundReload>& done,
                      std::vector<std::shared_ptr<LLM>> list, bool read);
    /// The end of the logins before `ended` (a generation), on the GUI thread: the list read
    /// for one of them goes (`LLMS_CHANGED` when it held models) and its reload is stopped.
    void onLoginEnded(std::uint64_t ended);
    /// Stops the running reload's requests; its outcome is dropped. With `wait` its worker is
    /// joined at once, else when its outcome comes.
    void stopBackgroundReload(bool wait);

    std::vector<std::shared_ptr<LLM>> llms;
    /// The login `llms` was read under (`ServiceSession::generation`).
    std::uint64_t listSession = 0;
    std::unique_ptr<wxEvtHandler> timerHandler;
    wxTimer* updateTimer = nullptr;
    const CredentialsProvider& credentialsProvider;
    FeatureController& features;
    /// FEATURE_ENABLED and FEATURE_DISABLED of `features`, ended in the disconnect step.
    ScopedConnections featureConnections;
    std::atomic<bool> asyncUpdatePending{false};
    std::shared_ptr<BackgroundReload> reload;
    bool reloadsClosed = false;
    std::thread reloadWorker;
    std::uint64_t sessionSubscription = 0;
    /// Gone with the manager: a login's end reported during the destruction finds it expired.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
};
