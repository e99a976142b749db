#pragma once

#include "gui/WeakWindowList.h"

#include <map>
#include <vector>

class wxSizer;
class wxSizerItem;

/// Shows the windows, sizer items and sizers registered under one id and hides those under the
/// other ids; the caller lays out afterwards. Owns nothing it holds: windows are held weakly
/// (one destroyed meanwhile is skipped); sizer items and sizers, which cannot be watched, must
/// live as long as the switcher (they belong to the layout of the switcher's owner). GUI thread
/// only.
class VisibilitySwitcher {
public:
    /// A new id, 1, 2, 3, ... across all switchers of the process.
    static int createId();

    void addWindow(int id, wxWindow* window) { windows[id].add(window); }
    void addSizerItem(int id, wxSizerItem* item) { sizerItems[id].push_back(item); }
    void addSizer(int id, wxSizer* sizer) { sizers[id].push_back(sizer); }

    /// Shows the id's entries and hides the others. False, touching nothing, when the id is
    /// shown already; else whether a window changed or any sizer item or sizer is registered.
    bool showOnly(int id);
    /// Shows (or hides) everything registered, whatever its id.
    bool show(bool visible);
    bool hide() { return show(false); }
    int getCurrent() const { return current; }

private:
    static int nextId;
    int current = 0;
    std::map<int, WeakWindowList<>> windows;
    std::map<int, std::vector<wxSizerItem*>> sizerItems;
    std::map<int, std::vector<wxSizer*>> sizers;
};
