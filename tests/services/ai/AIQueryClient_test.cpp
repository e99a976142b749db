// The AI query client against the fake online service: impulses from a prompt or a
// conversation, the pending query of a document, the failures before and after sending, and
// the terms question.
#include "services/ai/AIQueryClient.h"

#include "AIClientFixture.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "services/ServiceSession.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIQueryClientGUIController.h"
#include "services/ai/AIRequestController.h"
#include "services/ai/AnswerRange.h"
#include "services/ai/Conversation.h"
#include "services/ai/DefaultStreamMessageHandler.h"
#include "services/ai/LLMFormat.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/SignalHub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using aitest::ClientEvent;
using aitest::kEnd;
using katest::pumpUntil;
using AIQueryClientEvent = KaAIQueryClientEvent;

// The event log stores each event as an int, so the enum values are converted once here and
// compared with ClientEvent entries as plain numbers.
constexpr int AI_QUERY_CLIENT_STARTED = static_cast<int>(AIQueryClientEvent::REQUEST_STARTED);
constexpr int AI_QUERY_CLIENT_BEGUN = static_cast<int>(AIQueryClientEvent::BEGIN_RESPONSE);
constexpr int AI_QUERY_CLIENT_FINISHED = static_cast<int>(AIQueryClientEvent::REQUEST_FINISHED);
constexpr int AI_QUERY_CLIENT_CANCELLED = static_cast<int>(AIQueryClientEvent::REQUEST_CANCELLED);
constexpr int ERROR = static_cast<int>(AIQueryClientEvent::ERROR_RESPONSE);

// Scripts, faults and recorded requests of the fake service are all looked up by this route. A
// script added under another name would not be played to the query client.
const std::string kAIQueryClientRoute = "aiQueryWebSocket";

// Gives each test a query client on top of the base fixture's streaming client, plus a log of the
// events it raises. Tests that loop over cases call TearDown and SetUp themselves to start each
// case afresh.
class AIQueryClientTest : public aitest::AIClientFixture {
protected:
    using Log = aitest::ClientEventLog<AIQueryClientEvent, AIQueryClient::EventHub>;

    // The base set-up has to run first, because fake_ and client_ are used right after it. Two
    // IMPULSE models are listed, 7 before 9, so a test can tell that the first one is chosen.
    void SetUp() override {
        AIClientFixture::SetUp();
        fake_->setLlms({model(3, "Dialogue", "DIALOG", 1), model(7, "Sage", "IMPULSE", 2),
                        model(8, "Quick", "IMPULSE_SHORT", 3), model(9, "Other", "IMPULSE", 4)});
        // The query client gets a raw pointer to client_ and does not own it, so it has to be
        // destroyed before the base fixture is torn down.
        query_ = std::make_unique<AIQueryClient>(client_.get(), services());
        log_ = std::make_unique<Log>(query_->getEventHub(), 5);
    }
    // Reverse order of SetUp: the log hangs on the query client's event hub, and the query client
    // uses the base fixture's client_.
    void TearDown() override {
        log_.reset();
        query_.reset();
        AIClientFixture::TearDown();
    }
    // First message of a scripted answer, naming the model that answers. For id 7 it is
    // {"responseCode":"BEGIN_OF_STREAM","llmId":7}, 44 bytes, a length the test of the answer
    // limits relies on.
    static std::string begin(int id) {
        return R"({"responseCode":"BEGIN_OF_STREAM","llmId":)" + std::to_string(id) + "}";
    }
    // Pumps until the log holds at least count events of this kind. The whole log is counted, not
    // just new entries, so waiting for a second finish in one test needs a count of 2 unless the
    // log was cleared in between.
    bool waitFor(int event, std::size_t count = 1) {
        return pumpUntil([&] {
            std::size_t n = 0;
            for (const auto& e : log_->events)
                n += e.event == event ? 1 : 0;
            return n >= count;
        });
    }
    /// The AI meta-information ranges of the document: (model id, start, length).
    static std::vector<std::vector<int>> aiRanges(const std::shared_ptr<Document>& document) {
        // Ranges with other kinds of meta information fail the cast and are left out, so a test
        // can compare the whole result with its expected ranges.
        std::vector<std::vector<int>> out;
        for (const auto& range : PassageRegistry::getMetaInfoRanges(document.get()))
            if (auto info = std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo()))
                out.push_back({info->getLlmId(), range->getRange().getStart(),
                               range->getRange().getLength()});
        return out;
    }

    std::unique_ptr<AIQueryClient> query_;
    std::unique_ptr<Log> log_;
};

