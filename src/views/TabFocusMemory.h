#pragma once

#include <functional>

#include <wx/weakref.h>
#include <wx/window.h>

class Editor;

/// What a view's tab controller keeps of the focus across a switch of tabs: the editor focused
/// last among the view's own, and the window that had the focus when the user chose the tab
/// (noted before the selector's click can move or hide it). Both are weak: a window destroyed
/// meanwhile is forgotten. GUI thread only.
class TabFocusMemory {
public:
    Editor* getLastEditor() const { return lastFocused.get(); }
    void setLastEditor(Editor* editor);
    /// Activates the last focused editor and gives it the keyboard focus; nothing without one.
    void activateLastEditor();

    /// Notes the window that has the focus now, for the switch that follows.
    void noteFocus();
    /// Runs the switch; a search-term field that had the focus (the one noted, or the one
    /// focused now when nothing was noted) gets it back while it is still shown.
    void switchKeepingSearchFocus(const std::function<void()>& switchTab);

private:
    wxWeakRef<Editor> lastFocused;
    wxWeakRef<wxWindow> notedFocus;
    bool focusNoted = false;
};
