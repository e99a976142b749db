#include "services/ai/AIDialogClient.h"

#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "commands/StylingCommand.h"
#include "commands/UndoContexts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/StyleList.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "services/KaError.h"
#include "services/KaWebSocketClient.h"
#include "services/ai/AIApplicationError.h"
#include "services/ai/AIClients.h"
#include "services/ai/AIDialogSequence.h"
#include "services/ai/AIDialogStreamMessageHandler.h"
#include "services/ai/AIServiceTasks.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AIWebSocketError.h"
#include "services/ai/AnswerRange.h"
#include "services/ai/Conversation.h"
#include "services/ai/DocMessageUtil.h"
#include "services/ai/LLMFormat.h"
#include "services/ai/LLMManager.h"
#include "services/status/StatusManager.h"
#include "uihooks/TermsConfirmation.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <jansson.h>
#include <wx/log.h>

#include <exception>
#include <initializer_list>
#include <optional>
#include <set>

namespace {

using Event = KaAIDlgClientEvent;

const std::string kLink = "aiDialogWebSocket";
constexpr std::size_t kMaxModels = 3;
constexpr kachar kParagraph = u'\u2029';

AIEventData eventData(const std::shared_ptr<Document>& document,
                      const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm) {
    AIEventData data;
    data.document = document;
    data.error = error;
    data.llm = llm;
    return data;
}

kastr text(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

bool oneOf(KaErrorReason reason, std::initializer_list<KaErrorReason> reasons) {
    for (KaErrorReason candidate : reasons)
        if (candidate == reason)
            return true;
    return false;
}

/// Creates a dialog at the service (on the opening's worker): a 201 answer's "id"; any other
/// answer or a failure gives none (the request then carries an empty id).
std::optional<std::string> createDialogId(const std::shared_ptr<KaWebSocketClient>& client) {
    try {
        client->resourcePost(hal::rel::dialogs);
    } catch (const std::exception& e) {
        wxLogWarning("The AI dialog could not be created at the service: %s", e.what());
        return std::nullopt;
    }
    if (client->getResponseStatusCode() != 201) {
        wxLogWarning("The AI dialog could not be created at the service (status %d).",
                     client->getResponseStatusCode());
        return std::nullopt;
    }
    std::optional<std::string> out;
    json_error_t problem;
    json_t* answer = json_loads(client->getResponseString().c_str(), 0, &problem);
    const json_t* id = answer != nullptr ? json_object_get(answer, "id") : nullptr;
    if (json_is_string(id))
        out = json_string_value(id);
    else
        wxLogWarning("The service created the AI dialog without naming its id.");
    json_decref(answer);
    return out;
}

} // namespace

AIDialogClient& AIDialogClient::getInstance() {
    return AIClients::dialogs();
}

AIDialogClient::AIDialogClient(AIStreamingClient* client, AIClientServices servicesIn)
    : AIStreamingSupport(
          std::make_unique<AIDialogStreamMessageHandler>(aiclient::lookupOf(servicesIn)), client,
          servicesIn.configuration),
      services(std::move(servicesIn)), eventHub(6), tasks(std::make_unique<aiclient::TaskRunner>()),
      events([this](int event, const AIEventData& data) {
          eventHub.notify(static_cast<Event>(event), data);
      }) {
    connections += AIDialogRegistry::actions().connect(AIDialogAction::BEFORE_DELETE,
                                                       &AIDialogClient::onDialogBeforeDelete, this,
                                                       Subscription(true));
}

AIDialogClient::~AIDialogClient() {
    connections.clear();
    // The openings' continuations never run now: what their workers bring is only let go.
    for (const auto& [dialog, sequence] : sequences)
        if (const auto text = dialog->getDialogText())
            getStreamingClient().cancelOpening(text);
    sequences.clear();
    listTasks.clear();
    tasks.reset();
}

std::size_t AIDialogClient::listWorkers() const {
    return tasks->running();
}

AIDialogStreamMessageHandler& AIDialogClient::dialogHandler() {
    return static_cast<AIDialogStreamMessageHandler&>(getHandler());
}

bool AIDialogClient::isDialogBusy(const std::shared_ptr<AIDialog>& dialog) const {
    return sequences.count(dialog) != 0;
}

std::shared_ptr<AIDialogSequence>
AIDialogClient::sequenceOf(const std::shared_ptr<Document>& document) const {
    if (!document)
        return nullptr;
    for (const auto& [dialog, sequence] : sequences)
        if (std::static_pointer_cast<Document>(dialog->getDialogText()) == document)
            return sequence;
    return nullptr;
}

void AIDialogClient::raise(Event event, const std::shared_ptr<Document>& document,
                           const std::shared_ptr<KaError>& error, const std::shared_ptr<LLM>& llm) {
    events.post(static_cast<int>(event), document, error, llm);
}

void AIDialogClient::startSequence(const std::shared_ptr<AIDialog>& dialog, const kastr& prompt) {
    if (!dialog || !dialog->getDialogText() || isDialogBusy(dialog))
        return;
    const std::shared_ptr<Document> dialogText = dialog->getDialogText();
    DocMessageUtil::getInstance().removeTemporaryMessage(dialogText);
    auto sequence = std::make_shared<AIDialogSequence>(dialog, prompt);
    sequences[dialog] = sequence;

    const std::uint64_t task = aiclient::loadModels(
        services, *tasks, [this, sequence](const aiclient::ModelsLoaded& loaded) {
            onModelsLoaded(sequence, loaded);
        });
    if (task != 0 && sequenceOf(dialogText) == sequence)
        listTasks[dialog] = task;
}

void AIDialogClient::onModelsLoaded(const std::shared_ptr<AIDialogSequence>& sequence,
                                    const aiclient::ModelsLoaded& loaded) {
    const std::shared_ptr<AIDialog> dialog = sequence->getDialog();
    const auto found = sequences.find(dialog);
    if (found == sequences.end() || found->second != sequence)
        return; // cancelled
    listTasks.erase(dialog);
    const std::shared_ptr<Document> dialogText = dialog->getDialogText();
    if (loaded.dropped) {
        // The login ended while the list was read: the sequence ends as a cancel does.
        cancelRequest(dialogText);
        raise(Event::SEQUENCE_CANCELLED, dialogText, nullptr, nullptr);
        return;
    }
    if (loaded.error) {
        if (loaded.maintenanceHandled) {
            // The service client has handled the maintenance answer; the dialog must not stay
            // busy: the sequence ends here, the prompt back in the prompt editor.
            cancelRequest(dialogText);
            raise(Event::REQUEST_ABORTED, dialogText, loaded.error, nullptr);
            return;
        }
        handleError(eventData(dialogText, loaded.error, nullptr));
        return;
    }
    const auto llms = determineRoundtripLLMs(dialog);
    if (llms.empty()) {
        handleError(eventData(dialogText,
                              std::make_shared<AIApplicationError>(KaErrorReason::NO_LLMS_OF_TYPE),
                              nullptr));
        return;
    }
    const auto first = sequence->start(llms);
    raise(Event::SEQUENCE_STARTED, dialogText, nullptr, first);
    sendRequest(sequence, true);
}

std::vector<std::shared_ptr<LLM>>
AIDialogClient::determineRoundtripLLMs(const std::shared_ptr<AIDialog>& dialog) {
    auto llms = services.models().getLLMs(LLMType::DIALOG);
    if (llms.size() > kMaxModels)
        llms.resize(kMaxModels);
    std::vector<int> ids;
    for (const auto& llm : llms)
        ids.push_back(llm->id);
    const std::vector<int> remembered = dialog->getLLMsToUse();
    if (!remembered.empty() && remembered != ids)
        DocMessageUtil::getInstance().placePermanentInfoMessage(
            text("AI_DIALOG_CONFIG_CHANGED"), dialog->getDialogText(),
            DocMessagePlacement::SEPARATE_PARAGRAPH);
    if (remembered != ids)
        dialog->setLLMsToUse(ids);
    std::vector<std::shared_ptr<LLM>> out;
    for (int id : dialog->getLLMsToUse())
        if (auto llm = services.models().findLLM(id))
            out.push_back(llm);
    return out;
}

std::string AIDialogClient::buildRequest(const AIDialog& dialog, const LLM& llm,
                                         const kastr& requestUserPrompt) {
    Conversation conversation;
    if (const auto& original = dialog.getOriginal())
        conversation.addText(original, Conversation::interviewOriginSelector,
                             Conversation::personNameRangeModifier, 1, true);
    if (const auto& dialogText = dialog.getDialogText()) {
        // The rule of `AIDialog::isLLM` (a model recorded in an AI range of the dialog text),
        // with the names collected once instead of once per turn.
        std::set<kastr> llmNames;
        for (const auto& range : PassageRegistry::getMetaInfoRanges(dialogText.get()))
            if (auto info = std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo()))
                llmNames.insert(Converter::str2kastr(info->getName()));
        conversation.addText(dialogText,
                             Conversation::dialogOriginSelector([&llmNames](const kastr& name) {
                                 return llmNames.count(name) != 0;
                             }),
                             Conversation::personNameRangeModifier, std::nullopt, false);
    }
    if (!requestUserPrompt.empty())
        conversation.addContribution(
            {Conversation::OriginType::USER, dialog.getUserName(), requestUserPrompt + kParagraph});
    json_t* request = json_object();
    json_object_set_new(request, "dialogId", json_string(dialog.getDlgId().c_str()));
    json_object_set_new(request, "llmId", json_integer(llm.id));
    json_object_set_new(request, "conversation", conversation.toJson());
    std::string out = Converter::json2str(request);
    json_decref(request);
    return out;
}

