// How the recorded history follows changes of a document's content made outside it.
#include "commands/CommandStack.h"

#include "commands/Command.h"
#include "commands/HistoryShift.h"
#include "data/Document.h"

#include <wx/log.h>

#include <algorithm>

void CommandStack::followOutsideChange(const HistoryShift& shift) {
    const int n = static_cast<int>(executed_.size());
    const int done = n - redoCount_;
    const auto groupOf = [this](int index) {
        return executed_[static_cast<std::size_t>(index)].command->getGroupId();
    };
    int droppedSteps = 0;

    // The undone steps, in the order redo runs them; a step that cannot follow goes with the
    // rest of its group and everything redo would bring after it.
    {
        HistoryShift ahead = shift;
        HistoryShift next = shift;
        int cut = -1;
        for (int j = done; j < n; ++j) {
            if (next.getPasses() != ahead.getPasses())
                next = ahead;
            if (!executed_[static_cast<std::size_t>(j)].command->followOutsideChange(ahead, next)) {
                cut = j;
                break;
            }
            if (next.getPasses() != ahead.getPasses())
                ahead = next;
        }
        if (cut >= 0) {
            while (cut > done && groupOf(cut) > 0 && groupOf(cut - 1) == groupOf(cut))
                --cut;
            std::vector<std::unique_ptr<Command>> gone;
            while (static_cast<int>(executed_.size()) > cut) {
                gone.push_back(std::move(executed_.back().command));
                executed_.pop_back();
                --redoCount_;
                ++droppedSteps;
            }
            // Newest first, one at a time, as the stack's own end does.
            for (auto& command : gone)
                command.reset();
            notify(CommandStackEventType::REDO_CHANGED);
        }
    }

    // The inverses, newest first as undo runs them. An undo step is the entries up to and
    // including one of depth 0; the k-th of the K steps (0: the oldest) belongs to the step
    // `executed_[done - K + k]`, whose command (run again by a later redo) follows the change
    // as it reads once that step is undone. The entries of one step follow the change as it
    // reads when the step's undo begins: the dependents' inverses (styles, passages,
    // timestamps) work where the dependents stand until they run, also after the step's
    // content inverse has run.
    HistoryShift back = shift;
    HistoryShift next = shift;
    HistoryShift scratch = shift;
    int fromEnd = -1; // the step of the entry, counted from the newest (0); -1: none finished
    bool failed = false;
    for (std::size_t i = undoList_.size(); i-- > 0;) {
        if (undoList_[i].depth == 0)
            ++fromEnd;
        if (!undoList_[i].command->followOutsideChange(back, next)) {
            failed = true;
            break;
        }
        if (i > 0 && undoList_[i - 1].depth != 0)
            continue;
        // The step's oldest entry: the step's command follows the change as it reads once
        // the step is undone; what it would pass its own edit to is not needed.
        if (next.getPasses() != back.getPasses())
            back = next;
        const int step = done - 1 - fromEnd;
        if (fromEnd >= 0 && step >= 0 &&
            !executed_[static_cast<std::size_t>(step)].command->followOutsideChange(back,
                                                                                    scratch)) {
            failed = true;
            break;
        }
    }
    int steps = 0;
    int cutStep = -1;
    if (failed) {
        for (const Inverse& entry : undoList_)
            steps += entry.depth == 0 ? 1 : 0;
        cutStep = steps - 1 - fromEnd;
    }
    if (cutStep >= 0) {
        int step = done - steps + cutStep;
        // Undo takes a group back as a whole: its newer members go as well.
        while (step >= 0 && step + 1 < done && groupOf(step) > 0 &&
               groupOf(step + 1) == groupOf(step)) {
            ++step;
            ++cutStep;
        }
        std::size_t entries = undoList_.size();
        if (cutStep < steps) {
            entries = 0;
            for (int seen = 0; entries < undoList_.size(); ++entries)
                if (undoList_[entries].depth == 0 && seen++ == cutStep)
                    break;
            ++entries;
        }
        std::vector<std::unique_ptr<Command>> gone;
        for (std::size_t i = 0; i < entries; ++i)
            gone.push_back(std::move(undoList_[i].command));
        undoList_.erase(undoList_.begin(), undoList_.begin() + static_cast<long>(entries));
        const int commands = std::min(step + 1, done);
        for (int i = 0; i < commands; ++i)
            gone.push_back(std::move(executed_[static_cast<std::size_t>(i)].command));
        if (commands > 0)
            executed_.erase(executed_.begin(), executed_.begin() + commands);
        droppedSteps += std::max(commands, cutStep + 1);
        while (!gone.empty())
            gone.pop_back();
        notify(CommandStackEventType::UNDO_CHANGED);
        notify(CommandStackEventType::REDO_CHANGED);
    }

    if (droppedSteps > 0) {
        wxLogMessage("Undo history: %d steps dropped; they could not follow a change of "
                     "document %d made outside the history",
                     droppedSteps, shift.getDocument().getId());
        reportDirty();
    }
}
