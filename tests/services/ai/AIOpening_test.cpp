// The opening of an AI request on its workers, against the in-process fake holding the opening's
// requests: the event loop goes on meanwhile, a cancel ends the opening's requests and leaves no
// socket, the end of the login drops what the opening brought, and the query and dialog clients
// follow the opening with their own state.
#include "AIClientFixture.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "files/CryptUtils.h"
#include "services/ServiceSession.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AIStreamingClient.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using aitest::kRequest;
using katest::pumpUntil;
using Outcome = AIStreamingClient::OpenOutcome;

const std::string kQueryRoute = "aiQueryWebSocket";
const std::string kDialogRoute = "aiDialogWebSocket";
/// How long the fake holds a request; every wait on the opening's end stays well below it, so
/// that only a stop can have ended it.
constexpr int kHoldMs = 20000;
constexpr int kWithinHoldMs = 8000;

kafake::FaultRule held(const std::string& route) {
    kafake::FaultRule rule;
    rule.route = route;
    rule.nth = 1;
    rule.fault.delay = std::chrono::milliseconds(kHoldMs);
    return rule;
}

/// The e-mail of the Basic credentials a request carried ("" without any).
std::string basicUser(const kafake::RecordedRequest& request) {
    const auto value = request.header("Authorization");
    if (!value || value->rfind("Basic ", 0) != 0)
        return {};
    const std::string plain = CryptUtils::decodeBase64(value->substr(6));
    return plain.substr(0, plain.find(':'));
}

class AIOpeningTest : public aitest::AIClientFixture {
protected:
    void TearDown() override {
        // Every worker joined before the fake and the clients go.
        if (client_) {
            EXPECT_TRUE(pumpUntil([&] { return client_->openingWorkers() == 0; }, kWithinHoldMs));
        }
        AIClientFixture::TearDown();
    }
    /// Whether every connection the fake accepted has been closed.
    bool noSocketOpen() const {
        for (const auto& record : fake_->connections())
            if (!record.closed)
                return false;
        return true;
    }
    /// Whether the fake holds the faulted request of the route (recorded before its pause).
    bool holding(const std::string& route) const {
        for (const auto& request : fake_->requests())
            if (request.route == route && request.faulted)
                return true;
        return false;
    }
    /// The upgrades the fake answered on a route.
    std::vector<kafake::RecordedRequest> upgrades(const std::string& route) const {
        std::vector<kafake::RecordedRequest> out;
        for (const auto& request : fake_->requests())
            if (request.route == route)
                out.push_back(request);
        return out;
    }
};

// The fake holds the upgrade: the event loop keeps running events while the opening waits, a
// request sent meanwhile waits with it, and both go on once the fake answers.
TEST_F(AIOpeningTest, AnOpeningHeldByTheServiceLeavesTheEventLoopRunning) {
    auto rule = held(kQueryRoute);
    rule.fault.delay = std::chrono::milliseconds(1500);
    fake_->addFault(rule);
    auto text = listedText(u"T");
    std::optional<Outcome> outcome;
    ASSERT_TRUE(client_->open(text, openStep(), [&](Outcome ended) { outcome = ended; }));
    EXPECT_TRUE(client_->isOpening(text));
    // A second opening of the same document is refused while this one runs.
    EXPECT_FALSE(client_->open(text, openStep(), [](Outcome) { ADD_FAILURE(); }));
    client_->send(text, kRequest, openStep());

    // Events queued after the opening began run while it is still held.
    wxEvtHandler handler;
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        handler.CallAfter([&ran] { ++ran; });
    ASSERT_TRUE(pumpUntil([&] { return ran == 3; }));
    EXPECT_TRUE(client_->isOpening(text));
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(fake_->streamRequests().empty());

    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, Outcome::OPENED);
    EXPECT_FALSE(client_->isOpening(text));
    ASSERT_TRUE(client_->connectionOf(text));
    ASSERT_TRUE(pumpUntil([&] { return fake_->streamRequests().size() == 1; }));
    EXPECT_EQ(fake_->streamRequests()[0].text, kRequest);
    EXPECT_EQ(opened_, 1);
}

