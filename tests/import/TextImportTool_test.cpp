// Text import of files written by another word processor, and through projtool: the saved
// project is valid by our schema and reloads to the same summary; one undo gives back the
// saved file byte for byte; a file that fails gives one line and a non-zero status.
#include "import_test_support.h"

#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "import/TextImporter.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using importtest::run;

namespace {

const std::string kTool = std::string("'") + KA_PROJTOOL + "' ";

bool haveOffice() {
    return std::system("command -v soffice > /dev/null 2>&1") == 0;
}

class TextImportToolYesToAll : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        asked.push_back(message.text.utf8_string());
        return wxID_YES;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<std::string> asked;
};

std::string quotedPath(const fs::path& path) {
    return katest::shellQuote(path.string());
}

/// The interview fixture with a written timestamp, converted by the office program to RTF and
/// DOCX in one start (its profile kept in the folder).
bool convertInterview(const katest::TempDir& dir) {
    std::string fodt = katest::readFile(fs::path(KA_TEST_DATA_DIR) / "rtf" / "interview.fodt");
    const std::string anchor = "Wie war der Tag?";
    const auto at = fodt.find(anchor);
    if (at == std::string::npos)
        return false;
    fodt.insert(at, "#00:01:02# ");
    katest::writeFile(dir / "interview.fodt", fodt);
    for (const char* format : {"rtf", "docx:MS Word 2007 XML"}) {
        const std::string command =
            "cd " + quotedPath(dir.path()) + " && soffice -env:UserInstallation=file://" +
            dir.path().string() + "/profile --headless --convert-to '" + format + "' --outdir " +
            quotedPath(dir.path()) + " interview.fodt > convert.log 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    return fs::exists(dir / "interview.rtf") && fs::exists(dir / "interview.docx");
}

std::vector<Range> rangesOf(const kastr& content, const std::vector<kastr>& words) {
    std::vector<Range> ranges;
    for (const auto& word : words) {
        const auto pos = content.find(word);
        EXPECT_NE(pos, kastr::npos) << Converter::kastr2str(word);
        if (pos != kastr::npos)
            ranges.emplace_back(static_cast<int>(pos), static_cast<int>(word.size()));
    }
    return ranges;
}

// RTF and DOCX written by LibreOffice import with its text, paragraphs and formatting; the
// "Name:" labels become speakers with markers and person ranges, "#00:01:02#" a timestamp of
// 62 seconds. Both files give the same text.
TEST(TextImportToolTest, LibreOfficeFilesImportWithSpeakersAndTimestamps) {
    if (!haveOffice())
        GTEST_SKIP() << "soffice is not installed";
    katest::TempDir dir;
    ASSERT_TRUE(convertInterview(dir)) << katest::readFile(dir / "convert.log");

    auto project = ProjectRegistry::create();
    Project::setActiveProject(project);
    TextImportToolYesToAll yes;
    ScopedUiHook<UserMessages> hook(yes);
    std::vector<kastr> contents;
    for (const char* name : {"interview.rtf", "interview.docx"}) {
        SCOPED_TRACE(name);
        TextImporter importer(project);
        ASSERT_TRUE(importer.import(dir / name));
        const auto text = DocumentRegistry::getRecentText();
        const kastr& content = text->getContent();
        contents.push_back(content);

        const auto persons = PersonRegistry::getPersons(text.get());
        std::vector<std::string> names;
        for (const auto& person : persons)
            names.push_back(Converter::kastr2str(person->getName()));
        EXPECT_EQ(names,
                  (std::vector<std::string>{"Interviewerin", "Jürgen", "Ольга", "Haruki", "Anna"}));
        const auto ranges =
            PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange);
        EXPECT_EQ(ranges.size(), 5u);
        for (const auto& range : ranges) {
            EXPECT_TRUE(text->isPersonCharAt(range->getStart()));
            EXPECT_TRUE(range->getStart() == 0 || content[range->getStart() - 1] == PAR_CHAR);
        }
        ASSERT_EQ(text->getTimestampsRef().size(), 1u);
        EXPECT_EQ(text->getTimestampsRef().begin()->second.getMillis(), 62000);
        EXPECT_EQ(content.find(u"#00:01:02#"), kastr::npos);
        EXPECT_NE(content.find(u"Привет, как дела?\tОтлично."), kastr::npos);
        EXPECT_NE(content.find(u"\U0001F600"), kastr::npos);
        EXPECT_EQ(content.find(u"Fu\u00DFnotentext"), kastr::npos);
        // One paragraph per line of the office text (the line break makes one more).
        EXPECT_EQ(text->getParagraphCount(), 8);

        const StyleList& styles = text->getStyles();
        EXPECT_EQ(styles.getStyleRanges(STYLE_BOLD), rangesOf(content, {u"kr\u00E4ftig"}));
        EXPECT_EQ(styles.getStyleRanges(STYLE_ITALIC), rangesOf(content, {u"schr\u00E4g"}));
        EXPECT_EQ(styles.getStyleRanges(STYLE_STRIKETHROUGH),
                  rangesOf(content, {u"durchgestrichen"}));
        const auto underlined = styles.getStyleRanges(STYLE_UNDERLINE);
        ASSERT_FALSE(underlined.empty());
        EXPECT_EQ(underlined.front(), rangesOf(content, {u"unterstrichen"}).front());
    }
    EXPECT_EQ(contents[0], contents[1]);
    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);

    // Through the tool: valid by our schema, and read back to the same summary.
    const fs::path out = dir / "imported.kaproject";
    std::string output;
    ASSERT_EQ(run(kTool + "import - " + quotedPath(out) + " " + quotedPath(dir / "interview.rtf") +
                      " " + quotedPath(dir / "interview.docx") + " 2>&1",
                  &output),
              0)
        << output;
    ASSERT_EQ(run("xmllint --noout --schema '" + KA_SOURCE_ROOT +
                      "/data/schemas/kaproject-V3-project.xsd' " + quotedPath(out) + " 2>&1",
                  &output),
              0)
        << output;
    const fs::path again = dir / "again.kaproject";
    ASSERT_EQ(run(kTool + "roundtrip " + quotedPath(out) + " " + quotedPath(again) + " 2>&1"), 0);
    std::string first, second;
    ASSERT_EQ(run(kTool + "dump " + quotedPath(out), &first), 0);
    ASSERT_EQ(run(kTool + "dump " + quotedPath(again), &second), 0);
    EXPECT_EQ(first, second);
    for (const char* part : {"\"texts\": 2", "interview_1", "Interviewerin", "62000"})
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
}

