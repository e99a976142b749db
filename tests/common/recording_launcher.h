#pragma once

#include "uihooks/LinkLauncher.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace katest {

/// Records the links, files and folders handed to the desktop instead of opening them;
/// `answer` is what each opening reports.
class RecordingLauncher : public LinkLauncher {
public:
    bool openLink(const std::string& link) override {
        links.push_back(link);
        return answer;
    }
    bool openLocalFile(const std::filesystem::path& file,
                       const std::filesystem::path& folder) override {
        files.push_back({file, folder});
        return answer;
    }
    bool openFolder(const std::string& folder) override {
        folders.push_back(folder);
        return answer;
    }
    std::vector<std::string> links;
    /// Each file with the folder it was to lie in.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
    std::vector<std::string> folders;
    bool answer = true;
};

} // namespace katest