// A cancel while the fake holds one of the opening's requests: the opening is over at once, its
// continuation never runs, its worker ends long before the hold would have, and no socket stays
// open at the fake.
TEST_F(AIOpeningTest, ACancelDuringTheOpeningEndsItAndLeavesNoSocket) {
    const struct {
        const char* name;
        std::string route;
    } rows[] = {
        {"the servers' probe held", "root"},
        {"the upgrade held", kQueryRoute},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        fake_->addFault(held(row.route));
        auto text = listedText(u"T");
        bool ran = false;
        ASSERT_TRUE(client_->open(text, openStep(), [&](Outcome) { ran = true; }));
        ASSERT_TRUE(pumpUntil([&] { return holding(row.route); }, kWithinHoldMs));
        EXPECT_TRUE(client_->cancelOpening(text));
        EXPECT_FALSE(client_->isOpening(text));
        EXPECT_FALSE(client_->cancelOpening(text));
        ASSERT_TRUE(pumpUntil([&] { return client_->openingWorkers() == 0; }, kWithinHoldMs));
        katest::pumpPending();
        EXPECT_FALSE(ran);
        EXPECT_FALSE(client_->connectionOf(text));
        EXPECT_TRUE(pumpUntil([&] { return noSocketOpen(); }, kWithinHoldMs));
        EXPECT_EQ(upgrades(kQueryRoute).size(), row.route == kQueryRoute ? 1u : 0u);
        EXPECT_TRUE(fake_->streamRequests().empty());
    }
}

// The login ends while the fake holds the upgrade (on the GUI thread, or on another thread):
// the opening ends as dropped, nothing of it stays open, and the next opening, under the second
// account's login, carries that account.
TEST_F(AIOpeningTest, TheEndOfTheLoginDuringTheOpeningDropsIt) {
    const struct {
        const char* name;
        bool offGuiThread;
    } rows[] = {{"on the GUI thread", false}, {"on another thread", true}};
    kafake::Account second;
    second.email = "second@example.test";
    second.password = "Second-pass-1";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        fake_->addAccount(second);
        fake_->addFault(held(kQueryRoute));
        auto text = listedText(u"T");
        std::vector<Outcome> outcomes;
        ASSERT_TRUE(client_->open(text, openStep(), [&](Outcome o) { outcomes.push_back(o); }));
        client_->send(text, kRequest, openStep());
        ASSERT_TRUE(pumpUntil([&] { return holding(kQueryRoute); }, kWithinHoldMs));

        credentials_.user = Credentials(second.email, SecretValue(second.password));
        if (row.offGuiThread)
            std::thread([] { ServiceSession::getInstance().end(); }).join();
        else
            ServiceSession::getInstance().end();
        ASSERT_TRUE(pumpUntil([&] { return !outcomes.empty(); }, kWithinHoldMs));
        EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::DROPPED}));
        EXPECT_FALSE(client_->isOpening(text));
        EXPECT_FALSE(client_->connectionOf(text));
        ASSERT_TRUE(pumpUntil([&] { return client_->openingWorkers() == 0; }, kWithinHoldMs));
        EXPECT_TRUE(pumpUntil([&] { return noSocketOpen(); }, kWithinHoldMs));
        EXPECT_TRUE(fake_->streamRequests().empty());

        // The second account's request goes over a socket of its own.
        fake_->clearFaults();
        fake_->clearRecorder();
        client_->send(text, kRequest, openStep());
        ASSERT_TRUE(pumpUntil([&] { return !fake_->streamRequests().empty(); }));
        const auto answered = upgrades(kQueryRoute);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(basicUser(answered.front()), second.email);
        EXPECT_EQ(outcomes.size(), 1u);
    }
}

// The fake holds the upgrade past the opening's deadline: the opening fails at that deadline,
// long before the hold ends, and the user is told of a failed connection; no socket stays open.
TEST_F(AIOpeningTest, AnUpgradeHeldPastTheDeadlineFailsAsAConnectionError) {
    start({});
    fake_->addFault(held(kQueryRoute));
    auto text = listedText(u"T");
    std::optional<Outcome> outcome;
    const auto shortDeadline = [this](const std::shared_ptr<KaWebSocketClient>& client) {
        client->setTimeoutForTests(std::chrono::milliseconds(600));
        openStep()(client);
    };
    ASSERT_TRUE(client_->open(text, shortDeadline, [&](Outcome ended) { outcome = ended; }));
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }, kWithinHoldMs));
    EXPECT_EQ(*outcome, Outcome::FAILED);
    EXPECT_TRUE(holding(kQueryRoute));
    ASSERT_EQ(support_->reports.size(), 1u);
    ASSERT_TRUE(support_->reports.front().error);
    EXPECT_TRUE(support_->reports.front().error->hasReason(KaErrorReason::WS_CONNECT_FAILED))
        << Converter::kastr2str(support_->reports.front().error->getMessage());
    EXPECT_FALSE(client_->connectionOf(text));
    EXPECT_TRUE(pumpUntil([&] { return noSocketOpen(); }, kWithinHoldMs));
    EXPECT_TRUE(fake_->streamRequests().empty());
}

class AIQueryOpeningTest : public AIOpeningTest {
protected:
    using Event = KaAIQueryClientEvent;
    using Log = aitest::ClientEventLog<Event, AIQueryClient::EventHub>;