// Into an existing project: --undo gives back the file saved before, byte for byte; --redo
// brings the import back to the same summary as the import alone.
TEST(TextImportToolTest, UndoGivesBackTheSavedFileAndRedoTheImport) {
    katest::TempDir dir;
    const fs::path generated = dir / "generated.kaproject";
    ASSERT_EQ(run(kTool + "generate " + quotedPath(generated) +
                  " --texts 3 --words 200 --codes 5 "
                  "--codings 20 --seed 7 2>&1"),
              0);
    const fs::path before = dir / "before.kaproject";
    ASSERT_EQ(
        run(kTool + "roundtrip " + quotedPath(generated) + " " + quotedPath(before) + " 2>&1"), 0);
    katest::writeFile(dir / "talk.txt", "1.\tAnna: hello #00:00:01# there\n"
                                        "2.\tBen: hi #00:00:05#\n"
                                        "3.\tAnna: ###comment_start###m###comment_end###bye\n");
    katest::writeFile(dir / "more.rtf", "{\\rtf1\\ansi Clara: {\\b bold} #00:00:09# words\\par}");

    const fs::path imported = dir / "imported.kaproject";
    const fs::path undone = dir / "undone.kaproject";
    const fs::path redone = dir / "redone.kaproject";
    const std::string files =
        " " + quotedPath(dir / "talk.txt") + " " + quotedPath(dir / "more.rtf") + " 2>&1";
    std::string output;
    ASSERT_EQ(
        run(kTool + "import " + quotedPath(before) + " " + quotedPath(imported) + files, &output),
        0)
        << output;
    // Only the last import is taken back: import the second file alone on top of the first.
    const fs::path firstOnly = dir / "first.kaproject";
    ASSERT_EQ(run(kTool + "import " + quotedPath(before) + " " + quotedPath(firstOnly) + " " +
                  quotedPath(dir / "talk.txt") + " 2>&1"),
              0);
    ASSERT_EQ(run(kTool + "import " + quotedPath(firstOnly) + " " + quotedPath(undone) +
                  " --undo " + quotedPath(dir / "more.rtf") + " 2>&1"),
              0);
    EXPECT_EQ(run("cmp " + quotedPath(firstOnly) + " " + quotedPath(undone)), 0);
    ASSERT_EQ(run(kTool + "import " + quotedPath(before) + " " + quotedPath(undone) + " --undo " +
                  quotedPath(dir / "talk.txt") + " 2>&1"),
              0);
    EXPECT_EQ(run("cmp " + quotedPath(before) + " " + quotedPath(undone)), 0);
    ASSERT_EQ(run(kTool + "import " + quotedPath(firstOnly) + " " + quotedPath(redone) +
                  " --undo --redo " + quotedPath(dir / "more.rtf") + " 2>&1"),
              0);
    std::string dumpImported, dumpRedone;
    ASSERT_EQ(run(kTool + "dump " + quotedPath(imported), &dumpImported), 0);
    ASSERT_EQ(run(kTool + "dump " + quotedPath(redone), &dumpRedone), 0);
    // The two runs differ only in their clock: created and modified are left out.
    const std::regex times(R"re( *"(created|modified)": [0-9]+,?\n)re");
    EXPECT_EQ(std::regex_replace(dumpImported, times, ""),
              std::regex_replace(dumpRedone, times, ""));
    for (const char* part : {"talk", "more", "Clara", "Anna"})
        EXPECT_NE(dumpImported.find(part), std::string::npos) << part;
}

// A file that cannot be imported: one line naming it, status 1, no output file.
TEST(TextImportToolTest, FailingFileGivesOneLine) {
    katest::TempDir dir;
    katest::writeFile(dir / "broken.docx", "not a package");
    katest::writeFile(dir / "fine.txt", "fine");
    const fs::path out = dir / "out.kaproject";
    std::string output;
    EXPECT_EQ(run(kTool + "import - " + quotedPath(out) + " " + quotedPath(dir / "fine.txt") + " " +
                      quotedPath(dir / "broken.docx") + " 2>&1",
                  &output),
              1);
    EXPECT_EQ(output.rfind("projtool: ", 0), 0u) << output;
    EXPECT_NE(output.find("'broken.docx' is damaged"), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
