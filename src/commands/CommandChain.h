#pragma once

#include <functional>
#include <memory>
#include <vector>

class Command;
class Project;

/// Steps that create their commands only when the chain runs, in order, so that each step sees
/// the data as the earlier steps left it. Every command a step executes is grouped with the
/// chain's head, so the chain is one undo step; a chain with a context is bracketed by the
/// context markers. A chain built on an existing head continues that head's undo step.
///
/// Used by value; the commands it creates go to the stack as they run.
class CommandChain {
public:
    using Step = std::function<void(Command*)>;

    /// A chain with its own head (created when it runs) and an undo context (-1: none).
    CommandChain(const std::shared_ptr<Project>& project, int context);
    /// A chain that adds its commands to `head`'s undo step (no markers, the head is not run).
    explicit CommandChain(Command* head);

    /// A step that calls `make`; a command it returns is executed and grouped with the head,
    /// null contributes nothing.
    void add(std::function<std::unique_ptr<Command>()> make);
    /// A step that receives the head and executes and groups what it creates itself, as a rule
    /// with `Command::executeAndBundleWith` on the head.
    void addToBundle(Step step);
    /// A step that, when its turn comes, lets `fill` build a sub-chain on the same head and runs
    /// it at once: what `fill` adds runs at this place, before the later steps.
    void addDeferred(std::function<void(CommandChain&)> fill);

    /// Runs the chain as one undo step and returns the head (a handle, see `Command::execute`);
    /// null when the project has no stack (the changes still happen).
    Command* execute();
    /// Runs the chain outside undo and marks the project as changed. Returns the head, which
    /// stays readable until the project's history is cleaned up; null without a stack.
    Command* fire();

private:
    std::shared_ptr<Project> project_;
    int context_ = -1;
    Command* head_ = nullptr;
    bool givenHead_ = false;
    std::vector<Step> steps_;
};