TEST_F(AIQueryClientTest, APromptGoesToTheFirstImpulseModelAndItsAnswerLandsInTheDocument) {
    auto impulse = listedText(u"Impulse");
    // Read when the start is announced: by the time a wait for the event returns, the short
    // answer may have ended as well.
    struct AtStart {
        // The query client is borrowed, while the document is held by the same kind of pointer
        // that listedText returns.
        AIQueryClient* query;
        decltype(impulse) document;
        std::optional<bool> pending;
        // Records the state at the first start event; the optional tells "not yet seen" from
        // "seen, and no query was pending".
        SlotResult on(AIEventData) {
            if (!pending)
                pending = query->pendingQuery(document) != nullptr;
            return SlotResult::NEXT_SLOT;
        }
    } atStart{query_.get(), impulse, std::nullopt};
    // Declared after atStart, so it is destroyed first and the connection to the raw &atStart
    // pointer ends before the object does.
    ScopedConnections connections;
    connections += query_->getEventHub().connect(
        static_cast<AIQueryClientEvent>(AI_QUERY_CLIENT_STARTED), &AtStart::on, &atStart);
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7)), send("Good point."), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"What stands out?", false));
    // Queued, not raised inside the call; the model list and the connection come on workers.
    EXPECT_TRUE(log_->events.empty());
    // True from the accepted call until the start is announced, the time in which the model list
    // and the connection are fetched. No pumping has happened yet, so the check cannot race with
    // the end of the opening.
    EXPECT_TRUE(query_->isOpening(impulse));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_STARTED));
    EXPECT_FALSE(query_->isOpening(impulse));
    EXPECT_EQ(atStart.pending, std::optional<bool>(true));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED));

    // Comparing the complete log also proves that nothing else was raised, such as a second start
    // or an error.
    EXPECT_EQ(log_->events, (std::vector<ClientEvent>{{AI_QUERY_CLIENT_STARTED, 7, ""},
                                                      {AI_QUERY_CLIENT_BEGUN, 7, ""},
                                                      {AI_QUERY_CLIENT_FINISHED, 7, ""}}));
    EXPECT_EQ(impulse->getContent(), u"Sage: Good point.");
    // Model 7, start 6, length 11: the label "Sage: " takes positions 0 to 5 and stays outside the
    // range, and "Good point." is 11 characters long.
    EXPECT_EQ(aiRanges(impulse), (std::vector<std::vector<int>>{{7, 6, 11}}));
    EXPECT_EQ(query_->pendingQuery(impulse), nullptr);

    const auto texts = requestTexts(kAIQueryClientRoute);
    ASSERT_EQ(texts.size(), 1u);
    // keys_unsorted keeps the order in which the keys were written, so this pins the key order of
    // the request as well as its values. The prompt travels as a conversation with a single USER
    // contribution.
    EXPECT_EQ(jq(texts[0], "[keys_unsorted, .llmId, (.conversation | length), "
                           "(.conversation[0] | keys_unsorted, .originType, .speaker, .content)]"
                           " | tojson"),
              R"([["llmId","conversation"],7,1,["originType","speaker","content"],)"
              R"("USER","You","What stands out?"])"
              "\n");
}

TEST_F(AIQueryClientTest, AShortImpulseAndAConversationChooseTheirModelType) {
    auto first = listedText(u"First");
    auto second = listedText(u"Second");
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(8)), send("Short."), send(kEnd)});
    // The last argument asks for a short impulse, which selects model 8 of type IMPULSE_SHORT
    // although two IMPULSE models are listed as well.
    ASSERT_TRUE(query_->sendQuery(first, u"Brief?", true));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED));
    EXPECT_EQ(log_->events.front(), (ClientEvent{AI_QUERY_CLIENT_STARTED, 8, ""}));

    Conversation conversation;
    conversation.addContribution({Conversation::OriginType::INTERVIEW, u"Ann", u"I was there."});
    conversation.addContribution({Conversation::OriginType::USER, u"You", u"Comment."});
    // Added before the refused query, which sends nothing and so leaves the script for the query
    // after it. The script names model 9 although the client will choose 7, so the checks below
    // show the client's own choice.
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(9)), send("Fine."), send(kEnd)});
    // A category no impulse model has: nothing is sent.
    // The list is there: refused at once.
    EXPECT_FALSE(query_->sendQuery(second, conversation, LLMType::IMPULSE,
                                   LLMCategory::ONE_LLM_SERENDIPITY));
    // The call has already returned false, but its error event still has to be pumped before it
    // reaches the log.
    ASSERT_TRUE(waitFor(ERROR));
    // The id is 0 because no model was chosen that the error could belong to.
    EXPECT_EQ(log_->events.back(), (ClientEvent{ERROR, 0, "NO_LLMS_OF_TYPE"}));
    ASSERT_TRUE(query_->sendQuery(second, conversation, LLMType::IMPULSE));
    // The log was not cleared, so the finish of the short impulse is counted too and the second
    // one has to be awaited.
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED, 2));
    // The last three entries are the start, begin and finish of this query. The log holds 3 + 1 +
    // 3 = 7 events, so index 4 is the start that follows the error.
    EXPECT_EQ(log_->events[log_->events.size() - 3], (ClientEvent{AI_QUERY_CLIENT_STARTED, 7, ""}));
    const auto texts = requestTexts(kAIQueryClientRoute);
    // Three calls but two requests: the refused one did not reach the service.
    ASSERT_EQ(texts.size(), 2u);
    // Unlike a plain prompt, a given conversation is sent with each contribution's own origin type
    // and speaker, in the order they were added.
    EXPECT_EQ(
        jq(texts[1], "[.llmId, (.conversation[] | .originType, .speaker, .content)] | tojson"),
        R"([7,"INTERVIEW","Ann","I was there.","USER","You","Comment."])"
        "\n");
}

