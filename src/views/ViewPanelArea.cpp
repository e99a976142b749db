/*
 * Builds the stack of views from a list of factories and switches which one is visible. `create`
 * constructs the panel and then runs `createComponents`, which sorts the factories, makes the
 * views, enters them in the map and fills the sizer. Later lookups go through the weak references
 * of that map, so callers must expect no view for an id. Creation and stacking follow two separate
 * lists and can be changed independently.
 */
#include "views/ViewPanelArea.h"

#include "views/AIDialogViewArea.h"
#include "views/SearchViewArea.h"
#include "views/SelectiveViewArea.h"
#include "views/SummaryViewArea.h"
#include "views/TableViewArea.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"

#include <wx/sizer.h>

#include <algorithm>

const std::vector<int>& ViewPanelArea::creationOrder() {
    static const std::vector<int> order{TEXT_VIEW_ID,    SELECTION_VIEW_ID, AI_DIALOG_VIEW_ID,
                                        SUMMARY_VIEW_ID, SEARCH_VIEW_ID,    TABLE_VIEW_ID};
    return order;
}

const std::vector<int>& ViewPanelArea::stackingOrder() {
    static const std::vector<int> order{TEXT_VIEW_ID,    AI_DIALOG_VIEW_ID, SELECTION_VIEW_ID,
                                        SUMMARY_VIEW_ID, SEARCH_VIEW_ID,    TABLE_VIEW_ID};
    return order;
}

std::vector<ViewFactory> ViewPanelArea::programViews() {
    // Each view joins this list with its own class.
    return {
        {TEXT_VIEW_ID, [](wxWindow* parent) -> View* { return TextViewArea::create(parent); }},
        {SEARCH_VIEW_ID, [](wxWindow* parent) -> View* { return SearchViewArea::create(parent); }},
        {SELECTION_VIEW_ID,
         [](wxWindow* parent) -> View* { return SelectiveViewArea::create(parent); }},
        {AI_DIALOG_VIEW_ID,
         [](wxWindow* parent) -> View* { return AIDialogViewArea::create(parent); }},
        {SUMMARY_VIEW_ID,
         [](wxWindow* parent) -> View* { return SummaryViewArea::create(parent); }},
        {TABLE_VIEW_ID, [](wxWindow* parent) -> View* { return TableViewArea::create(parent); }}};
}

ViewPanelArea* ViewPanelArea::create(wxWindow* parent) {
    return create(parent, programViews());
}

ViewPanelArea* ViewPanelArea::create(wxWindow* parent, std::vector<ViewFactory> factories) {
    auto* area = new ViewPanelArea(parent, std::move(factories));
    area->createComponents();
    area->initControllers();
    area->connectComponents();
    return area;
}

ViewPanelArea::ViewPanelArea(wxWindow* parent, std::vector<ViewFactory> factories)
    : wxPanel(parent, WINDOW_ID, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
              "panel"),
      factories(std::move(factories)) {}

void ViewPanelArea::createComponents() {
    auto rank = [](const std::vector<int>& order, int id) {
        return std::find(order.begin(), order.end(), id) - order.begin();
    };
    // An id missing from the order list gets the list's length as its rank, so it sorts behind the
    // known ones, and the stable sort keeps such factories in their given order. The search
    // factory, for instance, stands second in `programViews` but has rank 4 in `creationOrder`, so
    // it runs fifth.
    std::stable_sort(factories.begin(), factories.end(),
                     [&](const ViewFactory& a, const ViewFactory& b) {
                         return rank(creationOrder(), a.id) < rank(creationOrder(), b.id);
                     });
    std::vector<View*> made;
    for (const ViewFactory& factory : factories) {
        View* view = factory.create ? factory.create(this) : nullptr;
        if (!view)
            continue;
        // The key is the id the window itself reports; the factory's id serves only for sorting.
        views[view->GetId()] = view;
        made.push_back(view);
    }
    std::stable_sort(made.begin(), made.end(), [&](const View* a, const View* b) {
        return rank(stackingOrder(), a->GetId()) < rank(stackingOrder(), b->GetId());
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (View* view : made)
        sizer->Add(view, 1, wxEXPAND, 0);
    SetSizer(sizer);
    // A box sizer gives no space to hidden windows, so with all of them hidden here, the one shown
    // later fills the whole area.
    for (View* view : made)
        view->Hide();
    Layout();
}

void ViewPanelArea::reset() {
    for (const auto& [id, view] : getViews())
        view->reset();
}

View* ViewPanelArea::getView(int id) const {
    auto it = views.find(id);
    return it != views.end() ? it->second.get() : nullptr;
}

// Makes a new map on each call and leaves out entries whose view has been destroyed; `views`
// itself keeps those entries with an empty reference.
std::map<int, View*> ViewPanelArea::getViews() const {
    std::map<int, View*> alive;
    for (const auto& [id, view] : views)
        if (view)
            alive.emplace(id, view.get());
    return alive;
}

void ViewPanelArea::setShownView(int id) {
    View* view = getView(id);
    if (!view)
        return;
    // Hiding must come before showing: when the requested view is already the shown one, the
    // reverse order would leave it hidden.
    if (View* shown = state.shownView.get())
        shown->Hide();
    view->Show();
    state.shownView = view;
    // The sizer distributes space among visible items, so the newly shown view gets its size only
    // through this layout.
    Layout();
}

void ViewPanelArea::setShownView(View* view) {
    if (view)
        setShownView(view->GetId());
}
