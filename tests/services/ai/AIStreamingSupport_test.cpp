// The streaming support against the in-process fake online service's scripted streams, with the
// time-outs shortened through the fake's AI settings.
#include "services/ai/AIStreamingSupport.h"

#include "AIStreamingSupportFixture.h"
#include "commands/DocumentCommand.h"
#include "common/thread_count.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "services/ai/AIWebSocketError.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using aitest::AIStreamingSupportTest;
using aitest::kBegin;
using aitest::kEnd;
using aitest::kThinking;
using katest::pumpUntil;
using Phase = AIStreamingSupport::TimeoutPhase;

TEST_F(AIStreamingSupportTest, AnAnswerStreamsIntoTheDocumentThroughThePhases) {
    // No settings are changed, so the time-outs checked below are those the fake serves by
    // default.
    start({});
    EXPECT_EQ(support_->getTimeoutForPhase(Phase::WAITING_FOR_BEGIN), 20000);
    EXPECT_EQ(support_->getTimeoutForPhase(Phase::STREAMING), 5000);
    // A value outside the enumeration gives 0 and not some other phase's time-out.
    EXPECT_EQ(support_->getTimeoutForPhase(static_cast<Phase>(9)), 0);
    auto text = listedText(u"T", u"Question ");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    // The answer is appended to what the document already held.
    EXPECT_EQ(text->getContent(), u"Question This is the fake service's answer.");
    EXPECT_EQ(support_->begun, 1);
    // IDLE is a phase of its own: the document is still watched because its connection is open.
    // After a time-out or a cancel phaseOf() gives nothing at all.
    EXPECT_EQ(support_->phaseOf(text), Phase::IDLE);
    EXPECT_TRUE(support_->reports.empty());
    EXPECT_TRUE(client_->connectionOf(text)); // kept for the next request
}

TEST_F(AIStreamingSupportTest, NoBeginWithinTheInitialTimeOutEndsTheRequest) {
    start({{"aibClientInitResponseTimeout", "300"}});
    // The begin comes after 2500 ms against a time-out of 300. The gap is that wide because the
    // watch looks about once a second, so it may notice the time-out more than a second late.
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin, 2500), send("late"), send(kEnd)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return !support_->reports.empty(); }));
    ASSERT_EQ(support_->reports.size(), 1u);
    const auto& report = support_->reports[0];
    EXPECT_EQ(report.document, text);
    EXPECT_EQ(report.error->getMessage(), u"Timeout in phase: WAITING_FOR_BEGIN");
    EXPECT_EQ(report.error->getReason(), KaErrorReason::WS_TIMEOUT);
    // Both flags were taken inside the hook: the handler's state and the connection are gone
    // before the error is reported, so a hook may start anew.
    EXPECT_FALSE(report.handlerStateLeft);
    EXPECT_FALSE(report.connectionLeft);
    EXPECT_FALSE(support_->phaseOf(text));
    const std::uint64_t connection = *streamConnections().begin();
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(connection); }));
}

TEST_F(AIStreamingSupportTest, ThinkingHasItsOwnLongerTimeOut) {
    // The silence spans at least one check of the watch.
    start({{"aibClientInitResponseTimeout", "300"}, {"aibClientStreamTimeout", "300"}});
    // After the thinking message nothing comes for 1500 ms, five times the two shortened
    // time-outs. If either of them applied while thinking, the request would end with a report.
    fake_->addStreamScript("aiQueryWebSocket",
                           {send(kThinking), send(kBegin, 1500), send("answer"), send(kEnd)});
    auto text = listedText(u"T", u"Q");
    send(text);
    // The phase is caught during the silence, before the begin moves it on.
    ASSERT_TRUE(pumpUntil([&] { return support_->phaseOf(text) == Phase::THINKING; }));
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_TRUE(support_->reports.empty());
    // A thinking message before the begin stands on a paragraph of its own; its break stays.
    EXPECT_EQ(text->getContent(), kastr(u"Q\u2029answer"));
}

