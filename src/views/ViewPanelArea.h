#pragma once

#include "utils/Component.h"
#include "views/ViewArea.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <vector>

/// The view panel area has no data of its own.
struct ViewPanelData {};

/// `shownView`: the view now shown, none until the first `setShownView` (a weak reference: a
/// view destroyed meanwhile counts as none).
struct ViewPanelState {
    wxWeakRef<View> shownView;
};

/// Makes one view as a child of the given parent (through the view's static `create`).
struct ViewFactory {
    int id;
    std::function<View*(wxWindow* parent)> create;
};

/// The container of the analysis side's views: it creates every view once, keeps them by
/// window id, stacks them in one sizer (all hidden at first) and shows one of them. Which one
/// is decided by the view selector; the view-switching controller connects the two. The views
/// are child windows, destroyed with the panel area; its map refers to them weakly, so that a
/// view destroyed before it is forgotten. GUI thread only.
class ViewPanelArea : public wxPanel, public Component<ViewPanelData, ViewPanelState> {
public:
    static constexpr int WINDOW_ID = 357;

    /// The window ids of the views in the order they are created, and in the order they are
    /// stacked in the sizer (the AI dialog view before the selection view).
    static const std::vector<int>& creationOrder();
    static const std::vector<int>& stackingOrder();
    /// The factories of the program's views (those the program has so far).
    static std::vector<ViewFactory> programViews();

    /// Makes the panel area with the program's views.
    static ViewPanelArea* create(wxWindow* parent);
    /// Makes it with the given factories: those of the ids in `creationOrder` are run in that
    /// order, the others after them in list order; each view is entered under its own id.
    static ViewPanelArea* create(wxWindow* parent, std::vector<ViewFactory> factories);

    /// Calls `reset` of every view in ascending id order; what is shown stays.
    void reset();
    /// The view with that id, or none.
    View* getView(int id) const;
    /// The views that exist, by id.
    std::map<int, View*> getViews() const;
    View* getShownView() const { return state.shownView.get(); }
    /// Hides the shown view (also when it is the requested one), shows the view with that id
    /// and lays the panel out; an id without a view changes nothing (no layout either).
    void setShownView(int id);
    /// The same by view; none changes nothing.
    void setShownView(View* view);

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override {}

private:
    ViewPanelArea(wxWindow* parent, std::vector<ViewFactory> factories);

    std::vector<ViewFactory> factories;
    std::map<int, wxWeakRef<View>> views;
};
