/*
 * Runs the projtool executable through the shell and checks its exit status and error output for a
 * valid project, a damaged one, a missing one and an unknown command. Each test has its own
 * temporary directory, where projtool() also leaves the captured stderr.
 */
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int status;
    std::string err;
};

ToolRun projtool(const std::string& args, const katest::TempDir& dir) {
    const auto errFile = dir / "stderr.txt";
    const std::string command =
        std::string(KA_PROJTOOL) + " " + args + " >/dev/null 2>'" + errFile.string() + "'";
    const int raw = std::system(command.c_str());
    // A run that did not end by exiting, such as one killed by a signal, is reported as -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, katest::readFile(errFile)};
}

TEST(ProjtoolValidateTest, ValidFileSucceedsQuietly) {
    katest::TempDir dir;
    const ToolRun r =
        projtool(std::string("validate '") + KA_TEST_DATA_DIR + "/xml/v3-rich.kaproject'", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(ProjtoolValidateTest, InvalidOrMissingFileFailsWithOneLine) {
    katest::TempDir dir;
    std::string bytes = katest::readFile(std::string(KA_TEST_DATA_DIR) + "/xml/v3-rich.kaproject");
    // Cuts the 8 characters of pos="0" and its space, so the element lacks that attribute.
    bytes.replace(bytes.find("pos=\"0\" createdUTC"), 8, "");
    katest::writeFile(dir / "bad.kaproject", bytes);
    for (const std::string& file : {(dir / "bad.kaproject").string(), (dir / "none").string()}) {
        const ToolRun r = projtool("validate '" + file + "'", dir);
        EXPECT_EQ(r.status, 1) << file;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    }
    EXPECT_EQ(projtool("frobnicate", dir).status, 2);
}

} // namespace