TEST_F(AIQueryClientTest, ASecondQueryWhileOneIsPendingIsRefused) {
    auto impulse = listedText(u"Impulse");
    // The begin message is held back for 300 ms, so the first query cannot be over when the second
    // is tried.
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7), 300), send("First."), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"One", false));
    // The refusal shows in the return value alone. The log checked below holds the three events of
    // the first query and no error.
    EXPECT_FALSE(query_->sendQuery(impulse, u"Two", false));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED));
    EXPECT_EQ(log_->values(), (std::vector<int>{AI_QUERY_CLIENT_STARTED, AI_QUERY_CLIENT_BEGUN,
                                                AI_QUERY_CLIENT_FINISHED}));
    EXPECT_EQ(impulse->getContent(), u"Sage: First.");
    ASSERT_EQ(requestTexts(kAIQueryClientRoute).size(), 1u);
    // The one request carries the first prompt, so the refused call did not replace the text of
    // the query under way.
    EXPECT_NE(requestTexts(kAIQueryClientRoute)[0].find("\"One\""), std::string::npos);

    // Done: the document takes a new query on the same connection.
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7)), send(" Again."), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"Three", false));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED, 2));
    // Still one connection after two answered queries: a finished answer leaves the document's
    // connection open, unlike an answer that the program cuts off.
    EXPECT_EQ(streamConnections().size(), 1u);
}

TEST_F(AIQueryClientTest, FailuresBeforeSendingSendNothing) {
    // One way to fail before sending. arrange prepares the fake service or the login after a fresh
    // SetUp, query makes the call, and the rest is what must have been reported by the query
    // client, the maintenance notice and the connectivity notice.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool(const std::shared_ptr<Document>&)> query;
        std::vector<ClientEvent> events;
        std::vector<std::string> maintenance;
        int connectivityLost;
    };
    // Captures this rather than the client itself, so it uses the query_ that the latest SetUp
    // created.
    const auto prompt = [this](const std::shared_ptr<Document>& document) {
        return query_->sendQuery(document, u"Hello", false);
    };
    const std::vector<Case> cases = {
        {"no model of the type",
         [this] { fake_->setLlms({model(3, "Dialogue", "DIALOG", 1)}); },
         prompt,
         {{ERROR, 0, "NO_LLMS_OF_TYPE"}},
         {},
         0},
        {"a suspended first model, the next one not tried",
         [this] {
             // Suspended and listed first. The expected error names id 7, which shows that the
             // choice fell on this model and that the usable model 9 did not take its place.
             auto slow = model(7, "Sage", "IMPULSE", 1);
             slow.suspensionStatus = "TOO_SLOW";
             fake_->setLlms({slow, model(9, "Other", "IMPULSE", 2)});
         },
         prompt,
         {{ERROR, 7, "LLM_SUSPENDED"}},
         {},
         0},
        {"no model given",
         [] {},
         [this](const std::shared_ptr<Document>& document) {
             // A null model ends in the same error as a list without a matching model, instead of
             // being dereferenced.
             return query_->sendQuery(document, nullptr, Conversation());
         },
         {{ERROR, 0, "NO_LLMS_OF_TYPE"}},
         {},
         0},
        {"maintenance while the list loads: the service client handles it",
         [this] {
             // The first flag makes loading the list fail with KAS01. The query client raises no
             // event of its own here; the code arrives in maintenance_.
             fake_->setMaintenance({true, false, false, 20});
         },
         prompt,
         {},
         {"KAS01"},
         0},
        {"no server answering",
         [this] { fake_->stopListener(kafake::kHttp); },
         prompt,
         {{ERROR, 0, "KACE01"}},
         {},
         1},
        {"the list refused",
         [this] {
             // The service answers the list request with status 500 and a JSON body, and the
             // reason in that body becomes the reason of the error event.
             kafake::FaultRule rule;
             rule.route = "llms";
             rule.fault.status = 500;
             rule.fault.body = R"({"reason":"KAE04","title":"Error","detail":"Broken"})";
             fake_->addFault(rule);
         },
         prompt,
         {{ERROR, 0, "KAE04"}},
         {},
         0},
        {"the login the list was loaded for has ended",
         [this] {
             // The order matters: the list is loaded while the login still holds, and only then
             // does the login end. This leaves a list that belongs to a login that is gone.
             models_->updateLLMs();
             credentials_.user.reset();
             ServiceSession::getInstance().end();
         },
         prompt,
         {{ERROR, 0, ""}},
         {},
         0},
        {"an unreadable list",
         [this] {
             // The reply arrives but cannot be parsed as JSON, so the client supplies its own
             // reason, RESPONSE_MALFORMED, where the case above passes on the one the service
             // sent.
             kafake::FaultRule rule;
             rule.route = "llms";
             rule.fault.notJson = true;
             fake_->addFault(rule);
         },
         prompt,
         {{ERROR, 0, "RESPONSE_MALFORMED"}},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework runs set-up and tear-down once per test, not per case. Without this
        // pair the changed model list, the stopped listener or the ended session would carry over
        // into the next case.
        TearDown();
        SetUp();
        c.arrange();
        // The document starts with text, so a label or an error written into it by mistake would
        // show in the comparison below.
        auto impulse = listedText(u"Impulse", u"Keep.");
        // Refused at once, or once the list has come.
        c.query(impulse);
        // Waits for the opening and both kinds of workers to end rather than for an event, because
        // the maintenance case raises none and would run into the time limit.
        ASSERT_TRUE(pumpUntil([&] {
            return !query_->isOpening(impulse) && query_->listWorkers() == 0 &&
                   client_->openingWorkers() == 0;
        }));
        // Delivers what the workers queued last. Without it, an event could be missing from the
        // log or a surplus one could go unnoticed.
        katest::pumpPending();
        EXPECT_EQ(log_->events, c.events);
        EXPECT_EQ(maintenance_, c.maintenance);
        EXPECT_EQ(connectivityLost_, c.connectivityLost);
        EXPECT_EQ(impulse->getContent(), u"Keep.");
        EXPECT_EQ(query_->pendingQuery(impulse), nullptr);
        EXPECT_TRUE(fake_->streamRequests().empty());
        // The empty check protects the access to the first entry, since the maintenance case logs
        // nothing. The message names the suspended model, so the error must carry its name as well
        // as its id.
        if (!log_->data.empty() && log_->events[0].reason == "LLM_SUSPENDED") {
            EXPECT_EQ(log_->data[0].error->getMessage(), u"[Unfortunately, Sage did not respond]");
        }
    }
}

