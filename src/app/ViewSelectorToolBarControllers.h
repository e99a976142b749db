#pragma once

#include "analysis/ManagerData.h"
#include "utils/SignalHub.h"
#include "views/ViewSelector.h"

#include <wx/weakref.h>

#include <vector>

class TextManager;
class ToolBar;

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
