/*
 * Decides when a page's service data is requested, shown or cleared, using the flags loaded and
 * dirty. A request runs only while one of them asks for it, and only a successful apply step sets
 * both to their settled state.
 */
#include "preferences/ServerBackedPreferencePanel.h"

#include "services/ryn/RynClient.h"

#include <vector>

ServerBackedPreferencePanel::ServerBackedPreferencePanel(wxWindow* parent, RynClient* client)
    : PreferencePanel(parent), rynClient(client != nullptr ? client : RynClient::getInstance()) {}

void ServerBackedPreferencePanel::clearClientData() {
    clearClientView();
    loaded = false;
    dirty = true;
}

bool ServerBackedPreferencePanel::applyAvailableClientData() {
    if (!rynClient->isLoggedIn()) {
        clearClientData();
        return false;
    }
    const bool shown = applyClientData();
    if (shown) {
        loaded = true;
        dirty = false;
    } else {
        // Leaves loaded alone: a view filled earlier still counts as loaded, but dirty makes the
        // next showing request again.
        dirty = true;
    }
    return shown;
}

bool ServerBackedPreferencePanel::requestAndApplyClientData() {
    if (!rynClient->isLoggedIn()) {
        clearClientData();
        return false;
    }
    if (!loaded || dirty) {
        if (!requestClientData()) {
            dirty = true;
            return false;
        }
    }
    return applyAvailableClientData();
}

void ServerBackedPreferencePanel::invalidateClientData(bool reloadNow) {
    dirty = true;
    if (reloadNow && isPageShown())
        requestAndApplyClientData();
}

bool ServerBackedPreferencePanel::requestAndApplyFreshClientData() {
    dirty = true;
    return requestAndApplyClientData();
}

std::optional<KaRestError> ServerBackedPreferencePanel::takeShownError(RynEvent event) {
    const std::vector<KaRestError> errors = rynClient->getErrors(event);
    // The local vector keeps the errors, so clearing the client's record first does not affect the
    // one returned.
    rynClient->clearErrors(event);
    if (errors.empty())
        return std::nullopt;
    return errors.back();
}