TEST_F(AIQueryClientTest, FailuresAfterSendingEndThePendingQuery) {
    auto impulse = listedText(u"Impulse");
    // An error of the broker while the answer streams.
    fake_->addStreamScript(kAIQueryClientRoute,
                           {send(begin(7)), send("Half"),
                            send(R"({"responseCode":"API_ERROR","errorCode":"RATE_LIMIT_EXCEEDED",)"
                                 R"("errorMessage":"Slow down"})")});
    ASSERT_TRUE(query_->sendQuery(impulse, u"One", false));
    ASSERT_TRUE(waitFor(ERROR));
    // The begin event was raised, so this error carries model id 7, and the broker's errorCode
    // becomes its reason. No finish event may follow it.
    EXPECT_EQ(log_->events, (std::vector<ClientEvent>{{AI_QUERY_CLIENT_STARTED, 7, ""},
                                                      {AI_QUERY_CLIENT_BEGUN, 7, ""},
                                                      {ERROR, 7, "RATE_LIMIT_EXCEEDED"}}));
    EXPECT_EQ(query_->pendingQuery(impulse), nullptr);
    // What arrived of the answer stays, marked as the model's.
    EXPECT_EQ(impulse->getContent(), u"Sage: Half");
    // The 4 characters of "Half" from position 6, after the label: a partial answer is marked just
    // like a complete one.
    EXPECT_EQ(aiRanges(impulse), (std::vector<std::vector<int>>{{7, 6, 4}}));

    // A streaming error of a document without a pending query raises nothing, a REST error
    // (the socket refused for maintenance) does and tells the status monitor.
    log_->events.clear();
    // The second flag refuses the socket while the model list still loads, so the failure comes at
    // the connection and not at the choice of the model. The last value is the retry time expected
    // below.
    fake_->setMaintenance({false, true, false, 30});
    auto other = listedText(u"Other");
    // The query opens; the refusal comes once the opening has ended.
    EXPECT_TRUE(query_->sendQuery(other, u"Two", false));
    ASSERT_TRUE(waitFor(ERROR));
    EXPECT_FALSE(query_->isOpening(other));
    // No start event comes before the error, because the query was not sent.
    EXPECT_EQ(log_->events, (std::vector<ClientEvent>{{ERROR, 0, "KAS01"}}));
    EXPECT_EQ(unavailable_, (std::vector<std::string>{"KAS01"}));
    EXPECT_EQ(unavailableRetry_, 30);
}

