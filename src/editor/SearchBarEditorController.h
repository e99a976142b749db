#pragma once

#include "editor/EditorActionObserveable.h"
#include "editor/SearchActionObserveable.h"
#include "utils/SignalHub.h"

#include <wx/window.h>
// After the window header: the weak reference needs the toolkit's definitions first.
#include <wx/weakref.h>

#include <map>
#include <memory>
#include <vector>

class Editor;
class SearchBar;

/// Joins one view's search bar to the view's editors: the bar's term goes to every editor,
/// next and previous walk the hits editor by editor (always wrapping across editors), replace
/// acts on the current editor, replace-all on all of them as one undo step per project, and the
/// bar shows the sum of the hits and enables its replace buttons from the editors' state.
///
/// The current editor (the one last activated) is a weak window reference; the listed editors
/// are weak too and a destroyed one is skipped. Every connection (the bar's seven, each
/// editor's four) is owned: a removed or replaced editor and a destroyed controller are never
/// called. Owned by its view, which hands it the bar and the editors. GUI thread only.
class SearchBarEditorController {
public:
    enum class Direction { FORWARD = 0, BACKWARD = 1 };

    SearchBarEditorController();
    virtual ~SearchBarEditorController();
    SearchBarEditorController(const SearchBarEditorController&) = delete;
    SearchBarEditorController& operator=(const SearchBarEditorController&) = delete;

    /// Stores the bar and connects NEXT, PREV, VALUE_CHANGED, HIDDEN, SHOWN, REPLACE and
    /// REPLACE_ALL in this order (behind the process-wide controllers the bar connected itself).
    void setSearchBar(SearchBar* bar);
    /// Appends the editor (the first one becomes current) and follows its ACTIVE,
    /// SELECTIONS_CREATED, SELECTIONS_CLEARED and SEARCH_RESULTS_CHANGED; the bar is enabled and
    /// the editor gets its term. An editor added twice is listed twice and connected once.
    void addEditor(Editor* editor);
    /// Every entry of the editor leaves and its connections end. When it was current, the
    /// listed editor before it becomes current (cyclically, visible or not); when it was the
    /// only one, the bar is hidden and disabled and no editor is current.
    void removeEditor(Editor* editor);
    /// The replacement takes the old editor's place in the list (appended when the old one is
    /// not listed) and its current role; it gets the bar's term.
    void replaceEditor(Editor* oldEditor, Editor* replacement);
    /// Hides and disables the bar and forgets every editor.
    void removeAllEditors();

    /// Whether a listed editor is visible with all its parents.
    bool isEditorVisible() const;
    /// Walking cyclically from behind the editor in the direction, the first listed editor that
    /// is visible; the editor itself when no other one is and it is; null when it is not listed
    /// or none is visible.
    Editor* findNextEditor(Editor* editor, Direction direction) const;
    /// The editor's next (previous) hit, wrapping within it as asked; whether one was selected.
    bool gotoNextSearchResult(Editor* editor, Direction direction, bool wrap);
    /// Activates the editor, puts its caret at its start (forward) or end (backward) and
    /// selects its next (previous) hit without wrapping; whether one was selected.
    bool activateEditorAndgotoNextSearchResult(Editor* editor, Direction direction);
    /// Next or previous across the editors (see the class comment). Nothing without editors,
    /// without a current editor, with none visible, or while no listed editor holds a hit.
    void gotoNextSearchResult(Direction direction);
    /// The current editor's last selection, without leading or trailing paragraph signs,
    /// becomes the bar's term (its mode kept); the caret goes to the selection's start.
    void fillSearchBarWithEditorSelection();

    Editor* getCurrentEditor() const { return currentEditor.get(); }
    /// The listed editors still alive, in list order.
    std::vector<Editor*> getEditors() const;
    SearchBar* getSearchBar() const { return bar.get(); }

    virtual SlotResult onSearchBarValueChange(SearchActionSlotData data);
    virtual SlotResult onSearchBarNext(SearchActionSlotData data);
    virtual SlotResult onSearchBarPrev(SearchActionSlotData data);
    virtual SlotResult onSearchBarHidden(SearchActionSlotData data);
    virtual SlotResult onSearchBarShown(SearchActionSlotData data);
    /// Replace-all across the editors under the busy cursor: per project of the listed editors
    /// (in list order), one context 24 on that project's stack around the replacements of its
    /// editors, so each project's history gets one step; a project whose editors hold no hit
    /// gets none.
    virtual SlotResult onSearchBarReplaceAll(SearchActionSlotData data);
    /// Replaces the current editor's selections, then selects the previous hit while Shift is
    /// held (the live keyboard state), else the next.
    virtual SlotResult onSearchBarReplace(SearchActionSlotData data);
    virtual SlotResult onEditorActive(EditorActionSlotData data);
    virtual SlotResult onSelectionsCreated(EditorActionSlotData data);
    virtual SlotResult onSelectionsCleared(EditorActionSlotData data);
    virtual SlotResult onSearchResultsChanged(EditorActionSlotData data);

    /// Whether Shift counts as held for replace (the live keyboard state by default; tests
    /// under another display server than X11 cannot read it).
    static bool isShiftDown();

private:
    void connectEditor(Editor* editor);
    void disconnectEditor(Editor* editor);
    /// The sum of the hits of the listed editors.
    int countHits() const;
    /// The bar shows the sum and enables replace-all exactly when it is above 0.
    void showHitCount();
    bool isListed(const Editor* editor) const;
    void dropDestroyedEditors();

    std::vector<wxWeakRef<Editor>> editors;
    wxWeakRef<Editor> currentEditor;
    wxWeakRef<SearchBar> bar;
    ScopedConnections barConnections;
    std::map<Editor*, std::unique_ptr<ScopedConnections>> editorConnections;
    /// Set while the bar's term goes to the editors: their count changes wait for the sum.
    bool updatingCounts = false;
};
