/*
 * Answers the editor's questions about the login, the AI services and the word limits by asking
 * the client, the status monitor and the configuration on each call, so that the one thing kept
 * here is the flag that says whether a login can be requested. The coordinator sets that flag, and
 * requestLogin() goes back to the coordinator only while it is set.
 */
#include "managers/account/RynOnlineServiceFacts.h"

#include "managers/account/RynAccountCoordinator.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ryn/RynClient.h"
#include "services/status/StatusManager.h"

RynOnlineServiceFacts::RynOnlineServiceFacts(RynAccountCoordinator* coordinator, RynClient* client,
                                             StatusManager* status,
                                             const KaServerConfigurationManager* configuration)
    : coordinator(coordinator), client(client), status(status), configuration(configuration) {}

bool RynOnlineServiceFacts::isLoggedIn() const {
    return client->isLoggedIn();
}

ServiceAvailability RynOnlineServiceFacts::getAIQueryStatus() const {
    return availabilityOf(status->getAIQueryStatus());
}

ServiceAvailability RynOnlineServiceFacts::getAIDialogStatus() const {
    return availabilityOf(status->getAIDialogStatus());
}

// Without a configuration manager the base class supplies the default; the other three word limits
// work the same way.
int RynOnlineServiceFacts::getImpulseMaxSourceWords() const {
    return configuration != nullptr ? configuration->getConfiguration().impulseMaxSourceWords
                                    : OnlineServiceFacts::getImpulseMaxSourceWords();
}

int RynOnlineServiceFacts::getDialogMaxSourceWords() const {
    return configuration != nullptr ? configuration->getConfiguration().dialogMaxSourceWords
                                    : OnlineServiceFacts::getDialogMaxSourceWords();
}

int RynOnlineServiceFacts::getImpulseMaxUserPromptWords() const {
    return configuration != nullptr ? configuration->getConfiguration().impulseMaxUserPromptWords
                                    : OnlineServiceFacts::getImpulseMaxUserPromptWords();
}

int RynOnlineServiceFacts::getDialogMaxUserPromptWords() const {
    return configuration != nullptr ? configuration->getConfiguration().dialogMaxUserPromptWords
                                    : OnlineServiceFacts::getDialogMaxUserPromptWords();
}

// Does nothing while no login can be requested, so callers need not test first.
void RynOnlineServiceFacts::requestLogin() {
    if (canRequestLogin())
        coordinator->requestLogin(coordinator->getMainWindow());
}

void RynOnlineServiceFacts::setLoginRequestable(bool value) {
    // The exchange swaps and compares in one step: setting true twice announces once.
    if (loginRequestable.exchange(value) != value)
        notifyChanged();
}

// A service that is available counts as such even with a check pending; the pending check matters
// only for one that is not.
ServiceAvailability RynOnlineServiceFacts::availabilityOf(const ServiceStatus& status) {
    if (status.available)
        return ServiceAvailability::AVAILABLE;
    // Not available and no check pending: a maintenance or a reported unavailability.
    if (!status.checkRequired)
        return ServiceAvailability::UNAVAILABLE;
    return ServiceAvailability::UNDETERMINED;
}
