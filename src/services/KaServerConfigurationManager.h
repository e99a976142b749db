#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/KaServerConfiguration.h"
#include "utils/EnumNames.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CredentialsProvider;
class FeatureController;
class KaRestClient;
class Project;
class ServerConfiguration;
class wxEvtHandler;
class wxTimer;
class wxTimerEvent;
struct FeatureActionSlotData;

class KaServerConfigurationManager;

/// Sent with CONFIG_RECEIVED and CONFIG_CHANGED; the settings are read from the manager.
struct KaServerConfigEventData {
    KaServerConfigurationManager* sender = nullptr;
    /// The hub's subscription filter asks for a project; the settings belong to none.
    std::shared_ptr<Project> getProject() const { return nullptr; }
};

/// Fetches the AI settings from the AI service and keeps the current ones (the built-in
/// defaults until the first change). Refreshes every five minutes and when an AI-creating
/// feature is switched; signals CONFIG_RECEIVED for every successful fetch (before storing, so
/// a slot still sees the previous values) and CONFIG_CHANGED after a change was stored.
///
/// Fetches run on the GUI thread only: the timer and the feature signals arrive there, each fetch
/// is a blocking request on it, and the signals are raised synchronously from inside
/// `updateConfiguration`. The current settings and whether any were received can be read on any
/// thread (the AI rules read the word limits while a fetch replaces them).
class KaServerConfigurationManager
    : public RegistryActionObserveable<KaServerConfigEvent, KaServerConfigEventData> {
public:
    /// The process-wide manager for the AI service's servers and the application's client
    /// credentials; created on first use (start-up creates it once the AI servers are known),
    /// never destroyed. Creating it fetches nothing.
    static KaServerConfigurationManager& getInstance();
    /// The process-wide manager if `getInstance` has made it, else null (nothing is made).
    static KaServerConfigurationManager* getInstanceIfMade();

    /// A manager of its own over these servers, credentials and features (all must outlive it).
    KaServerConfigurationManager(ServerConfiguration& servers,
                                 const CredentialsProvider& credentials,
                                 FeatureController& features);
    ~KaServerConfigurationManager();
    KaServerConfigurationManager(const KaServerConfigurationManager&) = delete;
    KaServerConfigurationManager& operator=(const KaServerConfigurationManager&) = delete;

    /// Fetches, compares, stores and signals. Throws `Poco::Net::HTTPException` when no client
    /// can be made (code 401) or the service is unavailable (its last answer), the client's
    /// exceptions for a failed request, and `Poco::Net::MessageException` for an answer without
    /// a "values" object. A failure changes nothing and signals nothing.
    void updateConfiguration();
    /// `updateConfiguration`; false (nothing logged) when it threw.
    bool updateConfigurationSilent();
    /// `updateConfiguration` while no fetch has succeeded yet.
    void updateConfigurationIfNecessary();

    /// A copy of the current settings. Any thread.
    KaServerConfiguration getConfiguration() const;
    /// Any thread.
    bool isConfigurationReceived() const { return configurationReceived.load(); }
    bool isRefreshTimerRunning() const;

    /// The body parses as JSON and has a "values" object.
    static bool hasValidConfigurationPayload(const std::string& body);
    /// A probed client of the AI servers for the client credentials in the UI language; empty
    /// when none can be made.
    std::shared_ptr<KaRestClient> createClient();

private:
    void connectComponents();
    void disconnectComponents();
    void onUpdateTimer(wxTimerEvent& event);
    SlotResult onFeature(FeatureActionSlotData data);

    ServerConfiguration& servers;
    const CredentialsProvider& credentials;
    FeatureController& features;
    /// FEATURE_ENABLED and FEATURE_DISABLED of `features`, ended in the disconnect step.
    ScopedConnections featureConnections;
    /// Written on the GUI thread under the lock; read anywhere under it.
    mutable std::mutex configurationMutex;
    KaServerConfiguration configuration;
    std::atomic<bool> configurationReceived{false};
    std::unique_ptr<wxEvtHandler> handler;
    wxTimer* timer = nullptr;
};
