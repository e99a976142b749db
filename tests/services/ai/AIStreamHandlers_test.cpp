// The impulse and dialog stream handlers, with answers streamed by the fake online service
// through a streaming support.
#include "services/ai/AIDialogSequence.h"
#include "services/ai/AIDialogStreamMessageHandler.h"
#include "services/ai/AIImpulsStreamMessageHandler.h"
#include "services/ai/LLMManager.h"

#include "AIStreamingSupportFixture.h"
#include "commands/DocumentCommand.h"
#include "common/wx_log_capture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/MetaInfo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using aitest::kBegin;
using aitest::kEnd;
using katest::pumpUntil;
using Event = StreamMessageHandlerEvent;

// The paragraph separator U+2029, which closes a paragraph in the document. An array of kachar can
// be joined with a kastr by plus in the expected contents.
constexpr kachar PAR[] = u"\u2029";

// The tests tell models apart by id and name only; the remaining fields are the same fixed values
// for each.
std::shared_ptr<LLM> llm(int id, const std::string& name) {
    return std::make_shared<LLM>(LLM{id, name, "m", "1", "0.70"});
}

/// Records the handler's events in order.
struct EventLog {
    // Connects one slot per event by counting through the enum, so AFTER_ERROR_HANDLING must
    // remain its last value and stay below 7, the size of slots. An event added behind it would go
    // unrecorded.
    explicit EventLog(StreamMessageHandler& handler) {
        for (int i = 0; i <= static_cast<int>(Event::AFTER_ERROR_HANDLING); ++i) {
            slots[i] = {static_cast<Event>(i), this};
            held += handler.getEventHub().connect(static_cast<Event>(i), &Slot::on, &slots[i]);
        }
    }
    // The callback receives the event's data but not which event it was, so each slot carries its
    // own event and a pointer to the shared log.
    struct Slot {
        Event event = Event::TOKEN_RECEIVED;
        EventLog* log = nullptr;
        SlotResult on(AIEventData) {
            log->events.push_back(event);
            // Passes the event on, so recording it does not keep it from other listeners.
            return SlotResult::NEXT_SLOT;
        }
    };
    Slot slots[7];
    // The connections point at the elements of slots, so the log must stay where it was built.
    // Being declared after slots, held is destroyed before them, and no connection outlives its
    // slot.
    ScopedConnections held;
    std::vector<Event> events;
};

class AIStreamHandlersTest : public aitest::AIStreamingSupportTest {
protected:
    static kafake::StreamStep chunks(const std::string& text, std::size_t size) {
        kafake::StreamStep step;
        step.kind = kafake::StreamStep::Kind::Chunks;
        step.text = text;
        step.size = size;
        return step;
    }
    /// Models known to the handler's lookup, and how often it was asked for an unknown one.
    std::map<int, std::shared_ptr<LLM>> known;
    // The returned function reads the map at the time of each call and holds this, so it is valid
    // only as long as the fixture. The tests leave the map empty, so it answers null for each id,
    // and a name in the text must come from the model given to send.
    DefaultStreamMessageHandler::LLMLookup lookup() {
        return [this](std::int32_t id) -> std::shared_ptr<LLM> {
            const auto found = known.find(id);
            return found != known.end() ? found->second : nullptr;
        };
    }
    // One single range has to cover the whole stretch; two neighbouring ranges that cover it only
    // together do not count.
    static bool styledOver(const Document& document, int style, const Range& range) {
        for (const Range& r : document.getStyles().getStyleRanges(style))
            if (r.getStart() <= range.getStart() && range.getEnd() <= r.getEnd())
                return true;
        return false;
    }
};

TEST_F(AIStreamHandlersTest, AnImpulseAnswerStartsWithTheModelsNameLabel) {
    start({}, std::make_unique<AIImpulsStreamMessageHandler>(lookup()));
    // The handler belongs to the support that start has just set up, so the log can connect only
    // now, and must do so before the query is sent to catch the first event.
    EventLog log(support_->getHandler());
    auto text = listedText(u"T", u"Context.");
    fake_->addStreamScript("aiQueryWebSocket",
                           {send(kBegin), chunks("One two three four.", 5), send(kEnd)});
    send(text, llm(4, "Sage"));
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_EQ(text->getContent(), u"Context.Sage: One two three four.");
    // "Context." takes positions 0 to 7, so the label starts at 8, and "Sage: " is 6 long with its
    // blank. Position 14 is then the first character of the answer, which must not be bold.
    const Range label(8, 6);
    EXPECT_TRUE(styledOver(*text, STYLE_BOLD, label));
    EXPECT_TRUE(styledOver(*text, STYLE_EMPHASIS, label));
    EXPECT_FALSE(styledOver(*text, STYLE_BOLD, Range(14, 1)));
    // The 19 characters in pieces of 5 make four chunks: 5, 5, 5 and 4. The first is reported as
    // FIRST_TOKEN_RECEIVED instead of TOKEN_RECEIVED, the other three as TOKEN_RECEIVED.
    EXPECT_EQ(log.events, (std::vector<Event>{Event::BEFORE_BEGIN_OF_STREAM_HANDLING,
                                              Event::AFTER_BEGIN_OF_STREAM_HANDLING,
                                              Event::FIRST_TOKEN_RECEIVED, Event::TOKEN_RECEIVED,
                                              Event::TOKEN_RECEIVED, Event::TOKEN_RECEIVED,
                                              Event::AFTER_END_OF_STREAM_HANDLING}));
    EXPECT_TRUE(support_->reports.empty());
    EXPECT_EQ(AIImpulsStreamMessageHandler::resolveLLMName(nullptr), u"Unknown");
}

