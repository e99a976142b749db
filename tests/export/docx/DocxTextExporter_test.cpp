/*
 * Exports texts, memos and a whole project's texts to .docx packages and ZIP archives, then reads
 * the results back through command-line helpers and compares them with expected dumps. The fixture
 * builds a fresh project with one text for each test, and tests add texts or swap the current one
 * before exporting into a temporary folder. A dump has one "P style" line per paragraph and one "R
 * flags|text" line per run, so a change in run splitting shows up even if the visible text stays
 * the same. Other tests cover failed writes, concurrent exports and opening the packages in
 * LibreOffice.
 */
#include "export/docx/AllTextsExporter.h"
#include "export/docx/DocxBuilder.h"
#include "export/docx/DocxTextExporter.h"

#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "docx_test_tools.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Paragraphs: the speaker marker at 0, "Hello ", the timestamp marker at 7, " again"; an empty
// paragraph; five letters in bold, italic, underline, strike and emphasis, a line break and
// "x"; an empty last paragraph.
const kastr CONTENT = u"\uF476Hello \uF475 again\u2029\u2029b i u s e\nx\u2029";

// Gives each test a project of its own with the sample text, its speaker, timestamp and styles
// already set. The positions used in the setup are indexes into CONTENT, so changing that string
// means recalculating them and the expected dumps.
class DocxTextExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = addText(u"Interview", CONTENT);
        auto person = std::make_shared<Person>(u"Interviewer", text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        // The range covers the first paragraph: positions 0 to 13 hold its text and markers, 14
        // its separator. This passage is what links the speaker to the paragraph, and the exports
        // show it as "Interviewer: ".
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(0, 15), info),
                                false);
        // The key 7 is the index of the timestamp marker in the content. The value is in
        // milliseconds: 61000 is exported as 00:01:01,000.
        text->getTimestampsRef() = {{7, Timestamp(61000)}};
        // The first paragraph with its separator takes 0 to 14 and the empty one is the separator
        // at 15, so "b" is at 16. The letters alternate with blanks, hence the step of 2: styles
        // land on 16, 18, 20, 22 and 24, and the blanks stay plain.
        int at = 16;
        for (const int style :
             {STYLE_BOLD, STYLE_ITALIC, STYLE_UNDERLINE, STYLE_STRIKETHROUGH, STYLE_EMPHASIS}) {
            text->getStyles().addStyle(Range(at, 1), style);
            at += 2;
        }
    }
    void TearDown() override {
        ProjectRegistry::remove(project);
        project.reset();
    }
    std::shared_ptr<Text> addText(const kastr& title, const kastr& content) {
        auto added = DocumentRegistry::createText(title, content,
                                                  Document::computeParaStarts(content), project);
        // Texts inserted with -1 keep the order of the calls, which the numbers in the archive's
        // entry names rely on.
        DocumentRegistry::insert(added, -1, project, false);
        // The title is set again after insertion so that the text ends up with exactly the given
        // one; the archive test needs two texts that are both called "Interview".
        added->setTitle(title);
        return added;
    }
    // Exports the current text and returns its paragraph dump, after checking that the package
    // itself is sound. It reads the member, so a test can assign another text first. Repeated
    // calls write to the same file, so they also cover replacing an existing target. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string exported(DocxTextExporter& exporter) {
        const auto file = dir / "text.docx";
        exporter.doExport(text, file);
        const auto package = katest::docxCheck("package", file);
        EXPECT_EQ(package.status, 0) << package.output;
        const auto result = katest::docxCheck("paragraphs", file);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }

    katest::TempDir dir;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
};

/// Writes a text's content as UTF-8: a file that is no package.
class PlainTextExporter : public TextExporter {
public:
    void doExport(const std::shared_ptr<Text>& text, const std::filesystem::path& target) override {
        katest::writeFile(target, Converter::kastr2str(text->getContent()));
    }
    std::string getDefaultExtension() override { return ".txt"; }
};

// Runs of the third paragraph without its "P" line, so that a case can put a number run in front
// of them. Each styled letter is a run of its own, the plain blanks between them are too, and the
// line break is a run shown as \n.
const std::string STYLED_PARAGRAPH = "R b|b\nR | \nR i|i\nR | \nR u|u\nR | \nR s|s\nR | \n"
                                     "R F6F6F0|e\nR |\\n\nR |x\n";

} // namespace

