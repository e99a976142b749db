/*
 * Feeds raw server messages into the stream handlers and checks what they do to a document: the
 * inserted text and styles, the locks, the reported events and the undo history. An answer runs
 * from prepareResponse through the BEGIN message and the pieces to an END or error message, after
 * which the handler keeps no state and no lock for the document. RecordingHandler logs the events
 * in order, and the fixture asks the global lock registry what is held. One long table drives the
 * impulse and dialog handlers through the user's own typing, undo and redo.
 */
#include "services/ai/DefaultStreamMessageHandler.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/DocumentTestSupport.h"
#include "common/english_texts.h"
#include "common/wx_log_capture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/MetaInfo.h"
#include "services/KaError.h"
#include "services/ai/AIDialogStreamMessageHandler.h"
#include "services/ai/AIImpulsStreamMessageHandler.h"
#include "services/ai/AIWebSocketError.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DefaultStreamMessageHandlerEvent = StreamMessageHandlerEvent;
constexpr kachar DEFAULT_STREAM_MESSAGE_HANDLER_PAR[] = u"\u2029";

// The id equals that of the fixture's model, and of the model in the undo table, whose lookup
// knows no other.
const std::string kBegin = R"({"responseCode":"BEGIN_OF_STREAM","llmId":2})";
const std::string kDefaultStreamMessageHandlerEnd = R"({"responseCode":"END_OF_STREAM"})";

// Other units keep just their low byte, so the tests can compare ASCII text directly. A
// replacement character, U+FFFD, comes out as the byte 0xFD.
std::string defaultStreamMessageHandlerNarrow(const kastr& text) {
    std::string out;
    for (const char16_t unit : text)
        out += unit == u'\u2029' ? '|' : unit == u'\n' ? '~' : static_cast<char>(unit);
    return out;
}

/// Records which event each slot saw (one member per value would be longer).
class RecordingHandler : public DefaultStreamMessageHandler {
public:
    // Connects one slot to each event by counting from 0 to AFTER_ERROR_HANDLING. This relies on
    // that value being the last and on the values having no gaps, and the slots array needs an
    // element for each. The hub is given the addresses of the slots, so the handler must stay
    // where it was built.
    explicit RecordingHandler(LLMLookup lookup = {}) : DefaultStreamMessageHandler(lookup) {
        for (int i = 0;
             i <= static_cast<int>(DefaultStreamMessageHandlerEvent::AFTER_ERROR_HANDLING); ++i) {
            const auto event = static_cast<DefaultStreamMessageHandlerEvent>(i);
            connections.push_back(getEventHub().connect(event, &Slot::on, &slots[i]));
            slots[i].event = event;
            slots[i].sink = this;
        }
    }
    struct Slot {
        SlotResult on(AIEventData d) {
            // Both lists grow together: events[i] and data[i] describe the same call, and the
            // tests use back() on both for the latest one.
            sink->events.push_back(event);
            sink->data.push_back(d);
            return SlotResult::NEXT_SLOT;
        }
        DefaultStreamMessageHandlerEvent event = DefaultStreamMessageHandlerEvent::TOKEN_RECEIVED;
        RecordingHandler* sink = nullptr;
    };
    Slot slots[7];
    std::vector<HubConnection> connections;
    std::vector<DefaultStreamMessageHandlerEvent> events;
    std::vector<AIEventData> data;
};

class DefaultStreamMessageHandlerTest : public cmdtest::DocumentFixture {
protected:
    // True only when style, coding and comment locks are all held somewhere in the range; testLock
    // returns true where a lock is in the way.
    bool locked(const std::shared_ptr<Document>& document, const Range& range) {
        auto& registry = DataLockRegistry::getInstance();
        return registry.testLock(StyleRangeLock(document->getId(), range)) &&
               registry.testLock(CodingRangeLock(document->getId(), range)) &&
               registry.testLock(CommentRangeLock(document->getId(), range));
    }
    bool anyLock(const std::shared_ptr<Document>& document) {
        // One longer than the content, so the range also reaches the place behind the last
        // character and is never empty, even for an empty document.
        const Range all(0, document->getContentLength() + 1);
        auto& registry = DataLockRegistry::getInstance();
        return registry.testLock(StyleRangeLock(document->getId(), all)) ||
               registry.testLock(CodingRangeLock(document->getId(), all)) ||
               registry.testLock(CommentRangeLock(document->getId(), all));
    }

