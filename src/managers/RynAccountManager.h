#pragma once

#include "gui/KaBook.h"
#include "gui/PPISupport.h"
#include "prefs/FeatureController.h"
#include "services/ryn/RynClient.h"
#include "utils/Component.h"

#include <wx/panel.h>

class KaButton;
class KaExtendedLabel;
class wxCommandEvent;

/// The pages of the account panel.
enum class RynAccountManagerPage {
    LOGGED_OUT = 0, ///< the login button
    LOGGED_IN = 1,  ///< the user's e-mail and the account button
};

struct RynAccountManagerData {};
struct RynAccountManagerState {};

/// The small panel at the foot of the main window's left side that shows the online account:
/// a login button while nobody is logged in, the user's e-mail with a button to the account's
/// preference pages while a user is. It shows only while a feature that needs the account is
/// enabled (an AI creating feature or the online service). The account's flows belong to the
/// account coordinator; the panel only reads the client's login state and e-mail and follows
/// its events and those of the features. GUI thread only.
class RynAccountManager : public wxPanel,
                          public PPISupport,
                          public Component<RynAccountManagerData, RynAccountManagerState> {
public:
    static constexpr int ID_LOGIN = 200;
    static constexpr int ID_ACCOUNT = 278;
    /// The preference pages the account button opens: the address page in the analysis mode,
    /// the quota page in every other.
    static constexpr int ADDRESS_PAGE = 8;
    static constexpr int QUOTA_PAGE = 10;

    /// The full start: construction, background, the component steps, ready flag, scaling.
    /// `client` null: the program's service client; `features` null: the program's feature
    /// flags. Both must outlive the panel.
    static RynAccountManager* create(wxWindow* parent, RynClient* client = nullptr,
                                     FeatureController* features = nullptr);
    ~RynAccountManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override {}
    /// Undoes the two bindings and the five connections of `connectComponents`.
    void disconnectComponents();

    /// Shows the panel exactly while an account feature is enabled, on the page of the login
    /// state, with the e-mail while a user is logged in.
    void update();
    /// The logged-in user's e-mail as the label's text and tool tip.
    void setEmail();
    void clearEmail();
    bool hasAnyAccountFeature() const;

    RynAccountManagerPage getCurrentPage() const;
    KaButton* getLoginButton() const { return loginButton; }
    KaButton* getAccountButton() const { return accountButton; }
    KaExtendedLabel* getEmailLabel() const { return emailLabel; }

    // Reactions.
    void onCommandEvent(wxCommandEvent& event);
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onUserCredentialsUpdateSuccessful(RynEventSlotData data);
    SlotResult onFeature(FeatureActionSlotData data);

private:
    RynAccountManager(wxWindow* parent, RynClient* client, FeatureController* features);

    RynClient* client;
    FeatureController* features;
    KaBook<RynAccountManagerPage>* pageBook = nullptr;
    KaButton* loginButton = nullptr;
    KaButton* accountButton = nullptr;
    KaExtendedLabel* emailLabel = nullptr;
    ScopedConnections connections;
    bool bound = false;
};
