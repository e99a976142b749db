#include "export/KaProjectWriter.h"

#include "ProjectGenerator.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "files/WriteKillPoint.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlLoader.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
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

// The saved file is exactly the printed project with its lines ended in CR LF, whatever its
// length: small, a little over a mebibyte, and several mebibytes of two-, three- and four-byte
// characters, so that characters straddle every place where the printed text is split.
TEST(KaProjectWriterTest, TheSavedFileIsThePrintedProjectAtEveryLength) {
    katest::TempDir dir;
    const struct {
        const char* label;
        int words;
        std::size_t repeats;
    } rows[] = {
        {"a small project", 50, 0},
        {"a little over a mebibyte", 200000, 0},
        {"several mebibytes of wide characters", 50, 500000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ProjectGeneratorOptions options;
        options.texts = 2;
        options.words = row.words;
        options.codes = 10;
        options.codings = 20;
        auto project = generateProject(options);
        kastr wide = u"x";
        for (std::size_t i = 0; i < row.repeats; ++i)
            wide += u"\u0416\u20AC\U0001F600 ";
        if (row.repeats > 0)
            DocumentRegistry::insert(DocumentRegistry::createText(
                                         u"Wide", wide, Document::computeParaStarts(wide), project),
                                     -1, project, false);
        // The file's lines end in CR LF.
        std::string printed;
        for (const char c : KaProjectWriter::printProject(project))
            printed += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::string error;
        EXPECT_TRUE(KaProjectWriter::writeKaProjectFile(project, dir / "p.kaproject", &error))
            << error;
        ProjectRegistry::remove(project);
        const std::string saved = katest::readFile(dir / "p.kaproject");
        EXPECT_EQ(saved.size(), printed.size());
        EXPECT_TRUE(saved == printed);
    }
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

// A save killed at any moment leaves the previous complete file in place; the next save
// replaces the leftover temporary file. The writer's kill point ends a forked child at each
// phase of the write.
TEST(KaProjectWriterTest, SaveKilledAtEachPhaseLeavesTheOldFile) {
    katest::TempDir dir;
    const auto target = dir / "p.kaproject";
    const auto temp = dir / "p.kaproject.katmp";
    const std::string first = projectText(3, 8000, 1);
    const std::string second = projectText(3, 8000, 2);
    ASSERT_NE(first, second);
    // The two complete files as written (the file utilities write CR LF line ends).
    ASSERT_TRUE(KaProjectWriter::writeProjectText(second, dir / "second.kaproject"));
    ASSERT_TRUE(KaProjectWriter::writeProjectText(first, target));
    const std::string firstFile = katest::readFile(target);
    const std::string secondFile = katest::readFile(dir / "second.kaproject");
    const std::uint64_t size = secondFile.size();
    ASSERT_GT(size, 4u * 64 * 1024) << "the file must span several write buffers";

    using Phase = WriteKillPoint::Phase;
    struct Case {
        const char* name;
        Phase phase;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"after the first byte", Phase::AfterBytes, 1},
        {"half-way", Phase::AfterBytes, size / 2},
        {"before the last byte", Phase::AfterBytes, size - 1},
        {"before the sync", Phase::BeforeSync, 0},
        {"before the rename", Phase::BeforeRename, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteKillPoint::arm(c.phase, c.bytes);
            KaProjectWriter::writeProjectText(second, target);
            ::_exit(3); // the kill point was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        EXPECT_EQ(katest::readFile(target), firstFile);
        // The kill landed inside the write: its temporary file is still there, holding at
        // least the armed bytes (all of them once the last byte is out).
        ASSERT_TRUE(std::filesystem::exists(temp));
        const std::uint64_t left = std::filesystem::file_size(temp);
        if (c.phase == Phase::AfterBytes) {
            EXPECT_GE(left, c.bytes);
            EXPECT_LE(left, size);
        } else {
            EXPECT_EQ(katest::readFile(temp), secondFile);
        }
        // The next save replaces the leftover and the file; a save back restores the first.
        ASSERT_TRUE(KaProjectWriter::writeProjectText(second, target));
        EXPECT_EQ(katest::readFile(target), secondFile);
        EXPECT_FALSE(std::filesystem::exists(temp));
        ASSERT_TRUE(KaProjectWriter::writeProjectText(first, target));
    }

    // Unarmed, or armed beyond the file's end, the child's save completes.
    for (const bool armed : {false, true}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (armed)
                WriteKillPoint::arm(Phase::AfterBytes, size + 1);
            ::_exit(KaProjectWriter::writeProjectText(second, target) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(katest::readFile(target), secondFile);
        EXPECT_FALSE(std::filesystem::exists(temp));
        ASSERT_TRUE(KaProjectWriter::writeProjectText(first, target));
    }
}

// Armed for one thread, the kill point ends that thread's write only: a write of another thread
// started after the arming completes.
TEST(KaProjectWriterTest, AKillPointArmedForOneThreadStopsOnlyItsWrites) {
    katest::TempDir dir;
    const auto target = dir / "p.kaproject";
    const auto other = dir / "other.kaproject";
    const std::string text = projectText(1, 50, 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteKillPoint::armThisThread(WriteKillPoint::Phase::BeforeSync);
        bool written = false;
        std::thread([&] { written = KaProjectWriter::writeProjectText(text, other); }).join();
        if (!written)
            ::_exit(4);
        KaProjectWriter::writeProjectText(text, target);
        ::_exit(3); // the kill point was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_NE(katest::readFile(other).find("<ka:codes>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(dir / "p.kaproject.katmp"));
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