    /// A listed text with that content whose answer has been prepared and has begun.
    std::shared_ptr<Text> begun(DefaultStreamMessageHandler& handler, const kastr& content) {
        auto text = listedText(u"T", content);
        // Comes before BEGIN so that the model is already known. The handlers used with this
        // helper have no lookup to find it by id.
        handler.prepareResponse(text, model);
        handler.handleRawMessage(text, kBegin);
        return text;
    }

    katest::EnglishTexts texts;
    std::shared_ptr<LLM> model = std::make_shared<LLM>(LLM{2, "Model two", "m2", "1", "0.70"});
};

TEST_F(DefaultStreamMessageHandlerTest, PiecesConvertLineFeedsAndStyles) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string content; // after the end; '|' paragraph sign, '~' line feed
    };
    // A line feed can only be judged with what follows it: two in a row become a paragraph sign,
    // even if they arrive in different pieces, and a single one stays a line feed. So one at the
    // end of a piece waits for the next, as in "word\n" and "\nsecond", and one still waiting when
    // the answer ends is dropped. Blanks go only before a line feed: "a \n b" keeps the blank in
    // front of "b".
    const std::vector<Case> cases = {
        {"line feed split across pieces", {"word\n", "\nsecond"}, "word|second"},
        {"blank before a line feed goes", {"a \n b"}, "a~ b"},
        {"CR LF is one line feed", {"x\r\ny"}, "x~y"},
        {"two CR LF are a paragraph", {"x\r\n\r\ny"}, "x|y"},
        {"a trailing line feed is dropped", {"end\n"}, "end"},
        {"a lone line feed waits", {"\n", "b"}, "~b"},
        {"styled pieces convert too", {R"({"text":"p\n"})", R"({"text":"\nq"})"}, "p|q"},
        {"bytes that are not UTF-8",
         {"a\xFF"
          "b"},
         "a?b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        auto text = begun(handler, u"Q");
        for (const auto& piece : c.pieces)
            handler.handleRawMessage(text, piece);
        handler.handleRawMessage(text, kDefaultStreamMessageHandlerEnd);
        std::string content = defaultStreamMessageHandlerNarrow(text->getContent());
        // Bytes that are not UTF-8 arrive in the document as U+FFFD, which the narrowing has cut
        // to 0xFD. It is turned into '?' here to match the table.
        for (char& ch : content)
            if (static_cast<unsigned char>(ch) == 0xFD)
                ch = '?';
        EXPECT_EQ(content, "Q" + c.content);
        // The end must drop the state kept for this document as well as its locks; otherwise a
        // later answer would meet the old one's.
        EXPECT_EQ(handler.stateOf(text), nullptr);
        EXPECT_FALSE(anyLock(text));
    }
}

TEST_F(DefaultStreamMessageHandlerTest, ALoneLineFeedCountsAsTheFirstTokenTwice) {
    RecordingHandler handler;
    auto text = begun(handler, u"Q");
    // This piece holds nothing but a line feed that has to wait, so "b" still finds an answer
    // without text and is reported as first again. Only "c" is an ordinary token.
    handler.handleRawMessage(text, "\n");
    handler.handleRawMessage(text, "b");
    handler.handleRawMessage(text, "c");
    handler.handleRawMessage(text, kDefaultStreamMessageHandlerEnd);
    EXPECT_EQ(handler.events, (std::vector<DefaultStreamMessageHandlerEvent>{
                                  DefaultStreamMessageHandlerEvent::BEFORE_BEGIN_OF_STREAM_HANDLING,
                                  DefaultStreamMessageHandlerEvent::AFTER_BEGIN_OF_STREAM_HANDLING,
                                  DefaultStreamMessageHandlerEvent::FIRST_TOKEN_RECEIVED,
                                  DefaultStreamMessageHandlerEvent::FIRST_TOKEN_RECEIVED,
                                  DefaultStreamMessageHandlerEvent::TOKEN_RECEIVED,
                                  DefaultStreamMessageHandlerEvent::AFTER_END_OF_STREAM_HANDLING}));
    for (const auto& d : handler.data) {
        EXPECT_EQ(d.document, text);
        EXPECT_EQ(d.llm, model);
        EXPECT_FALSE(d.error);
    }
}

