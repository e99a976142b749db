#pragma once

#include "utils/kastr.h"

#include <deque>
#include <memory>
#include <vector>

class AIDialog;
class AnswerRange;
struct LLM;

/// One request sequence of an AI dialog: the user's prompt, the models still to ask, the model
/// of the current request and the range its answer takes in the dialog text (handed over by
/// the dialog stream handler; it follows the dialog text's edits). GUI thread; no locks.
class AIDialogSequence {
public:
    /// The user's turn begins at the dialog text's current length.
    AIDialogSequence(const std::shared_ptr<AIDialog>& dialog, const kastr& userPrompt);

    /// Takes the models and the first of them (`nextLLM`).
    std::shared_ptr<LLM> start(const std::vector<std::shared_ptr<LLM>>& llms);
    /// The next model, empty when none remains (then nothing changes). The first model's request
    /// carries the user's prompt, every later one none; both start positions are reset.
    std::shared_ptr<LLM> nextLLM();
    bool hasNextLLM() const { return !remaining.empty(); }

    const std::shared_ptr<LLM>& getActualLLM() const { return actual; }
    const std::shared_ptr<AIDialog>& getDialog() const { return dialog; }
    const kastr& getUserPrompt() const { return userPrompt; }
    const kastr& getRequestUserPrompt() const { return requestUserPrompt; }
    int getUserPromptOffset() const { return userPromptOffset; }
    /// The current request's answer; empty until its response is prepared or begins.
    const std::shared_ptr<AnswerRange>& getAnswerRange() const { return answer; }
    void setAnswerRange(const std::shared_ptr<AnswerRange>& range) { answer = range; }
    /// Where the current answer's contribution begins; -1 without one.
    int getActualContributionStart() const;
    /// Where the current answer's text begins, behind its speaker marker; -1 without one.
    int getActualResponseContentStart() const;
    bool isAnyLLMSucceeded() const { return anySucceeded; }
    void setAnyLLMSucceeded(bool succeeded) { anySucceeded = succeeded; }

private:
    std::shared_ptr<AIDialog> dialog;
    kastr userPrompt;
    kastr requestUserPrompt;
    std::deque<std::shared_ptr<LLM>> remaining;
    std::shared_ptr<LLM> actual;
    std::shared_ptr<AnswerRange> answer;
    int userPromptOffset = 0;
    bool anySucceeded = false;
};
