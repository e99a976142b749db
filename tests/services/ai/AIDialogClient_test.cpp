// The AI dialog client against the fake online service: request sequences over up to three
// models on one connection, the conversations they carry, the dialog id, the reactions to
// failures and cancellation, the terms question and the deletion of a running dialog.
#include "services/ai/AIDialogClient.h"

#include "AIClientFixture.h"
#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "services/ai/AIWebSocketError.h"
#include "services/ai/AnswerRange.h"
#include "services/ai/DefaultStreamMessageHandler.h"
#include "utils/Markers.h"
#include "utils/SignalHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using aitest::ClientEvent;
using aitest::kEnd;
using katest::pumpUntil;
using AIDialogClientEvent = KaAIDlgClientEvent;

// The events as plain ints, the form in which the log stores them, so that expected sequences can
// be written as brace lists and compared directly.
constexpr int BEGUN = static_cast<int>(AIDialogClientEvent::BEGIN_RESPONSE);
constexpr int ENDED = static_cast<int>(AIDialogClientEvent::END_RESPONSE);
constexpr int ABORTED = static_cast<int>(AIDialogClientEvent::REQUEST_ABORTED);
constexpr int CANCELLED = static_cast<int>(AIDialogClientEvent::SEQUENCE_CANCELLED);
constexpr int FINISHED = static_cast<int>(AIDialogClientEvent::REQUEST_FINISHED);
constexpr int STARTED = static_cast<int>(AIDialogClientEvent::SEQUENCE_STARTED);

// The fake's name for the dialog socket: scripts, faults and recorded requests are all filed under
// it.
const std::string kRoute = "aiDialogWebSocket";
// A turn in the dialog text is M, the words, then P. M is one character long, which the positions
// used below rely on: the question's own text starts at 1.
const kastr M = PERSON_STRING;
const kastr P = u"\u2029";

/// The client with its error hook reachable, for errors the fake cannot name.
class TestDialogClient : public AIDialogClient {
public:
    using AIDialogClient::AIDialogClient;
    using AIDialogClient::onStreamingError;
};

// A test describes the fake's models and settings, calls start(), scripts one stream for each
// expected request, then calls sendPrompt() and waits for an event. Scripts are used up in the
// order they were added, whichever model asks.
class AIDialogClientTest : public aitest::AIClientFixture {
protected:
    using Log = aitest::ClientEventLog<AIDialogClientEvent, AIDialogClient::EventHub>;

