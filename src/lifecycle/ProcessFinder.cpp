/*
 * Hands the platform layer's process queries on as plain values. The two searches by name share
 * one lookup, so findProcessIds lists the pids in the order of findProcesses, while
 * findKaInstances takes no name and asks the platform directly.
 */
#include "lifecycle/ProcessFinder.h"

#include "platform/process_info.h"

int ProcessFinder::getCurrentProcessId() {
    return platform::currentProcessId();
}

std::vector<ProcessFinder::ProcessInfo> ProcessFinder::findProcesses(const std::string& name) {
    std::vector<ProcessInfo> found;
    for (const auto& entry : platform::findProcessesByName(name))
        found.push_back({entry.pid, entry.name});
    return found;
}

std::vector<int> ProcessFinder::findProcessIds(const std::string& name) {
    std::vector<int> ids;
    for (const auto& entry : findProcesses(name))
        ids.push_back(entry.pid);
    return ids;
}

std::vector<int> ProcessFinder::findKaInstances() {
    return platform::findInstancesOfThisProgram();
}
