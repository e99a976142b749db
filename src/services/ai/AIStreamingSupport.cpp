/*
 * Follows each document's answer through its phases and ends those that stall or run too long.
 * Client and handler signals land in slots that update the phase table through `touch` or erase an
 * entry. A watch thread reads that table about once a second and posts the addresses of overdue
 * documents; `handleTimeout` then takes the entry out on the event handler's side and cleans up.
 * The table and the limits share `phasesMutex`, which the code releases before it calls the
 * handler, the client or a subclass hook. Erasing the entry is what makes a late or repeated
 * time-out harmless.
 */
#include "services/ai/AIStreamingSupport.h"

#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "services/KaError.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AIWebSocketError.h"
#include "services/ai/DefaultStreamMessageHandler.h"
#include "services/ai/DocMessageUtil.h"
#include "services/ai/LLMManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/SafeThread.h"

#include <wx/event.h>

#include <string>
#include <vector>

wxDEFINE_EVENT(KAAI_STREAMING_SUPPORT_EVENT, wxThreadEvent);

namespace {

// The text is ASCII, so copying it character by character through the iterators is enough to widen
// it. For STREAMING it reads "Timeout in phase: STREAMING".
std::shared_ptr<KaError> timeoutError(AIStreamingSupport::TimeoutPhase phase) {
    auto error = std::make_shared<WebSocketError>(KaErrorReason::WS_TIMEOUT, -1);
    const std::string text =
        std::string("Timeout in phase: ") + AIStreamingSupport::phaseName(phase);
    error->setMessage(kastr(text.begin(), text.end()));
    return error;
}

std::shared_ptr<KaError> deadlineError() {
    auto error = std::make_shared<WebSocketError>(KaErrorReason::ANSWER_DEADLINE_PASSED, -1);
    error->setMessage(Converter::wxstr2kastr(uiText("AI_ANSWER_DEADLINE_PASSED")));
    return error;
}

} // namespace

// `streamingClient` is what the rest of the class uses; `ownedClient` is filled only when no
// client was passed. Its member is declared first, so it exists by the time `ownedClient.get()` is
// read.
AIStreamingSupport::AIStreamingSupport(std::unique_ptr<StreamMessageHandler> messageHandler,
                                       AIStreamingClient* client,
                                       KaServerConfigurationManager* configuration)
    : handler(messageHandler ? std::move(messageHandler)
                             : std::make_unique<DefaultStreamMessageHandler>()),
      ownedClient(client != nullptr ? nullptr : std::make_unique<AIStreamingClient>()),
      streamingClient(client != nullptr ? client : ownedClient.get()),
      configurationManager(
          configuration != nullptr ? configuration : &KaServerConfigurationManager::getInstance()) {
    // The watch starts last. It needs the limits, since zeros would make fresh entries overdue,
    // and it needs `eventHandler`, without which `postTimeout` drops what it found.
    readTimeouts();
    connectComponents();
    documentObserver = DocumentRegistry::enregisterObserver(this, true);
    startTimeoutThread();
}

AIStreamingSupport::~AIStreamingSupport() {
    // The watch is joined before `disconnectComponents` resets `eventHandler`, because
    // `postTimeout` reads that pointer without a lock. The connections end before the handler,
    // whose event hub they refer to, is destroyed.
    documentObserver.reset();
    stopTimeoutThread();
    disconnectComponents();
    handler.reset();
    ownedClient.reset();
}

const char* AIStreamingSupport::phaseName(TimeoutPhase phase) {
    switch (phase) {
    case TimeoutPhase::IDLE:
        return "IDLE";
    case TimeoutPhase::WAITING_FOR_BEGIN:
        return "WAITING_FOR_BEGIN";
    case TimeoutPhase::THINKING:
        return "THINKING";
    case TimeoutPhase::STREAMING:
        return "STREAMING";
    }
    return "";
}

void AIStreamingSupport::readTimeouts() {
    // The configuration is fetched before the lock is taken, so no foreign code runs under
    // `phasesMutex`. The indexes below are the numeric values of `TimeoutPhase`, and `phaseLimit`
    // relies on that order.
    const KaServerConfiguration configuration = configurationManager->getConfiguration();
    std::lock_guard lock(phasesMutex);
    limits.timeouts[0] = configuration.wsIdleTimeout;
    limits.timeouts[1] = configuration.initResponseTimeout;
    limits.timeouts[2] = configuration.thinkTimeout;
    limits.timeouts[3] = configuration.streamTimeout;
}

std::int32_t AIStreamingSupport::getTimeoutForPhase(TimeoutPhase phase) const {
    // Locks here because `phaseLimit` does not: the watch calls that one with the mutex already
    // held, and a `std::mutex` cannot be locked twice by one thread.
    std::lock_guard lock(phasesMutex);
    return static_cast<std::int32_t>(phaseLimit(phase).count());
}

