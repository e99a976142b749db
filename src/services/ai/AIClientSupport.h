#pragma once

#include "services/ai/AIEventData.h"
#include "utils/kastr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AIStreamingClient;
class AnswerRange;
class KaError;
class KaRestError;
class KaServerConfigurationManager;
class KaWebSocketClient;
class LLMManager;
class wxEvtHandler;
class wxThreadEvent;

/// What the AI clients reach outside the AI assistant. Every member left empty takes the
/// process-wide default: the model list, the service client's maintenance and connectivity
/// handling, the status monitor and the service's settings. Tests hand in their own.
struct AIClientServices {
    LLMManager* llms = nullptr;
    /// The maintenance answer of a service request (default: the service client's
    /// `handleMaintenance` without a retry time, which logs out).
    std::function<void(const KaRestError&)> maintenance;
    /// No server answered (default: the service client's `handleConnectivityLost`).
    std::function<void()> connectivityLost;
    /// The AI service of the client is down for maintenance (default: the status monitor's
    /// report for the client's service).
    std::function<void(const KaRestError&, std::optional<int>)> unavailable;
    /// The service's settings with the time-outs (must outlive the client).
    KaServerConfigurationManager* configuration = nullptr;

    LLMManager& models() const;
};

/// Helpers the AI clients share. GUI thread.
namespace aiclient {

class TaskRunner;

/// How a load of the model list ended: `error` empty when the list is there; otherwise a
/// refused request as the service's error (KACE01: `connectivityLost` has run), an unreadable
/// answer as RESPONSE_MALFORMED, the maintenance answer (after `maintenance` ran) with
/// `maintenanceHandled` set. `dropped`: the load was cancelled or its login ended; nothing else
/// is set then.
struct ModelsLoaded {
    std::shared_ptr<KaError> error;
    bool maintenanceHandled = false;
    bool dropped = false;
};
/// Makes sure the model list is loaded: when it is, `done` runs at once and 0 is returned;
/// otherwise the list is read on a worker of `runner` and `done` runs on the GUI thread once
/// the read has ended (the list taken first), and the task's number is returned (for
/// `TaskRunner::cancel`, after which `done` still runs, with `dropped`).
std::uint64_t loadModels(const AIClientServices& services, TaskRunner& runner,
                         std::function<void(const ModelsLoaded&)> done);
/// The open step of a connection (it runs on the opening's worker): the service root, then the
/// socket its link names. `beforeOpen` (may be empty) runs between the two with the client.
std::function<void(const std::shared_ptr<KaWebSocketClient>&)>
openStep(const std::string& link,
         const std::function<void(const std::shared_ptr<KaWebSocketClient>&)>& beforeOpen = {});
/// Model lookups of a stream handler by the services' model list.
std::function<std::shared_ptr<LLM>(std::int32_t)> lookupOf(const AIClientServices& services);
/// The REST error inside `error`, or null.
const KaRestError* asRestError(const std::shared_ptr<KaError>& error);
/// The retry-after seconds of the error's last answer, when it has a request context with a
/// client.
std::optional<int> retryAfterOf(const KaRestError& error);
/// Lays the model's AI meta-information range over the answer's text, as one of the answer's
/// writes (in its undo group); nothing for an empty model, an empty answer or one another edit
/// removed.
void layAIMetaInfo(AnswerRange& answer, const std::shared_ptr<LLM>& llm);
/// The UI text "[Unfortunately, %s did not respond]" with the model's name.
kastr llmDoesNotAnswer(const std::shared_ptr<LLM>& llm);

/// Client events queued on the event loop, so listeners run after the raising call returned,
/// in raising order. Events still queued when the queue dies are dropped.
class EventQueue {
public:
    explicit EventQueue(std::function<void(int, const AIEventData&)> deliver);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    void post(int event, const std::shared_ptr<Document>& document,
              const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm);

private:
    void onEvent(wxThreadEvent& event);

    std::function<void(int, const AIEventData&)> deliver;
    std::unique_ptr<wxEvtHandler> handler;
};

} // namespace aiclient
