#include "commands/CommandStack.h"

#include "commands/Command.h"
#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "data/ProjectMutator.h"

#include <wx/log.h>

#include <algorithm>
#include <exception>

std::shared_ptr<Project> CommandStackEvent::getProject() const {
    return stack_ ? stack_->getProject() : nullptr;
}

CommandStack::CommandStack(const std::shared_ptr<Project>& project) : project_(project) {}

// Newest first, one at a time: a command that dies may still reach the stack.
CommandStack::~CommandStack() {
    while (!undoList_.empty()) {
        const std::unique_ptr<Command> inverse = std::move(undoList_.back().command);
        undoList_.pop_back();
    }
    while (!executed_.empty()) {
        const std::unique_ptr<Command> command = std::move(executed_.back().command);
        executed_.pop_back();
    }
    cleanupNoStack(0);
    while (!retained_.empty()) {
        const std::unique_ptr<Command> command = std::move(retained_.back());
        retained_.pop_back();
    }
}

std::vector<CommandStack::UndoEntry> CommandStack::getUndoList() const {
    std::vector<UndoEntry> out;
    out.reserve(undoList_.size());
    for (const Inverse& entry : undoList_)
        out.emplace_back(entry.depth, entry.command.get());
    return out;
}

std::vector<Command*> CommandStack::getExecutedList() const {
    std::vector<Command*> out;
    out.reserve(executed_.size());
    for (const Step& step : executed_)
        out.push_back(step.command.get());
    return out;
}

std::uint64_t CommandStack::getCurrentStepId() const {
    const auto index = static_cast<long>(executed_.size()) - redoCount_ - 1;
    return index >= 0 ? executed_[static_cast<std::size_t>(index)].id : 0;
}

void CommandStack::notify(CommandStackEventType type) {
    CommandRegistry::notifyAndTakeOwnership(new CommandStackEvent(self_.lock(), type));
}

void CommandStack::reportDirty() {
    if (project_)
        ProjectMutator::getInstance().setDirty(project_, isDirty());
}

// Undo, redo and fires empty the list themselves when they end. Emptying it here only at rest
// also keeps a command alive that an observer executes at the outermost level while redo runs:
// it is on the list and still inside its own execute.
void CommandStack::freeId() {
    --idCounter_;
    if (idCounter_ < 0 && mode_ == ExecMode::NORMAL)
        execToDelete();
}

void CommandStack::execToDelete() {
    cleanupNoStack(0);
}

void CommandStack::cleanupNoStack(std::size_t keep) {
    // Deleting a command may run code that collects further commands; take them one at a time.
    while (toDelete_.size() > keep) {
        const std::unique_ptr<Command> command = std::move(toDelete_.back());
        toDelete_.pop_back();
    }
}

void CommandStack::retain(Command* command, std::size_t from) {
    if (!command || from >= toDelete_.size())
        return;
    // Only among those collected from `from` on: a long running step (an import of many
    // speakers) collects many commands before the fire whose head is kept.
    const auto begin = toDelete_.begin() + static_cast<std::ptrdiff_t>(from);
    const auto it = std::find_if(begin, toDelete_.end(),
                                 [command](const auto& owned) { return owned.get() == command; });
    if (it == toDelete_.end())
        return;
    retained_.push_back(std::move(*it));
    toDelete_.erase(it);
}

// Where a new command about to run goes, by mode and by depth d (-1: it runs as the outermost
// command). Redone commands and the inverses that undo runs are already owned and never come
// here.
//   NORMAL    d = -1: the redo tail is discarded, the command joins the executed list as a new
//                     step with the next id
//             d >= 0: collected for deletion
//   UNDO, REDO        collected for deletion; the step ends by deleting them
//   NO_STACK  collected for deletion: nothing else keeps it, and the fire deletes what it
//             collected when it ends
void CommandStack::appendRedo(std::unique_ptr<Command> command) {
    if (mode_ == ExecMode::NORMAL && idCounter_ == -1) {
        // A discarded step's id never comes back, so a saved state among them stays out of reach.
        while (redoCount_ > 0) {
            const std::unique_ptr<Command> discarded = std::move(executed_.back().command);
            executed_.pop_back();
            --redoCount_;
            notify(CommandStackEventType::REDO_CHANGED);
        }
        executed_.push_back(Step{++lastStepId_, std::move(command)});
        notify(CommandStackEventType::REDO_CHANGED);
    } else {
        toDelete_.push_back(std::move(command));
    }
    reportDirty();
}

void CommandStack::appendUndo(std::unique_ptr<Command> inverse) {
    if (mode_ == ExecMode::NORMAL || mode_ == ExecMode::REDO) {
        undoList_.push_back(Inverse{idCounter_, std::move(inverse)});
        notify(CommandStackEventType::UNDO_CHANGED);
    } else {
        inverse.reset();
    }
    reportDirty();
}

namespace {

// Puts a stack back to rest when an undo or redo step ends, also by an exception.
class StepEnd {
public:
    StepEnd(CommandStack& stack, ExecMode mode) : stack_(stack) { stack_.setMode(mode); }
    ~StepEnd() {
        stack_.setMode(ExecMode::NORMAL);
        stack_.execToDelete();
    }
    StepEnd(const StepEnd&) = delete;
    StepEnd& operator=(const StepEnd&) = delete;

private:
    CommandStack& stack_;
};

} // namespace

