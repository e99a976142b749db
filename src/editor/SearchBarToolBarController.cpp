#include "editor/SearchBarToolBarController.h"

#include "editor/SearchBar.h"
#include "editor/SearchButtonHost.h"
#include "gui/GuiUtils.h"
#include "input/HotkeyManager.h"
#include "utils/HotkeyIds.h"

#include <wx/event.h>

#include <algorithm>

SearchBarToolBarController& SearchBarToolBarController::getInstance() {
    // Never destroyed: bars and tool bars may still leave while the process ends.
    static SearchBarToolBarController* instance = new SearchBarToolBarController;
    return *instance;
}

SearchBarToolBarController::SearchBarToolBarController() {
    keyCatching = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

void SearchBarToolBarController::addSearchSearchBar(SearchBar* bar) {
    if (!bar)
        return;
    auto& connections = barConnections[bar];
    connections = std::make_unique<ScopedConnections>();
    *connections += bar->connectSearchAction(
        SearchAction::ACTIVATE, &SearchBarToolBarController::onSearchBarActivated, this);
    *connections += bar->connectSearchAction(SearchAction::SHOWN,
                                             &SearchBarToolBarController::onSearchBarShown, this);
    *connections += bar->connectSearchAction(SearchAction::HIDDEN,
                                             &SearchBarToolBarController::onSearchBarHidden, this);
}

void SearchBarToolBarController::removeSearchBar(SearchBar* bar) {
    if (activeBar == bar)
        activeBar = nullptr;
    barConnections.erase(bar);
}

void SearchBarToolBarController::addToolBar(SearchButtonHost* toolBar) {
    if (!toolBar || std::find(toolBars.begin(), toolBars.end(), toolBar) != toolBars.end())
        return;
    toolBars.push_back(toolBar);
    auto connections = std::make_unique<ScopedConnections>();
    *connections += toolBar->getSearchButtonHub().connectToolBarAction(
        ToolBarAction::ON_SEARCH_BUT, &SearchBarToolBarController::onToolBarSearchButton, this);
    toolBarConnections[toolBar] = std::move(connections);
    toolBar->keepSearchButtonCoupling(
        ObserverRegistration([this, toolBar] { forgetToolBar(toolBar); }));
}

void SearchBarToolBarController::forgetToolBar(SearchButtonHost* toolBar) {
    std::erase(toolBars, toolBar);
    toolBarConnections.erase(toolBar);
}

void SearchBarToolBarController::setSearchButtonsSelected(bool value) {
    for (SearchButtonHost* toolBar : toolBars)
        toolBar->setSearchButSelected(value);
}

SlotResult SearchBarToolBarController::onSearchBarActivated(SearchActionSlotData data) {
    auto* bar = dynamic_cast<SearchBar*>(data.sender);
    if (!bar || bar == activeBar)
        return SlotResult::NEXT_SLOT;
    SearchBar* previous = activeBar;
    // The new bar is the active one before the old one hears of it: a slot of its DEACTIVATE
    // that asks already gets the right answer.
    activeBar = bar;
    if (previous)
        previous->setActive(false);
    setSearchButtonsSelected(bar->IsShown());
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarToolBarController::onSearchBarShown(SearchActionSlotData data) {
    if (dynamic_cast<SearchBar*>(data.sender))
        setSearchButtonsSelected(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarToolBarController::onSearchBarHidden(SearchActionSlotData data) {
    if (dynamic_cast<SearchBar*>(data.sender))
        setSearchButtonsSelected(false);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarToolBarController::onToolBarSearchButton(ToolBarActionSlotData) {
    // Every tool bar's button follows from the bar's SHOWN and HIDDEN, so the pressed tool
    // bar needs nothing more.
    if (!activeBar)
        return SlotResult::NEXT_SLOT;
    // Showing gives the bar's field the focus.
    activeBar->Show(!activeBar->IsShown());
    return SlotResult::NEXT_SLOT;
}

bool SearchBarToolBarController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN || !activeBar)
        return true;
    auto* key = dynamic_cast<wxKeyEvent*>(&event);
    if (!key)
        return true;
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (hotkeys->isHotkeyEvent(*key, KEYID_OPEN_SEARCH)) {
        auto* origin = dynamic_cast<wxWindow*>(event.GetEventObject());
        // The bar's own fields close it on this key.
        if (origin && GuiUtils::isChildOf(activeBar, origin))
            return true;
        activeBar->Show(true);
        return false;
    }
    if (hotkeys->isHotkeyEvent(*key, KEYID_REPLACE)) {
        SearchBar* bar = activeBar;
        bar->Show(true);
        // A slot of the show may have destroyed or replaced the active bar.
        if (bar == activeBar)
            bar->setReplaceFocus();
        return false;
    }
    return true;
}
