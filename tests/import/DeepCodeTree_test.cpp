// Code trees of every depth a file can hold: a chain of codes each the parent of the next reads,
// saves, merges and counts up to the depth the readers allow; a deeper one is refused while the
// file is read, before any code is linked, in the program and in projtool alike, at a small
// cost.

#include "import_test_support.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "import/KaProjectLoader.h"
#include "utils/Converter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace importtest;

namespace {

namespace fs = std::filesystem;

/// A text whose one coding is of the deepest code of a chain of `depth` codes, or with
/// `chained` false of the last of as many top-level codes.
std::string deepCodeChain(int depth, bool chained = true) {
    std::string codes;
    codes.reserve(static_cast<std::size_t>(depth) * 72);
    for (int i = 0; i < depth; ++i) {
        codes += "<ka:code id=\"c_" + std::to_string(i) + "\" name=\"L" + std::to_string(i + 1) +
                 "\" color=\"#000000\" pos=\"0\"";
        if (chained && i > 0)
            codes += " parent=\"c_" + std::to_string(i - 1) + "\"";
        codes += "/>";
    }
    const std::string coding = "<ka:codings><ka:coding start=\"0\" length=\"3\" code=\"c_" +
                               std::to_string(depth - 1) + "\"/></ka:codings>";
    return projectXml("", "", textXml("t_0", "Chain", "one two", coding), codes);
}

/// The code of the one coding of the text of that title.
std::shared_ptr<Code> codeOfTheCoding(const std::shared_ptr<Project>& project, const kastr& title) {
    for (const auto& text : DocumentRegistry::getAllTexts(project))
        if (text->getTitle() == title) {
            const auto codings = PassageRegistry::getCodings(text.get());
            return codings.size() == 1 ? codings[0]->getCode() : nullptr;
        }
    return nullptr;
}

/// The chain as the program holds it: the coding's code at the given depth, every code of the
/// tree on one line of parents, and the walks over the tree seeing all of them.
void expectChain(const std::shared_ptr<Project>& project, const kastr& title, int depth,
                 const std::string& where) {
    const auto deepest = codeOfTheCoding(project, title);
    ASSERT_NE(deepest, nullptr) << where;
    EXPECT_EQ(deepest->getName(), u"L" + Converter::str2kastr(std::to_string(depth))) << where;
    EXPECT_EQ(deepest->getDepth(), depth) << where;
    std::shared_ptr<Code> top = deepest;
    while (top->getParent() && top->getParent() != project->getRootCode())
        top = top->getParent();
    EXPECT_EQ(top->getParent(), project->getRootCode()) << where;
    EXPECT_EQ(top->getHeight(), depth - 1) << where;
    const auto below = top->getDescendants();
    ASSERT_EQ(below.size(), static_cast<std::size_t>(depth - 1)) << where;
    EXPECT_TRUE(below.empty() ? top == deepest : below.back() == deepest) << where;
    EXPECT_GE(project->getMaxCodeDepth(), depth) << where;
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow memory doubles a peak, and its quarantine keeps up to 256 MB of freed
// blocks on top (the 100,000-level chain: 495 MB above the start in the sanitizer's debug build,
// 125 MB without).
constexpr double kDeepCodeTreeAllowance = 4.0;
#elif defined(__SANITIZE_THREAD__)
constexpr double kDeepCodeTreeAllowance = 5.0;
#else
constexpr double kDeepCodeTreeAllowance = 1.0;
#endif

class DeepCodeTreeTest : public ::testing::Test {
protected:
    void SetUp() override { baseline = ProjectRegistry::getProjects().size(); }
    void TearDown() override {
        for (const auto& p : loaded)
            ProjectRegistry::remove(p);
        EXPECT_EQ(ProjectRegistry::getProjects().size(), baseline);
    }
    std::shared_ptr<Project> load(const fs::path& file, std::string* error) {
        KaProjectLoader loader;
        if (!loader.loadProject(file)) {
            *error = loader.getLastError();
            return nullptr;
        }
        loaded.push_back(loader.getProject());
        return loader.getProject();
    }
    MeasuredRun projtool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KA_PROJTOOL);
        return runMeasured(arguments);
    }

    katest::TempDir dir;
    std::size_t baseline = 0;
    std::vector<std::shared_ptr<Project>> loaded;
    wxLogNull quiet;
};

