/*
 * Passes each request to the platform layer and turns a refusal into false plus a warning in the
 * log, with the reason the platform returned.
 */
#include "lifecycle/DesktopLinkLauncher.h"

#include "platform/link_opener.h"

#include <wx/log.h>

namespace {

// Only the part before the first colon is logged: "mailto:a?body=b" gives "mailto", while a text
// with no colon, or with its first one beyond index 16, gives "(none)".
std::string schemeOf(const std::string& link) {
    const std::size_t colon = link.find(':');
    if (colon == std::string::npos || colon > 16) {
        return "(none)";
    }
    return link.substr(0, colon);
}

} // namespace

bool DesktopLinkLauncher::openLink(const std::string& link) {
    std::string error;
    if (platform::openLink(link, error)) {
        return true;
    }
    wxLogWarning("Could not open a %s link: %s", schemeOf(link), error);
    return false;
}

bool DesktopLinkLauncher::openLocalFile(const std::filesystem::path& file,
                                        const std::filesystem::path& folder) {
    std::string error;
    if (platform::openLocalFile(file, folder, error)) {
        return true;
    }
    // The file name may carry a text's title: the log gets the reason only.
    wxLogWarning("Could not open a local file: %s", error);
    return false;
}

bool DesktopLinkLauncher::openFolder(const std::string& folder) {
    std::string error;
    if (platform::openFolder(folder, error)) {
        return true;
    }
    wxLogWarning("Could not open a folder: %s", error);
    return false;
}
