/*
 * Runs the projtool executable through shell commands and checks its merge command by exit status,
 * printed output and saved files. Before each test the fixture generates two projects that differ
 * in their seed, a.kaproject and b.kaproject, in a temporary directory. The tests merge a source
 * into a.kaproject, the target, and write the result to a third file. They judge that file mostly
 * by comparing text dumps. The parent cycle test loads it with KaProjectLoader instead, because it
 * has to look at single codes and codings.
 */
#include "import_test_support.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "import/KaProjectLoader.h"
#include "utils/Converter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace importtest;

namespace {

#ifndef KA_SCHEMA_DIR
// Used when the build defines no directory. The path is relative, so xmllint then finds the schema
// only if the tests run from the directory that holds data/schemas.
#define KA_SCHEMA_DIR "data/schemas"
#endif

// Single quotes keep the shell from splitting a path at spaces or expanding characters such as $.
// The path itself must not contain a single quote.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// GoogleTest builds a new fixture object for each test, so the tests can all write names such as
// out.kaproject without meeting each other's files.
class ProjtoolMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both projects get 5 texts from the same options; only the seed makes their content
        // differ. If a generation fails, the ASSERT leaves SetUp and GoogleTest skips the test
        // body.
        for (const auto& [name, seed] : {std::pair{"a.kaproject", "3"}, {"b.kaproject", "5"}})
            ASSERT_EQ(run(tool + "generate " + quoted(dir / name) +
                          " --texts 5 --words 300 --codes 10 --codings 40 --ai-dialogs 2"
                          " --ai-comments 3 --seed " +
                          seed + " 2>&1"),
                      0);
    }
    // EXPECT is used because ASSERT cannot return from a function with a result. The error stream
    // is not redirected into the dump, so messages cannot disturb a comparison.
    std::string dump(const std::filesystem::path& file) {
        std::string out;
        EXPECT_EQ(run(tool + "dump " + quoted(file), &out), 0) << file;
        return out;
    }

    katest::TempDir dir;
    // The trailing space lets a command name be appended directly.
    const std::string tool = std::string("'") + KA_PROJTOOL + "' ";
};

// The merged project is valid, reloads to the same summary, and its undo gives back the
// target's own save byte for byte (the tool checks that with --undo-check).
TEST_F(ProjtoolMergeTest, MergeSavesAValidProjectThatReloadsTheSame) {
    const auto out = dir / "out.kaproject";
    std::string output;
    // The arguments are target, source and output, in that order; swapping the first two would
    // rename the other project's text.
    ASSERT_EQ(run(tool + "merge " + quoted(dir / "a.kaproject") + " " +
                      quoted(dir / "b.kaproject") + " " + quoted(out) + " --undo-check 2>&1",
                  &output),
              0)
        << output;
    // xmllint must be on the PATH: without it the shell returns a non-zero status and this check
    // fails as if the file were invalid.
    EXPECT_EQ(run("xmllint --noout --schema '" + std::string(KA_SCHEMA_DIR) +
                  "/kaproject-V3-project.xsd' " + quoted(out) + " 2>/dev/null"),
              0);
    const auto again = dir / "again.kaproject";
    ASSERT_EQ(run(tool + "roundtrip " + quoted(out) + " " + quoted(again) + " 2>&1"), 0);
    const std::string merged = dump(out);
    EXPECT_EQ(dump(again), merged);
    // Both projects hold "Interview 1" with other content: the source's copy is renamed.
    EXPECT_NE(merged.find("\"title\": \"Interview 1 [b]\""), std::string::npos);
    // 5 texts from each side make 10, so no text was taken for one the target already had.
    EXPECT_NE(merged.find("\"texts\": 10"), std::string::npos) << merged.substr(0, 400);
}

TEST_F(ProjtoolMergeTest, MergingAProjectIntoItselfChangesNothing) {
    const auto out = dir / "self.kaproject";
    ASSERT_EQ(run(tool + "merge " + quoted(dir / "a.kaproject") + " " +
                  quoted(dir / "a.kaproject") + " " + quoted(out) + " --undo-check 2>&1"),
              0);
    EXPECT_EQ(dump(out), dump(dir / "a.kaproject"));
}

