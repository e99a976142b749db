#pragma once

class Block;
class Comment;

/// Which comments of the editor's block chain show their memos. Nothing is cached: every
/// answer is read from the chain as it stands. GUI thread.
class VisibleComments {
public:
    /// Whether the comment's memos (memos and AI impulses) are shown: each of them stands whole
    /// (from position 0 to its content's end) in the run of memo blocks directly behind the
    /// comment's owner block, found from the block on. False for a comment without memos or
    /// without an owner block, and for null arguments.
    static bool isMemoVisible(const Comment* comment, Block* block);
    /// The block of the given block's document that a split at the position belongs to: from
    /// the block on, the first following block of that document reaching the position (an
    /// empty one yields to its predecessor of the document); the position is clamped to that
    /// block's end. Null for a null block.
    static Block* getSplitBlock(int& position, Block* block);
};
