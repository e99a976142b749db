// The streaming support against the in-process fake online service's scripted streams, with the
// time-outs shortened through the fake's AI settings.
#include "services/ai/AIStreamingSupport.h"

#include "AIStreamingSupportFixture.h"
#include "common/thread_count.h"
#include "services/ai/AIWebSocketError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using aitest::AIStreamingSupportTest;
using aitest::kBegin;
using aitest::kEnd;
using aitest::kThinking;
using katest::pumpUntil;
using Phase = AIStreamingSupport::TimeoutPhase;

TEST_F(AIStreamingSupportTest, AnAnswerStreamsIntoTheDocumentThroughThePhases) {
    start({});
    EXPECT_EQ(support_->getTimeoutForPhase(Phase::WAITING_FOR_BEGIN), 20000);
    EXPECT_EQ(support_->getTimeoutForPhase(Phase::STREAMING), 5000);
    EXPECT_EQ(support_->getTimeoutForPhase(static_cast<Phase>(9)), 0);
    auto text = listedText(u"T", u"Question ");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_EQ(text->getContent(), u"Question This is the fake service's answer.");
    EXPECT_EQ(support_->begun, 1);
    EXPECT_EQ(support_->phaseOf(text), Phase::IDLE);
    EXPECT_TRUE(support_->reports.empty());
    EXPECT_TRUE(client_->connectionOf(text)); // kept for the next request
}

TEST_F(AIStreamingSupportTest, NoBeginWithinTheInitialTimeOutEndsTheRequest) {
    start({{"aibClientInitResponseTimeout", "300"}});
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin, 2500), send("late"), send(kEnd)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return !support_->reports.empty(); }));
    ASSERT_EQ(support_->reports.size(), 1u);
    const auto& report = support_->reports[0];
    EXPECT_EQ(report.document, text);
    EXPECT_EQ(report.error->getMessage(), u"Timeout in phase: WAITING_FOR_BEGIN");
    EXPECT_EQ(report.error->getReason(), KaErrorReason::WS_TIMEOUT);
    EXPECT_FALSE(report.handlerStateLeft);
    EXPECT_FALSE(report.connectionLeft);
    EXPECT_FALSE(support_->phaseOf(text));
    const std::uint64_t connection = *streamConnections().begin();
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(connection); }));
}

TEST_F(AIStreamingSupportTest, ThinkingHasItsOwnLongerTimeOut) {
    // The silence spans at least one check of the watch.
    start({{"aibClientInitResponseTimeout", "300"}, {"aibClientStreamTimeout", "300"}});
    fake_->addStreamScript("aiQueryWebSocket",
                           {send(kThinking), send(kBegin, 1500), send("answer"), send(kEnd)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->phaseOf(text) == Phase::THINKING; }));
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_TRUE(support_->reports.empty());
    // A thinking message before the begin stands on a paragraph of its own; its break stays.
    EXPECT_EQ(text->getContent(), kastr(u"Q\u2029answer"));
}

TEST_F(AIStreamingSupportTest, AnIdleConnectionIsClosedWithoutAnError) {
    start({{"aibClientWsIdleTimeout", "300"}});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    const std::uint64_t connection = *streamConnections().begin();
    ASSERT_TRUE(pumpUntil([&] { return !client_->connectionOf(text); }));
    EXPECT_TRUE(pumpUntil([&] { return clientClosed(connection); }));
    EXPECT_FALSE(support_->phaseOf(text));
    EXPECT_TRUE(support_->reports.empty());

    // The next request opens a new connection.
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 2; }));
    EXPECT_EQ(streamConnections().size(), 2u);
}

TEST_F(AIStreamingSupportTest, TwoTimeOutsOfOneDocumentGiveOneReport) {
    start({});
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin, 3000)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->phaseOf(text) == Phase::WAITING_FOR_BEGIN; }));
    support_->postTimeout(text.get());
    support_->postTimeout(text.get());
    ASSERT_TRUE(pumpUntil([&] { return !support_->reports.empty(); }));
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
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin, 3000)});
    auto text = listedText(u"T", u"Q");
    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->phaseOf(text) == Phase::WAITING_FOR_BEGIN; }));
    support_->cancelRequest(text);
    ASSERT_EQ(support_->cancelled.size(), 1u);
    EXPECT_FALSE(support_->phaseOf(text));
    EXPECT_FALSE(client_->connectionOf(text));
    EXPECT_EQ(support_->handler().stateOf(text), nullptr);

    send(text);
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_EQ(opened_, 2);
    EXPECT_TRUE(support_->reports.empty());
}

TEST_F(AIStreamingSupportTest, RemoteSuspensionIsSuggestedOnlyByApiErrorsOfSomeReasons) {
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
    EXPECT_FALSE(
        AIStreamingSupport::indicatesRemoteLLMSuspension(socket(u"SERVER_ERROR", u"BROKER_ERROR")));
    EXPECT_FALSE(AIStreamingSupport::indicatesRemoteLLMSuspension(
        socket(u"RATE_LIMIT_EXCEEDED", u"API_ERROR")));
    EXPECT_FALSE(AIStreamingSupport::indicatesRemoteLLMSuspension(
        std::make_shared<KaRestError>(500, u"t", u"m", u"SERVER_ERROR")));
    EXPECT_FALSE(AIStreamingSupport::indicatesRemoteLLMSuspension(nullptr));
}

TEST_F(AIStreamingSupportTest, DestructionJoinsTheWatchAtOnce) {
    const int before = katest::threadCount();
    start({});
    ASSERT_TRUE(waitChecks(1));
    support_.reset();
    EXPECT_TRUE(katest::threadsBackTo(before)) << katest::threadNames();
}

} // namespace