// An answer the program ends itself (more text or more pieces than it accepts, still streaming
// at its deadline): what arrived stays in the document as the model's answer, followed by the
// program's text for that end; the query is over and its connection closed.
TEST_F(AIQueryClientTest, AnAnswerTheProgramEndsKeepsWhatArrivedAndSaysWhy) {
    // What the program runs beside the client: the errors written into the document, and the
    // tracking of running requests (with a dialog client on its own connections).
    AIQueryClientGUIController errors(*query_);
    // The dialog client gets a streaming client of its own, so the limits set on client_ below do
    // not touch it. These objects refer to one another and rely on being destroyed in reverse
    // order.
    AIStreamingClient dialogSockets(&credentials_, [] {});
    AIDialogClient dialogs(&dialogSockets, services());
    AIRequestController tracking(*query_, dialogs);
    const std::string piece = "abcdefghij";
    // The default limits. Each limit case changes one of the two and takes the other from here, so
    // it is clear which limit ended the answer.
    const AIStreamingClient::AnswerLimits open;
    // Each case must end the answer through a different bound: the bytes, the number of messages,
    // or the time. says is the key of the user interface text that must follow the answer.
    const struct {
        const char* name;
        AIStreamingClient::AnswerLimits limits;
        std::chrono::milliseconds deadline;
        int delayMs;
        const char* says;
        /// The whole pieces that arrive (BEGIN_OF_STREAM counts towards the limits); 0: some.
        std::size_t pieces;
    } cases[] = {
        {"too much text",
         {3000, open.messages},
         AIStreamingSupport::DEFAULT_ANSWER_DEADLINE,
         0,
         "AI_ANSWER_TOO_LONG",
         (3000 - begin(7).size()) / piece.size()},
        {"too many pieces",
         {open.bytes, 20},
         AIStreamingSupport::DEFAULT_ANSWER_DEADLINE,
         0,
         "AI_ANSWER_TOO_LONG",
         19},
        {"past its deadline", open, std::chrono::milliseconds(1500), 100,
         "AI_ANSWER_DEADLINE_PASSED", 0},
    };
    // Enough for every bound to be hit before the end marker: 600 pieces are 6000 bytes against
    // 3000, 601 messages against 20, and at 100 ms each about 60 seconds against 1.5.
    constexpr std::size_t kPieces = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The client is shared by all cases of this test, so limits and deadline are set anew each
        // time; otherwise those of the case before would still apply.
        client_->setAnswerLimits(c.limits);
        query_->setAnswerDeadline(c.deadline);
        std::vector<kafake::StreamStep> script{send(begin(7))};
        for (std::size_t i = 0; i < kPieces; ++i)
            script.push_back(send(piece, c.delayMs));
        script.push_back(send(kEnd));
        fake_->addStreamScript(kAIQueryClientRoute, script);
        auto impulse = listedText(u"Impulse");
        // Cleared for each case, because the wait below stops at any error in the log and would
        // otherwise be satisfied by the one of the case before.
        log_->events.clear();
        ASSERT_TRUE(query_->sendQuery(impulse, u"Go on", false));
        // The same search as waitFor, but with a time limit of 30 seconds of its own for these
        // long scripts.
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const auto& e : log_->events)
                    if (e.event == ERROR)
                        return true;
                return false;
            },
            30000));
        // Lets the other listeners catch up, since the text of the error and the tracking of
        // requests are checked next.
        katest::pumpPending();

        const kastr content = impulse->getContent();
        // The program's text follows the answer inline, after a blank.
        const kastr says = u" " + Converter::wxstr2kastr(uiText(c.says));
        // Longer than the leading blank alone; with an empty text the comparison of the ending
        // below would prove almost nothing.
        ASSERT_GT(says.size(), 1u);
        const kastr label = u"Sage: ";
        // Must hold before the subtractions below: the sizes are unsigned, so for a shorter
        // content they would wrap round to huge values.
        ASSERT_GE(content.size(), label.size() + says.size()) << Converter::kastr2str(content);
        EXPECT_EQ(content.substr(0, label.size()), label) << Converter::kastr2str(content);
        EXPECT_EQ(content.substr(content.size() - says.size()), says)
            << Converter::kastr2str(content);
        // What lies between the label and the program's text, which is the part that came from the
        // model.
        const kastr answer =
            content.substr(label.size(), content.size() - label.size() - says.size());
        // Repeats the piece until it is at least as long as the answer. Had a piece been cut, say
        // at 25 characters, this would give 30 and the comparison would fail.
        kastr whole;
        while (whole.size() < answer.size())
            whole += Converter::str2kastr(piece);
        EXPECT_EQ(answer, whole) << "whole pieces only";
        if (c.pieces > 0) {
            // With 3000 bytes, (3000 - 44) / 10 gives 295 whole pieces, or 2950 characters. With
            // 20 messages, the begin message takes one and leaves 19 pieces, or 190 characters.
            EXPECT_EQ(answer.size(), c.pieces * piece.size());
        } else {
            // How many pieces arrive before the deadline depends on timing, so the test asks for
            // some of them but not all 600.
            EXPECT_GT(answer.size(), 0u);
            EXPECT_LT(answer.size(), kPieces * piece.size());
        }
        // Marked as the model's answer; the query is over.
        EXPECT_EQ(aiRanges(impulse),
                  (std::vector<std::vector<int>>{
                      {7, static_cast<int>(label.size()), static_cast<int>(answer.size())}}));
        EXPECT_EQ(log_->events.front(), (ClientEvent{AI_QUERY_CLIENT_STARTED, 7, ""}));
        // The error is the last event, so no finish or cancel follows when the program itself ends
        // an answer.
        EXPECT_EQ(log_->events.back().event, ERROR);
        EXPECT_FALSE(tracking.hasActiveRequests());
        EXPECT_EQ(query_->pendingQuery(impulse), nullptr);
        // The connection is given up because the service may still be sending the rest of the
        // answer on it.
        EXPECT_FALSE(client_->connectionOf(impulse));
    }
}