void AIDialogClient::sendRequest(const std::shared_ptr<AIDialogSequence>& sequence,
                                 bool allowTermsRetry) {
    const std::shared_ptr<AIDialog> dialog = sequence->getDialog();
    const std::shared_ptr<Document> dialogText = dialog->getDialogText();
    const std::shared_ptr<LLM> llm = sequence->getActualLLM();
    const kastr prompt = sequence->getRequestUserPrompt();
    DocMessageUtil::getInstance().removeTemporaryMessage(dialogText);
    std::shared_ptr<Person> person;
    if (!prompt.empty())
        person = findOrCreateUserPerson(*dialog, dialogText);

    if (!llm || LLMFormat::isSuspended(*llm)) {
        appendUserPromptToDialog(dialogText, prompt, person);
        handleSuspendedLLM(sequence);
        return;
    }

    // The dialog is created at the service by the opening's worker when it has no id yet; the
    // id is written here, on the GUI thread, once the opening has ended.
    const bool needsId = dialog->getDlgId().empty();
    auto createdId = std::make_shared<std::optional<std::string>>();
    const auto open = aiclient::openStep(
        kLink, [needsId, createdId](const std::shared_ptr<KaWebSocketClient>& client) {
            if (needsId)
                *createdId = createDialogId(client);
        });
    const bool started = getStreamingClient().open(
        dialogText, open,
        [this, sequence, allowTermsRetry, person,
         createdId](AIStreamingClient::OpenOutcome outcome) {
            onOpened(sequence, allowTermsRetry, person, *createdId, outcome);
        });
    if (!started)
        abort(sequence, text("AI_ERROR_TECHNICAL_PROBLEMS"), nullptr);
}

