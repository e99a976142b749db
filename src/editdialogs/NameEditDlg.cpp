/*
 * Implements the common flow of the name dialogs: building steps that a subclass calls in turn,
 * then filling, validating, and renaming through the subclass's virtual methods. The OK button and
 * Return in the name field reach `validateAndOk`, which calls `ok`; the shell's `beforeOk` hook
 * then runs `updateName`, and that calls `renameEntity` when the name has really changed. The
 * `Behaviour` flags choose focus, hiding and text-enter handling. `connectComponents` and
 * `disconnectComponents` form a pair guarded by `connected`.
 */
#include "editdialogs/NameEditDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "dialogs/MessageDlg.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr const char* COMMENT_PREF_KEYS[] = {PREFID_COMMENT_AS_MONO,
                                             PREFID_VISIBLE_CODINGS_IN_COMMENTS};

const BaseSize<int> EDIT_DIALOG_WIDTH_BASE(320);
const BaseSize<int> EDIT_DIALOG_HEIGHT_BASE(300);
const BaseSize<int> COMMENT_SCROLLBAR_PADDING_TOP_BASE(8);

} // namespace

NameEditDlg::NameEditDlg(wxTopLevelWindow* parent, int id, const Behaviour& behaviour)
    : KaManagerDialog(parent, id), behaviour(behaviour) {}

// Catches a subclass that has not disconnected itself; after one that has, the call does nothing.
NameEditDlg::~NameEditDlg() {
    disconnectComponents();
}

void NameEditDlg::createNameCaption(const wxString& text) {
    nameCaption = createCaptionLabel(text);
}

// Remembers the id because `connectComponents` and `disconnectComponents` must use the same one
// for the text-enter handler.
void NameEditDlg::createNameField(int id) {
    nameFieldId = id;
    nameField = createTextCtrl(id);
    nameField->textCtrl->SetValidator(NonEmptyValidator());
    setFocusWindowAfterShow(nameField);
}

void NameEditDlg::createCommentComponents() {
    commentCaption = createCaptionLabel(uiText("COMMENT"));
    commentEditor = new Editor(getContentPanel(), COMMENT_EDITOR_ID, Theme::EDIT_DIALOG_EDITOR);
    commentEditor->setEditorStyle(COMMENT_EDITOR_STYLE);
    commentEditor->SetBackgroundColour(COMMENT_EDITOR_BG_CLR);
    commentEditor->getScrollBar()->setPickerClr(COMMENT_SELECTOR_TAB_CLR);
    commentEditor->getScrollBar()->setVerticalPaddingTop(COMMENT_SCROLLBAR_PADDING_TOP_BASE);
    // The dialog's narrow editor has smaller passage handles than a transcript's.
    commentEditor->setPassageHandlerRectBase(EDIT_DIALOG_EDITOR_MARGIN_BASE);
}

void NameEditDlg::createOkButton() {
    okButton = static_cast<KaButton*>(createCloseButton());
}

