/*
 * Shared plumbing of the AI clients: loading the model list, opening sockets, reading errors,
 * marking answers and queuing events. A load reads on a worker and hands its result back through
 * the task's outcome, where the list is stored or the failure is turned into an error and
 * reported. Handlers given in `AIClientServices` take precedence over the `ServiceSession`
 * reports. `EventQueue` separates raising an event from delivering it.
 */
#include "services/ai/AIClientSupport.h"

#include "commands/CommandChain.h"
#include "commands/PassageCommand.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "services/KaError.h"
#include "services/KaRestClient.h"
#include "services/KaWebSocketClient.h"
#include "services/RestResponse.h"
#include "services/ServiceSession.h"
#include "services/ai/AIServiceTasks.h"
#include "services/ai/AnswerRange.h"
#include "services/ai/LLMManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <wx/event.h>

wxDEFINE_EVENT(AI_CLIENT_EVENT, wxThreadEvent);

LLMManager& AIClientServices::models() const {
    return llms != nullptr ? *llms : LLMManager::getInstance();
}

namespace aiclient {

namespace {

/// A failed read of the list as the worker saw it.
struct ListFailure {
    // When set, the other two fields are ignored.
    bool malformed = false;
    // Stays 0 when the read failed without an HTTP status; `body` then holds the exception's text.
    int status = 0;
    std::string body;
};

// Turns a failure into the result for `done` and runs the matching handler on the way, so it must
// be called once per failure. Lost connectivity is tested before maintenance, and at most one of
// the two is reported. The error is set in either case; only maintenance also sets
// `maintenanceHandled`.
ModelsLoaded loadedWith(const AIClientServices& services, const ListFailure& failure) {
    ModelsLoaded out;
    if (failure.malformed) {
        out.error = std::make_shared<KaRestError>(KaErrorReason::RESPONSE_MALFORMED);
        return out;
    }
    // The answer's body as the message and its status as the code, as the transport throws.
    auto error = std::make_shared<KaRestError>(failure.status, failure.body);
    if (error->hasReason(KaErrorReason::KACE01)) {
        if (services.connectivityLost)
            services.connectivityLost();
        else
            ServiceSession::getInstance().reportConnectivityLost();
    } else if (KaErrorUtil::isMaintenanceError(*error)) {
        out.maintenanceHandled = true;
        if (services.maintenance)
            services.maintenance(*error);
        else
            ServiceSession::getInstance().reportMaintenance(*error, std::nullopt);
    }
    out.error = error;
    return out;
}

} // namespace

// `done` may run before this returns: with a list already loaded, or with no request to be made
// for want of credentials. Both return 0, so a caller must not count on having a task number
// inside `done`.
std::uint64_t loadModels(const AIClientServices& services, TaskRunner& runner,
                         std::function<void(const ModelsLoaded&)> done) {
    LLMManager& models = services.models();
    if (!models.getLLMs().empty()) {
        done(ModelsLoaded{});
        return 0;
    }
    const std::optional<LLMManager::ListRequest> request = models.listRequest();
    if (!request) {
        // Shaped like a refused request with status 401, so callers handle missing credentials the
        // same way as a refusal by the server.
        done(loadedWith(
            services,
            {false, 401, "Updating LLMs failed, creating client failed, credentials missing"}));
        return 0;
    }
    return runner.start(
        "AI model list",
        [services, request = *request, done = std::move(done)](RequestStop& stop) -> TaskOutcome {
            // Shared because the worker fills the list and the `apply` step, which runs later,
            // takes it over.
            auto list = std::make_shared<std::vector<std::shared_ptr<LLM>>>();
            std::optional<ListFailure> failure;
            // Exceptions become a value here, since the failure has to be reported later by
            // `apply` and not on the worker. Both Poco types also derive from `std::exception`, so
            // the general handler has to come last.
            try {
                *list = LLMManager::readList(
                    request,
                    [&stop](const std::shared_ptr<KaRestClient>& client) { stop.watch(client); });
            } catch (const Poco::Net::HTTPException& e) {
                failure = ListFailure{false, e.code(), e.message()};
            } catch (const Poco::Net::MessageException&) {
                failure = ListFailure{true, 0, {}};
            } catch (const std::exception& e) {
                failure = ListFailure{false, 0, e.what()};
            }
            TaskOutcome outcome;
            // Stores the list before calling `done`, so that `done` can already look models up.
            // The session noted in the request goes along with the list.
            outcome.apply = [services, session = request.session, list, failure, done] {
                if (failure) {
                    done(loadedWith(services, *failure));
                    return;
                }
                services.models().takeList(std::move(*list), session);
                done(ModelsLoaded{});
            };
            // Runs in place of `apply`, so a caller waiting for `done` hears of a dropped load
            // too.
            outcome.drop = [done] {
                ModelsLoaded dropped;
                dropped.dropped = true;
                done(dropped);
            };
            return outcome;
        });
}

std::function<void(const std::shared_ptr<KaWebSocketClient>&)>
openStep(const std::string& link,
         const std::function<void(const std::shared_ptr<KaWebSocketClient>&)>& beforeOpen) {
    // Link and callback are captured by value, because the step runs later on another thread, when
    // the caller's arguments may be gone.
    return [link, beforeOpen](const std::shared_ptr<KaWebSocketClient>& client) {
        client->resourceGet(hal::rel::root);
        if (beforeOpen) {
            beforeOpen(client);
            // The socket's link is read from the root's answer, which the step replaced.
            client->resourceGet(hal::rel::root);
        }
        client->open(link);
    };
}

std::function<std::shared_ptr<LLM>(std::int32_t)> lookupOf(const AIClientServices& services) {
    // The returned function keeps this bare pointer, so the model list must outlive it; `services`
    // itself need not.
    LLMManager* manager = &services.models();
    return [manager](std::int32_t id) { return manager->findLLM(id); };
}

const KaRestError* asRestError(const std::shared_ptr<KaError>& error) {
    // Null, or an error whose main type is another one, gives null. The pointer returned does not
    // own the error and is valid only while the error lives.
    if (!error || error->getType() != KaErrorType::RestError)
        return nullptr;
    return dynamic_cast<const KaRestError*>(error.get());
}

std::optional<int> retryAfterOf(const KaRestError& error) {
    const auto& context = error.getRequestContext();
    if (!context || !context->client)
        return std::nullopt;
    // Taken from the client's latest answer, so ask before that client sends another request.
    return context->client->getLastResponse().getRetryAfterSeconds();
}

void layAIMetaInfo(AnswerRange& answer, const std::shared_ptr<LLM>& llm) {
    const std::shared_ptr<Document> document = answer.getDocument();
    const Range content = answer.getContentRange();
    // The range may no longer fit after other edits: with a text of 20 characters, a content range
    // ending at 25 is left alone. A range ending exactly at 20 is accepted.
    if (!document || !llm || answer.isDeleted() || content.getLength() <= 0 ||
        content.getEnd() > document->getContentLength())
        return;
    auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, document->getProject());
    std::shared_ptr<MetaInfoRange> made;
    answer.runChain([&](CommandChain& chain) {
        PassageCommand::chainNewMetaInfoRange(chain, info, document, content, made,
                                              MergeIntent{1, 1});
    });
}

