/*
 * Keeps tool bar buttons and the status line's search count in step with the selected view and the
 * content behind it. Each controller is given its sources through setters, which drop the
 * connections to the previous source before connecting the new one. When an event arrives, the
 * handlers mostly read the state afresh from the sources they hold and push the result to every
 * tool bar in their list. Setting a source or adding a tool bar refreshes nothing by itself; the
 * next event does. The pin board controller works in both directions, from button to board and
 * from board to buttons. Handlers answer NEXT_SLOT on every path.
 */
#include "app/ViewSelectorToolBarControllers.h"

#include "analysis/AIDialogFilter.h"
#include "analysis/SingleFilter.h"
#include "analysis/TableData.h"
#include "analysis/TableFilter.h"
#include "controls/KaGroupedButton.h"
#include "filters/SearchFilter.h"
#include "filters/SelectiveFilter.h"
#include "filters/SummaryFilter.h"
#include "mainframe/StatusCtrl.h"
#include "mainframe/ToolBar.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "uitexts/UiTexts.h"
#include "views/Table.h"
#include "views/TableViewArea.h"
#include "views/ViewIds.h"

#include <algorithm>

namespace {

// Null when the sender is null or is not a ViewSelector, so callers test the result before reading
// a view id from it.
const ViewSelector* selectorOf(const ViewSelectorActionSlotData& data) {
    return dynamic_cast<const ViewSelector*>(data.sender);
}

} // namespace

// Null is ignored, so callers may pass on a tool bar that was not created. Duplicates are not
// filtered: a tool bar added twice is stored twice.
void ToolBarList::add(ToolBar* toolBar) {
    if (toolBar)
        toolBars.emplace_back(toolBar);
}

void ViewSelectorToolBarController::addToolBar(ToolBar* toolBar) {
    toolBars.add(toolBar);
}

void ViewSelectorToolBarController::setViewSelector(ViewSelector* value) {
    // Clearing comes first so that a replaced selector can no longer reach the handler. Passing
    // null therefore just detaches.
    connections.clear();
    selector = value;
    if (value)
        connections +=
            value->connectViewSelectorAction(ViewSelectorAction::VIEW_SELECTED,
                                             &ViewSelectorToolBarController::onViewSelected, this);
}

// The id is read from the sender rather than from the held selector, then copied into the lambda
// so that every tool bar gets the same value.
SlotResult ViewSelectorToolBarController::onViewSelected(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data)) {
        const int id = source->getSelectedViewId();
        toolBars.forEach([id](ToolBar& toolBar) { toolBar.setSelectedViewId(id); });
    }
    return SlotResult::NEXT_SLOT;
}

void ViewSelectorToolBarTextManagerController::addToolBar(ToolBar* toolBar) {
    toolBars.add(toolBar);
}

// Both actions lead to the same handler, because a reset can empty the selection just as a
// selection can fill it.
void ViewSelectorToolBarTextManagerController::setTextManager(TextManager* value) {
    managerConnections.clear();
    manager = value;
    if (!value)
        return;
    for (TextManagerAction action : {TextManagerAction::SELECT_TEXT, TextManagerAction::RESET})
        managerConnections += value->connectTextManagerAction(
            action, &ViewSelectorToolBarTextManagerController::onTextSelected, this);
}

void ViewSelectorToolBarTextManagerController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED,
            &ViewSelectorToolBarTextManagerController::onViewSelected, this);
}

// Remembers the view id even when no text is selected, since `update` needs both halves and they
// arrive in separate events.
SlotResult
ViewSelectorToolBarTextManagerController::onViewSelected(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data)) {
        viewId = source->getSelectedViewId();
        update();
    }
    return SlotResult::NEXT_SLOT;
}

// The action itself is not examined; the manager's present selections decide. A manager that is
// gone counts as having no selection, which turns the button off.
SlotResult ViewSelectorToolBarTextManagerController::onTextSelected(TextManagerActionSlotData) {
    const TextManager* source = manager.get();
    textSelected = source && !source->getSelections().empty();
    update();
    return SlotResult::NEXT_SLOT;
}

// Both conditions must hold, in whichever order they came about. If text is selected while a table
// is shown, the button stays off; on switching to the text view, `onViewSelected` finds
// `textSelected` already true and turns it on.
void ViewSelectorToolBarTextManagerController::update() {
    const bool enabled = viewId == TEXT_VIEW_ID && textSelected;
    toolBars.forEach([enabled](ToolBar& toolBar) { toolBar.setExportXHTML(enabled); });
}

