/*
 * Feeds raw stream messages to the parser and checks the three results it can give: a plain text
 * chunk, a styled text chunk or a control message. Whatever is not valid JSON, or is a bare JSON
 * scalar, passes through unchanged as text. An object is a control message if it has a
 * responseCode and a styled chunk if it has only a text; other objects and arrays raise an
 * exception. Optional keys of the wrong type count as absent, but a wrong type in the key that
 * decides the kind is an error.
 */
#include "services/ai/messaging/AIMessageParser.h"

#include "common/wx_log_capture.h"

#include <Poco/Net/NetException.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = AIMessageParser::StreamMessageKind;

// One row of the table below. The rows are filled by position, so the order of the members
// matters, and a row may stop early because the later members have defaults.
struct ParseCase {
    const char* name;
    std::string message;
    Kind kind;
    // Plain text: the expected chunk. Styled chunk: the text. Control message: the code text.
    std::string text;
    // Stays empty where the message has no styles or gives them as a single string instead of an
    // array.
    std::vector<std::string> styles = {};
    // Set for each control message, also for unrecognised texts, which expect UNKNOWN rather than
    // no code.
    std::optional<StreamControlCode> code = std::nullopt;
    // An id that does not fit is expected to be absent, not truncated: 4294967301 is 2^32 + 5 and
    // would otherwise pass for model 5.
    std::optional<std::int32_t> llmId = std::nullopt;
    // Comes after llmId, so a row without a model has to pass nullopt there to reach it. A
    // fraction such as 30.5 gives no value; it is not rounded to 30.
    std::optional<std::int32_t> retryAfter = std::nullopt;
};

const std::vector<ParseCase>& parseCases() {
    static const std::vector<ParseCase> cases = {
        {"plain words", "Hello there, world", Kind::TEXT_CHUNK, "Hello there, world"},
        {"cut-off JSON", "{\"text\": \"abc", Kind::TEXT_CHUNK, "{\"text\": \"abc"},
        {"object followed by text", "{\"text\":\"a\"} and more", Kind::TEXT_CHUNK,
         "{\"text\":\"a\"} and more"},
        {"bare number", "42", Kind::TEXT_CHUNK, "42"},
        {"bare literal", "true", Kind::TEXT_CHUNK, "true"},
        {"bare quoted string", "\"quoted\"", Kind::TEXT_CHUNK, "\"quoted\""},
        {"white space kept", "  two words \n", Kind::TEXT_CHUNK, "  two words \n"},
        {"escapes not undone", "a\\nb \\u0041", Kind::TEXT_CHUNK, "a\\nb \\u0041"},
        {"empty message", "", Kind::TEXT_CHUNK, ""},
        {"begin with model",
         R"({"responseCode":"BEGIN_OF_STREAM","llmId":7})",
         Kind::CONTROL_MESSAGE,
         "BEGIN_OF_STREAM",
         {},
         StreamControlCode::BEGIN_OF_STREAM,
         7},
        {"white space around an object",
         "  {\"responseCode\":\"END_OF_STREAM\"}\n",
         Kind::CONTROL_MESSAGE,
         "END_OF_STREAM",
         {},
         StreamControlCode::END_OF_STREAM},
        {"text beside responseCode is ignored",
         R"({"responseCode":"THINKING","text":"x"})",
         Kind::CONTROL_MESSAGE,
         "THINKING",
         {},
         StreamControlCode::THINKING},
        {"lower-case code is unknown",
         R"({"responseCode":"begin_of_stream"})",
         Kind::CONTROL_MESSAGE,
         "begin_of_stream",
         {},
         StreamControlCode::UNKNOWN},
        {"UNKNOWN itself",
         R"({"responseCode":"UNKNOWN"})",
         Kind::CONTROL_MESSAGE,
         "UNKNOWN",
         {},
         StreamControlCode::UNKNOWN},
        {"llmId as a string is absent",
         R"({"responseCode":"BEGIN_OF_STREAM","llmId":"7"})",
         Kind::CONTROL_MESSAGE,
         "BEGIN_OF_STREAM",
         {},
         StreamControlCode::BEGIN_OF_STREAM},
        {"llmId beyond 32 bits is absent",
         R"({"responseCode":"BEGIN_OF_STREAM","llmId":4294967301})",
         Kind::CONTROL_MESSAGE,
         "BEGIN_OF_STREAM",
         {},
         StreamControlCode::BEGIN_OF_STREAM},
        {"retry after 30",
         R"({"responseCode":"API_ERROR","retryAfterSeconds":30})",
         Kind::CONTROL_MESSAGE,
         "API_ERROR",
         {},
         StreamControlCode::API_ERROR,
         std::nullopt,
         30},
        {"retry after as a float is absent",
         R"({"responseCode":"BROKER_ERROR","retryAfterSeconds":30.5})",
         Kind::CONTROL_MESSAGE,
         "BROKER_ERROR",
         {},
         StreamControlCode::BROKER_ERROR},
        {"cancelled",
         R"({"responseCode":"STREAM_CANCELLED"})",
         Kind::CONTROL_MESSAGE,
         "STREAM_CANCELLED",
         {},
         StreamControlCode::STREAM_CANCELLED},
        {"styles skip non-strings",
         R"({"text":"Hi","styles":["BOLD",3,"ITALIC"]})",
         Kind::STYLED_TEXT_CHUNK,
         "Hi",
         {"BOLD", "ITALIC"}},
        {"styles as one string are ignored", R"({"text":"Hi","styles":"BOLD"})",
         Kind::STYLED_TEXT_CHUNK, "Hi"},
        {"empty styled text", R"({"text":""})", Kind::STYLED_TEXT_CHUNK, ""},
        {"styled text keeps its characters", R"({"text":"a\nb \u00e4"})", Kind::STYLED_TEXT_CHUNK,
         "a\nb \xC3\xA4"},
    };
    return cases;
}

