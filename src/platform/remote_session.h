#pragma once

/// Whether the program runs in a remote desktop session.
namespace platform {

/// True when this process runs in a remote desktop session (under X11: the remote desktop
/// server's session variable XRDP_SESSION is set). Asked anew on every call; nothing is run.
bool isRemoteDesktopSession();

} // namespace platform