TEST_F(AIQueryClientTest, AnAnswerWithoutContentLaysNoRangeAndCancellingEndsAQuery) {
    auto impulse = listedText(u"Impulse");
    // Begin and end with nothing between them. The label is still written, as the content checked
    // at the end of this test shows, but there is no text a range could cover.
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7)), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"Nothing?", false));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED));
    EXPECT_TRUE(aiRanges(impulse).empty());

    // The begin message is delayed by 2 seconds, which leaves time to cancel while the query is
    // sent but unanswered.
    fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7), 2000), send("Late."), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"Wait", false));
    // Counts the first query's request too. Waiting for the second makes sure that the cancel
    // meets a query already sent, not one still opening.
    ASSERT_TRUE(pumpUntil([&] { return fake_->streamRequests().size() == 2; }));
    query_->cancelQuery(impulse);
    // The query is gone as soon as the call returns, while the cancel event has to be waited for.
    EXPECT_EQ(query_->pendingQuery(impulse), nullptr);
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_CANCELLED));
    EXPECT_EQ(log_->events.back(), (ClientEvent{AI_QUERY_CLIENT_CANCELLED, 7, ""}));
    // One label from each query. The second was written although its begin message had not
    // arrived, and cancelling does not remove it.
    EXPECT_EQ(impulse->getContent(), u"Sage: Sage: ");
    // Nothing pending: cancelling again does nothing.
    query_->cancelQuery(impulse);
    katest::pumpPending();
    EXPECT_EQ(log_->values().back(), AI_QUERY_CLIENT_CANCELLED);
    // Three events of the first query plus start and cancel of the second. There is no begin event
    // for the cancelled query, and the repeated cancel added nothing.
    EXPECT_EQ(log_->events.size(), 5u);
}

