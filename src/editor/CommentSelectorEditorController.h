#pragma once

#include "editor/CommentSelectorActionObserveable.h"
#include "utils/SignalHub.h"

#include <memory>

class CommentArea;
class CommentSelector;
class Editor;
class Memoable;

/// Joins a comment area's selector and memo editor: a selected memo is loaded into the editor
/// in its kind's colours, the positions of the owner shown so far are stored and those of the
/// new memo's owner restored. Owned by its comment area, whose children the selector and the
/// editor are; the selector connection is owned. GUI thread only.
class CommentSelectorEditorController {
public:
    CommentSelectorEditorController() = default;
    virtual ~CommentSelectorEditorController() = default;
    CommentSelectorEditorController(const CommentSelectorEditorController&) = delete;
    CommentSelectorEditorController& operator=(const CommentSelectorEditorController&) = delete;

    void setCommentArea(CommentArea* area) { commentArea = area; }
    void setCommentEditor(Editor* value) { editor = value; }
    /// Stores the selector and connects its COMMENT_SELECTED, CLICK and CLEARED.
    void setCommentSelector(CommentSelector* value);

    virtual SlotResult onCommentSelected(CommentSelectorActionSlotData slotData);
    /// Gives the keyboard focus to the memo editor.
    virtual SlotResult onCommentSelectorClicked(CommentSelectorActionSlotData slotData);
    /// Empties the memo editor; the owner shown and the stored positions stay.
    virtual SlotResult onCommentSelectorCleared(CommentSelectorActionSlotData slotData);

    /// Stores the editor's caret (unless it has none) and its scroll anchor under the owner
    /// (nothing for null).
    void saveCaretAndScrollPos(const std::shared_ptr<Memoable>& owner);
    /// Restores the owner's positions in the loaded memo. A stored position taken in another
    /// document than the one loaded counts as none: the caret goes to the start, the view to
    /// the top.
    void resetCaretAndScrollPos(const std::shared_ptr<Memoable>& owner);

private:
    CommentArea* commentArea = nullptr;
    CommentSelector* selector = nullptr;
    Editor* editor = nullptr;
    ScopedConnections connections;
};
