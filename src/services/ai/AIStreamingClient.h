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
#include <vector>

class Credentials;
class CredentialsProvider;
class KaWebSocketClient;
class RequestStop;
namespace aiclient {
class TaskRunner;
} // namespace aiclient
class wxEvtHandler;
class wxThreadEvent;
struct KaWSEventData;

/// One WebSocket connection to the AI service per document that receives answers. A document's
/// connection is opened by its first request (through the caller's open step) on a worker while
/// the GUI thread goes on, reused while it
/// stays usable, dropped by a cancel, a time-out, a failed send or a receive or send failure of
/// the transport, and opened again by the next request; deleting the document closes it. A
/// connection belongs to the login it was opened under: the end of that login, on whichever
/// thread, shuts every connection down at once (a stop enlisted with `ServiceSession`) and drops
/// every document's entry on the GUI thread (at once when the login ends there, else posted),
/// so that no request of another account goes over it.
///
/// Events: `MESSAGE_SENT` at once inside the transport's delivery; `ERROR_RESPONSE` and
/// `RAW_MESSAGE_RECEIVED` (one per received text, in order) posted to the event loop, so
/// subscribers never run inside `send` or the transport's delivery; texts still queued when the
/// document's entry is removed are dropped. Every failure reaches the
/// subscribers as one `ERROR_RESPONSE`; nothing is shown or retried here. GUI thread only (the
/// open step runs on the opening's worker).
class AIStreamingClient
    : public DocumentRegistryObserver,
      public RegistryActionObserveable<AIStreamingClientEvent, AIStreamingClientEventData> {
public:
    /// Runs on the opening's worker with the probed client: the requests before the upgrade
    /// and the upgrade itself. It must touch nothing of the GUI thread's.
    using OpenStep = std::function<void(const std::shared_ptr<KaWebSocketClient>&)>;
    /// How an opening ended (see `open`).
    enum class OpenOutcome { OPENED, FAILED, TERMS_REFUSED, DROPPED };
    using OpenDone = std::function<void(OpenOutcome)>;

    struct DocumentWebSocketInfo {
        /// Empty while the document has no usable connection.
        std::shared_ptr<KaWebSocketClient> client;
        /// The KAE15 refusal (terms not accepted) of the latest attempt; cleared at the start
        /// of every `open` that starts an opening.
        std::optional<KaRestError> lastError;
        /// The login the connection was opened under (`ServiceSession::generation`), and the
        /// connection's stop enlisted with it (0: none).
        std::uint64_t sessionGeneration = 0;
        std::uint64_t sessionStop = 0;
        /// What arrived since the latest request: bytes and messages.
        std::size_t answerBytes = 0;
        std::size_t answerMessages = 0;
        /// The opening under way (a task of the client's runner); 0 without one.
        std::uint64_t opening = 0;
        OpenDone openDone;
        /// Requests `send` keeps until the opening under way has ended.
        std::vector<std::string> waiting;
        /// A connection ended right after its opening was opened once more for its waiting
        /// requests; a second such end fails them.
        bool reopenedForWaiting = false;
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

    /// Queues the request on the document's connection; without a usable one the connection
    /// is opened first (`open`) and the request sent once it is open. Failures become
    /// `ERROR_RESPONSE` events (a KAE15 refusal only `lastError`).
    virtual void send(const std::shared_ptr<Document>& document, const std::string& request,
                      const OpenStep& openStep);
    /// Makes sure the document has a usable connection. With one, `done(OPENED)` runs at once.
    /// Otherwise it is opened on a worker (the servers' probe, then `openStep` with the client
    /// there; a client whose connection was stopped is reconnected there instead) and `done`
    /// runs on the GUI thread once the opening has ended: OPENED with the connection in the
    /// entry; FAILED once the failure was reported; TERMS_REFUSED with the refusal in
    /// `lastError`; DROPPED when the login ended meanwhile (the socket, if the upgrade came
    /// through, is closed). A cancel (`cancelOpening`, `invalidateWebSocketClient`,
    /// `removeDocument`) ends the opening's requests and its `done` never runs. Without user
    /// credentials `done(FAILED)` runs at once. False (nothing started, `done` never runs)
    /// while the document's connection is being opened already.
    bool open(const std::shared_ptr<Document>& document, const OpenStep& openStep, OpenDone done);
    /// Whether the document's connection is being opened.
    bool isOpening(const std::shared_ptr<Document>& document) const;
    /// Ends the opening under way (see `open`); false without one.
    bool cancelOpening(const std::shared_ptr<Document>& document);
    /// Openings whose worker has not been joined yet (tests wait on it).
    std::size_t openingWorkers() const;
    /// The document's entry, or null.
    const DocumentWebSocketInfo* entryOf(const std::shared_ptr<Document>& document) const;
    /// Closes and forgets the document's connection and ends its opening; the entry stays.
    /// False without an entry.
    bool invalidateWebSocketClient(const std::shared_ptr<Document>& document);
    void invalidateWebSocketClient(DocumentWebSocketInfo& info);
    /// Closes the connection and removes the entry; false when there was none.
    bool removeDocument(const std::shared_ptr<Document>& document);
    /// Whether the document has an entry, and whether that entry holds a connection.
    bool hasEntry(const std::shared_ptr<Document>& document) const;
    std::shared_ptr<KaWebSocketClient>
    connectionOf(const std::shared_ptr<Document>& document) const;

    void beforeDeleteDocument(Document* document) override;

    /// Closes every connection and drops every entry (the login ended).
    void dropAllConnections();
    /// Closes the connections opened under a login before `generation` and drops their entries
    /// (a login ended on another thread, seen on the GUI thread later).
    void dropConnectionsBefore(std::uint64_t generation);

private:
    struct OpenResult;
    /// The opening's work on the worker.
    static std::shared_ptr<OpenResult>
    openOnWorker(RequestStop& stop, const Credentials& credentials, const std::string& locale,
                 const OpenStep& openStep, std::shared_ptr<KaWebSocketClient> stopped);
    /// The opening's outcome on the GUI thread; `applied` false when it was stopped.
    void finishOpening(std::uint64_t task, std::uint64_t session,
                       const std::shared_ptr<OpenResult>& result, bool applied);
    /// Ends the entry's opening without its `done`.
    void cancelOpening(DocumentWebSocketInfo& info);
    /// Sends on the entry's connection.
    void sendNow(const std::shared_ptr<Document>& document, DocumentWebSocketInfo& info,
                 const std::string& request);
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
    std::unique_ptr<aiclient::TaskRunner> tasks;
    CredentialsProvider* credentialsProvider;
    std::function<void()> onConnectivityLost;
    ObserverRegistration documentObserver;
    std::uint64_t sessionSubscription = 0;
    /// Gone with the client: a login's end reported during the destruction finds it expired.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
};