// Built on the first call and kept until the program exits, so it can outlive the windows, filters
// and managers handed to it. That is why the held sources are tested for null on each use.
ToolBarExportViewController& ToolBarExportViewController::getInstance() {
    static ToolBarExportViewController instance;
    return instance;
}

void ToolBarExportViewController::addToolBar(ToolBar* toolBar) {
    toolBars.add(toolBar);
}

void ToolBarExportViewController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED, &ToolBarExportViewController::onViewSelected, this);
}

// Shared by the filter setters: one slot holds one filter and its one connection. The old
// connection is cut before the new filter is stored, so a replaced filter no longer triggers an
// evaluation. A null filter leaves the slot empty, which `evaluateViewExport` reads as nothing to
// export.
template <class Filter>
void ToolBarExportViewController::hold(HeldFilter<Filter>& held, Filter* filter) {
    held.changed.disconnect();
    held.filter = filter;
    if (filter)
        held.changed = filter->connectFilterAction(
            FilterAction::FILTER_CHANGED, &ToolBarExportViewController::onFilterChanged, this);
}

void ToolBarExportViewController::setTextViewFilter(SingleFilter* filter) {
    hold(textViewFilter, filter);
}

// Unlike the other filter setters, this one collects filters instead of replacing the previous
// one. Adding the same filter again returns early, which avoids a second connection and with it
// two evaluations per change.
void ToolBarExportViewController::addSelectiveViewFilter(SelectiveFilter* filter) {
    if (!filter)
        return;
    // Filters destroyed since are dropped here; a living one is held once.
    std::erase_if(selectiveViewFilters, [](const auto& held) { return !held->get(); });
    for (const auto& held : selectiveViewFilters)
        if (held->get() == filter)
            return;
    // Each entry is allocated separately, so its address stays the same when the vector grows or
    // drops other entries.
    auto held = std::make_unique<HeldFilter<SelectiveFilter>>();
    hold(*held, filter);
    selectiveViewFilters.push_back(std::move(held));
}

void ToolBarExportViewController::setTCTableViewFilter(TableFilter* filter) {
    hold(tcTableViewFilter, filter);
}

void ToolBarExportViewController::setCCTableViewFilter(TableFilter* filter) {
    hold(ccTableViewFilter, filter);
}

void ToolBarExportViewController::setSelector(Selector<KaGroupedButton, SelectorElement>* value) {
    tableSelectorConnections.clear();
    tableSelector = value;
    if (value)
        tableSelectorConnections += value->connectSelectorAction(
            SelectorAction::SELECTED, &ToolBarExportViewController::onTableSelector, this);
}

void ToolBarExportViewController::setSummaryViewFilter(SummaryFilter* filter) {
    hold(summaryViewFilter, filter);
}

void ToolBarExportViewController::setAIDialogViewFilter(AIDialogFilter* filter) {
    hold(aiDialogViewFilter, filter);
}

// Takes no reference to the filter, only the two connections. Null leaves both disconnected.
void ToolBarExportViewController::setSearchViewFilter(SearchFilter* filter) {
    searchFinishedConnection.disconnect();
    searchResetConnection.disconnect();
    if (!filter)
        return;
    searchFinishedConnection = filter->connectSearchFilterAction(
        SearchFilterAction::SEARCH_FINISHED, &ToolBarExportViewController::onSearchFinished, this);
    searchResetConnection = filter->connectSearchFilterAction(
        SearchFilterAction::RESET_SEARCH, &ToolBarExportViewController::onSearchReset, this);
}

SlotResult ToolBarExportViewController::onSearchFinished(SearchFilterActionSlotData) {
    searchFinished = true;
    evaluate();
    return SlotResult::NEXT_SLOT;
}

SlotResult ToolBarExportViewController::onSearchReset(SearchFilterActionSlotData) {
    searchFinished = false;
    evaluate();
    return SlotResult::NEXT_SLOT;
}

void ToolBarExportViewController::setGroupManager(GroupManager* value) {
    groupConnections.clear();
    groupManager = value;
    if (value)
        groupConnections += value->connectGroupManagerAction(
            GroupManagerAction::SELECT_GROUP, &ToolBarExportViewController::onGroupSelected, this);
}

// The single place where the export button is set. Every handler of this class ends here, so the
// answer is computed from the current state, whichever event came in.
void ToolBarExportViewController::evaluate() {
    ++evaluations;
    const bool enabled = evaluateViewExport();
    toolBars.forEach([enabled](ToolBar& toolBar) { toolBar.setExportView(enabled); });
}

