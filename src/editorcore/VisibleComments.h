#pragma once

#include "editorcore/Geometry.h"

#include <memory>
#include <vector>

class Block;
class Comment;

/// The marker in the right margin of one line on which comments end: its square hit area, the
/// block the comments end in, the comments (no repeats, compared by data item id) and whether
/// all of their memos are unfolded.
struct CommentMarker {
    CoreRect markerRect{-1, -1, -1, -1};
    Block* markerBlock = nullptr;
    std::vector<std::shared_ptr<Comment>> markerComments;
    bool allExpanded = false;

    /// No block or no comments.
    bool isEmpty() const { return !markerBlock || markerComments.empty(); }
    bool contains(const std::shared_ptr<Comment>& comment) const;
    /// The marker is expanded only while every comment added is.
    void addComment(const std::shared_ptr<Comment>& comment, bool expanded);
    void removeComment(const std::shared_ptr<Comment>& comment);
};

/// Which comments of the editor's block chain show their memos (the static helpers: nothing is
/// cached, every answer is read from the chain as it stands), and the comment markers of the
/// visible part of one editor, top to bottom. GUI thread.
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

    /// The marker size S (the square's side).
    void setSize(int size) { markerSize = size; }
    int getSize() const { return markerSize; }
    void clear() { markers.clear(); }
    const std::vector<CommentMarker>& getMarkers() const { return markers; }
    /// A copy of the first marker whose square holds the point; the empty marker (rectangle
    /// -1, -1, -1, -1) when none does.
    CommentMarker getCommentMarkerOn(const CorePoint& point) const;
    bool isCommentMarkerSet(const std::shared_ptr<Comment>& comment) const;
    /// Groups the comment's marker by line: a comment is marked once, at its topmost position;
    /// comments of one block at the same y share a marker.
    void addComment(const CorePoint& point, Block* block, const std::shared_ptr<Comment>& comment,
                    bool expanded);

private:
    std::vector<CommentMarker> markers;
    int markerSize = 24;
};