    // More models than a sequence takes: of the four dialog models the first three by slot answer,
    // and the IMPULSE model is not asked.
    void SetUp() override {
        AIClientFixture::SetUp();
        fake_->setLlms({model(1, "Alpha", "DIALOG", 1), model(2, "Beta", "DIALOG", 2),
                        model(3, "Gamma", "DIALOG", 3), model(4, "Delta", "DIALOG", 4),
                        model(7, "Sage", "IMPULSE", 5)});
    }
    void TearDown() override {
        // The log is connected to the client's hub, so it goes before the client. The client holds
        // a plain pointer to the model manager, which the base class destroys last. The resets
        // also work on empty pointers, as when a table calls this before start().
        log_.reset();
        dialogs_.reset();
        dialog_.reset();
        AIClientFixture::TearDown();
    }
    /// The client, after the fake's AI settings are set.
    void start(const std::vector<std::pair<std::string, std::string>>& settings = {}) {
        // SetUp has already loaded the configuration once, so values set here reach the client
        // only through the second load below, which comes before the client is made.
        for (const auto& [key, value] : settings)
            fake_->setConfigValue(key, value);
        configuration_->updateConfiguration();
        dialogs_ = std::make_unique<TestDialogClient>(client_.get(), services());
        // The log connects to event values 0 to 5; an event with a higher value would go
        // unrecorded.
        log_ = std::make_unique<Log>(dialogs_->getEventHub(), 6);
        dialog_ = AIDialogRegistry::create(u"Dialog", project);
        dialog_->setSpeakerName(u"Ann");
    }
    /// What the view does: the prompt editor cleared in one undo step of context 1, then the
    /// sequence started with its text.
    void sendPrompt(const kastr& prompt) {
        // Held by shared pointer and captured by value, so the chain's step owns the editor for as
        // long as it needs it.
        std::shared_ptr<Document> editor = dialog_->getUserPrompt();
        Command::fireAndForget(
            DocumentCommand::createInsertPlainTextCommand(editor, 0, prompt, {}));
        CommandChain chain(project, UNDO_CONTEXT_AI_PROMPT_SENT);
        // The delete command is built when the chain reaches this step, so the length is that of
        // the text just inserted.
        chain.add([editor] {
            return DocumentCommand::createDeleteContentCommand(
                editor, Range(0, editor->getContentLength()));
        });
        chain.execute();
        // The editor is empty by now, so the client gets the prompt as an argument. When no model
        // has answered, the tests expect to find it back in the editor.
        dialogs_->startSequence(dialog_, prompt);
    }
    // The first message of a stream, naming the model that answers: begin(2) gives
    // {"responseCode":"BEGIN_OF_STREAM","llmId":2}.
    static std::string begin(int id) {
        return R"({"responseCode":"BEGIN_OF_STREAM","llmId":)" + std::to_string(id) + "}";
    }
    // Scripts one complete answer as a single piece. A delay holds back the message it is given
    // to, here the begin message, so nothing of the answer arrives before it has passed.
    void answer(int id, const std::string& text, int delayMs = 0) {
        fake_->addStreamScript(kRoute, {send(begin(id), delayMs), send(text), send(kEnd)});
    }
    // Runs the event loop until the event has been logged `count` times. The count covers the
    // whole log since start(), so a second sequence on the same client needs waitFor(FINISHED, 2);
    // an event already logged satisfies it at once. Returns false on time-out.
    bool waitFor(int event, std::size_t count = 1, int timeoutMs = 10000) {
        return pumpUntil(
            [&] {
                std::size_t n = 0;
                for (const auto& e : log_->events)
                    n += e.event == event ? 1 : 0;
                return n >= count;
            },
            timeoutMs);
    }
    kastr dialogText() const { return dialog_->getDialogText()->getContent(); }
    kastr promptText() const { return dialog_->getUserPrompt()->getContent(); }
    // The model id of each AI range in the dialog text. Ranges with another kind of
    // meta-information are skipped by the cast.
    std::vector<int> aiRangeModels() const {
        std::vector<int> out;
        for (const auto& range : PassageRegistry::getMetaInfoRanges(dialog_->getDialogText().get()))
            if (auto info = std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo()))
                out.push_back(info->getLlmId());
        return out;
    }
    /// The text under each AI meta-information range of the dialog text, in text order.
    std::vector<kastr> aiRangeTexts() const {
        // Cuts each text out by its range's start and length, so a range that slipped by a
        // character during an edit shows up as a wrong string.
        std::vector<kastr> out;
        const auto text = dialog_->getDialogText();
        for (const auto& range : PassageRegistry::getMetaInfoRanges(text.get()))
            if (std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo()))
                out.push_back(
                    text->getContent().substr(static_cast<size_t>(range->getRange().getStart()),
                                              static_cast<size_t>(range->getRange().getLength())));
        return out;
    }
    /// "origin|speaker|content" per contribution of a recorded request, and its ids.
    static std::string contributions(const std::string& request) {
        // The filter is passed to the shell in single quotes and so must not contain one. jq ends
        // its output with a line break, which is why expected values end in \n even after the last
        // contribution.
        return jq(request, "[.dialogId, (.llmId | tostring), (.conversation[] | .originType + "
                           "\"|\" + .speaker + \"|\" + .content)] | join(\"\\n\")");
    }

    // Declared in this order so that the log is destroyed before the client it is connected to,
    // even without TearDown.
    std::unique_ptr<TestDialogClient> dialogs_;
    std::unique_ptr<Log> log_;
    std::shared_ptr<AIDialog> dialog_;
};

