#pragma once

#include "commands/Command.h"

#include <memory>

class Memo;
class Memoable;

/// Moves a memo (or AI impulse) from its current owner to another owner at a place in that
/// owner's memo list, or takes it away from every owner (null owner), so that undo puts it
/// back at its former place. GUI thread only.
///
/// When an owner is a comment, the change of its memo list is announced through the passage
/// registry (property `MEMOS`); changes of other owners' lists are not announced here.
class MemoOwnershipCommand : public Command {
public:
    /// The command's project is the current owner's, else the new owner's (not the null
    /// code's), else the active project.
    MemoOwnershipCommand(const std::shared_ptr<Memo>& memo, const std::shared_ptr<Memoable>& owner,
                         int index);

    static std::unique_ptr<MemoOwnershipCommand>
    createMoveMemoCommand(const std::shared_ptr<Memo>& memo, const std::shared_ptr<Memoable>& owner,
                          int index);

    /// The same move without undo. Returns true when the memo ended up in the new owner's
    /// list or when there is no new owner; false for a null memo or when the owner refused
    /// the memo (the memo is then left without owner).
    static bool moveMemo(const std::shared_ptr<Memo>& memo, const std::shared_ptr<Memoable>& owner,
                         int index);

    /// Moves the memo; afterwards the index is the place the memo really got (-1 without
    /// owner or when refused), so that redo puts it there again.
    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

    int getIndex() const { return index_; }

private:
    std::shared_ptr<Memo> memo_;
    std::shared_ptr<Memoable> owner_;
    int index_;
};

/// Announces a changed memo list when the owner is a comment; any other owner: nothing.
void notifyMemoListChanged(const std::shared_ptr<Memoable>& owner);