void AIDialogClient::onOpened(const std::shared_ptr<AIDialogSequence>& sequence,
                              bool allowTermsRetry, const std::shared_ptr<Person>& person,
                              const std::optional<std::string>& createdId,
                              AIStreamingClient::OpenOutcome outcome) {
    const std::shared_ptr<AIDialog> dialog = sequence->getDialog();
    const auto found = sequences.find(dialog);
    if (found == sequences.end() || found->second != sequence)
        return;
    const std::shared_ptr<Document> dialogText = dialog->getDialogText();
    const std::shared_ptr<LLM> llm = sequence->getActualLLM();
    const kastr prompt = sequence->getRequestUserPrompt();
    using Outcome = AIStreamingClient::OpenOutcome;
    if (outcome == Outcome::DROPPED) {
        // The login ended while the connection opened: the sequence ends as a cancel does.
        cancelRequest(dialogText);
        raise(Event::SEQUENCE_CANCELLED, dialogText, nullptr, llm);
        return;
    }
    if (createdId && dialog->getDlgId().empty())
        dialog->setDlgId(*createdId);
    if (outcome == Outcome::FAILED)
        return; // reported as a streaming error already
    if (outcome == Outcome::TERMS_REFUSED) {
        const auto* entry = getStreamingClient().entryOf(dialogText);
        if (entry == nullptr || !entry->lastError)
            return;
        const KaRestError refusal = *entry->lastError;
        if (allowTermsRetry && refusal.getReasonStr() == u"KAE15") {
            const int answer =
                TermsConfirmation::get().confirmAGBFromError(refusal, true, false, false);
            if (answer == TermsConfirmation::ACCEPTED) {
                sendRequest(sequence, false);
                return;
            }
            cancelRequest(dialogText);
            raise(Event::REQUEST_ABORTED, dialogText, nullptr, llm);
            return;
        }
        handleError(eventData(dialogText, std::make_shared<KaRestError>(refusal), llm));
        return;
    }

    // Built before the user's turn is written, so the prompt occurs once, as the last
    // contribution.
    const std::string request = buildRequest(*dialog, *llm, prompt);
    appendUserPromptToDialog(dialogText, prompt, person);
    prepareLLMResponse(sequence);
    DocMessageUtil::getInstance().placeTemporaryStatusMessage(
        AIStatus::WAITING_FOR_RESPONSE, dialogText, DocMessagePlacement::APPEND_INLINE);
    getStreamingClient().send(dialogText, request, aiclient::openStep(kLink));
}