TEST_F(DefaultStreamMessageHandlerTest, ServerStylesAreAddedOverTheirPiece) {
    auto text = listedText(u"T", u"Q");
    RecordingHandler handler;
    // Has to exist before the messages are handled, as the warnings are logged while the pieces
    // are inserted.
    katest::WxLogCapture log;
    handler.prepareResponse(text, model);
    handler.handleRawMessage(text, kBegin);
    // Lands at 1..5, behind the "Q". BOLD would give only the bold range; the underline expected
    // below comes from HEADING_2.
    handler.handleRawMessage(text, R"({"text":"Head","styles":["BOLD","HEADING_2"]})");
    // An unknown name is skipped with a warning and does not stop the names after it: ITALIC still
    // applies to 5..7. In the last styled piece the unknown name is the only one, and the text is
    // inserted without a style.
    handler.handleRawMessage(text, R"({"text":"it","styles":["FANCY","ITALIC"]})");
    handler.handleRawMessage(text, R"({"text":"x","styles":["STRIKETHROUGH"]})");
    handler.handleRawMessage(text, R"({"text":"plain","styles":["HEADING_7"]})");
    handler.handleRawMessage(text, kDefaultStreamMessageHandlerEnd);
    EXPECT_EQ(text->getContent(), u"QHeaditxplain");
    const auto& styles = text->getStyles();
    EXPECT_EQ(styles.getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(1, 4)}));
    EXPECT_EQ(styles.getStyleRanges(STYLE_UNDERLINE), (std::vector<Range>{Range(1, 4)}));
    EXPECT_EQ(styles.getStyleRanges(STYLE_ITALIC), (std::vector<Range>{Range(5, 2)}));
    EXPECT_EQ(styles.getStyleRanges(STYLE_STRIKETHROUGH), (std::vector<Range>{Range(7, 1)}));
    EXPECT_EQ(log.count("Unknown server style: FANCY", wxLOG_Warning), 1);
    EXPECT_EQ(log.count("Unknown server style: HEADING_7", wxLOG_Warning), 1);
}

TEST_F(DefaultStreamMessageHandlerTest, TheAnswerIsLockedWhileItStreamsAndFreedAfterwards) {
    RecordingHandler handler;
    auto text = begun(handler, u"Question");
    handler.handleRawMessage(text, "First part");
    // "Question" fills 0..8, so the answer starts at 8 and its first piece ends at 18.
    EXPECT_TRUE(locked(text, Range(8, 3)));
    // Locks are tied to a document id, so a second text must be untouched by this answer.
    EXPECT_FALSE(anyLock(listedText(u"Other", u"abc")));
    EXPECT_FALSE(locked(text, Range(0, 8))); // the question stays free
    handler.handleRawMessage(text, " and more");
    // 20..22 lies in the second piece, which fills 18..27. Locks left at the size of the first
    // piece would not reach it.
    EXPECT_TRUE(locked(text, Range(20, 2))); // the locks follow the end
    handler.handleRawMessage(text, kDefaultStreamMessageHandlerEnd);
    EXPECT_FALSE(anyLock(text));

    // A piece after the end inserts nothing and leaves no lock.
    handler.handleRawMessage(text, "late");
    EXPECT_EQ(text->getContent(), u"QuestionFirst part and more");
    EXPECT_FALSE(anyLock(text));
}

