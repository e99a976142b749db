#pragma once

#include <atomic>

/// Lets a tester put the client into the service's maintenance state without a server: while a
/// switch is on, the transport answers the matching requests with a synthetic maintenance
/// response instead of sending them (the whole service, AI queries, AI dialogs). All switches
/// are off at start. The GUI thread flips them while worker threads read them; two flips racing
/// on one switch may leave it unchanged, which only affects testing.
class TransportFaultInjector {
public:
    /// The process-wide injector (never destroyed).
    static TransportFaultInjector* getInstance();

    bool isGlobalMaintenance() const { return globalMaintenance.load(); }
    bool isAIQueryMaintenance() const { return aiQueryMaintenance.load(); }
    bool isAIDialogMaintenance() const { return aiDialogMaintenance.load(); }

    /// Each flips one switch and returns its new state.
    bool toggleGlobalMaintenance();
    bool toggleAIQueryMaintenance();
    bool toggleAIDialogMaintenance();

private:
    TransportFaultInjector() = default;

    std::atomic<bool> globalMaintenance{false};
    std::atomic<bool> aiQueryMaintenance{false};
    std::atomic<bool> aiDialogMaintenance{false};
};