// Plays a sequence of three answers by two models into one dialog text, with the first model
// speaking again at the end, and compares the text, the recorded positions and the persons
// created.
TEST_F(AIStreamHandlersTest, DialogAnswersGetASpeakerPerModelAndTheirPositionsRecorded) {
    start({}, std::make_unique<AIDialogStreamMessageHandler>(lookup()));
    auto& handler = static_cast<AIDialogStreamMessageHandler&>(support_->getHandler());
    auto dialog = AIDialogRegistry::create(u"Dialog", project, -1, false);
    std::shared_ptr<Document> text = dialog->getDialogText();
    ASSERT_TRUE(text);
    Command::fireAndForget(
        DocumentCommand::createInsertPlainTextCommand(text, 0, u"What is it?", {}));

    const auto first = llm(4, "Alpha");
    const auto second = llm(5, "Beta");
    auto sequence = std::make_shared<AIDialogSequence>(dialog, u"What is it?");
    ASSERT_EQ(sequence->start({first, second, first}), first);

    std::vector<std::pair<int, int>> starts;
    // Streams one answer and notes where it was placed. The argument answers is the running total,
    // since the support's counter is not reset between calls. The sequence holds the positions of
    // the current contribution only, so they are saved after each answer.
    const auto ask = [&](const std::shared_ptr<LLM>& model, const std::string& answer,
                         int answers) {
        fake_->addStreamScript("aiQueryWebSocket", {send(kBegin), send(answer), send(kEnd)});
        // The sequence is handed over before the request goes out, so that the handler has it when
        // the begin arrives.
        handler.addDialogSequence(text, sequence);
        send(text, model);
        ASSERT_TRUE(pumpUntil([&] { return support_->ended == answers; }));
        starts.emplace_back(sequence->getActualContributionStart(),
                            sequence->getActualResponseContentStart());
    };
    ask(first, "A one.\n", 1);
    // The sequence moves on separately from the request. The model passed to the next ask has to
    // follow the order given to start: first, second, first.
    sequence->nextLLM();
    ask(second, "B two.", 2);
    sequence->nextLLM();
    ask(first, "A three.", 3);

    const kastr marker = PERSON_STRING;
    // The first answer was streamed with a line feed at its end, yet one paragraph mark follows
    // it, as with the other two.
    EXPECT_EQ(text->getContent(), u"What is it?" + kastr(PAR) + marker + u"A one." + PAR + marker +
                                      u"B two." + PAR + marker + u"A three." + PAR);
    // Each pair is the marker's position and that of the text behind it. The question has 11
    // characters and its paragraph mark sits at 11, so the first marker is at 12 and its text at
    // 13. "A one." fills 13 to 18, the mark 19, and the next pair is 20 and 21.
    EXPECT_EQ(starts, (std::vector<std::pair<int, int>>{{12, 13}, {20, 21}, {28, 29}}));

    // One person per model, the second answer of Alpha on Alpha's person.
    const auto persons = PersonRegistry::getPersons(text.get());
    // An ASSERT because the two lines below index into the list.
    ASSERT_EQ(persons.size(), 2u);
    EXPECT_EQ(persons[0]->getName(), u"Alpha");
    EXPECT_EQ(persons[1]->getName(), u"Beta");
    EXPECT_TRUE(styledOver(*text, STYLE_BOLD, Range(12, 1)));
    EXPECT_TRUE(styledOver(*text, STYLE_EMPHASIS, Range(12, 1)));
    EXPECT_TRUE(support_->reports.empty());
}

