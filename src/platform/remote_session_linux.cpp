#include "platform/remote_session.h"

#include <cstdlib>

bool platform::isRemoteDesktopSession() {
    return std::getenv("XRDP_SESSION") != nullptr;
}
