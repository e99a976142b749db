/*
 * Sorts a frame by trying to load it as JSON: what jansson rejects is kept whole as plain text,
 * and a loaded value goes to parseControlMessage or parseStyledChunk by the member it holds.
 * Required members of the wrong type throw, while optional ones are simply left unset. An unknown
 * control code is no failure either, as it becomes UNKNOWN beside the received text. The JSON tree
 * lives only during parse, so both helpers copy out what the result needs.
 */
#include "services/ai/messaging/AIMessageParser.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>
#include <wx/log.h>

#include <array>
#include <limits>
#include <memory>
#include <string_view>

namespace {

// Gives up the reference that json_loadb returned, on a normal return and also when a helper
// throws.
struct JsonRelease {
    void operator()(json_t* value) const { json_decref(value); }
};
using JsonHolder = std::unique_ptr<json_t, JsonRelease>;

// Indexed by the enum's numeric value, since parseControlCode casts the position it finds:
// THINKING stands at index 3 and so becomes the enum value 3. A new code needs its name at the
// matching place.
constexpr std::array<std::string_view, 7> controlCodeNames = {
    "BEGIN_OF_STREAM", "END_OF_STREAM", "STREAM_CANCELLED", "THINKING",
    "API_ERROR",       "BROKER_ERROR",  "UNKNOWN",
};

std::optional<std::string> optionalString(const json_t* object, const char* key) {
    // json_object_get gives null for an absent key and json_is_string is false for null, so an
    // absent key, a JSON null and a wrong type all end as an empty optional.
    const json_t* value = json_object_get(object, key);
    if (!json_is_string(value))
        return std::nullopt;
    return std::string(json_string_value(value), json_string_length(value));
}

/// An integer outside the 32-bit range is treated like a value of the wrong type: absent,
/// rather than a silently truncated number.
std::optional<std::int32_t> optionalInt32(const json_t* object, const char* key) {
    const json_t* value = json_object_get(object, key);
    if (!json_is_integer(value))
        return std::nullopt;
    const json_int_t number = json_integer_value(value);
    // Tested on the wide json_int_t before the cast: 2147483647 passes, 2147483648 counts as
    // absent.
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

} // namespace

AIMessageParser::ParseResult AIMessageParser::parse(const std::string& message) const {
    ParseResult result;
    // Default decoding: only a JSON object or array with nothing but white space around it.
    JsonHolder root(json_loadb(message.data(), message.size(), 0, nullptr));
    if (!root) {
        result.kind = StreamMessageKind::TEXT_CHUNK;
        result.textChunk = message;
        return result;
    }
    // Presence alone decides, so {"responseCode":5} goes to parseControlMessage and throws there,
    // and a message with both members is a control message.
    if (json_object_get(root.get(), "responseCode") != nullptr) {
        result.kind = StreamMessageKind::CONTROL_MESSAGE;
        result.controlMessage = parseControlMessage(root.get());
        return result;
    }
    if (json_object_get(root.get(), "text") != nullptr) {
        result.kind = StreamMessageKind::STYLED_TEXT_CHUNK;
        result.styledTextChunk = parseStyledChunk(root.get());
        return result;
    }
    // Also the end for JSON arrays, on which both lookups above give null.
    throw Poco::Net::MessageException("Unknown JSON message format", 0);
}

AIMessageParser::StreamControlMessage AIMessageParser::parseControlMessage(const json_t* object) {
    const json_t* code = json_object_get(object, "responseCode");
    if (!json_is_string(code))
        throw Poco::Net::MessageException(
            "Missing or invalid 'responseCode' field in control message", 0);
    StreamControlMessage control;
    control.responseCode.assign(json_string_value(code), json_string_length(code));
    control.controlCode = parseControlCode(control.responseCode);
    control.llmId = optionalInt32(object, "llmId");
    control.llmTs = optionalString(object, "llmTs");
    control.errorCode = optionalString(object, "errorCode");
    control.errorMessage = optionalString(object, "errorMessage");
    control.retryAfterSeconds = optionalInt32(object, "retryAfterSeconds");
    return control;
}

AIMessageParser::StyledTextChunk AIMessageParser::parseStyledChunk(const json_t* object) {
    const json_t* text = json_object_get(object, "text");
    if (!json_is_string(text))
        throw Poco::Net::MessageException("Missing or invalid 'text' field in styled chunk", 0);
    StyledTextChunk chunk;
    chunk.text.assign(json_string_value(text), json_string_length(text));
    const json_t* styles = json_object_get(object, "styles");
    // Anything but an array leaves the styles empty without an error.
    if (json_is_array(styles)) {
        size_t index = 0;
        const json_t* entry = nullptr;
        json_array_foreach(styles, index, entry) {
            if (json_is_string(entry))
                chunk.styles.emplace_back(json_string_value(entry), json_string_length(entry));
        }
    }
    return chunk;
}

StreamControlCode AIMessageParser::parseControlCode(const std::string& text) {
    for (size_t i = 0; i < controlCodeNames.size(); ++i) {
        if (text == controlCodeNames[i])
            return static_cast<StreamControlCode>(i);
    }
    // The service's text goes into the log as data, never as a format, and cut short: a frame
    // may be large.
    constexpr size_t logged = 100;
    const std::string shown = text.size() > logged ? text.substr(0, logged) + "..." : text;
    wxLogWarning("Unknown responseCode: %s", wxString::FromUTF8(shown.data(), shown.size()));
    return StreamControlCode::UNKNOWN;
}