std::chrono::milliseconds AIStreamingSupport::phaseLimit(TimeoutPhase phase) const {
    const auto index = static_cast<std::int32_t>(phase);
    // An enum class can hold any value of its underlying type, so a cast such as 7 must not index
    // past the four entries.
    if (index < 0 || index > 3)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(limits.timeouts[index]);
}

void AIStreamingSupport::setAnswerDeadline(std::chrono::milliseconds deadline) {
    std::lock_guard lock(phasesMutex);
    limits.answerDeadline = deadline;
}

std::chrono::milliseconds AIStreamingSupport::getAnswerDeadline() const {
    std::lock_guard lock(phasesMutex);
    return limits.answerDeadline;
}

void AIStreamingSupport::connectComponents() {
    eventHandler = std::make_unique<wxEvtHandler>();
    eventHandler->Bind(KAAI_STREAMING_SUPPORT_EVENT, &AIStreamingSupport::onEvent, this);
    using CE = AIStreamingClientEvent;
    using S = AIStreamingSupport;
    ScopedConnections& c = componentConnections;
    c += streamingClient->connect(CE::MESSAGE_SENT, &S::onMessageSent, this);
    c += streamingClient->connect(CE::RAW_MESSAGE_RECEIVED, &S::onRawMessageReceived, this);
    c += streamingClient->connect(CE::ERROR_RESPONSE, &S::onClientError, this);
    using HE = StreamMessageHandlerEvent;
    auto& hub = handler->getEventHub();
    c += hub.connect(HE::AFTER_BEGIN_OF_STREAM_HANDLING, &S::onBeginResponse, this);
    c += hub.connect(HE::THINKING_STARTED, &S::onThinkingStarted, this);
    c += hub.connect(HE::FIRST_TOKEN_RECEIVED, &S::onFirstToken, this);
    c += hub.connect(HE::TOKEN_RECEIVED, &S::onToken, this);
    c += hub.connect(HE::AFTER_END_OF_STREAM_HANDLING, &S::onEndResponse, this);
    c += hub.connect(HE::AFTER_ERROR_HANDLING, &S::onHandlerError, this);
    c += configurationManager->connect(KaServerConfigEvent::CONFIG_CHANGED, &S::onConfigChanged,
                                       this);
}

void AIStreamingSupport::disconnectComponents() {
    componentConnections.clear();
    if (eventHandler) {
        eventHandler->Unbind(KAAI_STREAMING_SUPPORT_EVENT, &AIStreamingSupport::onEvent, this);
        // Time-outs that the watch queued but that were not delivered yet are dropped here, so
        // none reaches this object afterwards.
        eventHandler->DeletePendingEvents();
        eventHandler.reset();
    }
}

void AIStreamingSupport::startTimeoutThread() {
    {
        // Set before the thread exists; otherwise the loop could find the flag false at its first
        // test and end at once.
        std::lock_guard lock(watchMutex);
        watchRunning = true;
    }
    watch = SafeThread::create("AITimeoutWatch", [this] { timeoutCheckLoop(); });
}

void AIStreamingSupport::stopTimeoutThread() {
    {
        // Changing the flag under the mutex closes the gap between the watch's test of it and its
        // going to sleep, so the wake-up below cannot be missed.
        std::lock_guard lock(watchMutex);
        watchRunning = false;
    }
    watchWake.notify_all();
    if (watch.joinable())
        watch.join();
}

void AIStreamingSupport::timeoutCheckLoop() {
    std::unique_lock wait(watchMutex);
    while (watchRunning) {
        // The check runs without `watchMutex`, so a stop can set the flag meanwhile, and the two
        // mutexes are not held together.
        wait.unlock();
        const Clock::time_point now = Clock::now();
        std::vector<const Document*> due;
        {
            std::lock_guard lock(phasesMutex);
            for (const auto& [document, state] : phases) {
                // Either limit suffices, and both comparisons are strict. With a stream time-out
                // of 30 s and the default deadline of 10 minutes, an answer whose last piece came
                // 2 s ago is still due once 601 s have passed since its request.
                if (now - state.lastActivity > phaseLimit(state.phase) || pastDeadline(state, now))
                    due.push_back(document.get());
            }
        }
        // Only addresses leave this thread: the GUI thread looks them up in its own table, so
        // no document's last reference can end here.
        for (const Document* document : due)
            postTimeout(document);
        // Counted after the posting, so whoever sees the number rise knows that this check's
        // time-outs are already queued.
        ++checks;
        wait.lock();
        // The predicate ignores spurious wake-ups and ends the wait early on a stop. A time-out is
        // thus noticed up to about a second late.
        watchWake.wait_for(wait, std::chrono::seconds(1), [this] { return !watchRunning; });
    }
}

