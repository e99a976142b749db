#pragma once

#include "editorcore/OnlineServiceFacts.h"
#include "services/status/ServiceStatus.h"

#include <atomic>

class KaServerConfigurationManager;
class RynAccountCoordinator;
class RynClient;
class StatusManager;

/// The online facts that the AI rules of the editor and the panels read, answered from the
/// service client (the login), the status monitor (the AI services' states) and the account
/// coordinator (a login can be requested while it is initialised, and the request starts its
/// login flow over the main window), and the word limits from the AI settings the service hands
/// out (the defaults until they arrive). The coordinator installs it while it is initialised and
/// announces each change of the login and of the settings. Facts answer on any thread;
/// `requestLogin` is called on the GUI thread.
class RynOnlineServiceFacts : public OnlineServiceFacts {
public:
    /// None of the first three may be null; without a configuration manager the word limits
    /// are the defaults. All outlive the facts (the coordinator uninstalls them first).
    RynOnlineServiceFacts(RynAccountCoordinator* coordinator, RynClient* client,
                          StatusManager* status,
                          const KaServerConfigurationManager* configuration = nullptr);

    bool isLoggedIn() const override;
    ServiceAvailability getAIQueryStatus() const override;
    ServiceAvailability getAIDialogStatus() const override;
    int getImpulseMaxSourceWords() const override;
    int getDialogMaxSourceWords() const override;
    int getImpulseMaxUserPromptWords() const override;
    int getDialogMaxUserPromptWords() const override;
    bool canRequestLogin() const override { return loginRequestable.load(); }
    void requestLogin() override;

    /// Whether a login can be requested (the coordinator's state); announces a change.
    void setLoginRequestable(bool value);

    /// Available, reported unavailable (maintenance) or not determined yet.
    static ServiceAvailability availabilityOf(const ServiceStatus& status);

private:
    RynAccountCoordinator* coordinator;
    RynClient* client;
    StatusManager* status;
    const KaServerConfigurationManager* configuration;
    std::atomic<bool> loginRequestable{false};
};