// Pieces renew only the streaming phase's time-out: an answer that keeps coming, each piece well
// within that time-out, ends at its deadline with its own error; the pieces before it stay, the
// connection and the handler's state go, and no second report follows.
TEST_F(AIStreamingSupportTest, AnEndlessSlowAnswerEndsAtItsDeadline) {
    start({});
    // Set before the send. With a piece every 100 ms about 15 pieces fit into 1500 ms, and no gap
    // comes near the streaming time-out of 5000.
    support_->setAnswerDeadline(std::chrono::milliseconds(1500));
    EXPECT_EQ(support_->getAnswerDeadline(), std::chrono::milliseconds(1500));
    std::vector<kafake::StreamStep> script{send(kBegin)};
    constexpr int kPieces = 600; // a minute of pieces, ten a second
    for (int i = 0; i < kPieces; ++i)
        script.push_back(send("x", 100));
    script.push_back(send(kEnd));
    fake_->addStreamScript("aiQueryWebSocket", script);
    auto text = listedText(u"T", u"Q");
    send(text);
    // The wait is half the script's length: an answer running to its natural end would take 60
    // seconds and fail here.
    ASSERT_TRUE(pumpUntil([&] { return !support_->reports.empty(); }, 30000));
    ASSERT_EQ(support_->reports.size(), 1u);
    const auto& report = support_->reports[0];
    EXPECT_EQ(report.document, text);
    EXPECT_EQ(report.error->getReason(), KaErrorReason::ANSWER_DEADLINE_PASSED);
    EXPECT_TRUE(report.error->isWebSocketError());
    EXPECT_EQ(report.error->getMessage(),
              Converter::wxstr2kastr(uiText("AI_ANSWER_DEADLINE_PASSED")));
    EXPECT_FALSE(report.handlerStateLeft);
    EXPECT_FALSE(report.connectionLeft);
    EXPECT_FALSE(support_->phaseOf(text));
    // An answer cut off by its deadline does not count as ended, so the end hook stays silent.
    EXPECT_EQ(support_->ended, 0);
    const std::uint64_t connection = *streamConnections().begin();
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(connection); }));

    // What arrived before the deadline stayed, and nothing after it.
    katest::pumpPending();
    const kastr content = text->getContent();
    // The document began with "Q", so more than one character means that at least one piece
    // arrived; the checks below look from index 1 on.
    ASSERT_GT(content.size(), 1u);
    EXPECT_LT(content.size(), 1u + kPieces);
    EXPECT_EQ(content.find_first_not_of(u'x', 1), kastr::npos) << Converter::kastr2str(content);
    // Two checks take about two seconds, time for some 20 more pieces or a second report if the
    // request were still alive.
    ASSERT_TRUE(waitChecks(2));
    EXPECT_EQ(text->getContent(), content);
    EXPECT_EQ(support_->reports.size(), 1u);
}

// The idle time-out starts to matter once an answer has ended. It closes the connection and
// forgets the phase, but as no request was running there is nothing to report.
TEST_F(AIStreamingSupportTest, AnIdleConnectionIsClosedWithoutAnError) {
    start({{"aibClientWsIdleTimeout", "300"}});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    const std::uint64_t connection = *streamConnections().begin();
    // Nothing is sent meanwhile, so it is the watch that drops the connection.
    ASSERT_TRUE(pumpUntil([&] { return !client_->connectionOf(text); }));
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(connection); }));
    EXPECT_FALSE(support_->phaseOf(text));
    EXPECT_TRUE(support_->reports.empty());

    // The next request opens a new connection.
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 2; }));
    EXPECT_EQ(streamConnections().size(), 2u);
}

// A time-out is posted to the event loop, so a second one can be queued before the first is
// handled; it then has to find the request already ended.
TEST_F(AIStreamingSupportTest, TwoTimeOutsOfOneDocumentGiveOneReport) {
    start({});
    // The begin is held back for 3000 ms, and the default time-out is 20000, so the two posted
    // below are the only time-outs in play.
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin, 3000)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->phaseOf(text) == Phase::WAITING_FOR_BEGIN; }));
    // Both are posted without pumping in between, so both are waiting when the first is handled.
    support_->postTimeout(text.get());
    support_->postTimeout(text.get());
    ASSERT_TRUE(pumpUntil([&] { return !support_->reports.empty(); }));
    // Lets the second one run too; without this the count would be read too early.
    katest::pumpPending();
    EXPECT_EQ(support_->reports.size(), 1u);
}

