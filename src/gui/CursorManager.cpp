/*
 * Each cursor change goes through setCursor, which checks the lock, undoes a cursor set on a
 * different target, applies the new one and then takes the lock if a token came with it. doReset
 * is the way back. A null target stands for the whole application, and then the registered
 * components are switched and restored along with the main window.
 */
#include "gui/CursorManager.h"

#include "gui/MainFrameId.h"

#include <algorithm>

CursorAwareness::~CursorAwareness() {
    CursorManager::getInstance().unregisterComponent(this);
}

void CursorAwareness::overrideCursor(const wxCursor& cursor) {
    if (wxWindow* window = cursorWindow.get())
        window->SetCursor(cursor);
}

void CursorAwareness::restoreCursor() {
    if (wxWindow* window = cursorWindow.get())
        window->SetCursor(ownCursor);
}

void CursorAwareness::initCursorAwareness(wxWindow* window) {
    cursorWindow = window;
    // Taken once, at registration; restoreCursor brings back this cursor.
    ownCursor = window ? window->GetCursor() : wxNullCursor;
    CursorManager::getInstance().registerComponent(this);
}

CursorManager& CursorManager::getInstance() {
    // Allocated and not deleted, so components destroyed during program exit can still unregister.
    static CursorManager* instance = new CursorManager();
    return *instance;
}

void CursorManager::setCursor(const wxCursor& cursor, wxWindow* window, const void* token) {
    // A null token does not pass a held lock either, since it differs from the holder's.
    if (lockedAgainst(token))
        return;
    // Moving from window A to window B first gives A its default cursor back. This reset also
    // drops the caller's own lock, which is taken again below only if a token was passed.
    if (cursorSet && window != cursorWindow.get())
        doReset(false, nullptr);
    cursorWindow = window;
    cursorSet = true;
    if (window) {
        window->SetCursor(cursor);
    } else {
        if (wxWindow* main = wxWindow::FindWindowById(MAIN_FRAME_ID))
            main->SetCursor(cursor);
        wxSetCursor(cursor);
        for (CursorAwareness* component : components)
            component->overrideCursor(cursor);
    }
    if (token)
        lock = token;
}

void CursorManager::busy(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_WAIT), window, token);
}

void CursorManager::left(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_SIZEWE), window, token);
}

void CursorManager::right(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_SIZEWE), window, token);
}

void CursorManager::leftRight(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_SIZEWE), window, token);
}

void CursorManager::topDown(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_SIZENS), window, token);
}

void CursorManager::hand(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_HAND), window, token);
}

void CursorManager::text(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_IBEAM), window, token);
}

void CursorManager::arrow(wxWindow* window, const void* token) {
    setCursor(wxCursor(wxCURSOR_ARROW), window, token);
}

wxStockCursor CursorManager::splitterCursor(int direction) {
    // Tested first, so left, right and up together give west-east, while left and up give
    // north-south.
    if ((direction & wxLEFT) && (direction & wxRIGHT))
        return wxCURSOR_SIZEWE;
    if ((direction & wxUP) || (direction & wxDOWN))
        return wxCURSOR_SIZENS;
    if ((direction & wxLEFT) || (direction & wxRIGHT))
        return wxCURSOR_SIZEWE;
    return wxCURSOR_ARROW;
}

void CursorManager::splitterArrows(wxWindow* window, const void* token, int direction) {
    if (lockedAgainst(token))
        return;
    setCursor(wxCursor(splitterCursor(direction)), window, token);
}

void CursorManager::doReset(bool respectLock, const void* token) {
    if (respectLock && lockedAgainst(token))
        return;
    lock = nullptr;
    // The weak reference is also null once the window has been destroyed, so the reset then runs
    // application-wide.
    if (wxWindow* window = cursorWindow.get()) {
        window->SetCursor(wxNullCursor);
    } else {
        if (wxWindow* main = wxWindow::FindWindowById(MAIN_FRAME_ID))
            main->SetCursor(wxNullCursor);
        wxSetCursor(wxNullCursor);
        for (CursorAwareness* component : components)
            component->restoreCursor();
    }
    cursorSet = false;
    cursorWindow = nullptr;
}

void CursorManager::registerComponent(CursorAwareness* component) {
    // A component is entered once, even if it initialises twice.
    if (component && std::find(components.begin(), components.end(), component) == components.end())
        components.push_back(component);
}

void CursorManager::unregisterComponent(CursorAwareness* component) {
    // Removing an absent component does nothing, so one that never called initCursorAwareness can
    // be destroyed too.
    std::erase(components, component);
}
