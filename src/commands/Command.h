#pragma once

#include <memory>

class Project;

/// One change of project data (or of the editor caret, or of the text shortcuts) that can be
/// reversed: `doStuff` performs the change and returns a new command that reverses it.
///
/// Three ways to run a command, all on the GUI thread:
///  - `execute`: on the command stack of its project, with undo. The stack owns the command and
///    its inverse afterwards; the caller may keep using the pointer until the outermost
///    execution running at the time has ended (to bundle it, for example) and never deletes it.
///    A command executed while another one executes (typically from its `doStuff`) belongs to
///    the undo step of that outer command.
///  - `fire`: performs the change outside undo; the command stays with the caller, the project
///    counts as changed until it is marked clean.
///  - `fireAndForget`: `fire`, then deletes the command.
///
/// `doStuff` must be repeatable: redo executes the same object again after its inverse has run,
/// and each run must work from the current data and return a fresh inverse. Inverses are
/// executed at most once.
///
/// When `doStuff` throws, the stack is left as it was before the command started: nesting depth
/// and mode are restored, the changes of nested commands that completed are reversed, nothing
/// of the failed step is recorded, and an outermost command executed with undo is deleted. The
/// exception reaches the caller.
class Command {
public:
    /// Group id of a command that forms an undo step of its own.
    static constexpr int SOLITARY = -1;

    virtual ~Command() = default;
    Command& operator=(const Command&) = delete;

    /// Runs the command on its project's stack with undo.
    void execute();
    /// Runs the command outside undo and marks the project as changed.
    void fire();
    /// `fire`, then deletes the command; the pointer must not be used afterwards.
    void fireAndForget();

    /// Makes `other` part of this command's undo group (see the group rules in the .cpp).
    /// A null `other` changes nothing.
    void bundleWith(Command* other);
    /// Executes `other` and then bundles it with this command; null does nothing.
    void executeAndBundleWith(Command* other);

    int getGroupId() const { return groupId_; }
    void setGroupId(int groupId) { groupId_ = groupId; }
    std::shared_ptr<Project> getProject() const { return project_; }
    void setProject(const std::shared_ptr<Project>& project) { project_ = project; }
    /// True once the first execution (by `execute` or `fire`) has completed.
    bool isExecuted() const { return executed_; }

    /// Performs the change and returns its inverse, newly allocated, on the same project; never
    /// null (a change that needs no inverse returns an `EmptyCommand`).
    virtual Command* doStuff() = 0;
    /// For commands that keep undo and redo state of their own; the stack never calls these.
    virtual Command* undoStuff() { return doStuff(); }
    virtual Command* redoStuff() { return doStuff(); }

protected:
    /// Group SOLITARY, not executed, on the active project; concrete commands then set their
    /// project explicitly.
    Command();
    /// Copies group id, executed flag and project: for commands that keep a copy of themselves
    /// (or of a nested command) to execute again on redo.
    Command(const Command& other) = default;

private:
    friend class CommandStack;

    int groupId_ = SOLITARY;
    bool executed_ = false;
    std::shared_ptr<Project> project_;
};

/// The command that changes nothing. Head of bundles and chains, the anchor the editor groups
/// its typing with, and the inverse of changes that have nothing to reverse.
class EmptyCommand : public Command {
public:
    explicit EmptyCommand(const std::shared_ptr<Project>& project);

    Command* doStuff() override;
};
