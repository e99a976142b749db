/*
 * Turns a record of views and tab ids into a row of grouped buttons and keeps one selected id in
 * step with it. Clicks, ids, stepping and enabling all lead to `setSelectedView(View*)`, which
 * alone changes the id and raises the signal. The raw pointers of the record are paired with weak
 * references in `liveViews`; the selecting methods first null the entries whose view is gone. A
 * button carries the window id of its view, which links tab, record and event.
 */
#include "views/ViewSelector.h"

#include "controls/KaGroupedButton.h"
#include "gui/GuiColours.h"
#include "gui/GuiUtils.h"
#include "gui/Styles.h"
#include "views/ViewIds.h"

#include <wx/sizer.h>

#include <algorithm>

namespace {

/// The theme of the view tabs.
constexpr auto TAB_THEME = Theme::VIEW_TAB;

} // namespace

ViewSelector::ViewSelector(wxWindow* parent, int id, const wxPoint& position)
    : wxPanel(parent, id, position, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "panel") {
    SetBackgroundColour(VIEW_SELECTOR_BG_CLR);
    // Virtual calls made inside a constructor reach this class's own versions, so a derived class
    // cannot change these steps by overriding them. The sizer made by `createComponents` has to
    // exist before `setData` adds tabs.
    initControllers();
    createComponents();
    connectComponents();
    initComponents();
    initialized = true;
}

// Runs before the base destructor deletes the child windows, while the buttons can still be
// unbound and detached.
ViewSelector::~ViewSelector() {
    clear();
}

void ViewSelector::createComponents() {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    outer->Add(buttonSizer, 1, wxEXPAND, 0);
    SetSizer(outer);
    buttonSizer->Layout();
}

void ViewSelector::setData(ViewSelectorData newData) {
    if (newData == data)
        return;
    // Whether the selection survives is decided before the record is moved from. `clear` leaves
    // the selected id alone, so it is still there for `markTabs`.
    const int kept = state.selectedViewId;
    const bool keepsSelection = kept != -1 && newData.views.count(kept) > 0;
    clear();
    data = std::move(newData);
    liveViews.clear();
    for (const auto& [id, view] : data.views)
        liveViews.emplace(id, view);
    addViews();
    // The new buttons know nothing of the old selection, so they are marked directly; going
    // through `setSelectedView` would return early because the id has not changed.
    if (keepsSelection) {
        markTabs();
        relayoutFirstTab();
        return;
    }
    if (!data.tabIds.empty()) {
        setSelectedView(data.tabIds.front());
        relayoutFirstTab();
    }
}

void ViewSelector::addViews() {
    for (int id : data.tabIds) {
        auto it = data.views.find(id);
        if (it != data.views.end() && it->second)
            addTab(id, it->second, true);
    }
    // The stretch spacer takes up the free width and so pushes the tabs added after it to the
    // right end.
    if (!data.trailingTabIds.empty()) {
        buttonSizer->AddStretchSpacer(1);
        for (int id : data.trailingTabIds) {
            auto it = data.views.find(id);
            if (it != data.views.end() && it->second)
                addTab(id, it->second, false);
        }
    }
    relayoutFirstTab();
}

KaGroupedButton* ViewSelector::addTab(int id, View* view, bool mainRow) {
    auto* button = KaGroupedButton::createLabelButton(this, id, view->getData().title, TAB_THEME);
    if (mainRow) {
        button->setNoFocus(true);
        // The emphasised word of the AI dialog view's label is drawn in the AI colour.
        if (id == AI_DIALOG_VIEW_ID)
            button->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    }
    buttons.push_back(button);
    // Called after the push, so that the list handed over already contains the new button.
    button->setButtonGroup(buttons);
    // The button queues its command event to its parent, this selector.
    Bind(wxEVT_BUTTON, &ViewSelector::onTabSelect, this, id);
    buttonSizer->Add(button, 0, 0, 0);
    return button;
}

// Each `Unbind` repeats the arguments used by `Bind` in `addTab`, since it removes a handler only
// on an exact match. After the buttons are detached, the final `Clear(false)` removes what is left
// in the sizer, the stretch spacer.
void ViewSelector::clear() {
    for (KaGroupedButton* button : buttons) {
        Unbind(wxEVT_BUTTON, &ViewSelector::onTabSelect, this, button->GetId());
        if (buttonSizer)
            buttonSizer->Detach(button);
        button->Destroy();
    }
    buttons.clear();
    selectedIndex = -1;
    if (buttonSizer)
        buttonSizer->Clear(false);
}

// `selectedIndex` is a position in `buttons`, not an id: with tabs 371, 360, 366 and selected id
// 366 it becomes 2. It stays -1 when the selected view has no tab.
void ViewSelector::markTabs() {
    selectedIndex = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const bool selected = buttons[i]->GetId() == state.selectedViewId;
        buttons[i]->setSelected(selected);
        if (selected)
            selectedIndex = static_cast<int>(i);
    }
}

