#pragma once

#include "controls/ToolBarActionObserveable.h"
#include "editor/SearchActionObserveable.h"
#include "gui/GlobalEventManager.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <map>
#include <memory>
#include <vector>

class SearchBar;
class SearchButtonHost;

/// Keeps the one active search bar of the process (the bar of the view whose editor was
/// activated last), holds the tool bars' search buttons in step with the bars and opens the
/// active bar on the open-search and replace hotkeys, which it catches application-wide.
///
/// The open-search key pressed in a window inside the active bar passes on (the bar's own
/// field closes the bar on it); from anywhere else it opens the active bar and is consumed.
/// The replace key opens the active bar with the focus in its replacement field from
/// anywhere. Without an active bar both keys pass on.
///
/// Every bar registers in its own connect step and leaves in its destructor; a tool bar's
/// entry ends with the tool bar (the registration it keeps). Process-wide, created on first
/// use and never destroyed. GUI thread only.
class SearchBarToolBarController : public GlobalEventCatcher {
public:
    static SearchBarToolBarController& getInstance();
    ~SearchBarToolBarController() override = default;
    SearchBarToolBarController(const SearchBarToolBarController&) = delete;
    SearchBarToolBarController& operator=(const SearchBarToolBarController&) = delete;

    /// Follows the bar's ACTIVATE, SHOWN and HIDDEN.
    void addSearchSearchBar(SearchBar* bar);
    /// Forgets the bar; when it is the active one there is no active bar afterwards.
    void removeSearchBar(SearchBar* bar);
    /// Follows the host's search button; the host keeps the registration, so it is forgotten
    /// when it goes first.
    void addToolBar(SearchButtonHost* toolBar);

    SearchBar* getActiveBar() const { return activeBar; }
    std::size_t countToolBars() const { return toolBars.size(); }

    virtual SlotResult onSearchBarActivated(SearchActionSlotData data);
    virtual SlotResult onSearchBarShown(SearchActionSlotData data);
    virtual SlotResult onSearchBarHidden(SearchActionSlotData data);
    virtual SlotResult onToolBarSearchButton(ToolBarActionSlotData data);
    /// Key-down events of the whole application: true passes the event on.
    bool handleEvent(wxEvent& event) override;

private:
    SearchBarToolBarController();
    void setSearchButtonsSelected(bool value);
    void forgetToolBar(SearchButtonHost* toolBar);

    SearchBar* activeBar = nullptr;
    std::vector<SearchButtonHost*> toolBars;
    /// The slots on each registered bar's hub, ended when the bar leaves.
    std::map<SearchBar*, std::unique_ptr<ScopedConnections>> barConnections;
    /// The slot on each tool bar's hub, ended when the tool bar goes.
    std::map<SearchButtonHost*, std::unique_ptr<ScopedConnections>> toolBarConnections;
    ObserverRegistration keyCatching;
};
