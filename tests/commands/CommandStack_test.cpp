#include "CommandTestSupport.h"

#include "data/ProjectMutator.h"

using namespace cmdtest;

namespace {

using Step = CommandStack::UndoEntry;

std::vector<int> depths(const CommandStack& stack) {
    std::vector<int> out;
    for (const Step& entry : stack.getUndoList())
        out.push_back(entry.first);
    return out;
}

class CommandStackTest : public CommandFixture {};

TEST_F(CommandStackTest, EmptyCommandMakesOneStepThatChangesNothing) {
    auto* empty = Command::execute(std::make_unique<EmptyCommand>(project));
    EXPECT_TRUE(empty->isExecuted());
    EXPECT_EQ(commandEvents.types(),
              (std::vector{CommandEventType::BEFORE_EXECUTE, CommandEventType::AFTER_EXECUTE}));
    EXPECT_EQ(depths(*stack()), std::vector{0});
    CommandRegistry::undo(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_TRUE(CommandRegistry::canRedo(project));
}

TEST_F(CommandStackTest, OneUndoStepIsOneOutermostCommandWithItsNestedOnes) {
    Command::execute(pushNesting(1, 10));
    PushValue* b = Command::execute(pushNesting(2, 20));
    Command::execute(pushNesting(3, 30));
    EXPECT_EQ(data, (Data{1, 10, 2, 20, 3, 30}));
    // Nested inverses are recorded before their outer command's inverse.
    EXPECT_EQ(depths(*stack()), (std::vector{1, 0, 1, 0, 1, 0}));
    // One event pair per outermost command, whatever it nests.
    EXPECT_EQ(commandEvents.events.size(), 6u);

    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{1, 10, 2, 20}));
    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{1, 10}));

    ASSERT_EQ(b->inverses.size(), 1u);
    EXPECT_FALSE(isAlive(b->inverses[0])); // undo ran it and deleted it
    commandEvents.events.clear();
    CommandRegistry::redo(project);
    EXPECT_EQ(data, (Data{1, 10, 2, 20}));
    EXPECT_EQ(b->runs, 2); // the same object ran again, with a fresh inverse
    ASSERT_EQ(b->inverses.size(), 2u);
    EXPECT_TRUE(isAlive(b->inverses[1]));
    EXPECT_EQ(stack()->getUndoList().back().second, b->inverses[1]);
    ASSERT_FALSE(commandEvents.events.empty());
    EXPECT_EQ(commandEvents.events.back().type, CommandEventType::REDONE);
    EXPECT_EQ(commandEvents.events.back().command, b);
    EXPECT_EQ(stack()->getRedoCount(), 1);
}

TEST_F(CommandStackTest, GroupedCommandsUndoAndRedoTogether) {
    PushValue* a = Command::execute(push(1));
    PushValue* b = Command::execute(push(2));
    a->bundleWith(b);
    Command::execute(push(3));

    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{1, 2}));
    CommandRegistry::undo(project);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(CommandRegistry::canUndo(project));

    CommandRegistry::redo(project);
    EXPECT_EQ(data, (Data{1, 2}));
    CommandRegistry::redo(project);
    EXPECT_EQ(data, (Data{1, 2, 3}));
    EXPECT_FALSE(CommandRegistry::canRedo(project));
}

TEST_F(CommandStackTest, ExecutingAfterUndoDiscardsTheRedoList) {
    PushValue* a = Command::execute(push(1));
    PushValue* b = Command::execute(push(2));
    PushValue* c = Command::execute(push(3));
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    stackEvents.types.clear();

    Command::execute(push(4));
    EXPECT_FALSE(isAlive(b));
    EXPECT_FALSE(isAlive(c));
    EXPECT_TRUE(isAlive(a));
    EXPECT_EQ(stackEvents.count(CommandStackEventType::REDO_CHANGED), 3);
    EXPECT_FALSE(CommandRegistry::canRedo(project));
    EXPECT_EQ(data, (Data{1, 4}));
}

TEST_F(CommandStackTest, UndoAndRedoOnEmptyListsSendNothing) {
    CommandRegistry::undo(project);
    CommandRegistry::redo(project);
    EXPECT_TRUE(commandEvents.events.empty());
    EXPECT_TRUE(stackEvents.types.empty());
}