// Runs three sequences on one dialog: the first creates its id, the second reuses it, and the
// third meets a changed model list.
TEST_F(AIDialogClientTest, ThreeModelsAnswerInTurnOnOneConnection) {
    start();
    answer(1, "A one.");
    answer(2, "B two.");
    answer(3, "C three.");
    sendPrompt(u"What is it?");
    // Busy as soon as the start call returns, before the test has waited for any event; this is
    // what keeps a view from sending twice.
    EXPECT_TRUE(dialogs_->isDialogBusy(dialog_));
    EXPECT_EQ(promptText(), u"");
    ASSERT_TRUE(waitFor(FINISHED));
    EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));

    // The start event carries the first model and the finish event the last one; each begin and
    // end pair carries the model that answers.
    EXPECT_EQ(log_->events, (std::vector<ClientEvent>{{STARTED, 1, ""},
                                                      {BEGUN, 1, ""},
                                                      {ENDED, 1, ""},
                                                      {BEGUN, 2, ""},
                                                      {ENDED, 2, ""},
                                                      {BEGUN, 3, ""},
                                                      {ENDED, 3, ""},
                                                      {FINISHED, 3, ""}}));
    EXPECT_EQ(dialogText(),
              M + u"What is it?" + P + M + u"A one." + P + M + u"B two." + P + M + u"C three." + P);
    // One range per answer and none for the question, in the order the models answered.
    EXPECT_EQ(aiRangeModels(), (std::vector<int>{1, 2, 3}));
    // Three requests but one connection: the socket is kept open between the models of a sequence.
    EXPECT_EQ(streamConnections().size(), 1u);
    EXPECT_EQ(dialog_->getLLMsToUse(), (std::vector<int>{1, 2, 3}));

    // The prompt is the last contribution of the first request only; each later one holds
    // the turns so far as contributions of the dialog text.
    const auto texts = requestTexts(kRoute);
    ASSERT_EQ(texts.size(), 3u);
    // keys_unsorted keeps the order in which the keys were sent, so this fixes the order as well
    // as the names.
    EXPECT_EQ(jq(texts[0], "keys_unsorted | join(\",\")"), "dialogId,llmId,conversation\n");
    EXPECT_EQ(contributions(texts[0]), "dlg-1\n1\nUSER|Ann|What is it?\u2029\n");
    // Turns read from the dialog text end without their paragraph break.
    EXPECT_EQ(contributions(texts[1]), "dlg-1\n2\nUSER|Ann|What is it?\nLLM|Alpha|A one.\n");
    EXPECT_EQ(contributions(texts[2]),
              "dlg-1\n3\nUSER|Ann|What is it?\nLLM|Alpha|A one.\nLLM|Beta|B two.\n");
    // The id is asked for once per dialog, not once per model.
    EXPECT_EQ(served("dialogs"), 1u);

    // The next sequence reuses the dialog's id and, with the same models, says nothing.
    answer(1, "A four.");
    answer(2, "B five.");
    answer(3, "C six.");
    sendPrompt(u"And then?");
    // The log still holds the first sequence, so the second one's end is the second FINISHED.
    ASSERT_TRUE(waitFor(FINISHED, 2));
    EXPECT_EQ(served("dialogs"), 1u);
    const auto later = requestTexts(kRoute);
    ASSERT_EQ(later.size(), 6u);
    // Requests 0 to 2 belong to the first sequence; index 3 is the first request of the second.
    EXPECT_EQ(jq(later[3], ".dialogId"), "dlg-1\n");
    EXPECT_EQ(dialogText().find(u"kat has updated"), kastr::npos);

    // Another model list: the change is announced once, before the user's turn.
    fake_->setLlms({model(1, "Alpha", "DIALOG", 1), model(3, "Gamma", "DIALOG", 2)});
    // Beta is gone and Gamma has moved up to slot 2, so the dialog's stored list 1, 2, 3 no longer
    // matches.
    models_->updateLLMs();
    answer(1, "A seven.");
    answer(3, "C eight.");
    // Only what the third sequence appends is compared, from this length on.
    const int before = static_cast<int>(dialogText().size());
    sendPrompt(u"Last?");
    ASSERT_TRUE(waitFor(FINISHED, 3));
    const kastr notice =
        u"[kat has updated the prompts or models. The dialogue now runs with the new settings.]";
    // The notice is a paragraph of its own without the speaker marker, so it does not read as
    // anyone's turn.
    EXPECT_EQ(dialogText().substr(before),
              notice + P + M + u"Last?" + P + M + u"A seven." + P + M + u"C eight." + P);
    EXPECT_EQ(dialog_->getLLMsToUse(), (std::vector<int>{1, 3}));
}

