// The streaming client against the in-process fake online service: one connection per document,
// the open step's failures and the transport's errors.
#include "services/ai/AIStreamingClient.h"

#include "AIFakeFixture.h"
#include "commands/DocumentCommand.h"
#include "common/event_pump.h"
#include "common/thread_count.h"
#include "files/CryptUtils.h"
#include "services/ServiceSession.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using aitest::kEmail;
using aitest::kRequest;
using katest::pumpUntil;

/// What the streaming client's subscribers saw, on the event loop's thread.
struct Events {
    // Each slot gets this object's address, so an Events must stay where it was built while the
    // client can still emit; the fixture holds it through a unique_ptr.
    explicit Events(AIStreamingClient& client) {
        held += client.connect(AIStreamingClientEvent::ERROR_RESPONSE, &Events::onError, this);
        held += client.connect(AIStreamingClientEvent::MESSAGE_SENT, &Events::onSent, this);
        held +=
            client.connect(AIStreamingClientEvent::RAW_MESSAGE_RECEIVED, &Events::onMessage, this);
    }
    SlotResult onError(AIStreamingClientEventData data) {
        // Keeps the whole event data, so a test can read the error and compare the document long
        // after the slot has returned.
        errors.push_back(data);
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onSent(AIStreamingClientEventData data) {
        // The raw pointer serves for identity alone: tests compare it with text.get() and hold the
        // document themselves.
        sent.push_back(data.document.get());
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onMessage(AIStreamingClientEventData data) {
        messages.push_back({data.document.get(), data.message});
        return SlotResult::NEXT_SLOT;
    }
    /// Messages of one document.
    std::vector<std::string> of(const Document* document) const {
        // Arrival order within the document is kept: from (A, x), (B, y), (A, z) the result for A
        // is x, z.
        std::vector<std::string> out;
        for (const auto& [d, text] : messages)
            if (d == document)
                out.push_back(text);
        return out;
    }

    std::vector<AIStreamingClientEventData> errors;
    std::vector<Document*> sent;
    std::vector<std::pair<Document*, std::string>> messages;
    // Declared last and so destroyed first, while the vectors the slots write to still exist.
    ScopedConnections held;
};

class AIStreamingClientTest : public aitest::AIFakeFixture {
protected:
    void SetUp() override {
        AIFakeFixture::SetUp();
        // The client gets the address of credentials_, not a user: a test that resets or replaces
        // credentials_.user changes what the next send finds. The callback counts into
        // connectivityLost_ and so needs the fixture alive.
        client_ =
            std::make_unique<AIStreamingClient>(&credentials_, [this] { ++connectivityLost_; });
        events_ = std::make_unique<Events>(*client_);
    }
    void TearDown() override {
        // Reverse order of SetUp: the subscriber goes before the client it is connected to, and
        // both before the base fixture's members.
        // DestroyedWithEventsQueuedEmitsNoneAndLeavesNoThread resets the client itself, so there
        // the subscriber outlives it.
        events_.reset();
        client_.reset();
        AIFakeFixture::TearDown();
    }

    /// BEGIN_OF_STREAM, one chunk and END_OF_STREAM per answered request.
    bool answered(const Document* document, std::size_t requests) const {
        // Counts messages since the list was last cleared, so the second answer on an uncleared
        // list needs requests = 2, that is 6 messages. It fits answers of one chunk: with more
        // chunks the count is reached before the end message.
        return events_->of(document).size() >= 3 * requests;
    }

    std::unique_ptr<AIStreamingClient> client_;
    std::unique_ptr<Events> events_;
    int connectivityLost_ = 0;
};

// Both sends pass an open step, yet opened_ stays at 1: with a connection at hand the second send
// does not open another.
TEST_F(AIStreamingClientTest, TwoRequestsForOneDocumentShareOneConnection) {
    auto text = listedText(u"T", u"Question");
    client_->send(text, kRequest, openStep());
    // The whole first answer is awaited, so the second send meets an open connection and not one
    // that is still opening.
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 1); }));
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 2); }));

    EXPECT_EQ(opened_, 1);
    EXPECT_EQ(streamConnections().size(), 1u);
    EXPECT_EQ(fake_->streamRequests().size(), 2u);
    EXPECT_EQ(fake_->streamRequests()[0].text, kRequest);
    EXPECT_EQ(events_->sent, (std::vector<Document*>{text.get(), text.get()}));
    const auto messages = events_->of(text.get());
    // Two answers of three messages: index 0 is the first begin and index 2 the first end. The
    // text is the raw JSON, not yet parsed by a message handler.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0], R"({"responseCode":"BEGIN_OF_STREAM","llmId":4})");
    EXPECT_NE(messages[2].find("END_OF_STREAM"), std::string::npos);
    EXPECT_TRUE(events_->errors.empty());
}