TEST_F(CommandStackTest, DirtyFollowsThePositionOfTheSavedState) {
    auto dirty = [&] {
        EXPECT_EQ(stack()->isDirty(), project->isDirty()) << "project flag out of step";
        return project->isDirty();
    };
    CommandRegistry::setDirty(project, false); // save
    EXPECT_FALSE(dirty());
    Command::execute(push(1));
    EXPECT_TRUE(dirty());
    CommandRegistry::undo(project);
    EXPECT_FALSE(dirty());
    CommandRegistry::redo(project);
    EXPECT_TRUE(dirty());
    CommandRegistry::setDirty(project, false); // save
    EXPECT_FALSE(dirty());
    CommandRegistry::undo(project);
    EXPECT_TRUE(dirty());
}

TEST_F(CommandStackTest, CleanWithEverythingUndoneIsCleanAgainAfterExecuteAndUndo) {
    Command::execute(push(1));
    CommandRegistry::undo(project);
    CommandRegistry::setDirty(project, false);
    Command::execute(push(2));
    EXPECT_TRUE(project->isDirty());
    CommandRegistry::undo(project);
    EXPECT_FALSE(project->isDirty());
}

TEST_F(CommandStackTest, ExplicitDirtyStaysUntilMarkedClean) {
    Command::execute(push(1));
    CommandRegistry::setDirty(project, false);
    CommandRegistry::setDirty(project, true);
    CommandRegistry::undo(project);
    CommandRegistry::redo(project);
    EXPECT_TRUE(project->isDirty());
    // No position, not even the empty one, is the saved state any more.
    while (CommandRegistry::canUndo(project))
        CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());
    CommandRegistry::setDirty(project, false);
    EXPECT_FALSE(project->isDirty());
}

// Every recorded step has an id of its own, counted up and never reused: the saved state is
// found again by undo, and once a new command has discarded it no position is ever clean again,
// however the allocator reuses the memory of the discarded commands.
TEST_F(CommandStackTest, SavedStateIsAStepIdThatNoNewCommandTakes) {
    Command::execute(push(1));
    const std::uint64_t first = stack()->getCurrentStepId();
    Command::execute(push(2));
    const std::uint64_t saved = stack()->getCurrentStepId();
    EXPECT_GT(saved, first);
    CommandRegistry::setDirty(project, false);
    EXPECT_EQ(stack()->getCleanStepId(), saved);
    CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());
    CommandRegistry::redo(project); // back to the saved step
    EXPECT_FALSE(project->isDirty());
    CommandRegistry::undo(project);

    Command::execute(push(3)); // discards the saved state
    EXPECT_TRUE(project->isDirty());
    std::vector<std::uint64_t> ids{stack()->getCurrentStepId()};
    for (int i = 4; i < 40; ++i) {
        // New commands are made and destroyed around each step, so freed memory comes back.
        Command::execute(push(i));
        ids.push_back(stack()->getCurrentStepId());
        EXPECT_TRUE(project->isDirty()) << i;
        CommandRegistry::undo(project);
        EXPECT_TRUE(project->isDirty()) << i;
    }
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_GT(ids[i], ids[i - 1]);
    EXPECT_GT(ids.front(), saved);
    CommandRegistry::redo(project);
    EXPECT_TRUE(project->isDirty());
    // No position, not even the empty one, is the saved state any more.
    while (CommandRegistry::canUndo(project)) {
        CommandRegistry::undo(project);
        EXPECT_TRUE(project->isDirty());
    }
    while (CommandRegistry::canRedo(project)) {
        CommandRegistry::redo(project);
        EXPECT_TRUE(project->isDirty());
    }
    CommandRegistry::setDirty(project, false);
    EXPECT_FALSE(project->isDirty());
}

// A fired change has no undo entry; later execute, undo and redo must not make the project
// look saved.
TEST_F(CommandStackTest, FiredChangeKeepsTheProjectDirtyUntilMarkedClean) {
    CommandRegistry::setDirty(project, false);
    std::unique_ptr<PushValue> fired = push(7);
    fired->fire();
    EXPECT_TRUE(project->isDirty());
    Command::execute(push(1));
    CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());
    CommandRegistry::redo(project);
    CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());
    EXPECT_EQ(data, Data{7});
    CommandRegistry::setDirty(project, false);
    EXPECT_FALSE(project->isDirty());
    EXPECT_TRUE(isAlive(fired.get())); // a fired command stays with its caller
}

