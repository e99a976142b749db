#pragma once

#include "analysis/ManagerData.h"
#include "controls/ToolBarActionObserveable.h"
#include "dialogs/KaDialogBase.h"
#include "pinboard/PinBoard.h"
#include "utils/SignalHub.h"
#include "views/Selector.h"
#include "views/ViewSelector.h"

#include <wx/weakref.h>

#include <memory>
#include <vector>

class AIDialogFilter;
class GroupManager;
class KaGroupedButton;
class SearchFilter;
class StatusCtrl;
class SelectiveFilter;
class SingleFilter;
class SummaryFilter;
class TableFilter;
class TextManager;
class ToolBar;
struct FilterActionSlotData;
struct GroupManagerActionSlotData;
struct SearchFilterActionSlotData;

/// The tool bars added, in order; one destroyed while registered is skipped and dropped.
class ToolBarList {
public:
    void add(ToolBar* toolBar);
    /// Calls `apply` on every living tool bar in the order added.
    template <class Apply> void forEach(Apply apply) {
        std::erase_if(toolBars, [](const wxWeakRef<ToolBar>& t) { return !t; });
        for (const wxWeakRef<ToolBar>& t : toolBars)
            apply(*t.get());
    }

private:
    std::vector<wxWeakRef<ToolBar>> toolBars;
};

/// Tells the tool bars which view is shown. Owned by the main window, which adds both tool
/// bars and sets the selector once; the selector is a weak reference and the connection ends
/// with the controller. GUI thread only.
class ViewSelectorToolBarController {
public:
    ViewSelectorToolBarController() = default;
    ViewSelectorToolBarController(const ViewSelectorToolBarController&) = delete;
    ViewSelectorToolBarController& operator=(const ViewSelectorToolBarController&) = delete;

    void addToolBar(ToolBar* toolBar);
    /// Stores the selector and connects to its VIEW_SELECTED; null lets go of it.
    void setViewSelector(ViewSelector* selector);
    /// Every tool bar gets the selected view id; slot data of another hub changes nothing.
    SlotResult onViewSelected(ViewSelectorActionSlotData data);

private:
    ToolBarList toolBars;
    wxWeakRef<ViewSelector> selector;
    ScopedConnections connections;
};

/// Enables the tool bars' "Print view" export entry exactly while the text view is shown with
/// a text selected in the text manager. Ownership and lifetime as above; the manager is a weak
/// reference too.
class ViewSelectorToolBarTextManagerController {
public:
    ViewSelectorToolBarTextManagerController() = default;
    ViewSelectorToolBarTextManagerController(const ViewSelectorToolBarTextManagerController&) =
        delete;
    ViewSelectorToolBarTextManagerController&
    operator=(const ViewSelectorToolBarTextManagerController&) = delete;

    void addToolBar(ToolBar* toolBar);
    /// Stores the manager and connects to its SELECT_TEXT and RESET; null lets go of it.
    void setTextManager(TextManager* manager);
    void setViewSelector(ViewSelector* selector);
    /// Stores the selected view id, then updates the entry.
    SlotResult onViewSelected(ViewSelectorActionSlotData data);
    /// Reads whether a text is selected, then updates the entry.
    SlotResult onTextSelected(TextManagerActionSlotData data);

private:
    void update();

    ToolBarList toolBars;
    wxWeakRef<TextManager> manager;
    wxWeakRef<ViewSelector> selector;
    int viewId = -1;
    bool textSelected = false;
    ScopedConnections managerConnections;
    ScopedConnections selectorConnections;
};

/// Enables the tool bars' "Current view…" export entry when the shown view has something to
/// export: the text view a text in its filter, the selection view anything in either of its
/// two filters, the table view a cell in its active table, the AI dialog view a dialog in its
/// filter, the search view always; other views (and the views
/// whose filters are not registered) never. Process-wide, created on first use and never
/// destroyed. Tool bars, the selectors and the group manager are weak references; a filter
/// counts as gone once its hub has ended the connection, so one destroyed first is forgotten.
/// GUI thread only.
class ToolBarExportViewController {
public:
    static ToolBarExportViewController& getInstance();
    ToolBarExportViewController(const ToolBarExportViewController&) = delete;
    ToolBarExportViewController& operator=(const ToolBarExportViewController&) = delete;

    void addToolBar(ToolBar* toolBar);
    /// Each setter stores (null lets go) and connects to what re-evaluates the entry.
    void setViewSelector(ViewSelector* selector);
    void setTextViewFilter(SingleFilter* filter);
    /// The table view's frequency (texts by codes) and intersection (codes by codes) tables.
    void setTCTableViewFilter(TableFilter* filter);
    void setCCTableViewFilter(TableFilter* filter);
    /// The table view's tab selector: each SELECTED re-evaluates.
    void setSelector(Selector<KaGroupedButton, SelectorElement>* selector);
    void setAIDialogViewFilter(AIDialogFilter* filter);
    /// The search view's filter: SEARCH_FINISHED and RESET_SEARCH re-evaluate.
    void setSearchViewFilter(SearchFilter* filter);
    /// One of the selection view's two filters (A, then B); one added before is not added
    /// again, null is ignored.
    void addSelectiveViewFilter(SelectiveFilter* filter);
    /// The summary view's filter: the entry is on while it holds an item.
    void setSummaryViewFilter(SummaryFilter* filter);
    void setGroupManager(GroupManager* manager);