void AIDialogClient::prepareLLMResponse(const std::shared_ptr<AIDialogSequence>& sequence) {
    const std::shared_ptr<Document> dialogText = sequence->getDialog()->getDialogText();
    dialogHandler().addDialogSequence(dialogText, sequence);
    dialogHandler().prepareResponse(dialogText, sequence->getActualLLM());
}

void AIDialogClient::handleSuspendedLLM(const std::shared_ptr<AIDialogSequence>& sequence) {
    const std::shared_ptr<Document> dialogText = sequence->getDialog()->getDialogText();
    const std::shared_ptr<LLM> llm = sequence->getActualLLM();
    prepareLLMResponse(sequence);
    dialogHandler().forceCleanup(dialogText);
    dialogHandler().removeDialogSequence(dialogText);
    auto error = std::make_shared<AIApplicationError>(KaErrorReason::LLM_SUSPENDED);
    error->setMessage(llm ? aiclient::llmDoesNotAnswer(llm) : text("AI_ERROR_NO_LLM_ANSWERED"));
    handleError(eventData(dialogText, error, llm));
}

void AIDialogClient::appendUserPromptToDialog(const std::shared_ptr<Document>& document,
                                              const kastr& prompt,
                                              const std::shared_ptr<Person>& person) {
    if (prompt.empty())
        return;
    AIDialogStreamMessageHandler::ensureContributionStartsOnNewParagraph(document);
    const int marker = document->getContentLength();
    Command::fireAndForget(
        DocumentCommand::createInsertPlainTextCommand(document, marker, PERSON_STRING, {}));
    if (person) {
        CommandChain chain(document->getProject(), -1);
        PassageCommand::chainInsertPersonRange(chain, person, document, Range(marker, 1),
                                               MergeIntent{1, 1});
        chain.fire();
    }
    Command::fireAndForget(
        StylingCommand::createAddCommand(document, Range(marker, 1), STYLE_BOLD));
    Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(
        document, document->getContentLength(), prompt,
        DocumentUtils::getParagraphSeparators(prompt)));
    Command::fireAndForget(
        DocumentCommand::createInsertPlainLineBreakCommand(document, document->getContentLength()));
}

