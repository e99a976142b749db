#pragma once

// The weak reference header needs what the window header brings first.
#include <wx/window.h>

#include <wx/weakref.h>

#include <algorithm>
#include <vector>

/// Windows that are not owned, held weakly in the order they were added, each once: a window
/// destroyed meanwhile drops out of every answer and is never touched. GUI thread only.
template <typename T = wxWindow> class WeakWindowList {
public:
    /// Adds the window; false for null or a window held already.
    bool add(T* window) {
        if (!window || contains(window))
            return false;
        std::erase_if(windows, [](const wxWeakRef<T>& held) { return !held; });
        windows.emplace_back(window);
        return true;
    }
    /// Forgets the window (and every destroyed one); false when it was not held.
    bool remove(const wxWindow* window) {
        const bool held = contains(window);
        std::erase_if(windows, [window](const wxWeakRef<T>& entry) {
            return !entry || static_cast<const wxWindow*>(entry.get()) == window;
        });
        return held;
    }
    bool contains(const wxWindow* window) const {
        return window && std::any_of(windows.begin(), windows.end(), [window](const auto& held) {
                   return held && static_cast<const wxWindow*>(held.get()) == window;
               });
    }
    /// The windows alive now, in the order they were added.
    std::vector<T*> live() const {
        std::vector<T*> alive;
        for (const wxWeakRef<T>& held : windows)
            if (T* window = held.get())
                alive.push_back(window);
        return alive;
    }
    bool empty() const {
        return std::none_of(windows.begin(), windows.end(),
                            [](const wxWeakRef<T>& held) { return bool(held); });
    }
    void clear() { windows.clear(); }

private:
    std::vector<wxWeakRef<T>> windows;
};