// Each case is one sequence with its own models, scripts and, where needed, an action in the
// middle. The expected events, dialog text, editor content and answer ranges together show whether
// a failure moves on to the next model or ends the sequence.
TEST_F(AIDialogClientTest, DialogReactions) {
    struct Case {
        const char* name;
        std::vector<kafake::Llm> llms;
        // Runs after start(). The lambdas capture `this` and not the client or dialog, because
        // both are made anew for each case.
        std::function<void()> script;
        /// Runs once the sequence has started (may be empty).
        std::function<void()> during;
        // Must not be empty: its last entry is the event the test waits for.
        std::vector<ClientEvent> events;
        kastr text;
        // What the prompt editor holds at the end; it is empty here in every case because at least
        // part of an answer arrived.
        kastr prompt;
        std::size_t requests;
        /// The texts marked as the models' answers.
        std::vector<kastr> answers;
    };
    // Sage and Delta are left out, so three models are the whole list.
    const auto three =
        std::vector<kafake::Llm>{model(1, "Alpha", "DIALOG", 1), model(2, "Beta", "DIALOG", 2),
                                 model(3, "Gamma", "DIALOG", 3)};
    auto suspendedBeta = three;
    // Index 1 is Beta; Alpha and Gamma stay available on either side of it.
    suspendedBeta[1].suspensionStatus = "TOO_SLOW";
    const kastr q = u"What is it?";
    const std::vector<Case> cases = {
        {"the second of three models times out",
         three,
         [this] {
             answer(1, "A one.");
             // The rest of the answer is held back for 3000 ms against a time-out of 600, so only
             // "B par" arrives. Beta then has a begin event but no end event, and Gamma is still
             // asked.
             fake_->addStreamScript(
                 kRoute, {send(begin(2)), send("B par"), send("tial", 3000), send(kEnd)});
             answer(3, "C three.");
         },
         {},
         {{STARTED, 1, ""},
          {BEGUN, 1, ""},
          {ENDED, 1, ""},
          {BEGUN, 2, ""},
          {BEGUN, 3, ""},
          {ENDED, 3, ""},
          {FINISHED, 3, ""}},
         // What arrived of Beta's answer stays, marked as Beta's, followed by the error text.
         M + q + P + M + u"A one." + P + M + u"B par [Unfortunately, Beta did not respond]" + P +
             M + u"C three." + P,
         u"",
         3,
         {u"A one.", u"B par", u"C three."}},
        {"the second of three models answers more than the program accepts",
         three,
         [this] {
             // Room for the first and third answers, not for the second's long piece.
             client_->setAnswerLimits({120, 65536});
             answer(1, "A one.");
             // The 200-character piece alone is over the limit of 120, and none of it is written:
             // the text stops after "B par". As with a time-out, Beta gets no end event.
             fake_->addStreamScript(
                 kRoute, {send(begin(2)), send("B par"), send(std::string(200, 't')), send(kEnd)});
             answer(3, "C three.");
         },
         {},
         {{STARTED, 1, ""},
          {BEGUN, 1, ""},
          {ENDED, 1, ""},
          {BEGUN, 2, ""},
          {BEGUN, 3, ""},
          {ENDED, 3, ""},
          {FINISHED, 3, ""}},
         // What arrived before the limit stays, marked as Beta's, followed by the program's text.
         M + q + P + M + u"A one." + P + M +
             u"B par [The AI answer is longer than the program accepts; it was ended here.]" + P +
             M + u"C three." + P,
         u"",
         3,
         {u"A one.", u"B par", u"C three."}},
        {"the only model times out",
         {model(1, "Alpha", "DIALOG", 1)},
         [this] {
             // With no model left to ask, the sequence ends with FINISHED and not ABORTED, and no
             // paragraph break follows the error text.
             fake_->addStreamScript(kRoute,
                                    {send(begin(1)), send("Hal"), send("f", 3000), send(kEnd)});
         },
         {},
         {{STARTED, 1, ""}, {BEGUN, 1, ""}, {FINISHED, 1, ""}},
         // An answer that arrived in part is an answer: the prompt stays in the dialog.
         M + q + P + M + u"Hal [Unfortunately, Alpha did not respond]",
         u"",
         1,
         {u"Hal"}},
        {"cancelled during the first model",
         three,
         [this] {
             // The delayed piece keeps the answer unfinished while the case cancels it; "f" must
             // not show up in the dialog.
             fake_->addStreamScript(kRoute,
                                    {send(begin(1)), send("Hal"), send("f", 3000), send(kEnd)});
         },
         [this] {
             // Cancelled once the answer's first piece stands in the dialog.
             ASSERT_TRUE(waitFor(BEGUN));
             // The begin event alone does not promise any text. Cancelling right after it could
             // leave the dialog without "Hal", and the expected text would not match.
             ASSERT_TRUE(pumpUntil([this] { return dialogText().find(u"Hal") != kastr::npos; }));
             dialogs_->cancelSequence(dialog_);
             // Checked without running the event loop in between: the dialog is free as soon as
             // the cancel call returns.
             EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));
         },
         {{STARTED, 1, ""}, {BEGUN, 1, ""}, {CANCELLED, 1, ""}},
         M + q + P + M + u"Hal",
         u"",
         1,
         {u"Hal"}},
        {"cancelled during a later model",
         three,
         [this] {
             answer(1, "A one.");
             fake_->addStreamScript(kRoute,
                                    {send(begin(2)), send("Hal"), send("f", 3000), send(kEnd)});
         },
         [this] {
             // The first begin event is Alpha's; the second shows that Beta is the one being
             // cancelled.
             ASSERT_TRUE(waitFor(BEGUN, 2));
             ASSERT_TRUE(pumpUntil([this] { return dialogText().find(u"Hal") != kastr::npos; }));
             dialogs_->cancelSequence(dialog_);
         },
         {{STARTED, 1, ""}, {BEGUN, 1, ""}, {ENDED, 1, ""}, {BEGUN, 2, ""}, {CANCELLED, 2, ""}},
         M + q + P + M + u"A one." + P + M + u"Hal",
         u"",
         2,
         {u"A one.", u"Hal"}},
        {"a suspended model is skipped",
         suspendedBeta,
         [this] {
             // No script for Beta, because no request is sent for it. It gets no events either,
             // only its line in the dialog, which carries no answer range; hence two requests for
             // three models.
             answer(1, "A one.");
             answer(3, "C three.");
         },
         {},
         {{STARTED, 1, ""},
          {BEGUN, 1, ""},
          {ENDED, 1, ""},
          {BEGUN, 3, ""},
          {ENDED, 3, ""},
          {FINISHED, 3, ""}},
         M + q + P + M + u"A one." + P + M + u"[Unfortunately, Beta did not respond]" + P + M +
             u"C three." + P,
         u"",
         2,
         {u"A one.", u"C three."}},
        {"an error naming another model is ignored",
         {model(1, "Alpha", "DIALOG", 1), model(2, "Beta", "DIALOG", 2)},
         [this] {
             answer(1, "A one.");
             // The 500 ms keep Beta's answer outstanding while the late error is delivered, yet
             // stay below the time-out of 600.
             answer(2, "B two.", 500);
         },
         [this] {
             ASSERT_TRUE(waitFor(ENDED));
             // An error for Alpha, which has already finished, while Beta is the current model.
             // The same error code aborts the sequence in the next case, so here it is the model
             // that makes the difference.
             AIEventData data;
             data.document = dialog_->getDialogText();
             data.error =
                 std::make_shared<AIWebSocketError>(u"Late", u"RATE_LIMIT_EXCEEDED", u"API_ERROR");
             data.llm = models_->findLLM(1);
             dialogs_->onStreamingError(data);
             EXPECT_TRUE(dialogs_->isDialogBusy(dialog_));
         },
         {{STARTED, 1, ""},
          {BEGUN, 1, ""},
          {ENDED, 1, ""},
          {BEGUN, 2, ""},
          {ENDED, 2, ""},
          {FINISHED, 2, ""}},
         M + q + P + M + u"A one." + P + M + u"B two." + P,
         u"",
         2,
         {u"A one.", u"B two."}},
        {"an aborting error of the broker",
         three,
         [this] {
             // Unlike a time-out, this error stops the whole sequence: Beta and Gamma are not
             // asked, although both are available, so one request is recorded.
             fake_->addStreamScript(
                 kRoute, {send(begin(1)), send("Hal"),
                          send(R"({"responseCode":"API_ERROR","errorCode":"RATE_LIMIT_EXCEEDED",)"
                               R"("errorMessage":"Slow down"})")});
         },
         {},
         {{STARTED, 1, ""}, {BEGUN, 1, ""}, {ABORTED, 1, "RATE_LIMIT_EXCEEDED"}},
         M + q + P + M + u"Hal",
         u"",
         1,
         {u"Hal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework sets the fixture up once per test, so each case rebuilds it by hand.
        // The first pass tears down the framework's own set-up, and the framework tears down the
        // last case.
        TearDown();
        SetUp();
        fake_->setLlms(c.llms);
        // 600 ms lies above the longest delay that must still succeed, 500, and below the 3000 of
        // the pieces that must come too late.
        start({{"aibClientStreamTimeout", "600"}});
        c.script();
        sendPrompt(q);
        // Calling an empty std::function would throw, and most cases have nothing to do here.
        if (c.during)
            c.during();
        const int last = c.events.back().event;
        ASSERT_TRUE(waitFor(last));
        // Lets events that are still queued arrive, so that a surplus one after the expected last
        // makes the comparison fail.
        katest::pumpPending();
        EXPECT_EQ(log_->events, c.events);
        EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));
        if (last == ABORTED) {
            // The answer so far, then the temporary error message.
            EXPECT_EQ(dialogText().substr(0, c.text.size()), c.text);
            // The search starts behind the expected text, so the broker's message must stand after
            // the partial answer; the wording around it is left open.
            EXPECT_NE(dialogText().find(u"Slow down", c.text.size()), kastr::npos);
        } else {
            EXPECT_EQ(dialogText(), c.text);
        }
        EXPECT_EQ(promptText(), c.prompt);
        EXPECT_EQ(requestTexts(kRoute).size(), c.requests);
        EXPECT_EQ(aiRangeTexts(), c.answers);
    }
}

