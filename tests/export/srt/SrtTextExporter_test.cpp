/*
 * Builds a short interview for each test and checks its SRT export at three levels: the string
 * from buildSrtSource, the bytes that doExport writes, and the cues that ffprobe and ffmpeg read
 * back. The same interview runs through default options, changed options and the archive of all
 * texts, so a change to its marks, ranges or timestamps also changes the expected strings. Further
 * texts cover a late start, missing words, great length and failed writes. The tests need ffprobe,
 * ffmpeg and unzip on the shell's path.
 */
#include "export/srt/SrtTextExporter.h"

#include "common/test_env.h"
#include "data/Person.h"
#include "data/ProjectRegistry.h"
#include "export/docx/AllTextsExporter.h"
#include "srt_test_tools.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The UTF-8 byte order mark. It opens the expected output even where there is no cue to follow it.
const std::string BOM = "\xEF\xBB\xBF";

class SrtExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        // Three paragraphs, each opened by a speaker marker and a timestamp: the interviewer,
        // Änne, the interviewer again.
        text = katest::addText(project, u"Interview",
                               u"\uF476\uF475Hello there\u2029\uF476\uF475Yes, fine.\u2029"
                               u"\uF476\uF475Good");
        text->getTimestampsRef() = {
            {1, Timestamp(10000)}, {15, Timestamp(11400)}, {28, Timestamp(12700)}};
        text->setTimeOffset(500);
        // Ranges are start and length and include the paragraph's marks and separator: 0 to 13, 14
        // to 26 and 27 to 32 cover the text without gap or overlap.
        katest::addSpeaker(project, text, u"Interviewer", {Range(0, 14), Range(27, 6)});
        katest::addSpeaker(project, text, u"\u00C4nne", {Range(14, 13)});
    }
    void TearDown() override {
        ProjectRegistry::remove(project);
        project.reset();
    }

    // Prints one line per cue with start and duration in seconds. Only errors are logged besides,
    // so the output can be compared as a whole.
    static katest::CommandResult probe(const std::filesystem::path& file) {
        return katest::runCommand("ffprobe -v error -of compact -show_entries "
                                  "packet=pts_time,duration_time " +
                                  katest::shellQuote(file.string()));
    }

    katest::TempDir dir;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
};

// Hello at 10100 ms ends at there's 10700; there ends at the next timestamp, 11400; Yes, and
// fine. lie at 11500 and 12000 between the second and third timestamps; Good lasts 300 ms. The
// offset adds 500 ms to all.
const std::string FIXTURE_SRT = BOM +
                                "1\r\n00:00:10,600 --> 00:00:11,900\r\nInterviewer: Hello there\r\n"
                                "\r\n"
                                "2\r\n00:00:12,000 --> 00:00:13,200\r\n\xC3\x84nne: Yes, fine.\r\n"
                                "\r\n"
                                "3\r\n00:00:13,200 --> 00:00:13,500\r\nInterviewer: Good\r\n\r\n";

} // namespace

TEST_F(SrtExportTest, SubtitleFileReadByFfmpeg) {
    SrtTextExporter exporter;
    EXPECT_EQ(exporter.getDefaultExtension(), ".srt");
    EXPECT_EQ(exporter.buildSrtSource(text), FIXTURE_SRT);
    const auto file = dir / "x.srt";
    exporter.doExport(text, file);
    // The file is the content as built: CR LF pairs are written as they are.
    const std::string bytes = katest::readFile(file);
    EXPECT_EQ(bytes, FIXTURE_SRT);
    // The test for at > 0 comes first, so a line feed at the very start fails the assertion before
    // bytes[at - 1] is read.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a line end without CR at " << at;

    const auto packets = probe(file);
    ASSERT_EQ(packets.status, 0) << packets.output;
    // Durations are end minus start: 11.9 - 10.6 = 1.3 s for the first cue.
    EXPECT_EQ(packets.output, "packet|pts_time=10.600000|duration_time=1.300000\n"
                              "packet|pts_time=12.000000|duration_time=1.200000\n"
                              "packet|pts_time=13.200000|duration_time=0.300000\n");
    const auto vtt = katest::runCommand("ffmpeg -v error -i " + katest::shellQuote(file.string()) +
                                        " -f webvtt -");
    ASSERT_EQ(vtt.status, 0) << vtt.output;
    // Only the cue is searched for, which leaves the WebVTT header out of the comparison. WebVTT
    // writes a point where SRT has a comma.
    EXPECT_NE(vtt.output.find("00:12.000 --> 00:13.200\n\xC3\x84nne: Yes, fine."),
              std::string::npos)
        << vtt.output;

    // A cue at 100 hours.
    auto late = katest::addText(project, u"Late", u"\uF475late");
    // 360000000 ms is 100 * 3600 * 1000, so the hour field has to grow to three digits. The text
    // has no speaker, hence no label, and no later timestamp, hence the 300 ms length.
    late->getTimestampsRef() = {{0, Timestamp(360000000)}};
    exporter.doExport(late, dir / "late.srt");
    EXPECT_EQ(katest::readFile(dir / "late.srt"),
              BOM + "1\r\n100:00:00,000 --> 100:00:00,300\r\nlate\r\n\r\n");
    const auto latePackets = probe(dir / "late.srt");
    ASSERT_EQ(latePackets.status, 0) << latePackets.output;
    EXPECT_EQ(latePackets.output, "packet|pts_time=360000.000000|duration_time=0.300000\n");
}