    /// Sets every living tool bar's entry, in the order added.
    void evaluate();
    /// Whether the shown view has something to export.
    bool evaluateViewExport() const;

    SlotResult onViewSelected(ViewSelectorActionSlotData data);
    SlotResult onFilterChanged(FilterActionSlotData data);
    SlotResult onGroupSelected(GroupManagerActionSlotData data);
    SlotResult onTableSelector(SelectorActionSlotData data);
    /// A search has finished: the flag is set, then the entry evaluated.
    SlotResult onSearchFinished(SearchFilterActionSlotData data);
    /// The search was reset: the flag is cleared, then the entry evaluated.
    SlotResult onSearchReset(SearchFilterActionSlotData data);
    /// Whether a search has finished since the last reset. The search view's entry does not
    /// read it: that view can always be exported.
    bool isSearchFinished() const { return searchFinished; }
    /// How often the entry was evaluated (tests count the evaluations a signal causes).
    int getEvaluationCount() const { return evaluations; }

private:
    ToolBarExportViewController() = default;

    /// A filter with the connection through which it announces changes; the connection ends
    /// with the filter's hub, which tells that the filter is gone.
    template <class Filter> struct HeldFilter {
        Filter* filter = nullptr;
        ScopedHubConnection changed;
        Filter* get() const { return changed.connected() ? filter : nullptr; }
    };
    template <class Filter> void hold(HeldFilter<Filter>& held, Filter* filter);

    ToolBarList toolBars;
    wxWeakRef<ViewSelector> selector;
    wxWeakRef<GroupManager> groupManager;
    HeldFilter<SingleFilter> textViewFilter;
    HeldFilter<TableFilter> tcTableViewFilter;
    HeldFilter<TableFilter> ccTableViewFilter;
    HeldFilter<AIDialogFilter> aiDialogViewFilter;
    /// The search view's filter is only listened to (never read), so one destroyed first merely
    /// ends these connections.
    ScopedHubConnection searchFinishedConnection;
    ScopedHubConnection searchResetConnection;
    bool searchFinished = false;
    int evaluations = 0;
    std::vector<std::unique_ptr<HeldFilter<SelectiveFilter>>> selectiveViewFilters;
    HeldFilter<SummaryFilter> summaryViewFilter;
    wxWeakRef<Selector<KaGroupedButton, SelectorElement>> tableSelector;
    ScopedConnections selectorConnections;
    ScopedConnections tableSelectorConnections;
    ScopedConnections groupConnections;
};

/// Shows the search view's result count in the status line: after a search has finished or was
/// aborted "%d results" until replaced, after a reset (or while there is no count) an empty line
/// that clears within 5 ms; selecting another view clears it and coming back shows it again.
/// Owned by the main window, which sets the three partners once; they are weak references and
/// the connections end with the controller. GUI thread only.
class ViewSelectorSearchFilterStatusCtrlController {
public:
    /// How long the empty text stays: the line clears almost at once.
    static constexpr int CLEAR_MS = 5;

    ViewSelectorSearchFilterStatusCtrlController() = default;
    ViewSelectorSearchFilterStatusCtrlController(
        const ViewSelectorSearchFilterStatusCtrlController&) = delete;
    ViewSelectorSearchFilterStatusCtrlController&
    operator=(const ViewSelectorSearchFilterStatusCtrlController&) = delete;

    /// Stores only.
    void setStatusCtrl(StatusCtrl* control);
    /// Stores the filter and connects its SEARCH_FINISHED, RESET_SEARCH and ABORT_SEARCH.
    void setSearchFilter(SearchFilter* filter);
    void setViewSelector(ViewSelector* selector);

    SlotResult onSearch(SearchFilterActionSlotData data);
    SlotResult onViewSelected(ViewSelectorActionSlotData data);
    /// The filter's count into the status line (see the class); nothing without either.
    void showStatus();

private:
    void clearStatus();

    wxWeakRef<StatusCtrl> statusCtrl;
    wxWeakRef<SearchFilter> filter;
    wxWeakRef<ViewSelector> selector;
    ScopedConnections filterConnections;
    ScopedConnections selectorConnections;
};

/// Opens and closes the pin board from the tool bars' pin-board buttons and keeps every
/// button's selection equal to the board's visibility, however the board was opened or
/// closed. Owned by the main window, which sets the board and adds both tool bars; the board
/// and the tool bars are weak references, the connections end with the controller. GUI thread
/// only.
class PinBoardToolBarController {
public:
    PinBoardToolBarController() = default;
    PinBoardToolBarController(const PinBoardToolBarController&) = delete;
    PinBoardToolBarController& operator=(const PinBoardToolBarController&) = delete;

    /// Stores the board and follows its OPEN and CLOSE; null lets go of it.
    void setPinBoard(PinBoard* board);
    /// Appends the tool bar and follows its ON_PINBOARD_BUT.
    void addToolBar(ToolBar* toolBar);
    PinBoard* getPinBoard() const { return pinBoard.get(); }

    /// A selected button opens a hidden board, a deselected one closes a shown board with OK;
    /// anything else changes nothing.
    SlotResult onToolBarPinBoardButton(ToolBarActionSlotData data);
    SlotResult onPinBoardOpen(KaDialogActionSlotData data);
    SlotResult onPinBoardClose(KaDialogActionSlotData data);

private:
    void selectButtons(bool selected);

    ToolBarList toolBars;
    wxWeakRef<PinBoard> pinBoard;
    ScopedConnections boardConnections;
    ScopedConnections toolBarConnections;
};