void AIStreamingSupport::postTimeout(const Document* document) {
    if (!eventHandler)
        return;
    // `wxQueueEvent` takes ownership of the event and may be called from another thread, so
    // nothing is deleted here.
    auto* queued = new wxThreadEvent(KAAI_STREAMING_SUPPORT_EVENT);
    queued->SetInt(static_cast<int>(KaAIStreamingSupportEvent::AI_TIMEOUT));
    // The payload's type must stay exactly `const Document*`, the type that `onEvent` asks for.
    queued->SetPayload(document);
    wxQueueEvent(eventHandler.get(), queued);
}

void AIStreamingSupport::onEvent(wxThreadEvent& event) {
    if (static_cast<KaAIStreamingSupportEvent>(event.GetInt()) ==
        KaAIStreamingSupportEvent::AI_TIMEOUT)
        handleTimeout(event.GetPayload<const Document*>());
}

// Later checks may post the same document again before the first event is handled. The first one
// erases the entry and the others find nothing, so one time-out gives one report. The key is only
// compared, not dereferenced.
void AIStreamingSupport::handleTimeout(const Document* key) {
    std::shared_ptr<Document> document;
    TimeoutPhase phase = TimeoutPhase::IDLE;
    bool deadline = false;
    {
        std::lock_guard lock(phasesMutex);
        auto found = phases.begin();
        while (found != phases.end() && found->first.get() != key)
            ++found;
        if (found == phases.end())
            return; // handled, cancelled or failed already
        // This copy keeps the document alive for the cleanup below, even if the table held the
        // last other reference.
        document = found->first;
        phase = found->second.phase;
        // Time only goes on: what the watch found past its deadline is so here too.
        deadline = pastDeadline(found->second, Clock::now());
        phases.erase(found);
    }
    DocMessageUtil::getInstance().removeTemporaryMessage(document);
    streamingClient->invalidateWebSocketClient(document);
    handler->forceCleanup(document);
    if (phase == TimeoutPhase::IDLE)
        return; // an idle connection is closed without a word
    AIEventData data;
    data.document = document;
    // The deadline takes precedence: an answer past both limits reports `ANSWER_DEADLINE_PASSED`
    // and not the phase's time-out.
    data.error = deadline ? deadlineError() : timeoutError(phase);
    onStreamingError(data);
}

void AIStreamingSupport::beforeDeleteDocument(Document* deleted) {
    // The hook and the handler take a shared pointer, so the raw one is looked up in the registry
    // first; a document unknown there has nothing to forget.
    const std::shared_ptr<Document> document = DocumentRegistry::getDocument(deleted);
    if (!document)
        return;
    {
        std::lock_guard lock(phasesMutex);
        phases.erase(document);
    }
    handler->forceCleanup(document);
    doDocumentDeleted(document);
}

void AIStreamingSupport::cancelRequest(const std::shared_ptr<Document>& document) {
    streamingClient->invalidateWebSocketClient(document);
    DocMessageUtil::getInstance().removeTemporaryMessage(document);
    {
        // With the entry gone, a time-out already queued for this request is ignored. No error is
        // reported for a cancelled request, only `doRequestCancelled`.
        std::lock_guard lock(phasesMutex);
        phases.erase(document);
    }
    handler->forceCleanup(document);
    doRequestCancelled(document);
}

bool AIStreamingSupport::indicatesRemoteLLMSuspension(const std::shared_ptr<KaError>& error) {
    // The type bit, the class and the broker code must all fit before the reason counts.
    // `API_ERROR` with `ENGINE_OVERLOADED` gives true, while `BROKER_ERROR` with the same reason
    // gives false.
    if (!error ||
        (error->getTypeBits() & static_cast<std::uint64_t>(KaErrorType::AIWebSocketError)) == 0)
        return false;
    const auto* socketError = dynamic_cast<const AIWebSocketError*>(error.get());
    if (socketError == nullptr ||
        socketError->getBrokerResponseCode() != BrokerResponseCode::API_ERROR)
        return false;
    return error->hasReason(KaErrorReason::NOT_FOUND) ||
           error->hasReason(KaErrorReason::ENGINE_OVERLOADED) ||
           error->hasReason(KaErrorReason::SERVER_ERROR) ||
           error->hasReason(KaErrorReason::SERVICE_UNAVAILABLE);
}

void AIStreamingSupport::refreshLLMsIfRemoteSuspensionLikely(
    const std::shared_ptr<KaError>& error) {
    if (indicatesRemoteLLMSuspension(error))
        LLMManager::getInstance().updateLLMsSilentAsync();
}

