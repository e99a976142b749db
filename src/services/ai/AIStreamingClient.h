#pragma once

#include "data/DocumentRegistryObserver.h"
#include "data/RegistryActionObserveable.h"
#include "services/KaError.h"
#include "services/ai/AIEventData.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CredentialsProvider;
class KaWebSocketClient;
class wxEvtHandler;
class wxThreadEvent;
struct KaWSEventData;

/// One WebSocket connection to the AI service per document that receives answers. A document's
/// connection is opened by its first request (through the caller's open step), reused while it
/// stays usable, dropped by a cancel, a time-out, a failed send or a receive or send failure of
/// the transport, and opened again by the next request; deleting the document closes it. A
/// connection belongs to the login it was opened under: the end of that login closes every
/// connection and drops every document's entry (at once when the login ends on the GUI thread,
/// else before the next request), so that no request of another account goes over it.
///
/// Events: `MESSAGE_SENT` at once inside the transport's delivery; `ERROR_RESPONSE` and
/// `RAW_MESSAGE_RECEIVED` (one per received text, in order) posted to the event loop, so
/// subscribers never run inside `send` or the transport's delivery; texts still queued when the
/// document's entry is removed are dropped. Every failure reaches the
/// subscribers as one `ERROR_RESPONSE`; nothing is shown or retried here. GUI thread only.
class AIStreamingClient
    : public DocumentRegistryObserver,
      public RegistryActionObserveable<AIStreamingClientEvent, AIStreamingClientEventData> {
public:
    using OpenStep = std::function<void(const std::shared_ptr<KaWebSocketClient>&)>;

    struct DocumentWebSocketInfo {
        /// Empty while the document has no usable connection.
        std::shared_ptr<KaWebSocketClient> client;
        /// The KAE15 refusal (terms not accepted) of the latest attempt; cleared at the start
        /// of every `findOrCreateWebSocketClient`.
        std::optional<KaRestError> lastError;
        /// The login the connection was opened under (`ServiceSession::generation`).
        std::uint64_t sessionGeneration = 0;
        /// What arrived since the latest request: bytes and messages.
        std::size_t answerBytes = 0;
        std::size_t answerMessages = 0;
    };

    /// The most one answer (everything received between two requests of a document) may
    /// bring: past either, the connection is dropped and the answer ends with an error of
    /// reason `ANSWER_TOO_LONG`; what was delivered before stays with the subscribers.
    struct AnswerLimits {
        std::size_t bytes = 4 * 1024 * 1024;
        std::size_t messages = 65536;
    };
    void setAnswerLimits(AnswerLimits limits) { answerLimits = limits; }

    /// `credentials` (not owned) defaults to the application's provider; `connectivityLost`
    /// runs when opening finds no server answering (default: the report to
    /// `ServiceSession`).
    explicit AIStreamingClient(CredentialsProvider* credentials = nullptr,
                               std::function<void()> connectivityLost = {});
    ~AIStreamingClient() override;
    AIStreamingClient(const AIStreamingClient&) = delete;
    AIStreamingClient& operator=(const AIStreamingClient&) = delete;

    /// Ensures the document's connection (opening it with `openStep` when it has none) and
    /// queues the request on it. Failures become `ERROR_RESPONSE` events (a KAE15 refusal only
    /// `lastError`).
    virtual void send(const std::shared_ptr<Document>& document, const std::string& request,
                      const OpenStep& openStep);
    /// The document's entry (valid until the entry is removed), with a connection opened when
    /// it had none and opening worked.
    DocumentWebSocketInfo& findOrCreateWebSocketClient(const std::shared_ptr<Document>& document,
                                                       const OpenStep& openStep);
    /// Closes and forgets the document's connection; the entry stays. False without an entry.
    bool invalidateWebSocketClient(const std::shared_ptr<Document>& document);
    void invalidateWebSocketClient(DocumentWebSocketInfo& info);
    /// Closes the connection and removes the entry; false when there was none.
    bool removeDocument(const std::shared_ptr<Document>& document);
    /// A transport client of the AI service for the current user; empty without user
    /// credentials.
    virtual std::shared_ptr<KaWebSocketClient> createClient();

    /// Whether the document has an entry, and whether that entry holds a connection.
    bool hasEntry(const std::shared_ptr<Document>& document) const;
    std::shared_ptr<KaWebSocketClient>
    connectionOf(const std::shared_ptr<Document>& document) const;

    void beforeDeleteDocument(Document* document) override;

    /// Closes every connection and drops every entry (the login ended).
    void dropAllConnections();

private:
    void connectWSClient(const std::shared_ptr<KaWebSocketClient>& client, bool on);
    SlotResult onWSReceive(KaWSEventData data);
    SlotResult onWSSended(KaWSEventData data);
    SlotResult onWSError(KaWSEventData data);
    void notify(AIStreamingClientEvent event, const AIStreamingClientEventData& data);
    void onEvent(wxThreadEvent& event);
    void reportError(const std::shared_ptr<Document>& document,
                     const std::shared_ptr<KaError>& error);
    /// The error of a refused or unavailable opening, from the client's last answer.
    static KaRestError restErrorOf(const std::shared_ptr<KaWebSocketClient>& client);

    std::map<std::shared_ptr<Document>, DocumentWebSocketInfo> connections;
    AnswerLimits answerLimits;
    /// The signals of each open web socket client, erased when the client is invalidated.
    std::map<const KaWebSocketClient*, ScopedConnections> clientConnections;
    std::unique_ptr<wxEvtHandler> eventHandler;
    CredentialsProvider* credentialsProvider;
    std::function<void()> onConnectivityLost;
    ObserverRegistration documentObserver;
    std::uint64_t sessionSubscription = 0;
    /// Gone with the client: a login's end reported during the destruction finds it expired.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
};
