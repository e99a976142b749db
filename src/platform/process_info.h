#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// Processes, users and hosts as the crash guard needs them.
namespace platform {

/// The operating system's id of the current process.
int currentProcessId();

/// The ids of the running processes of this program: processes whose executable is the same
/// file as the current process's and whose owner is the current user, in ascending order. The
/// current process is always among them. Entries that cannot be read are skipped; never fails.
/// `procRoot` is the process folder ("/proc"; tests may point elsewhere).
std::vector<int> findInstancesOfThisProgram(const std::string& procRoot = "/proc");

/// A process whose executable's base name equals a given name.
struct ProcessEntry {
    int pid = 0;
    std::string name;
};

/// The processes of the current user whose executable's base name is `name`, in ascending id
/// order. Entries that cannot be read are skipped.
std::vector<ProcessEntry> findProcessesByName(const std::string& name,
                                              const std::string& procRoot = "/proc");

/// The base name of the current process's executable.
std::string currentExecutableName();

/// The user id the process runs as.
unsigned currentUserId();

/// The owner of a file, not following a final symbolic link; nothing when it cannot be read.
std::optional<unsigned> fileOwner(const std::string& path);

/// This machine's host name; "localhost" when the system does not tell.
std::string hostName();

/// The longest thread name the system keeps (without the terminating zero).
inline constexpr std::size_t SYSTEM_THREAD_NAME_LENGTH = 15;

/// Names the calling thread in the system's thread list (what debuggers and process monitors
/// show) with the first `SYSTEM_THREAD_NAME_LENGTH` bytes of `name`; false when the system
/// refused. The program's own log lines keep the full name.
bool setCurrentThreadSystemName(const std::string& name);
/// The calling thread's name in the system's thread list; empty when it cannot be read.
std::string currentThreadSystemName();

} // namespace platform