    void SetUp() override {
        AIOpeningTest::SetUp();
        fake_->setLlms({model(7, "Sage", "IMPULSE", 1)});
        query_ = std::make_unique<AIQueryClient>(client_.get(), services());
        log_ = std::make_unique<Log>(query_->getEventHub(), 5);
    }
    void TearDown() override {
        if (query_) {
            EXPECT_TRUE(pumpUntil([&] { return query_->listWorkers() == 0; }, kWithinHoldMs));
        }
        log_.reset();
        query_.reset();
        AIOpeningTest::TearDown();
    }
    std::vector<int> values() const { return log_->values(); }

    std::unique_ptr<AIQueryClient> query_;
    std::unique_ptr<Log> log_;
};

constexpr int Q_STARTED = static_cast<int>(KaAIQueryClientEvent::REQUEST_STARTED);
constexpr int Q_FINISHED = static_cast<int>(KaAIQueryClientEvent::REQUEST_FINISHED);
constexpr int Q_CANCELLED = static_cast<int>(KaAIQueryClientEvent::REQUEST_CANCELLED);

// A query opens while the fake holds the model list or the upgrade; a cancel or the end of the
// login then ends it with REQUEST_CANCELLED, nothing is sent, no socket stays open and the
// document takes the next query.
TEST_F(AIQueryOpeningTest, AQueryOpeningIsCancelledOrDroppedWithItsLogin) {
    const struct {
        const char* name;
        std::string route;
        bool loginEnds;
    } rows[] = {
        {"the list held, cancelled", "llms", false},
        {"the upgrade held, cancelled", kQueryRoute, false},
        {"the list held, the login ends", "llms", true},
        {"the upgrade held, the login ends", kQueryRoute, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        fake_->addFault(held(row.route));
        auto impulse = listedText(u"Impulse", u"Keep.");
        ASSERT_TRUE(query_->sendQuery(impulse, u"Hello", false));
        EXPECT_TRUE(query_->isOpening(impulse));
        EXPECT_EQ(query_->pendingQuery(impulse), nullptr);
        // Busy while it opens.
        EXPECT_FALSE(query_->sendQuery(impulse, u"Again", false));
        ASSERT_TRUE(pumpUntil([&] { return holding(row.route); }, kWithinHoldMs));
        if (row.loginEnds)
            ServiceSession::getInstance().end();
        else
            query_->cancelQuery(impulse);
        ASSERT_TRUE(pumpUntil([&] { return !log_->events.empty(); }, kWithinHoldMs));
        EXPECT_EQ(values(), (std::vector<int>{Q_CANCELLED}));
        EXPECT_FALSE(query_->isOpening(impulse));
        ASSERT_TRUE(
            pumpUntil([&] { return query_->listWorkers() == 0 && client_->openingWorkers() == 0; },
                      kWithinHoldMs));
        EXPECT_TRUE(pumpUntil([&] { return noSocketOpen(); }, kWithinHoldMs));
        katest::pumpPending();
        EXPECT_EQ(values(), (std::vector<int>{Q_CANCELLED}));
        EXPECT_TRUE(fake_->streamRequests().empty());
        EXPECT_EQ(impulse->getContent(), u"Keep.");

        fake_->clearFaults();
        fake_->addStreamScript(kQueryRoute,
                               {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":7})"),
                                send("Fine."), send(aitest::kEnd)});
        ASSERT_TRUE(query_->sendQuery(impulse, u"Now", false));
        ASSERT_TRUE(pumpUntil([&] { return values().back() == Q_FINISHED; }));
        EXPECT_EQ(
            values(),
            (std::vector<int>{Q_CANCELLED, Q_STARTED,
                              static_cast<int>(KaAIQueryClientEvent::BEGIN_RESPONSE), Q_FINISHED}));
        EXPECT_EQ(impulse->getContent(), u"Keep.Sage: Fine.");
    }
}

// A document deleted while its query opens: the query ends without an event, nothing is written
// or sent, and no socket stays open.
TEST_F(AIQueryOpeningTest, ADocumentDeletedWhileItsQueryOpensEndsTheQuerySilently) {
    for (const std::string route : {"llms", kQueryRoute.c_str()}) {
        SCOPED_TRACE(route);
        TearDown();
        SetUp();
        fake_->addFault(held(route));
        auto impulse = listedText(u"Impulse", u"Keep.");
        ASSERT_TRUE(query_->sendQuery(impulse, u"Hello", false));
        ASSERT_TRUE(pumpUntil([&] { return holding(route); }, kWithinHoldMs));
        Command::fireAndForget(DocumentCommand::createDeleteDocumentCommand(impulse));
        EXPECT_FALSE(query_->isOpening(impulse));
        EXPECT_FALSE(client_->isOpening(impulse));
        ASSERT_TRUE(
            pumpUntil([&] { return query_->listWorkers() == 0 && client_->openingWorkers() == 0; },
                      kWithinHoldMs));
        EXPECT_TRUE(pumpUntil([&] { return noSocketOpen(); }, kWithinHoldMs));
        katest::pumpPending();
        EXPECT_TRUE(log_->events.empty());
        EXPECT_FALSE(client_->hasEntry(impulse));
        EXPECT_TRUE(fake_->streamRequests().empty());
    }
}

