#pragma once

/// Whether the program runs in a remote desktop session, and whether that session is active.
/// Outside a remote session the session always counts as active. This system sends no session
/// notifications, so `Initialize` registers nothing; `OnSessionChange` applies a notification
/// code (3 and 5 make the session active, 4 and 6 inactive, others change nothing) and logs it.
/// GUI thread only; the state is process-wide.
class RDPManager {
public:
    static bool IsRDPSession();
    /// Marks the manager initialized and the session active; a second call changes nothing.
    /// In a remote session the failed registration is logged (monitoring stays off) and false
    /// is returned.
    static bool Initialize(void* window);
    static void OnSessionChange(unsigned long long code);
    /// The last known state once initialized, otherwise true.
    static bool IsSessionActive();
    static bool IsRDPDisconnected();
    static void Cleanup();

private:
    static void* s_registeredWindow;
    static bool s_initialized;
    static bool s_sessionActive;
};