std::shared_ptr<Person>
AIDialogClient::findOrCreateUserPerson(const AIDialog& dialog,
                                       const std::shared_ptr<Document>& dialogText) {
    for (const auto& person : PersonRegistry::getPersons(dialogText.get()))
        if (person->getName() == dialog.getUserName())
            return person;
    Command::fireAndForget(PersonCommand::createNewPersonCommand(dialog.getUserName(), dialogText));
    return PersonRegistry::getRecent(dialogText->getProject());
}

void AIDialogClient::doOnBeginResponse(const AIEventData& data) {
    raise(Event::BEGIN_RESPONSE, data.document, nullptr, data.llm);
}

void AIDialogClient::doOnEndResponse(const AIEventData& data) {
    const auto sequence = sequenceOf(data.document);
    if (!sequence)
        return;
    if (const auto& answer = sequence->getAnswerRange())
        aiclient::layAIMetaInfo(*answer, sequence->getActualLLM());
    sequence->setAnyLLMSucceeded(true);
    raise(Event::END_RESPONSE, data.document, nullptr, sequence->getActualLLM());
    continueOrFinishSequence(sequence);
}

void AIDialogClient::onStreamingError(const AIEventData& data) {
    handleError(data);
}

void AIDialogClient::handleError(const AIEventData& data) {
    if (!data.document || !data.error)
        return;
    const auto sequence = sequenceOf(data.document);
    if (!sequence)
        return;
    const std::shared_ptr<LLM> actual = sequence->getActualLLM();
    // An error of an earlier request of the sequence.
    if (data.llm && actual && data.llm->id != actual->id)
        return;
    const std::shared_ptr<KaError>& error = data.error;
    KaErrorUtil::logError(u"AI Dialog", error);
    refreshLLMsIfRemoteSuspensionLikely(error);
    kastr message = error->toString();
    if (actual)
        message += u" by " + Converter::str2kastr(LLMFormat::toString(*actual));

    const KaErrorReason reason = error->getReason();
    const bool aiSocketError =
        (error->getTypeBits() & static_cast<std::uint64_t>(KaErrorType::AIWebSocketError)) != 0;
    switch (error->getType()) {
    case KaErrorType::AIApplicationError:
        if (reason == KaErrorReason::NO_LLMS_OF_TYPE)
            return abort(sequence, text("AI_ERROR_NO_MATCHING_LLM"), error);
        if (reason == KaErrorReason::LLM_SUSPENDED)
            return continueAfterFailure(sequence, error, message, true);
        break;
    case KaErrorType::RestError:
        if (const KaRestError* rest = aiclient::asRestError(error)) {
            if (KaErrorUtil::isMaintenanceError(*rest)) {
                if (services.unavailable)
                    services.unavailable(*rest, aiclient::retryAfterOf(*rest));
                else
                    StatusManager::getInstance().reportAIDialogUnavailable(
                        *rest, aiclient::retryAfterOf(*rest));
            }
        }
        return abort(sequence, error->getFormattedMessage(), error);
    case KaErrorType::WebSocketError:
        // The program ended the answer itself: what arrived stays, the next model answers.
        if (reason == KaErrorReason::ANSWER_TOO_LONG)
            return continueAfterFailure(sequence, error, text("AI_ANSWER_TOO_LONG"), false);
        if (reason == KaErrorReason::ANSWER_DEADLINE_PASSED)
            return continueAfterFailure(sequence, error, text("AI_ANSWER_DEADLINE_PASSED"), false);
        if (oneOf(reason, {KaErrorReason::WS_CONNECT_FAILED, KaErrorReason::WS_HOST_NOT_FOUND,
                           KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION,
                           KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION}))
            return abort(sequence, text("AI_ERROR_CHECK_INTERNET_CONNECTION"), error);
        if (actual && oneOf(reason, {KaErrorReason::WS_CLOSED_BY_ERROR, KaErrorReason::WS_TIMEOUT,
                                     KaErrorReason::RESPONSE_MALFORMED}))
            message = aiclient::llmDoesNotAnswer(actual);
        return continueAfterFailure(sequence, error, message, false);
    default:
        break;
    }
    if (aiSocketError) {
        if (oneOf(reason, {KaErrorReason::BAD_REQUEST, KaErrorReason::CONTEXT_LENGTH_EXCEEDED,
                           KaErrorReason::CONTENT_POLICY_VIOLATION,
                           KaErrorReason::CONTENT_GENERATION_CANCELLED,
                           KaErrorReason::RATE_LIMIT_EXCEEDED}))
            return abort(sequence, error->getFormattedMessage(), error);
        return continueAfterFailure(sequence, error, message, false);
    }
    abort(sequence, text("AI_ERROR_TECHNICAL_PROBLEMS"), error);
}

