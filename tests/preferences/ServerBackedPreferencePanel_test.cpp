// The server-backed page's state machine, seen through the quota page (asynchronous data) and
// the bookings page (synchronous data), against the in-process fake service.
#include "controls/KaExtendedLabel.h"
#include "preferences/BookingsPreferencePanel.h"
#include "preferences/QuotaPreferencePanel.h"

#include "PagesTestSupport.h"

#include <functional>

namespace {

using namespace pagetest;

// Fixture with both pages created before anyone logs in. Its members are public because the case
// table's lambdas reach them through a ServerBackedPageTest reference, and the class TEST_F
// derives may not use protected members that way.
class ServerBackedPageTest : public PagesFixture {
public:
    void SetUp() override {
        PagesFixture::SetUp();
        // The two accounts differ in their available and total texts, so a value left over from
        // the first account is recognised after the second logs in.
        setQuota(kEmail, "10h 0m", "0h 30m", "12h 0m");
        setQuota(kOtherEmail, "1h 0m", "0h 0m", "1h 0m");
        quota = host->add(QuotaPreferencePanel::create(host, client.get()));
        bookings = host->add(BookingsPreferencePanel::create(host, client.get()));
    }
    void setQuota(const std::string& email, const std::string& available,
                  const std::string& reserved, const std::string& total) {
        editAccount(email, [&](kafake::Account& account) {
            account.quota.balanceTxt = available;
            account.quota.pendingTxt = reserved;
            account.quota.absoluteBalanceTxt = total;
        });
    }
    /// Holds the fake's quota answers back, so that a page is shown before they arrive.
    void delayQuota(std::chrono::milliseconds delay) {
        kafake::FaultRule rule;
        rule.route = "quota";
        rule.fault.delay = delay;
        fake->addFault(rule);
    }
    wxString available() const { return quota->getAvailableValue()->getLabelText(); }
    bool quotaEmpty() const {
        return quota->getAvailableValue()->getLabelText().empty() &&
               quota->getReservedValue()->getLabelText().empty() &&
               quota->getTotalValue()->getLabelText().empty();
    }

