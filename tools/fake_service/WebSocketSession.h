#pragma once

#include "FakeService.h"
#include "HttpListener.h"

#include <optional>
#include <string>

namespace kafake {

/// The Sec-WebSocket-Accept value for a Sec-WebSocket-Key.
std::string webSocketAccept(const std::string& key);

/// Why a request on an AI WebSocket route is refused, "" when it is valid:
/// `{"llmId","conversation"}` on the query route, `{"dialogId","llmId","conversation"}` on the
/// dialog route; each conversation entry `{"originType","speaker","content"}` with originType
/// INTERVIEW, TEXT, USER or LLM. `llmId` gets the request's llmId as text.
std::string streamRequestProblem(const std::string& text, bool dialog, std::string& llmId);

/// What a session needs of the fake; called on the connection's thread.
class StreamPeer {
public:
    virtual ~StreamPeer() = default;
    virtual void recordFrame(bool fromClient, int opcode, bool fin, const std::string& payload) = 0;
    /// A script to run right after the upgrade, before any request.
    virtual std::optional<StreamScript> connectScript() = 0;
    struct Answer {
        StreamScript script;
        std::string llmId;
        /// Set when the request is refused: the session closes with 1008 and this reason.
        std::string problem;
    };
    /// A whole text message of the client.
    virtual Answer request(const std::string& text) = 0;
};

/// Serves one upgraded connection until the client closes it, a script ends it, a protocol
/// fault ends it (a close frame of 1002, 1003, 1007, 1008 or 1009, recorded like every frame) or
/// the listener stops. Requests are answered one after another, each by its script.
void runWebSocketSession(UpgradedConnection& connection, StreamPeer& peer);

} // namespace kafake