/// The dialog text edited while the first of two models answers, right after its first piece.
TEST_F(AIDialogClientTest, EditsWhileTheFirstOfTwoModelsAnswersStayAndTheAnswersKeepTheirRanges) {
    // The user's single asterisks must survive as typed, while the models' markup is turned into
    // plain text. Being single, they do not trip the later search for "**".
    const kastr q = u"Why *now*?";
    const kastr first = u"The first point.";
    const kastr second = u"Second one.";
    struct Case {
        const char* name;
        /// The edit on the dialog text; false when an editor would refuse it.
        std::function<bool(const std::shared_ptr<Document>&, const AnswerRange&)> edit;
        kastr text;
        std::vector<kastr> answers;
    };
    // Types as an editor would: it asks for a lock at the position first and returns false,
    // changing nothing, when the place is locked.
    const auto typeAt = [](const std::shared_ptr<Document>& document, int position,
                           const kastr& text) {
        if (DataLockRegistry::getInstance().testLock(
                ContentRangeLock(document->getId(), Range(position, 0))))
            return false;
        Command::fireAndForget(
            DocumentCommand::createInsertTextCommand(document, position, text, {}));
        return true;
    };
    const std::vector<Case> cases = {
        {"no edit",
         [](auto&, auto&) { return true; },
         M + q + P + M + first + P + M + second + P,
         {first, second}},
        {"typing before the answers",
         [&](const auto& document, const auto&) { return typeAt(document, 0, u"So "); },
         u"So " + M + q + P + M + first + P + M + second + P,
         {first, second}},
        {"deleting in the question",
         [](const auto& document, const auto&) {
             // Start 1 skips the marker and length 4 covers "Why ", which leaves "*now*?" in the
             // question. The answer behind it moves forward by four characters while it is still
             // being written.
             Command::fireAndForget(
                 DocumentCommand::createDeleteContentCommand(document, Range(1, 4)));
             return true;
         },
         M + q.substr(4) + P + M + first + P + M + second + P,
         {first, second}},
        {"typing at the first answer's end",
         [&](const auto& document, const auto& range) {
             // The end of the answer is outside its lock, so typing is allowed there. The asterisk
             // in "Z*" stays, since it is not part of the model's markup.
             return typeAt(document, range.getEnd(), u"Z*");
         },
         // The closing break follows the answer; the typed text stays behind it.
         M + q + P + M + first + P + u"Z*" + P + M + second + P,
         {first, second}},
        {"typing inside the first answer: refused",
         [&](const auto& document, const auto& range) {
             // The result is turned round: this case succeeds when the lock refuses the position
             // one character into the answer.
             return !typeAt(document, range.getContentStart() + 1, u"Y");
         },
         M + q + P + M + first + P + M + second + P,
         {first, second}},
        {"the whole text deleted: the rest of the first answer is not written",
         [](const auto& document, const auto&) {
             // The deletion is issued as a command without asking for the lock first, so it goes
             // through although the answer is still being written.
             Command::fireAndForget(DocumentCommand::createDeleteContentCommand(
                 document, Range(0, document->getContentLength())));
             return true;
         },
         // Nothing is left for the second model to answer to: the service refuses the empty
         // conversation.
         M + u"[Unfortunately, Beta did not respond]",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fake_->setLlms({model(1, "Alpha", "DIALOG", 1), model(2, "Beta", "DIALOG", 2)});
        start();
        // Two pieces, so that the edit falls between them: "point." arrives after the text has
        // changed and must still land at the end of its own answer.
        fake_->addStreamScript(
            kRoute, {send(begin(1)), send("The **first** "), send("point."), send(kEnd)});
        fake_->addStreamScript(kRoute,
                               {send(begin(2)), send("Second "), send("*one*."), send(kEnd)});
        // The hub connects member functions, so this small object carries the lambda. NEXT_SLOT
        // lets the hub go on to its other slots.
        struct Watch {
            std::function<void()> onPiece;
            SlotResult on(AIEventData) {
                onPiece();
                return SlotResult::NEXT_SLOT;
            }
        };
        bool edited = false;
        bool editDone = false;
        std::size_t stepsAtFirstPiece = 0;
        Watch watch{[&] {
            // Beta's first piece raises the same event; without this the edit would be made twice.
            if (edited)
                return;
            edited = true;
            // Taken before the edit, so the comparison at the end covers the edit as well as both
            // answers.
            stepsAtFirstPiece = stack()->getExecutedList().size();
            const auto text = dialog_->getDialogText();
            // The cast is to a reference and throws if the client uses another kind of handler.
            auto range = dynamic_cast<DefaultStreamMessageHandler&>(dialogs_->getHandler())
                             .getAnswerRange(text);
            // A failed ASSERT leaves only this lambda, not the test. editDone then stays false,
            // and the check after the sequence reports it too.
            ASSERT_TRUE(range);
            editDone = c.edit(text, *range);
        }};
        // Declared after the watch, so it is destroyed first and the hub is disconnected before
        // the object it points to goes.
        ScopedConnections held;
        held += dialogs_->getHandler().getEventHub().connect(
            StreamMessageHandlerEvent::FIRST_TOKEN_RECEIVED, &Watch::on, &watch);
        sendPrompt(q);
        ASSERT_TRUE(waitFor(FINISHED));
        EXPECT_TRUE(editDone);
        EXPECT_EQ(dialogText(), c.text);
        EXPECT_EQ(dialogText().find(u"**"), kastr::npos) << "no raw markup is left";
        EXPECT_EQ(aiRangeTexts(), c.answers);
        // The dialog's writes stay outside the undo history.
        EXPECT_EQ(stack()->getExecutedList().size(), stepsAtFirstPiece);
        // The range reaches one past the last character, so a lock left at the very end would be
        // found as well.
        EXPECT_FALSE(DataLockRegistry::getInstance().testLock(ContentRangeLock(
            dialog_->getDialogText()->getId(), Range(0, dialogText().size() + 1))));
    }
}

TEST_F(AIDialogClientTest, MaintenanceWhileTheModelsLoadEndsTheSequence) {
    start();
    // Switched on after start(), so the configuration is already loaded and the refusal meets the
    // reading of the model list.
    fake_->setMaintenance({true, false, false, 20});
    sendPrompt(u"Anyone?");
    // Busy while the list is read on its worker; not busy from the moment the refusal came.
    EXPECT_TRUE(dialogs_->isDialogBusy(dialog_));
    // Waits for the busy state and not for the event, because the dialog is expected to be free
    // first.
    ASSERT_TRUE(pumpUntil([&] { return !dialogs_->isDialogBusy(dialog_); }));
    EXPECT_EQ(maintenance_, (std::vector<std::string>{"KAS01"}));
    ASSERT_TRUE(waitFor(ABORTED));
    // No start event and model id 0: the sequence ended before any model was known.
    EXPECT_EQ(log_->events, (std::vector<ClientEvent>{{ABORTED, 0, "KAS01"}}));
    EXPECT_EQ(promptText(), u"Anyone?");
    EXPECT_EQ(dialogText(), u"");
    EXPECT_TRUE(fake_->streamRequests().empty());
}

TEST_F(AIDialogClientTest, TheDialogSocketInMaintenanceAbortsAndTellsTheStatusMonitor) {
    fake_->setLlms({model(1, "Alpha", "DIALOG", 1)});
    start();
    // Only the dialog socket is closed. The model list still loads, so the sequence starts with
    // Alpha and fails at its first connection.
    fake_->setMaintenance({false, false, true, 30});
    sendPrompt(u"Open?");
    ASSERT_TRUE(waitFor(ABORTED));
    katest::pumpPending();
    EXPECT_EQ(log_->events, (std::vector<ClientEvent>{{STARTED, 1, ""}, {ABORTED, 1, "KAS01"}}));
    EXPECT_EQ(unavailable_, (std::vector<std::string>{"KAS01"}));
    // The fourth maintenance value arrives as the retry time. This refusal goes to the unavailable
    // callback, while one met during the loading of the models goes to the maintenance callback.
    EXPECT_EQ(unavailableRetry_, 30);
    EXPECT_TRUE(maintenance_.empty());
    EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));
    EXPECT_EQ(promptText(), u"Open?");
    EXPECT_TRUE(requestTexts(kRoute).empty());
}

