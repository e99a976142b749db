// The editor's side of the bar beside its handled passage.
#include "editor/Editor.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/EditorModel.h"

#include <wx/event.h>

void Editor::showSelectionButtons() {
    if (selectionOptionPanel)
        selectionOptionPanel->update();
}

bool Editor::focusSelectionOptionPanelByKey(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if ((code != WXK_TAB && code != WXK_NUMPAD_TAB) || event.GetModifiers() != wxMOD_NONE ||
        !selectionOptionPanel)
        return false;
    selectionOptionPanel->update();
    return selectionOptionPanel->focusFirstVisibleControl();
}

void Editor::onPlayButton(wxCommandEvent&) {
    model->onPlayButton();
}

bool Editor::canCreateMemo() const {
    return model->canCreateMemo();
}

void Editor::setAiImpulseCreationEnabled(bool on) {
    model->setAiImpulseCreationEnabled(on);
    showSelectionButtons();
}

bool Editor::isAiImpulseCreationEnabled() const {
    return model->isAiImpulseCreationEnabled();
}

void Editor::setAiDialogCreationEnabled(bool on) {
    model->setAiDialogCreationEnabled(on);
    showSelectionButtons();
}

bool Editor::isAiDialogCreationEnabled() const {
    return model->isAiDialogCreationEnabled();
}
