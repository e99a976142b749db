// The editor's side of the code assignment popup: opening it on a click into the underline
// lanes, placing it, and taking what is picked or deleted in it.
#include "data/Comment.h"
#include "data/Document.h"
#include "data/Passage.h"
#include "data/PassageRegistry.h"
#include "editor/CodeAssignmentDlg.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/ScrollBar.h"

#include <wx/frame.h>

namespace {

/// Scroll flags: bring the caret into view only when it is not visible, at the top.
constexpr int CARET_INTO_VIEW_FLAGS = 9;

} // namespace

void Editor::createCodeAssignmentPopup() {
    codeAssignmentPopup = CodeAssignmentDlg::create(KaDialogBase::resolveDialogParent(this));
    if (scrollBar)
        codeAssignmentPopup->addAutoCloseOnScrollBar(scrollBar);
    // The connection is kept in a member so that destroyCodeAssignmentPopup can drop it before the
    // popup goes away.
    codeAssignmentConnections += codeAssignmentPopup->connectCodeAssignmentDlgAction(
        CodeAssignmentDlgAction::CHANGED, &Editor::onCodeAssignmentChanged, this);
}

CodeAssignmentDlg* Editor::getCodeAssignmentPopup() {
    if (!codeAssignmentPopup)
        createCodeAssignmentPopup();
    return codeAssignmentPopup;
}

void Editor::destroyCodeAssignmentPopup() {
    // The slots are disconnected first, so closing the popup below cannot call
    // onCodeAssignmentChanged any more.
    codeAssignmentConnections.clear();
    if (!codeAssignmentPopup)
        return;
    // The member is null before the popup closes, so code that runs during the close finds no
    // popup and cannot close or destroy it a second time.
    CodeAssignmentDlg* popup = std::exchange(codeAssignmentPopup, nullptr);
    if (popup->isOpen())
        popup->close();
    popup->Destroy();
}

void Editor::closeCodeAssignmentPopup() {
    if (codeAssignmentPopup && codeAssignmentPopup->isOpen())
        codeAssignmentPopup->close();
}

void Editor::openCodeAssignmentPopupAt(const wxPoint& point) {
    CoreRect caret = NULL_RECT;
    // The call also fills the caret rectangle that the popup is placed by. It is in content
    // coordinates, not window coordinates.
    const auto passages = model->getUnderlinePassagesAt({point.x, point.y}, &caret);
    // A click that leaves text selected, or that meets no underline, closes a popup still open
    // from an earlier click instead of opening one.
    if (model->hasSelections() || passages.empty()) {
        closeCodeAssignmentPopup();
        return;
    }
    getCodeAssignmentPopup()->setPassages(passages);
    // The popup's size comes from its rows: lay them out before it is placed.
    codeAssignmentPopup->prepareLayout();
    // Placing comes before opening, so the popup appears at its final position and does not jump
    // there.
    setCodeAssignmentDlgPos(caret, static_cast<int>(passages.size()));
    model->selectDirectOnClickOnUnderlines(passages);
    codeAssignmentPopup->open();
}

void Editor::setCodeAssignmentDlgPos(const CoreRect& contentCaret, int passages) {
    EditorModel::CodeAssignmentPlacement placement;
    // The scroll position is taken off to get from the content to the window: a caret at y 500 in
    // an editor scrolled by 300 lies at y 200.
    placement.caret = {contentCaret.x, contentCaret.y - model->getScrollPosition(),
                       contentCaret.width, contentCaret.height};
    const wxPoint screen = GetScreenPosition();
    placement.editorScreen = {screen.x, screen.y};
    const wxSize size = codeAssignmentPopup->GetSize();
    placement.popup = {size.x, size.y};
    placement.passages = passages;
    placement.rowHeight = getUnderlineMarkHeight();
    // The nearest wxFrame above the editor bounds the placement, and the top-level window stands
    // in when there is none. If that is missing too, the frame rectangle keeps its default value.
    wxWindow* frame = this;
    while (frame && !dynamic_cast<wxFrame*>(frame))
        frame = frame->GetParent();
    if (!frame)
        frame = wxGetTopLevelParent(this);
    if (frame) {
        const wxRect r = frame->GetScreenRect();
        placement.frame = {r.x, r.y, r.width, r.height};
    }
    const CorePoint at = EditorModel::placeCodeAssignmentPopup(placement);
    codeAssignmentPopup->move(wxPoint(at.x, at.y), false);
}

SlotResult Editor::onCodeAssignmentChanged(CodeAssignmentDlgActionSlotData) {
    if (!codeAssignmentPopup)
        return SlotResult::NEXT_SLOT;
    model->setCommentsDirty(true);
    if (const auto deleted = codeAssignmentPopup->getLastDeletedCoding()) {
        const auto& document = deleted->getDocument();
        // The range of the deleted coding is selected only if its start lies in a block of this
        // editor. A coding of a document not shown here leaves selection and caret alone.
        if (document &&
            Block::getBlockOnPos(deleted->getStart(), document.get(), model->getStartBlock())) {
            model->addSelection(document, deleted->getRange());
            model->selectCurrentSelection();
            model->setCaretPositionAndScroll(deleted->getEnd(), document.get(),
                                             CARET_INTO_VIEW_FLAGS);
        }
    }
    if (const auto picked = codeAssignmentPopup->getSelection()) {
        // The handler gets the instance that the registry returns, not the popup's own. If the
        // registry has none, the handler keeps what it had, and the popup still closes.
        if (const auto registered = PassageRegistry::getPassage(picked.get()))
            model->getPassageHandler()->setPassage(registered);
        codeAssignmentPopup->close();
        // A picked comment passage does not bring up the selection buttons, while other passages
        // do.
        if (!picked->matchesType(static_cast<uint64_t>(PassageType::Comment)))
            showSelectionButtons();
        model->notifyCodingSelected();
    }
    Refresh(false);
    // Each path answers NEXT_SLOT, so this handler never keeps the change from slots connected
    // after it.
    return SlotResult::NEXT_SLOT;
}
