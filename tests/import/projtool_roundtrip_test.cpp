#include "import_test_support.h"

#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

// A generated project is in the form the program keeps: loading it changes nothing, so no
// modification time becomes the time of opening (the load comes a second after the generation),
// and a save and a second load give the same dump, modification times included.
TEST(ProjtoolTest, AGeneratedProjectLoadsUnchanged) {
    katest::TempDir dir;
    const std::string tool = std::string("'") + KA_PROJTOOL + "' ";
    const auto generated = dir / "g.kaproject";
    ASSERT_EQ(run(tool + "generate '" + generated.string() +
                  "' --texts 20 --words 3000 --codes 60 --codings 4000 --seed 7 > /dev/null"),
              0);
    const auto generatedAt = std::chrono::system_clock::now();
    // The times of the file and of the opening are different seconds.
    const auto second = std::chrono::floor<std::chrono::seconds>(generatedAt);
    std::this_thread::sleep_until(second + std::chrono::seconds(1));
    std::string before;
    ASSERT_EQ(run(tool + "dump '" + generated.string() + "'", &before), 0);
    const auto saved = dir / "saved.kaproject";
    ASSERT_EQ(run(tool + "roundtrip '" + generated.string() + "' '" + saved.string() + "' 2>&1"),
              0);
    std::string after;
    ASSERT_EQ(run(tool + "dump '" + saved.string() + "'", &after), 0);
    EXPECT_EQ(before, after);
    // No time of the dump lies after the generation's second.
    const long long latest = second.time_since_epoch().count();
    for (std::size_t at = before.find("\"modified\": "); at != std::string::npos;
         at = before.find("\"modified\": ", at + 1)) {
        const long long time = std::stoll(before.substr(at + 12, 12));
        ASSERT_LE(time, latest) << before.substr(at > 200 ? at - 200 : 0, 260);
    }
    EXPECT_NE(before.find("\"modified\": "), std::string::npos);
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
