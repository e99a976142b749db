/*
 * Builds the error for a failure reported in the AI stream and turns the broker's code text into
 * its enum value by position in a name table.
 */
#include "services/ai/AIWebSocketError.h"

#include <array>
#include <string>
#include <string_view>

namespace {

// The order must match the values of `BrokerResponseCode`, as the index is cast to the enum:
// "API_ERROR" at index 6 becomes 6.
constexpr std::array<std::u16string_view, 7> brokerCodeNames = {
    u"UNKNOWN",          u"OK",           u"BEGIN_OF_STREAM", u"END_OF_STREAM",
    u"STREAM_CANCELLED", u"BROKER_ERROR", u"API_ERROR",
};

} // namespace

AIWebSocketError::AIWebSocketError(const kastr& message, const kastr& reasonText,
                                   const kastr& brokerText)
    : brokerResponseCodeText(brokerText) {
    // `indicatesRemoteLLMSuspension` tests this type bit before it casts.
    addType(KaErrorType::AIWebSocketError);
    setMessage(message);
    setReasonStr(reasonText);
    brokerResponseCode = stringToBrokerResponseCode(brokerText);
}

BrokerResponseCode AIWebSocketError::stringToBrokerResponseCode(const kastr& text) {
    for (size_t i = 0; i < brokerCodeNames.size(); ++i) {
        if (text == brokerCodeNames[i])
            return static_cast<BrokerResponseCode>(i);
    }
    return BrokerResponseCode::UNKNOWN;
}

kastr AIWebSocketError::useToString() const {
    const std::string code = std::to_string(getErrorCode());
    return getMessage() + u" (" + kastr(code.begin(), code.end()) + u", " + brokerResponseCodeText +
           u" - " + getReasonStr() + u")";
}