TEST(AIMessageParserTest, ParsesEachKindOfMessage) {
    const AIMessageParser parser;
    for (const auto& c : parseCases()) {
        SCOPED_TRACE(c.name);
        const auto result = parser.parse(c.message);
        // Stops the test on a wrong kind, since the switch below dereferences the optional that
        // belongs to the expected one.
        ASSERT_EQ(result.kind, c.kind);
        // These three checks together prove that exactly one of the optionals is filled, the one
        // matching the kind.
        EXPECT_EQ(result.textChunk.has_value(), c.kind == Kind::TEXT_CHUNK);
        EXPECT_EQ(result.controlMessage.has_value(), c.kind == Kind::CONTROL_MESSAGE);
        EXPECT_EQ(result.styledTextChunk.has_value(), c.kind == Kind::STYLED_TEXT_CHUNK);
        switch (c.kind) {
        case Kind::TEXT_CHUNK:
            EXPECT_EQ(*result.textChunk, c.text);
            break;
        case Kind::STYLED_TEXT_CHUNK:
            EXPECT_EQ(result.styledTextChunk->text, c.text);
            EXPECT_EQ(result.styledTextChunk->styles, c.styles);
            break;
        case Kind::CONTROL_MESSAGE:
            // The code text is kept as received, so "begin_of_stream" is still readable although
            // its control code is UNKNOWN.
            EXPECT_EQ(result.controlMessage->responseCode, c.text);
            EXPECT_EQ(result.controlMessage->controlCode, c.code);
            EXPECT_EQ(result.controlMessage->llmId, c.llmId);
            EXPECT_EQ(result.controlMessage->retryAfterSeconds, c.retryAfter);
            break;
        }
    }
}

TEST(AIMessageParserTest, ReadsTheErrorKeysOfAControlMessage) {
    // The extra key "x" is not known to the test's expectations and must not disturb the others.
    const auto result = AIMessageParser().parse(
        R"({"responseCode":"API_ERROR","llmId":3,"llmTs":"2024-01-02","errorCode":)"
        R"("RATE_LIMIT_EXCEEDED","errorMessage":"Slow down","retryAfterSeconds":12,"x":1})");
    ASSERT_TRUE(result.controlMessage);
    const auto& control = *result.controlMessage;
    EXPECT_EQ(control.controlCode, StreamControlCode::API_ERROR);
    EXPECT_EQ(control.llmId, 3);
    EXPECT_EQ(control.llmTs, "2024-01-02");
    EXPECT_EQ(control.errorCode, "RATE_LIMIT_EXCEEDED");
    EXPECT_EQ(control.errorMessage, "Slow down");
    EXPECT_EQ(control.retryAfterSeconds, 12);

    // A number, a null and an array stand where strings belong. Each key is dropped by itself and
    // the message still counts as a control message.
    const auto wrongTypes = AIMessageParser().parse(
        R"({"responseCode":"BROKER_ERROR","llmTs":5,"errorCode":null,"errorMessage":[]})");
    ASSERT_TRUE(wrongTypes.controlMessage);
    EXPECT_FALSE(wrongTypes.controlMessage->llmTs);
    EXPECT_FALSE(wrongTypes.controlMessage->errorCode);
    EXPECT_FALSE(wrongTypes.controlMessage->errorMessage);
}

