#include "app/ViewSelectorToolBarControllers.h"

#include "analysis/AIDialogFilter.h"
#include "analysis/SingleFilter.h"
#include "analysis/TableData.h"
#include "analysis/TableFilter.h"
#include "controls/KaGroupedButton.h"
#include "filters/SummaryFilter.h"
#include "mainframe/ToolBar.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "views/Table.h"
#include "views/TableViewArea.h"
#include "views/ViewIds.h"

#include <algorithm>

namespace {

const ViewSelector* selectorOf(const ViewSelectorActionSlotData& data) {
    return dynamic_cast<const ViewSelector*>(data.sender);
}

} // namespace

void ToolBarList::add(ToolBar* toolBar) {
    if (toolBar)
        toolBars.emplace_back(toolBar);
}

void ViewSelectorToolBarController::addToolBar(ToolBar* toolBar) {
    toolBars.add(toolBar);
}

void ViewSelectorToolBarController::setViewSelector(ViewSelector* value) {
    connections.clear();
    selector = value;
    if (value)
        connections +=
            value->connectViewSelectorAction(ViewSelectorAction::VIEW_SELECTED,
                                             &ViewSelectorToolBarController::onViewSelected, this);
}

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

SlotResult
ViewSelectorToolBarTextManagerController::onViewSelected(ViewSelectorActionSlotData data) {
    if (const ViewSelector* source = selectorOf(data)) {
        viewId = source->getSelectedViewId();
        update();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult ViewSelectorToolBarTextManagerController::onTextSelected(TextManagerActionSlotData) {
    const TextManager* source = manager.get();
    textSelected = source && !source->getSelections().empty();
    update();
    return SlotResult::NEXT_SLOT;
}

void ViewSelectorToolBarTextManagerController::update() {
    const bool enabled = viewId == TEXT_VIEW_ID && textSelected;
    toolBars.forEach([enabled](ToolBar& toolBar) { toolBar.setExportXHTML(enabled); });
}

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

void ToolBarExportViewController::setGroupManager(GroupManager* value) {
    groupConnections.clear();
    groupManager = value;
    if (value)
        groupConnections += value->connectGroupManagerAction(
            GroupManagerAction::SELECT_GROUP, &ToolBarExportViewController::onGroupSelected, this);
}

void ToolBarExportViewController::evaluate() {
    const bool enabled = evaluateViewExport();
    toolBars.forEach([enabled](ToolBar& toolBar) { toolBar.setExportView(enabled); });
}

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
        const auto* table = dynamic_cast<const Table*>(filter);
        const TableData* data = table ? table->getTableData() : nullptr;
        return data && data->size() > 0;
    }
    case SUMMARY_VIEW_ID: {
        const SummaryFilter* filter = summaryViewFilter.get();
        return filter && !filter->getData().empty();
    }
    case SEARCH_VIEW_ID:
        return true;
    default:
        // The selection view registers its filter when it comes; until then, like any other
        // id, it has nothing to export.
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
