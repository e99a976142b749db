#pragma once

#include "utils/SignalHub.h"
#include "views/Selector.h"
#include "views/TabFocusMemory.h"

#include <wx/weakref.h>
#include <wx/window.h>

class Editor;
class KaGroupedButton;
class MediaPlayer;
class SelectiveFilter;
struct EditorActionSlotData;

/// Makes the chosen side of the selection view active: side A (361) or side B (363) activates
/// that side's filter, player and editor and deactivates the other filter; the comparison (362)
/// activates both filters with their "Code passages" and texts-as-group options withdrawn. The
/// editor last focused (of the four: both transcript editors and both comment editors) gets the
/// focus back when its side is shown again; a search-term field being typed in keeps the focus
/// across a switch.
///
/// Owned by the selection view. Every partner is a weak reference: one destroyed first is
/// forgotten; the connections end with the controller. GUI thread only.
class SelectiveViewSelectorController {
public:
    using TabSelector = Selector<KaGroupedButton, SelectorElement>;

    static constexpr int SIDE_A_TAB = 361;
    static constexpr int COMPARISON_TAB = 362;
    static constexpr int SIDE_B_TAB = 363;

    SelectiveViewSelectorController() = default;
    SelectiveViewSelectorController(const SelectiveViewSelectorController&) = delete;
    SelectiveViewSelectorController& operator=(const SelectiveViewSelectorController&) = delete;

    /// Stores the selector and connects to its SELECTED; null lets go of it.
    void setSelector(TabSelector* selector);
    /// Each stores the editor and follows its focus; editor A also becomes the last focused one.
    void setEditorA(Editor* editor);
    void setEditorB(Editor* editor);
    void setCommentEditorA(Editor* editor);
    void setCommentEditorB(Editor* editor);
    void setFilterA(SelectiveFilter* filter) { filterA = filter; }
    void setFilterB(SelectiveFilter* filter) { filterB = filter; }
    void setMediaPlayerA(MediaPlayer* player) { mediaPlayerA = player; }
    void setMediaPlayerB(MediaPlayer* player) { mediaPlayerB = player; }

    /// The view was shown (true: the selected tab's side or sides are activated) or hidden
    /// (false: both filters deactivated, the last focused editor forgotten; the players are
    /// left to the view).
    void setActive(bool active);
    /// 361 side A, 363 side B, 362 both; any other id does nothing.
    void setActive(int tab);
    void switchToA();
    void switchToB();
    void switchToAB();
    /// Activates the last focused editor and gives it the keyboard focus; nothing without one.
    void activateLastEditor();

    /// Notes the window that has the focus now, for the SELECTED that follows (whose page
    /// switch may move that window before this controller sees the selection).
    void noteFocus();
    /// The user chose a tab: `setActive` with its id; a search-term field that had the focus
    /// gets it back.
    SlotResult onSelector(SelectorActionSlotData data);
    /// FOCUS_SET and FOCUS_KILL alike: the editor becomes the last focused one.
    SlotResult onEditorFocus(EditorActionSlotData data);

    Editor* getLastFocusedEditor() const { return focus.getLastEditor(); }
    MediaPlayer* getLastActivePlayer() const { return lastPlayer.get(); }

private:
    /// One side: its filter, player and editors, and the other side's filter.
    void switchToSide(SelectiveFilter* own, SelectiveFilter* other, MediaPlayer* player,
                      Editor* editor, Editor* commentEditor);
    void follow(Editor* editor, ScopedConnections& connections);

    wxWeakRef<TabSelector> selector;
    wxWeakRef<Editor> editorA;
    wxWeakRef<Editor> editorB;
    wxWeakRef<Editor> commentEditorA;
    wxWeakRef<Editor> commentEditorB;
    wxWeakRef<SelectiveFilter> filterA;
    wxWeakRef<SelectiveFilter> filterB;
    wxWeakRef<MediaPlayer> mediaPlayerA;
    wxWeakRef<MediaPlayer> mediaPlayerB;
    wxWeakRef<MediaPlayer> lastPlayer;
    TabFocusMemory focus;
    ScopedConnections selectorConnections;
    ScopedConnections editorAConnections;
    ScopedConnections editorBConnections;
    ScopedConnections commentEditorAConnections;
    ScopedConnections commentEditorBConnections;
};