class AIDialogOpeningTest : public AIOpeningTest {
protected:
    using Event = KaAIDlgClientEvent;
    using Log = aitest::ClientEventLog<Event, AIDialogClient::EventHub>;

    void SetUp() override {
        AIOpeningTest::SetUp();
        fake_->setLlms({model(1, "Alpha", "DIALOG", 1)});
        dialogs_ = std::make_unique<AIDialogClient>(client_.get(), services());
        log_ = std::make_unique<Log>(dialogs_->getEventHub(), 6);
        dialog_ = AIDialogRegistry::create(u"Dialog", project);
        dialog_->setSpeakerName(u"Ann");
    }
    void TearDown() override {
        if (dialogs_) {
            EXPECT_TRUE(pumpUntil([&] { return dialogs_->listWorkers() == 0; }, kWithinHoldMs));
        }
        log_.reset();
        dialogs_.reset();
        dialog_.reset();
        AIOpeningTest::TearDown();
    }

    std::unique_ptr<AIDialogClient> dialogs_;
    std::unique_ptr<Log> log_;
    std::shared_ptr<AIDialog> dialog_;
};

constexpr int D_STARTED = static_cast<int>(KaAIDlgClientEvent::SEQUENCE_STARTED);
constexpr int D_CANCELLED = static_cast<int>(KaAIDlgClientEvent::SEQUENCE_CANCELLED);
constexpr int D_FINISHED = static_cast<int>(KaAIDlgClientEvent::REQUEST_FINISHED);

// The dialog's id is created by the opening's worker and written on the GUI thread once the
// opening has ended; a cancel or the end of the login while the fake holds the list or the
// upgrade ends the sequence, writes nothing into the dialog and leaves no socket.
TEST_F(AIDialogOpeningTest, TheDialogsOpeningWritesItsIdOnceItHasEndedAndEndsWithACancel) {
    const struct {
        const char* name;
        std::string route; // empty: nothing held
        bool loginEnds;
    } rows[] = {
        {"nothing held", "", false},
        {"the list held, cancelled", "llms", false},
        {"the upgrade held, cancelled", kDialogRoute, false},
        {"the upgrade held, the login ends", kDialogRoute, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        if (!row.route.empty())
            fake_->addFault(held(row.route));
        fake_->addStreamScript(kDialogRoute,
                               {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":1})"),
                                send("Yes."), send(aitest::kEnd)});
        dialogs_->startSequence(dialog_, u"Ready?");
        EXPECT_TRUE(dialogs_->isDialogBusy(dialog_));
        EXPECT_TRUE(dialog_->getDlgId().empty()); // nothing written before the opening ended
        if (row.route.empty()) {
            ASSERT_TRUE(pumpUntil(
                [&] { return !log_->events.empty() && log_->values().back() == D_FINISHED; }));
            EXPECT_EQ(dialog_->getDlgId(), "dlg-1");
            const auto texts = requestTexts(kDialogRoute);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(jq(texts[0], ".dialogId"), "dlg-1\n");
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return holding(row.route); }, kWithinHoldMs));
        if (row.loginEnds)
            ServiceSession::getInstance().end();
        else
            dialogs_->cancelSequence(dialog_);
        ASSERT_TRUE(pumpUntil([&] { return !dialogs_->isDialogBusy(dialog_); }, kWithinHoldMs));
        ASSERT_TRUE(pumpUntil([&] { return !log_->events.empty(); }, kWithinHoldMs));
        ASSERT_TRUE(pumpUntil(
            [&] { return dialogs_->listWorkers() == 0 && client_->openingWorkers() == 0; },
            kWithinHoldMs));
        EXPECT_TRUE(pumpUntil([&] { return noSocketOpen(); }, kWithinHoldMs));
        katest::pumpPending();
        const std::vector<int> expected = row.route == "llms"
                                              ? std::vector<int>{D_CANCELLED}
                                              : std::vector<int>{D_STARTED, D_CANCELLED};
        EXPECT_EQ(log_->values(), expected);
        EXPECT_EQ(dialog_->getDialogText()->getContent(), u"");
        EXPECT_TRUE(fake_->streamRequests().empty());
        // A login's end drops the id the first account's opening created.
        if (row.loginEnds) {
            EXPECT_TRUE(dialog_->getDlgId().empty());
        }
    }
}

} // namespace
