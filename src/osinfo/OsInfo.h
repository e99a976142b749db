#pragma once

#include "utils/OsVersion.h"

#include <string>

/// Processor architectures; the display names are those of `OsInfo::toString`.
enum class CpuArch { Unknown = 0, x86 = 1, x64 = 2, ARM = 3, ARM64 = 4 };

/// The operating-system facts for the log, the service client and the support mail: family and
/// version from the os-release file, the machine's and the program's architecture.
///
/// Families (the values of `getDistribution`): 0 "Linux Debian", 1 "Linux Ubuntu", 2 "Linux
/// Suse", 3 "Linux Arch", 4 "Linux" (any other or an unknown distribution), 5 "Windows",
/// 6 "macOS"; any other value is "Unknown".
///
/// Read once; read-only afterwards, so any thread may ask.
class OsInfo {
public:
    enum Family { DEBIAN = 0, UBUNTU = 1, SUSE = 2, ARCH = 3, LINUX = 4, WINDOWS = 5, MACOS = 6 };

    /// The process-wide instance, read from the system on first use (thread-safe).
    static OsInfo& getInstance();

    /// Facts from the given os-release file and kernel machine name (tests pass fixtures). A
    /// missing or unreadable file gives the family "Linux" without a version; lines that are
    /// not "KEY=value" are skipped; values lose their quotes and every control character.
    OsInfo(const std::string& osReleasePath, const std::string& machineName,
           const std::string& buildMachineName);

    const OsVersion& getOsVersion() const { return osVersion_; }
    /// The family name, then a blank and VERSION_ID when the file names one ("Linux Debian 12").
    const std::string& getFullVersion() const { return fullVersion_; }
    int getDistribution() const { return distribution_; }
    /// The process architecture's name (never " on ...": no emulation is detected here).
    const std::string& getArchitecture() const { return architecture_; }
    CpuArch getProcessArch() const { return processArch_; }
    CpuArch getNativeArch() const { return nativeArch_; }
    bool isEmulated() const { return emulated_; }
    /// Every supported Linux distribution is supported, and none is a server edition.
    bool isSupported() const { return true; }
    bool isServerOs() const { return false; }

    /// The family name of this instance.
    std::string getOS() const;
    static std::string familyName(int family);
    static std::string toString(CpuArch arch);
    /// The architecture of a kernel machine name ("x86_64" x64, "i686" x86, "aarch64" ARM64,
    /// "armv7l" ARM); Unknown for anything else.
    static CpuArch archFromMachineName(const std::string& machine);

private:
    int distribution_ = LINUX;
    OsVersion osVersion_;
    std::string fullVersion_;
    std::string architecture_;
    CpuArch processArch_ = CpuArch::Unknown;
    CpuArch nativeArch_ = CpuArch::Unknown;
    bool emulated_ = false;
};