// Dropping a connection and forgetting a document are two things: the drop leaves the entry, and
// the next send fills it with a new connection.
TEST_F(AIStreamingClientTest, AfterADropTheNextRequestOpensANewConnection) {
    auto text = listedText(u"T");
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 1); }));
    // Read while there is exactly one connection; the finished answer guarantees that the set is
    // not empty.
    const std::uint64_t first = *streamConnections().begin();

    // What a cancel and every time-out do.
    EXPECT_TRUE(client_->invalidateWebSocketClient(text));
    EXPECT_TRUE(client_->hasEntry(text));
    EXPECT_FALSE(client_->connectionOf(text));
    // The client lets go of the connection at once, but the fake sees the close a little later, so
    // this has to be awaited.
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(first); }));

    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 2); }));
    EXPECT_EQ(opened_, 2);
    // The closed connection is still counted here, hence 2 and not 1.
    EXPECT_EQ(streamConnections().size(), 2u);
    // A document that was never sent has nothing to drop, which the return value tells.
    EXPECT_FALSE(client_->invalidateWebSocketClient(listedText(u"Other")));
}

// The missing user is found before any network traffic: the open step is not counted and the fake
// records no request, yet the document gets its entry.
TEST_F(AIStreamingClientTest, WithoutAUserNothingIsSentAndTheErrorAsksForALogin) {
    credentials_.user.reset();
    auto text = listedText(u"T");
    client_->send(text, kRequest, openStep());
    EXPECT_TRUE(events_->errors.empty()); // posted, never inside send
    ASSERT_TRUE(pumpUntil([&] { return !events_->errors.empty(); }));
    ASSERT_EQ(events_->errors.size(), 1u);
    // Refers into the recorded event, so it holds as long as errors is not changed.
    const auto& error = *events_->errors[0].error;
    EXPECT_EQ(error.getMessage(), u"AI needs login");
    EXPECT_EQ(error.getReason(), KaErrorReason::KACE00);
    EXPECT_EQ(events_->errors[0].document, text);
    EXPECT_TRUE(client_->hasEntry(text));
    EXPECT_FALSE(client_->connectionOf(text));
    EXPECT_EQ(opened_, 0);
    EXPECT_TRUE(fake_->requests().empty());
}

// Two documents have a connection each; after the first is deleted, the second must go on with its
// own.
TEST_F(AIStreamingClientTest, DeletingADocumentClosesOnlyItsConnection) {
    auto first = listedText(u"A");
    auto second = listedText(u"B");
    // One after the other: the first document's request is the first the fake records.
    client_->send(first, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(first.get(), 1); }));
    client_->send(second, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(second.get(), 1); }));
    ASSERT_EQ(streamConnections().size(), 2u);
    const std::uint64_t firstConnection = fake_->streamRequests()[0].connection;

    Command::fireAndForget(DocumentCommand::createDeleteDocumentCommand(first));
    // Checked without running the event loop in between: the entry is gone by the time the delete
    // command returns.
    EXPECT_FALSE(client_->hasEntry(first));
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(firstConnection); }));

    client_->send(second, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(second.get(), 2); }));
    // Three sends, two openings: the third send used the second document's old connection.
    EXPECT_EQ(opened_, 2);
    EXPECT_EQ(streamConnections().size(), 2u);
}

// With the listener stopped the open step cannot connect. That is told twice over: through the
// connectivity callback and as an error event for the document.
TEST_F(AIStreamingClientTest, NoServerAnsweringReportsTheLostConnectivityOnce) {
    fake_->stopListener(kafake::kHttp);
    auto text = listedText(u"T");
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return !events_->errors.empty(); }));
    EXPECT_EQ(connectivityLost_, 1);
    EXPECT_EQ(opened_, 0);
    const auto& error = *events_->errors[0].error;
    EXPECT_EQ(error.getType(), KaErrorType::RestError);
    EXPECT_TRUE(error.hasReason(KaErrorReason::KACE01));
    EXPECT_FALSE(client_->connectionOf(text));
}

