#pragma once

#include "utils/SignalHub.h"
#include "views/Selector.h"
#include "views/TabFocusMemory.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <map>
#include <vector>

class CodeManager;
class Editor;
class KaGroupedButton;
class Table;
struct EditorActionSlotData;

/// Makes the table of the chosen tab of the table view active and shown, the other tables
/// inactive and hidden (a hidden table does no work), brings the focus back to the comment
/// editor last focused on that tab, and makes the memo codes unselectable in the code manager
/// while the intersections tab is chosen.
///
/// Owned by the table view. Selector, code manager, tables and editors are weak references:
/// one destroyed first is forgotten; the connections end with the controller. GUI thread only.
class TableViewSelectorController {
public:
    using TabSelector = Selector<KaGroupedButton, SelectorElement>;

    /// The tab whose table is the intersection table.
    static constexpr int INTERSECTIONS_TAB = 369;
    /// The code manager flag set for that tab.
    static constexpr int NO_MEMO_CODE_SELECTION = 32;

    TableViewSelectorController() = default;
    TableViewSelectorController(const TableViewSelectorController&) = delete;
    TableViewSelectorController& operator=(const TableViewSelectorController&) = delete;

    /// Stores the selector and connects to its SELECTED; null lets go of it.
    void setSelector(TabSelector* selector);
    /// The code manager whose memo-code flag follows the tab; without one the flag is left alone.
    void setCodeManager(CodeManager* manager);
    CodeManager* getCodeManager() const { return codeManager.get(); }

    /// Adds the editor to the tab's editors (after those added before) and follows its focus;
    /// the first editor added becomes the last focused one. Null is ignored.
    void addEditor(int tab, Editor* editor);
    /// Stores the tab's table (a second one replaces the first); null is ignored.
    void addTable(int tab, Table* table);

    /// The table made active by the last switch; null before one, after a deactivation or when
    /// it was destroyed.
    Table* getLastActiveTable() const;
    Editor* getLastFocusedEditor() const { return focus.getLastEditor(); }

    /// The view was shown (true: the selected tab's parts are activated) or hidden (false: the
    /// recorded tables are deactivated and forgotten, and so is the last focused editor).
    void setActive(bool active);
    /// Forgets the recorded tables, switches to the tab and lays out its table's parent again.
    void setActive(int tab);
    /// Activates and shows the tab's table, deactivates and hides the others (ascending tab
    /// order), reactivates the tab's remembered editor (or its first one) and sets the code
    /// manager's flag for the tab. A tab without a table changes nothing.
    void switchTo(int tab);
    /// Activates the last focused editor and gives it the keyboard focus; nothing without one.
    void activateLastEditor();

    /// Notes the window that has the focus now, for the SELECTED that follows (which may hide
    /// that window before this controller sees the selection).
    void noteFocus();
    /// The user chose a tab: `setActive` with its id; a search-term field that had the focus
    /// gets it back.
    SlotResult onSelector(SelectorActionSlotData data);
    /// FOCUS_SET and FOCUS_KILL alike: the editor becomes the last focused one.
    SlotResult onEditorFocus(EditorActionSlotData data);

private:
    Table* tableOf(int tab) const;

    wxWeakRef<TabSelector> selector;
    wxWeakRef<CodeManager> codeManager;
    /// Editors by tab, in insertion order within a tab.
    std::multimap<int, wxWeakRef<Editor>> editors;
    std::map<int, wxWeakRef<Table>> tables;
    TabFocusMemory focus;
    std::vector<wxWeakRef<Table>> activeTables;
    ScopedConnections selectorConnections;
    ScopedConnections editorConnections;
};
