#include "services/ai/AIQueryClient.h"

#include "data/Document.h"
#include "data/MetaInfo.h"
#include "services/KaError.h"
#include "services/ai/AIApplicationError.h"
#include "services/ai/AIImpulsStreamMessageHandler.h"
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

using Event = KaAIQueryClientEvent;

const std::string kLink = "aiQueryWebSocket";

std::shared_ptr<KaError> applicationError(KaErrorReason reason) {
    return std::make_shared<AIApplicationError>(reason);
}

} // namespace

AIQueryClient& AIQueryClient::getInstance() {
    static AIQueryClient instance;
    return instance;
}

AIQueryClient::AIQueryClient(AIStreamingClient* client, AIClientServices servicesIn)
    : AIStreamingSupport(
          std::make_unique<AIImpulsStreamMessageHandler>(aiclient::lookupOf(servicesIn)), client,
          servicesIn.configuration),
      services(std::move(servicesIn)), eventHub(5),
      events([this](int event, const AIEventData& data) {
          eventHub.notify(static_cast<Event>(event), data);
      }) {}

AIQueryClient::~AIQueryClient() = default;

const AIQueryClient::QueryState*
AIQueryClient::pendingQuery(const std::shared_ptr<Document>& document) const {
    const auto found = pending.find(document);
    return found == pending.end() ? nullptr : &found->second;
}

void AIQueryClient::raise(Event event, const std::shared_ptr<Document>& document,
                          const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm) {
    events.post(static_cast<int>(event), document, error, llm);
}

std::shared_ptr<LLM> AIQueryClient::chooseLLM(const std::shared_ptr<Document>& document,
                                              LLMType type, std::optional<LLMCategory> category) {
    bool maintenance = false;
    if (auto error = aiclient::refreshModels(services, maintenance)) {
        // The service client has logged out with the maintenance notice; nothing more to say.
        if (!maintenance)
            raise(Event::ERROR_RESPONSE, document, error, nullptr);
        return nullptr;
    }
    const auto llms = services.models().getLLMs(type, category);
    if (llms.empty()) {
        raise(Event::ERROR_RESPONSE, document, applicationError(KaErrorReason::NO_LLMS_OF_TYPE),
              nullptr);
        return nullptr;
    }
    return llms.front();
}

std::shared_ptr<LLM> AIQueryClient::sendQuery(const std::shared_ptr<Document>& document,
                                              const kastr& prompt, bool shortImpulse,
                                              bool allowTermsRetry) {
    if (!document)
        return nullptr;
    auto llm = chooseLLM(document, shortImpulse ? LLMType::IMPULSE_SHORT : LLMType::IMPULSE, {});
    if (!llm)
        return nullptr;
    Conversation conversation;
    conversation.addContribution(
        {Conversation::OriginType::USER, Converter::wxstr2kastr(uiText("YOU")), prompt});
    return sendQuery(document, llm, conversation, allowTermsRetry);
}

std::shared_ptr<LLM> AIQueryClient::sendQuery(const std::shared_ptr<Document>& document,
                                              const Conversation& conversation, LLMType type,
                                              std::optional<LLMCategory> category) {
    if (!document)
        return nullptr;
    auto llm = chooseLLM(document, type, category);
    if (!llm)
        return nullptr;
    return sendQuery(document, llm, conversation, true);
}