TEST_F(DefaultStreamMessageHandlerTest, ErrorEndsAreReportedWithOrWithoutAnErrorCode) {
    struct Case {
        std::string message;
        KaErrorReason reason;
        kastr reasonText;
        kastr text;
        std::optional<int> retry;
    };
    // A missing errorCode is reported as UNKNOWN and a missing errorMessage as "No message", while
    // the retry time stays unset unless the server sends one. STREAM_CANCELLED takes the same path
    // as API_ERROR.
    const std::vector<Case> cases = {
        {R"({"responseCode":"API_ERROR"})", KaErrorReason::UNKNOWN, u"UNKNOWN", u"No message",
         std::nullopt},
        {R"({"responseCode":"API_ERROR","errorCode":"RATE_LIMIT_EXCEEDED",)"
         R"("errorMessage":"Slow down","retryAfterSeconds":30})",
         KaErrorReason::RATE_LIMIT_EXCEEDED, u"RATE_LIMIT_EXCEEDED", u"Slow down", 30},
        {R"({"responseCode":"STREAM_CANCELLED","errorMessage":"gone"})", KaErrorReason::UNKNOWN,
         u"UNKNOWN", u"gone", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        RecordingHandler handler;
        auto text = begun(handler, u"Q");
        handler.handleRawMessage(text, "partial");
        handler.handleRawMessage(text, c.message);
        ASSERT_EQ(handler.events.back(), DefaultStreamMessageHandlerEvent::AFTER_ERROR_HANDLING);
        const auto& d = handler.data.back();
        EXPECT_EQ(d.llm, model);
        // The event carries the error by its base type. The reason text and the retry time are
        // read from AIWebSocketError, so the cast also checks that this type was created.
        auto* error = dynamic_cast<AIWebSocketError*>(d.error.get());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->getReason(), c.reason);
        EXPECT_EQ(error->getReasonStr(), c.reasonText);
        EXPECT_EQ(error->getMessage(), c.text);
        EXPECT_EQ(error->getRetryAfterSeconds(), c.retry);
        EXPECT_EQ(handler.stateOf(text), nullptr);
        EXPECT_FALSE(anyLock(text));
        EXPECT_EQ(text->getContent(), u"Qpartial"); // what came stays
    }
}

TEST_F(DefaultStreamMessageHandlerTest, MalformedMessagesEndTheAnswer) {
    RecordingHandler handler;
    auto text = begun(handler, u"Q");
    handler.handleRawMessage(text, "a");
    // Valid JSON, but its text is not a string. The message is neither inserted as plain text nor
    // skipped: it ends the answer as an error would, and the locks go with it.
    handler.handleRawMessage(text, R"({"text":null})");
    ASSERT_EQ(handler.events.back(), DefaultStreamMessageHandlerEvent::AFTER_ERROR_HANDLING);
    EXPECT_EQ(handler.data.back().llm, model);
    EXPECT_EQ(handler.data.back().error->getReason(), KaErrorReason::RESPONSE_MALFORMED);
    EXPECT_EQ(handler.data.back().error->getMessage(),
              u"Malformed message: Missing or invalid 'text' field in styled chunk");
    EXPECT_FALSE(anyLock(text));

    // Also without an answer in progress, then with no model.
    handler.handleRawMessage(text, "{}");
    ASSERT_EQ(handler.events.back(), DefaultStreamMessageHandlerEvent::AFTER_ERROR_HANDLING);
    // The error before has dropped the state, and with it the model, so this second error can name
    // none.
    EXPECT_FALSE(handler.data.back().llm);
    EXPECT_EQ(handler.data.back().error->getReason(), KaErrorReason::RESPONSE_MALFORMED);
}

TEST_F(DefaultStreamMessageHandlerTest, StatusMessagesFollowTheAnswer) {
    auto prepared = listedText(u"P", u"Ask");
    auto unprepared = listedText(u"U", u"Ask");
    std::vector<std::shared_ptr<LLM>> asked;
    // Each lookup is recorded, so the test can count them and check that the event carries the
    // very object returned here.
    RecordingHandler handler([&](std::int32_t id) {
        auto found = std::make_shared<LLM>(LLM{id, "Looked up", "m", "1", "0.00"});
        asked.push_back(found);
        return found;
    });
    handler.prepareResponse(prepared, model);
    handler.handleRawMessage(prepared, kBegin);
    // In a prepared document the status follows the question after a blank. That blank belongs to
    // the status and goes with it, which is why the first piece gives "AskAnswer".
    EXPECT_EQ(prepared->getContent(), u"Ask [Processing response...]");
    // Without prepareResponse, this first message sets the answer up: it looks up model 5 and puts
    // the status in a paragraph of its own.
    handler.handleRawMessage(unprepared, R"({"responseCode":"THINKING","llmId":5})");
    EXPECT_EQ(unprepared->getContent(), kastr(u"Ask") + DEFAULT_STREAM_MESSAGE_HANDLER_PAR +
                                            u"[Thinking...]" + DEFAULT_STREAM_MESSAGE_HANDLER_PAR);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(handler.data.back().llm, asked[0]);
    handler.handleRawMessage(unprepared, kBegin); // initialised already: no second lookup
    EXPECT_EQ(asked.size(), 1u);
    // The new status replaces the old one together with the paragraph sign behind it. The sign in
    // front stays, also when the answer's first piece replaces the status.
    EXPECT_EQ(unprepared->getContent(),
              kastr(u"Ask") + DEFAULT_STREAM_MESSAGE_HANDLER_PAR + u"[Processing response...]");

    handler.handleRawMessage(prepared, "Answer");
    EXPECT_EQ(prepared->getContent(), u"AskAnswer");
    handler.handleRawMessage(unprepared, "Answer");
    EXPECT_EQ(unprepared->getContent(),
              kastr(u"Ask") + DEFAULT_STREAM_MESSAGE_HANDLER_PAR + u"Answer");
}

