#include "services/ai/DefaultStreamMessageHandler.h"

#include "commands/CommandRegistry.h"
#include "commands/DocumentTestSupport.h"
#include "common/english_texts.h"
#include "common/wx_log_capture.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/MetaInfo.h"
#include "services/KaError.h"
#include "services/ai/AIWebSocketError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DefaultStreamMessageHandlerEvent = StreamMessageHandlerEvent;
constexpr kachar DEFAULT_STREAM_MESSAGE_HANDLER_PAR[] = u"\u2029";

const std::string kBegin = R"({"responseCode":"BEGIN_OF_STREAM","llmId":2})";
const std::string kDefaultStreamMessageHandlerEnd = R"({"responseCode":"END_OF_STREAM"})";

std::string defaultStreamMessageHandlerNarrow(const kastr& text) {
    std::string out;
    for (const char16_t unit : text)
        out += unit == u'\u2029' ? '|' : unit == u'\n' ? '~' : static_cast<char>(unit);
    return out;
}

/// Records which event each slot saw (one member per value would be longer).
class RecordingHandler : public DefaultStreamMessageHandler {
public:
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
    bool locked(const std::shared_ptr<Document>& document, const Range& range) {
        auto& registry = DataLockRegistry::getInstance();
        return registry.testLock(StyleRangeLock(document->getId(), range)) &&
               registry.testLock(CodingRangeLock(document->getId(), range)) &&
               registry.testLock(CommentRangeLock(document->getId(), range));
    }
    bool anyLock(const std::shared_ptr<Document>& document) {
        const Range all(0, document->getContentLength() + 1);
        auto& registry = DataLockRegistry::getInstance();
        return registry.testLock(StyleRangeLock(document->getId(), all)) ||
               registry.testLock(CodingRangeLock(document->getId(), all)) ||
               registry.testLock(CommentRangeLock(document->getId(), all));
    }

    /// A listed text with that content whose answer has been prepared and has begun.
    std::shared_ptr<Text> begun(DefaultStreamMessageHandler& handler, const kastr& content) {
        auto text = listedText(u"T", content);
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
        for (char& ch : content)
            if (static_cast<unsigned char>(ch) == 0xFD)
                ch = '?';
        EXPECT_EQ(content, "Q" + c.content);
        EXPECT_EQ(handler.stateOf(text), nullptr);
        EXPECT_FALSE(anyLock(text));
    }
}

TEST_F(DefaultStreamMessageHandlerTest, ALoneLineFeedCountsAsTheFirstTokenTwice) {
    RecordingHandler handler;
    auto text = begun(handler, u"Q");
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
    katest::WxLogCapture log;
    handler.prepareResponse(text, model);
    handler.handleRawMessage(text, kBegin);
    handler.handleRawMessage(text, R"({"text":"Head","styles":["BOLD","HEADING_2"]})");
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
    EXPECT_TRUE(locked(text, Range(8, 3)));
    EXPECT_FALSE(anyLock(listedText(u"Other", u"abc")));
    EXPECT_FALSE(locked(text, Range(0, 8))); // the question stays free
    handler.handleRawMessage(text, " and more");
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
    EXPECT_FALSE(handler.data.back().llm);
    EXPECT_EQ(handler.data.back().error->getReason(), KaErrorReason::RESPONSE_MALFORMED);
}

TEST_F(DefaultStreamMessageHandlerTest, StatusMessagesFollowTheAnswer) {
    auto prepared = listedText(u"P", u"Ask");
    auto unprepared = listedText(u"U", u"Ask");
    std::vector<std::shared_ptr<LLM>> asked;
    RecordingHandler handler([&](std::int32_t id) {
        auto found = std::make_shared<LLM>(LLM{id, "Looked up", "m", "1", "0.00"});
        asked.push_back(found);
        return found;
    });
    handler.prepareResponse(prepared, model);
    handler.handleRawMessage(prepared, kBegin);
    EXPECT_EQ(prepared->getContent(), u"Ask [Processing response...]");
    handler.handleRawMessage(unprepared, R"({"responseCode":"THINKING","llmId":5})");
    EXPECT_EQ(unprepared->getContent(), kastr(u"Ask") + DEFAULT_STREAM_MESSAGE_HANDLER_PAR +
                                            u"[Thinking...]" + DEFAULT_STREAM_MESSAGE_HANDLER_PAR);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(handler.data.back().llm, asked[0]);
    handler.handleRawMessage(unprepared, kBegin); // initialised already: no second lookup
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(unprepared->getContent(),
              kastr(u"Ask") + DEFAULT_STREAM_MESSAGE_HANDLER_PAR + u"[Processing response...]");

    handler.handleRawMessage(prepared, "Answer");
    EXPECT_EQ(prepared->getContent(), u"AskAnswer");
    handler.handleRawMessage(unprepared, "Answer");
    EXPECT_EQ(unprepared->getContent(),
              kastr(u"Ask") + DEFAULT_STREAM_MESSAGE_HANDLER_PAR + u"Answer");
}