/// The user's edits while an answer streams, each made right after the first piece arrived; the
/// user's undo takes back the edit only, and the answer stays whole under its range.
TEST_F(AIQueryClientTest, TheUsersEditsWhileAnAnswerStreamsStayTheirsAndUndoTakesBackOnlyThem) {
    // Ends with a paragraph separator, so the model's label starts on a line of its own.
    const kastr question = u"Why *now*?\u2029"; // the user's own asterisks are no markdown
    // The two scripted pieces joined, without their markdown asterisks.
    const kastr answer = u"The first point and more.";
    const kastr label = u"Sage: ";
    struct Case {
        const char* name;
        /// The user's edit on the impulse; false when the editor would refuse it.
        std::function<bool(const std::shared_ptr<Document>&, const AnswerRange&)> edit;
        kastr content; // the impulse after the answer
        kastr marked;  // the text under the AI range
        std::vector<kastr> bold;
        // Can differ from content without the edit, because undo restores the text as it stood
        // when the edit was made.
        kastr undone; // the impulse once the user's edit is undone
    };
    // What the editor does with the user's typing: refused where an answer holds the place.
    const auto typeAt = [](const std::shared_ptr<Document>& document, int position,
                           const kastr& text) {
        // Asks for an empty range at the caret. The command itself is not relied on to refuse, so
        // the lock has to be tested first, as the editor does.
        if (DataLockRegistry::getInstance().testLock(
                ContentRangeLock(document->getId(), Range(position, 0))))
            return false;
        Command::execute(DocumentCommand::createInsertTextCommand(document, position, text, {}));
        return true;
    };
    const std::vector<Case> cases = {
        {"no edit",
         [](auto&, auto&) { return true; },
         question + label + answer,
         answer,
         {label, u"first"},
         question + label + answer},
        {"typing before the answer",
         [&](const auto& document, const auto&) { return typeAt(document, 0, u"So "); },
         u"So " + question + label + answer,
         answer,
         {label, u"first"},
         question + label + answer},
        {"deleting in the question",
         [](const auto& document, const auto&) {
             // Removes "Why " ahead of the answer, so the answer moves 4 places to the left while
             // more of it is still to come.
             Command::execute(DocumentCommand::createDeleteContentCommand(document, Range(0, 4)));
             return true;
         },
         question.substr(4) + label + answer,
         answer,
         {label, u"first"},
         question + label + answer},
        {"typing at the answer's end, where the caret is",
         [&](const auto& document, const auto& range) {
             // The end of the range is open to typing. The rest of the answer must go in before
             // this text, and its asterisk must not be taken for the model's markup.
             return typeAt(document, range.getEnd(), u"Z*");
         },
         question + label + answer + u"Z*",
         answer,
         {label, u"first"},
         question + label + answer},
        {"typing inside the answer: refused",
         [&](const auto& document, const auto& range) {
             // The result is turned round: the case counts as done when the typing was refused, so
             // a missing lock makes editDone false.
             return !typeAt(document, range.getContentStart() + 2, u"Y");
         },
         question + label + answer,
         answer,
         {label, u"first"},
         question + label + answer},
        {"the whole text deleted: the rest of the answer is not written",
         [](const auto& document, const auto&) {
             // The label and the first piece go too, which leaves the answer no place to continue.
             // Undo brings back that piece with its raw asterisks, since it was deleted before the
             // markup was turned into styles.
             Command::execute(DocumentCommand::createDeleteContentCommand(
                 document, Range(0, document->getContentLength())));
             return true;
         },
         u"",
         u"",
         {},
         question + label + u"The **first** "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto impulse = listedText(u"Impulse", question);
        auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        ASSERT_TRUE(stack);
        // Steps already on the stack before the query are not the user's edit, so the undo loop
        // below stops at this count.
        const std::size_t before = stack->getUndoCount();
        fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7)), send("The **first** "),
                                                     send("point and *more*."), send(kEnd)});
        struct Watch {
            std::function<void()> onPiece;
            SlotResult on(AIEventData) {
                onPiece();
                return SlotResult::NEXT_SLOT;
            }
        };
        bool edited = false;
        bool editDone = false;
        // Runs for every piece but edits once. The flag is set before the edit, so an event raised
        // during the edit cannot start a second one.
        Watch watch{[&] {
            if (edited)
                return;
            edited = true;
            auto range = dynamic_cast<DefaultStreamMessageHandler&>(query_->getHandler())
                             .getAnswerRange(impulse);
            // A failed assertion here leaves just the lambda. editDone then stays false, and the
            // check after the answer reports it.
            ASSERT_TRUE(range);
            editDone = c.edit(impulse, *range);
        }};
        // Destroyed before watch, so the handler's hub is not left with a pointer to a local
        // object.
        ScopedConnections held;
        // Connected to both events, so the edit happens on the first piece whichever of the two
        // announces it.
        for (auto event : {StreamMessageHandlerEvent::FIRST_TOKEN_RECEIVED,
                           StreamMessageHandlerEvent::TOKEN_RECEIVED})
            held += query_->getHandler().getEventHub().connect(event, &Watch::on, &watch);
        ASSERT_TRUE(query_->sendQuery(impulse, u"One", false));
        ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED));
        EXPECT_TRUE(editDone);
        const kastr final = impulse->getContent();
        EXPECT_EQ(final, c.content);
        EXPECT_EQ(final.find(u"**"), kastr::npos) << "no raw markup is left";
        kastr marked;
        // The pieces are joined, so the check also holds should an answer be covered by more than
        // one range.
        for (const auto& range : aiRanges(impulse))
            marked += final.substr(static_cast<size_t>(range[1]), static_cast<size_t>(range[2]));
        EXPECT_EQ(marked, c.marked);
        std::vector<kastr> bold;
        // The label is bold as well as the marked word, so two ranges are expected in every case
        // except the one where everything was deleted.
        for (const Range& range : impulse->getStyles().getStyleRanges(STYLE_BOLD))
            bold.push_back(final.substr(static_cast<size_t>(range.getStart()),
                                        static_cast<size_t>(range.getLength())));
        EXPECT_EQ(bold, c.bold);
        // testLock reports no lock over the whole text, which means that the answer's own lock was
        // released at the end. Otherwise the user could no longer edit it.
        EXPECT_FALSE(DataLockRegistry::getInstance().testLock(
            ContentRangeLock(impulse->getId(), Range(0, final.size() + 1))));

        // Undo takes back the user's edit, never a part of the answer, and redo brings it
        // again; the answer keeps its range.
        while (stack->getUndoCount() > before)
            CommandRegistry::undo(project);
        EXPECT_EQ(impulse->getContent(), c.undone);
        // Skipped for the deleted text, where no finished answer exists that a range could be
        // compared with.
        if (!c.marked.empty()) {
            kastr kept;
            for (const auto& range : aiRanges(impulse))
                kept +=
                    c.undone.substr(static_cast<size_t>(range[1]), static_cast<size_t>(range[2]));
            EXPECT_EQ(kept, c.marked);
        }
        // Redo must lead back to exactly the text and the marking seen before the undo, so the
        // answer's range has to follow the user's edit in both directions.
        while (stack->canRedo())
            CommandRegistry::redo(project);
        EXPECT_EQ(impulse->getContent(), final);
        kastr remarked;
        for (const auto& range : aiRanges(impulse))
            remarked += final.substr(static_cast<size_t>(range[1]), static_cast<size_t>(range[2]));
        EXPECT_EQ(remarked, c.marked);
    }
}