TEST_F(DefaultStreamMessageHandlerTest, AFinishedAnswerIsNoUndoStepAndStaysWholeAndStyled) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        kastr answered;
        std::vector<int> bold; // start, length
    };
    // In the second case the bold markers are split over two pieces, so neither piece can be
    // converted alone. Both cases must end with the same text and with bold over 1..5.
    const std::vector<Case> cases = {
        {"a styled piece", {R"({"text":"bold","styles":["BOLD"]})", " x"}, u"Qbold x", {1, 4}},
        {"markdown across pieces", {"**bo", "ld** x"}, u"Qbold x", {1, 4}},
    };
    // Flattens the ranges to start, length, start, length and so on, the form of the table's bold
    // column.
    const auto boldRanges = [](const std::shared_ptr<Document>& document) {
        std::vector<int> out;
        for (const Range& range : document->getStyles().getStyleRanges(STYLE_BOLD)) {
            out.push_back(range.getStart());
            out.push_back(range.getLength());
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = listedText(u"T", u"Q");
        // Empties the history first, so that the undo below could only take a step left behind by
        // the answer.
        stack()->cleanUp();
        const size_t steps = stack()->getUndoList().size();
        RecordingHandler handler;
        handler.prepareResponse(text, model);
        handler.handleRawMessage(text, kBegin);
        for (const std::string& piece : c.pieces)
            handler.handleRawMessage(text, piece);
        handler.handleRawMessage(text, kDefaultStreamMessageHandlerEnd);
        // The project must count as changed although the history shows no step, or the answer
        // could be lost unsaved.
        EXPECT_TRUE(project->isDirty());
        ASSERT_EQ(text->getContent(), c.answered);
        EXPECT_EQ(boldRanges(text), c.bold);

        // The answer's writes left nothing in the history: an undo has nothing of it to take.
        EXPECT_EQ(stack()->getUndoList().size(), steps);
        CommandRegistry::undo(project);
        EXPECT_EQ(text->getContent(), c.answered);
        EXPECT_EQ(boldRanges(text), c.bold);
        // An undo that had taken a step would have left something to redo.
        EXPECT_FALSE(stack()->canRedo());
    }
}

