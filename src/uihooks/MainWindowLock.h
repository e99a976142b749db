#pragma once

/// The main window's input lock, as the core sees it. While at least one lock is held the GUI
/// keeps user input away from the main window's windows, so that a long operation of the core
/// (reading a project, for example) is not disturbed by clicks and keys. Locks taken by the core
/// exempt no window. The GUI installs an implementation; without one locking does nothing.
/// GUI thread only.
class MainWindowLock {
public:
    virtual ~MainWindowLock() = default;

    /// Adds a lock identified by `key`.
    virtual void addLock(const void* key) = 0;
    /// Removes every lock identified by `key`; a key that holds no lock changes nothing.
    virtual void removeLock(const void* key) = 0;

    /// The installed implementation, or the default that locks nothing.
    static MainWindowLock& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static MainWindowLock* install(MainWindowLock* impl);
};

/// Holds a main-window lock from construction to destruction, so that the lock goes on every
/// way out of the scope, also when an exception leaves it.
class ScopedMainWindowLock {
public:
    ScopedMainWindowLock() { MainWindowLock::get().addLock(this); }
    ~ScopedMainWindowLock() { MainWindowLock::get().removeLock(this); }
    ScopedMainWindowLock(const ScopedMainWindowLock&) = delete;
    ScopedMainWindowLock& operator=(const ScopedMainWindowLock&) = delete;
};
