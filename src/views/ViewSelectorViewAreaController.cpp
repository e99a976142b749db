/*
 * Passes activation and keyboard focus from one view to the next and translates the view hotkeys
 * into selector calls. A hotkey travels from `handleEvent` to the selector, whose signal then
 * comes back to `onViewSelected`; a click on a tab arrives at the same slot. `shownView` holds the
 * view to be left at the next switch, and `focusMemory` pairs views with the window that had the
 * focus when they were left.
 */
#include "views/ViewSelectorViewAreaController.h"

#include "gui/GuiUtils.h"
#include "input/HotkeyManager.h"
#include "utils/HotkeyIds.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"

#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>

namespace {

/// The hotkeys that select one view, in the order they are asked.
struct ViewHotkey {
    const char* keyId;
    int viewId;
};
constexpr ViewHotkey VIEW_HOTKEYS[] = {
    {KEYID_VIEW_TEXT, TEXT_VIEW_ID},           {KEYID_VIEW_SELECTION, SELECTION_VIEW_ID},
    {KEYID_VIEW_AI_DIALOG, AI_DIALOG_VIEW_ID}, {KEYID_VIEW_SUMMARY, SUMMARY_VIEW_ID},
    {KEYID_VIEW_TABLE, TABLE_VIEW_ID},         {KEYID_VIEW_SEARCH, SEARCH_VIEW_ID},
};

} // namespace

ViewSelectorViewAreaController::ViewSelectorViewAreaController(const HotkeyManager* hotkeys)
    : hotkeys(hotkeys ? hotkeys : HotkeyManager::getInstance()) {
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

ViewSelectorViewAreaController::~ViewSelectorViewAreaController() = default;

void ViewSelectorViewAreaController::setViewPanelArea(ViewPanelArea* area) {
    panelArea = area;
}

void ViewSelectorViewAreaController::setViewSelector(ViewSelector* value) {
    // Dropping the old connection first keeps a previous selector from still triggering switches;
    // passing none leaves the controller disconnected.
    connections.clear();
    selector = value;
    if (value)
        connections +=
            value->connectViewSelectorAction(ViewSelectorAction::VIEW_SELECTED,
                                             &ViewSelectorViewAreaController::onViewSelected, this);
}

SlotResult ViewSelectorViewAreaController::onViewSelected(ViewSelectorActionSlotData data) {
    auto* source = dynamic_cast<ViewSelector*>(data.sender);
    if (!source)
        return SlotResult::NEXT_SLOT;
    // Empty on the first switch and when the previous view has been destroyed; there is then
    // nothing to remember or deactivate.
    if (View* old = shownView.get()) {
        wxWindow* focus = wxWindow::FindFocus();
        // The focus is recorded before the deactivation, which disables parts of the view and can
        // move the focus away. If the focus lies elsewhere, an earlier entry for the view stays
        // valid.
        if (focus && GuiUtils::isChildOf(old, focus))
            remember(old, focus);
        old->setActive(false);
    }
    View* view = source->getSelectedView();
    // Stored even when it is none, so that the next switch does not deactivate the old view a
    // second time.
    shownView = view;
    if (!view)
        return SlotResult::NEXT_SLOT;
    view->setActive(true);
    if (ViewPanelArea* area = panelArea.get())
        area->setShownView(view);
    // Comes last, since a window can take the focus only once its view is visible; it also
    // overrides any focus the view set for itself during activation.
    focusInto(view);
    return SlotResult::NEXT_SLOT;
}

void ViewSelectorViewAreaController::remember(View* view, wxWindow* focus) {
    // Entries of destroyed views go first, so that the list stays one entry per live view.
    std::erase_if(focusMemory, [](const auto& entry) { return !entry.first; });
    for (auto& entry : focusMemory)
        if (entry.first.get() == view) {
            entry.second = focus;
            return;
        }
    focusMemory.emplace_back(view, focus);
}

// A remembered window destroyed since gives none, and `focusInto` moves on to the default window.
// The test of `entry.first` keeps a null argument from matching the entry of a destroyed view.
wxWindow* ViewSelectorViewAreaController::getRememberedFocus(const View* view) const {
    for (const auto& entry : focusMemory)
        if (entry.first && entry.first.get() == view)
            return entry.second.get();
    return nullptr;
}

void ViewSelectorViewAreaController::focusInto(View* view) {
    wxWindow* target = view->getForcedFocusWindow();
    if (!target)
        target = getRememberedFocus(view);
    if (!target)
        target = view->getDefaultFocusWindow();
    if (!target)
        target = view;
    target->SetFocus();
}

// True lets the event travel on, false consumes it. Without a selector all keys pass.
bool ViewSelectorViewAreaController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return true;
    ViewSelector* target = selector.get();
    if (!target)
        return true;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    for (const ViewHotkey& hotkey : VIEW_HOTKEYS)
        if (hotkeys->isHotkeyEvent(key, hotkey.keyId)) {
            // The key is consumed even when the selector changes nothing, for example because the
            // view is disabled or already selected.
            target->setSelectedView(hotkey.viewId);
            return false;
        }
    if (hotkeys->isHotkeyEvent(key, KEYID_VIEW_FORWARD)) {
        target->setNextSelectedView(true);
        return false;
    }
    if (hotkeys->isHotkeyEvent(key, KEYID_VIEW_BACKWARD)) {
        target->setNextSelectedView(false);
        return false;
    }
    return true;
}
