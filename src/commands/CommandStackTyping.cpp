// Typing joined into one undo step: the newest two steps of a stack, two text insertions typed
// one behind the other, folded into the first.
#include "commands/CommandStack.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/StylingCommand.h"
#include "commands/TimestampCommand.h"

#include <algorithm>
#include <set>

namespace {

/// What one insertion recorded, read from its undo entries: its own inverse (the removal) and
/// the inverses of what the insertion did to the dependents.
struct TypedInsertion {
    DocumentCommand* removal = nullptr;
    StylingCommand* styles = nullptr;
    PassageCommand* shift = nullptr;
    TimestampCommand* timestamps = nullptr;
    /// The passages the insertion widened, by their range entries and in the shift.
    std::set<const Passage*> grown;
    /// The entries of the widened passages' chains (their heads and range inverses).
    std::vector<std::size_t> chains;
};

/// Reads the nested entries of an insertion; false for anything that is not a plain shift:
/// a passage deleted, inserted or merged, a second shift, styles put back.
template <class Entries>
bool readNested(const Entries& entries, std::size_t from, std::size_t to, TypedInsertion& out) {
    int shiftDepth = -1;
    for (std::size_t i = from; i < to; ++i) {
        Command* command = entries[i].command.get();
        if (dynamic_cast<EmptyCommand*>(command)) {
            // The passages' widening, and behind the shift the heads of the widened passages'
            // chains.
            if (entries[i].depth == shiftDepth)
                out.chains.push_back(i);
            continue;
        }
        if (auto* styles = dynamic_cast<StylingCommand*>(command)) {
            if (out.styles || styles->getMode() != EditMode::NARROW)
                return false;
            out.styles = styles;
        } else if (auto* passage = dynamic_cast<PassageCommand*>(command)) {
            if (passage->setsRangeOnly() && out.shift && entries[i].depth == shiftDepth) {
                if (!out.grown.insert(passage->getPassage().get()).second)
                    return false;
                out.chains.push_back(i);
            } else if (passage->getMode() == EditMode::MOVE && !passage->getPassage() &&
                       !out.shift) {
                out.shift = passage;
                shiftDepth = entries[i].depth;
                for (const auto& widened : passage->getWidened())
                    if (!out.grown.insert(widened.get()).second)
                        return false;
            } else {
                return false;
            }
        } else if (auto* timestamps = dynamic_cast<TimestampCommand*>(command)) {
            if (out.timestamps || timestamps->getMode() != EditMode::NARROW)
                return false;
            out.timestamps = timestamps;
        } else {
            return false;
        }
    }
    return out.styles != nullptr;
}

template <class T> bool joinable(const T* older, const T* newer) {
    return (!older && !newer) || (older && newer && older->canAbsorb(*newer));
}

} // namespace

bool CommandStack::joinTypedInsertion() {
    if (mode_ != ExecMode::NORMAL || idCounter_ != -1 || redoCount_ != 0 || executed_.size() < 2)
        return false;
    auto* newer = dynamic_cast<DocumentCommand*>(executed_.back().command.get());
    auto* older = dynamic_cast<DocumentCommand*>(executed_[executed_.size() - 2].command.get());
    if (!newer || !older || newer->getGroupId() <= 0 ||
        newer->getGroupId() != older->getGroupId() || !older->canAbsorb(*newer))
        return false;

    // The undo list ends with each step's nested inverses (depth 1 and more) followed by its
    // own (depth 0): [older's nested, older's own, newer's nested, newer's own].
    const std::size_t end = undoList_.size();
    if (end < 2 || undoList_[end - 1].depth != 0)
        return false;
    std::size_t newerFrom = end - 1;
    while (newerFrom > 0 && undoList_[newerFrom - 1].depth > 0)
        --newerFrom;
    if (newerFrom == 0 || undoList_[newerFrom - 1].depth != 0)
        return false;
    const std::size_t olderOwn = newerFrom - 1;
    std::size_t olderFrom = olderOwn;
    while (olderFrom > 0 && undoList_[olderFrom - 1].depth > 0)
        --olderFrom;

    TypedInsertion first;
    TypedInsertion second;
    first.removal = dynamic_cast<DocumentCommand*>(undoList_[olderOwn].command.get());
    second.removal = dynamic_cast<DocumentCommand*>(undoList_[end - 1].command.get());
    if (!first.removal || !second.removal || !first.removal->canAbsorb(*second.removal) ||
        !readNested(undoList_, olderFrom, olderOwn, first) ||
        !readNested(undoList_, newerFrom, end - 1, second))
        return false;
    // The second insertion grew the passages the first grew, and only those: typed on at the
    // first one's end, it meets the same passages unless a merge or split changed them.
    if (first.grown != second.grown || !first.styles->canAbsorb(*second.styles) ||
        !joinable(first.shift, second.shift) || !joinable(first.timestamps, second.timestamps))
        return false;

    if (!first.grown.empty() && !first.shift)
        return false;

    older->absorb(*newer);
    first.removal->absorb(*second.removal);
    first.styles->absorb(*second.styles);
    if (first.shift)
        first.shift->absorb(*second.shift);
    if (first.timestamps)
        first.timestamps->absorb(*second.timestamps);

    // Newest first, as everywhere: a command that dies may still reach the stack.
    while (undoList_.size() > newerFrom) {
        const std::unique_ptr<Command> inverse = std::move(undoList_.back().command);
        undoList_.pop_back();
    }
    // The first insertion's widened passages join its shift, which narrows them back on undo
    // as their range entries did, in the same order; the entries go.
    for (const std::size_t i : first.chains)
        if (auto* range = dynamic_cast<PassageCommand*>(undoList_[i].command.get()))
            first.shift->addWidened(range->getPassage());
    for (auto it = first.chains.rbegin(); it != first.chains.rend(); ++it) {
        const std::unique_ptr<Command> inverse = std::move(undoList_[*it].command);
        undoList_.erase(undoList_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // The joined step takes the newer step's id: a state marked clean between the two is no
    // longer the current one.
    const std::uint64_t id = executed_.back().id;
    {
        const std::unique_ptr<Command> joined = std::move(executed_.back().command);
        executed_.pop_back();
    }
    executed_.back().id = id;
    notify(CommandStackEventType::UNDO_CHANGED);
    notify(CommandStackEventType::REDO_CHANGED);
    reportDirty();
    return true;
}
