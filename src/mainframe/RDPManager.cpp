/*
 * Holds the session state in static fields. `Initialize` resets them, `OnSessionChange` moves the
 * active flag by code, and the queries combine that flag with the platform's own answer about a
 * remote session.
 */
#include "mainframe/RDPManager.h"

#include "platform/remote_session.h"

#include <wx/log.h>

void* RDPManager::s_registeredWindow = nullptr;
bool RDPManager::s_initialized = false;
bool RDPManager::s_sessionActive = true;

bool RDPManager::IsRDPSession() {
    return platform::isRemoteDesktopSession();
}

bool RDPManager::Initialize(void* window) {
    if (s_initialized)
        return true;
    // Overwrites what notifications before the initialization may have left in the flag.
    s_sessionActive = true;
    s_registeredWindow = window;
    s_initialized = true;
    if (!IsRDPSession())
        return true;
    // No session notifications exist here: say so in the log, as a failed registration would.
    wxLogMessage("Remote desktop session detected: its registration failed (error %d)", 0);
    // The manager already counts as initialized here, so a later call returns true and logs
    // nothing.
    return false;
}

void RDPManager::OnSessionChange(unsigned long long code) {
    switch (code) {
    case 3:
        s_sessionActive = true;
        wxLogMessage("Remote desktop connected");
        break;
    case 4:
        s_sessionActive = false;
        wxLogMessage("Remote desktop disconnected");
        break;
    case 5:
        s_sessionActive = true;
        wxLogMessage("A user logged on to the remote desktop session");
        break;
    case 6:
        s_sessionActive = false;
        wxLogMessage("A user logged off from the remote desktop session");
        break;
    case 7:
        wxLogMessage("Remote desktop session locked");
        break;
    case 8:
        wxLogMessage("Remote desktop session unlocked");
        break;
    default:
        wxLogMessage("Remote desktop session event: %d", static_cast<int>(code));
        break;
    }
}

bool RDPManager::IsSessionActive() {
    // After `Cleanup` the flag keeps its old value but is ignored: following code 4 and a cleanup,
    // the answer is true again.
    return s_initialized ? s_sessionActive : true;
}

bool RDPManager::IsRDPDisconnected() {
    // Both conditions are needed: code 4 on a local session leaves this false.
    return IsRDPSession() && !IsSessionActive();
}

void RDPManager::Cleanup() {
    s_initialized = false;
    s_registeredWindow = nullptr;
}
