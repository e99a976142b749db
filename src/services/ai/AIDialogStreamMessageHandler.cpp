#include "services/ai/AIDialogStreamMessageHandler.h"

#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "services/ai/AIDialogSequence.h"
#include "services/ai/DocMessageUtil.h"
#include "utils/Markers.h"

#include <wx/log.h>

void AIDialogStreamMessageHandler::addDialogSequence(
    const std::shared_ptr<Document>& document, const std::shared_ptr<AIDialogSequence>& sequence) {
    dialogSequences[document] = sequence;
}

void AIDialogStreamMessageHandler::removeDialogSequence(const std::shared_ptr<Document>& document) {
    dialogSequences.erase(document);
}

AIDialogSequence*
AIDialogStreamMessageHandler::sequenceOf(const std::shared_ptr<Document>& document) const {
    const auto found = dialogSequences.find(document);
    return found == dialogSequences.end() ? nullptr : found->second.get();
}

kastr AIDialogStreamMessageHandler::resolveLLMName(
    const AIMessageParser::StreamControlMessage& message, const MessageState& state) const {
    if (!message.llmId)
        return u"Unknown";
    if (state.llm && state.llm->id == *message.llmId)
        return nameOf(state.llm);
    if (!state.llmLookedUp)
        if (auto llm = findLLM(*message.llmId))
            return nameOf(llm);
    wxLogError("Failed to find LLM for id %d", *message.llmId);
    return u"Unknown";
}

void AIDialogStreamMessageHandler::ensureContributionStartsOnNewParagraph(
    const std::shared_ptr<Document>& document) {
    const int length = document->getContentLength();
    if (length > 0 && !document->isParSign(length - 1))
        Command::fireAndForget(
            DocumentCommand::createInsertPlainLineBreakCommand(document, length));
}

void AIDialogStreamMessageHandler::ensureLLMPersonAndPrefix(
    const std::shared_ptr<Document>& document, const kastr& name) {
    if (std::dynamic_pointer_cast<Text>(document) == nullptr)
        return;
    std::shared_ptr<Person> person;
    for (const auto& candidate : PersonRegistry::getPersons(document.get())) {
        if (candidate->getName() == name) {
            person = candidate;
            break;
        }
    }
    if (!person) {
        Command::fireAndForget(PersonCommand::createNewPersonCommand(name, document));
        person = PersonRegistry::getRecent(document->getProject());
    }
    const int position = document->getContentLength();
    Command::fireAndForget(
        DocumentCommand::createInsertPlainTextCommand(document, position, PERSON_STRING, {}));
    CommandChain chain(document->getProject(), -1);
    PassageCommand::chainInsertPersonRange(chain, person, document, Range(position, 1),
                                           MergeIntent{1, 1});
    chain.fire();
    styleLabel(document, Range(position, document->getContentLength() - position));
}

void AIDialogStreamMessageHandler::prepareResponse(const std::shared_ptr<Document>& document,
                                                   const std::shared_ptr<LLM>& llm) {
    ensureContributionStartsOnNewParagraph(document);
    DefaultStreamMessageHandler::prepareResponse(document, llm);
    MessageState* state = findState(document);
    if (state == nullptr || state->responseStart < state->contentStart)
        return;
    AIDialogSequence* sequence = sequenceOf(document);
    if (sequence != nullptr)
        sequence->setActualContributionStart(state->responseStart);
    ensureLLMPersonAndPrefix(document, nameOf(llm));
    state->contentStart = document->getContentLength();
    if (sequence != nullptr)
        sequence->setActualResponseContentStart(state->contentStart);
    lock(document, state->responseStart);
}

void AIDialogStreamMessageHandler::handleBeginOfStream(
    const std::shared_ptr<Document>& document,
    const AIMessageParser::StreamControlMessage& message) {
    // The processing message the default handling placed is not kept for dialogs.
    DocMessageUtil::getInstance().removeTemporaryMessage(document);
    DefaultStreamMessageHandler::handleBeginOfStream(document, message);
    MessageState* state = findState(document);
    if (state == nullptr)
        return;
    if (state->responseStart >= state->contentStart && message.llmId) {
        ensureContributionStartsOnNewParagraph(document);
        ensureLLMPersonAndPrefix(document, resolveLLMName(message, *state));
        state->contentStart = document->getContentLength();
        lock(document, state->responseStart);
    }
    if (AIDialogSequence* sequence = sequenceOf(document)) {
        sequence->setActualContributionStart(state->responseStart);
        sequence->setActualResponseContentStart(state->contentStart);
    }
}

void AIDialogStreamMessageHandler::handleEndOfStream(const std::shared_ptr<Document>& document) {
    endAnswer(document, [&] {
        // The paragraph break closes the contribution (a held-back line feed is dropped).
        Command::fireAndForget(DocumentCommand::createInsertPlainLineBreakCommand(
            document, document->getContentLength()));
        dialogSequences.erase(document);
    });
}