TEST_F(AIQueryClientTest, AnAnswerIsNoUndoStep) {
    auto impulse = listedText(u"Impulse", u"Q");
    auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    ASSERT_TRUE(stack);
    // Empties the stack of the steps that created the document, so that canUndo below speaks of
    // the answer alone.
    stack->cleanUp();
    fake_->addStreamScript(kAIQueryClientRoute,
                           {send(begin(7)), send("One *two*"), send(" three"), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"One", false));
    ASSERT_TRUE(waitFor(AI_QUERY_CLIENT_FINISHED));
    EXPECT_EQ(impulse->getContent(), u"QSage: One two three");
    EXPECT_FALSE(stack->canUndo());
    // With nothing to undo, the call must leave the answer as it is.
    CommandRegistry::undo(project);
    EXPECT_EQ(impulse->getContent(), u"QSage: One two three");
    // Start 7 is the "Q" plus the 6 characters of the label; 13 is the length of "One two three"
    // without its asterisks.
    EXPECT_EQ(aiRanges(impulse), (std::vector<std::vector<int>>{{7, 7, 13}}));
}

TEST_F(AIQueryClientTest, TermsNotAcceptedAskTheUserOnce) {
    // install says whether there is anyone to ask, and answer is the reply given. asked counts the
    // questions put to the user, upgrades the socket requests the service received, refused ones
    // included.
    struct Case {
        const char* name;
        bool install;
        int answer;
        unsigned refusals; // 1: only the first upgrade refused; 0: every one
        std::vector<ClientEvent> events;
        int asked;
        unsigned upgrades;
    };
    const std::vector<Case> cases = {
        {"accepted: sent once more",
         true,
         aitest::FakeTerms::ACCEPTED,
         1,
         {{AI_QUERY_CLIENT_STARTED, 7, ""},
          {AI_QUERY_CLIENT_BEGUN, 7, ""},
          {AI_QUERY_CLIENT_FINISHED, 7, ""}},
         1,
         2},
        {"accepted, refused again: that error",
         true,
         aitest::FakeTerms::ACCEPTED,
         0,
         {{ERROR, 0, "KAE15"}},
         1,
         2},
        {"declined",
         true,
         aitest::FakeTerms::DECLINED,
         0,
         {{ERROR, 0, "TERMS_AND_CONDITIONS_NOT_CONFIRMED"}},
         1,
         1},
        {"failed", true, aitest::FakeTerms::FAILED, 0, {}, 1, 1},
        {"nobody to ask", false, aitest::FakeTerms::ACCEPTED, 0, {}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        aitest::FakeTerms terms;
        terms.answer = c.answer;
        // Set for the cases that install a hook. It is declared after terms, so the hook is
        // removed before the object it refers to is destroyed.
        std::optional<ScopedUiHook<TermsConfirmation>> hook;
        if (c.install)
            hook.emplace(terms);
        fake_->addFault(termsRefusal(kAIQueryClientRoute, c.refusals));
        auto impulse = listedText(u"Impulse");
        fake_->addStreamScript(kAIQueryClientRoute, {send(begin(7)), send("Agreed."), send(kEnd)});
        // The refusal comes once the connection's opening has ended.
        EXPECT_TRUE(query_->sendQuery(impulse, u"Hello", false));
        // An idle client is the sign to wait for, since two of the cases end without any event.
        ASSERT_TRUE(pumpUntil([&] {
            return !query_->isOpening(impulse) && query_->listWorkers() == 0 &&
                   client_->openingWorkers() == 0;
        }));
        // Start, begin and finish make three events, which is true just for the accepted query
        // that went through.
        const bool sent = c.events.size() == 3;
        if (!c.events.empty()) {
            ASSERT_TRUE(waitFor(c.events.back().event));
        }
        katest::pumpPending();
        EXPECT_EQ(log_->events, c.events);
        EXPECT_EQ(terms.asked, c.asked);
        // Guards reasons[0], which has no entry when nobody was asked.
        if (c.asked > 0) {
            EXPECT_TRUE(terms.askedAsUpdate);
            EXPECT_FALSE(terms.loginOrLogout);
            EXPECT_EQ(terms.reasons[0], u"KAE15");
        }
        // Two upgrades mean the first was refused and one retry followed the acceptance. A second
        // refusal leads to the error, not to another question or a third try.
        EXPECT_EQ(served(kAIQueryClientRoute), c.upgrades);
        // A refused upgrade carries no query, so even the retried query reaches the service once.
        EXPECT_EQ(requestTexts(kAIQueryClientRoute).size(), sent ? 1u : 0u);
    }
}

} // namespace
