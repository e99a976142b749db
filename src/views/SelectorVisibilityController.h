#pragma once

#include "utils/SignalHub.h"
#include "views/Selector.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <vector>

class KaGroupedButton;
class wxSizerItem;

/// Shows the windows and sizer items that belong to the chosen tab of a grouped-button selector
/// and hides those of the other tabs; the parent given at construction is laid out again after
/// each change. Owned by the view whose tabs it switches, which registers the windows once.
///
/// Windows, the parent and the selector are weak references: one destroyed first is forgotten.
/// Sizer items cannot be watched and must live as long as their registration (they belong to
/// the owner's sizers). The selector connection ends with the controller. GUI thread only.
class SelectorVisibilityController {
public:
    using TabSelector = Selector<KaGroupedButton, SelectorElement>;

    explicit SelectorVisibilityController(wxWindow* parent);
    SelectorVisibilityController(const SelectorVisibilityController&) = delete;
    SelectorVisibilityController& operator=(const SelectorVisibilityController&) = delete;

    /// Stores the selector and connects to its SELECTED; null lets go of it.
    void setSelector(TabSelector* selector);
    /// Runs on every SELECTED before anything is hidden, so that the owner can note what would
    /// be lost by hiding (the window with the focus).
    void setBeforeChange(std::function<void()> hook) { beforeChange = std::move(hook); }

    /// Hides the window (the sizer item) at once and registers it for the tab, after those
    /// registered before; null is ignored.
    void addWindow(int tab, wxWindow* window);
    void addSizerItem(int tab, wxSizerItem* item);

    /// Shows or hides everything registered for the tab, then lays out and refreshes the parent.
    void show(int tab, bool visible);
    /// Shows the tab and hides the others: before the first call every other registered tab, after
    /// it the tab shown before. A tab without registered windows changes nothing, also when it has
    /// sizer items.
    void showOnly(int tab);
    /// The tab shown now; -1 before the first `showOnly`.
    int getShownTab() const { return shownTab; }

    /// `showOnly` with the selected element's id; nothing without a selection.
    SlotResult onSelector(SelectorActionSlotData data);

private:
    void setVisible(int tab, bool visible);

    wxWeakRef<wxWindow> parent;
    wxWeakRef<TabSelector> selector;
    std::map<int, std::vector<wxWeakRef<wxWindow>>> windows;
    std::map<int, std::vector<wxSizerItem*>> sizerItems;
    int shownTab = -1;
    std::function<void()> beforeChange;
    ScopedConnections connections;
};