kastr llmDoesNotAnswer(const std::shared_ptr<LLM>& llm) {
    // Without a model the name is empty and the text is still formed.
    const wxString name = wxString::FromUTF8(llm ? llm->name : std::string());
    return Converter::wxstr2kastr(wxString::Format(uiText("AI_ERROR_LLM_DOES_NOT_ANSWER"), name));
}

// The queue has a handler of its own, so the events waiting on it belong to this queue alone and
// can be dropped with it.
EventQueue::EventQueue(std::function<void(int, const AIEventData&)> deliver)
    : deliver(std::move(deliver)), handler(std::make_unique<wxEvtHandler>()) {
    handler->Bind(AI_CLIENT_EVENT, &EventQueue::onEvent, this);
}

EventQueue::~EventQueue() {
    handler->Unbind(AI_CLIENT_EVENT, &EventQueue::onEvent, this);
    // Waiting events are discarded after the unbinding, so `deliver` is not called for a queue
    // being destroyed.
    handler->DeletePendingEvents();
}

void EventQueue::post(int event, const std::shared_ptr<Document>& document,
                      const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm) {
    AIEventData data;
    data.document = document;
    data.error = error;
    data.llm = llm;
    auto* queued = new wxThreadEvent(AI_CLIENT_EVENT);
    queued->SetInt(event);
    // The payload holds shared pointers, so document, error and model stay alive until the event
    // has been delivered or dropped.
    queued->SetPayload(data);
    // Passes ownership of the event to the handler; it must not be touched or deleted afterwards.
    wxQueueEvent(handler.get(), queued);
}

void EventQueue::onEvent(wxThreadEvent& event) {
    deliver(event.GetInt(), event.GetPayload<AIEventData>());
}

} // namespace aiclient
