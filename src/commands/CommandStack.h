#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Command;
class CommandStack;
class HistoryShift;
class Project;

/// What a stack records (see `CommandStack::appendRedo`).
enum class ExecMode {
    NORMAL = 0,   ///< at rest: outermost commands join the history
    UNDO = 1,     ///< while `undo` runs: inverses returned meanwhile are dropped
    REDO = 2,     ///< while `redo` runs: the redone command stays where it is
    NO_STACK = 3, ///< while a fire runs: nothing joins the history
};

enum class CommandStackEventType {
    UNDO_CHANGED = 0,          ///< the undo list changed
    REDO_CHANGED = 1,          ///< the executed list (what redo can bring back) changed
    POSITION_CHANGED = 2,      ///< undo or redo moved the current position
    DEFAULT_STACK_CHANGED = 3, ///< application-level undo and redo now use this stack
};

/// The notice that stack observers receive; the registry deletes it after delivery.
class CommandStackEvent {
public:
    CommandStackEvent(std::shared_ptr<CommandStack> stack, CommandStackEventType type)
        : stack_(std::move(stack)), type_(type) {}

    /// The stack; empty when the stack was already gone when the event was made.
    std::shared_ptr<CommandStack> getCommandStack() const { return stack_; }
    CommandStackEventType getEventType() const { return type_; }
    /// The stack's project; empty without a stack.
    std::shared_ptr<Project> getProject() const;

private:
    std::shared_ptr<CommandStack> stack_;
    CommandStackEventType type_;
};

/// Receives stack events; subscribes at `CommandRegistry` and must deregister before it dies.
class CommandStackObserver {
public:
    virtual ~CommandStackObserver() = default;
    virtual void onCommandStackEvent(CommandStackEvent* event) = 0;
};

/// The undo history of one project: the inverses for undo (with their nesting depth), the
/// outermost commands executed for redo, the commands that die when the running execution ends,
/// the nesting depth of the execution in progress, the current undo context, and whether the
/// project has changes since it was last marked clean.
///
/// The stack owns every command in its lists. Commands reach it through `CommandRegistry`; only
/// `Command` and the bundles and chains call the recording operations. Every command that joins
/// the history is a step with an id of its own, counted up and never reused; the saved state is
/// the id of the step that was current when the stack was last marked clean (0: no step). GUI
/// thread only; no locks; re-entrant calls from observers and nested commands are the normal case.
class CommandStack {
public:
    /// A view of one undo-list entry: depth 0 marks the inverse of an outermost command, 1 and
    /// more the inverses of commands nested that deep. The stack owns the inverse.
    using UndoEntry = std::pair<int, Command*>;

    explicit CommandStack(const std::shared_ptr<Project>& project);
    ~CommandStack();
    CommandStack(const CommandStack&) = delete;
    CommandStack& operator=(const CommandStack&) = delete;

    std::shared_ptr<Project> getProject() const { return project_; }
    /// Stores the stack's own weak pointer, which its events carry (set right after creation).
    void setSelf(const std::weak_ptr<CommandStack>& self) { self_ = self; }

    bool canUndo() const { return !undoList_.empty(); }
    bool canRedo() const { return redoCount_ > 0; }

    /// Raises the nesting depth and returns it (0 for an outermost command).
    int requestId() { return ++idCounter_; }
    /// Lowers the nesting depth; when an outermost execution has ended (and no fire runs), the
    /// commands collected for deletion are deleted.
    void freeId();

    int getContext() const { return context_; }
    void setContext(int context) { context_ = context; }
    ExecMode getMode() const { return mode_; }
    void setMode(ExecMode mode) {
        if (mode == ExecMode::NO_STACK && mode_ != ExecMode::NO_STACK)
            fireAtRest_ = mode_ == ExecMode::NORMAL && idCounter_ == -1;
        mode_ = mode;
    }
    /// Whether a change of the project's data made now stays outside the history: a fire
    /// that started while the stack was at rest, or a change that no command makes. A fire
    /// inside a running command, undo or redo belongs to that step.
    bool changesOutsideHistory() const {
        return mode_ == ExecMode::NO_STACK ? fireAtRest_
                                           : mode_ == ExecMode::NORMAL && idCounter_ == -1;
    }

