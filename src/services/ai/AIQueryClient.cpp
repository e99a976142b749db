/*
 * Sends single queries whose answers stream into a document, at most one per document at a time. A
 * query by type first loads the model list and picks a model; a query with a model opens the
 * connection, sends the request on it and follows the stream to its end, error or cancel.
 * `openings` holds the document during the first two waits and `pending` from the sending on; an
 * entry in either makes the document busy. Serial numbers let the continuations of both waits
 * recognise that their query is gone, and the outcome is posted as events.
 */
#include "services/ai/AIQueryClient.h"

#include "data/Document.h"
#include "data/MetaInfo.h"
#include "services/KaError.h"
#include "services/ai/AIApplicationError.h"
#include "services/ai/AIClients.h"
#include "services/ai/AIImpulsStreamMessageHandler.h"
#include "services/ai/AIServiceTasks.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AnswerRange.h"
#include "services/ai/Conversation.h"
#include "services/ai/DocMessageUtil.h"
#include "services/ai/LLMFormat.h"
#include "services/ai/LLMManager.h"
#include "services/status/StatusManager.h"
#include "uihooks/TermsConfirmation.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <jansson.h>
#include <wx/log.h>

namespace {

using AIQueryClientEvent = KaAIQueryClientEvent;

// Used for opening and for sending alike, so both steps name the same link.
const std::string kAIQueryClientLink = "aiQueryWebSocket";

std::shared_ptr<KaError> applicationError(KaErrorReason reason) {
    return std::make_shared<AIApplicationError>(reason);
}

} // namespace

AIQueryClient& AIQueryClient::getInstance() {
    return AIClients::queries();
}

// The base class is initialised before the members, so `servicesIn` is still whole when the lookup
// and the configuration are taken from it; only afterwards is it moved into `services`.
AIQueryClient::AIQueryClient(AIStreamingClient* client, AIClientServices servicesIn)
    : AIStreamingSupport(
          std::make_unique<AIImpulsStreamMessageHandler>(aiclient::lookupOf(servicesIn)), client,
          servicesIn.configuration),
      services(std::move(servicesIn)), eventHub(5), tasks(std::make_unique<aiclient::TaskRunner>()),
      events([this](int event, const AIEventData& data) {
          eventHub.notify(static_cast<AIQueryClientEvent>(event), data);
      }) {}

// A list task of 0 marks an opening that waits for its connection, which the streaming client has
// to cancel; reads of the model list are left to the reset of the task runner.
AIQueryClient::~AIQueryClient() {
    // The openings' continuations never run now: what their workers bring is only let go.
    for (const auto& [document, opening] : openings)
        if (opening.listTask == 0)
            getStreamingClient().cancelOpening(document);
    openings.clear();
    tasks.reset();
}

std::size_t AIQueryClient::listWorkers() const {
    return tasks->running();
}

// Null while the query is still opening. The pointer leads into the map and ends with the entry,
// so it must not be kept across a call that can finish or cancel the query.
const AIQueryClient::QueryState*
AIQueryClient::pendingQuery(const std::shared_ptr<Document>& document) const {
    const auto found = pending.find(document);
    return found == pending.end() ? nullptr : &found->second;
}

void AIQueryClient::raise(AIQueryClientEvent event, const std::shared_ptr<Document>& document,
                          const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm) {
    // The event travels through the queue as a plain number; the callback given in the constructor
    // casts it back for the hub.
    events.post(static_cast<int>(event), document, error, llm);
}

// Takes the first model of the list. An empty list is reported here, so a caller only has to stop
// on null.
std::shared_ptr<LLM> AIQueryClient::chooseLLM(const std::shared_ptr<Document>& document,
                                              LLMType type, std::optional<LLMCategory> category) {
    const auto llms = services.models().getLLMs(type, category);
    if (llms.empty()) {
        raise(AIQueryClientEvent::ERROR_RESPONSE, document,
              applicationError(KaErrorReason::NO_LLMS_OF_TYPE), nullptr);
        return nullptr;
    }
    return llms.front();
}

bool AIQueryClient::sendQuery(const std::shared_ptr<Document>& document, const kastr& prompt,
                              bool shortImpulse, bool allowTermsRetry) {
    if (!document)
        return false;
    Conversation conversation;
    // The prompt becomes a conversation with a single contribution by the user.
    conversation.addContribution(
        {Conversation::OriginType::USER, Converter::wxstr2kastr(uiText("YOU")), prompt});
    return sendToType(document, conversation,
                      shortImpulse ? LLMType::IMPULSE_SHORT : LLMType::IMPULSE, {},
                      allowTermsRetry);
}

