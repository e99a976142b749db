#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/ai/AIClientSupport.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AIStreamingSupport.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AIDialog;
class AIDialogSequence;
class AIDialogStreamMessageHandler;
class Person;
struct AIDialogActionData;

/// Runs the request sequences of AI dialogs: each prompt of the user goes to up to three dialog
/// models in turn, each of them receiving the whole dialog so far (the excerpt, the earlier
/// turns, the answers of the models before it) and streaming its answer into the dialog text.
/// Writes the user's turn, lays each answer's AI range (also over what arrived of an answer cut
/// short by a failure or a cancel, which stays), removes turns that got no text, restores the
/// prompt when no model answered, and reports the
/// progress on the hub, queued on the event loop. A dialog is busy while its sequence runs.
///
/// The model list (when it is not there) and each request's connection (when the dialog text
/// has none) are read and opened on workers while the GUI thread goes on; a dialog without an
/// id is created at the service in the same opening, its id written once the opening has
/// ended. A cancel during the opening ends the sequence at once; the end of the login ends it
/// with SEQUENCE_CANCELLED. GUI thread only.
class AIDialogClient : public AIStreamingSupport {
public:
    using EventHub = RegistryActionObserveable<KaAIDlgClientEvent, AIEventData>;

    /// The process-wide client, made on first use and ended by the shutdown (`AIClients`).
    static AIDialogClient& getInstance();

    /// Without a streaming client the support makes its own. `client` and the services must
    /// outlive the client.
    explicit AIDialogClient(AIStreamingClient* client = nullptr, AIClientServices services = {});
    ~AIDialogClient() override;

    /// Starts a sequence for the prompt (as the prompt editor prepared it); a busy dialog keeps
    /// its running sequence.
    void startSequence(const std::shared_ptr<AIDialog>& dialog, const kastr& prompt);
    /// Cancels the dialog's running sequence (SEQUENCE_CANCELLED); nothing without one.
    void cancelSequence(const std::shared_ptr<AIDialog>& dialog);
    bool isDialogBusy(const std::shared_ptr<AIDialog>& dialog) const;
    /// Whether a sequence runs for the dialog whose text this is.
    bool isDialogTextBusy(const std::shared_ptr<Document>& dialogText) const {
        return sequenceOf(dialogText) != nullptr;
    }

    /// The first three dialog models; a changed choice is remembered by the dialog and, when it
    /// had one before, announced in its text.
    std::vector<std::shared_ptr<LLM>>
    determineRoundtripLLMs(const std::shared_ptr<AIDialog>& dialog);
    /// The request of one model: {"dialogId", "llmId", "conversation"} with the excerpt, the
    /// dialog text's turns and, when not empty, the prompt as the last contribution.
    static std::string buildRequest(const AIDialog& dialog, const LLM& llm,
                                    const kastr& requestUserPrompt);

    EventHub& getEventHub() { return eventHub; }
    /// Workers of the model list's reads not joined yet (tests wait on them).
    std::size_t listWorkers() const;

protected:
    void doRequestCancelled(const std::shared_ptr<Document>& document) override;
    void doOnBeginResponse(const AIEventData& data) override;
    void doOnEndResponse(const AIEventData& data) override;
    void onStreamingError(const AIEventData& data) override;

private:
    AIDialogStreamMessageHandler& dialogHandler();
    std::shared_ptr<AIDialogSequence> sequenceOf(const std::shared_ptr<Document>& document) const;
    void onModelsLoaded(const std::shared_ptr<AIDialogSequence>& sequence,
                        const aiclient::ModelsLoaded& loaded);
    void sendRequest(const std::shared_ptr<AIDialogSequence>& sequence, bool allowTermsRetry);
    void onOpened(const std::shared_ptr<AIDialogSequence>& sequence, bool allowTermsRetry,
                  const std::shared_ptr<Person>& person,
                  const std::optional<std::string>& createdId,
                  AIStreamingClient::OpenOutcome outcome);
    void prepareLLMResponse(const std::shared_ptr<AIDialogSequence>& sequence);
    void handleSuspendedLLM(const std::shared_ptr<AIDialogSequence>& sequence);
    void handleError(const AIEventData& data);
    /// Cancels the request and places the message: the sequence ends with REQUEST_ABORTED.
    void abort(const std::shared_ptr<AIDialogSequence>& sequence, const kastr& message,
               const std::shared_ptr<KaError>& error);
    void continueAfterFailure(const std::shared_ptr<AIDialogSequence>& sequence,
                              const std::shared_ptr<KaError>& error, kastr message, bool suspended);
    void continueOrFinishSequence(const std::shared_ptr<AIDialogSequence>& sequence);
    void unregister(const std::shared_ptr<AIDialogSequence>& sequence);
    static void appendUserPromptToDialog(const std::shared_ptr<Document>& document,
                                         const kastr& prompt,
                                         const std::shared_ptr<Person>& person);
    static std::shared_ptr<Person> findOrCreateUserPerson(const AIDialog& dialog,
                                                          const std::shared_ptr<Document>& text);
    static void cleanupContent(const std::shared_ptr<Document>& document, int position);
    /// Marks what arrived of the current answer as the model's; false when nothing arrived.
    static bool keepPartialAnswer(AIDialogSequence& sequence);
    static void restoreUserPrompt(const AIDialog& dialog);
    SlotResult onDialogBeforeDelete(AIDialogActionData data);
    void raise(KaAIDlgClientEvent event, const std::shared_ptr<Document>& document,
               const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm);

    AIClientServices services;
    EventHub eventHub;
    std::map<std::shared_ptr<AIDialog>, std::shared_ptr<AIDialogSequence>> sequences;
    /// The model list's read a sequence waits for.
    std::map<std::shared_ptr<AIDialog>, std::uint64_t> listTasks;
    std::unique_ptr<aiclient::TaskRunner> tasks;
    /// Set while a deleted dialog's request is cancelled: its documents are left alone.
    bool dialogBeingDeleted = false;
    aiclient::EventQueue events;
    ScopedConnections connections;
};