    /// Deletes the commands collected for deletion, newest first.
    void execToDelete();
    /// Deletes the commands collected for deletion after the first `keep` of them, newest first.
    /// A fire passes the count it found when it started: commands collected earlier belong to an
    /// execution that is still running and must live on.
    void cleanupNoStack(std::size_t keep);
    /// The number of commands collected for deletion (a fire notes it when it starts).
    std::size_t getToDeleteCount() const { return toDelete_.size(); }
    /// Takes a command out of the deletion list and keeps it until `cleanUp` or the stack's end
    /// (the head that a fired chain returns to its caller); only the commands collected from the
    /// `from`-th on are searched (a fire passes the count it found when it started).
    void retain(Command* command, std::size_t from = 0);

    /// Takes a new command that is about to run (see the table in the .cpp).
    void appendRedo(std::unique_ptr<Command> command);
    /// Records the inverse that a command's `doStuff` returned, or lets it die in the modes that
    /// keep none.
    void appendUndo(std::unique_ptr<Command> inverse);

    /// One undo step: the newest outermost command with everything nested in it, extended over
    /// the directly preceding outermost commands of the same group. Nothing with an empty list.
    void undo();
    /// One redo step: the oldest undone command and the following undone ones of its group.
    /// Nothing when nothing is undone.
    void redo();

    /// Typing joined into one undo step: when the two newest steps are text insertions of one
    /// undo group, the second right behind the first, each with nothing recorded but the
    /// inverses of the dependents' plain shifts (styles, the passages behind it, the passages
    /// it grew, timestamps), the first takes over the second: its text, and the ranges of its
    /// inverses, which then undo both at once. Undo, redo and the saved state stay as they
    /// were; the history keeps one step instead of two. Nothing when the stack is not at rest,
    /// something is undone, or the steps are anything else (a passage merged or split, a
    /// paragraph started, another passage grown); true when it joined them.
    bool joinTypedInsertion();

    /// The recorded commands follow a change of a document's content made outside the
    /// history (`changesOutsideHistory`), so that undo and redo act where the user's steps now
    /// stand: the inverses newest first (the order undo runs them), each undone step's command
    /// oldest first (the order redo runs them), the change passed through each command's own
    /// edit on the way. A step that cannot follow (`Command::followOutsideChange`) is dropped
    /// with every step undo would reach after it, or, undone, with every step redo would reach
    /// after it, together with the rest of its undo group, and a line is logged: an undo or
    /// redo never acts on text that it no longer describes.
    void followOutsideChange(const HistoryShift& shift);

    /// Whether the project has changes since the stack was last marked clean.
    bool isDirty() const;
    /// false: marks the current position as the clean one and clears the explicit mark; true:
    /// sets the explicit mark, which keeps the stack dirty until it is marked clean. Both pass
    /// the value on to the project.
    void setDirty(bool dirty);

    /// Whether the newest undo-list entry is the start marker of the given undo context (the
    /// last undo step was an operation bracketed with it).
    bool undoHasContext(int context) const;

    /// Forgets all undo and redo history and marks the stack clean.
    void cleanUp();

    // Inspection for the command layer and for tests; the lists are views, oldest first.
    std::vector<UndoEntry> getUndoList() const;
    std::vector<Command*> getExecutedList() const;
    std::size_t getUndoCount() const { return undoList_.size(); }
    int getRedoCount() const { return redoCount_; }
    int getDepth() const { return idCounter_; }
    /// The id of the current step (0: none), and the one that was current when the stack was
    /// last marked clean.
    std::uint64_t getCurrentStepId() const;
    std::uint64_t getCleanStepId() const { return cleanStep_; }

    /// Called by `Command::execute` when `doStuff` of an outermost command threw: reverses and
    /// drops the undo entries recorded since the undo list had `undoCount` entries, and takes
    /// `command` out of the history when it was added there for this run (it then dies).
    void discardFailedStep(std::size_t undoCount, Command* command);

private:
    struct Inverse {
        int depth;
        std::unique_ptr<Command> command;
    };
    struct Step {
        std::uint64_t id;
        std::unique_ptr<Command> command;
    };

    void reportDirty();
    void notify(CommandStackEventType type);

    std::shared_ptr<Project> project_;
    std::weak_ptr<CommandStack> self_;
    std::vector<Inverse> undoList_;
    std::vector<Step> executed_;
    std::vector<std::unique_ptr<Command>> toDelete_;
    std::vector<std::unique_ptr<Command>> retained_;
    ExecMode mode_ = ExecMode::NORMAL;
    std::uint64_t lastStepId_ = 0;
    std::uint64_t cleanStep_ = 0;
    int redoCount_ = 0;
    int idCounter_ = -1;
    int context_ = -1;
    bool dirty_ = false;
    bool fireAtRest_ = false;
};
