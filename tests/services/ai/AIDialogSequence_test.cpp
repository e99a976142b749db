/*
 * Walks a sequence through a list of models on one dialog and checks that the user's prompt goes
 * with the first model alone. start() takes the first model and releases the prompt; a successful
 * nextLLM() moves on, empties the prompt and drops the answer range, which the caller then sets
 * anew. Past the last model the call changes nothing.
 */
#include "services/ai/AIDialogSequence.h"

#include "commands/DocumentCommand.h"
#include "commands/DocumentTestSupport.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/MetaInfo.h"
#include "data/Text.h"
#include "services/ai/AnswerRange.h"

#include <gtest/gtest.h>

namespace {

class AIDialogSequenceTest : public cmdtest::DocumentFixture {};

TEST_F(AIDialogSequenceTest, ThreeModelsAreAskedInOrderAndOnlyTheFirstCarriesThePrompt) {
    auto dialog = AIDialogRegistry::create(u"D", project, -1, false);
    Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(dialog->getDialogText(), 0,
                                                                         u"Earlier turns", {}));
    AIDialogSequence sequence(dialog, u"Why?");
    // The offset equals the length of the text already in the dialog: "Earlier turns" has 13
    // characters.
    EXPECT_EQ(sequence.getUserPromptOffset(), 13);
    EXPECT_EQ(sequence.getRequestUserPrompt(), u"");

    auto a = std::make_shared<LLM>(LLM{1, "A", "a", "1", "0.10"});
    auto b = std::make_shared<LLM>(LLM{2, "B", "b", "1", "0.20"});
    auto c = std::make_shared<LLM>(LLM{3, "C", "c", "1", "0.30"});
    EXPECT_EQ(sequence.start({a, b, c}), a);
    EXPECT_EQ(sequence.getRequestUserPrompt(), u"Why?");
    auto answer = std::make_shared<AnswerRange>(dialog->getDialogText(), 13);
    sequence.setAnswerRange(answer);
    EXPECT_EQ(sequence.getActualContributionStart(), 13);

    EXPECT_EQ(sequence.nextLLM(), b);
    EXPECT_EQ(sequence.getRequestUserPrompt(), u"");
    // Moving on dropped the first model's range, so both positions fall back to -1 until a new
    // range is set.
    EXPECT_EQ(sequence.getActualContributionStart(), -1);
    EXPECT_EQ(sequence.getActualResponseContentStart(), -1);
    EXPECT_TRUE(sequence.hasNextLLM());
    EXPECT_EQ(sequence.nextLLM(), c);
    EXPECT_EQ(sequence.getRequestUserPrompt(), u"");
    EXPECT_FALSE(sequence.hasNextLLM());
    // Set again so that the failing nextLLM() below has a range it could wrongly drop.
    sequence.setAnswerRange(answer);
    EXPECT_EQ(sequence.nextLLM(), nullptr);
    EXPECT_EQ(sequence.getActualLLM(), c);
    EXPECT_EQ(sequence.getAnswerRange(), answer); // nothing changed
    EXPECT_FALSE(sequence.isAnyLLMSucceeded());
}

TEST_F(AIDialogSequenceTest, StartingWithNoModelsTakesNone) {
    auto dialog = AIDialogRegistry::create(u"D", project, -1, false);
    AIDialogSequence sequence(dialog, u"Why?");
    EXPECT_EQ(sequence.start({}), nullptr);
    // Without a first model the prompt is not released.
    EXPECT_EQ(sequence.getRequestUserPrompt(), u"");
    EXPECT_FALSE(sequence.getActualLLM());
}

} // namespace