// Whatever goes wrong, the dialog must be free afterwards, and the prompt must stand either in the
// dialog or back in the editor.
TEST_F(AIDialogClientTest, BadInputNeverLeavesTheDialogBusy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        kastr prompt;
        // ABORTED also stands for "no request was sent": the loop then checks the message in the
        // dialog and skips the request checks.
        int lastEvent;
        /// The dialog id the request carried (empty: no request).
        std::string dialogId;
        /// The service refuses a request without a dialog id (the connection closed for
        /// policy): no model answered.
        bool refused = false;
    };
    const kastr longPrompt(100000, u'x');
    const std::vector<Case> cases = {
        {"no dialog model", [this] { fake_->setLlms({model(7, "Sage", "IMPULSE", 1)}); }, u"Hello",
         ABORTED, ""},
        {"dialogs answered 500",
         [this] {
             // The failed id request does not stop the sequence. The model is asked with an empty
             // dialog id, that request is refused, and the scripted answer does not reach the
             // dialog.
             kafake::FaultRule rule;
             rule.route = "dialogs";
             rule.fault.status = 500;
             rule.fault.body = R"({"reason":"KAE04","title":"Error","detail":"Broken"})";
             fake_->addFault(rule);
             answer(1, "A.");
         },
         u"Hello", FINISHED, "", true},
        {"dialogs answered without an id",
         [this] {
             kafake::FaultRule rule;
             rule.route = "dialogs";
             // A well-formed reply without the id must end in the same way as a failed one.
             rule.fault.body = "{}";
             fake_->addFault(rule);
             answer(1, "A.");
         },
         u"Hello", FINISHED, "", true},
        {"an answer naming an unknown model",
         [this] {
             // The id 99 is in no list. The exchange still counts as answered: the user's turn
             // stays in the dialog and the editor stays empty.
             fake_->addStreamScript(kRoute, {send(begin(99)), send("Who?"), send(kEnd)});
         },
         u"Hello", FINISHED, "dlg-1"},
        {"a prompt of 100,000 characters", [this] { answer(1, "Long."); }, longPrompt, FINISHED,
         "dlg-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Set before arrange(), so that the case without a dialog model can replace the list.
        fake_->setLlms({model(1, "Alpha", "DIALOG", 1)});
        c.arrange();
        start();
        sendPrompt(c.prompt);
        ASSERT_TRUE(waitFor(c.lastEvent));
        katest::pumpPending();
        EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));
        const auto texts = requestTexts(kRoute);
        if (c.lastEvent == ABORTED) {
            EXPECT_TRUE(texts.empty());
            // Model id 0, since no model was chosen that the event could name.
            EXPECT_EQ(log_->events.back(), (ClientEvent{ABORTED, 0, "NO_LLMS_OF_TYPE"}));
            EXPECT_EQ(dialogText(), u"[No suitable LLM found. Please try again later.]");
            EXPECT_EQ(promptText(), c.prompt);
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        // jq would print "null" for a missing key, so an empty expected id also shows that the key
        // was sent with an empty string.
        EXPECT_EQ(jq(texts[0], ".dialogId"), c.dialogId + "\n");
        // The prompt is sent with its paragraph break, hence one more: 6 for "Hello" and 100001
        // for the long prompt.
        EXPECT_EQ(jq(texts[0], ".conversation[-1].content | length"),
                  std::to_string(c.prompt.size() + 1) + "\n");
        if (c.refused) {
            EXPECT_EQ(dialogText(), u"[No response from the LLMs. Please try again later.]");
            EXPECT_EQ(promptText(), c.prompt);
        } else {
            // One more than the prompt's length takes in the marker in front of it; the long
            // prompt must have arrived uncut.
            EXPECT_EQ(dialogText().substr(0, c.prompt.size() + 1), M + c.prompt);
            EXPECT_EQ(promptText(), u"");
        }
    }
}

