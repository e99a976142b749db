/*
 * Sets the visibility of windows, sizer items and sizers kept in three maps by id, either by
 * matching the key or by one flag for all.
 */
#include "gui/VisibilitySwitcher.h"

#include <wx/sizer.h>
#include <wx/window.h>

int VisibilitySwitcher::nextId = 0;

int VisibilitySwitcher::createId() {
    // Increments before returning, so no created id equals the initial current value 0, which
    // showOnly would take as already shown.
    return ++nextId;
}

bool VisibilitySwitcher::showOnly(int id) {
    if (id == current)
        return false;
    // Show stands left of the || below so that it still runs for every live window once changed is
    // true.
    bool changed = false;
    for (auto& [key, list] : windows)
        for (wxWindow* window : list.live())
            changed = window->Show(key == id) || changed;
    // Show on a sizer item returns nothing to compare, so its mere presence counts as a change.
    bool anyItem = false;
    for (auto& [key, list] : sizerItems)
        for (wxSizerItem* item : list) {
            item->Show(key == id);
            anyItem = true;
        }
    for (auto& [key, list] : sizers)
        for (wxSizer* sizer : list) {
            sizer->ShowItems(key == id);
            anyItem = true;
        }
    current = id;
    return changed || anyItem;
}

bool VisibilitySwitcher::show(bool visible) {
    bool changed = false;
    for (auto& [key, list] : windows)
        for (wxWindow* window : list.live())
            changed = window->Show(visible) || changed;
    bool anyItem = false;
    for (auto& [key, list] : sizerItems)
        for (wxSizerItem* item : list) {
            item->Show(visible);
            anyItem = true;
        }
    for (auto& [key, list] : sizers)
        for (wxSizer* sizer : list) {
            sizer->ShowItems(visible);
            anyItem = true;
        }
    return changed || anyItem;
}
