#pragma once

#include <filesystem>
#include <string>

/// Hands a link (a "mailto:" link of the support and crash-report mails, a web page) or a local
/// file the program wrote (the print view page) to the desktop's handler, which opens the mail
/// program or the browser. The platform's launcher
/// implements it and the application installs it; tests install a recording fake. Without an
/// installed launcher nothing opens and every link answers false. GUI thread only.
class LinkLauncher {
public:
    virtual ~LinkLauncher() = default;

    /// Opens the link, passed on as one argument (never through a shell); true when the
    /// handler took it.
    virtual bool openLink(const std::string& link) = 0;
    /// Opens a file that must be a regular file inside `folder` (after following every link),
    /// passed on by its absolute path as one argument; true when the handler took it.
    virtual bool openLocalFile(const std::filesystem::path& file,
                               const std::filesystem::path& folder) = 0;
    /// Opens a local folder (a path as the preferences store it) in the desktop's file
    /// manager; true when the handler took it. A folder that is not an existing absolute
    /// directory opens nothing.
    virtual bool openFolder(const std::string& folder) = 0;

    /// The installed launcher, or the default that opens nothing.
    static LinkLauncher& get();
    /// Installs a launcher (null restores the default); returns the previous one. The caller
    /// keeps ownership and uninstalls before it dies.
    static LinkLauncher* install(LinkLauncher* impl);
};