/// The user's undo and redo while an answer streams into an impulse or a dialog, and after it:
/// each takes back or brings again the user's own step where it now stands, the answer's pieces
/// and markdown edits never, and the user's text never lands inside the answer.
TEST_F(DefaultStreamMessageHandlerTest, TheUsersUndoAndRedoActOnTheUsersStepsOnly) {
    enum class Act { BEGIN, PIECE, END, TYPE_BEFORE, TYPE_BEHIND, TYPE_INSIDE, UNDO, REDO };
    // Each step states the whole document after it, so an edit that lands in the wrong place fails
    // at that step and not only at the end.
    struct Step {
        Act act;
        std::string text;    // the piece or the typed text
        std::string content; // the document afterwards; '|' paragraph sign, '@' speaker marker
    };
    struct Case {
        const char* name;
        bool dialog;
        std::vector<Step> steps;
        std::string answer; // the text under the answer's range at the end
    };
    using A = Act;
    const std::string proc = "[Processing response...]";
    // Typed text has to be found again after the answer has moved it. In the second case "QSage:
    // **Half**" ends at 15 and "Z" is typed there; it is undone, the answer grows, and the end
    // removes four asterisks. The redo puts "Z" at 20, behind "Half more end", where 15 would be
    // inside the answer. A dialog shows no status text, and its end adds a paragraph sign that is
    // not part of the answer, so there "Z" stands behind the sign.
    const std::vector<Case> cases = {
        {"impulse: an undo without typing leaves the answer",
         false,
         {{A::BEGIN, "", "QSage: " + proc},
          {A::PIECE, "**Half**", "QSage: **Half**"},
          {A::UNDO, "", "QSage: **Half**"},
          {A::PIECE, " more", "QSage: **Half** more"},
          {A::PIECE, " end", "QSage: **Half** more end"},
          {A::END, "", "QSage: Half more end"},
          {A::UNDO, "", "QSage: Half more end"},
          {A::REDO, "", "QSage: Half more end"}},
         "Half more end"},
        {"impulse: typing behind, undone while it streams, redone after it",
         false,
         {{A::BEGIN, "", "QSage: " + proc},
          {A::PIECE, "**Half**", "QSage: **Half**"},
          {A::TYPE_BEHIND, "Z", "QSage: **Half**Z"},
          {A::PIECE, " more", "QSage: **Half** moreZ"},
          {A::UNDO, "", "QSage: **Half** more"},
          {A::PIECE, " end", "QSage: **Half** more end"},
          {A::END, "", "QSage: Half more end"},
          {A::REDO, "", "QSage: Half more endZ"},
          {A::UNDO, "", "QSage: Half more end"},
          {A::REDO, "", "QSage: Half more endZ"}},
         "Half more end"},
        {"impulse: typing behind, undone after the markdown",
         false,
         {{A::BEGIN, "", "QSage: " + proc},
          {A::PIECE, "**Half**", "QSage: **Half**"},
          {A::TYPE_BEHIND, "Z", "QSage: **Half**Z"},
          {A::PIECE, " more", "QSage: **Half** moreZ"},
          {A::END, "", "QSage: Half moreZ"},
          {A::UNDO, "", "QSage: Half more"},
          {A::REDO, "", "QSage: Half moreZ"}},
         "Half more"},
        {"impulse: typing behind and then before, undone and redone while it streams",
         false,
         {{A::BEGIN, "", "QSage: " + proc},
          {A::PIECE, "**Half**", "QSage: **Half**"},
          {A::TYPE_BEHIND, "Z", "QSage: **Half**Z"},
          {A::TYPE_BEFORE, "So ", "So QSage: **Half**Z"},
          {A::PIECE, " more", "So QSage: **Half** moreZ"},
          {A::UNDO, "", "QSage: **Half** moreZ"},
          {A::UNDO, "", "QSage: **Half** more"},
          {A::PIECE, " end", "QSage: **Half** more end"},
          {A::REDO, "", "QSage: **Half** more endZ"},
          {A::REDO, "", "So QSage: **Half** more endZ"},
          {A::END, "", "So QSage: Half more endZ"},
          {A::UNDO, "", "QSage: Half more endZ"},
          {A::UNDO, "", "QSage: Half more end"},
          {A::REDO, "", "QSage: Half more endZ"},
          {A::REDO, "", "So QSage: Half more endZ"}},
         "Half more end"},
        {"impulse: typing before the request, undone while it streams",
         false,
         {{A::TYPE_BEHIND, "?", "Q?"},
          {A::BEGIN, "", "Q?Sage: " + proc},
          {A::PIECE, "**Half**", "Q?Sage: **Half**"},
          {A::UNDO, "", "QSage: **Half**"},
          {A::PIECE, " more", "QSage: **Half** more"},
          {A::REDO, "", "Q?Sage: **Half** more"},
          {A::END, "", "Q?Sage: Half more"},
          {A::UNDO, "", "QSage: Half more"}},
         "Half more"},
        {"impulse: typing inside, refused while it streams, undone after it",
         false,
         {{A::BEGIN, "", "QSage: " + proc},
          {A::PIECE, "**Half**", "QSage: **Half**"},
          {A::TYPE_INSIDE, "Y", "QSage: **Half**"},
          {A::PIECE, " more", "QSage: **Half** more"},
          {A::END, "", "QSage: Half more"},
          {A::TYPE_INSIDE, "Y", "QSage: HaYlf more"},
          {A::UNDO, "", "QSage: Half more"},
          {A::REDO, "", "QSage: HaYlf more"},
          {A::UNDO, "", "QSage: Half more"},
          {A::UNDO, "", "QSage: Half more"}},
         "Half more"},
        {"dialog: typing behind, undone while it streams, redone after it",
         true,
         {{A::BEGIN, "", "Q|@"},
          {A::PIECE, "**Half**", "Q|@**Half**"},
          {A::TYPE_BEHIND, "Z", "Q|@**Half**Z"},
          {A::PIECE, " it.", "Q|@**Half** it.Z"},
          {A::UNDO, "", "Q|@**Half** it."},
          {A::PIECE, " end", "Q|@**Half** it. end"},
          {A::END, "", "Q|@Half it. end|"},
          {A::REDO, "", "Q|@Half it. end|Z"},
          {A::UNDO, "", "Q|@Half it. end|"}},
         "Half it. end"},
        {"dialog: typing behind, undone after it",
         true,
         {{A::BEGIN, "", "Q|@"},
          {A::PIECE, "**Half**", "Q|@**Half**"},
          {A::TYPE_BEHIND, "Z", "Q|@**Half**Z"},
          {A::PIECE, " it.", "Q|@**Half** it.Z"},
          {A::END, "", "Q|@Half it.|Z"},
          {A::UNDO, "", "Q|@Half it.|"},
          {A::REDO, "", "Q|@Half it.|Z"}},
         "Half it."},
        {"dialog: typing before, undone after it",
         true,
         {{A::BEGIN, "", "Q|@"},
          {A::PIECE, "**Half**", "Q|@**Half**"},
          {A::TYPE_BEFORE, "So ", "So Q|@**Half**"},
          {A::PIECE, " it.", "So Q|@**Half** it."},
          {A::END, "", "So Q|@Half it.|"},
          {A::UNDO, "", "Q|@Half it.|"},
          {A::REDO, "", "So Q|@Half it.|"}},
         "Half it."},
    };
    const auto narrow = [](const kastr& text) {
        std::string out;
        for (const char16_t unit : text)
            out += unit == u'\u2029' ? '|' : unit == PERSON_CHAR ? '@' : static_cast<char>(unit);
        return out;
    };
    const auto sage = std::make_shared<LLM>(LLM{2, "Sage", "m2", "1", "0.70"});
    // Ids other than 2 get a null model.
    const auto lookup = [sage](std::int32_t id) { return id == 2 ? sage : nullptr; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by the base type, so the steps below drive both kinds of handler through the same
        // calls.
        std::unique_ptr<DefaultStreamMessageHandler> handler;
        std::shared_ptr<Document> document;
        if (c.dialog) {
            handler = std::make_unique<AIDialogStreamMessageHandler>(lookup);
            auto dialog = AIDialogRegistry::create(u"Dialog", project, -1, false);
            document = dialog->getDialogText();
            ASSERT_TRUE(document);
            // The dialog's text is given the same "Q" the impulse text starts with, so both kinds
            // of case begin alike.
            Command::fireAndForget(
                DocumentCommand::createInsertPlainTextCommand(document, 0, u"Q", {}));
        } else {
            handler = std::make_unique<AIImpulsStreamMessageHandler>(lookup);
            document = listedText(u"T", u"Q");
        }
        // Only this case's steps are in the history.
        stack()->cleanUp();
        // Shared, because the handler drops its state when the answer ends while the range must go
        // on following the user's later undo and redo for the checks after the loop.
        std::shared_ptr<AnswerRange> answer;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const auto type = [&](int position) {
                // What the editor does: no typing where the streaming answer holds the place.
                if (DataLockRegistry::getInstance().testLock(
                        ContentRangeLock(document->getId(), Range(position, 0))))
                    return;
                // Goes in as a step of the user, the only kind of step that the undo and redo of
                // the table may act on.
                Command::execute(DocumentCommand::createInsertTextCommand(
                    document, position, Converter::str2kastr(step.text), {}));
            };
            switch (step.act) {
            case A::BEGIN:
                handler->prepareResponse(document, sage);
                handler->handleRawMessage(document, kBegin);
                // Can be fetched once BEGIN has been handled. It is the same range for the rest of
                // the case, so the later steps need not ask again.
                answer = handler->getAnswerRange(document);
                break;
            case A::PIECE:
                handler->handleRawMessage(document, step.text);
                break;
            case A::END:
                handler->handleRawMessage(document, kDefaultStreamMessageHandlerEnd);
                break;
            case A::TYPE_BEFORE:
                type(0);
                break;
            case A::TYPE_BEHIND:
                // While an impulse answer streams, this is also the answer's end. The place itself
                // is not locked, and the next piece must still go in front of the typed text.
                type(document->getContentLength());
                break;
            case A::TYPE_INSIDE:
                ASSERT_TRUE(answer);
                // In the impulse case the content starts at 7, so this is 9 both times. While
                // streaming that is between "**" and "Half" and is refused; after the end the
                // asterisks are gone and "Y" splits "Half" into "HaYlf".
                type(answer->getContentStart() + 2);
                break;
            case A::UNDO:
                // Takes the same project-wide path as redo below, so it acts on the newest step in
                // the history, whatever the handler is doing at that moment.
                CommandRegistry::undo(project);
                break;
            case A::REDO:
                CommandRegistry::redo(project);
                break;
            }
            EXPECT_EQ(narrow(document->getContent()), step.content);
        }
        // The range is read below, so a case without a BEGIN step must stop here.
        ASSERT_TRUE(answer);
        const kastr content = document->getContent();
        // From start to content start lies the label alone: the model's name with colon and blank
        // in an impulse, just the speaker marker in a dialog.
        EXPECT_EQ(narrow(content.substr(
                      static_cast<std::size_t>(answer->getStart()),
                      static_cast<std::size_t>(answer->getContentStart() - answer->getStart()))),
                  c.dialog ? "@" : "Sage: ");
        // Neither typed text nor the dialog's closing paragraph sign may show up in the content
        // range, even where they directly follow the answer.
        EXPECT_EQ(
            narrow(content.substr(static_cast<std::size_t>(answer->getContentStart()),
                                  static_cast<std::size_t>(answer->getContentRange().getLength()))),
            c.answer);
    }
}