TEST_F(SrtExportTest, OptionsFromTheSetters) {
    SrtTextExporter exporter;
    exporter.setWithPersonLabels(false);
    // The words have 5, 5, 4 and 5 characters, so each just fits. The duration limit of 100 s lies
    // far above the cues here and leaves the cutting to the character limit.
    exporter.setMaxCueChars(5);
    exporter.setMaxCueDurationMillis(100000);
    exporter.setSplitLongParagraphs(true);
    // "Hello there" has 11 characters: cut after Hello.
    EXPECT_EQ(exporter.buildSrtSource(text),
              BOM + "1\r\n00:00:10,600 --> 00:00:11,200\r\nHello\r\n\r\n"
                    "2\r\n00:00:11,200 --> 00:00:11,900\r\nthere\r\n\r\n"
                    "3\r\n00:00:12,000 --> 00:00:12,500\r\nYes,\r\n\r\n"
                    "4\r\n00:00:12,500 --> 00:00:13,200\r\nfine.\r\n\r\n"
                    "5\r\n00:00:13,200 --> 00:00:13,500\r\nGood\r\n\r\n");
    // The limit of 5 characters is still set, but has no effect while splitting is off.
    exporter.setSplitLongParagraphs(false);
    EXPECT_EQ(exporter.buildSrtSource(text),
              BOM + "1\r\n00:00:10,600 --> 00:00:11,900\r\nHello there\r\n\r\n"
                    "2\r\n00:00:12,000 --> 00:00:13,200\r\nYes, fine.\r\n\r\n"
                    "3\r\n00:00:13,200 --> 00:00:13,500\r\nGood\r\n\r\n");
    // there ends 1300 ms after Hello starts: a limit of 1300 ms keeps them in one cue, one of
    // 1299 ms cuts them.
    exporter.setSplitLongParagraphs(true);
    // 80 characters hold the longest paragraph, so from here only the duration can cut.
    exporter.setMaxCueChars(80);
    exporter.setMaxCueDurationMillis(1300);
    EXPECT_EQ(exporter.getOptions().maxCueDurationMillis, 1300);
    EXPECT_NE(exporter.buildSrtSource(text).find("\r\nHello there\r\n"), std::string::npos);
    exporter.setMaxCueDurationMillis(1299);
    EXPECT_NE(exporter.buildSrtSource(text).find("\r\nHello\r\n"), std::string::npos);
}

TEST_F(SrtExportTest, TextWithoutWordsGivesTheMarkOnly) {
    SrtTextExporter exporter;
    // The second text has marks, blanks and separators but no word, and must give the same result
    // as the empty one.
    for (const kastr& content : {kastr(u""), kastr(u"\uF475 \u2029\uF476 \u2028")}) {
        auto empty = katest::addText(project, u"Empty", content);
        empty->getTimestampsRef() = {{0, Timestamp(1000)}};
        // The second round writes over the file of the first, so replacing an existing target is
        // covered too.
        exporter.doExport(empty, dir / "empty.srt");
        EXPECT_EQ(katest::readFile(dir / "empty.srt"), BOM);
    }
    EXPECT_EQ(exporter.buildSrtSource(nullptr), BOM);
}

