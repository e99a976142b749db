#pragma once

#include "uihooks/LinkLauncher.h"

/// The launcher the application installs: hands web pages and local files to the browser and
/// mail links to the mail program through the desktop's handlers. A refused or failed link is
/// logged by its scheme only (mail links carry the log and the user's address).
class DesktopLinkLauncher final : public LinkLauncher {
public:
    bool openLink(const std::string& link) override;
    bool openLocalFile(const std::filesystem::path& file,
                       const std::filesystem::path& folder) override;
};
