#pragma once

#include <string>

/// Facts about the machine and the build that the operating-system description needs.
namespace platform {

/// The machine's hardware name as the kernel reports it (for example "x86_64" or "aarch64");
/// empty when the system does not tell.
std::string machineName();

/// The architecture this program was built for, as a hardware name of the same kind
/// ("x86_64", "i686", "aarch64", "arm"); empty for an architecture not listed.
std::string buildMachineName();

/// The file that describes the installed operating system ("/etc/os-release").
std::string osReleasePath();

} // namespace platform