TEST_F(AIStreamingSupportTest, AnErrorWithoutCodeEndsTheRequestAtOnce) {
    start({{"aibClientStreamTimeout", "300"}});
    fake_->addStreamScript("aiQueryWebSocket",
                           {send(kBegin), send("part"), send(R"({"responseCode":"API_ERROR"})")});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return !support_->reports.empty(); }));
    // The cast also checks the kind of error: one made from the service's message carries the
    // broker's code, which a plain socket error would not show.
    const auto* error = dynamic_cast<AIWebSocketError*>(support_->reports[0].error.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->getReason(), KaErrorReason::UNKNOWN);
    EXPECT_EQ(error->getMessage(), u"No message");
    EXPECT_EQ(error->getBrokerResponseCode(), BrokerResponseCode::API_ERROR);
    EXPECT_FALSE(support_->phaseOf(text));
    // Twice the stream time-out and more: no time-out follows.
    ASSERT_TRUE(waitChecks(2));
    EXPECT_EQ(support_->reports.size(), 1u);
}

TEST_F(AIStreamingSupportTest, CancelEndsTheRequestAndTheNextOneOpensANewConnection) {
    start({});
    // Meets the first request alone; the one after the cancel gets the fake's normal answer.
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin, 3000)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->phaseOf(text) == Phase::WAITING_FOR_BEGIN; }));
    support_->cancelRequest(text);
    // No pumping since the cancel: the hook, the phase, the connection and the handler's state are
    // all settled when cancelRequest() returns.
    ASSERT_EQ(support_->cancelled.size(), 1u);
    EXPECT_FALSE(support_->phaseOf(text));
    EXPECT_FALSE(client_->connectionOf(text));
    EXPECT_EQ(support_->handler().stateOf(text), nullptr);

    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_EQ(opened_, 2);
    // A cancel goes to its own hook and is not reported as an error, neither at once nor when the
    // closing is noticed.
    EXPECT_TRUE(support_->reports.empty());
}

TEST_F(AIStreamingSupportTest, RemoteSuspensionIsSuggestedOnlyByApiErrorsOfSomeReasons) {
    // Builds an error from a reason and a broker code. Both have to fit for a suspension to be
    // suggested, so the cases below vary one at a time.
    const auto socket = [](const char16_t* reason, const char16_t* broker) {
        return std::make_shared<AIWebSocketError>(u"m", reason, broker);
    };
    EXPECT_TRUE(
        AIStreamingSupport::indicatesRemoteLLMSuspension(socket(u"SERVER_ERROR", u"API_ERROR")));
    EXPECT_TRUE(
        AIStreamingSupport::indicatesRemoteLLMSuspension(socket(u"NOT_FOUND", u"API_ERROR")));
    EXPECT_TRUE(AIStreamingSupport::indicatesRemoteLLMSuspension(
        socket(u"ENGINE_OVERLOADED", u"API_ERROR")));
    EXPECT_TRUE(AIStreamingSupport::indicatesRemoteLLMSuspension(
        socket(u"SERVICE_UNAVAILABLE", u"API_ERROR")));
    // The reason fits, the broker code does not.
    EXPECT_FALSE(
        AIStreamingSupport::indicatesRemoteLLMSuspension(socket(u"SERVER_ERROR", u"BROKER_ERROR")));
    // The broker code fits, but a rate limit is not among the reasons.
    EXPECT_FALSE(AIStreamingSupport::indicatesRemoteLLMSuspension(
        socket(u"RATE_LIMIT_EXCEEDED", u"API_ERROR")));
    // The same reason in an error of another type does not count.
    EXPECT_FALSE(AIStreamingSupport::indicatesRemoteLLMSuspension(
        std::make_shared<KaRestError>(500, u"t", u"m", u"SERVER_ERROR")));
    EXPECT_FALSE(AIStreamingSupport::indicatesRemoteLLMSuspension(nullptr));
}