// One long paragraph: one cue with splitting off; with it on, cues numbered without gaps.
TEST_F(SrtExportTest, LongParagraph) {
    kastr content = u"\uF475";
    for (int i = 0; i < 20000; ++i)
        content += u"word" + Converter::int2kastr(i) + u" ";
    auto longText = katest::addText(project, u"Long", content);
    // With a single timestamp at 0 there is nothing to spread the words over: the unsplit cue runs
    // from 0 to 300 ms, however many words it has.
    longText->getTimestampsRef() = {{0, Timestamp(0)}};
    SrtTextExporter exporter;
    exporter.setSplitLongParagraphs(false);
    std::string source = exporter.buildSrtSource(longText);
    const std::string start = BOM + "1\r\n00:00:00,000 --> 00:00:00,300\r\nword0 word1 ";
    EXPECT_EQ(source.compare(0, start.size(), start), 0);
    EXPECT_EQ(source.find("\r\n2\r\n"), std::string::npos);
    // The content ends with a blank, which must not reach the cue's last line.
    EXPECT_NE(source.find(" word19999\r\n\r\n"), std::string::npos);

    exporter.setSplitLongParagraphs(true);
    source = exporter.buildSrtSource(longText);
    int cues = 0;
    for (std::size_t at = source.find("\r\n\r\n"); at != std::string::npos;
         at = source.find("\r\n\r\n", at + 4)) {
        ++cues;
        const std::string next = std::to_string(cues + 1) + "\r\n";
        // A blank line ends each cue, so the next number starts four characters on. After the last
        // cue at + 4 equals the size and there is no number to compare.
        if (at + 4 < source.size()) {
            ASSERT_EQ(source.compare(at + 4, next.size(), next), 0) << "after cue " << cues;
        }
    }
    // About 9 characters per word with its blank: about nine words per cue.
    EXPECT_GT(cues, 2000);
    EXPECT_LT(cues, 2600);
}

TEST_F(SrtExportTest, AllTextsArchive) {
    auto late = katest::addText(project, u"A/B", u"\uF475late");
    // 3723004 ms is 1 h, 2 min, 3 s and 4 ms, which checks that milliseconds are padded to 004 and
    // not read as 400.
    late->getTimestampsRef() = {{0, Timestamp(3723004)}};
    katest::addText(project, u"Empty", u"");
    AllTextsExporter all(std::make_shared<SrtTextExporter>(), project);
    all.doExport(dir / "all.zip");
    const auto names =
        katest::runCommand("unzip -Z1 " + katest::shellQuote((dir / "all.zip").string()));
    ASSERT_EQ(names.status, 0) << names.output;
    // Entries are numbered in the order the texts were added. The slash of A/B becomes an
    // underscore, as it would otherwise name a folder in the archive.
    EXPECT_EQ(names.output, "1 - Interview.srt\n2 - A_B.srt\n3 - Empty.srt\n");
    const auto unpack = katest::runCommand("cd " + katest::shellQuote(dir.path().string()) +
                                           " && unzip -q -o all.zip");
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    EXPECT_EQ(katest::readFile(dir / "1 - Interview.srt"), FIXTURE_SRT);
    const auto first = probe(dir / "1 - Interview.srt");
    EXPECT_EQ(first.status, 0) << first.output;
    // ffprobe prints a line per packet, so three line ends mean three cues.
    EXPECT_EQ(std::count(first.output.begin(), first.output.end(), '\n'), 3) << first.output;
    const auto second = probe(dir / "2 - A_B.srt");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output, "packet|pts_time=3723.004000|duration_time=0.300000\n");
    EXPECT_EQ(katest::readFile(dir / "3 - Empty.srt"), BOM);
    // The archive's intermediate files must be gone from the shared temp folder once the export is
    // done.
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder::get()));
}

// A target that cannot be written: the export raises, and an existing file stays as it was.
TEST_F(SrtExportTest, FailedWritesRaise) {
    SrtTextExporter exporter;
    EXPECT_THROW(exporter.doExport(text, dir / "missing" / "x.srt"), std::runtime_error);
    // A missing parent folder is an error and is not created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW(exporter.doExport(text, dir / "folder"), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));

    // A file-size limit below the content's size, as on a full disk.
    kastr content = u"\uF475";
    for (int i = 0; i < 3000; ++i)
        content += u"word" + Converter::int2kastr(i) + (i % 10 == 9 ? u"\u2029" : u" ");
    auto big = katest::addText(project, u"Big", content);
    big->getTimestampsRef() = {{0, Timestamp(0)}};
    // Twice the limit set below, so the write is bound to break off partway.
    ASSERT_GT(exporter.buildSrtSource(big).size(), 32u * 1024);
    const auto target = dir / "full.srt";
    const std::string old = "the old content";
    katest::writeFile(target, old);
    // A lowered hard limit stays with the process, so a child takes it and the test process keeps
    // its own.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the exporter can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 2; // no error raised
        try {
            exporter.doExport(big, target);
        } catch (const std::runtime_error&) {
            code = 0;
        }
        // _exit leaves without unwinding or exit handlers. Returning instead would let the child
        // run the fixture's teardown and the remaining tests a second time.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case its exit code would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 = no error raised";
    // The old content survives only if the target is left alone until the new content is written
    // in full.
    EXPECT_EQ(katest::readFile(target), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("katmp"), std::string::npos)
            << entry.path();
}
