/*
 * Keeps a list of windows and sizer items per tab id and shows one tab's list at a time. A
 * SELECTED signal leads through the owner's hook to showOnly, which hides what was visible, shows
 * the chosen tab and lays out the parent once. Registration hides each item, so nothing registered
 * is seen until a tab is shown.
 */
#include "views/SelectorVisibilityController.h"

#include "controls/KaGroupedButton.h"

#include <wx/sizer.h>

#include <set>

SelectorVisibilityController::SelectorVisibilityController(wxWindow* parent_) : parent(parent_) {}

void SelectorVisibilityController::setSelector(TabSelector* value) {
    // Dropped first, so that an earlier selector can no longer switch the tabs.
    connections.clear();
    selector = value;
    if (value)
        connections += value->connectSelectorAction(
            SelectorAction::SELECTED, &SelectorVisibilityController::onSelector, this);
}

void SelectorVisibilityController::addWindow(int tab, wxWindow* window) {
    if (!window)
        return;
    window->Hide();
    windows[tab].emplace_back(window);
}

void SelectorVisibilityController::addSizerItem(int tab, wxSizerItem* item) {
    if (!item)
        return;
    item->Show(false);
    sizerItems[tab].push_back(item);
}

void SelectorVisibilityController::setVisible(int tab, bool visible) {
    if (auto it = windows.find(tab); it != windows.end())
        for (const wxWeakRef<wxWindow>& window : it->second)
            if (window)
                window->Show(visible);
    if (auto it = sizerItems.find(tab); it != sizerItems.end())
        for (wxSizerItem* item : it->second)
            item->Show(visible);
}

void SelectorVisibilityController::show(int tab, bool visible) {
    setVisible(tab, visible);
    if (wxWindow* window = parent.get()) {
        window->Layout();
        window->Refresh();
    }
}

void SelectorVisibilityController::showOnly(int tab) {
    auto registered = windows.find(tab);
    if (registered == windows.end() || registered->second.empty())
        return;
    // Ids are taken from both maps, since a tab may have sizer items only. With windows for tabs 1
    // and 2 and an item for 3, a first showOnly(2) hides 1 and 3; a following showOnly(1) hides
    // just 2.
    if (shownTab == -1) {
        std::set<int> others;
        for (const auto& [id, list] : windows)
            others.insert(id);
        for (const auto& [id, list] : sizerItems)
            others.insert(id);
        others.erase(tab);
        for (int id : others)
            setVisible(id, false);
    } else if (shownTab != tab) {
        setVisible(shownTab, false);
    }
    show(tab, true);
    shownTab = tab;
}

SlotResult SelectorVisibilityController::onSelector(SelectorActionSlotData data) {
    const TabSelector* source = selector.get();
    // The cast yields the address of the signal base inside the selector, which can differ from
    // the selector's own address because it has several bases.
    if (!source || data.sender != static_cast<const SelectorActionObserveable*>(source))
        return SlotResult::NEXT_SLOT;
    const SelectorElement* element = source->getSelection();
    if (!element)
        return SlotResult::NEXT_SLOT;
    if (beforeChange)
        beforeChange();
    showOnly(element->getId());
    return SlotResult::NEXT_SLOT;
}
