/*
 * Feeds projectFormatHint a table of file names with optional format versions and compares the
 * hint it returns. The last checks cover projectFormatHintKey, which turns a hint into the key of
 * its message.
 */
#include "filekinds/ProjectFormatHint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProjectFormatHint, ByExtensionAndFormatVersion) {
    using H = ProjectFormatHint;
    struct Case {
        const char* file;
        std::optional<int> version;
        H expected;
    };
    // For .kaproject, version 3 is the one that gives no hint: 4 and 17 are newer, 0 to 2 are
    // older.
    const std::vector<Case> cases = {
        {"/p/a.kaproject", 3, H::NONE},
        {"/p/a.kaproject", 4, H::NEWER},
        {"/p/a.kaproject", 17, H::NEWER},
        {"/p/a.kaproject", 2, H::OLDER},
        {"/p/a.kaproject", 1, H::OLDER},
        {"/p/a.kaproject", 0, H::OLDER},
        // The two old extensions are older whatever the file says.
        {"/p/a.ka", 3, H::OLDER},
        {"/p/a.ka", 4, H::OLDER},
        {"/p/a.kav3", std::nullopt, H::OLDER},
        {"/p/a.kav3", 3, H::OLDER},
        // Compared exactly.
        {"/p/a.KA", 3, H::NONE},
        {"/p/a.ka.bak", 3, H::NONE},
        {"/p/ka", 3, H::NONE},
        // A file without a format version predates version 3, also when renamed.
        {"/p/a.kaproject", std::nullopt, H::OLDER},
        {"/p/a.xml", std::nullopt, H::OLDER},
    };
    // A missing version prints as "none", so a failing row with std::nullopt can be told from one
    // with version 0.
    for (const auto& c : cases)
        EXPECT_EQ(projectFormatHint(c.file, c.version), c.expected)
            << c.file << " " << (c.version ? std::to_string(*c.version) : "none");
    EXPECT_STREQ(projectFormatHintKey(H::OLDER), "OLD_FORMAT_HINT");
    EXPECT_STREQ(projectFormatHintKey(H::NEWER), "NEW_FORMAT_HINT");
    // There is no key without a hint, so a caller must test for nullptr before using the result as
    // text.
    EXPECT_EQ(projectFormatHintKey(H::NONE), nullptr);
}