TEST_F(DocxTextExportTest, ParagraphsRunsSpeakersAndTimestamps) {
    DocxTextExporter exporter;
    // The extension is asked for through both interfaces, since callers may hold the exporter as
    // either one.
    EXPECT_EQ(static_cast<TextExporter&>(exporter).getDefaultExtension(), ".docx");
    EXPECT_EQ(static_cast<DocumentExporter&>(exporter).getDefaultExtension(), ".docx");
    // Without timestamps, dropping the marker at 7 would bring the blanks at 6 and 8 together, so
    // "Hello " is expected as "Hello" before " again". The empty paragraph after the final
    // separator is left out unless paragraphs are numbered, when it appears as "4.".
    struct Case {
        const char* name;
        TimestampStyle style;
        bool numbers;
        std::string expected;
    } cases[] = {
        {"ISO timestamps, the trailing empty paragraph removed", TimestampStyle::ISO, false,
         "P kaStandard\nR |Interviewer: \nR |Hello \nR |00:01:01,000\nR | again\n"
         "P kaStandard\n"
         "P kaStandard\n" +
             STYLED_PARAGRAPH},
        {"no timestamps and no double blank", TimestampStyle::NONE, false,
         "P kaStandard\nR |Interviewer: \nR |Hello\nR | again\n"
         "P kaStandard\n"
         "P kaStandard\n" +
             STYLED_PARAGRAPH},
        {"numbers and tabs; the numbered last paragraph stays", TimestampStyle::NONE, true,
         "P kaStandard\nR |1.\\t\nR |Interviewer: \nR |Hello\nR | again\n"
         "P kaStandard\nR |2.\\t\n"
         "P kaStandard\nR |3.\\t\n" +
             STYLED_PARAGRAPH + "P kaStandard\nR |4.\\t\n"},
    };
    for (const auto& c : cases) {
        // One exporter serves all cases and keeps its settings between exports, so each case sets
        // both.
        exporter.setTimestampStyle(c.style);
        exporter.setWithParaNumbers(c.numbers);
        EXPECT_EQ(exported(exporter), c.expected) << c.name;
    }
    // The text's time offset shifts the timestamps unless it is turned off.
    text->setTimeOffset(1000);
    // The last case left timestamps off and numbers on, so both are set back. With the offset the
    // marker's time is 61000 + 1000 = 62000 ms, shown as 00:01:02,000.
    exporter.setTimestampStyle(TimestampStyle::ISO);
    exporter.setWithParaNumbers(false);
    EXPECT_NE(exported(exporter).find("R |00:01:02,000\n"), std::string::npos);
    // The text still has its offset of 1000 here; only the exporter stops applying it, so the
    // stored time of 61000 ms comes out unchanged.
    exporter.setUseTimeOffset(false);
    EXPECT_NE(exported(exporter).find("R |00:01:01,000\n"), std::string::npos);
}

// A memo is exported like a text: paragraphs, line breaks and run flags; a memo has no
// timestamps or speakers, so their markers give no run.
TEST_F(DocxTextExportTest, MemoOfATextIsExportedWithItsFormatting) {
    const kastr content = u"First \uF475line\u2029\u2029second\nthird \uF476end";
    auto memo = std::make_shared<Memo>(text, project);
    memo->setContent(content, Document::computeParaStarts(content));
    // "First ", a marker, "line" and two separators fill 0 to 12, so "second" is 13 to 18, the
    // line break 19 and "third" 20 to 24. Two styles on the same range must merge into one run,
    // dumped as "i,u".
    memo->getStyles().addStyle(Range(13, 6), STYLE_BOLD);
    memo->getStyles().addStyle(Range(20, 5), STYLE_ITALIC);
    memo->getStyles().addStyle(Range(20, 5), STYLE_UNDERLINE);
    text->addMemo(memo);
    // A marker gives no run but still ends the one before it: the blank after "third" and "end"
    // have the same formatting, yet are expected as two runs. "First " keeps its blank because
    // "line" does not start with one.
    struct Case {
        const char* name;
        bool numbers;
        std::string expected;
    } cases[] = {
        {"plain", false,
         "P kaStandard\nR |First \nR |line\nP kaStandard\nP kaStandard\nR b|second\n"
         "R |\\n\nR i,u|third\nR | \nR |end\n"},
        {"numbered", true,
         "P kaStandard\nR |1.\\t\nR |First \nR |line\nP kaStandard\nR |2.\\t\n"
         "P kaStandard\nR |3.\\t\nR b|second\nR |\\n\nR i,u|third\nR | \nR |end\n"},
    };
    DocxTextExporter exporter;
    for (const auto& c : cases) {
        exporter.setWithParaNumbers(c.numbers);
        const auto file = dir / "memo.docx";
        // The memo goes through the general document interface, as it is not a Text.
        static_cast<DocumentExporter&>(exporter).doExport(std::shared_ptr<Document>(memo), file);
        const auto package = katest::docxCheck("package", file);
        EXPECT_EQ(package.status, 0) << c.name << ": " << package.output;
        const auto paragraphs = katest::docxCheck("paragraphs", file);
        EXPECT_EQ(paragraphs.status, 0) << c.name << ": " << paragraphs.output;
        EXPECT_EQ(paragraphs.output, c.expected) << c.name;
        // The same package made in memory.
        const auto inMemory = dir / "memory.docx";
        katest::writeFile(inMemory, exporter.exportToPackage(memo));
        const auto memoryPackage = katest::docxCheck("package", inMemory);
        EXPECT_EQ(memoryPackage.status, 0) << c.name << ": " << memoryPackage.output;
        EXPECT_EQ(katest::docxCheck("paragraphs", inMemory).output, c.expected) << c.name;
    }
}

