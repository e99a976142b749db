// The editor window's copies to the process-wide program clipboard and the copy hint of the
// copy-with-reference key.
#include "editor/Editor.h"

#include "data/SelectionUtils.h"
#include "editor/WxClipboardBackend.h"
#include "editorcore/EditorModel.h"
#include "input/HotkeyManager.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

void Editor::copySelectionsToClipboard(SelectionCopyType type) {
    // Typing still waiting in the write buffer goes into the text first, so that the copy includes
    // what was typed a moment ago.
    model->writeBuffer();
    model->copySelectionsToClipboard(getEditorClipboard(), type);
}

void Editor::copyWithoutReference() {
    copySelectionsToClipboard(SelectionCopyType::WITHOUT_REFERENCE);
    // A copy is announced as typing although it changes no text. The slots run before this call
    // returns.
    notifyEditorAction(EditorAction::EDITOR_TYPING);
}

void Editor::copyWithReference() {
    copySelectionsToClipboard(SelectionCopyType::WITH_REFERENCE);
    notifyEditorAction(EditorAction::EDITOR_TYPING);
}

void Editor::copyOnlyReference() {
    copySelectionsToClipboard(SelectionCopyType::ONLY_REFERENCE);
    notifyEditorAction(EditorAction::EDITOR_TYPING);
}

void Editor::cut() {
    // Without reference whatever the copy type: what is cut is the text itself.
    copySelectionsToClipboard(SelectionCopyType::WITHOUT_REFERENCE);
    // The copy has to come before the deletion, since afterwards there is no selected text left to
    // copy.
    model->deleteTextInSelections();
    notifyEditorAction(EditorAction::EDITOR_TYPING);
}

void Editor::paste() {
    model->paste(getEditorClipboard());
    Refresh(false);
}

bool Editor::isCopyTypeWithReference() {
    // With reference is the default: it holds without preferences and while the key was never
    // stored. Only a stored false turns it off.
    return !mainPrefs || !mainPrefs->keyExists(PREFID_COPY_TYPE) ||
           mainPrefs->GetPrefBool(PREFID_COPY_TYPE);
}

void Editor::showCopyHint() {
    UserMessages& messages = UserMessages::get();
    const wxString hintKey(PREFID_COPY_HINT);
    // A stored OK answer means the user has turned the hint off, so nothing is built or asked.
    if (messages.getSuppressedAnswer(hintKey, MessageButtons::OK))
        return;
    wxString label;
    if (const HotkeyManager* hotkeys = HotkeyManager::getInstance())
        label = hotkeys->getLabel(KEYID_COPY);
    UserMessage hint;
    hint.text = uiText("COPY_HINT");
    // Without a hotkey manager the label is empty, and the placeholder is then removed instead of
    // being shown to the user.
    hint.text.Replace("%hotkey%", label);
    hint.buttons = MessageButtons::OK;
    hint.hintKey = hintKey;
    messages.ask(hint);
}