// A 503 becomes an error event, while a 403 with the terms reason ends in an outcome that the
// caller of open() has to handle. In both cases the server did answer, so this is not a loss of
// connectivity.
TEST_F(AIStreamingClientTest, RefusedUpgradesBecomeErrorsOrTheTermsRefusal) {
    auto text = listedText(u"T");
    // Maintenance of the AI query service: the service's own answer, with the client that got it
    // (its clients tell the status monitor from it).
    kafake::Maintenance maintenance;
    maintenance.aiQuery = true;
    fake_->setMaintenance(maintenance);
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return !events_->errors.empty(); }));
    auto* rest = dynamic_cast<KaRestError*>(events_->errors[0].error.get());
    // rest points at the error held in events_->errors, so it is used up before the list is
    // cleared further down.
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->getStatusCode(), 503);
    EXPECT_TRUE(KaErrorUtil::isMaintenanceError(*rest));
    ASSERT_TRUE(rest->getRequestContext());
    EXPECT_TRUE(rest->getRequestContext()->client);
    EXPECT_EQ(connectivityLost_, 0);
    EXPECT_FALSE(client_->connectionOf(text));
    // Maintenance has to end first, or the next upgrade would meet the 503 instead of the 403 set
    // up below.
    fake_->setMaintenance({});

    // Terms not accepted: no event, the refusal kept for the caller until the next attempt.
    kafake::FaultRule terms;
    terms.route = "aiQueryWebSocket";
    // The rule meets the first open below; the second open goes through, which shows that a
    // refusal does not block later attempts.
    terms.nth = 1;
    terms.fault.status = 403;
    terms.fault.body = R"({"reason":"KAE15","title":"Terms","detail":"Accept the new terms"})";
    fake_->addFault(terms);
    events_->errors.clear();
    // Empty means "not ended yet", which no outcome value could say; it is reset before each
    // further open.
    std::optional<AIStreamingClient::OpenOutcome> outcome;
    const auto record = [&](AIStreamingClient::OpenOutcome ended) { outcome = ended; };
    ASSERT_TRUE(client_->open(text, openStep(), record));
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, AIStreamingClient::OpenOutcome::TERMS_REFUSED);
    const auto* info = client_->entryOf(text);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->lastError);
    EXPECT_EQ(info->lastError->getReasonStr(), u"KAE15");
    EXPECT_FALSE(info->client);
    // Runs what is still queued, so that an error event posted late would be seen by the check
    // that follows.
    katest::pumpPending();
    EXPECT_TRUE(events_->errors.empty());

    outcome.reset();
    ASSERT_TRUE(client_->open(text, openStep(), record));
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, AIStreamingClient::OpenOutcome::OPENED);
    // A successful attempt clears the refusal of the one before, so a lastError found on an entry
    // belongs to its latest attempt.
    EXPECT_FALSE(client_->entryOf(text)->lastError);
    EXPECT_TRUE(client_->entryOf(text)->client);
    // Open already: the next call ends at once.
    outcome.reset();
    ASSERT_TRUE(client_->open(text, openStep(), record));
    // No pumping before this check: with a connection open, the callback runs inside open()
    // itself.
    EXPECT_EQ(outcome, AIStreamingClient::OpenOutcome::OPENED);
}

// Whether the client object survives depends on the error: a close by the service leaves it in
// place for a reconnect, a failed receive removes it.
TEST_F(AIStreamingClientTest, TransportErrorsKeepOrDropTheConnectionByTheirReason) {
    auto text = listedText(u"T");
    // The service closes with 1008: reported, the connection object kept for the next send.
    kafake::StreamStep close;
    close.kind = kafake::StreamStep::Kind::Close;
    close.closeCode = 1008;
    close.text = "policy";
    // The script replaces the answer to one request; the send after it gets the fake's normal
    // answer again.
    fake_->addStreamScript("aiQueryWebSocket", {close});
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return !events_->errors.empty(); }));
    EXPECT_EQ(events_->errors[0].error->getReason(), KaErrorReason::WS_CLOSED_BY_ERROR);
    EXPECT_TRUE(events_->errors[0].error->isWebSocketError());
    EXPECT_TRUE(client_->connectionOf(text));

    // The next send reconnects the same client and is answered.
    events_->messages.clear();
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 1); }));
    // Still 1 although the socket was closed in between: the kept client connects again without
    // another counted opening.
    EXPECT_EQ(opened_, 1);

    // A frame over the client's limit fails the receive: dropped before the event.
    kafake::StreamStep oversize;
    oversize.kind = kafake::StreamStep::Kind::Oversize;
    // One byte past the limit, the smallest size that must fail.
    oversize.size = KaWebSocketClient::MAX_MESSAGE_SIZE + 1;
    fake_->addStreamScript("aiQueryWebSocket", {oversize});
    events_->errors.clear();
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return !events_->errors.empty(); }));
    EXPECT_EQ(events_->errors[0].error->getReason(), KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION);
    EXPECT_FALSE(client_->connectionOf(text));
}

