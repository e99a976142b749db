#pragma once

#include <atomic>

/// The process-wide slot of one user-interface hook: the implementation the GUI (or a test)
/// installed, or `Default` when none is installed. The installer keeps ownership and must
/// uninstall (install the previous value again) before the implementation dies.
///
/// Installing and looking up are atomic; whether the implementation itself may be called from
/// any thread is stated by each interface.
template <class Interface, class Default> class UiHook {
public:
    /// The installed implementation, or the neutral default.
    static Interface& get() {
        Interface* installed = slot().load(std::memory_order_acquire);
        return installed ? *installed : fallback();
    }

    /// Installs `impl` (null restores the default) and returns what was installed before (null
    /// for the default).
    static Interface* install(Interface* impl) {
        return slot().exchange(impl, std::memory_order_acq_rel);
    }

    static bool isInstalled() { return slot().load(std::memory_order_acquire) != nullptr; }

private:
    static std::atomic<Interface*>& slot() {
        static std::atomic<Interface*> installed{nullptr};
        return installed;
    }
    static Interface& fallback() {
        static Default neutral;
        return neutral;
    }
};

/// Installs an implementation for the lifetime of this object and then puts back what was
/// installed before (tests install their fakes this way).
template <class Interface> class ScopedUiHook {
public:
    explicit ScopedUiHook(Interface& impl) : previous_(Interface::install(&impl)) {}
    ~ScopedUiHook() { Interface::install(previous_); }
    ScopedUiHook(const ScopedUiHook&) = delete;
    ScopedUiHook& operator=(const ScopedUiHook&) = delete;

private:
    Interface* previous_;
};