bool AIQueryClient::sendQuery(const std::shared_ptr<Document>& document,
                              const Conversation& conversation, LLMType type,
                              std::optional<LLMCategory> category) {
    if (!document)
        return false;
    return sendToType(document, conversation, type, category, true);
}

// Reserves the document, then lets the loaded model list decide on the model. The result tells
// whether the query is still under way on return, not whether it will be answered.
bool AIQueryClient::sendToType(const std::shared_ptr<Document>& document,
                               const Conversation& conversation, LLMType type,
                               std::optional<LLMCategory> category, bool allowTermsRetry) {
    if (pending.count(document) != 0 || openings.count(document) != 0) {
        wxLogWarning("An AI query for this document is still pending; the new one is not sent.");
        return false;
    }
    const std::uint64_t serial = nextOpening++;
    // Entered before the load starts, because the continuation may run inside `loadModels`; the
    // task number is not known yet and stays 0 until then.
    openings[document] = Opening{serial, 0, nullptr};
    const std::uint64_t task = aiclient::loadModels(
        services, *tasks,
        [this, document, conversation, type, category, allowTermsRetry,
         serial](const aiclient::ModelsLoaded& loaded) {
            // If query 7 was cancelled and query 8 started for the same document, the continuation
            // of 7 finds serial 8 here and leaves that entry alone.
            const auto found = openings.find(document);
            if (found == openings.end() || found->second.serial != serial)
                return; // cancelled
            // Must go before `sendQuery` below, which would otherwise take the document for busy
            // and refuse.
            openings.erase(found);
            if (loaded.dropped) {
                raise(AIQueryClientEvent::REQUEST_CANCELLED, document, nullptr, nullptr);
                return;
            }
            if (loaded.error) {
                // After maintenance the service client has logged out with its notice; nothing
                // more to say.
                if (!loaded.maintenanceHandled)
                    raise(AIQueryClientEvent::ERROR_RESPONSE, document, loaded.error, nullptr);
                return;
            }
            if (auto llm = chooseLLM(document, type, category))
                sendQuery(document, llm, conversation, allowTermsRetry);
        });
    // When the continuation has already run, the entry is gone or belongs to the connection
    // opening that `sendQuery` started under a newer serial. Writing the task number there would
    // send a later cancel to the task runner instead of the streaming client.
    const auto found = openings.find(document);
    if (found != openings.end() && found->second.serial == serial)
        found->second.listTask = task;
    // An immediate failure, such as a list without a fitting model, leaves the document in neither
    // map and gives false.
    return pending.count(document) != 0 || openings.count(document) != 0;
}

bool AIQueryClient::sendQuery(const std::shared_ptr<Document>& document,
                              const std::shared_ptr<LLM>& llm, const Conversation& conversation,
                              bool allowTermsRetry) {
    if (!document)
        return false;
    // A second answer streaming into the same document would interleave with the first one.
    if (pending.count(document) != 0 || openings.count(document) != 0) {
        wxLogWarning("An AI query for this document is still pending; the new one is not sent.");
        return false;
    }
    if (!llm) {
        raise(AIQueryClientEvent::ERROR_RESPONSE, document,
              applicationError(KaErrorReason::NO_LLMS_OF_TYPE), nullptr);
        return false;
    }
    // A suspended model is refused before a connection is opened; the error carries a message that
    // names the model's silence.
    if (LLMFormat::isSuspended(*llm)) {
        auto error = applicationError(KaErrorReason::LLM_SUSPENDED);
        error->setMessage(aiclient::llmDoesNotAnswer(llm));
        raise(AIQueryClientEvent::ERROR_RESPONSE, document, error, llm);
        return false;
    }
    const std::uint64_t serial = nextOpening++;
    // The list task stays 0 for a connection opening; `cancelQuery` and `doDocumentDeleted` use
    // this to choose whom to cancel.
    openings[document] = Opening{serial, 0, llm};
    const bool started = getStreamingClient().open(
        document, aiclient::openStep(kAIQueryClientLink),
        [this, document, llm, conversation, allowTermsRetry,
         serial](AIStreamingClient::OpenOutcome outcome) {
            onOpened(document, llm, conversation, allowTermsRetry, serial, outcome);
        });
    // Nothing will take this entry out later if the opening did not start, and the document would
    // stay busy.
    if (!started) {
        openings.erase(document);
        wxLogWarning("The AI connection of this document is being opened; the query is not sent.");
        return false;
    }
    return pending.count(document) != 0 || openings.count(document) != 0;
}