TEST_F(DocxTextExportTest, CharactersXmlForbidsAreDropped) {
    // Replaces the fixture's text, because exported() works on that member.
    text = addText(u"Control", u"a\u0001b\u000Bc\uFFFEd");
    DocxTextExporter exporter;
    EXPECT_EQ(exported(exporter), "P kaStandard\nR |abcd\n");
    // Unpaired surrogates (a high one at the end too) go; a pair stays.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, u'c', 0xD83D, 0xDE00, u'd', 0xDBFF, 0};
    text = addText(u"Surrogates", lone);
    // The literal is split before "d" because a hex escape takes in every hex digit that follows,
    // so "\x80d" would be read as one escape. The archive names below are split before "bung" for
    // the same reason.
    EXPECT_EQ(exported(exporter), "P kaStandard\nR |abc\xF0\x9F\x98\x80"
                                  "d\n");
}

TEST_F(DocxTextExportTest, AllTextsArchive) {
    addText(u"Interview", u"second");
    addText(u"A/B", u"third");
    addText(u"\u00DCbung \u00E9t\u00E9", u"fourth");
    AllTextsExporter all(std::make_shared<DocxTextExporter>(), project);
    all.doExport(dir / "all.zip");
    const auto names = katest::docxCheck("archive", dir / "all.zip");
    ASSERT_EQ(names.status, 0) << names.output;
    // The leading number keeps the two texts titled "Interview" apart, and the slash in "A/B"
    // becomes "_" so that it cannot act as a folder separator. Letters outside ASCII stay, as
    // UTF-8.
    EXPECT_EQ(names.output, "1 - Interview.docx\n2 - Interview.docx\n3 - A_B.docx\n"
                            "4 - \xC3\x9C"
                            "bung \xC3\xA9t\xC3\xA9.docx\n");
    const auto test =
        katest::runCommand("unzip -tq " + katest::shellQuote((dir / "all.zip").string()));
    EXPECT_EQ(test.status, 0) << test.output;
    // Each entry is a whole package.
    const auto unpack = katest::runCommand("cd " + katest::shellQuote(dir.path().string()) +
                                           " && unzip -q -o all.zip '3 - A_B.docx'");
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    EXPECT_EQ(katest::docxCheck("paragraphs", dir / "3 - A_B.docx").output,
              "P kaStandard\nR |third\n");
    // Checked after a successful export: the working files must be gone, not only after an error.
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder::get()));

    // Packages go in stored (they are ZIP archives already); other files are deflated.
    struct Case {
        std::shared_ptr<TextExporter> exporter;
        const char* expected;
    } cases[] = {
        {std::make_shared<DocxTextExporter>(), "stored stored stored stored "},
        {std::make_shared<PlainTextExporter>(), "deflated deflated deflated deflated "},
    };
    for (const auto& c : cases) {
        // Both cases write to the same path, so the second export has to replace the first
        // archive. The four words expected stand for the fixture's text and the three added above.
        AllTextsExporter(c.exporter, project).doExport(dir / "methods.zip");
        const auto methods = katest::runCommand(
            "/usr/bin/python3 -c \"import sys, zipfile; print(' '.join({0: 'stored', 8: "
            "'deflated'}[i.compress_type] for i in zipfile.ZipFile(sys.argv[1]).infolist()), "
            "end=' ')\" " +
            katest::shellQuote((dir / "methods.zip").string()));
        EXPECT_EQ(methods.output, c.expected) << c.exporter->getDefaultExtension();
    }

    // A project without texts gives a valid empty archive.
    auto empty = ProjectRegistry::create();
    AllTextsExporter none(std::make_shared<DocxTextExporter>(), empty);
    none.doExport(dir / "none.zip");
    const auto listed = katest::docxCheck("archive", dir / "none.zip");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output, "");
    ProjectRegistry::remove(empty);
}

