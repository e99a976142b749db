#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/ai/AIClientSupport.h"
#include "services/ai/AIStreamingSupport.h"
#include "utils/EnumNames.h"
#include "utils/kastr.h"

#include <map>
#include <memory>
#include <optional>

class AnswerRange;
class Conversation;
enum class LLMCategory : std::int32_t;
enum class LLMType : std::int32_t;

/// Sends one-shot AI queries (the impulses that comment on a passage or a text): one model
/// chosen by type, one conversation, the answer streamed into the target document behind the
/// model's name label. At most one query is pending per document. The AI meta-information range
/// is laid over the answer's text when it ends, also when it ends early (an error, a time-out,
/// a cancel): what arrived of it stays, marked as the model's, and one undo step removes it.
/// Every step is reported on the hub, queued on the event loop. GUI thread only.
class AIQueryClient : public AIStreamingSupport {
public:
    using EventHub = RegistryActionObserveable<KaAIQueryClientEvent, AIEventData>;

    struct QueryState {
        std::shared_ptr<LLM> llm;
        /// Where the answer goes in the document; empty when the handler gave none.
        std::shared_ptr<AnswerRange> answer;
    };

    /// The process-wide client, made on first use.
    static AIQueryClient& getInstance();

    /// Without a streaming client the support makes its own. `client` and the services must
    /// outlive the client.
    explicit AIQueryClient(AIStreamingClient* client = nullptr, AIClientServices services = {});
    ~AIQueryClient() override;

    /// A prompt as the only contribution (origin USER, speaker "You"), sent to the first model
    /// of type IMPULSE_SHORT (`shortImpulse`) or IMPULSE. The model the query went to; empty when
    /// nothing was sent (the reason is an ERROR_RESPONSE, or a query of the document is still
    /// pending, which is refused without an event).
    std::shared_ptr<LLM> sendQuery(const std::shared_ptr<Document>& document, const kastr& prompt,
                                   bool shortImpulse, bool allowTermsRetry = true);
    /// The conversation sent to the first model of the type (and category, when given).
    std::shared_ptr<LLM> sendQuery(const std::shared_ptr<Document>& document,
                                   const Conversation& conversation, LLMType type,
                                   std::optional<LLMCategory> category = std::nullopt);
    /// The conversation sent to the model. A refusal for terms not accepted asks the user once
    /// when `allowTermsRetry` is set.
    std::shared_ptr<LLM> sendQuery(const std::shared_ptr<Document>& document,
                                   const std::shared_ptr<LLM>& llm,
                                   const Conversation& conversation, bool allowTermsRetry = true);
    /// Cancels the document's pending query (REQUEST_CANCELLED); nothing without one.
    void cancelQuery(const std::shared_ptr<Document>& document);

    /// The document's pending query, or null.
    const QueryState* pendingQuery(const std::shared_ptr<Document>& document) const;
    EventHub& getEventHub() { return eventHub; }

protected:
    void doRequestCancelled(const std::shared_ptr<Document>& document) override;
    void doOnBeginResponse(const AIEventData& data) override;
    void doOnEndResponse(const AIEventData& data) override;
    void onStreamingError(const AIEventData& data) override;

private:
    /// The first model of the type after the list is loaded; empty (with ERROR_RESPONSE, or
    /// silently after maintenance) when there is none.
    std::shared_ptr<LLM> chooseLLM(const std::shared_ptr<Document>& document, LLMType type,
                                   std::optional<LLMCategory> category);
    void raise(KaAIQueryClientEvent event, const std::shared_ptr<Document>& document,
               const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm);
    /// Marks what arrived of the answer as the model's.
    static void keepAnswer(const QueryState& state);

    AIClientServices services;
    EventHub eventHub;
    std::map<std::shared_ptr<Document>, QueryState> pending;
    aiclient::EventQueue events;
};