void AIDialogClient::abort(const std::shared_ptr<AIDialogSequence>& sequence, const kastr& message,
                           const std::shared_ptr<KaError>& error) {
    const std::shared_ptr<Document> dialogText = sequence->getDialog()->getDialogText();
    const std::shared_ptr<LLM> llm = sequence->getActualLLM();
    cancelRequest(dialogText);
    DocMessageUtil::getInstance().placeTemporaryErrorMessage(message, dialogText,
                                                             DocMessagePlacement::APPEND_INLINE);
    raise(Event::REQUEST_ABORTED, dialogText, error, llm);
}

void AIDialogClient::continueAfterFailure(const std::shared_ptr<AIDialogSequence>& sequence,
                                          const std::shared_ptr<KaError>& error, kastr message,
                                          bool suspended) {
    const std::shared_ptr<AIDialog> dialog = sequence->getDialog();
    const std::shared_ptr<Document> dialogText = dialog->getDialogText();
    const std::shared_ptr<LLM> actual = sequence->getActualLLM();
    keepPartialAnswer(*sequence);
    if (sequence->isAnyLLMSucceeded() || sequence->hasNextLLM()) {
        if (actual && suspended) {
            message = aiclient::llmDoesNotAnswer(actual);
        } else if (actual && (error->getTypeBits() &
                              static_cast<std::uint64_t>(KaErrorType::AIWebSocketError)) != 0) {
            const auto* socketError = dynamic_cast<const AIWebSocketError*>(error.get());
            const BrokerResponseCode code = socketError != nullptr
                                                ? socketError->getBrokerResponseCode()
                                                : BrokerResponseCode::UNKNOWN;
            if ((code == BrokerResponseCode::BROKER_ERROR &&
                 oneOf(error->getReason(),
                       {KaErrorReason::NOT_FOUND, KaErrorReason::NO_ACTIVE_KEY,
                        KaErrorReason::INCORRECT_API_KEY, KaErrorReason::ENGINE_OVERLOADED,
                        KaErrorReason::SERVER_ERROR, KaErrorReason::SERVICE_UNAVAILABLE})) ||
                code == BrokerResponseCode::API_ERROR)
                message = aiclient::llmDoesNotAnswer(actual);
        }
        DocMessageUtil::getInstance().placePermanentErrorMessage(
            message, dialogText, DocMessagePlacement::APPEND_INLINE);
    } else {
        cleanupContent(dialogText, sequence->getUserPromptOffset());
        restoreUserPrompt(*dialog);
        DocMessageUtil::getInstance().placeTemporaryErrorMessage(
            text("AI_ERROR_NO_LLM_ANSWERED"), dialogText, DocMessagePlacement::APPEND_INLINE);
    }
    continueOrFinishSequence(sequence);
}

