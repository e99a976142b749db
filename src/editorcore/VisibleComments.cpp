/*
 * Answers questions about a chain of blocks and keeps the list of comment markers for the margin.
 * The static helpers walk the chain through its next and previous links and touch no member. The
 * markers are built up by repeated addComment calls, which look for an existing marker by comment
 * and by line before they add one; clear empties the list for a new pass.
 */
#include "editorcore/VisibleComments.h"

#include "data/Comment.h"
#include "data/Memo.h"
#include "editorcore/Block.h"

#include <algorithm>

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
        // Each memo is searched from the owner again, so the order of the memos in the chain need
        // not match their order in the comment. The first block that is not a memo block ends the
        // run, and a memo not met by then counts as hidden.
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
        // A memo may span several blocks, so the end is checked on its last one: with content
        // length 50, blocks covering 0 to 30 are not enough.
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
        // With blocks 0-10, 10-20 and 20-30, position 15 moves on to the second block, while
        // position 10 stays in the first, whose end already reaches it. Position 40 runs to the
        // last block and is cut to 30 below.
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

bool CommentMarker::contains(const std::shared_ptr<Comment>& comment) const {
    return comment && std::any_of(markerComments.begin(), markerComments.end(), [&](const auto& c) {
               return c && c->getId() == comment->getId();
           });
}

void CommentMarker::addComment(const std::shared_ptr<Comment>& comment, bool expanded) {
    // The flag can only fall: one folded comment clears it, and neither a later unfolded one nor
    // removeComment sets it again. It is updated even when the comment is already held.
    allExpanded = allExpanded && expanded;
    if (comment && !contains(comment))
        markerComments.push_back(comment);
}

void CommentMarker::removeComment(const std::shared_ptr<Comment>& comment) {
    if (!comment)
        return;
    std::erase_if(markerComments,
                  [&](const auto& c) { return !c || c->getId() == comment->getId(); });
}

CommentMarker VisibleComments::getCommentMarkerOn(const CorePoint& point) const {
    for (const CommentMarker& marker : markers)
        if (marker.markerRect.contains(point))
            return marker;
    return CommentMarker{};
}

bool VisibleComments::isCommentMarkerSet(const std::shared_ptr<Comment>& comment) const {
    return std::any_of(markers.begin(), markers.end(),
                       [&](const CommentMarker& m) { return m.contains(comment); });
}

void VisibleComments::addComment(const CorePoint& point, Block* block,
                                 const std::shared_ptr<Comment>& comment, bool expanded) {
    if (!comment)
        return;
    CommentMarker* r = nullptr;
    CommentMarker* s = nullptr;
    for (CommentMarker& marker : markers) {
        // r becomes the first marker that already holds the comment, s the first one on the same
        // block and line. The x coordinate plays no part in the match.
        if (!r && marker.contains(comment))
            r = &marker;
        if (!s && marker.markerBlock == block && marker.markerRect.y == point.y)
            s = &marker;
    }
    if (!r && !s) {
        markers.push_back({{point.x, point.y, markerSize, markerSize}, block, {comment}, expanded});
    } else if (s && !r) {
        s->addComment(comment, expanded);
    } else if (r && !s && point.y < r->markerRect.y) {
        // The removal must come before push_back, which may reallocate the vector and leave r
        // dangling. A comment marked at y 120 and added again at y 80 moves up; added at y 200 it
        // stays where it is.
        r->removeComment(comment);
        markers.push_back({{point.x, point.y, markerSize, markerSize}, block, {comment}, expanded});
    } else if (r && s && r != s && s->markerRect.y < r->markerRect.y) {
        s->addComment(comment, expanded);
        r->removeComment(comment);
    }
}
