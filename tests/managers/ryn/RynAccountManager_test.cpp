// The online account panel against the in-process fake service: the page and the e-mail after
// the account features and the login state, an e-mail changed at the service, the account
// button's preference page by the working mode, the login button's login dialog over the main
// window, a long or non-ASCII e-mail, and a panel that went before the events it followed.
#include "managers/RynAccountManager.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/PreferencePageSelection.h"
#include "dialogs/account/RynLoginDlg.h"
#include "managers/account/RynAccountCoordinator.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/test_env.h"
#include "dialogs/account/AccountTestSupport.h"
#include "managers/account/CoordinatorTestSupport.h"
#include "services/FakeWithUser.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kEmail = "account@fake-service.test";
constexpr const char* kPassword = "account-Secret-1!";
constexpr const char* kNewEmail = "renamed@fake-service.test";

/// Counts the deliveries of one client event.
struct EventCounter {
    EventCounter(RynClient& client, RynEvent event) {
        connections += client.connectRynEvent(event, &EventCounter::on, this);
    }
    SlotResult on(RynEventSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

/// The preference dialog's part the account button reaches: the window with id 305 that selects
/// pages. `onPage` runs while a page is selected.
struct PreferenceDialogStandIn : public wxDialog, public PreferencePageSelection {
    explicit PreferenceDialogStandIn(wxWindow* parent)
        : wxDialog(parent, 305, "preferences", wxPoint(80, 80), wxSize(300, 200)) {}
    void setActivePage(int page) override {
        pages.push_back(page);
        if (onPage)
            onPage();
    }
    std::vector<int> pages;
    std::function<void()> onPage;
};

class RynAccountManagerTest : public accttest::AccountDialogFixture {
protected:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        fake = katest::fakeWithUser(dir.path(), kEmail, kPassword);
        provider.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(dir.path() / "jobs");
        coordinator().useClient(client.get());
        coordinator().initialize(main);
        features.finishStartup();
        GlobalSwitch::getInstance()->enabledMode(ANALYSIS);
        GlobalSwitch::getInstance()->enabledMode(TRANSCRIPTION);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        main->SetSizer(sizer);
        panel = RynAccountManager::create(main, client.get(), &features);
        sizer->Add(panel, 0, wxEXPAND);
        main->Layout();
        katest::processEvents();
        boxes = std::make_unique<katest::MessageBoxAnswerer>();
        unexpectedDialogs = std::make_unique<coordtest::DialogScript>();
    }
    void TearDown() override {
        EXPECT_TRUE(katest::waitFor([this] { return !client->isLoginUnderWay(); }));
        if (client->isLoggedIn())
            client->logout();
        katest::processEvents();
        if (unexpectedDialogs) {
            EXPECT_TRUE(unexpectedDialogs->unexpected.empty())
                << coordtest::joined(unexpectedDialogs->unexpected);
        }
        unexpectedDialogs.reset();
        if (panel)
            panel->Destroy();
        panel = nullptr;
        katest::processEvents();
        coordinator().shutdown();
        coordinator().useClient(nullptr);
        boxes.reset();
        client.reset();
        fake.reset();
        AccountDialogFixture::TearDown();
    }

    static RynAccountCoordinator& coordinator() { return *RynAccountCoordinator::getInstance(); }
    void setFeature(FeatureId id, bool on) {
        if (on)
            features.enableFeature(id);
        else
            features.disableFeature(id);
    }
    void login() {
        client->login(Credentials(kEmail, SecretValue(std::string(kPassword))));
        ASSERT_TRUE(client->isLoggedIn());
        katest::processEvents();
    }
    wxString label() const { return panel->getEmailLabel()->getLabelText(); }
    wxString toolTip() const {
        wxToolTip* tip = panel->getEmailLabel()->GetToolTip();
        return tip ? tip->GetTip() : wxString();
    }
    void press(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        panel->ProcessWindowEvent(event);
    }

    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    FeatureController features;
    RynAccountManager* panel = nullptr;
    std::unique_ptr<katest::MessageBoxAnswerer> boxes;
    /// No test but the login button's expects a dialog: one that shows (such as the login
    /// asked for after a refused session) is recorded and closed, so that the test fails
    /// instead of waiting in it.
    std::unique_ptr<coordtest::DialogScript> unexpectedDialogs;
};

// One after the other, so that each row starts where the row above left the panel.
TEST_F(RynAccountManagerTest, TheFeaturesAndTheLoginStateChooseWhatShows) {
    using Page = RynAccountManagerPage;
    struct Case {
        const char* what;
        std::vector<FeatureId> enabled;
        bool loggedIn;
        bool shown;
        Page page;
    };
    const Case cases[] = {
        {"no account feature, logged out", {}, false, false, Page::LOGGED_OUT},
        {"no account feature, logged in", {}, true, false, Page::LOGGED_OUT},
        {"the online service, logged in", {FeatureId::ONLINE_SERVICE}, true, true, Page::LOGGED_IN},
        {"the online service, logged out",
         {FeatureId::ONLINE_SERVICE},
         false,
         true,
         Page::LOGGED_OUT},
        {"AI impulse creation, logged in",
         {FeatureId::AI_IMPULSE_CREATE},
         true,
         true,
         Page::LOGGED_IN},
        {"every account feature off again, logged in", {}, true, false, Page::LOGGED_IN},
        {"AI dialog creation, logged in",
         {FeatureId::AI_DIALOG_CREATE},
         true,
         true,
         Page::LOGGED_IN},
        {"AI dialog creation, logged out",
         {FeatureId::AI_DIALOG_CREATE},
         false,
         true,
         Page::LOGGED_OUT},
        {"all three, logged in",
         {FeatureId::ONLINE_SERVICE, FeatureId::AI_IMPULSE_CREATE, FeatureId::AI_DIALOG_CREATE},
         true,
         true,
         Page::LOGGED_IN},
        {"no account feature, logged out at last", {}, false, false, Page::LOGGED_OUT},
    };
    const FeatureId accountFeatures[] = {FeatureId::ONLINE_SERVICE, FeatureId::AI_IMPULSE_CREATE,
                                         FeatureId::AI_DIALOG_CREATE};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (FeatureId id : accountFeatures)
            setFeature(id, std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end());
        if (c.loggedIn && !client->isLoggedIn()) {
            ASSERT_NO_FATAL_FAILURE(login());
        }
        if (!c.loggedIn && client->isLoggedIn())
            client->logout();
        katest::processEvents();
        EXPECT_EQ(panel->hasAnyAccountFeature(), c.shown);
        EXPECT_EQ(panel->IsShown(), c.shown);
        const wxString expected = c.shown && c.loggedIn ? wxString(kEmail) : wxString();
        EXPECT_EQ(label(), expected);
        EXPECT_EQ(toolTip(), expected);
        if (c.shown) {
            EXPECT_EQ(panel->getCurrentPage(), c.page);
        }
    }
    EXPECT_TRUE(boxes->texts.empty());
}

