/*
 * Keeps weak references to the last focused editor and to the window focused before a tab switch,
 * and restores the focus from them.
 */
#include "views/TabFocusMemory.h"

#include "editor/Editor.h"
#include "editor/SearchBar.h"

void TabFocusMemory::setLastEditor(Editor* editor) {
    lastFocused = editor;
}

void TabFocusMemory::activateLastEditor() {
    Editor* editor = lastFocused.get();
    if (!editor)
        return;
    editor->activate(true);
    editor->SetFocus();
}

void TabFocusMemory::noteFocus() {
    notedFocus = wxWindow::FindFocus();
    focusNoted = true;
}

void TabFocusMemory::switchKeepingSearchFocus(const std::function<void()>& switchTab) {
    if (!focusNoted)
        noteFocus();
    // Weak across the switch, which may destroy the window.
    const wxWeakRef<wxWindow> focused(notedFocus.get());
    // The note serves one switch: it is cleared before switchTab runs, so a note made during the
    // switch is kept for the next one.
    focusNoted = false;
    notedFocus = nullptr;
    switchTab();
    wxWindow* window = focused.get();
    if (window && window->GetId() == SearchBar::SEARCH_FIELD_ID && window->IsShownOnScreen())
        window->SetFocus();
}
