#pragma once

#include "uihooks/LinkLauncher.h"

/// The launcher the application installs: hands web pages and local files to the browser and
/// mail links to the mail program through the desktop's handlers. A refused or failed link is
/// logged by its scheme only (mail links carry the log and the user's address); local folders
/// go to the file manager as file URLs.
class DesktopLinkLauncher final : public LinkLauncher {
public:
    bool openLink(const std::string& link) override;
    bool openLocalFile(const std::filesystem::path& file,
                       const std::filesystem::path& folder) override;
    /// A refused or failed folder is logged without its name.
    bool openFolder(const std::string& folder) override;
};
