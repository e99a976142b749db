#pragma once

#include "common/test_env.h"

#include <string>

namespace katest {

/// jq -r `filter` over a JSON text (written to a file of `dir`), without the final line ends;
/// a text naming the failure when jq fails.
inline std::string jqText(const TempDir& dir, const std::string& json, const std::string& filter) {
    const auto file = dir / "query.json";
    writeFile(file, json);
    auto result = runCommand("jq -r " + shellQuote(filter) + " " + shellQuote(file.string()));
    while (!result.output.empty() && result.output.back() == '\n')
        result.output.pop_back();
    return result.status == 0 ? result.output : "(jq failed: " + result.output + ")";
}

} // namespace katest
