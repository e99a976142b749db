#include "editorcore/VisibleComments.h"

#include "data/Comment.h"
#include "data/Memo.h"
#include "editorcore/Block.h"

bool VisibleComments::isMemoVisible(const Comment* comment, Block* block) {
    if (!comment || !block)
        return false;
    int end = 0;
    Block* owner = Block::findLastBlockOfPassage(block, comment, end);
    if (!owner)
        return false;
    const auto memos = comment->getMemos(Memoable::memosAndImpulses());
    if (memos.empty())
        return false;
    for (const auto& memo : memos) {
        Block* hit = nullptr;
        for (Block* b = owner->getNextBlock(); b; b = b->getNextBlock()) {
            if (!isMemoDocumentBlock(b))
                return false;
            if (b->getDocument() == memo) {
                hit = b;
                break;
            }
        }
        if (!hit || hit->getStart() != 0)
            return false;
        const Block* last = Block::findLastBlockForDoc(hit, memo.get(), true);
        if (!last || last->getEnd() < memo->getContentLength())
            return false;
    }
    return true;
}

Block* VisibleComments::getSplitBlock(int& position, Block* block) {
    if (!block)
        return nullptr;
    Block* chosen = block;
    if (chosen->getEnd() < position) {
        for (Block* next = chosen->getNextBlockForSameDoc(); next && next->getStart() < position;
             next = next->getNextBlockForSameDoc()) {
            chosen = next;
            if (chosen->getEnd() >= position)
                break;
        }
        if (chosen->getStart() == chosen->getEnd())
            if (Block* previous = chosen->getPrevBlockForSameDoc())
                chosen = previous;
    }
    if (chosen->getEnd() < position)
        position = chosen->getEnd();
    return chosen;
}
