// The editor's side of the bar beside its handled passage.
#include "editor/Editor.h"

#include "controls/KaButton.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/EditorModel.h"

#include <wx/event.h>

SelectionOptionPanel* Editor::getSelectionOptionPanel() {
    // Built hidden on first use; later calls return the same bar. The play button copies the
    // model's state here because that state may have been set before the bar existed.
    if (!selectionOptionPanel) {
        selectionOptionPanel = SelectionOptionPanel::create(this);
        selectionOptionPanel->Hide();
        if (KaButton* button = selectionOptionPanel->getPlayButton())
            button->setSelected(model->isPlayButtonSelected());
    }
    return selectionOptionPanel;
}

void Editor::showSelectionButtons() {
    // Run by every paint: a bar not built yet stays so while it would stay hidden.
    if (selectionOptionPanel || SelectionOptionPanel::hasPassageToShow(*model))
        getSelectionOptionPanel()->update();
}

bool Editor::focusSelectionOptionPanelByKey(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Only a plain Tab counts: Shift+Tab or Ctrl+Tab returns false and leaves the bar untouched.
    if ((code != WXK_TAB && code != WXK_NUMPAD_TAB) || event.GetModifiers() != wxMOD_NONE)
        return false;
    // Brings the bar up to date before its controls are asked to take the focus. With no passage
    // to show it may still be null afterwards, hence the check below.
    showSelectionButtons();
    return selectionOptionPanel && selectionOptionPanel->focusFirstVisibleControl();
}

void Editor::onPlayButton(wxCommandEvent&) {
    model->onPlayButton();
}

bool Editor::canCreateMemo() const {
    return model->canCreateMemo();
}

void Editor::setAiImpulseCreationEnabled(bool on) {
    model->setAiImpulseCreationEnabled(on);
    // Updates the bar at once, after the model holds the new value, rather than at the next paint.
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
