#pragma once

#include "preferences/PreferencePanel.h"
#include "services/KaError.h"
#include "utils/EnumNames.h"

#include <optional>

class RynClient;

/// A preference page whose content comes from the online service. It remembers whether the
/// shown data came from the service (loaded) and whether it must be requested again before it is
/// trusted (dirty), and decides at each showing and each change of the login whether to request,
/// show or clear; the subclass says how through three hooks. While nobody is logged in the page
/// shows no service value. The page book calls `requestAndApplyClientData` when the page becomes
/// visible. GUI thread only.
class ServerBackedPreferencePanel : public PreferencePanel {
public:
    /// `client` null: the process-wide service client. It must outlive the page.
    ServerBackedPreferencePanel(wxWindow* parent, RynClient* client);

    /// Empties the view: loaded false, dirty true.
    void clearClientData();
    /// Shows what the client holds now; whether anything was shown. Clears while logged out.
    bool applyAvailableClientData();
    /// Requests when not loaded or dirty, then shows; clears while logged out.
    bool requestAndApplyClientData();
    /// Marks the data dirty; with `reloadNow` a page shown on screen requests at once.
    void invalidateClientData(bool reloadNow);
    bool requestAndApplyFreshClientData();
    bool hasClientDataLoaded() const { return loaded; }
    bool isClientDataDirty() const { return dirty; }

    /// Requests the page's data again.
    virtual void reloadData() { requestAndApplyFreshClientData(); }

protected:
    /// Starts or performs the request; false when none was made (nobody logged in) or a
    /// synchronous fetch brought nothing.
    virtual bool requestClientData() = 0;
    /// Shows what the client holds now; false when there is nothing to show yet.
    virtual bool applyClientData() = 0;
    /// Removes every service value from the controls.
    virtual void clearClientView() = 0;

    RynClient& client() const { return *rynClient; }
    /// The latest error the client recorded under the event, for the page's banner. The record
    /// is taken away with it: the account coordinator, which boxes what is still recorded when
    /// an error's event arrives, then does not tell the user a second time what the banner
    /// says. Errors the page does not take still reach the coordinator's box.
    std::optional<KaRestError> takeShownError(RynEvent event);
    /// Whether the page is shown on screen now (events that arrive while it is hidden wait for
    /// its next showing).
    bool isPageShown() const { return IsShownOnScreen(); }

private:
    RynClient* rynClient;
    bool loaded = false;
    bool dirty = true;
};
