#include "uihooks/LinkLauncher.h"

#include "uihooks/UiHook.h"

#include <wx/log.h>

namespace {

// Without a launcher no link can be opened; the caller reports the failure, the log says why.
class NoLauncher final : public LinkLauncher {
public:
    bool openLink(const std::string&) override {
        wxLogWarning("No program to open links is available in this build.");
        return false;
    }
    bool openLocalFile(const std::filesystem::path&, const std::filesystem::path&) override {
        wxLogWarning("No program to open files is available in this build.");
        return false;
    }
    bool openFolder(const std::string&) override {
        wxLogWarning("No program to open folders is available in this build.");
        return false;
    }
};

using LinkLauncherHook = UiHook<LinkLauncher, NoLauncher>;

} // namespace

LinkLauncher& LinkLauncher::get() {
    return LinkLauncherHook::get();
}

LinkLauncher* LinkLauncher::install(LinkLauncher* impl) {
    return LinkLauncherHook::install(impl);
}
