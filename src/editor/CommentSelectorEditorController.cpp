/*
 * Connects a comment selector to the editor beneath it, so that the selected memo is the one being
 * edited. On COMMENT_SELECTED it stores the caret and scroll position of the owner shown so far,
 * loads the new memo with its theme, and restores that owner's position. The positions live in the
 * comment area, keyed by owner, and are reused only if they were taken in the memo now loaded.
 */
#include "editor/CommentSelectorEditorController.h"

#include "data/Memo.h"
#include "data/Memoable.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "gui/GuiColours.h"
#include "gui/Themeable.h"

void CommentSelectorEditorController::setCommentSelector(CommentSelector* value) {
    // Dropping the old connections first means a former selector no longer reaches this
    // controller, and setting the same one twice does not connect it twice. Null just detaches.
    connections.clear();
    selector = value;
    if (!selector)
        return;
    connections += selector->connectCommentSelectorAction(
        CommentSelectorAction::COMMENT_SELECTED,
        &CommentSelectorEditorController::onCommentSelected, this);
    connections += selector->connectCommentSelectorAction(
        CommentSelectorAction::CLICK, &CommentSelectorEditorController::onCommentSelectorClicked,
        this);
    connections += selector->connectCommentSelectorAction(
        CommentSelectorAction::CLEARED, &CommentSelectorEditorController::onCommentSelectorCleared,
        this);
}

SlotResult CommentSelectorEditorController::onCommentSelected(CommentSelectorActionSlotData) {
    if (!selector || !editor || !commentArea)
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<Memo> memo = selector->getSelection().lock();
    if (!memo)
        return SlotResult::NEXT_SLOT;
    // Must come before the editor is cleared, since it reads caret and scroll position from the
    // model. getActualMemo still names the previous owner here.
    saveCaretAndScrollPos(commentArea->getActualMemo());
    editor->clear();
    const bool impulse = memo->TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls);
    editor->applyTheme(impulse ? Theme::COMMENT_AI_EDITOR : Theme::COMMENT_EDITOR);
    commentArea->SetBackgroundColour(impulse ? AI_TEXT_IMPULS_BG_CLR : COMMENT_AREA_BG_CLR);
    commentArea->Refresh(true);
    editor->addText(memo);
    editor->renderAll(true, kastr());
    const std::shared_ptr<Memoable> owner = memo->getOwner().lock();
    resetCaretAndScrollPos(owner);
    // Recorded last; the next selection saves its positions under this owner.
    commentArea->setActualMemo(owner);
    return SlotResult::NEXT_SLOT;
}

SlotResult
CommentSelectorEditorController::onCommentSelectorClicked(CommentSelectorActionSlotData) {
    if (editor)
        editor->SetFocus();
    return SlotResult::NEXT_SLOT;
}

SlotResult
CommentSelectorEditorController::onCommentSelectorCleared(CommentSelectorActionSlotData) {
    if (editor) {
        editor->clear();
        editor->Refresh(false);
    }
    return SlotResult::NEXT_SLOT;
}

void CommentSelectorEditorController::saveCaretAndScrollPos(
    const std::shared_ptr<Memoable>& owner) {
    if (!owner || !editor || !commentArea)
        return;
    const DocPos caret = editor->getModel().getCaretPosition();
    // Without a caret, the position stored earlier for this owner is kept; the scroll position is
    // stored either way.
    if (!(caret == DocPos::NULL_POS))
        commentArea->setCaretPos(owner, caret);
    commentArea->setScrollPosition(owner, editor->getModel().getScrollPos());
}

void CommentSelectorEditorController::resetCaretAndScrollPos(
    const std::shared_ptr<Memoable>& owner) {
    if (!editor || !commentArea)
        return;
    EditorModel& model = editor->getModel();
    // Positions name the memo shown when they were taken; in another memo of the same owner
    // (its memo and its AI impulse, or a replaced memo) they mean nothing.
    const std::shared_ptr<Memo> loaded = selector ? selector->getSelection().lock() : nullptr;
    const ScrollPos anchor = commentArea->getScrollPosition(owner);
    // The first test keeps a missing anchor from matching a missing selection, as both would be
    // null.
    if (anchor.document && anchor.document == loaded.get())
        model.scrollToCaret(anchor, 1);
    else
        model.scrollTo(0, 1);
    const DocPos caret = commentArea->getCaretPos(owner);
    // If the caret was stored in an owner's impulse and its memo is now selected, the documents
    // differ and the caret starts afresh.
    if (caret == DocPos::NULL_POS || caret.getDocument() != loaded)
        model.initCaretPosition();
    else
        editor->setCaretPosition(caret.getPos(), caret.getDocument(), false);
    editor->Refresh(false);
}