    QuotaPreferencePanel* quota = nullptr;
    BookingsPreferencePanel* bookings = nullptr;
};

TEST_F(ServerBackedPageTest, EdgeCasesOfTheStateMachine) {
    // The name goes into the failure trace. A failed ASSERT leaves just that case's lambda, so the
    // loop still cleans up and goes on with the next case.
    struct Case {
        const char* name;
        std::function<void(ServerBackedPageTest&)> run;
    };
    const Case cases[] = {
        {"shown while nobody is logged in: no values, not loaded and dirty",
         [](ServerBackedPageTest& t) {
             t.host->show(t.quota);
             EXPECT_TRUE(t.quotaEmpty());
             EXPECT_FALSE(t.quota->hasClientDataLoaded());
             EXPECT_TRUE(t.quota->isClientDataDirty());
             // The bookings page shows the same state by hiding its table instead of emptying
             // labels.
             t.host->show(t.bookings);
             EXPECT_FALSE(t.bookings->getTablePanel()->IsShown());
             EXPECT_FALSE(t.bookings->hasClientDataLoaded());
             EXPECT_TRUE(t.bookings->isClientDataDirty());
         }},
        {"shown right after log-in: empty first, the values when QUOTA_CHANGED arrives",
         [](ServerBackedPageTest& t) {
             t.delayQuota(std::chrono::milliseconds(800));
             t.host->show(t.quota);
             t.login();
             // Read at once after the login, well inside the 800 ms during which the answer is
             // held back.
             EXPECT_TRUE(t.quotaEmpty());
             EXPECT_FALSE(t.quota->hasClientDataLoaded());
             ASSERT_TRUE(katest::waitFor([&t] { return !t.available().empty(); }));
             EXPECT_EQ(t.available(), "10h 0m");
             EXPECT_EQ(t.quota->getReservedValue()->getLabelText(), "0h 30m");
             EXPECT_EQ(t.quota->getTotalValue()->getLabelText(), "12h 0m");
             EXPECT_TRUE(t.quota->hasClientDataLoaded());
             EXPECT_FALSE(t.quota->isClientDataDirty());
         }},
        {"QUOTA_CHANGED while hidden changes nothing; the next showing applies it unasked",
         [](ServerBackedPageTest& t) {
             t.delayQuota(std::chrono::milliseconds(800));
             t.host->show(t.quota);
             t.login();
             t.host->hideCurrent();
             // The wait is on the client, not on the page: the quota has arrived while the page is
             // hidden, and the labels must still be empty.
             ASSERT_TRUE(katest::waitFor([&t] { return t.client->hasQuotaLoaded(); }));
             katest::processEvents();
             EXPECT_TRUE(t.quotaEmpty());
             // With the recorder cleared, the next showing has to fill the labels from what the
             // client already holds; a quota request would be seen.
             t.fake->clearRecorder();
             t.host->show(t.quota);
             EXPECT_EQ(t.available(), "10h 0m");
             EXPECT_TRUE(t.requestsOn("quota").empty());
         }},
        {"log-out and log-in with another account shows nothing of the first",
         [](ServerBackedPageTest& t) {
             t.login();
             ASSERT_TRUE(katest::waitFor([&t] { return t.client->hasQuotaLoaded(); }));
             t.host->show(t.quota);
             ASSERT_EQ(t.available(), "10h 0m");
             t.logout();
             EXPECT_TRUE(t.quotaEmpty());
             EXPECT_FALSE(t.quota->hasClientDataLoaded());
             // The delay opens a gap of 500 ms after the second login. An old "10h 0m" would show
             // up in it, before "1h 0m" arrives.
             t.delayQuota(std::chrono::milliseconds(500));
             t.login(kOtherEmail, kOtherPassword);
             EXPECT_TRUE(t.quotaEmpty());
             ASSERT_TRUE(katest::waitFor([&t] { return !t.available().empty(); }));
             EXPECT_EQ(t.available(), "1h 0m");
         }},
        {"a loaded, clean page shown again makes no request",
         [](ServerBackedPageTest& t) {
             t.login();
             ASSERT_TRUE(katest::waitFor([&t] { return t.client->hasQuotaLoaded(); }));
             t.host->show(t.quota);
             t.host->show(t.bookings);
             ASSERT_TRUE(t.quota->hasClientDataLoaded());
             ASSERT_TRUE(t.bookings->hasClientDataLoaded());
             // Both pages are loaded and clean from here on, so a quota or bookings request
             // recorded later comes from showing them again.
             t.fake->clearRecorder();
             t.host->show(t.quota);
             t.host->show(t.bookings);
             t.host->show(t.quota);
             // The pages' own routes: the login's other account reads (the addresses, say)
             // may still be under way and reach the fake meanwhile.
             EXPECT_TRUE(t.requestsOn("quota").empty());
             EXPECT_TRUE(t.requestsOn("bookings").empty());
             EXPECT_EQ(t.available(), "10h 0m");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        // The cases share one fixture, as SetUp() runs once for the whole table. Each must
        // therefore end logged out, without fault rules and with no page shown; a delay left
        // behind would slow the next case's quota. The first case never logs in, hence the check.
        if (client->isLoggedIn())
            logout();
        fake->clearFaults();
        host->hideCurrent();
    }
}

TEST_F(ServerBackedPageTest, EventsAfterThePageWasDestroyedRunNoSlot) {
    host->show(quota);
    // The page is destroyed while it is the one shown, and before the login, so the events that
    // follow find neither page.
    quota->Destroy();
    bookings->Destroy();
    katest::processEvents();
    // The pointers would dangle from here on.
    quota = nullptr;
    bookings = nullptr;
    login();
    // Waiting for the event makes sure that it was really sent after the pages were gone;
    // otherwise the test would pass without having tried anything.
    ASSERT_TRUE(katest::waitFor([this] { return events->count(RynEvent::QUOTA_CHANGED) >= 1; }));
    // Under AddressSanitizer a slot of a destroyed page would be a use after free.
    logout();
}

} // namespace
