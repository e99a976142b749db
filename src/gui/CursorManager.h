#pragma once

#include <wx/cursor.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

/// A window that shows an application-wide cursor while one is set and returns to its own
/// cursor afterwards. The deriving window calls initCursorAwareness with itself once it exists.
class CursorAwareness {
public:
    CursorAwareness() = default;
    CursorAwareness(const CursorAwareness&) = delete;
    CursorAwareness& operator=(const CursorAwareness&) = delete;
    virtual ~CursorAwareness();

    /// Shows the cursor on the window (nothing when the window is gone).
    virtual void overrideCursor(const wxCursor& cursor);
    /// Shows the window's own cursor again (nothing when the window is gone).
    virtual void restoreCursor();

protected:
    /// Remembers the window and its current cursor, and registers with the cursor manager.
    void initCursorAwareness(wxWindow* window);

private:
    wxWeakRef<wxWindow> cursorWindow;
    wxCursor ownCursor;
};

/// The single place through which the program changes the mouse cursor: on one window, or
/// application-wide (the main window, the toolkit's global cursor and every cursor-aware
/// window). A caller may lock the cursor with a token so that nobody else changes or resets it
/// until that caller releases it. Needs no native window. GUI thread only.
class CursorManager {
public:
    static CursorManager& getInstance();

    /// Window and token may be null; null window means application-wide.
    void setCursor(const wxCursor& cursor, wxWindow* window, const void* token);
    void busy(wxWindow* window, const void* token);
    void left(wxWindow* window, const void* token);
    void right(wxWindow* window, const void* token);
    void leftRight(wxWindow* window, const void* token);
    void topDown(wxWindow* window, const void* token);
    void hand(wxWindow* window, const void* token);
    void text(wxWindow* window, const void* token);
    void arrow(wxWindow* window, const void* token);
    /// The resize cursor for the directions a splitter may move in.
    void splitterArrows(wxWindow* window, const void* token, int direction);
    /// The stock cursor splitterArrows shows for the direction bits: west-east when both left
    /// and right are set, else north-south for up or down, else west-east for left or right,
    /// else the arrow.
    static wxStockCursor splitterCursor(int direction);

    /// Resets unless another token holds the lock.
    void reset(const void* token) { doReset(true, token); }
    /// Resets and ends any lock.
    void forceReset() { doReset(false, nullptr); }
    void doReset(bool respectLock, const void* token);

    bool isLocked() const { return lock != nullptr; }
    void setLock(const void* token) { lock = token; }
    bool isCursorSet() const { return cursorSet; }
    wxWindow* getCursorWindow() const { return cursorWindow.get(); }

    void registerComponent(CursorAwareness* component);
    void unregisterComponent(CursorAwareness* component);

private:
    CursorManager() = default;
    bool lockedAgainst(const void* token) const { return lock && token != lock; }

    bool cursorSet = false;
    wxWeakRef<wxWindow> cursorWindow;
    const void* lock = nullptr;
    std::vector<CursorAwareness*> components;
};

/// Shows the busy cursor for the lifetime of a scope.
class ScopedCursor {
public:
    explicit ScopedCursor(wxWindow* window = nullptr, const void* token = nullptr)
        : window(window), token(token) {
        CursorManager::getInstance().busy(window, token);
    }
    ~ScopedCursor() { CursorManager::getInstance().reset(token); }
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;

private:
    wxWindow* window;
    const void* token;
};