// Continues a query once its connection attempt has ended: sends the request, reports the drop, or
// deals with refused terms.
void AIQueryClient::onOpened(const std::shared_ptr<Document>& document,
                             const std::shared_ptr<LLM>& llm, const Conversation& conversation,
                             bool allowTermsRetry, std::uint64_t serial,
                             AIStreamingClient::OpenOutcome outcome) {
    const auto found = openings.find(document);
    if (found == openings.end() || found->second.serial != serial)
        return; // cancelled
    // Erased before the outcome is handled, because the retry after accepted terms goes through
    // `sendQuery`, which refuses a document with an opening.
    openings.erase(found);
    using Outcome = AIStreamingClient::OpenOutcome;
    switch (outcome) {
    case Outcome::OPENED:
        sendOnConnection(document, llm, conversation);
        return;
    case Outcome::FAILED:
        // Reported as a streaming error already.
        return;
    case Outcome::DROPPED:
        raise(AIQueryClientEvent::REQUEST_CANCELLED, document, nullptr, llm);
        return;
    case Outcome::TERMS_REFUSED:
        break;
    }
    // Only refused terms get here; the details of the refusal are kept in the streaming client's
    // entry.
    const auto* entry = getStreamingClient().entryOf(document);
    if (entry == nullptr || !entry->lastError)
        return;
    // The copy keeps the refusal independent of the client's entry while the user is asked and the
    // retry runs.
    const KaRestError refusal = *entry->lastError;
    // The retry passes false, so a second refusal skips the question and is reported as an error
    // below. The user is thus asked at most once per query.
    if (allowTermsRetry && refusal.getReasonStr() == u"KAE15") {
        const int answer =
            TermsConfirmation::get().confirmAGBFromError(refusal, true, false, false);
        if (answer == TermsConfirmation::ACCEPTED)
            sendQuery(document, llm, conversation, false);
        else if (answer == TermsConfirmation::DECLINED)
            raise(AIQueryClientEvent::ERROR_RESPONSE, document,
                  applicationError(KaErrorReason::TERMS_AND_CONDITIONS_NOT_CONFIRMED), nullptr);
        return;
    }
    raise(AIQueryClientEvent::ERROR_RESPONSE, document, std::make_shared<KaRestError>(refusal),
          nullptr);
}

void AIQueryClient::sendOnConnection(const std::shared_ptr<Document>& document,
                                     const std::shared_ptr<LLM>& llm,
                                     const Conversation& conversation) {
    json_t* request = json_object();
    // `json_object_set_new` takes over the reference of each value, so the one `json_decref` below
    // releases the whole tree.
    json_object_set_new(request, "llmId", json_integer(llm->id));
    json_object_set_new(request, "conversation", conversation.toJson());
    const std::string text = Converter::json2str(request);
    json_decref(request);

    // The query becomes pending before anything is written or sent, so the events of the stream
    // find its model.
    QueryState& state = pending[document];
    state = QueryState{llm, nullptr};
    raise(AIQueryClientEvent::REQUEST_STARTED, document, nullptr, llm);
    getHandler().prepareResponse(document, llm);
    // The range is kept with the query, because `keepAnswer` marks the text from this state after
    // an end, an error or a cancel.
    if (auto* handler = dynamic_cast<DefaultStreamMessageHandler*>(&getHandler()))
        state.answer = handler->getAnswerRange(document);
    DocMessageUtil::getInstance().placeTemporaryStatusMessage(
        AIStatus::WAITING_FOR_RESPONSE, document, DocMessagePlacement::APPEND_INLINE);
    // Sent last: a failure reported during the call then finds the pending entry and the waiting
    // notice it has to remove.
    getStreamingClient().send(document, text, aiclient::openStep(kAIQueryClientLink));
}

// Marks the text received so far as written by the model; without an answer range there is nothing
// to mark.
void AIQueryClient::keepAnswer(const QueryState& state) {
    if (state.answer)
        aiclient::layAIMetaInfo(*state.answer, state.llm);
}