// The text export and every package of the all-texts archive validate against the
// WordprocessingML schemas.
TEST_F(DocxTextExportTest, PackagesAreSchemaValid) {
    KA_SKIP_WITHOUT_OOXML_VALIDATOR();
    DocxTextExporter exporter;
    exporter.setTimestampStyle(TimestampStyle::ISO);
    exporter.setWithParaNumbers(true);
    exporter.doExport(text, dir / "text.docx");
    const auto check = katest::ooxmlValidate(dir / "text.docx");
    EXPECT_EQ(check.status, 0) << check.output;

    addText(u"Second", u"plain");
    AllTextsExporter(std::make_shared<DocxTextExporter>(), project).doExport(dir / "all.zip");
    const auto unpack = katest::runCommand("cd " + katest::shellQuote(dir.path().string()) +
                                           " && mkdir all && cd all && unzip -q ../all.zip");
    ASSERT_EQ(unpack.status, 0) << unpack.output;
    // Counting the packages keeps the test from passing on an empty folder, where the loop would
    // check nothing. The archive is unpacked into a folder of its own, so text.docx and all.zip
    // are not counted.
    int packages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "all")) {
        ++packages;
        const auto each = katest::ooxmlValidate(entry.path());
        EXPECT_EQ(each.status, 0) << entry.path().filename() << "\n" << each.output;
    }
    EXPECT_EQ(packages, 2);
}

