#pragma once

#include "controls/ToolBarActionObserveable.h"
#include "utils/ObserverRegistration.h"

/// The search button of a tool bar as the search bars' tool-bar coupling sees it: its selected
/// state and the hub that raises `ToolBarAction::ON_SEARCH_BUT` once a press has toggled it.
/// The tool bars of the main window implement it; the coupling lives in the editor target,
/// below them.
///
/// A coupling that remembers the host hands it a registration to keep: it ends with the host
/// (at the latest when this base goes; a host ends it earlier with `endSearchButtonCouplings`),
/// so a host destroyed first is forgotten and never called. GUI thread only.
class SearchButtonHost {
public:
    SearchButtonHost() = default;
    SearchButtonHost(const SearchButtonHost&) = delete;
    SearchButtonHost& operator=(const SearchButtonHost&) = delete;
    virtual ~SearchButtonHost() = default;

    /// Shows the button selected or not, raising nothing.
    virtual void setSearchButSelected(bool value) = 0;
    virtual bool isSearchButSelected() const = 0;
    /// The hub on which the button's press raises ON_SEARCH_BUT.
    virtual ToolBarActionObserveable& getSearchButtonHub() = 0;

    /// Keeps a coupling's registration until the host goes.
    void keepSearchButtonCoupling(ObserverRegistration registration) {
        couplings += std::move(registration);
    }

protected:
    /// Ends every coupling now (first thing in the host's destructor).
    void endSearchButtonCouplings() { couplings.clear(); }

private:
    ObserverRegistrations couplings;
};
