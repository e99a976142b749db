#pragma once

#include "uihooks/LinkLauncher.h"

#include <string>
#include <vector>

namespace katest {

/// Records the links handed to the desktop instead of opening them; `answer` is what each
/// opening reports.
class RecordingLauncher : public LinkLauncher {
public:
    bool openLink(const std::string& link) override {
        links.push_back(link);
        return answer;
    }
    std::vector<std::string> links;
    bool answer = true;
};

} // namespace katest