TEST_F(AIStreamHandlersTest, AnUnpreparedDialogAnswerTakesItsSpeakerFromTheBegin) {
    start({}, std::make_unique<AIDialogStreamMessageHandler>(lookup()));
    auto dialog = AIDialogRegistry::create(u"Dialog", project, -1, false);
    std::shared_ptr<Document> text = dialog->getDialogText();
    Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(text, 0, u"Q", {}));
    katest::WxLogCapture log;
    // The model id 4 is unknown to the list: "Unknown", one lookup, the answer still written.
    fake_->addStreamScript("aiQueryWebSocket", {send(kBegin), send("Answer"), send(kEnd)});
    // Goes straight to the client without a model and without registering a sequence, so the id in
    // the begin message is all the handler has to find its speaker.
    client_->send(text, aitest::kRequest, openStep());
    ASSERT_TRUE(pumpUntil([&] { return support_->ended == 1; }));
    EXPECT_EQ(text->getContent(), kastr(u"Q") + PAR + PERSON_STRING + u"Answer" + PAR);
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).at(0)->getName(), u"Unknown");
    EXPECT_EQ(log.count("Failed to find LLM for id 4"), 1);
}

TEST_F(AIStreamHandlersTest, AModelIdMissingFromTheListReloadsItInTheBackgroundForTheNextLabel) {
    // An unprepared dialog answer takes its speaker from the begin, which names model 4; the
    // list loaded before the answer holds 1 and 2. The lookup never waits for the service: the
    // answer is labelled "Unknown" and the list reloads in the background, once per lookup; the
    // next answer is labelled by the list that reload brought.
    const auto model = [](std::int64_t id) {
        kafake::Llm llm;
        llm.id = id;
        llm.name = "Model " + std::to_string(id);
        llm.type = "IMPULSE";
        llm.slot = id;
        return llm;
    };
    // Counts each read of the list since the fake service started, including those of updateLLMs
    // and of earlier cases. The checks therefore compare against a count taken after the first
    // load.
    const auto llmRequests = [&] {
        int count = 0;
        for (const auto& request : fake_->requests())
            count += request.route == "llms";
        return count;
    };
    struct Case {
        std::vector<kafake::Llm> listAtTheAnswer;
        const char16_t* label; // of the second answer
        int reloads;           // the list's reads after the second answer
    };
    // In the first case both lookups miss, and each starts a reload, which makes 2. In the second
    // the reload started by the first answer already brings model 4, so the second lookup finds it
    // and the count stays at 1.
    const Case cases[] = {
        {{model(1), model(2)}, u"Unknown", 2},
        {{model(1), model(2), model(4)}, u"Model 4", 1}, // added to the service meanwhile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listAtTheAnswer.size());
        fake_->setLlms({model(1), model(2)});
        // A new manager for each case, so that the second does not begin with a list the first has
        // already reloaded.
        LLMManager manager(credentials_, &features_);
        manager.updateLLMs();
        ASSERT_EQ(manager.getLLMs().size(), 2u);
        start({}, std::make_unique<AIDialogStreamMessageHandler>(
                      [&](std::int32_t id) { return manager.findLLM(id); }));
        // Changed only after the manager has read its list, so it still knows just 1 and 2 when
        // the first answer begins.
        fake_->setLlms(c.listAtTheAnswer);
        const int before = llmRequests();
        const char16_t* labels[] = {u"Unknown", c.label};
        for (int answer = 0; answer < 2; ++answer) {
            SCOPED_TRACE(answer);
            auto dialog = AIDialogRegistry::create(u"Dialog", project, -1, false);
            std::shared_ptr<Document> text = dialog->getDialogText();
            Command::fireAndForget(
                DocumentCommand::createInsertPlainTextCommand(text, 0, u"Q", {}));
            fake_->addStreamScript("aiQueryWebSocket", {send(kBegin), send("Answer"), send(kEnd)});
            client_->send(text, aitest::kRequest, openStep());
            ASSERT_TRUE(pumpUntil([&] { return support_->ended == answer + 1; }));
            EXPECT_EQ(text->getContent(), kastr(u"Q") + PAR + PERSON_STRING + u"Answer" + PAR);
            EXPECT_EQ(PersonRegistry::getPersons(text.get()).at(0)->getName(), labels[answer]);
            // A lookup that found the model asks nothing.
            const int reloads = answer == 0 ? 1 : c.reloads;
            // The request reaching the service does not yet mean the manager has taken over the
            // answer. Waiting for the reload to finish as well ensures that the second answer is
            // labelled from the new list.
            ASSERT_TRUE(pumpUntil(
                [&] { return llmRequests() == before + reloads && !manager.isReloadRunning(); }));
        }
        EXPECT_TRUE(support_->reports.empty());
        // The handler's lookup refers to the manager of this round, which is destroyed at the end
        // of the loop body. The support holding that handler has to go first.
        support_.reset();
    }
}

} // namespace
