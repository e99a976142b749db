#include "commands/Command.h"

#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"

#include <iostream>
#include <vector>

namespace {

void sendCommandEvent(Command* command, CommandEventType type, int context) {
    CommandRegistry::notifyAndTakeOwnership(new CommandEvent(command, type, context));
}

// Commands run without a stack are kept as a stack keeps nested commands: until the outermost
// of them has ended, so that handles of nested ones stay valid meanwhile. GUI thread only.
struct Unrecorded {
    int depth = 0;
    std::vector<std::unique_ptr<Command>> done;
};

Unrecorded& unrecorded() {
    static Unrecorded state;
    return state;
}

Command::NestedCapture*& activeCapture() {
    static Command::NestedCapture* capture = nullptr;
    return capture;
}

/// Runs a command that stays with its owner (a capture) as a nested command of the stack.
class Borrowed : public Command {
public:
    explicit Borrowed(Command* target) : target_(target) { setProject(target->getProject()); }
    std::unique_ptr<Command> doStuff() override { return target_->doStuff(); }
    // Runs nested only, so it never stays in the history; its target is followed by the
    // command that keeps it.

private:
    Command* target_;
};

} // namespace

Command::NestedCapture::NestedCapture() : outer_(activeCapture()) {
    activeCapture() = this;
}

Command::NestedCapture::~NestedCapture() {
    activeCapture() = outer_;
}

std::vector<std::unique_ptr<Command>> Command::NestedCapture::take() {
    return std::move(commands_);
}

void Command::replay(const std::vector<std::unique_ptr<Command>>& commands) {
    for (const std::unique_ptr<Command>& command : commands)
        execute(std::make_unique<Borrowed>(command.get()));
}

bool Command::followAll(const std::vector<std::unique_ptr<Command>>& commands,
                        const HistoryShift& shift, HistoryShift& after) {
    for (const std::unique_ptr<Command>& command : commands)
        if (command && !command->followOutsideChange(shift, after))
            return false;
    return true;
}

bool Command::followOutsideChange(const HistoryShift&, HistoryShift&) {
    return false;
}

Command::Command() : project_(Project::getActiveProject()) {}

bool Command::executeOwned(std::unique_ptr<Command> command) {
    if (!command)
        return false;
    // Only the commands a captured doStuff executes itself are kept: the level counts the
    // executions running inside the capture.
    NestedCapture* const capture = activeCapture();
    struct Level {
        NestedCapture* capture;
        ~Level() {
            if (capture)
                --capture->level_;
        }
    } const level{capture && CommandRegistry::findCommandStack(command->project_) ? capture
                                                                                  : nullptr};
    if (level.capture) {
        if (capture->level_ == 0) {
            // Kept for a later replay; the stack runs and records a stand-in.
            Command* kept = command.get();
            capture->commands_.push_back(std::move(command));
            command = std::make_unique<Borrowed>(kept);
        }
        ++capture->level_;
    }
    Command* handle = command.get();
    std::unique_ptr<Command> given =
        CommandRegistry::appendRedo(handle->project_, std::move(command));
    if (!given) {
        handle->run();
        return true;
    }
    Unrecorded& state = unrecorded();
    struct Leave {
        Unrecorded& state;
        std::unique_ptr<Command>& command;
        ~Leave() {
            if (--state.depth > 0) {
                state.done.push_back(std::move(command));
                return;
            }
            command.reset();
            while (!state.done.empty()) {
                const std::unique_ptr<Command> gone = std::move(state.done.back());
                state.done.pop_back();
            }
        }
    };
    ++state.depth;
    const Leave leave{state, given};
    handle->run();
    return state.depth > 1;
}