TEST_F(DefaultStreamMessageHandlerTest, AFinishedAnswerIsOneUndoStepThatTakesBackExactlyIt) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        kastr answered;
        std::vector<int> bold; // start, length
    };
    const std::vector<Case> cases = {
        {"a styled piece", {R"({"text":"bold","styles":["BOLD"]})", " x"}, u"Qbold x", {1, 4}},
        {"markdown across pieces", {"**bo", "ld** x"}, u"Qbold x", {1, 4}},
    };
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
        stack()->setDirty(false);
        const size_t steps = stack()->getUndoList().size();
        RecordingHandler handler;
        handler.prepareResponse(text, model);
        handler.handleRawMessage(text, kBegin);
        for (const std::string& piece : c.pieces)
            handler.handleRawMessage(text, piece);
        handler.handleRawMessage(text, kDefaultStreamMessageHandlerEnd);
        EXPECT_TRUE(project->isDirty());
        ASSERT_EQ(text->getContent(), c.answered);
        EXPECT_EQ(boldRanges(text), c.bold);

        CommandRegistry::undo(project);
        EXPECT_EQ(text->getContent(), u"Q");
        EXPECT_TRUE(boldRanges(text).empty());
        EXPECT_EQ(stack()->getUndoList().size(), steps);
        CommandRegistry::redo(project);
        EXPECT_EQ(text->getContent(), c.answered);
        EXPECT_EQ(boldRanges(text), c.bold);
        EXPECT_FALSE(stack()->canRedo());
    }
}

TEST_F(DefaultStreamMessageHandlerTest, ForceCleanupDropsStateAndLocksSilently) {
    auto text = listedText(u"T", u"Q");
    RecordingHandler handler;
    handler.prepareResponse(text, model);
    EXPECT_EQ(handler.getResponseContentStart(text), 1);
    handler.handleRawMessage(text, kBegin);
    handler.handleRawMessage(text, "x");
    const size_t events = handler.events.size();
    handler.forceCleanup(text);
    EXPECT_EQ(handler.events.size(), events);
    EXPECT_FALSE(handler.getResponseContentStart(text));
    EXPECT_FALSE(anyLock(text));
}

} // namespace

namespace {

TEST_F(DefaultStreamMessageHandlerTest, MarkdownRunsOnlyWhenNoStyledPieceCame) {
    RecordingHandler plainHandler;
    auto plain = begun(plainHandler, u"Q ");
    plainHandler.handleRawMessage(plain, "**Bold** and *it*");
    plainHandler.handleRawMessage(plain, kDefaultStreamMessageHandlerEnd);
    EXPECT_EQ(plain->getContent(), u"Q Bold and it");
    EXPECT_EQ(plain->getStyles().getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(2, 4)}));
    EXPECT_EQ(plain->getStyles().getStyleRanges(STYLE_ITALIC), (std::vector<Range>{Range(11, 2)}));

    RecordingHandler styledHandler;
    auto styled = begun(styledHandler, u"Q ");
    styledHandler.handleRawMessage(styled, R"({"text":"Head","styles":["ITALIC"]})");
    styledHandler.handleRawMessage(styled, " **kept**");
    styledHandler.handleRawMessage(styled, kDefaultStreamMessageHandlerEnd);
    EXPECT_EQ(styled->getContent(), u"Q Head **kept**");
    EXPECT_TRUE(styled->getStyles().getStyleRanges(STYLE_BOLD).empty());
}

} // namespace
