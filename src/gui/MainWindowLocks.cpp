/*
 * Keeps locks as keyed entries, of which the newest alone decides the exempt window and so whether
 * input is blocked.
 */
#include "gui/MainWindowLocks.h"

#include "gui/GuiUtils.h"

#include <algorithm>

void MainWindowLocks::addLock(MainLocker* locker) {
    // The entry holds a plain pointer, so the locker must be removed before it is destroyed.
    if (locker)
        locks.push_back(Entry{locker, locker});
}

void MainWindowLocks::removeLock(MainLocker* locker) {
    removeLock(static_cast<const void*>(locker));
}

void MainWindowLocks::addLock(const void* key) {
    locks.push_back(Entry{key, nullptr});
}

void MainWindowLocks::removeLock(const void* key) {
    std::erase_if(locks, [key](const Entry& entry) { return entry.key == key; });
}

wxWindow* MainWindowLocks::getLockException() const {
    if (locks.empty() || !locks.back().locker)
        return nullptr;
    return locks.back().locker->getExemptWindow();
}

bool MainWindowLocks::blockEventsFor(const wxWindow* window) const {
    if (!window || locks.empty())
        return false;
    const wxWindow* exempt = getLockException();
    if (!exempt)
        return false;
    // Tested before the main window's tree, because the exempt window may itself lie inside that
    // tree.
    if (GuiUtils::isChildOf(exempt, window))
        return false;
    return GuiUtils::isChildOf(mainWindow.get(), window);
}
