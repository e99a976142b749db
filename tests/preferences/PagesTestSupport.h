#pragma once

// The account pages' tests: a frame that hosts the pages as the preference dialog's page book
// does (a shown server-backed page requests and applies its data, a hidden one is forgotten),
// the in-process fake service with one user, a service client of the test's own, the account
// coordinator serving that client, and a script for the dialogs a flow opens.

#include "controls/KaButton.h"
#include "gui/CursorManager.h"
#include "managers/account/RynAccountCoordinator.h"
#include "preferences/PreferencePanel.h"
#include "preferences/ServerBackedPreferencePanel.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"
#include "services/status/StatusManager.h"
#include "uihooks/LinkLauncher.h"

#include "common/recording_launcher.h"
#include "dialogs/account/AccountTestSupport.h"
#include "managers/account/CoordinatorTestSupport.h"
#include "services/FakeWithUser.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

const std::string kEmail = "user@fake-service.test";
const std::string kPassword = "Fake-Passw0rd!1";
const std::string kOtherEmail = "other@fake-service.test";
const std::string kOtherPassword = "Other-Passw0rd!2";

/// Plays the page book: one page shown at a time, filling the frame.
class PageHost : public wxFrame {
public:
    PageHost() : wxFrame(nullptr, wxID_ANY, "preferences", wxPoint(60, 40), wxSize(760, 640)) {
        SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    /// Adds the page hidden.
    template <class Page> Page* add(Page* page) {
        page->Hide();
        GetSizer()->Add(page, 1, wxEXPAND);
        return page;
    }
    /// Hides the shown page and shows this one; a server-backed page requests and applies.
    void show(PreferencePanel* page) {
        hideCurrent();
        page->Show();
        Layout();
        katest::waitFor([page] { return page->IsShownOnScreen(); });
        current = page;
        if (auto* backed = dynamic_cast<ServerBackedPreferencePanel*>(page))
            backed->requestAndApplyClientData();
        katest::processEvents();
    }
    void hideCurrent() {
        if (current != nullptr)
            current->Hide();
        current = nullptr;
        Layout();
    }

private:
    PreferencePanel* current = nullptr;
};

/// Counts the client's events in delivery order.
class EventCounter {
public:
    explicit EventCounter(RynClient& client) {
        for (RynEvent event : {RynEvent::LOGGED_IN, RynEvent::LOGGED_OUT, RynEvent::QUOTA_CHANGED,
                               RynEvent::QUOTA_ADDED, RynEvent::ADD_QUOTA_FAILED,
                               RynEvent::CANCELLATION_SUCCESSFUL, RynEvent::KAREC_ERROR}) {
            listeners.push_back(std::make_unique<Listener>(Listener{this, event}));
            connections += client.connectRynEvent(event, &Listener::on, listeners.back().get());
        }
    }
    int count(RynEvent event) const {
        return static_cast<int>(std::count(seen.begin(), seen.end(), event));
    }
    std::vector<RynEvent> seen;

private:
    struct Listener {
        EventCounter* owner;
        RynEvent event;
        SlotResult on(RynEventSlotData) {
            owner->seen.push_back(event);
            return SlotResult::NEXT_SLOT;
        }
    };
    std::vector<std::unique_ptr<Listener>> listeners;
    ScopedConnections connections;
};

class PagesFixture : public accttest::AccountDialogFixture {
public:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        fake = katest::fakeWithUser(dir.path(), kEmail, kPassword);
        kafake::Account other;
        other.email = kOtherEmail;
        other.password = kOtherPassword;
        fake->addAccount(other);
        provider.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(dir.path() / "jobs");
        events = std::make_unique<EventCounter>(*client);
        coordinator().useClient(client.get());
        coordinator().initialize(main);
        previousLauncher = LinkLauncher::install(&launcher);
        script = std::make_unique<coordtest::DialogScript>();
        host = new PageHost;
        ASSERT_TRUE(katest::showAndWait(host));
    }
    void TearDown() override {
        katest::processEvents();
        EXPECT_TRUE(script->unexpected.empty()) << coordtest::joined(script->unexpected);
        if (host != nullptr)
            host->Destroy();
        katest::processEvents();
        script.reset();
        LinkLauncher::install(previousLauncher);
        coordinator().shutdown();
        coordinator().useClient(nullptr);
        CursorManager::getInstance().forceReset();
        events.reset();
        client.reset();
        fake.reset();
        StatusManager::getInstance().reportGlobalAvailable();
        AccountDialogFixture::TearDown();
    }

    static RynAccountCoordinator& coordinator() { return *RynAccountCoordinator::getInstance(); }
    /// Logs the account in and waits for LOGGED_IN.
    void login(const std::string& email = kEmail, const std::string& password = kPassword) {
        const int before = events->count(RynEvent::LOGGED_IN);
        client->login(Credentials(email, SecretValue(password)));
        ASSERT_TRUE(katest::waitFor(
            [this, before] { return events->count(RynEvent::LOGGED_IN) == before + 1; }));
    }
    void logout() {
        const int before = events->count(RynEvent::LOGGED_OUT);
        client->logout();
        ASSERT_TRUE(katest::waitFor(
            [this, before] { return events->count(RynEvent::LOGGED_OUT) == before + 1; }));
        katest::processEvents();
    }
    /// Presses a page's button with the keyboard (focus and Space). The pointer is no sure
    /// way here: the button counts a release only after it saw the pointer enter, which a
    /// window shown under a resting pointer, or one uncovered by a closed dialog, does not.
    void press(KaButton* button) {
        ASSERT_TRUE(button->IsEnabled());
        focus(button);
        sim.Char(' ');
    }
    /// Changes the fake's record of the account.
    template <class Change> void editAccount(const std::string& email, Change change) {
        kafake::Account account = *fake->account(email);
        change(account);
        fake->addAccount(account);
    }
    /// The requests the fake served on the route since the recorder was last cleared.
    std::vector<kafake::RecordedRequest> requestsOn(const std::string& route) const {
        std::vector<kafake::RecordedRequest> found;
        for (const kafake::RecordedRequest& request : fake->requests())
            if (request.route == route)
                found.push_back(request);
        return found;
    }

    /// Runs the flow with the dialog steps expected; true when every step ran.
    bool run(std::vector<coordtest::Step> steps, const std::function<void()>& start,
             const std::function<bool()>& until = {}) {
        return coordtest::runFlow(*script, std::move(steps), start, until);
    }
    /// A message box answered with OK; its texts go to `texts` when given.
    coordtest::Step box(const std::string& name, std::string* texts = nullptr) {
        return coordtest::on<MessageDlg>(name, [=, this](MessageDlg* dialog) {
            if (texts != nullptr)
                *texts = coordtest::textsOf(dialog);
            ASSERT_FALSE(dialog->getButtons().empty());
            click(dialog->getButtons().front());
        });
    }

    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    std::unique_ptr<EventCounter> events;
    std::unique_ptr<coordtest::DialogScript> script;
    katest::RecordingLauncher launcher;
    LinkLauncher* previousLauncher = nullptr;
    PageHost* host = nullptr;
};

} // namespace pagetest