TEST_F(CommandStackTest, FireRecordsNothingAndDeletesItsNestedCommands) {
    Command* nested = nullptr;
    std::unique_ptr<PushValue> fired = push(1);
    fired->nested = [&] { nested = Command::execute(push(2)); };
    fired->fire();
    EXPECT_EQ(data, (Data{1, 2}));
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_FALSE(isAlive(nested));
    EXPECT_TRUE(fired->isExecuted());
    EXPECT_TRUE(project->isDirty());
    // No events for the fired command itself.
    EXPECT_TRUE(commandEvents.events.empty());

    std::unique_ptr<PushValue> forgottenOwned = push(3);
    PushValue* forgotten = forgottenOwned.get();
    Command::fireAndForget(std::move(forgottenOwned));
    EXPECT_FALSE(isAlive(forgotten));
    EXPECT_EQ(data, (Data{1, 2, 3}));
    EXPECT_TRUE(isAlive(fired.get()));
}

// A nested command fires a change that nests a command of its own. Cleaning up after the fire
// must delete only what the fire collected: the nested command that fired is still running.
TEST_F(CommandStackTest, FireInsideAnExecutionDeletesOnlyWhatTheFireCollected) {
    Command* firedNested = nullptr;
    Command* running = nullptr;
    std::unique_ptr<PushValue> outer = push(1);
    outer->nested = [&] {
        std::unique_ptr<PushValue> innerOwned = push(2);
        running = innerOwned.get();
        innerOwned->nested = [&] {
            std::unique_ptr<PushValue> fired = push(3);
            fired->nested = [&] { firedNested = Command::execute(push(4)); };
            Command::fireAndForget(std::move(fired));
            EXPECT_TRUE(isAlive(running)) << "the running nested command was deleted";
            EXPECT_FALSE(isAlive(firedNested));
        };
        PushValue* inner = Command::execute(std::move(innerOwned));
        inner->getGroupId(); // the outer command still uses its nested command
    };
    Command::execute(std::move(outer));
    EXPECT_EQ(data, (Data{1, 2, 3, 4}));
    EXPECT_FALSE(isAlive(running)); // gone when the outermost execution ended
    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{3, 4})); // the fired change is not undone
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
}

TEST_F(CommandStackTest, FailedCommandLeavesTheStackAsBeforeAndReachesTheCaller) {
    Command::execute(push(1));
    const auto undoBefore = stack()->getUndoList();
    const auto executedBefore = stack()->getExecutedList();

    std::unique_ptr<PushValue> failingOwned = pushNesting(2, 20);
    PushValue* failing = failingOwned.get();
    failing->fail = true;
    EXPECT_THROW(Command::execute(std::move(failingOwned)), std::runtime_error);

    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getUndoList(), undoBefore);
    EXPECT_EQ(stack()->getExecutedList(), executedBefore);
    // The nested change was reversed; the failing command's own change is its business.
    EXPECT_EQ(data, (Data{1, 2}));
    EXPECT_FALSE(isAlive(failing));

    // Later commands are outermost again, and one undo is one step.
    Command::execute(push(3));
    EXPECT_EQ(stack()->getUndoList().back().first, 0);
    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{1, 2}));
}

TEST_F(CommandStackTest, FailureInsideAFireRestoresModeAndDepth) {
    std::unique_ptr<PushValue> failing = push(1);
    failing->fail = true;
    EXPECT_THROW(failing->fire(), std::runtime_error);
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_TRUE(project->isDirty());
}

TEST_F(CommandStackTest, FailedUndoKeepsTheStepForAnotherTry) {
    PushValue* command = Command::execute(push(1));
    auto* inverse = static_cast<PopValue*>(command->inverses.back());
    inverse->fail = true;
    EXPECT_THROW(CommandRegistry::undo(project), std::runtime_error);
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_EQ(stack()->getRedoCount(), 0);
    EXPECT_TRUE(CommandRegistry::canUndo(project));
}

TEST_F(CommandStackTest, CleanUpForgetsTheHistory) {
    Command::execute(push(1));
    Command::execute(push(2));
    CommandRegistry::undo(project);
    stackEvents.types.clear();
    CommandRegistry::cleanUp(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_FALSE(CommandRegistry::canRedo(project));
    EXPECT_FALSE(project->isDirty());
    EXPECT_EQ(stackEvents.types, (std::vector{CommandStackEventType::UNDO_CHANGED,
                                              CommandStackEventType::REDO_CHANGED}));
}

} // namespace
