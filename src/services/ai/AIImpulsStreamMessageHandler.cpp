#include "services/ai/AIImpulsStreamMessageHandler.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Document.h"

void AIImpulsStreamMessageHandler::prepareResponse(const std::shared_ptr<Document>& document,
                                                   const std::shared_ptr<LLM>& llm) {
    DefaultStreamMessageHandler::prepareResponse(document, llm);
    MessageState* state = findState(document);
    if (state == nullptr || state->responseStart < state->contentStart)
        return;
    const int position = document->getContentLength();
    const kastr label = resolveLLMName(llm) + u": ";
    Command::fireAndForget(
        DocumentCommand::createInsertPlainTextCommand(document, position, label, {}));
    styleLabel(document, Range(position, static_cast<int>(label.size())));
    state->contentStart = document->getContentLength();
    lock(document, state->responseStart);
}
