/*
 * Passes each client line to the shared log manager, prefix first.
 */
#include "services/ryn/RynLog.h"

#include "utils/LogManager.h"

void logRynClientLine(const std::string& text) {
    LogManager::getInstance().log("RynClient: " + text);
}
