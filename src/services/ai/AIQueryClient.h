#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/ai/AIClientSupport.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AIStreamingSupport.h"
#include "services/ai/Conversation.h"
#include "utils/EnumNames.h"
#include "utils/kastr.h"

#include <map>
#include <memory>
#include <optional>

class AnswerRange;
enum class LLMCategory : std::int32_t;
enum class LLMType : std::int32_t;

/// Sends one-shot AI queries (the impulses that comment on a passage or a text): one model
/// chosen by type, one conversation, the answer streamed into the target document behind the
/// model's name label. At most one query is pending per document. The AI meta-information range
/// is laid over the answer's text when it ends, also when it ends early (an error, a time-out,
/// a cancel): what arrived of it stays, marked as the model's, and one undo step removes it.
/// Every step is reported on the hub, queued on the event loop.
///
/// A query first opens: the model list is read when it is not there, and the document's
/// connection opened when it has none, both on workers while the GUI thread goes on; the query
/// goes on from the GUI thread once they have come (the terms question included). A cancel
/// during the opening ends it (REQUEST_CANCELLED), and so does the end of the login
/// (REQUEST_CANCELLED as well); nothing of such an opening is used. GUI thread only.
class AIQueryClient : public AIStreamingSupport {
public:
    using EventHub = RegistryActionObserveable<KaAIQueryClientEvent, AIEventData>;

    struct QueryState {
        std::shared_ptr<LLM> llm;
        /// Where the answer goes in the document; empty when the handler gave none.
        std::shared_ptr<AnswerRange> answer;
    };

    /// The process-wide client, made on first use and ended by the shutdown (`AIClients`).
    static AIQueryClient& getInstance();

    /// Without a streaming client the support makes its own. `client` and the services must
    /// outlive the client.
    explicit AIQueryClient(AIStreamingClient* client = nullptr, AIClientServices services = {});
    ~AIQueryClient() override;

    /// A prompt as the only contribution (origin USER, speaker "You"), sent to the first model
    /// of type IMPULSE_SHORT (`shortImpulse`) or IMPULSE. True when the query is under way (it
    /// may still be opening); false when it was refused or failed at once (the reason an
    /// ERROR_RESPONSE, none for a document whose query is still under way). A failure found
    /// while it opens is an ERROR_RESPONSE.
    bool sendQuery(const std::shared_ptr<Document>& document, const kastr& prompt,
                   bool shortImpulse, bool allowTermsRetry = true);
    /// The conversation sent to the first model of the type (and category, when given).
    bool sendQuery(const std::shared_ptr<Document>& document, const Conversation& conversation,
                   LLMType type, std::optional<LLMCategory> category = std::nullopt);
    /// The conversation sent to the model. A refusal for terms not accepted asks the user once
    /// when `allowTermsRetry` is set.
    bool sendQuery(const std::shared_ptr<Document>& document, const std::shared_ptr<LLM>& llm,
                   const Conversation& conversation, bool allowTermsRetry = true);
    /// Cancels the document's query, also while it opens (REQUEST_CANCELLED); nothing without
    /// one.
    void cancelQuery(const std::shared_ptr<Document>& document);

    /// The document's pending query (sent, its answer awaited), or null.
    const QueryState* pendingQuery(const std::shared_ptr<Document>& document) const;
    /// Whether the document's query is opening (its model list or connection to come).
    bool isOpening(const std::shared_ptr<Document>& document) const {
        return openings.count(document) != 0;
    }
    /// Workers of the model list's reads not joined yet (tests wait on them).
    std::size_t listWorkers() const;
    EventHub& getEventHub() { return eventHub; }

protected:
    void doRequestCancelled(const std::shared_ptr<Document>& document) override;
    void doOnBeginResponse(const AIEventData& data) override;
    void doOnEndResponse(const AIEventData& data) override;
    void onStreamingError(const AIEventData& data) override;
    /// A query still opening for the document ends silently: nothing is written into it.
    void doDocumentDeleted(const std::shared_ptr<Document>& document) override;

private:
    /// A query that opens: the read of the list under way (its task), or the model it goes to
    /// while its connection opens.
    struct Opening {
        /// Tells this opening from a later one of the same document.
        std::uint64_t serial = 0;
        std::uint64_t listTask = 0;
        std::shared_ptr<LLM> llm;
    };

    /// The first model of the type, once the list is there.
    bool sendToType(const std::shared_ptr<Document>& document, const Conversation& conversation,
                    LLMType type, std::optional<LLMCategory> category, bool allowTermsRetry);
    /// The first model of the type in the loaded list; empty (with ERROR_RESPONSE) when there is
    /// none.
    std::shared_ptr<LLM> chooseLLM(const std::shared_ptr<Document>& document, LLMType type,
                                   std::optional<LLMCategory> category);
    void onOpened(const std::shared_ptr<Document>& document, const std::shared_ptr<LLM>& llm,
                  const Conversation& conversation, bool allowTermsRetry, std::uint64_t serial,
                  AIStreamingClient::OpenOutcome outcome);
    void sendOnConnection(const std::shared_ptr<Document>& document,
                          const std::shared_ptr<LLM>& llm, const Conversation& conversation);
    void raise(KaAIQueryClientEvent event, const std::shared_ptr<Document>& document,
               const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm);
    /// Marks what arrived of the answer as the model's.
    static void keepAnswer(const QueryState& state);

    AIClientServices services;
    EventHub eventHub;
    std::map<std::shared_ptr<Document>, QueryState> pending;
    std::map<std::shared_ptr<Document>, Opening> openings;
    std::uint64_t nextOpening = 1;
    std::unique_ptr<aiclient::TaskRunner> tasks;
    aiclient::EventQueue events;
};
