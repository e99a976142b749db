#pragma once

#include <gtest/gtest.h>

#include <string>

namespace katest {

/// The text with the first occurrence of `from` replaced by `to`; a failure (and the text
/// unchanged) when the fixture lacks `from`, so that an edit never silently does nothing.
inline std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture lacks: " << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

} // namespace katest
