#include "services/TransportFaultInjector.h"

namespace {

bool flip(std::atomic<bool>& flag) {
    bool now = !flag.load();
    flag.store(now);
    return now;
}

} // namespace

TransportFaultInjector* TransportFaultInjector::getInstance() {
    static TransportFaultInjector instance;
    return &instance;
}

bool TransportFaultInjector::toggleGlobalMaintenance() {
    return flip(globalMaintenance);
}
bool TransportFaultInjector::toggleAIQueryMaintenance() {
    return flip(aiQueryMaintenance);
}
bool TransportFaultInjector::toggleAIDialogMaintenance() {
    return flip(aiDialogMaintenance);
}
