#pragma once

#include "services/KaError.h"

#include <cstdint>

/// The broker's response codes as an error carries them; a separate type from the stream's
/// control codes (other order, other values, and `OK`).
enum class BrokerResponseCode : std::int32_t {
    UNKNOWN = 0,
    OK = 1,
    BEGIN_OF_STREAM = 2,
    END_OF_STREAM = 3,
    STREAM_CANCELLED = 4,
    BROKER_ERROR = 5,
    API_ERROR = 6,
};

/// An error that the AI service reported in its stream: a WebSocket error (numeric code -1, no
/// retry delay until one is set) with the control message's "responseCode" text and the broker
/// code it names.
class AIWebSocketError : public WebSocketError {
public:
    /// The reason text sets the reason it names (UNKNOWN for none) and stays as given; the
    /// broker text gives the code of the same exact name, UNKNOWN for none.
    AIWebSocketError(const kastr& message, const kastr& reasonText,
                     const kastr& brokerResponseCodeText);

    BrokerResponseCode getBrokerResponseCode() const { return brokerResponseCode; }
    const kastr& getBrokerResponseCodeText() const { return brokerResponseCodeText; }

    /// The exact (case-sensitive, untrimmed) name's code; UNKNOWN for any other text.
    static BrokerResponseCode stringToBrokerResponseCode(const kastr& text);

    /// message " (" code ", " broker text " - " reason text ")".
    kastr useToString() const override;

private:
    kastr brokerResponseCodeText;
    BrokerResponseCode brokerResponseCode = BrokerResponseCode::UNKNOWN;
};