TEST_F(RynAccountManagerTest, AnEmailChangedAtTheServiceShowsWithoutANewLogin) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_EQ(label(), kEmail);
    EventCounter logins(*client, RynEvent::LOGGED_IN);
    EventCounter changed(*client, RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL);
    // As the address page asks for it: the new e-mail with the password kept, confirmed with
    // the code the service mailed.
    client->getAccountOperations().requestUserCredentialsUpdate(
        Credentials(kNewEmail, SecretValue(std::string())));
    std::string mailed = fake->lastCode(kNewEmail, "credentialChange");
    if (mailed.empty())
        mailed = fake->lastCode(kEmail, "credentialChange");
    ASSERT_FALSE(mailed.empty());
    SecurityCode code;
    code.securityCode = mailed;
    ASSERT_TRUE(client->getAccountOperations().confirmUserCredentialsUpdate(code));
    ASSERT_TRUE(katest::waitFor([&] { return changed.count == 1; }));
    EXPECT_EQ(label(), kNewEmail);
    EXPECT_EQ(toolTip(), kNewEmail);
    EXPECT_EQ(panel->getCurrentPage(), RynAccountManagerPage::LOGGED_IN);
    EXPECT_EQ(logins.count, 0);
    EXPECT_TRUE(client->isLoggedIn());
}