TEST(AIMessageParserTest, MalformedMessagesRaiseTheirTexts) {
    struct Malformed {
        std::string message;
        std::string text;
    };
    // The presence of responseCode decides before its type is looked at: with a null code and a
    // valid text the parser complains about the code and does not fall back to a styled chunk.
    const std::vector<Malformed> cases = {
        {"{}", "Unknown JSON message format"},
        {"[1, 2, 3]", "Unknown JSON message format"},
        {R"({"styles":["BOLD"]})", "Unknown JSON message format"},
        {R"({"responseCode":3})", "Missing or invalid 'responseCode' field in control message"},
        {R"({"responseCode":null,"text":"a"})",
         "Missing or invalid 'responseCode' field in control message"},
        {R"({"text":null})", "Missing or invalid 'text' field in styled chunk"},
        {R"({"text":{"nested":"a"}})", "Missing or invalid 'text' field in styled chunk"},
    };
    const AIMessageParser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parser.parse(c.message);
            // Reached only if parse() returned; an exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const Poco::Net::MessageException& e) {
            EXPECT_EQ(e.message(), c.text);
            EXPECT_EQ(e.code(), 0);
        }
    }
}

TEST(AIMessageParserTest, UnknownCodeLogsAWarningOnlyForTextsOtherThanUnknown) {
    // The capture has to exist before the calls whose warnings it counts.
    katest::WxLogCapture log;
    EXPECT_EQ(AIMessageParser::parseControlCode("NEW_CODE"), StreamControlCode::UNKNOWN);
    EXPECT_EQ(log.count("Unknown responseCode: NEW_CODE", wxLOG_Warning), 1);
    // Emptied so that the counts below cover only the next two calls.
    log.clear();
    EXPECT_EQ(AIMessageParser::parseControlCode("UNKNOWN"), StreamControlCode::UNKNOWN);
    // The trailing space is not trimmed: the text matches no code and appears in the warning with
    // its space.
    EXPECT_EQ(AIMessageParser::parseControlCode("END_OF_STREAM "), StreamControlCode::UNKNOWN);
    EXPECT_EQ(log.count("Unknown responseCode: UNKNOWN"), 0);
    EXPECT_EQ(log.count("Unknown responseCode: END_OF_STREAM "), 1);
}

TEST(AIMessageParserTest, HostileMessagesEndInAResultOrAnError) {
    const AIMessageParser parser;
    // Deep nesting beyond the JSON library's depth limit is no JSON: plain text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The brackets are balanced, so only the depth keeps this from being read as an array, which
    // would raise an exception as [1, 2, 3] does.
    EXPECT_EQ(parser.parse(deep).kind, Kind::TEXT_CHUNK);
    // A long code is logged cut short.
    katest::WxLogCapture log;
    // All 50000 characters are the code itself, so an uncut warning would be at least that long.
    const std::string longCode(50000, 'Z');
    EXPECT_EQ(parser.parse(R"({"responseCode":")" + longCode + "\"}").controlMessage->controlCode,
              StreamControlCode::UNKNOWN);
    const auto entries = log.entries();
    // Must hold before entries[0] is read; it also shows that the long code caused a single log
    // entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_LT(entries[0].text.size(), 200u);
    // Invalid UTF-8 is no JSON either.
    EXPECT_EQ(parser.parse("{\"text\":\"\xFF\"}").kind, Kind::TEXT_CHUNK);
}

} // namespace
