// Saving writes a snapshot of the open project, so a snapshot of every project the reader
// gives must print exactly as the project itself prints: whatever the copy drops or changes
// would silently go missing from the saved file.
#include "import/KaProjectLoader.h"

#include "ProjectDump.h"

#include "commands/ProjectSnapshotCommand.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace {

/// The first line at which two printed files differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    // One offset serves both texts: the loop moves on only after equal lines, so the next line
    // starts at the same place in each.
    std::size_t start = 0;
    while (start < a.size() && start < b.size()) {
        const auto endA = a.find('\n', start);
        const auto endB = b.find('\n', start);
        // On a last line without a newline, find gives npos, and the huge count that results makes
        // substr take the rest of the text.
        const auto lineA = a.substr(start, endA - start);
        const auto lineB = b.substr(start, endB - start);
        if (lineA != lineB)
            return "project:  " + lineA + "\nsnapshot: " + lineB;
        // Equal lines but no newline in one text means that text is used up: "a" against "a\nb"
        // stops here, and the size check below reports it.
        if (endA == std::string::npos || endB == std::string::npos)
            break;
        start = endA + 1;
    }
    return a.size() == b.size() ? std::string() : "one print is longer";
}

class LoadedSnapshotTest : public testing::TestWithParam<const char*> {};

TEST_P(LoadedSnapshotTest, SnapshotOfTheLoadedProjectPrintsAsTheProject) {
    const auto path = std::filesystem::path(KA_TEST_DATA_DIR) / "xml" / GetParam();
    KaProjectLoader loader;
    ASSERT_TRUE(loader.loadProject(path.string())) << loader.getLastError();
    const auto project = loader.getProject();
    // Taken before the snapshot, this dump is the baseline for both the copy and, later, the
    // project itself.
    const std::string dumpBefore = dumpProject(project, {.exactTimes = true});

    auto command = ProjectSnapshotCommand::takeSnapshot(project);
    const auto snapshot = command->getSnapShotProject();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(dumpProject(snapshot, {.exactTimes = true}), dumpBefore);
    const auto printed = KaProjectWriter::printProject(project);
    const auto printedSnapshot = KaProjectWriter::printProject(snapshot);
    // Comparing inside EXPECT_TRUE keeps two whole files out of the failure message; only the
    // first differing line is shown.
    EXPECT_TRUE(printedSnapshot == printed) << firstDifference(printed, printedSnapshot);
    // Neither taking the snapshot nor printing may alter the source project.
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), dumpBefore);
    // A failed EXPECT does not end the test, so a mismatch above still reaches these removals.
    ProjectRegistry::remove(snapshot);
    ProjectRegistry::remove(project);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoadedSnapshotTest,
                         testing::Values("v3-rich.kaproject", "legacy-v2.kaproject",
                                         "legacy-v1.kaproject", "legacy-v1-lines.kaproject",
                                         "legacy-2020.kav3", "legacy-2013.ka"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must stay unique: "legacy-2013.ka" becomes "legacy_2013_ka".
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
