/*
 * Shapes a streamed answer into a contribution of a dialog text: paragraph break, speaker marker,
 * answer text, closing break. The marker is written by `prepareResponse` before data arrives or,
 * for an unprepared answer, by `handleBeginOfStream`. Both do so only while the answer's content
 * start has not moved past its start, which keeps the marker single. The map of sequences leads
 * from a document to the sequence that needs the answer's range, and the end of the stream removes
 * that entry.
 */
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
    // An id the state has already looked up in vain falls through to the error log and "Unknown"
    // without another search.
    if (!state.llmLookedUp)
        if (auto llm = findLLM(*message.llmId))
            return nameOf(llm);
    wxLogError("Failed to find LLM for id %d", *message.llmId);
    return u"Unknown";
}

void AIDialogStreamMessageHandler::ensureContributionStartsOnNewParagraph(
    const std::shared_ptr<Document>& document) {
    const int length = document->getContentLength();
    // With a length of 12 the character at index 11 decides; the length test keeps an empty
    // document from being asked for index -1.
    if (length > 0 && !document->isParSign(length - 1))
        Command::fireAndForget(
            DocumentCommand::createInsertPlainLineBreakCommand(document, length));
}

void AIDialogStreamMessageHandler::ensureLLMPersonAndPrefix(MessageState& state,
                                                            const kastr& name) const {
    const std::shared_ptr<Document> document = state.range->getDocument();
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
        // The new person is read back as the project's most recent one, so no other person may be
        // created between these two calls.
        Command::fireAndForget(PersonCommand::createNewPersonCommand(name, document));
        person = PersonRegistry::getRecent(document->getProject());
    }
    // Taken before the write, which moves the range's end: the person range and the label style
    // both start at the old end. If the end moves from 40 to 42, the style covers 2 characters
    // from 40.
    const int position = state.range->getEnd();
    write(state,
          DocumentCommand::createInsertPlainTextCommand(document, position, PERSON_STRING, {}));
    CommandChain chain(document->getProject(), -1);
    PassageCommand::chainInsertPersonRange(chain, person, document, Range(position, 1),
                                           MergeIntent{1, 1});
    chain.fire();
    styleLabel(state, Range(position, state.range->getEnd() - position));
}

void AIDialogStreamMessageHandler::prepareResponse(const std::shared_ptr<Document>& document,
                                                   const std::shared_ptr<LLM>& llm) {
    // The break comes first, so that the base class prepares the answer on a text that already
    // ends with a paragraph sign.
    ensureContributionStartsOnNewParagraph(document);
    DefaultStreamMessageHandler::prepareResponse(document, llm);
    MessageState* state = findState(document);
    // A content start behind the start means the marker is already there; a repeated call must not
    // add another.
    if (state == nullptr || !state->range ||
        state->range->getContentStart() > state->range->getStart())
        return;
    ensureLLMPersonAndPrefix(*state, nameOf(llm));
    // Moves the content start behind the marker, which separates the label from the answer and
    // makes the guard above hold from now on.
    state->range->markContentStart();
    if (AIDialogSequence* sequence = sequenceOf(document))
        sequence->setAnswerRange(state->range);
    lock(document, *state);
}

void AIDialogStreamMessageHandler::handleBeginOfStream(
    const std::shared_ptr<Document>& document,
    const AIMessageParser::StreamControlMessage& message) {
    // The processing message the default handling placed is not kept for dialogs.
    DocMessageUtil::getInstance().removeTemporaryMessage(document);
    DefaultStreamMessageHandler::handleBeginOfStream(document, message);
    MessageState* state = findState(document);
    if (state == nullptr || !state->range)
        return;
    // Only an answer without a marker gets one here, and only if the message names a model;
    // otherwise the range is handed over as it is.
    if (state->range->getContentStart() <= state->range->getStart() && message.llmId) {
        // The break goes before the answer: its range moves behind it.
        ensureContributionStartsOnNewParagraph(document);
        ensureLLMPersonAndPrefix(*state, resolveLLMName(message, *state));
        state->range->markContentStart();
        lock(document, *state);
    }
    if (AIDialogSequence* sequence = sequenceOf(document))
        sequence->setAnswerRange(state->range);
}

void AIDialogStreamMessageHandler::handleEndOfStream(const std::shared_ptr<Document>& document) {
    endAnswer(document, [&] {
        // The paragraph break closes the contribution (a held-back line feed is dropped); it
        // follows the answer and is no part of its range.
        if (MessageState* state = findState(document);
            state != nullptr && state->range && !state->range->isDeleted())
            Command::fireAndForget(DocumentCommand::createInsertPlainLineBreakCommand(
                document, state->range->getEnd()));
        // The registration lasts for one answer: a further answer reaches a sequence only after
        // another `addDialogSequence`.
        dialogSequences.erase(document);
    });
}
