#pragma once

#include "uihooks/LinkLauncher.h"

#include <string>
#include <vector>

namespace katest {

/// Records the links and folders handed to the desktop instead of opening them; `answer` is what
/// each opening reports.
class RecordingLauncher : public LinkLauncher {
public:
    bool openLink(const std::string& link) override {
        links.push_back(link);
        return answer;
    }
    bool openFolder(const std::string& folder) override {
        folders.push_back(folder);
        return answer;
    }
    std::vector<std::string> links;
    std::vector<std::string> folders;
    bool answer = true;
};

} // namespace katest