void ViewSelector::relayoutFirstTab() {
    if (!buttons.empty())
        GuiUtils::ReLayoutParent(buttons.front(), 2);
}

// An entry is nulled rather than erased, so its id remains a key; that is why the lookups test the
// pointer as well as the iterator.
void ViewSelector::forgetDestroyedViews() {
    for (auto& [id, view] : data.views) {
        auto live = liveViews.find(id);
        if (view && (live == liveViews.end() || !live->second))
            view = nullptr;
    }
}

void ViewSelector::setSelectedView(int id) {
    forgetDestroyedViews();
    auto it = data.views.find(id);
    if (it != data.views.end())
        setSelectedView(it->second);
}

void ViewSelector::setSelectedView(View* view) {
    forgetDestroyedViews();
    if (buttons.empty() || !view || !view->isViewEnabled() || view->GetId() == state.selectedViewId)
        return;
    // The id is stored before the signal, because subscribers ask `getSelectedView` for the new
    // view. It also makes a repeated request for the same view from a subscriber end at the check
    // above.
    state.selectedViewId = view->GetId();
    for (KaGroupedButton* button : buttons)
        button->Update();
    markTabs();
    buttonSizer->Layout();
    // The views are marked after the subscribers ran: hiding the view that holds the keyboard
    // focus moves the focus out of it, and the switching controller must still find it there
    // to remember it.
    notifyViewSelectorAction(ViewSelectorAction::VIEW_SELECTED);
    // The id is read from the state again, so if a subscriber has selected another view meanwhile,
    // that one is the view left visible.
    for (const auto& [id, each] : data.views)
        if (each)
            each->Show(id == state.selectedViewId);
}

void ViewSelector::setNextSelectedView(bool forward) {
    forgetDestroyedViews();
    const int count = static_cast<int>(buttons.size());
    if (count == 0)
        return;
    // With no selected tab the walk begins one step before the first (forward) or after the
    // last (backward) tab and visits every tab once; otherwise it ends back at the start.
    const int start = selectedIndex >= 0 ? selectedIndex : (forward ? count - 1 : 0);
    // With tab 2 of six selected, a forward walk tries 3, 4, 5, 0 and 1, which is five steps; with
    // none selected all six are tried, beginning at 0.
    const int steps = selectedIndex >= 0 ? count - 1 : count;
    int index = start;
    for (int step = 0; step < steps; ++step) {
        // Adding `count` keeps the left operand from going negative: stepping back from 0 with six
        // tabs gives 5, whereas -1 % 6 is -1 in C++ and no valid index.
        index = forward ? (index + 1) % count : (index - 1 + count) % count;
        auto it = data.views.find(buttons[index]->GetId());
        if (it != data.views.end() && it->second && it->second->isViewEnabled()) {
            setSelectedView(it->second);
            return;
        }
    }
}

void ViewSelector::selectFirstEnabledView() {
    forgetDestroyedViews();
    for (const auto* ids : {&data.tabIds, &data.trailingTabIds})
        for (int id : *ids) {
            auto it = data.views.find(id);
            if (it != data.views.end() && it->second && it->second->isViewEnabled()) {
                setSelectedView(it->second);
                return;
            }
        }
}

// An empty list disables every view; no replacement is then found and the selected id stays as it
// was.
void ViewSelector::setEnabledViews(const std::vector<int>& ids) {
    forgetDestroyedViews();
    for (const auto& [id, view] : data.views) {
        if (!view)
            continue;
        const bool enabled = std::find(ids.begin(), ids.end(), id) != ids.end();
        view->setViewEnabled(enabled);
        // A view in the record may have no tab; then only its flag changes.
        if (KaGroupedButton* tab = getTab(id))
            tab->Show(enabled);
    }
    // Checked after the loop, because the search for a replacement needs the new flags of all
    // views.
    if (View* selected = getSelectedView(); selected && !selected->isViewEnabled())
        selectFirstEnabledView();
    relayoutFirstTab();
}

// Looks in `liveViews` instead of the record, so a destroyed view yields none even before its
// record entry has been nulled.
View* ViewSelector::getSelectedView() const {
    auto it = liveViews.find(state.selectedViewId);
    return it != liveViews.end() ? it->second.get() : nullptr;
}

KaGroupedButton* ViewSelector::getTab(int id) const {
    for (KaGroupedButton* button : buttons)
        if (button->GetId() == id)
            return button;
    return nullptr;
}

void ViewSelector::onTabSelect(wxCommandEvent& event) {
    // The event's id is the button's, which equals the view's.
    setSelectedView(event.GetId());
    Layout();
}