TEST_F(AIStreamingSupportTest, DeletingADocumentWhileItsAnswerStreamsEndsTheAnswer) {
    start({{"aibClientStreamTimeout", "2000"}});
    // The rest of the answer arrives after the deletion; the burst of pieces just before it
    // stands queued on the event loop when the document goes.
    std::vector<kafake::StreamStep> script{send(kBegin), send("first ")};
    // The first piece waits 300 ms and the other 19 follow without a pause, so the burst arrives
    // as one block after "first " has been seen.
    for (int i = 0; i < 20; ++i)
        script.push_back(send("queued ", i == 0 ? 300 : 0));
    script.push_back(send("late ", 800));
    script.push_back(send(kEnd));
    // Added twice, one script for each of the two requests.
    fake_->addStreamScript("aiQueryWebSocket", script);
    fake_->addStreamScript("aiQueryWebSocket", script);
    auto text = listedText(u"T", u"Q ");
    auto other = listedText(u"Other", u"Q ");
    send(text);
    send(other);
    // Both answers stream before the loop stops running: the other's opening ends on the loop.
    ASSERT_TRUE(pumpUntil(
        [&] { return text->getContent() == u"Q first " && other->getContent() == u"Q first "; }));
    ASSERT_EQ(support_->phaseOf(text), Phase::STREAMING);
    // Let the burst leave the fake without running the loop that would deliver it.
    const auto burstSent = [&] {
        // Counts frames the fake has sent, not ones the client delivered: 20 pieces for each of
        // two documents make 40.
        int sent = 0;
        for (const auto& frame : fake_->frames())
            sent += !frame.fromClient && frame.payload == "queued ";
        return sent >= 40;
    };
    // The wait yields and does not pump, since pumping would deliver the burst that has to stay
    // queued. The deadline keeps a failure from hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!burstSent() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(burstSent());
    const int id = text->getId();
    // The loop has not run since "Q first " was seen, so the burst is not in the content yet.
    const kastr contentAtDeletion = text->getContent();

    Command::fireAndForget(DocumentCommand::createDeleteDocumentCommand(text));
    EXPECT_FALSE(support_->phaseOf(text));
    EXPECT_EQ(support_->handler().stateOf(text), nullptr);
    EXPECT_FALSE(client_->hasEntry(text));
    // The margin covers the places the rest of the answer would have filled: 20 pieces of 7
    // characters and "late " make 145, below 200.
    const Range all(0, contentAtDeletion.size() + 200);
    auto& locks = DataLockRegistry::getInstance();
    // None of the three kinds of lock may remain on the deleted document, not even on text that
    // had yet to come.
    EXPECT_FALSE(locks.testLock(StyleRangeLock(id, all)));
    EXPECT_FALSE(locks.testLock(CodingRangeLock(id, all)));
    EXPECT_FALSE(locks.testLock(CommentRangeLock(id, all)));

    // The other document's answer goes on to its end; the deleted one got nothing more.
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }, 10000));
    // About three seconds, past the stream time-out of 2000 ms, so a watch entry left behind would
    // have produced a report by now.
    ASSERT_TRUE(waitChecks(3)); // beyond the stream time-out
    EXPECT_EQ(text->getContent(), contentAtDeletion);
    EXPECT_NE(other->getContent().find(u"late "), kastr::npos);
    EXPECT_FALSE(support_->phaseOf(text));
    EXPECT_TRUE(support_->reports.empty());
    // A deletion is neither an error nor a cancel: the answer ends without either hook.
    EXPECT_TRUE(support_->cancelled.empty());
}

TEST_F(AIStreamingSupportTest, DestructionJoinsTheWatchAtOnce) {
    // Read before start(), so the watch's thread is not yet in the number.
    const int before = katest::threadCount();
    start({});
    // One finished check proves that the watch is running and that its thread is there to be
    // joined.
    ASSERT_TRUE(waitChecks(1));
    support_.reset();
    EXPECT_TRUE(katest::threadsBackTo(before)) << katest::threadNames();
}

} // namespace