TEST_F(AIDialogClientTest, ModelsRemovedBetweenTwoRequestsKeepTheSequenceGoing) {
    fake_->setLlms({model(1, "Alpha", "DIALOG", 1), model(2, "Beta", "DIALOG", 2)});
    start();
    answer(1, "A one.");
    // The delay holds Beta's answer back while the test replaces the model list.
    answer(2, "B two.", 300);
    sendPrompt(u"Both?");
    ASSERT_TRUE(waitFor(ENDED));
    fake_->setLlms({model(3, "Gamma", "DIALOG", 1)});
    // From here on the manager knows neither Alpha nor Beta, yet the running sequence must finish
    // with the models it began with.
    models_->updateLLMs();
    ASSERT_TRUE(waitFor(FINISHED));
    EXPECT_EQ(log_->values(), (std::vector<int>{STARTED, BEGUN, ENDED, BEGUN, ENDED, FINISHED}));
    EXPECT_EQ(dialogText(), M + u"Both?" + P + M + u"A one." + P + M + u"B two." + P);
}

TEST_F(AIDialogClientTest, TermsNotAcceptedAskTheUserOnce) {
    struct Case {
        const char* name;
        int answer;
        std::vector<ClientEvent> events;
        kastr prompt;
    };
    const std::vector<Case> cases = {
        {"accepted",
         aitest::FakeTerms::ACCEPTED,
         {{STARTED, 1, ""}, {BEGUN, 1, ""}, {ENDED, 1, ""}, {FINISHED, 1, ""}},
         u""},
        {"declined", aitest::FakeTerms::DECLINED, {{STARTED, 1, ""}, {ABORTED, 1, ""}}, u"Hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fake_->setLlms({model(1, "Alpha", "DIALOG", 1)});
        start();
        aitest::FakeTerms terms;
        terms.answer = c.answer;
        // Declared after the fake terms and so removed before them; the hook does not outlive the
        // object it refers to.
        ScopedUiHook<TermsConfirmation> hook(terms);
        // Only the first request on the route is refused. After acceptance the repeated request
        // meets the scripted answer; after a refusal by the user it is not repeated.
        fake_->addFault(termsRefusal(kRoute, 1));
        answer(1, "Agreed.");
        sendPrompt(u"Hi");
        ASSERT_TRUE(waitFor(c.events.back().event));
        katest::pumpPending();
        // The aborted event carries no reason text when the user declined, unlike one caused by an
        // error of the service.
        EXPECT_EQ(log_->events, c.events);
        EXPECT_EQ(terms.asked, 1);
        EXPECT_EQ(promptText(), c.prompt);
        EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));
    }
}

