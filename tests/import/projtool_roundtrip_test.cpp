#include "import_test_support.h"

#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <string>

using namespace importtest;

namespace {

TEST(ProjtoolTest, RoundtripIsByteIdenticalAndDumpsAreEqual) {
    katest::TempDir dir;
    auto project = ProjectRegistry::create();
    buildRichProject(project);
    const auto first = dir / "first.kaproject";
    std::string error;
    ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, first, &error)) << error;
    ProjectRegistry::remove(project);

    const std::string tool = std::string("'") + KA_PROJTOOL + "' ";
    const auto second = dir / "second.kaproject";
    ASSERT_EQ(run(tool + "roundtrip '" + first.string() + "' '" + second.string() + "' 2>&1"), 0);
    EXPECT_EQ(run("cmp -s '" + first.string() + "' '" + second.string() + "'"), 0);
    std::string dumpFirst, dumpSecond;
    ASSERT_EQ(run(tool + "dump '" + first.string() + "'", &dumpFirst), 0);
    ASSERT_EQ(run(tool + "dump '" + second.string() + "'", &dumpSecond), 0);
    EXPECT_EQ(dumpFirst, dumpSecond);
    // The summary names what was read.
    for (const char* part :
         {"\"texts\": 3", "\"code\": \"Feelings", "Joy &", "\"timestamps\"", "\"16 62003\"",
          "\"name\": \"Anna\"", "dialog Dialog", "code Feelings"})
        EXPECT_NE(dumpFirst.find(part), std::string::npos) << part << "\n" << dumpFirst;
}

TEST(ProjtoolTest, UnreadableFilesFailWithOneLine) {
    katest::TempDir dir;
    katest::writeFile(dir / "bad.kaproject", "<ka:project");
    const std::string tool = std::string("'") + KA_PROJTOOL + "' ";
    for (const std::string& command :
         {tool + "dump '" + (dir / "bad.kaproject").string() + "' 2>&1",
          tool + "dump '" + (dir / "missing.kaproject").string() + "' 2>&1",
          tool + "roundtrip '" + (dir / "bad.kaproject").string() + "' '" +
              (dir / "out.kaproject").string() + "' 2>&1"}) {
        std::string output;
        EXPECT_EQ(run(command, &output), 1) << command;
        EXPECT_EQ(output.rfind("projtool: ", 0), 0u) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.kaproject"));
}

} // namespace
