/*
 * Remembers the term of whichever search bar changed last and writes it into a bar when that bar
 * is shown. Senders that are not search bars are ignored, and both slots return NEXT_SLOT whatever
 * they did.
 */
#include "editor/SearchBarSyncController.h"

#include "editor/SearchBar.h"

SearchBarSyncController& SearchBarSyncController::getInstance() {
    // Never destroyed: bars may still disconnect while the process ends.
    static SearchBarSyncController* instance = new SearchBarSyncController;
    return *instance;
}

SlotResult SearchBarSyncController::onSearchBarValueChange(SearchActionSlotData data) {
    if (auto* bar = dynamic_cast<SearchBar*>(data.sender))
        lastTerm = bar->getData().searchTerm;
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchBarSyncController::onSearchBarShown(SearchActionSlotData data) {
    auto* bar = dynamic_cast<SearchBar*>(data.sender);
    if (!bar)
        return SlotResult::NEXT_SLOT;
    SearchBarData barData = bar->getData();
    barData.searchTerm = lastTerm;
    bar->setData(std::move(barData));
    return SlotResult::NEXT_SLOT;
}