TEST_F(RynAccountManagerTest, OnlyTheAccountFeaturesUpdateThePanel) {
    ASSERT_NO_FATAL_FAILURE(login());
    ASSERT_FALSE(panel->IsShown());
    // The service's feature turned on without a word: the panel still stands as it was.
    features.getFeature(FeatureId::ONLINE_SERVICE).setEnabled(true);
    for (FeatureId other :
         {FeatureId::AI_IMPULSE_READ, FeatureId::AI_DIALOG_READ, FeatureId::AI_COMMENT_IMPULSE,
          FeatureId::FOOT_SWITCH, FeatureId::PERSON_HIGHLIGHT, FeatureId::DIAGNOSTIC_LOGGING}) {
        SCOPED_TRACE(static_cast<int>(other));
        features.enableFeature(other);
        features.disableFeature(other);
        EXPECT_FALSE(panel->IsShown());
        EXPECT_TRUE(label().empty());
    }
    // A change of an account feature does.
    features.enableFeature(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(label(), kEmail);
}

TEST_F(RynAccountManagerTest, TheAccountButtonOpensThePageOfTheMode) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    ASSERT_NO_FATAL_FAILURE(login());
    // Without a preference dialog nothing opens.
    press(RynAccountManager::ID_ACCOUNT);
    katest::processEvents();
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
    EXPECT_EQ(wxWindow::FindWindowById(305), nullptr);

    auto* dialog = new PreferenceDialogStandIn(main);
    struct Case {
        GlobalMode mode;
        int page;
    };
    const Case cases[] = {{ANALYSIS, RynAccountManager::ADDRESS_PAGE},
                          {TRANSCRIPTION, RynAccountManager::QUOTA_PAGE},
                          {ANALYSIS, 8},
                          {TRANSCRIPTION, 10}};
    std::vector<int> expected;
    for (const Case& c : cases) {
        GlobalSwitch::getInstance()->setMode(c.mode);
        press(RynAccountManager::ID_ACCOUNT);
        expected.push_back(c.page);
    }
    EXPECT_EQ(dialog->pages, expected);

    // A logout that arrives while the page opens leaves no stale e-mail behind.
    dialog->onPage = [this] { client->logout(); };
    press(RynAccountManager::ID_ACCOUNT);
    katest::processEvents();
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_EQ(panel->getCurrentPage(), RynAccountManagerPage::LOGGED_OUT);
    EXPECT_TRUE(label().empty());
    EXPECT_TRUE(toolTip().empty());
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(RynAccountManagerTest, TheLoginButtonOpensTheLoginDialogOverTheMainWindow) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    ASSERT_EQ(panel->getCurrentPage(), RynAccountManagerPage::LOGGED_OUT);
    // The flow's own script answers the dialogs of this test.
    unexpectedDialogs.reset();
    coordtest::DialogScript script;
    std::vector<coordtest::Step> steps;
    steps.push_back(coordtest::on<RynLoginDlg>("login", [this](RynLoginDlg* dialog) {
        EXPECT_EQ(dialog->GetParent(), main);
        // The features switched while the dialog is open change only the panel.
        setFeature(FeatureId::ONLINE_SERVICE, false);
        EXPECT_FALSE(panel->IsShown());
        setFeature(FeatureId::ONLINE_SERVICE, true);
        EXPECT_TRUE(panel->IsShown());
        // A second press of the login button opens no second dialog.
        press(RynAccountManager::ID_LOGIN);
        typeInto(dialog->getEmailField(), kEmail);
        typeInto(dialog->getPasswordField(), kPassword);
        click(dialog->getLoginButton());
    }));
    EXPECT_TRUE(coordtest::runFlow(
        script, std::move(steps), [this] { press(RynAccountManager::ID_LOGIN); },
        [this] { return client->isLoggedIn() && !client->isLoginUnderWay(); }));
    EXPECT_EQ(panel->getCurrentPage(), RynAccountManagerPage::LOGGED_IN);
    EXPECT_EQ(label(), kEmail);
    EXPECT_FALSE(coordinator().isLoginDialogOpen());
}

