/*
 * Binds the lock interface to its `UiHook`; with the default, a `ScopedMainWindowLock` runs its
 * add and remove calls without effect.
 */
#include "uihooks/MainWindowLock.h"

#include "uihooks/UiHook.h"

namespace {

class NoLock final : public MainWindowLock {
public:
    void addLock(const void*) override {}
    void removeLock(const void*) override {}
};

using Hook = UiHook<MainWindowLock, NoLock>;

} // namespace

MainWindowLock& MainWindowLock::get() {
    return Hook::get();
}
MainWindowLock* MainWindowLock::install(MainWindowLock* impl) {
    return Hook::install(impl);
}
