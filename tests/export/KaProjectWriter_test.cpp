#include "export/KaProjectWriter.h"

#include "ProjectGenerator.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlLoader.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// A valid project text of roughly the given size (a generated project).
std::string projectText(int texts, int words, unsigned seed) {
    ProjectGeneratorOptions options;
    options.texts = texts;
    options.words = words;
    options.codes = 30;
    options.codings = texts * 20;
    options.seed = seed;
    auto project = generateProject(options);
    std::string text = KaProjectWriter::printProject(project);
    ProjectRegistry::remove(project);
    return text;
}

TEST(KaProjectWriterTest, GeneratedProjectWritesValidatesAndLoads) {
    katest::TempDir dir;
    ProjectGeneratorOptions options;
    options.texts = 4;
    options.words = 300;
    options.codes = 25;
    options.codings = 200;
    auto project = generateProject(options);
    std::string error;
    ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, dir / "p.kaproject", &error)) << error;
    ProjectRegistry::remove(project);
    const std::string bytes = katest::readFile(dir / "p.kaproject");
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    KaSchemaResolver resolver;
    XmlLoader loader(resolver);
    EXPECT_TRUE(loader.importFile(dir / "p.kaproject", true)) << loader.getLastError();
    EXPECT_FALSE(std::filesystem::exists(dir / "p.kaproject.katmp"));
}

TEST(KaProjectWriterTest, InvalidDocumentNeverReplacesTheOldFile) {
    katest::TempDir dir;
    const auto target = dir / "p.kaproject";
    katest::writeFile(target, "old content");
    const std::string valid = projectText(1, 20, 1);
    std::string invalid = valid;
    invalid.replace(invalid.find("<ka:codes>"), 10, "<ka:codez>");
    std::string error;
    EXPECT_FALSE(KaProjectWriter::writeProjectText(invalid, target, &error));
    EXPECT_NE(error.find("does not validate"), std::string::npos) << error;
    EXPECT_EQ(katest::readFile(target), "old content");
    EXPECT_TRUE(KaProjectWriter::writeProjectText(valid, target, &error)) << error;
    EXPECT_NE(katest::readFile(target).find("<ka:codes>"), std::string::npos);
}

// A save killed at any moment leaves either the previous or the new complete file.
TEST(KaProjectWriterTest, SaveKilledAtRandomMomentsLeavesOldOrNewFile) {
    katest::TempDir dir;
    const auto target = dir / "p.kaproject";
    const std::string first = projectText(4, 20000, 1);
    const std::string second = projectText(4, 20000, 2);
    ASSERT_NE(first, second);
    // The two complete files as written (the file utilities write CR LF line ends).
    ASSERT_TRUE(KaProjectWriter::writeProjectText(second, dir / "second.kaproject"));
    ASSERT_TRUE(KaProjectWriter::writeProjectText(first, target));
    const std::string firstFile = katest::readFile(target);
    const std::string secondFile = katest::readFile(dir / "second.kaproject");

    // How long a save takes, and how much of it is the validation before the file is touched.
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    ASSERT_TRUE(KaProjectWriter::validateProjectText(second));
    const auto t1 = Clock::now();
    ASSERT_TRUE(KaProjectWriter::writeProjectText(first, target));
    const auto t2 = Clock::now();
    const auto us = [](auto d) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    };
    const int validating = us(t1 - t0);
    const int saving = std::max(us(t2 - t1), validating + 1);

    std::mt19937 rng(42);
    int killedWhileWriting = 0;
    for (int round = 0; round < 25; ++round) {
        std::error_code ignored;
        std::filesystem::remove(dir / "p.kaproject.katmp", ignored); // the last round's leftover
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                KaProjectWriter::writeProjectText(i % 2 ? first : second, target);
        }
        // Every other round waits until the child's temporary file appears (it is writing the
        // file), then kills it a moment later; the others kill at any moment of a save.
        const auto temp = dir / "p.kaproject.katmp";
        if (round % 2 == 0) {
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (!std::filesystem::exists(temp) && Clock::now() < deadline)
                ::usleep(50);
            ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(
                0, std::max(1, (saving - validating) / 2))(rng)));
        } else {
            ::usleep(
                static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 3 * saving)(rng)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string now = katest::readFile(target);
        ASSERT_TRUE(now == firstFile || now == secondFile)
            << "round " << round << ": " << now.size() << " bytes";
        if (std::filesystem::exists(dir / "p.kaproject.katmp"))
            ++killedWhileWriting;
    }
    // The kills did land in the middle of writes (a temporary file was left behind).
    EXPECT_GT(killedWhileWriting, 0);
}

TEST(ProjtoolTest, GenerateThenValidate) {
    katest::TempDir dir;
    const auto out = dir / "gen.kaproject";
    const std::string tool = KA_PROJTOOL;
    const std::string generate = tool + " generate '" + out.string() +
                                 "' --texts 3 --words 200 --codes 12 --codings 60 --seed 7";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    EXPECT_EQ(std::system((tool + " validate '" + out.string() + "'").c_str()), 0);
    // The same seed gives the same project, apart from the creation times.
    const auto again = dir / "again.kaproject";
    const std::string generateAgain = tool + " generate '" + again.string() +
                                      "' --texts 3 --words 200 --codes 12 --codings 60 --seed 7";
    ASSERT_EQ(std::system(generateAgain.c_str()), 0);
    EXPECT_EQ(katest::readFile(out).size(), katest::readFile(again).size());
    EXPECT_NE(std::system((tool + " generate 2>/dev/null").c_str()), 0);
}

} // namespace