// Decides from the selected view alone which source is asked, so a change in the filter of a
// hidden view leaves the answer as it was. A missing selector, or a missing filter for the views
// that need one, gives false.
bool ToolBarExportViewController::evaluateViewExport() const {
    const ViewSelector* shown = selector.get();
    if (!shown)
        return false;
    switch (shown->getSelectedViewId()) {
    case TEXT_VIEW_ID: {
        const SingleFilter* filter = textViewFilter.get();
        return filter && !filter->getFilterData().textsEmpty();
    }
    case AI_DIALOG_VIEW_ID: {
        const AIDialogFilter* filter = aiDialogViewFilter.get();
        if (!filter)
            return false;
        const AIDialogFilterData dialogs = filter->getAIDialogFilterData();
        // The list may still contain entries whose dialog is gone, so its size is not enough. With
        // three entries of which two have expired the export is offered; with all three expired it
        // is not.
        return std::any_of(dialogs.begin(), dialogs.end(),
                           [](const auto& dialog) { return !dialog.expired(); });
    }
    case TABLE_VIEW_ID: {
        // The table view's active table, found through what is held here (the tab selector and
        // the two tables' filters), each of which counts as gone once destroyed: the view itself
        // is never reached, so a view destroyed first is never called.
        const auto* tabs = tableSelector.get();
        const SelectorElement* tab = tabs ? tabs->getSelection() : nullptr;
        const TableFilter* filter = nullptr;
        if (tab && tab->getId() == TableViewArea::FREQUENCIES_TAB)
            filter = tcTableViewFilter.get();
        else if (tab && tab->getId() == TableViewArea::INTERSECTIONS_TAB)
            filter = ccTableViewFilter.get();
        // The rows are reached by a cast from the filter interface to Table. The cast gives null
        // for a null filter, which covers no selected tab or an unknown one, as well as for a
        // filter that is not a Table; each case ends in false.
        const auto* table = dynamic_cast<const Table*>(filter);
        const TableData* data = table ? table->getTableData() : nullptr;
        return data && data->size() > 0;
    }
    case SELECTION_VIEW_ID:
        // Either side holding something: the export covers both.
        return std::any_of(selectiveViewFilters.begin(), selectiveViewFilters.end(),
                           [](const auto& held) {
                               // An entry whose filter was destroyed stays in the list until the
                               // next `addSelectiveViewFilter`, hence the null test. With no
                               // entries at all the result is false.
                               const SelectiveFilter* filter = held->get();
                               return filter && !filter->getFilterData().empty();
                           });
    case SEARCH_VIEW_ID:
        return true;
    case SUMMARY_VIEW_ID: {
        const SummaryFilter* filter = summaryViewFilter.get();
        return filter && !filter->getData().empty();
    }
    default:
        // Any other id has nothing to export.
        return false;
    }
}

SlotResult ToolBarExportViewController::onViewSelected(ViewSelectorActionSlotData data) {
    if (selectorOf(data))
        evaluate();
    return SlotResult::NEXT_SLOT;
}

SlotResult ToolBarExportViewController::onFilterChanged(FilterActionSlotData) {
    evaluate();
    return SlotResult::NEXT_SLOT;
}

// Another tab means another table, so the export is judged again. The sender is compared after a
// cast to its observable base, because a base part may lie at a different address than the whole
// object. Testing `tableSelector` first keeps a null sender from matching a selector that is gone.
SlotResult ToolBarExportViewController::onTableSelector(SelectorActionSlotData data) {
    if (tableSelector &&
        data.sender == static_cast<SelectorActionObserveable*>(tableSelector.get()))
        evaluate();
    return SlotResult::NEXT_SLOT;
}

SlotResult ToolBarExportViewController::onGroupSelected(GroupManagerActionSlotData data) {
    if (dynamic_cast<const GroupManager*>(data.sender))
        evaluate();
    return SlotResult::NEXT_SLOT;
}

// --- the search view's count in the status line ------------------------------------------------

void ViewSelectorSearchFilterStatusCtrlController::setStatusCtrl(StatusCtrl* control) {
    statusCtrl = control;
}

// An aborted search is listened to as well, since it also has a count to show; `showStatus` picks
// the wording.
void ViewSelectorSearchFilterStatusCtrlController::setSearchFilter(SearchFilter* value) {
    filterConnections.clear();
    filter = value;
    if (!value)
        return;
    using Self = ViewSelectorSearchFilterStatusCtrlController;
    for (SearchFilterAction action :
         {SearchFilterAction::SEARCH_FINISHED, SearchFilterAction::RESET_SEARCH,
          SearchFilterAction::ABORT_SEARCH})
        filterConnections += value->connectSearchFilterAction(action, &Self::onSearch, this);
}