TEST_F(AIDialogClientTest, DeletingARunningDialogEndsItsSequenceSilently) {
    start();
    // The 800 ms leave the answer unfinished when the dialog is deleted, so the late piece would
    // have somewhere to go wrong.
    fake_->addStreamScript(kRoute, {send(begin(1)), send("Hal"), send("f", 800), send(kEnd)});
    sendPrompt(u"Going?");
    ASSERT_TRUE(waitFor(BEGUN));
    const int id = dialog_->getDialogText()->getId();
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog_));
    // The test does not cancel the sequence itself; executing the delete command is enough to end
    // it.
    EXPECT_FALSE(dialogs_->isDialogBusy(dialog_));
    // Wider than the short dialog text, so a lock left anywhere in it would be found.
    const Range all(0, 1000);
    auto& locks = DataLockRegistry::getInstance();
    EXPECT_FALSE(locks.testLock(StyleRangeLock(id, all)));
    EXPECT_FALSE(locks.testLock(CodingRangeLock(id, all)));
    EXPECT_FALSE(locks.testLock(CommentRangeLock(id, all)));
    // The connection is gone, so the late piece and the stream's end never come.
    const auto connections = streamConnections();
    ASSERT_EQ(connections.size(), 1u);
    // Closing reaches the fake with a delay, so the test waits for it before looking for stray
    // events.
    ASSERT_TRUE(pumpUntil([&] { return clientClosed(*connections.begin()); }));
    katest::pumpPending();
    // Neither a cancelled nor an aborted event: the dialog they would speak of no longer exists.
    EXPECT_EQ(log_->values(), (std::vector<int>{STARTED, BEGUN}));
}

} // namespace

namespace {

TEST_F(AIDialogClientTest, TheExcerptLeadsTheConversationWithNumberedParagraphs) {
    fake_->setLlms({model(1, "Alpha", "DIALOG", 1)});
    start();
    auto source = listedText(u"Interview", u"Before. First point.\u2029Second point. After.");
    // Start 8 skips "Before. "; length 26 is "First point." with 12 characters, the paragraph
    // break and "Second point." with 13. This dialog replaces the one start() made, so the
    // speaker's name has to be set again.
    dialog_ = AIDialogRegistry::create(u"About", *source, Range(8, 26), project);
    dialog_->setSpeakerName(u"Ann");
    answer(1, "Noted.");
    sendPrompt(u"Why?");
    ASSERT_TRUE(waitFor(FINISHED));
    const auto texts = requestTexts(kRoute);
    ASSERT_EQ(texts.size(), 1u);
    // The excerpt comes first, as a TEXT contribution with no speaker. Its paragraph break becomes
    // an empty line, and the numbers count within the excerpt, not within the source text.
    EXPECT_EQ(jq(texts[0], "[.conversation[] | .originType + \"|\" + .speaker + \"|\" + "
                           ".content] | join(\"\\n\")"),
              "TEXT||[1] First point.\n\n[2] Second point.\nUSER|Ann|Why?\u2029\n");
}

} // namespace