// Expects the caption, name field and OK button to exist already, and the comment controls if the
// dialog has them. A null `commentEditor` drops the comment rows and leaves the height unset.
void NameEditDlg::layoutComponents(wxWindow* swatch) {
    getStyles()->setScaledWidth(EDIT_DIALOG_WIDTH_BASE);
    if (commentEditor)
        getStyles()->setScaledHeight(EDIT_DIALOG_HEIGHT_BASE);

    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(column->Add(nameCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    if (swatch)
        nameRow->Add(swatch, 0, wxEXPAND);
    // Proportion 1 gives the name field all the width the swatch leaves over.
    nameRow->Add(nameField, 1, wxEXPAND);
    addScalableBorderItem(column->Add(nameRow, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
    if (commentEditor) {
        addScalableBorderItem(column->Add(commentCaption, 0, wxEXPAND | wxBOTTOM),
                              DIALOG_LABEL_MARGIN_BOTTOM_BASE);
        addScalableBorderItem(column->Add(commentEditor, 1, wxEXPAND | wxBOTTOM),
                              DIALOG_ROW_SPACE_BASE);
    }
    addExtraRows(column);
    finishLayout(column, okButton);
}

void NameEditDlg::connectComponents() {
    if (connected)
        return;
    connected = true;
    Bind(wxEVT_BUTTON, &NameEditDlg::onButton, this);
    if (behaviour.renameOnTextEnter)
        Bind(wxEVT_TEXT_ENTER, &NameEditDlg::onTitleChange, this, nameFieldId);
    GuiUtils::connectRecursive(this, this, wxID_ANY, wxEVT_KEY_DOWN, &NameEditDlg::onKey);
    // A dialog without a comment has no comment caption, hence the null check.
    for (KaExtendedLabel* caption : {nameCaption, commentCaption})
        if (caption)
            addToDragArea(caption);
    if (commentEditor)
        for (const char* key : COMMENT_PREF_KEYS)
            PreferenceEditorController::getInstance().registerFor(commentEditor, key);
    ScrollBar::addIgnorable(this);
}

// Mirrors `connectComponents` step by step. It needs `behaviour`, `nameFieldId` and the comment
// editor unchanged since then, or a handler or preference registration would stay behind.
void NameEditDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    Unbind(wxEVT_BUTTON, &NameEditDlg::onButton, this);
    if (behaviour.renameOnTextEnter)
        Unbind(wxEVT_TEXT_ENTER, &NameEditDlg::onTitleChange, this, nameFieldId);
    if (commentEditor)
        for (const char* key : COMMENT_PREF_KEYS)
            PreferenceEditorController::getInstance().deregisterFor(commentEditor, key);
    ScrollBar::removeIgnorable(this);
}

// Adds the memos to whatever the editor holds, so callers empty it with `clearFields` first;
// otherwise the previous entity's memos would stay.
void NameEditDlg::fillFields(const kastr& name, const Memoable* memos) {
    nameField->changeValue(Converter::kastr2wxstr(name));
    if (!commentEditor)
        return;
    if (memos) {
        // Each memo after the one before, so the editor shows them in list order (its own
        // placement puts a later memo of a code before the earlier ones).
        EditorModel& model = commentEditor->getModel();
        Block* previous = nullptr;
        for (const std::shared_ptr<Memo>& memo : memos->getMemos()) {
            // With two memos A and B, A goes in with `previous` null; then the model's last block,
            // the end of A, becomes the anchor for B.
            model.addText(memo, 0, 0, false, previous);
            previous = Block::getLastBlock(model.getStartBlock());
        }
    }
    commentEditor->renderAll(true, kastr());
}

void NameEditDlg::clearFields() {
    nameField->reset();
    if (commentEditor)
        commentEditor->clear();
}

int NameEditDlg::getDefaultPositionOffset() const {
    return getContentPanel()->GetPosition().y + nameField->GetPosition().y +
           nameField->GetSize().y / 2;
}

void NameEditDlg::validateAndOk() {
    if (nameField->textCtrl->Validate()) {
        ok();
        return;
    }
    MessageDlg::notify(this, uiText("NAME_VALIDATION_FAILED"), wxString());
    if (behaviour.refocusOnFailedValidation)
        refocusNameField();
}

void NameEditDlg::refocus(KaTextCtrl* field) {
    // The message box that has just closed held the display's keyboard; nobody need give it
    // back to this dialog (without a window manager it goes to the root window). The toolkit
    // activates a window for a focus request only once it has heard that the window lost the
    // keyboard, news that can still be on its way: the dialog asks for the keyboard itself.
    if (IsShown())
        Raise();
    field->setFocus(false);
}

void NameEditDlg::updateName() const {
    // Comes first because the subclasses' `getEntityName` dereferences the entity.
    if (!hasEntity())
        return;
    const kastr name = Converter::wxstr2kastr(nameField->GetValue());
    if (name == getEntityName())
        return;
    // The text-enter event comes here without passing `validateAndOk`, so an empty field has to be
    // stopped here as well.
    if (!nameField->textCtrl->Validate())
        return;
    renameEntity(name);
}

void NameEditDlg::beforeOk() {
    // Hiding comes before the command, so whatever the rename triggers no longer finds the dialog
    // on screen.
    if (behaviour.hideBeforeRename)
        Hide();
    updateName();
}

void NameEditDlg::onButton(wxCommandEvent& event) {
    if (event.GetId() == CLOSE_BUTTON_ID) {
        validateAndOk();
        // Runs after success as well as after a failed validation. The dialog may already be
        // hidden by then, in which case `refocus` leaves out `Raise`.
        if (behaviour.refocusAfterButton)
            refocusNameField();
        return;
    }
    // An id the subclass does not claim travels on to other handlers.
    if (!onOtherButton(event.GetId()))
        event.Skip();
}

void NameEditDlg::onKey(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool enter = code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
    // A Return handled here is not skipped, so the text control does not process it as well.
    if (enter && !event.HasAnyModifiers() && !event.ShiftDown() && !event.MetaDown() &&
        isEnterField(wxWindow::FindFocus())) {
        validateAndOk();
        return;
    }
    event.Skip();
}

bool NameEditDlg::isEnterField(const wxWindow* focus) const {
    return focus && focus == nameField->textCtrl;
}

void NameEditDlg::onTitleChange(wxCommandEvent&) {
    updateName();
}