TEST_F(DefaultStreamMessageHandlerTest, ForceCleanupDropsStateAndLocksSilently) {
    auto text = listedText(u"T", u"Q");
    RecordingHandler handler;
    handler.prepareResponse(text, model);
    // Known from the preparation on, before any message: the answer will start behind "Q", at 1.
    EXPECT_EQ(handler.getResponseContentStart(text), 1);
    handler.handleRawMessage(text, kBegin);
    handler.handleRawMessage(text, "x");
    // Counted just before the cleanup, which unlike an END or an error must report nothing.
    const size_t events = handler.events.size();
    handler.forceCleanup(text);
    EXPECT_EQ(handler.events.size(), events);
    // With the state gone there is no content start left to report, not even the old value 1.
    EXPECT_FALSE(handler.getResponseContentStart(text));
    EXPECT_FALSE(anyLock(text));
}

} // namespace

namespace {

TEST_F(DefaultStreamMessageHandlerTest, MarkdownRunsOnlyWhenNoStyledPieceCame) {
    RecordingHandler plainHandler;
    auto plain = begun(plainHandler, u"Q ");
    plainHandler.handleRawMessage(plain, "**Bold** and *it*");
    // The markdown is converted at the end, over the whole answer. "**Bold** and *it*" starts at
    // 2; without its asterisks bold covers 2..6 and, after the five characters of " and ", italic
    // covers 11..13.
    plainHandler.handleRawMessage(plain, kDefaultStreamMessageHandlerEnd);
    EXPECT_EQ(plain->getContent(), u"Q Bold and it");
    EXPECT_EQ(plain->getStyles().getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(2, 4)}));
    EXPECT_EQ(plain->getStyles().getStyleRanges(STYLE_ITALIC), (std::vector<Range>{Range(11, 2)}));

    RecordingHandler styledHandler;
    auto styled = begun(styledHandler, u"Q ");
    styledHandler.handleRawMessage(styled, R"({"text":"Head","styles":["ITALIC"]})");
    // This piece has no styles of its own, but the styled one before it has switched markdown off
    // for the whole answer, so the asterisks stay as text.
    styledHandler.handleRawMessage(styled, " **kept**");
    styledHandler.handleRawMessage(styled, kDefaultStreamMessageHandlerEnd);
    EXPECT_EQ(styled->getContent(), u"Q Head **kept**");
    EXPECT_TRUE(styled->getStyles().getStyleRanges(STYLE_BOLD).empty());
}

} // namespace