void CommandStack::undo() {
    if (undoList_.empty())
        return;
    {
        StepEnd end(*this, ExecMode::UNDO);
        const int n = static_cast<int>(executed_.size());
        int group = -1;
        bool more = true;
        while (more) {
            const int depth = undoList_.back().depth;
            Command* inverse = undoList_.back().command.get();
            bool moved = false;
            if (depth == 0 && redoCount_ < n) {
                ++redoCount_;
                moved = true;
                notify(CommandStackEventType::POSITION_CHANGED);
                group = executed_[static_cast<std::size_t>(n - redoCount_)].command->getGroupId();
            }
            try {
                inverse->run();
            } catch (...) {
                // Not a handler: the entry stays, so the position must stay as well.
                if (moved)
                    --redoCount_;
                throw;
            }
            CommandRegistry::notifyAndTakeOwnership(
                new CommandEvent(inverse, CommandEventType::UNDONE, context_));
            // Found again by identity: the inverse may have recorded further entries meanwhile.
            std::unique_ptr<Command> done;
            auto it =
                std::find_if(undoList_.rbegin(), undoList_.rend(),
                             [inverse](const Inverse& e) { return e.command.get() == inverse; });
            if (it != undoList_.rend()) {
                done = std::move(it->command);
                undoList_.erase(std::next(it).base());
            }
            notify(CommandStackEventType::UNDO_CHANGED);
            done.reset();

            more =
                !undoList_.empty() &&
                (undoList_.back().depth > 0 ||
                 (group > 0 && undoList_.back().depth == 0 && redoCount_ < n &&
                  executed_[static_cast<std::size_t>(n - redoCount_ - 1)].command->getGroupId() ==
                      group));
        }
    }
    reportDirty();
}

void CommandStack::redo() {
    if (redoCount_ == 0)
        return;
    {
        StepEnd end(*this, ExecMode::REDO);
        const int n = static_cast<int>(executed_.size());
        const int group = executed_[static_cast<std::size_t>(n - redoCount_)].command->getGroupId();
        bool more = true;
        while (more) {
            Command* command = executed_[static_cast<std::size_t>(n - redoCount_)].command.get();
            command->run();
            --redoCount_;
            notify(CommandStackEventType::POSITION_CHANGED);
            CommandRegistry::notifyAndTakeOwnership(
                new CommandEvent(command, CommandEventType::REDONE, context_));
            more =
                group > 0 && redoCount_ > 0 &&
                executed_[static_cast<std::size_t>(n - redoCount_)].command->getGroupId() == group;
        }
    }
    reportDirty();
}

bool CommandStack::isDirty() const {
    return dirty_ || getCurrentStepId() != cleanStep_;
}

void CommandStack::setDirty(bool dirty) {
    if (dirty) {
        dirty_ = true;
    } else {
        dirty_ = false;
        cleanStep_ = getCurrentStepId();
    }
    if (project_)
        ProjectMutator::getInstance().setDirty(project_, dirty);
}

bool CommandStack::undoHasContext(int context) const {
    if (undoList_.empty())
        return false;
    const auto* marker = dynamic_cast<const ContextCommand*>(undoList_.back().command.get());
    return marker && marker->getAction() == ContextCommand::START &&
           marker->getContextId() == context;
}

void CommandStack::cleanUp() {
    while (!undoList_.empty()) {
        const std::unique_ptr<Command> inverse = std::move(undoList_.back().command);
        undoList_.pop_back();
    }
    while (!executed_.empty()) {
        const std::unique_ptr<Command> command = std::move(executed_.back().command);
        executed_.pop_back();
    }
    redoCount_ = 0;
    while (!retained_.empty()) {
        const std::unique_ptr<Command> command = std::move(retained_.back());
        retained_.pop_back();
    }
    notify(CommandStackEventType::UNDO_CHANGED);
    notify(CommandStackEventType::REDO_CHANGED);
    execToDelete();
    setDirty(false);
}

void CommandStack::discardFailedStep(std::size_t undoCount, Command* command) {
    // Reverse what the nested commands completed, newest first, as undo would, so that the data
    // is as before the failed command; the entries go with their inverses.
    if (undoList_.size() > undoCount) {
        const ExecMode mode = mode_;
        mode_ = ExecMode::UNDO;
        while (undoList_.size() > undoCount) {
            const std::unique_ptr<Command> inverse = std::move(undoList_.back().command);
            undoList_.pop_back();
            try {
                inverse->run();
            } catch (const std::exception& e) {
                wxLogError("Reversing a failed command failed as well: %s", e.what());
            }
        }
        mode_ = mode;
        notify(CommandStackEventType::UNDO_CHANGED);
    }
    if (mode_ == ExecMode::NORMAL && redoCount_ == 0 && !executed_.empty() &&
        executed_.back().command.get() == command) {
        const std::unique_ptr<Command> failed = std::move(executed_.back().command);
        executed_.pop_back();
        notify(CommandStackEventType::REDO_CHANGED);
    }
    reportDirty();
}
