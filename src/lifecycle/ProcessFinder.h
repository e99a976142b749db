#pragma once

#include <string>
#include <vector>

/// The running instances of this program, for the crash guard's orphan check and the clean-up
/// of temporary folders of ended runs.
class ProcessFinder {
public:
    struct ProcessInfo {
        int pid = 0;
        /// The base name of the process's executable.
        std::string name;
    };

    static int getCurrentProcessId();
    /// The current user's processes whose executable's base name equals `name`.
    static std::vector<ProcessInfo> findProcesses(const std::string& name);
    static std::vector<int> findProcessIds(const std::string& name);
    /// Every running instance of this program: the current process, and the processes of the
    /// current user that run the same executable file, whatever it is called. Processes that
    /// cannot be inspected are left out.
    static std::vector<int> findKaInstances();
};