// Order of the registry calls (each looks the project's stack up): raise the depth,
// BEFORE_EXECUTE for an outermost command, doStuff, record the inverse, lower the depth,
// AFTER_EXECUTE. Without a stack the change still happens, nothing is recorded or sent and the
// inverse dies at once.
void Command::run() {
    // Copies: a failed outermost command is destroyed before the exception leaves.
    const std::shared_ptr<Project> project = project_;
    const int depth = CommandRegistry::requestId(project);
    const std::shared_ptr<CommandStack> stack =
        depth >= 0 ? CommandRegistry::findCommandStack(project).value_or(nullptr) : nullptr;
    const std::size_t undoMark = stack ? stack->getUndoCount() : 0;

    if (depth == 0)
        sendCommandEvent(this, CommandEventType::BEFORE_EXECUTE,
                         CommandRegistry::getContext(project));

    std::unique_ptr<Command> inverse;
    try {
        inverse = doStuff();
    } catch (...) {
        // Not a handler: the stack is put back as it was before this command started (depth,
        // no half step recorded) and the exception continues to the caller.
        if (stack) {
            stack->freeId();
            if (depth == 0)
                stack->discardFailedStep(undoMark, this);
        }
        throw;
    }

    CommandRegistry::appendUndo(project, std::move(inverse));
    CommandRegistry::freeId(project);
    if (depth == 0)
        sendCommandEvent(this, CommandEventType::AFTER_EXECUTE,
                         CommandRegistry::getContext(project));
    executed_ = true;
}

// Fired changes never reach the history, so the stack's explicit dirty mark records them: a
// later execute, undo or redo must not make the project look unchanged.
void Command::fire() {
    const std::shared_ptr<Project> project = project_;
    const std::optional<std::shared_ptr<CommandStack>> found =
        CommandRegistry::findCommandStack(project);
    if (!found) {
        run();
        if (project)
            ProjectMutator::getInstance().setDirty(project, true);
        return;
    }
    const std::shared_ptr<CommandStack> stack = *found;
    const ExecMode mode = stack->getMode();
    // Commands collected for deletion before the fire belong to an execution that is still
    // running; only what the fire adds is deleted when it ends.
    const std::size_t mark = stack->getToDeleteCount();
    const auto finish = [&] {
        stack->setMode(mode);
        if (mode != ExecMode::NO_STACK)
            stack->cleanupNoStack(mark);
        stack->setDirty(true);
    };

    stack->setMode(ExecMode::NO_STACK);
    stack->requestId();
    std::unique_ptr<Command> inverse;
    try {
        inverse = doStuff();
    } catch (...) {
        // Not a handler: depth and mode are restored and the exception continues. Part of the
        // change may have happened, so the project counts as changed.
        stack->freeId();
        finish();
        throw;
    }
    stack->appendUndo(std::move(inverse)); // dies at once: NO_STACK keeps no inverse
    stack->freeId();
    executed_ = true;
    finish();
}

void Command::fireAndForget(std::unique_ptr<Command> command) {
    if (command)
        command->fire();
}

// Group rules, with a = this command's group and b = the other's:
//   a set, b SOLITARY or a   -> other takes a
//   a set, b set and not a   -> a line on standard error, then other takes a
//   a SOLITARY, b SOLITARY   -> both take a new group id
//   a SOLITARY, b set        -> this command takes b
void Command::bundleWith(Command* other) {
    if (!other)
        return;
    const int a = groupId_;
    const int b = other->groupId_;
    if (a != SOLITARY) {
        if (b != SOLITARY && b != a)
            std::cerr << "Both commands are already members of different groups." << std::endl;
        other->groupId_ = a;
    } else if (b == SOLITARY) {
        const int id = CommandRegistry::getGroupId();
        groupId_ = id;
        other->groupId_ = id;
    } else {
        groupId_ = b;
    }
}

Command* Command::executeAndBundleWith(std::unique_ptr<Command> other) {
    if (!other)
        return nullptr;
    Command* handle = execute(std::move(other));
    bundleWith(handle);
    return handle;
}

EmptyCommand::EmptyCommand(const std::shared_ptr<Project>& project) {
    setProject(project);
}

std::unique_ptr<Command> EmptyCommand::doStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}