std::optional<AIStreamingSupport::TimeoutPhase>
AIStreamingSupport::phaseOf(const std::shared_ptr<Document>& document) const {
    std::lock_guard lock(phasesMutex);
    const auto found = phases.find(document);
    if (found == phases.end())
        return std::nullopt;
    return found->second.phase;
}

bool AIStreamingSupport::pastDeadline(const TimeoutState& state, Clock::time_point now) const {
    // IDLE is excluded because a finished answer's `answerStart` stays in its entry; without the
    // test, a connection idle after an old answer would look overdue.
    return state.phase != TimeoutPhase::IDLE && now - state.answerStart > limits.answerDeadline;
}

void AIStreamingSupport::touch(const std::shared_ptr<Document>& document,
                               std::optional<TimeoutPhase> phase, bool newAnswer) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(phasesMutex);
    // A new entry starts as IDLE. Without a phase argument it stays so, and its unset
    // `answerStart` is not consulted.
    const auto [found, added] = phases.try_emplace(document);
    TimeoutState& state = found->second;
    if (phase) {
        // A sent request restarts the deadline even while an answer streams. Going from
        // WAITING_FOR_BEGIN to STREAMING keeps the start, so a request sent at 0 s whose answer
        // begins at 20 s is still measured from 0 s. An answer that begins without a request
        // counts from its beginning.
        if (newAnswer ||
            (*phase != TimeoutPhase::IDLE && (added || state.phase == TimeoutPhase::IDLE)))
            state.answerStart = now;
        state.phase = *phase;
    }
    state.lastActivity = now;
}

SlotResult AIStreamingSupport::onMessageSent(AIStreamingClientEventData data) {
    if (data.document)
        touch(data.document, TimeoutPhase::WAITING_FOR_BEGIN, true);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onRawMessageReceived(AIStreamingClientEventData data) {
    // A raw message renews no time-out by itself; that happens when the handler's events come back
    // to the slots below.
    if (data.document && !data.message.empty())
        handler->handleRawMessage(data.document, data.message);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onClientError(AIStreamingClientEventData data) {
    // A document without an entry, or no document, counts as idle. The phase is read before the
    // entry is erased, since it decides below whether a failed reception is reported.
    TimeoutPhase phase = TimeoutPhase::IDLE;
    if (data.document) {
        {
            std::lock_guard lock(phasesMutex);
            const auto found = phases.find(data.document);
            if (found != phases.end()) {
                phase = found->second.phase;
                phases.erase(found);
            }
        }
        handler->forceCleanup(data.document);
    }
    // A connection failing while no answer is in progress needs no report: the next request
    // opens a new one.
    if (phase == TimeoutPhase::IDLE &&
        (!data.error || data.error->getReason() == KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION))
        return SlotResult::NEXT_SLOT;
    if (data.error)
        onStreamingError(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onBeginResponse(AIEventData data) {
    // The phase is set before the hook runs, so an override that calls `phaseOf` sees STREAMING.
    if (data.document)
        touch(data.document, TimeoutPhase::STREAMING);
    doOnBeginResponse(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onThinkingStarted(AIEventData data) {
    if (data.document) {
        std::lock_guard lock(phasesMutex);
        // Unlike `touch`, this changes the phase only while an answer is in progress. A thinking
        // event for an idle or unknown document leaves it IDLE and renews the activity time.
        TimeoutState& state = phases[data.document];
        if (state.phase == TimeoutPhase::WAITING_FOR_BEGIN ||
            state.phase == TimeoutPhase::STREAMING)
            state.phase = TimeoutPhase::THINKING;
        state.lastActivity = Clock::now();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onFirstToken(AIEventData data) {
    // Leaves THINKING, so the stream time-out applies from here on instead of the thinking one.
    if (data.document)
        touch(data.document, TimeoutPhase::STREAMING);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onToken(AIEventData data) {
    // An empty phase renews the activity time alone; the answer's deadline keeps running.
    if (data.document)
        touch(data.document, std::nullopt);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onEndResponse(AIEventData data) {
    // The entry is kept as IDLE rather than erased, because the watch needs it to close the
    // connection after the idle time-out, counted from now.
    if (data.document)
        touch(data.document, TimeoutPhase::IDLE);
    doOnEndResponse(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onHandlerError(AIEventData data) {
    if (data.document) {
        {
            std::lock_guard lock(phasesMutex);
            // Erased before the error is reported, so a time-out still queued for this answer
            // cannot report a second one.
            phases.erase(data.document);
        }
        DocMessageUtil::getInstance().removeTemporaryMessage(data.document);
    }
    if (data.error)
        onStreamingError(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingSupport::onConfigChanged(KaServerConfigEventData) {
    readTimeouts();
    return SlotResult::NEXT_SLOT;
}