void ViewSelectorSearchFilterStatusCtrlController::setViewSelector(ViewSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED,
            &ViewSelectorSearchFilterStatusCtrlController::onViewSelected, this);
}

SlotResult ViewSelectorSearchFilterStatusCtrlController::onSearch(SearchFilterActionSlotData) {
    showStatus();
    return SlotResult::NEXT_SLOT;
}

// Returning to the search view shows the count again from the filter, without a new search.
// Selecting any other view clears the line.
SlotResult
ViewSelectorSearchFilterStatusCtrlController::onViewSelected(ViewSelectorActionSlotData data) {
    const ViewSelector* shown = selectorOf(data);
    if (!shown)
        return SlotResult::NEXT_SLOT;
    if (shown->getSelectedViewId() == SEARCH_VIEW_ID)
        showStatus();
    else
        clearStatus();
    return SlotResult::NEXT_SLOT;
}

// A negative count means there is no result to report and clears the line, while zero is a valid
// result and is shown. For example, 12 results after an abort use the text SEARCH_CANCELED with
// 12, a finished search without hits uses END_SEARCH with 0, and -1 clears.
void ViewSelectorSearchFilterStatusCtrlController::showStatus() {
    StatusCtrl* line = statusCtrl.get();
    const SearchFilter* source = filter.get();
    if (!line || !source)
        return;
    const int count = source->getResultCount();
    if (count < 0) {
        clearStatus();
        return;
    }
    const char* key = source->isAborted() ? "SEARCH_CANCELED" : "END_SEARCH";
    // The translated text serves as the format string, so the text under either key must take
    // exactly one integer.
    line->setStatusText(wxString::Format(uiText(key), count), -1, -1);
}

void ViewSelectorSearchFilterStatusCtrlController::clearStatus() {
    if (StatusCtrl* line = statusCtrl.get())
        line->setStatusText(wxString(), CLEAR_MS, -1);
}

// --- PinBoardToolBarController ---

void PinBoardToolBarController::setPinBoard(PinBoard* board) {
    boardConnections.clear();
    pinBoard = board;
    if (!board)
        return;
    boardConnections += board->connectKaDialogAction(
        KaDialogAction::OPEN, &PinBoardToolBarController::onPinBoardOpen, this);
    boardConnections += board->connectKaDialogAction(
        KaDialogAction::CLOSE, &PinBoardToolBarController::onPinBoardClose, this);
}

// The null test comes before `connectToolBarAction`, which needs a real object. Connections add up
// over all tool bars and are separate from those of the board, so `setPinBoard` can swap the board
// without losing the buttons.
void PinBoardToolBarController::addToolBar(ToolBar* toolBar) {
    if (!toolBar)
        return;
    toolBars.add(toolBar);
    toolBarConnections += toolBar->connectToolBarAction(
        ToolBarAction::ON_PINBOARD_BUT, &PinBoardToolBarController::onToolBarPinBoardButton, this);
}

// The button has already changed when this runs, so its state is the wish and the board follows
// it. Nothing happens when the two agree: a selected button with a visible board does not open it
// a second time.
SlotResult PinBoardToolBarController::onToolBarPinBoardButton(ToolBarActionSlotData data) {
    auto* toolBar = dynamic_cast<ToolBar*>(data.sender);
    PinBoard* board = pinBoard.get();
    if (!toolBar || !board)
        return SlotResult::NEXT_SLOT;
    if (toolBar->isPinButSelected() && !board->IsShown())
        board->open();
    else if (!toolBar->isPinButSelected() && board->IsShown())
        board->ok();
    return SlotResult::NEXT_SLOT;
}

// Brings the buttons of all tool bars in line, including when the board was opened by something
// other than a button. The test of `data.sender` matters once the board is gone: the cast of a
// null pointer is null, and a null sender would otherwise compare equal.
SlotResult PinBoardToolBarController::onPinBoardOpen(KaDialogActionSlotData data) {
    if (data.sender && data.sender == static_cast<KaDialogActionObserveable*>(pinBoard.get()))
        selectButtons(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult PinBoardToolBarController::onPinBoardClose(KaDialogActionSlotData data) {
    if (data.sender && data.sender == static_cast<KaDialogActionObserveable*>(pinBoard.get()))
        selectButtons(false);
    return SlotResult::NEXT_SLOT;
}

void PinBoardToolBarController::selectButtons(bool selected) {
    toolBars.forEach([selected](ToolBar& toolBar) { toolBar.setPinButSelected(selected); });
}
