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
    auto* empty = new EmptyCommand(project);
    empty->execute();
    EXPECT_TRUE(empty->isExecuted());
    EXPECT_EQ(commandEvents.types(),
              (std::vector{CommandEventType::BEFORE_EXECUTE, CommandEventType::AFTER_EXECUTE}));
    EXPECT_EQ(depths(*stack()), std::vector{0});
    CommandRegistry::undo(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_TRUE(CommandRegistry::canRedo(project));
}

TEST_F(CommandStackTest, OneUndoStepIsOneOutermostCommandWithItsNestedOnes) {
    PushValue* a = pushNesting(1, 10);
    PushValue* b = pushNesting(2, 20);
    PushValue* c = pushNesting(3, 30);
    for (PushValue* command : {a, b, c})
        command->execute();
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
    PushValue* a = push(1);
    PushValue* b = push(2);
    PushValue* c = push(3);
    a->execute();
    b->execute();
    a->bundleWith(b);
    c->execute();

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
    PushValue* a = push(1);
    PushValue* b = push(2);
    PushValue* c = push(3);
    for (PushValue* command : {a, b, c})
        command->execute();
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    stackEvents.types.clear();

    push(4)->execute();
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
    push(1)->execute();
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
    push(1)->execute();
    CommandRegistry::undo(project);
    CommandRegistry::setDirty(project, false);
    push(2)->execute();
    EXPECT_TRUE(project->isDirty());
    CommandRegistry::undo(project);
    EXPECT_FALSE(project->isDirty());
}

TEST_F(CommandStackTest, ExplicitDirtyStaysUntilMarkedClean) {
    push(1)->execute();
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

// The saved state was the command that a new execution discards; a later command at the freed
// address must not make the project look saved.
TEST_F(CommandStackTest, DiscardedSavedStateKeepsTheProjectDirty) {
    push(1)->execute();
    Command* saved = new RecycledPush(data, 2, project);
    const void* savedAddress = saved;
    saved->execute();
    CommandRegistry::setDirty(project, false);
    CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());

    push(3)->execute(); // discards the saved state
    EXPECT_TRUE(project->isDirty());
    Command* reused = new RecycledPush(data, 4, project);
    ASSERT_EQ(static_cast<const void*>(reused), savedAddress);
    reused->execute();
    EXPECT_TRUE(project->isDirty());
    EXPECT_TRUE(stack()->isDirty());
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

// A fired change has no undo entry; later execute, undo and redo must not make the project
// look saved.
TEST_F(CommandStackTest, FiredChangeKeepsTheProjectDirtyUntilMarkedClean) {
    CommandRegistry::setDirty(project, false);
    PushValue* fired = push(7);
    fired->fire();
    EXPECT_TRUE(project->isDirty());
    push(1)->execute();
    CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());
    CommandRegistry::redo(project);
    CommandRegistry::undo(project);
    EXPECT_TRUE(project->isDirty());
    EXPECT_EQ(data, Data{7});
    CommandRegistry::setDirty(project, false);
    EXPECT_FALSE(project->isDirty());
    delete fired; // a fired command stays with its caller
}

TEST_F(CommandStackTest, FireRecordsNothingAndDeletesItsNestedCommands) {
    Command* nested = nullptr;
    PushValue* fired = push(1);
    fired->nested = [&] {
        nested = push(2);
        nested->execute();
    };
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

    PushValue* forgotten = push(3);
    forgotten->fireAndForget();
    EXPECT_FALSE(isAlive(forgotten));
    EXPECT_EQ(data, (Data{1, 2, 3}));
    delete fired;
}

// A nested command fires a change that nests a command of its own. Cleaning up after the fire
// must delete only what the fire collected: the nested command that fired is still running.
TEST_F(CommandStackTest, FireInsideAnExecutionDeletesOnlyWhatTheFireCollected) {
    Command* firedNested = nullptr;
    Command* running = nullptr;
    PushValue* outer = push(1);
    outer->nested = [&] {
        PushValue* inner = push(2);
        running = inner;
        inner->nested = [&] {
            PushValue* fired = push(3);
            fired->nested = [&] {
                firedNested = push(4);
                firedNested->execute();
            };
            fired->fireAndForget();
            EXPECT_TRUE(isAlive(running)) << "the running nested command was deleted";
            EXPECT_FALSE(isAlive(firedNested));
        };
        inner->execute();
        inner->getGroupId(); // the outer command still uses its nested command
    };
    outer->execute();
    EXPECT_EQ(data, (Data{1, 2, 3, 4}));
    EXPECT_FALSE(isAlive(running)); // gone when the outermost execution ended
    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{3, 4})); // the fired change is not undone
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
}

TEST_F(CommandStackTest, FailedCommandLeavesTheStackAsBeforeAndReachesTheCaller) {
    push(1)->execute();
    const auto undoBefore = stack()->getUndoList();
    const auto executedBefore = stack()->getExecutedList();

    PushValue* failing = pushNesting(2, 20);
    failing->fail = true;
    EXPECT_THROW(failing->execute(), std::runtime_error);

    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getUndoList(), undoBefore);
    EXPECT_EQ(stack()->getExecutedList(), executedBefore);
    // The nested change was reversed; the failing command's own change is its business.
    EXPECT_EQ(data, (Data{1, 2}));
    EXPECT_FALSE(isAlive(failing));

    // Later commands are outermost again, and one undo is one step.
    push(3)->execute();
    EXPECT_EQ(stack()->getUndoList().back().first, 0);
    CommandRegistry::undo(project);
    EXPECT_EQ(data, (Data{1, 2}));
}

TEST_F(CommandStackTest, FailureInsideAFireRestoresModeAndDepth) {
    PushValue* failing = push(1);
    failing->fail = true;
    EXPECT_THROW(failing->fire(), std::runtime_error);
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_TRUE(project->isDirty());
    delete failing;
}

TEST_F(CommandStackTest, FailedUndoKeepsTheStepForAnotherTry) {
    PushValue* command = push(1);
    command->execute();
    auto* inverse = static_cast<PopValue*>(command->inverses.back());
    inverse->fail = true;
    EXPECT_THROW(CommandRegistry::undo(project), std::runtime_error);
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_EQ(stack()->getDepth(), -1);
    EXPECT_EQ(stack()->getRedoCount(), 0);
    EXPECT_TRUE(CommandRegistry::canUndo(project));
}

TEST_F(CommandStackTest, CleanUpForgetsTheHistory) {
    push(1)->execute();
    push(2)->execute();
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
