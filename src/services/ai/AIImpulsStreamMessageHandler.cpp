/*
 * Puts the model's name in front of an answer and then marks where the answer's own text begins.
 */
#include "services/ai/AIImpulsStreamMessageHandler.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Document.h"

void AIImpulsStreamMessageHandler::prepareResponse(const std::shared_ptr<Document>& document,
                                                   const std::shared_ptr<LLM>& llm) {
    DefaultStreamMessageHandler::prepareResponse(document, llm);
    MessageState* state = findState(document);
    // Leaves an answer alone that already has its label.
    if (state == nullptr || !state->range ||
        state->range->getContentStart() > state->range->getStart())
        return;
    const int position = state->range->getEnd();
    const kastr label = resolveLLMName(llm) + u": ";
    write(*state, DocumentCommand::createInsertPlainTextCommand(document, position, label, {}));
    // For the label "Alpha: " written at 10, the style covers 7 characters from 10 and the content
    // starts at 17.
    styleLabel(*state, Range(position, static_cast<int>(label.size())));
    state->range->markContentStart();
    lock(document, *state);
}