TEST_F(DeepCodeTreeTest, ChainsReadSaveAndMergeUpToTheLimitAndDeeperOnesAreRefusedWhileRead) {
    const fs::path target = dir / "target.kaproject";
    ASSERT_EQ(projtool({"generate", target.string(), "--texts", "1", "--words", "20", "--codes",
                        "3", "--codings", "2"})
                  .exit,
              0);
    // What projtool costs before it reads anything: a usage error.
    const double startMB = projtool({}).peakMB;
    ASSERT_GT(startMB, 0.0);

    struct Row {
        int depth;
        bool reads;
        double peakAboveStartMB; ///< projtool's peak while it reads the file
    };
    // The validating read of 100,000 code elements (7.8 MB) costs about 125 MB by itself,
    // whatever their depth (a flat list of as many costs the same): that row is bounded by
    // what a file of its size may cost.
    const Row rows[] = {{1, true, 100.0},
                        {KaProjectLoader::MAX_CODE_DEPTH, true, 100.0},
                        {KaProjectLoader::MAX_CODE_DEPTH + 1, false, 100.0},
                        {20000, false, 100.0},
                        {100000, false, 150.0}};
    for (const Row& row : rows) {
        const std::string label = "a chain of " + std::to_string(row.depth);
        SCOPED_TRACE(label);
        const fs::path file = dir / ("chain" + std::to_string(row.depth) + ".kaproject");
        katest::writeFile(file, deepCodeChain(row.depth));

        // The program's own open.
        std::string error;
        const auto project = load(file, &error);
        EXPECT_EQ(project != nullptr, row.reads) << error;
        EXPECT_EQ(ProjectRegistry::getProjects().size(), baseline + loaded.size());

        // projtool's reader, with its peak.
        const fs::path copy = dir / "copy.kaproject";
        const MeasuredRun roundtrip = projtool({"roundtrip", file.string(), copy.string()});
        EXPECT_LT(roundtrip.peakMB - startMB, row.peakAboveStartMB * kDeepCodeTreeAllowance);
        std::printf("[ peak     ] %s: %.1f MB above the start\n", label.c_str(),
                    roundtrip.peakMB - startMB);
        if (!row.reads) {
            EXPECT_NE(error.find("nested deeper than 1,000 levels"), std::string::npos) << error;
            EXPECT_EQ(roundtrip.exit, 1);
            EXPECT_NE(roundtrip.errors.find("nested deeper than 1,000 levels"), std::string::npos)
                << roundtrip.errors;
            EXPECT_FALSE(fs::exists(copy));
            continue;
        }
        ASSERT_NE(project, nullptr);
        expectChain(project, u"Chain", row.depth, "opened");
        EXPECT_EQ(roundtrip.exit, 0) << roundtrip.errors;

        // Saved by the program and read again.
        const fs::path saved = dir / "saved.kaproject";
        std::string writeError;
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, saved, &writeError)) << writeError;
        if (const auto again = load(saved, &error))
            expectChain(again, u"Chain", row.depth, "saved and read again");
        else
            ADD_FAILURE() << error;

        // Merged into another project, and counted in a code table.
        const fs::path merged = dir / "merged.kaproject";
        const MeasuredRun merge =
            projtool({"merge", target.string(), file.string(), merged.string()});
        ASSERT_EQ(merge.exit, 0) << merge.errors;
        EXPECT_LT(merge.peakMB - startMB, 100.0 * kDeepCodeTreeAllowance);
        if (const auto result = load(merged, &error))
            expectChain(result, u"Chain", row.depth, "merged");
        else
            ADD_FAILURE() << error;
        const MeasuredRun table = projtool({"table", file.string()});
        EXPECT_EQ(table.exit, 0) << table.errors;
        fs::remove(copy);
    }
}

// A flat code system read and saved costs no more than an outside file of its size may: four
// times its size, and no less than 300 MB. The saved copy holds every code.
TEST_F(DeepCodeTreeTest, FlatCodeSystemsRoundtripWithinTheirPeakBound) {
    for (const int count : {10000, 100000}) {
        const std::string label = std::to_string(count) + " top-level codes";
        SCOPED_TRACE(label);
        const fs::path file = dir / ("flat" + std::to_string(count) + ".kaproject");
        katest::writeFile(file, deepCodeChain(count, false));
        const double sizeMB = static_cast<double>(fs::file_size(file)) / 1e6;
        const fs::path copy = dir / "copy.kaproject";
        // A child forked from this test starts with the test's own resident set, and exec keeps
        // that peak: projtool runs under a small process that reports its child's own peak.
        const MeasuredRun roundtrip =
            runMeasured({"/usr/bin/python3", "-c",
                         "import os, sys\n"
                         "pid = os.fork()\n"
                         "if pid == 0:\n"
                         "    os.execv(sys.argv[1], sys.argv[1:])\n"
                         "_, status, usage = os.wait4(pid, 0)\n"
                         "sys.stderr.write('peak %d\\n' % usage.ru_maxrss)\n"
                         "sys.exit(os.waitstatus_to_exitcode(status))\n",
                         KA_PROJTOOL, "roundtrip", file.string(), copy.string()});
        ASSERT_EQ(roundtrip.exit, 0) << roundtrip.errors;
        const auto reported = roundtrip.errors.rfind("peak ");
        ASSERT_NE(reported, std::string::npos) << roundtrip.errors;
        const double peakMB = std::stod(roundtrip.errors.substr(reported + 5)) / 1024.0;
        EXPECT_LE(peakMB, std::max(4 * sizeMB, 300.0) * kDeepCodeTreeAllowance);
        std::printf("[ peak     ] %s (%.1f MB): %.1f MB\n", label.c_str(), sizeMB, peakMB);
        const std::string saved = katest::readFile(copy.string());
        std::size_t codes = 0;
        for (std::size_t at = saved.find("<ka:code "); at != std::string::npos;
             at = saved.find("<ka:code ", at + 1))
            ++codes;
        EXPECT_EQ(codes, static_cast<std::size_t>(count));
        fs::remove(copy);
    }
}

} // namespace