// Codes that sit on a cycle of parents stay registered when their project is opened, and a
// save writes them as top-level codes: merged into another project they arrive the same way,
// with their coding, and the merge still undoes to the target's own save.
TEST_F(ProjtoolMergeTest, CodesOnAParentCycleArriveAsTopLevelCodesWithTheirCodings) {
    const auto cycle = dir / "cycle.kaproject";
    // c_1 and c_2 name each other as parent, so neither leads up to a root; c_0 is an ordinary
    // top-level code beside them. The coding covers characters 0 to 2, the word "one".
    katest::writeFile(cycle,
                      projectXml("", "",
                                 textXml("t_0", "Cycle text", "one two",
                                         "<ka:codings><ka:coding start=\"0\" length=\"3\" "
                                         "code=\"c_1\"/></ka:codings>"),
                                 "<ka:code id=\"c_0\" name=\"Top\" color=\"#000000\" pos=\"0\"/>"
                                 "<ka:code id=\"c_1\" name=\"Cycle A\" color=\"#112233\" pos=\"0\" "
                                 "parent=\"c_2\"/>"
                                 "<ka:code id=\"c_2\" name=\"Cycle B\" color=\"#000000\" pos=\"0\" "
                                 "parent=\"c_1\"/>"));
    const auto out = dir / "out.kaproject";
    std::string output;
    ASSERT_EQ(run(tool + "merge " + quoted(dir / "a.kaproject") + " " + quoted(cycle) + " " +
                      quoted(out) + " --undo-check 2>&1",
                  &output),
              0)
        << output;
    KaProjectLoader loader;
    ASSERT_TRUE(loader.loadProject(out)) << loader.getLastError();
    const auto project = loader.getProject();
    std::vector<kastr> top;
    // Looks at direct children of the root only, so a code still hanging below another one would
    // be missing here.
    for (const auto& code : project->getRootCode()->getChildren())
        top.push_back(code->getName());
    for (const char16_t* name : {u"Top", u"Cycle A", u"Cycle B"})
        EXPECT_NE(std::find(top.begin(), top.end(), kastr(name)), top.end())
            << Converter::kastr2str(name);
    // Stays null unless the text arrived with exactly one coding, which the ASSERT below then
    // reports.
    std::shared_ptr<Code> coded;
    for (const auto& text : DocumentRegistry::getAllTexts(project))
        if (text->getTitle() == u"Cycle text" &&
            PassageRegistry::getCodings(text.get()).size() == 1)
            coded = PassageRegistry::getCodings(text.get())[0]->getCode();
    ASSERT_NE(coded, nullptr);
    EXPECT_EQ(coded->getName(), u"Cycle A");
    EXPECT_EQ(coded->getColourString(), "#112233");
    EXPECT_EQ(coded->getParent(), project->getRootCode());
    ProjectRegistry::remove(project);
}

TEST_F(ProjtoolMergeTest, AnUnreadableSourceMergesNothingAndSavesNothing) {
    katest::writeFile(dir / "bad.kaproject", "<ka:project");
    katest::writeFile(dir / "invalid.kaproject",
                      "<?xml version=\"1.0\"?><ka:project xmlns:ka=\"urn:nothing\"/>");
    // Three ways to fail: XML that breaks off, well-formed XML with a foreign namespace, and a
    // file that does not exist.
    for (const char* source : {"bad.kaproject", "invalid.kaproject", "missing.kaproject"}) {
        const auto out = dir / "out.kaproject";
        std::string output;
        EXPECT_EQ(run(tool + "merge " + quoted(dir / "a.kaproject") + " " + quoted(dir / source) +
                          " " + quoted(out) + " 2>&1",
                      &output),
                  1)
            << source;
        // Searching backwards from position 0 can match only at the start. This also rejects empty
        // output, for which the next check would pass, since both of its sides would be npos.
        EXPECT_EQ(output.rfind("projtool: ", 0), 0u) << output;
        // The first line feed is the last character, so the message is exactly one line.
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
        EXPECT_FALSE(std::filesystem::exists(out)) << source;
    }
}

} // namespace
