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

CommandStack::~CommandStack() {
    for (auto it = undoList_.rbegin(); it != undoList_.rend(); ++it)
        delete it->second;
    for (auto it = executed_.rbegin(); it != executed_.rend(); ++it)
        delete *it;
    for (auto it = toDelete_.rbegin(); it != toDelete_.rend(); ++it)
        delete *it;
    for (Command* command : retained_)
        delete command;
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
        Command* command = toDelete_.back();
        toDelete_.pop_back();
        delete command;
    }
}

void CommandStack::retain(Command* command) {
    auto it = std::find(toDelete_.begin(), toDelete_.end(), command);
    if (it == toDelete_.end())
        return;
    toDelete_.erase(it);
    retained_.push_back(command);
}

bool CommandStack::isInRedoTail(const Command* command) const {
    const auto tail = executed_.end() - redoCount_;
    return std::find(tail, executed_.end(), command) != executed_.end();
}

Command* CommandStack::currentPosition() const {
    const auto index = static_cast<long>(executed_.size()) - redoCount_ - 1;
    return index >= 0 ? executed_[static_cast<std::size_t>(index)] : nullptr;
}

// What a command about to run leaves in the stack, by mode and by depth d (-1: it runs as the
// outermost command):
//   NORMAL    d = -1: the redo tail is discarded, the command joins the executed list
//             d >= 0: collected for deletion (unless it is an undone command)
//   UNDO      d = -1: nothing (the undo list owns the inverse being executed)
//             d >= 0: collected for deletion
//   REDO      the redone command stays where it is; any other is collected for deletion
//   NO_STACK  collected for deletion: nothing else keeps it, and the fire deletes what it
//             collected when it ends
void CommandStack::appendRedo(Command* command) {
    const int d = idCounter_;
    switch (mode_) {
    case ExecMode::NORMAL:
        if (d == -1) {
            while (redoCount_ > 0) {
                Command* discarded = executed_.back();
                executed_.pop_back();
                --redoCount_;
                notify(CommandStackEventType::REDO_CHANGED);
                // The saved state can no longer be reached: a command that later takes the
                // freed address must not make the project look saved.
                if (discarded == cleanMarker_) {
                    cleanMarker_ = nullptr;
                    dirty_ = true;
                }
                delete discarded;
            }
            executed_.push_back(command);
            notify(CommandStackEventType::REDO_CHANGED);
        } else if (!isInRedoTail(command)) {
            toDelete_.push_back(command);
        }
        break;
    case ExecMode::UNDO:
        if (d >= 0)
            toDelete_.push_back(command);
        break;
    case ExecMode::REDO:
        if (!isInRedoTail(command))
            toDelete_.push_back(command);
        break;
    case ExecMode::NO_STACK:
        toDelete_.push_back(command);
        break;
    }
    reportDirty();
}

void CommandStack::appendUndo(Command* inverse) {
    if (mode_ == ExecMode::NORMAL || mode_ == ExecMode::REDO) {
        undoList_.emplace_back(idCounter_, inverse);
        notify(CommandStackEventType::UNDO_CHANGED);
    } else {
        delete inverse;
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
            const auto [depth, inverse] = undoList_.back();
            bool moved = false;
            if (depth == 0 && redoCount_ < n) {
                ++redoCount_;
                moved = true;
                notify(CommandStackEventType::POSITION_CHANGED);
                group = executed_[static_cast<std::size_t>(n - redoCount_)]->getGroupId();
            }
            try {
                inverse->execute();
            } catch (...) {
                // Not a handler: the entry stays, so the position must stay as well.
                if (moved)
                    --redoCount_;
                throw;
            }
            CommandRegistry::notifyAndTakeOwnership(
                new CommandEvent(inverse, CommandEventType::UNDONE, context_));
            auto it = std::find_if(undoList_.rbegin(), undoList_.rend(),
                                   [inverse](const UndoEntry& e) { return e.second == inverse; });
            if (it != undoList_.rend())
                undoList_.erase(std::next(it).base());
            notify(CommandStackEventType::UNDO_CHANGED);
            delete inverse;

            more =
                !undoList_.empty() &&
                (undoList_.back().first > 0 ||
                 (group > 0 && undoList_.back().first == 0 && redoCount_ < n &&
                  executed_[static_cast<std::size_t>(n - redoCount_ - 1)]->getGroupId() == group));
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
        const int group = executed_[static_cast<std::size_t>(n - redoCount_)]->getGroupId();
        bool more = true;
        while (more) {
            Command* command = executed_[static_cast<std::size_t>(n - redoCount_)];
            command->execute();
            --redoCount_;
            notify(CommandStackEventType::POSITION_CHANGED);
            CommandRegistry::notifyAndTakeOwnership(
                new CommandEvent(command, CommandEventType::REDONE, context_));
            more = group > 0 && redoCount_ > 0 &&
                   executed_[static_cast<std::size_t>(n - redoCount_)]->getGroupId() == group;
        }
    }
    reportDirty();
}

bool CommandStack::isDirty() const {
    if (dirty_)
        return true;
    if (executed_.empty())
        return false;
    if (redoCount_ >= static_cast<int>(executed_.size()))
        return cleanMarker_ != nullptr;
    return currentPosition() != cleanMarker_;
}

void CommandStack::setDirty(bool dirty) {
    if (dirty) {
        dirty_ = true;
    } else {
        dirty_ = false;
        cleanMarker_ = currentPosition();
    }
    if (project_)
        ProjectMutator::getInstance().setDirty(project_, dirty);
}

bool CommandStack::undoHasContext(int context) const {
    if (undoList_.empty())
        return false;
    const auto* marker = dynamic_cast<const ContextCommand*>(undoList_.back().second);
    return marker && marker->getAction() == ContextCommand::START &&
           marker->getContextId() == context;
}

void CommandStack::cleanUp() {
    while (!undoList_.empty()) {
        Command* inverse = undoList_.back().second;
        undoList_.pop_back();
        delete inverse;
    }
    while (!executed_.empty()) {
        Command* command = executed_.back();
        executed_.pop_back();
        delete command;
    }
    redoCount_ = 0;
    for (Command* command : retained_)
        delete command;
    retained_.clear();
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
            Command* inverse = undoList_.back().second;
            undoList_.pop_back();
            try {
                inverse->execute();
            } catch (const std::exception& e) {
                wxLogError("Reversing a failed command failed as well: %s", e.what());
            }
            delete inverse;
        }
        mode_ = mode;
        notify(CommandStackEventType::UNDO_CHANGED);
    }
    if (mode_ == ExecMode::NORMAL && redoCount_ == 0 && !executed_.empty() &&
        executed_.back() == command) {
        executed_.pop_back();
        notify(CommandStackEventType::REDO_CHANGED);
        delete command;
    }
    reportDirty();
}
