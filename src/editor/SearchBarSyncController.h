#pragma once

#include "editor/SearchActionObserveable.h"
#include "utils/kastr.h"

/// Carries the last term of any search bar over to a bar being opened. Every bar connects its
/// VALUE_CHANGED and SHOWN here in its own connect step (and owns those connections), so the
/// controller holds no bar. Process-wide, created on first use and never destroyed. GUI thread
/// only.
class SearchBarSyncController {
public:
    static SearchBarSyncController& getInstance();
    virtual ~SearchBarSyncController() = default;
    SearchBarSyncController(const SearchBarSyncController&) = delete;
    SearchBarSyncController& operator=(const SearchBarSyncController&) = delete;

    /// Stores the bar's term as the last term, the empty one of a closed bar too.
    virtual SlotResult onSearchBarValueChange(SearchActionSlotData data);
    /// Gives the bar the last term, keeping its mode.
    virtual SlotResult onSearchBarShown(SearchActionSlotData data);

    const kastr& getLastTerm() const { return lastTerm; }

private:
    SearchBarSyncController() = default;

    kastr lastTerm;
};
