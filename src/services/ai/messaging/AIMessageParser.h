#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct json_t;

/// The control codes of the AI stream, in wire value order; `UNKNOWN` stands for any code the
/// client does not know.
enum class StreamControlCode : std::int32_t {
    BEGIN_OF_STREAM = 0,
    END_OF_STREAM = 1,
    STREAM_CANCELLED = 2,
    THINKING = 3,
    API_ERROR = 4,
    BROKER_ERROR = 5,
    UNKNOWN = 6,
};

/// Turns one received AI stream message (one WebSocket text frame, UTF-8) into a result: a
/// control message (a JSON object with "responseCode"), a styled chunk (a JSON object with
/// "text") or plain text (anything that is not a JSON object or array). Stateless and
/// reentrant; the result owns its texts.
///
/// `parse` throws `Poco::Net::MessageException` (code 0) for a malformed message with one of
/// the texts "Unknown JSON message format", "Missing or invalid 'responseCode' field in control
/// message" or "Missing or invalid 'text' field in styled chunk".
class AIMessageParser {
public:
    enum class StreamMessageKind : std::int32_t {
        CONTROL_MESSAGE = 0,
        TEXT_CHUNK = 1,
        STYLED_TEXT_CHUNK = 2,
    };

    struct StreamControlMessage {
        StreamControlCode controlCode = StreamControlCode::UNKNOWN;
        /// The "responseCode" value exactly as received.
        std::string responseCode;
        std::optional<std::int32_t> llmId;
        std::optional<std::string> llmTs;
        std::optional<std::string> errorCode;
        std::optional<std::string> errorMessage;
        std::optional<std::int32_t> retryAfterSeconds;
    };

    struct StyledTextChunk {
        std::string text;
        /// In the order received; entries that were not strings are left out.
        std::vector<std::string> styles;
    };

    /// Exactly the optional that matches `kind` is set.
    struct ParseResult {
        StreamMessageKind kind = StreamMessageKind::TEXT_CHUNK;
        std::optional<StreamControlMessage> controlMessage;
        std::optional<std::string> textChunk;
        std::optional<StyledTextChunk> styledTextChunk;
    };

    ParseResult parse(const std::string& message) const;

    /// The code of an exact (case-sensitive) name; any other text logs a warning and gives
    /// `UNKNOWN` ("UNKNOWN" itself gives it without the warning).
    static StreamControlCode parseControlCode(const std::string& text);

private:
    static StreamControlMessage parseControlMessage(const json_t* object);
    static StyledTextChunk parseStyledChunk(const json_t* object);
};