void AIDialogClient::continueOrFinishSequence(const std::shared_ptr<AIDialogSequence>& sequence) {
    if (sequence->nextLLM()) {
        sendRequest(sequence, true);
        return;
    }
    const std::shared_ptr<Document> dialogText = sequence->getDialog()->getDialogText();
    unregister(sequence);
    raise(Event::REQUEST_FINISHED, dialogText, nullptr, sequence->getActualLLM());
}

void AIDialogClient::unregister(const std::shared_ptr<AIDialogSequence>& sequence) {
    const std::shared_ptr<AIDialog> dialog = sequence->getDialog();
    const auto listTask = listTasks.find(dialog);
    if (listTask != listTasks.end()) {
        // The model list's read stops; nothing it brings is used.
        tasks->cancel(listTask->second);
        listTasks.erase(listTask);
    }
    dialogHandler().removeDialogSequence(dialog->getDialogText());
    const auto found = sequences.find(dialog);
    if (found != sequences.end() && found->second == sequence)
        sequences.erase(found);
}

void AIDialogClient::cancelSequence(const std::shared_ptr<AIDialog>& dialog) {
    const auto found = sequences.find(dialog);
    if (found == sequences.end())
        return;
    const auto listTask = listTasks.find(dialog);
    if (listTask != listTasks.end()) {
        // The model list's read stops; nothing it brings is used.
        tasks->cancel(listTask->second);
        listTasks.erase(listTask);
    }
    const std::shared_ptr<LLM> llm = found->second->getActualLLM();
    const std::shared_ptr<Document> dialogText = dialog->getDialogText();
    cancelRequest(dialogText);
    raise(Event::SEQUENCE_CANCELLED, dialogText, nullptr, llm);
}

void AIDialogClient::doRequestCancelled(const std::shared_ptr<Document>& document) {
    const auto sequence = sequenceOf(document);
    if (!sequence)
        return;
    if (!dialogBeingDeleted) {
        if (keepPartialAnswer(*sequence)) {
            // What arrived of the answer stays, marked as the model's.
        } else if (sequence->isAnyLLMSucceeded()) {
            cleanupContent(document, sequence->getActualContributionStart());
        } else {
            cleanupContent(document, sequence->getUserPromptOffset());
            restoreUserPrompt(*sequence->getDialog());
        }
    }
    unregister(sequence);
}

bool AIDialogClient::keepPartialAnswer(AIDialogSequence& sequence) {
    const std::shared_ptr<AnswerRange>& answer = sequence.getAnswerRange();
    if (!answer || answer->isDeleted() || answer->getContentRange().getLength() <= 0)
        return false;
    aiclient::layAIMetaInfo(*answer, sequence.getActualLLM());
    // The dialog holds an answer now: a later failure removes nothing of it.
    sequence.setAnyLLMSucceeded(true);
    return true;
}

void AIDialogClient::cleanupContent(const std::shared_ptr<Document>& document, int position) {
    const int length = document->getContentLength();
    if (position < 0 || position >= length)
        return;
    Command::fireAndForget(
        DocumentCommand::createDeleteContentCommand(document, Range(position, length - position)));
}

void AIDialogClient::restoreUserPrompt(const AIDialog& dialog) {
    const auto& prompt = dialog.getUserPrompt();
    if (!prompt)
        return;
    const auto project = prompt->getProject();
    if (project && CommandRegistry::undoHasContext(project, UNDO_CONTEXT_AI_PROMPT_SENT))
        CommandRegistry::undo(project);
}

SlotResult AIDialogClient::onDialogBeforeDelete(AIDialogActionData data) {
    if (data.item && isDialogBusy(data.item)) {
        // The dialog's documents go with it: its request ends without touching them, without
        // undoing anything in the middle of the deletion, and without an event.
        dialogBeingDeleted = true;
        cancelRequest(data.item->getDialogText());
        dialogBeingDeleted = false;
    }
    return SlotResult::NEXT_SLOT;
}