TEST_F(RynAccountManagerTest, ALongOrForeignEmailIsCutAndItsToolTipWhole) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    ASSERT_NO_FATAL_FAILURE(login());
    const int width = panel->GetBestSize().x;
    std::string longName(1000 - std::string("@fake-service.test").size(), 'a');
    const std::string cases[] = {
        longName + "@fake-service.test",
        "j\xc3\xbcrgen.m\xc3\xbcller@stra\xc3\x9f"
        "e.example",
        "\xe5\xb1\xb1\xe7\x94\xb0@\xe4\xbe\x8b\xe3\x81\x88.jp",
    };
    for (const std::string& email : cases) {
        SCOPED_TRACE(email.substr(0, 40));
        // What the client and the service know of the user after a change of the e-mail: the
        // login's requests still under way, and any the session makes later, go out with the
        // new credentials, and the service takes them as a confirmed change would.
        kafake::Account renamed;
        renamed.email = email;
        renamed.password = kPassword;
        fake->addAccount(renamed);
        provider.setUserCredentials(Credentials(email, SecretValue(std::string(kPassword))));
        client->notifyRynEvent(RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL);
        katest::processEvents();
        EXPECT_EQ(label(), wxString::FromUTF8(email));
        EXPECT_EQ(toolTip(), wxString::FromUTF8(email));
        // The label cuts what does not fit: the panel asks for no more room than before.
        EXPECT_LE(panel->GetBestSize().x, width);
        EXPECT_LT(panel->getEmailLabel()->GetEffectiveMinSize().x, 100);
    }
    // The session the changes went through is the one the test logged in with.
    katest::processEvents();
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_TRUE(unexpectedDialogs->unexpected.empty())
        << coordtest::joined(unexpectedDialogs->unexpected);
    EXPECT_TRUE(boxes->texts.empty());
}

TEST_F(RynAccountManagerTest, APanelDestroyedIsNeverCalled) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    const std::size_t enabledSlots = features.slotCount(FeatureAction::FEATURE_ENABLED);
    const std::size_t disabledSlots = features.slotCount(FeatureAction::FEATURE_DISABLED);
    const std::size_t loginSlots = client->slotCount(RynEvent::LOGGED_IN);
    panel->Destroy();
    panel = nullptr;
    katest::processEvents();
    EXPECT_EQ(features.slotCount(FeatureAction::FEATURE_ENABLED), enabledSlots - 1);
    EXPECT_EQ(features.slotCount(FeatureAction::FEATURE_DISABLED), disabledSlots - 1);
    EXPECT_EQ(client->slotCount(RynEvent::LOGGED_IN), loginSlots - 1);
    // Under AddressSanitizer these reach nothing of the panel.
    EventCounter last(*client, RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL);
    for (RynEvent event :
         {RynEvent::LOGGED_IN, RynEvent::LOGGED_OUT, RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL})
        client->notify(event);
    ASSERT_TRUE(katest::waitFor([&] { return last.count == 1; }));
    features.disableFeature(FeatureId::ONLINE_SERVICE);
    features.enableFeature(FeatureId::ONLINE_SERVICE);
    katest::processEvents();
    EXPECT_TRUE(boxes->texts.empty());
}

} // namespace
