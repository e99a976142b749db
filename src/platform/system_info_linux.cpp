#include "platform/system_info.h"

#include <sys/utsname.h>

namespace platform {

std::string machineName() {
    struct utsname names {};
    if (::uname(&names) != 0)
        return {};
    return names.machine;
}

std::string buildMachineName() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "arm";
#else
    return {};
#endif
}

std::string osReleasePath() {
    return "/etc/os-release";
}

} // namespace platform
