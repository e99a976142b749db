#pragma once

#include "data/DocumentRegistryObserver.h"
#include "services/ai/AIEventData.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class AIStreamingClient;
class KaServerConfigurationManager;
class StreamMessageHandler;
class wxEvtHandler;
class wxThreadEvent;
struct KaServerConfigEventData;

/// The common base of the AI clients: joins a streaming client to a stream message handler,
/// follows the phase of every document's answer and ends one whose phase lasts longer than the
/// service's time-out for it (a watch thread checks once a second and posts to the GUI thread).
/// Pieces of text renew only the phase's time-out: an answer as a whole must end within its
/// deadline (counted from its request), or it ends with an error of reason
/// `ANSWER_DEADLINE_PASSED`, keeping what arrived.
/// The same watch closes a connection left idle longer than the idle time-out, silently. Every
/// error of a request reaches `onStreamingError`, after the document's status message, its
/// connection and the handler's state have been cleaned up. Deleting a document ends its
/// answer silently: its phase and the handler's state (with the answer's locks) are forgotten
/// before the document goes, and nothing more is written into it.
///
/// GUI thread, except the watch, which only reads the phase table under its mutex and posts.
class AIStreamingSupport : private DocumentRegistryObserver {
public:
    enum class TimeoutPhase : std::int32_t { IDLE = 0, WAITING_FOR_BEGIN, THINKING, STREAMING };
    using Clock = std::chrono::steady_clock;
    struct TimeoutState {
        TimeoutPhase phase = TimeoutPhase::IDLE;
        Clock::time_point lastActivity;
        /// When the answer in progress was asked for (or began, when nobody asked).
        Clock::time_point answerStart;
    };
    /// How long one answer may stream in all, however steadily its pieces come.
    static constexpr std::chrono::milliseconds DEFAULT_ANSWER_DEADLINE{std::chrono::minutes(10)};

    /// Takes the handler (a `DefaultStreamMessageHandler` when null). Without a streaming
    /// client the support makes and owns one with the application's credentials. The time-outs
    /// come from `configuration` (the process-wide manager when null), which must outlive the
    /// support; a changed configuration applies at the watch's next check.
    explicit AIStreamingSupport(std::unique_ptr<StreamMessageHandler> handler = nullptr,
                                AIStreamingClient* client = nullptr,
                                KaServerConfigurationManager* configuration = nullptr);
    ~AIStreamingSupport() override;
    AIStreamingSupport(const AIStreamingSupport&) = delete;
    AIStreamingSupport& operator=(const AIStreamingSupport&) = delete;

    /// The phase's time-out in milliseconds; 0 for a value outside the four phases.
    std::int32_t getTimeoutForPhase(TimeoutPhase phase) const;
    /// The deadline of every answer from its request on; applies at the watch's next check,
    /// also to answers in progress.
    void setAnswerDeadline(std::chrono::milliseconds deadline);
    std::chrono::milliseconds getAnswerDeadline() const;
    /// Ends the document's request at once: its connection dropped, its status message removed,
    /// its phase and the handler's state forgotten, then `doRequestCancelled`.
    void cancelRequest(const std::shared_ptr<Document>& document);
    /// An API error of the broker whose reason suggests the remote model has been suspended.
    static bool indicatesRemoteLLMSuspension(const std::shared_ptr<KaError>& error);
    /// When the error suggests a suspended remote model, the model list reloads in the
    /// background.
    static void refreshLLMsIfRemoteSuspensionLikely(const std::shared_ptr<KaError>& error);

    AIStreamingClient& getStreamingClient() { return *streamingClient; }
    StreamMessageHandler& getHandler() { return *handler; }
    /// The document's phase, when it has an entry.
    std::optional<TimeoutPhase> phaseOf(const std::shared_ptr<Document>& document) const;
    /// How many checks the watch has made (tests wait on it instead of on the clock).
    std::uint64_t getCheckCount() const { return checks.load(); }

    static const char* phaseName(TimeoutPhase phase);

protected:
    virtual void doRequestCancelled(const std::shared_ptr<Document>& document) = 0;
    virtual void doOnBeginResponse(const AIEventData& /*data*/) {}
    virtual void doOnEndResponse(const AIEventData& /*data*/) {}
    /// Every error of a request (time-outs, streaming-client and handler errors); `error` set.
    virtual void onStreamingError(const AIEventData& data) = 0;
    /// The document is about to be deleted; its answer has been forgotten already.
    virtual void doDocumentDeleted(const std::shared_ptr<Document>& /*document*/) {}

    /// Posts a time-out of the document to the GUI thread.
    void postTimeout(const Document* document);
    /// A time-out arrived: cleans up and reports unless the document's entry is gone already.
    void handleTimeout(const Document* document);

private:
    void connectComponents();
    void disconnectComponents();
    void startTimeoutThread();
    void stopTimeoutThread();
    void timeoutCheckLoop();
    void onEvent(wxThreadEvent& event);
    void readTimeouts();
    void beforeDeleteDocument(Document* document) override;
    /// Sets the phase (or only the activity time when `phase` is empty) of the document; an
    /// answer starts when its request is sent (`newAnswer`) or when an idle document leaves
    /// `IDLE`.
    void touch(const std::shared_ptr<Document>& document, std::optional<TimeoutPhase> phase,
               bool newAnswer = false);
    /// Whether the answer in `state` has streamed past its deadline at `now`. The two below
    /// expect `phasesMutex` held.
    bool pastDeadline(const TimeoutState& state, Clock::time_point now) const;
    std::chrono::milliseconds phaseLimit(TimeoutPhase phase) const;

    SlotResult onMessageSent(AIStreamingClientEventData data);
    SlotResult onRawMessageReceived(AIStreamingClientEventData data);
    SlotResult onClientError(AIStreamingClientEventData data);
    SlotResult onBeginResponse(AIEventData data);
    SlotResult onThinkingStarted(AIEventData data);
    SlotResult onFirstToken(AIEventData data);
    SlotResult onToken(AIEventData data);
    SlotResult onEndResponse(AIEventData data);
    SlotResult onHandlerError(AIEventData data);
    SlotResult onConfigChanged(KaServerConfigEventData data);

    std::unique_ptr<StreamMessageHandler> handler;
    std::unique_ptr<AIStreamingClient> ownedClient;
    AIStreamingClient* streamingClient;
    KaServerConfigurationManager* configurationManager;
    /// The client's, the handler's and the configuration's signals, ended in the disconnect
    /// step.
    ScopedConnections componentConnections;

    /// What the watch compares the answers with: written on the GUI thread, read by the watch.
    struct Limits {
        /// The four phases' time-outs in milliseconds, by phase value.
        std::int32_t timeouts[4] = {0, 0, 0, 0};
        std::chrono::milliseconds answerDeadline = DEFAULT_ANSWER_DEADLINE;
    };

    // The answers' phases and the limits, under one lock.
    mutable std::mutex phasesMutex;
    std::map<std::shared_ptr<Document>, TimeoutState> phases;
    Limits limits;

    // The watch runs while `watchRunning` is set, under `watchMutex`.
    std::thread watch;
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watchRunning = false;
    std::atomic<std::uint64_t> checks{0};

    std::unique_ptr<wxEvtHandler> eventHandler;
    ObserverRegistration documentObserver;
};