std::shared_ptr<LLM> AIQueryClient::sendQuery(const std::shared_ptr<Document>& document,
                                              const std::shared_ptr<LLM>& llm,
                                              const Conversation& conversation,
                                              bool allowTermsRetry) {
    if (!document)
        return nullptr;
    // A second answer streaming into the same document would interleave with the first one.
    if (pending.count(document) != 0) {
        wxLogWarning("An AI query for this document is still pending; the new one is not sent.");
        return nullptr;
    }
    if (!llm) {
        raise(Event::ERROR_RESPONSE, document, applicationError(KaErrorReason::NO_LLMS_OF_TYPE),
              nullptr);
        return nullptr;
    }
    if (LLMFormat::isSuspended(*llm)) {
        auto error = applicationError(KaErrorReason::LLM_SUSPENDED);
        error->setMessage(aiclient::llmDoesNotAnswer(llm));
        raise(Event::ERROR_RESPONSE, document, error, llm);
        return nullptr;
    }

    const auto open = aiclient::openStep(kLink);
    auto& info = getStreamingClient().findOrCreateWebSocketClient(document, open);
    if (!info.client) {
        // Other failures of the opening were reported as streaming errors already.
        if (!info.lastError)
            return nullptr;
        const KaRestError refusal = *info.lastError;
        if (allowTermsRetry && refusal.getReasonStr() == u"KAE15") {
            const int answer =
                TermsConfirmation::get().confirmAGBFromError(refusal, true, false, false);
            if (answer == TermsConfirmation::ACCEPTED)
                return sendQuery(document, llm, conversation, false);
            if (answer == TermsConfirmation::DECLINED)
                raise(Event::ERROR_RESPONSE, document,
                      applicationError(KaErrorReason::TERMS_AND_CONDITIONS_NOT_CONFIRMED), nullptr);
            return nullptr;
        }
        raise(Event::ERROR_RESPONSE, document, std::make_shared<KaRestError>(refusal), nullptr);
        return nullptr;
    }

    json_t* request = json_object();
    json_object_set_new(request, "llmId", json_integer(llm->id));
    json_object_set_new(request, "conversation", conversation.toJson());
    const std::string text = Converter::json2str(request);
    json_decref(request);

    QueryState& state = pending[document];
    state = QueryState{llm, nullptr};
    raise(Event::REQUEST_STARTED, document, nullptr, llm);
    getHandler().prepareResponse(document, llm);
    if (auto* handler = dynamic_cast<DefaultStreamMessageHandler*>(&getHandler()))
        state.answer = handler->getAnswerRange(document);
    DocMessageUtil::getInstance().placeTemporaryStatusMessage(
        AIStatus::WAITING_FOR_RESPONSE, document, DocMessagePlacement::APPEND_INLINE);
    getStreamingClient().send(document, text, open);
    return llm;
}

void AIQueryClient::keepAnswer(const QueryState& state) {
    if (state.answer)
        aiclient::layAIMetaInfo(*state.answer, state.llm);
}

void AIQueryClient::cancelQuery(const std::shared_ptr<Document>& document) {
    const auto found = pending.find(document);
    if (found == pending.end())
        return;
    const auto llm = found->second.llm;
    cancelRequest(document);
    raise(Event::REQUEST_CANCELLED, document, nullptr, llm);
}

void AIQueryClient::doRequestCancelled(const std::shared_ptr<Document>& document) {
    const auto found = pending.find(document);
    if (found == pending.end())
        return;
    const QueryState state = found->second;
    pending.erase(found);
    DocMessageUtil::getInstance().removeTemporaryMessage(document);
    keepAnswer(state);
}

void AIQueryClient::doOnBeginResponse(const AIEventData& data) {
    const auto found = pending.find(data.document);
    if (data.document && found != pending.end())
        raise(Event::BEGIN_RESPONSE, data.document, nullptr, found->second.llm);
}

void AIQueryClient::doOnEndResponse(const AIEventData& data) {
    const auto found = pending.find(data.document);
    if (!data.document || found == pending.end())
        return;
    const QueryState state = found->second;
    pending.erase(found);
    keepAnswer(state);
    raise(Event::REQUEST_FINISHED, data.document, nullptr, state.llm);
}

void AIQueryClient::onStreamingError(const AIEventData& data) {
    if (!data.document)
        return;
    refreshLLMsIfRemoteSuspensionLikely(data.error);
    const auto found = pending.find(data.document);
    const std::shared_ptr<LLM> llm = found != pending.end() ? found->second.llm : nullptr;
    const bool wasPending = found != pending.end();
    if (wasPending) {
        const QueryState state = found->second;
        pending.erase(found);
        // A connection lost before the answer began leaves the waiting notice behind otherwise.
        DocMessageUtil::getInstance().removeTemporaryMessage(data.document);
        keepAnswer(state);
    }
    if (const KaRestError* rest = aiclient::asRestError(data.error)) {
        if (KaErrorUtil::isMaintenanceError(*rest)) {
            if (services.unavailable)
                services.unavailable(*rest, aiclient::retryAfterOf(*rest));
            else
                StatusManager::getInstance().reportAIQueryUnavailable(
                    *rest, aiclient::retryAfterOf(*rest));
        }
        raise(Event::ERROR_RESPONSE, data.document, data.error, llm);
        return;
    }
    if (wasPending)
        raise(Event::ERROR_RESPONSE, data.document, data.error, llm);
}
