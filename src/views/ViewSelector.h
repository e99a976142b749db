#pragma once

#include "utils/Component.h"
#include "utils/SignalHub.h"
#include "views/ViewArea.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include <map>
#include <vector>

class KaGroupedButton;
class wxBoxSizer;
class wxCommandEvent;

/// What the view selector shows: the selectable views by window id (not owned), the ids of the
/// tabs of the main row and those of the tabs at the right end, each left to right. Two records
/// are equal when they hold the same views under the same ids and the same id lists.
struct ViewSelectorData {
    std::map<int, View*> views;
    std::vector<int> tabIds;
    std::vector<int> trailingTabIds;

    bool operator==(const ViewSelectorData&) const = default;
};

/// `selectedViewId`: the window id of the selected view; -1 is none.
struct ViewSelectorState {
    int selectedViewId = -1;
};

KA_SIGNAL_HUB(ViewSelectorAction);

/// The row of tab buttons above the view panel area, one tab per view (labelled with the view's
/// title), of which the selected one is drawn selected. It keeps the selected view's id, builds
/// its tabs from the record the main window gives it, hides the tabs of disabled views and
/// raises `VIEW_SELECTED` (only from `setSelectedView`) whenever the selection changes. It marks
/// the selected view shown and the others hidden, but neither activates views nor moves the
/// focus: the view-switching controller does that on `VIEW_SELECTED`. The views are not owned
/// and must outlive the data record that names them. GUI thread only.
class ViewSelector : public wxPanel,
                     public DataTransceiver<ViewSelectorData, ViewSelectorState>,
                     public ViewSelectorActionObserveable {
public:
    /// The main window makes it with this id.
    static constexpr int WINDOW_ID = 277;

    ViewSelector(wxWindow* parent, int id, const wxPoint& position = wxDefaultPosition);
    ~ViewSelector() override;

    /// Replaces the views and tabs. An equal record changes nothing. Otherwise the tabs are made
    /// anew; the selection stays (without `VIEW_SELECTED`) when its view is still in the record,
    /// else the first tab of the main row is selected.
    void setData(ViewSelectorData newData) override;
    void initControllers() override {}
    void createComponents() override;
    /// The export-button controller's registration is made by the main window, which lives
    /// above this target.
    void connectComponents() override {}

    /// Selects the view with that id; an id without a view changes nothing.
    void setSelectedView(int id);
    /// Selects the view unless there are no tabs, the view is none or disabled, or it is the
    /// selected one already; then raises `VIEW_SELECTED`.
    void setSelectedView(View* view);
    /// Selects the next (forward) or previous selectable tab, cyclically over all tabs (the
    /// trailing ones after the main row), skipping tabs of disabled views; stops after one pass
    /// without a change. With no tab selected the walk starts at the first tab (forward) or the
    /// last (backward).
    void setNextSelectedView(bool forward);
    /// Selects the first tab, main row first, whose view is enabled.
    void selectFirstEnabledView();
    /// Enables the listed views and disables the others (hiding their tabs); a selected view
    /// that becomes disabled gives way to the first enabled one.
    void setEnabledViews(const std::vector<int>& ids);

    int getSelectedViewId() const { return state.selectedViewId; }
    /// The view of the selected id in the record, or none.
    View* getSelectedView() const;
    /// The tab of that view id, or none.
    KaGroupedButton* getTab(int id) const;
    /// The tabs in the order they were made.
    const std::vector<KaGroupedButton*>& getTabs() const { return buttons; }
    /// The sizer of the tab row; none before the components are created.
    wxBoxSizer* getSizer() const { return buttonSizer; }
    /// Removes every tab (unbinding it first); the selected id stays.
    void clear();

private:
    void addViews();
    KaGroupedButton* addTab(int id, View* view, bool mainRow);
    void markTabs();
    void relayoutFirstTab();
    void onTabSelect(wxCommandEvent& event);
    /// A view destroyed while the record still names it leaves the record (its entry nulled),
    /// so that nothing reaches it through the selector.
    void forgetDestroyedViews();

    /// The record's views, followed for their destruction.
    std::map<int, wxWeakRef<View>> liveViews;
    wxBoxSizer* buttonSizer = nullptr;
    std::vector<KaGroupedButton*> buttons;
    int selectedIndex = -1;
};