// An answer past its size or its number of messages ends with an error and the connection
// goes; what came before the limit was delivered; the next request's answer counts anew.
TEST_F(AIStreamingClientTest, AnAnswerPastItsLimitsEndsWithAnErrorAndDropsTheConnection) {
    // Each row makes one limit tight and leaves the other out of reach, so the error can come from
    // the tight one alone: the whole answer is about 10,000 bytes in about 100 messages, far below
    // 1024 * 1024 and 65536.
    const struct {
        const char* name;
        AIStreamingClient::AnswerLimits limits;
    } rows[] = {
        {"bytes", {2000, 65536}},
        {"messages", {1024 * 1024, 10}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same client serves both rows, so the limits are replaced before each row's first
        // send; the document is new in each row.
        client_->setAnswerLimits(row.limits);
        auto text = listedText(u"T");
        kafake::StreamStep begin;
        begin.kind = kafake::StreamStep::Kind::Send;
        begin.text = R"({"responseCode":"BEGIN_OF_STREAM","llmId":4})";
        kafake::StreamStep pieces;
        pieces.kind = kafake::StreamStep::Kind::Chunks;
        pieces.text = std::string(10000, 'x');
        // 10,000 characters with a size of 100 make 100 pieces of 100 characters.
        pieces.size = 100;
        fake_->addStreamScript("aiQueryWebSocket", {begin, pieces});
        events_->errors.clear();
        events_->messages.clear();
        client_->send(text, kRequest, openStep());
        ASSERT_TRUE(pumpUntil([&] { return !events_->errors.empty(); }));
        EXPECT_EQ(events_->errors[0].error->getReason(), KaErrorReason::ANSWER_TOO_LONG);
        EXPECT_TRUE(events_->errors[0].error->isWebSocketError());
        EXPECT_EQ(events_->errors[0].error->getMessage(),
                  Converter::wxstr2kastr(uiText("AI_ANSWER_TOO_LONG")));
        EXPECT_FALSE(client_->connectionOf(text));
        // Delivers anything still queued before counting, so a message let through after the limit
        // would show up in the sums.
        katest::pumpPending();
        std::size_t bytes = 0;
        for (const std::string& message : events_->of(text.get()))
            bytes += message.size();
        // The begin message has 44 bytes. With 2000 allowed, 19 pieces make 1944 and a 20th would
        // make 2044, so at most 19 may arrive. With 10 messages allowed it is the begin and at
        // most 9 pieces.
        EXPECT_LE(bytes, row.limits.bytes);
        EXPECT_LE(events_->of(text.get()).size(), row.limits.messages);
        // The begin and at least one piece: the limit must not swallow what came before it.
        EXPECT_GE(events_->of(text.get()).size(), 2U);

        // Within the limits again: answered whole over a new connection.
        events_->messages.clear();
        client_->send(text, kRequest, openStep());
        ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 1); }));
        // Still the one error from before. The new answer has three messages, which fit under 10
        // only if the count began again.
        EXPECT_EQ(events_->errors.size(), 1U);
    }
}