// A query is cancelled in one of two phases: while opening, the worker or the connection attempt
// is stopped; once sent, the request itself is cancelled. Without a query nothing happens and no
// event is raised.
void AIQueryClient::cancelQuery(const std::shared_ptr<Document>& document) {
    const auto opening = openings.find(document);
    if (opening != openings.end()) {
        // Its workers' requests stop; nothing they bring is used.
        const Opening ended = opening->second;
        // Removed before the cancel, so a continuation that still runs finds no entry and raises
        // no second event.
        openings.erase(opening);
        if (ended.listTask != 0)
            tasks->cancel(ended.listTask);
        else
            getStreamingClient().cancelOpening(document);
        raise(AIQueryClientEvent::REQUEST_CANCELLED, document, nullptr, ended.llm);
        return;
    }
    const auto found = pending.find(document);
    if (found == pending.end())
        return;
    // Copied first, because `doRequestCancelled` erases the entry `found` points to.
    const auto llm = found->second.llm;
    cancelRequest(document);
    raise(AIQueryClientEvent::REQUEST_CANCELLED, document, nullptr, llm);
}

// Ends an opening as `cancelQuery` does, but raises no event for the deleted document.
void AIQueryClient::doDocumentDeleted(const std::shared_ptr<Document>& document) {
    const auto opening = openings.find(document);
    if (opening == openings.end())
        return;
    const Opening ended = opening->second;
    openings.erase(opening);
    if (ended.listTask != 0)
        tasks->cancel(ended.listTask);
    else
        getStreamingClient().cancelOpening(document);
}

// Raises no event itself; `cancelQuery` does so after the request is cancelled.
void AIQueryClient::doRequestCancelled(const std::shared_ptr<Document>& document) {
    const auto found = pending.find(document);
    if (found == pending.end())
        return;
    // A copy, since the entry is erased before the answer is marked.
    const QueryState state = found->second;
    pending.erase(found);
    DocMessageUtil::getInstance().removeTemporaryMessage(document);
    keepAnswer(state);
}

void AIQueryClient::doOnBeginResponse(const AIEventData& data) {
    const auto found = pending.find(data.document);
    // A begin for a document without a pending query is ignored.
    if (data.document && found != pending.end())
        raise(AIQueryClientEvent::BEGIN_RESPONSE, data.document, nullptr, found->second.llm);
}

void AIQueryClient::doOnEndResponse(const AIEventData& data) {
    const auto found = pending.find(data.document);
    if (!data.document || found == pending.end())
        return;
    const QueryState state = found->second;
    // The entry goes before the event is raised, so a listener can start the next query for the
    // document.
    pending.erase(found);
    keepAnswer(state);
    raise(AIQueryClientEvent::REQUEST_FINISHED, data.document, nullptr, state.llm);
}

// Ends the pending query, if there is one, and reports the error. What had arrived of the answer
// stays in the document and is marked as the model's.
void AIQueryClient::onStreamingError(const AIEventData& data) {
    if (!data.document)
        return;
    refreshLLMsIfRemoteSuspensionLikely(data.error);
    const auto found = pending.find(data.document);
    // Read before the entry is erased; the events below still name the model.
    const std::shared_ptr<LLM> llm = found != pending.end() ? found->second.llm : nullptr;
    const bool wasPending = found != pending.end();
    if (wasPending) {
        const QueryState state = found->second;
        pending.erase(found);
        // A connection lost before the answer began leaves the waiting notice behind otherwise.
        DocMessageUtil::getInstance().removeTemporaryMessage(data.document);
        keepAnswer(state);
    }
    // REST errors are reported without a pending query too, because a failed opening has no entry
    // in `pending` yet.
    if (const KaRestError* rest = aiclient::asRestError(data.error)) {
        if (KaErrorUtil::isMaintenanceError(*rest)) {
            // The hook in `services`, when set, takes the place of the status manager; the error
            // event follows in either case.
            if (services.unavailable)
                services.unavailable(*rest, aiclient::retryAfterOf(*rest));
            else
                StatusManager::getInstance().reportAIQueryUnavailable(
                    *rest, aiclient::retryAfterOf(*rest));
        }
        raise(AIQueryClientEvent::ERROR_RESPONSE, data.document, data.error, llm);
        return;
    }
    // Other errors matter only to a query that was already sent.
    if (wasPending)
        raise(AIQueryClientEvent::ERROR_RESPONSE, data.document, data.error, llm);
}
