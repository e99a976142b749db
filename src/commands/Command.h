#pragma once

#include <memory>
#include <vector>

class HistoryShift;
class Project;

/// One change of project data (or of the editor caret, or of the text shortcuts) that can be
/// reversed: `doStuff` performs the change and returns a new command that reverses it.
///
/// Commands are owned by `std::unique_ptr` from their factory on. Three ways to run a command,
/// all on the GUI thread:
///  - `Command::execute(std::move(command))`: on the command stack of its project, with undo.
///    The stack takes the command and owns it and its inverse afterwards; the returned handle
///    stays valid until the outermost execution running at the time has ended (to bundle it,
///    for example). A command executed while another one executes (typically from its
///    `doStuff`) belongs to the undo step of that outer command.
///  - `fire`: performs the change outside undo; the command stays with the caller, the project
///    counts as changed until it is marked clean.
///  - `Command::fireAndForget(std::move(command))`: `fire`, then the command dies.
///
/// `doStuff` must be repeatable: redo executes the same object again after its inverse has run,
/// and each run must work from the current data and return a fresh inverse. Inverses are
/// executed at most once.
///
/// When `doStuff` throws, the stack is left as it was before the command started: nesting depth
/// and mode are restored, the changes of nested commands that completed are reversed, nothing
/// of the failed step is recorded, and an outermost command executed with undo is destroyed.
/// The exception reaches the caller.
class Command {
public:
    /// Group id of a command that forms an undo step of its own.
    static constexpr int SOLITARY = -1;

    virtual ~Command() = default;
    Command& operator=(const Command&) = delete;

    /// Runs the command on its project's stack with undo; the stack takes it. Returns the
    /// command, valid until the outermost execution running at the time has ended. Without a
    /// stack (no project, or a project the registry does not know) the change still happens,
    /// the command dies once it has run and the result is null.
    template <class T> static T* execute(std::unique_ptr<T> command) {
        T* handle = command.get();
        return executeOwned(std::unique_ptr<Command>(std::move(command))) ? handle : nullptr;
    }
    /// Runs the command outside undo and marks the project as changed; it stays with the caller.
    void fire();
    /// `fire`, then the command dies.
    static void fireAndForget(std::unique_ptr<Command> command);

    /// Makes `other` part of this command's undo group (see the group rules in the .cpp).
    /// A null `other` changes nothing.
    void bundleWith(Command* other);
    /// Executes `other` and then bundles it with this command; returns `other`'s handle (see
    /// `execute`). Null does nothing.
    Command* executeAndBundleWith(std::unique_ptr<Command> other);

    int getGroupId() const { return groupId_; }
    void setGroupId(int groupId) { groupId_ = groupId; }
    std::shared_ptr<Project> getProject() const { return project_; }
    void setProject(const std::shared_ptr<Project>& project) { project_ = project; }
    /// True once the first execution (by `execute` or `fire`) has completed.
    bool isExecuted() const { return executed_; }

    /// Performs the change and returns its inverse, newly made, on the same project; never
    /// null (a change that needs no inverse returns an `EmptyCommand`).
    virtual std::unique_ptr<Command> doStuff() = 0;
    /// For commands that keep undo and redo state of their own; the stack never calls these.
    virtual std::unique_ptr<Command> undoStuff() { return doStuff(); }
    virtual std::unique_ptr<Command> redoStuff() { return doStuff(); }

    /// Follows a change of a document's content made outside the undo history, so that a
    /// later run of this command (an inverse that undo runs, a command that redo runs again)
    /// acts where its text now stands: it moves the content positions it keeps with `shift`,
    /// the change as it reads when the command runs, also those of the commands it keeps for a
    /// later run, and passes `after` through its own content edit (see `HistoryShift`). False
    /// when it cannot follow: the stack then drops the history from this command's step on, so
    /// that no undo or redo acts on text it no longer describes. The default is false, for
    /// commands that cannot tell; those that keep no position of the changed document return
    /// true.
    virtual bool followOutsideChange(const HistoryShift& shift, HistoryShift& after);

    /// Keeps the commands that a `doStuff` executes directly while the capture lives (not those
    /// they execute in turn), so that a later run of the same command can execute the very same
    /// objects again with `replay` instead of making new ones: a redo then brings back the same
    /// passages and ranges as the first run. The stack still records each one's inverse as
    /// usual. Without a stack nothing is kept. Captures nest (the innermost one keeps); GUI
    /// thread only.
    class NestedCapture {
    public:
        NestedCapture();
        ~NestedCapture();
        NestedCapture(const NestedCapture&) = delete;
        NestedCapture& operator=(const NestedCapture&) = delete;
        /// The kept commands in the order they ran; the capture is empty afterwards.
        std::vector<std::unique_ptr<Command>> take();

    private:
        friend class Command;
        NestedCapture* outer_;
        int level_ = 0;
        std::vector<std::unique_ptr<Command>> commands_;
    };

protected:
    /// Executes each command again, in order, nested in the running command; they stay with
    /// the caller.
    static void replay(const std::vector<std::unique_ptr<Command>>& commands);
    /// `followOutsideChange` of each command, in the order they run; false when one fails.
    static bool followAll(const std::vector<std::unique_ptr<Command>>& commands,
                          const HistoryShift& shift, HistoryShift& after);

    /// Group SOLITARY, not executed, on the active project; concrete commands then set their
    /// project explicitly.
    Command();
    /// Copies group id, executed flag and project: for commands that keep a copy of themselves
    /// (or of a nested command) to execute again on redo.
    Command(const Command& other) = default;

private:
    friend class CommandStack;

    /// Hands the command to its project's stack and runs it; false when there is no stack (the
    /// command has then run and died).
    static bool executeOwned(std::unique_ptr<Command> command);
    /// Runs a command whose owner is settled: a new one the stack has taken, a redone one, an
    /// inverse that undo runs, or one without a stack.
    void run();

    int groupId_ = SOLITARY;
    bool executed_ = false;
    std::shared_ptr<Project> project_;
};

/// The command that changes nothing. Head of bundles and chains, the anchor the editor groups
/// its typing with, and the inverse of changes that have nothing to reverse.
class EmptyCommand : public Command {
public:
    explicit EmptyCommand(const std::shared_ptr<Project>& project);

    std::unique_ptr<Command> doStuff() override;
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }
};