// Bad targets and a full disk: the export raises, an existing target stays byte-identical and
// no temporary file stays.
TEST_F(DocxTextExportTest, FailuresLeaveTheTargetAlone) {
    DocxTextExporter exporter;
    AllTextsExporter all(std::make_shared<DocxTextExporter>(), project);
    // Two kinds of bad target: a path whose parent folder does not exist, and a path that is
    // itself a folder, which must still be a folder afterwards.
    EXPECT_ANY_THROW(exporter.doExport(text, dir / "missing" / "a.docx"));
    EXPECT_ANY_THROW(all.doExport(dir / "missing" / "a.zip"));
    std::filesystem::create_directory(dir / "folder");
    EXPECT_ANY_THROW(exporter.doExport(text, dir / "folder"));
    EXPECT_ANY_THROW(all.doExport(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder::get()));

    const std::string old = "the old content";
    for (const char* name : {"full.docx", "full.zip"}) {
        const auto target = dir / name;
        katest::writeFile(target, old);
        // The limit applies to the whole process and a lowered hard limit cannot be raised again
        // without privileges, so it is set in a child process. The parent then inspects the target
        // with no limit of its own.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // A file-size limit of 64 KB: writes beyond it fail as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            // The signal for exceeding the limit is ignored first, since by default it would end
            // the process before the export could raise an error. The case depends on the output
            // being larger than 64 KB; a smaller one would succeed and give code 2.
            const rlimit limit{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            int code = 0;
            try {
                if (std::string(name) == "full.docx")
                    exporter.doExport(text, target);
                else
                    all.doExport(target);
                code = 2; // no error raised
            } catch (const std::exception&) {
                // The folder is inspected before it is removed below; the other way round, code 3
                // could not report a leftover file.
                code = std::filesystem::is_empty(TempFolder::get()) ? 0 : 3;
            }
            TempFolder::remove();
            // Leaves without running destructors or exit handlers, so the child does not tear down
            // its inherited copy of the fixture or go on with the test run. That is why the
            // temporary folder is removed explicitly before.
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so this has to hold before the code is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": 2 = no error, 3 = temporary file left";
        EXPECT_EQ(katest::readFile(target), old) << name;
        // Looks beside the target as well, for temporary files the export may have made in the
        // destination folder.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("katmp"), std::string::npos)
                << entry.path();
    }
}

// A word processor opens the package with the embedded fonts: LibreOffice turns it into a PDF
// whose text is the text exported and whose fonts include the embedded Maven Pro (not
// installed on the system). With a wrong key the font cannot be read and another one is used,
// so this proves keys and obfuscation. Characters XML forbids do not stop it.
TEST_F(DocxTextExportTest, LibreOfficeReadsTextAndEmbeddedFonts) {
    ASSERT_EQ(katest::runCommand("command -v soffice pdftotext pdffonts").status, 0)
        << "LibreOffice and poppler-utils are needed";
    DocxTextExporter exporter;
    exporter.setTimestampStyle(TimestampStyle::ISO);
    exporter.doExport(text, dir / "text.docx");
    exporter.doExport(addText(u"Control", u"x\u0001y\u000Bz"), dir / "control.docx");
    // Made from the same text and settings as text.docx, so the key altered in the next step is
    // what accounts for a difference between the two font lists.
    exporter.doExport(text, dir / "wrongkey.docx");
    ASSERT_EQ(katest::docxCheck("wrongkey", dir / "wrongkey.docx").status, 0);
    // One office run per package with a profile of its own: fonts embedded in one document
    // stay known to the office program for the rest of its run.
    for (const char* name : {"text", "control", "wrongkey"}) {
        const auto convert = katest::runCommand(
            "cd " + katest::shellQuote(dir.path().string()) +
            " && soffice -env:UserInstallation=file://" + dir.path().string() + "/profile-" + name +
            " --headless --convert-to pdf --outdir . " + name + ".docx");
        ASSERT_EQ(convert.status, 0) << convert.output;
    }
    // The text without white space (the PDF text places the blanks between runs its own way).
    const auto pdfText = [&](const char* name) {
        // Removing white space joins the runs: the first paragraph becomes
        // "Interviewer:Hello00:01:01,000again" and the styled letters with the "x" after the line
        // break become "biusex".
        const auto result =
            katest::runCommand("pdftotext " + katest::shellQuote((dir / name).string()) + " -");
        std::string letters;
        for (const char c : result.output)
            if (!std::isspace(static_cast<unsigned char>(c)))
                letters += c;
        return letters;
    };
    const std::string pdf = pdfText("text.pdf");
    EXPECT_NE(pdf.find("Interviewer:Hello00:01:01,000again"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("biusex"), std::string::npos) << pdf;
    EXPECT_NE(pdfText("control.pdf").find("xyz"), std::string::npos);
    const auto fonts =
        katest::runCommand("pdffonts " + katest::shellQuote((dir / "text.pdf").string()));
    EXPECT_NE(fonts.output.find("MavenPro-Regular"), std::string::npos) << fonts.output;
    const auto wrong =
        katest::runCommand("pdffonts " + katest::shellQuote((dir / "wrongkey.pdf").string()));
    // Without this check a failed pdffonts run would also lack the font name, and the next
    // expectation would pass for the wrong reason.
    EXPECT_EQ(wrong.status, 0);
    EXPECT_EQ(wrong.output.find("MavenPro-Regular"), std::string::npos) << wrong.output;
}

// Exports running at the same time use files of their own: every package comes out whole.
TEST_F(DocxTextExportTest, ExportsAtTheSameTimeKeepApart) {
    // Each thread has its own builder and target, and t is captured by value because the loop goes
    // on changing it. Writing three times also checks that a builder can be used again and can
    // replace its earlier file.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            DocxBuilder builder;
            builder.newStandardParagraph().addText("thread " + std::to_string(t));
            for (int i = 0; i < 3; ++i) {
                try {
                    builder.writeDocx(dir / ("t" + std::to_string(t) + ".docx"));
                } catch (const std::exception&) {
                    // Errors are counted here and checked after the join, because an exception
                    // leaving a thread's function would end the whole program. The counter is
                    // atomic as all threads share it.
                    ++failures;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    for (int t = 0; t < 4; ++t) {
        const auto file = dir / ("t" + std::to_string(t) + ".docx");
        EXPECT_EQ(katest::docxCheck("package", file).status, 0);
        EXPECT_EQ(katest::docxCheck("paragraphs", file).output,
                  "P kaStandard\nR |thread " + std::to_string(t) + "\n");
    }
    // Checked once all threads have joined, since an export still running could have files there.
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder::get()));
}