// Events are posted to the event loop, so some can be waiting when the client is destroyed; they
// must not reach subscribers afterwards.
TEST_F(AIStreamingClientTest, DestroyedWithEventsQueuedEmitsNoneAndLeavesNoThread) {
    // Read after SetUp and before the first send, so what SetUp started is part of the number and
    // a connection's threads are not.
    const int threadsBefore = katest::threadCount();
    auto text = listedText(u"T");
    client_->send(text, kRequest, openStep());
    // Waits for the sending and not for the answer, so the client may be destroyed while messages
    // are still coming in.
    ASSERT_TRUE(pumpUntil([&] { return !events_->sent.empty(); }));
    credentials_.user.reset();
    auto other = listedText(u"O");
    client_->send(other, kRequest, openStep()); // an error queued
    // Proves that the error is still queued; had it been delivered already, the rest of the test
    // would show nothing.
    ASSERT_TRUE(events_->errors.empty());
    // The client goes before events_, so the subscriber is still there to record anything emitted
    // too late.
    client_.reset();
    katest::pumpPending();
    EXPECT_TRUE(events_->errors.empty());
    EXPECT_TRUE(katest::threadsBackTo(threadsBefore)) << katest::threadNames();
}

} // namespace

namespace {

/// The e-mail of the Basic credentials a request carried ("" without any).
std::string aIStreamingClientBasicUser(const kafake::RecordedRequest& request) {
    const auto value = request.header("Authorization");
    // rfind with position 0 looks at the start alone, so this is a "starts with" test; another
    // scheme counts as no credentials.
    if (!value || value->rfind("Basic ", 0) != 0)
        return {};
    const std::string plain = CryptUtils::decodeBase64(value->substr(6));
    // Basic credentials are user:password, and the first colon parts them: "a@b:x:y" gives "a@b".
    // Without a colon find gives npos and the whole text is returned.
    return plain.substr(0, plain.find(':'));
}

// A connection belongs to the login it was opened under: the end of that login (a logout, the
// next account's login) closes it at once, and the next request opens one with the new
// account's credentials.
TEST_F(AIStreamingClientTest, TheEndOfALoginClosesItsConnectionsAndTheNextCarriesTheNewAccount) {
    // The fake must know the second account before its login, or the later upgrade could not be
    // answered.
    kafake::Account second;
    second.email = "second@example.test";
    second.password = "Second-pass-1";
    fake_->addAccount(second);
    auto text = listedText(u"T", u"Question");
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 1); }));
    const std::uint64_t first = *streamConnections().begin();

    // The logout.
    ServiceSession::getInstance().end();
    credentials_.user.reset();
    // Ended on the event loop's thread, a login takes its entries along at once, entry and
    // connection both; a drop by invalidateWebSocketClient leaves the entry.
    EXPECT_FALSE(client_->hasEntry(text));
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(first); }));
    // No socket of the logged-out account stays open at the fake.
    EXPECT_TRUE(pumpUntil([&] {
        for (const auto& record : fake_->connections())
            if (!record.closed)
                return false;
        return true;
    }));

    // The second account's login, then its first request.
    credentials_.user = Credentials(second.email, SecretValue(second.password));
    // Empties the record, so the requests looked at from here on belong to the second account.
    fake_->clearRecorder();
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return !fake_->streamRequests().empty(); }));
    // The lambda is called on the spot, so upgrades is the list itself: the recorded requests that
    // opened a streaming connection, without those of other routes.
    const auto upgrades = [&] {
        std::vector<kafake::RecordedRequest> found;
        for (const auto& request : fake_->requests())
            if (request.route == "aiQueryWebSocket")
                found.push_back(request);
        return found;
    }();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(aIStreamingClientBasicUser(upgrades.front()), second.email);
    EXPECT_NE(fake_->streamRequests().front().connection, first);
}

// A login that ends on another thread is seen by the next request: the connection of the login
// before is not used again.
TEST_F(AIStreamingClientTest, ALoginEndedOnAWorkerIsSeenByTheNextRequest) {
    auto text = listedText(u"T", u"Question");
    client_->send(text, kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 1); }));
    const std::uint64_t first = *streamConnections().begin();
    // The join makes sure that the login has ended before the next line runs.
    std::thread([] { ServiceSession::getInstance().end(); }).join();
    // Unlike an end on the loop's own thread, this one leaves the connection in place for the
    // moment; the next send has to notice that its login is over.
    EXPECT_TRUE(client_->connectionOf(text));

    client_->send(text, kRequest, openStep());
    // The messages were not cleared, so two answers are expected for the document: one over each
    // connection.
    ASSERT_TRUE(pumpUntil([&] { return answered(text.get(), 2); }));
    EXPECT_EQ(opened_, 2);
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(first); }));
    EXPECT_EQ(streamConnections().size(), 2u);
}

} // namespace
