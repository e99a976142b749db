/*
 * Moves a memo between owners and records the way back. `moveMemo` does the work in a fixed order:
 * out of the old list, new owner set, into the new list, then the notices. `doStuff` wraps it,
 * noting the old owner and index beforehand to build the inverse.
 */
#include "commands/MemoOwnershipCommand.h"

#include "data/Code.h"
#include "data/Comment.h"
#include "data/DataItem.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"

namespace {

// A null owner is fine here and in `isNullCodeOwner`: `dynamic_cast` of a null pointer gives null,
// so the results are no project and false.
std::shared_ptr<Project> projectOf(const std::shared_ptr<Memoable>& owner) {
    const auto* item = dynamic_cast<const DataItem*>(owner.get());
    return item ? item->getProject() : nullptr;
}

bool isNullCodeOwner(const std::shared_ptr<Memoable>& owner) {
    const auto* code = dynamic_cast<const Code*>(owner.get());
    return code && code->isNullCode();
}

} // namespace

MemoOwnershipCommand::MemoOwnershipCommand(const std::shared_ptr<Memo>& memo,
                                           const std::shared_ptr<Memoable>& owner, int index)
    : memo_(memo), owner_(owner), index_(index) {
    const std::shared_ptr<Memoable> current = memo_ ? memo_->getOwner().lock() : nullptr;
    if (current)
        setProject(projectOf(current));
    else if (owner_ && !isNullCodeOwner(owner_))
        setProject(projectOf(owner_));
}

std::unique_ptr<MemoOwnershipCommand>
MemoOwnershipCommand::createMoveMemoCommand(const std::shared_ptr<Memo>& memo,
                                            const std::shared_ptr<Memoable>& owner, int index) {
    return std::unique_ptr<MemoOwnershipCommand>(new MemoOwnershipCommand(memo, owner, index));
}

bool MemoOwnershipCommand::moveMemo(const std::shared_ptr<Memo>& memo,
                                    const std::shared_ptr<Memoable>& owner, int index) {
    if (!memo)
        return false;
    const std::shared_ptr<Memoable> old = memo->getOwner().lock();
    // Removal comes before insertion, so within one owner `index` counts in the list without the
    // memo. The inverse fits this: a memo at index 1 has one memo before it, and that is still so
    // once it is taken out.
    if (old && old->indexOfMemo(memo.get()) >= 0)
        old->removeMemo(memo);
    if (owner) {
        memo->setOwner(owner);
        owner->insertMemo(memo, index);
        // The list itself tells whether the owner accepted the memo; if not, the owner set above
        // is taken back.
        if (owner->indexOfMemo(memo.get()) < 0)
            memo->setOwner({});
    } else {
        memo->setOwner({});
    }
    // A move within one owner gives a single notice, the one below.
    if (owner != old)
        notifyMemoListChanged(old);
    notifyMemoListChanged(owner);
    return !owner || owner->indexOfMemo(memo.get()) >= 0;
}

std::unique_ptr<Command> MemoOwnershipCommand::doStuff() {
    if (!memo_)
        return std::make_unique<EmptyCommand>(getProject());
    // Has to be read before the move, which overwrites the memo's owner.
    const std::shared_ptr<Memoable> old = memo_->getOwner().lock();
    const int oldIndex = old ? old->indexOfMemo(memo_.get()) : -1;
    moveMemo(memo_, owner_, index_);
    if (owner_)
        index_ = owner_->indexOfMemo(memo_.get());
    auto inverse = createMoveMemoCommand(memo_, old, oldIndex);
    // Recorded on this command's stack, whichever project its own constructor would pick.
    inverse->setProject(getProject());
    return inverse;
}

void notifyMemoListChanged(const std::shared_ptr<Memoable>& owner) {
    auto comment = std::dynamic_pointer_cast<Comment>(owner);
    if (!comment)
        return;
    PassageRegistry::updateNotification(
        PassageEvent(comment, EditMode::CHANGE, PassageEvent::MEMOS));
}
