/*
 * Hands out the models of one prompt front to back and forgets the previous answer's range at each
 * step.
 */
#include "services/ai/AIDialogSequence.h"

#include "data/AIDialog.h"
#include "data/Text.h"
#include "services/ai/AnswerRange.h"

AIDialogSequence::AIDialogSequence(const std::shared_ptr<AIDialog>& aiDialog, const kastr& prompt)
    : dialog(aiDialog), userPrompt(prompt) {
    if (dialog && dialog->getDialogText())
        userPromptOffset = dialog->getDialogText()->getContentLength();
}

std::shared_ptr<LLM> AIDialogSequence::start(const std::vector<std::shared_ptr<LLM>>& llms) {
    remaining.assign(llms.begin(), llms.end());
    return nextLLM();
}

std::shared_ptr<LLM> AIDialogSequence::nextLLM() {
    if (remaining.empty())
        return nullptr;
    answer.reset();
    // `actual` is empty only before the first model, so this test must precede the assignment
    // below: with models A and B, A's request carries the prompt and B's an empty one.
    requestUserPrompt = actual ? kastr() : userPrompt;
    actual = remaining.front();
    remaining.pop_front();
    return actual;
}

int AIDialogSequence::getActualContributionStart() const {
    return answer ? answer->getStart() : -1;
}

int AIDialogSequence::getActualResponseContentStart() const {
    return answer ? answer->getContentStart() : -1;
}
