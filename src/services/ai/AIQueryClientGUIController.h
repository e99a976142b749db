#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

class AIQueryClient;
class KaError;
struct AIEventData;
struct LLM;

#include <memory>

/// Writes every error of the AI query client into the document where the answer would have
/// stood, as a permanent error message in the user's language: the program's own texts where
/// it has one for the error, otherwise the service's text, cut and cleaned (a service text is
/// outside input written for good into the user's project). The whole error goes to the log.
class AIQueryClientGUIController {
public:
    /// The process-wide controller over the process-wide client, made on first use and ended by
    /// the shutdown before it (`AIClients`).
    static AIQueryClientGUIController& getInstance();

    /// A controller over the client, which must outlive it.
    explicit AIQueryClientGUIController(AIQueryClient& queries);
    virtual ~AIQueryClientGUIController();
    AIQueryClientGUIController(const AIQueryClientGUIController&) = delete;
    AIQueryClientGUIController& operator=(const AIQueryClientGUIController&) = delete;

    void connectComponents();
    void disconnectComponents();

    /// The text placed for the error: the program's own text for it, or the service's text as
    /// `cleanServiceText` leaves it.
    static kastr messageFor(const KaError& error, const std::shared_ptr<LLM>& llm);
    /// At most `MAX_SERVICE_TEXT` UTF-16 units of the text (never half a surrogate pair),
    /// without control characters, the program's marker characters and anything in angle
    /// brackets.
    static kastr cleanServiceText(const kastr& text);
    static constexpr std::size_t MAX_SERVICE_TEXT = 500;

private:
    SlotResult onError(AIEventData data);

    AIQueryClient& queries;
    ScopedConnections connections;
};
