// The text importer: plain text in its encodings and line ends, word-processing packages made
// by python-docx, the comment block, paragraph numbers, memos, titles, the timestamp question
// per batch, one undo step for everything an import does, and failures that leave project and
// undo history as they were.
#include "import/TextImporter.h"
#include "import/rtf/KaDocument.h"

#include "import/RefiSourceText.h"

#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/SpeakerLayout.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "files/ZipEntryReader.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/TempFolder.h"
#include "utils/WorkProgress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/defs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Answers yes and records every message; `onAsk` may throw to stand for a failing dialog.
class RecordingMessages : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        asked.push_back(message.text.utf8_string());
        if (onAsk)
            onAsk(message);
        return wxID_YES;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    int count(const std::string& part) const {
        int n = 0;
        for (const std::string& line : asked)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> asked;
    std::function<void(const UserMessage&)> onAsk;
};

/// The content with U+2029 as "/", U+F475 as "@" and U+F476 as "$", other text as UTF-8.
std::string textImporterShow(const kastr& content) {
    kastr copy = content;
    for (kachar& c : copy)
        c = c == PAR_CHAR ? u'/' : c == TS_CHAR ? u'@' : c == PERSON_CHAR ? u'$' : c;
    return Converter::kastr2str(copy);
}

std::string textImporterStyles(const Document& document) {
    std::string out;
    for (int flag : StyleList::styleTypes)
        for (const Range& r : document.getStyles().getStyleRanges(flag))
            out += std::to_string(flag) + ":" + std::to_string(r.getStart()) + "-" +
                   std::to_string(r.getEnd()) + " ";
    return out;
}

std::string docxMaker(const std::string& kind, const fs::path& out) {
    return "/usr/bin/python3 '" + KA_SOURCE_ROOT + "/tests/import/make_docx.py' " + kind + " '" +
           out.string() + "'";
}

class TextImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        hook.emplace(messages);
    }
    void TearDown() override {
        hook.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
    std::vector<std::shared_ptr<Text>> texts() const {
        return DocumentRegistry::getAllTexts(project);
    }
    std::shared_ptr<Text> only() const {
        const auto all = texts();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all.back();
    }
    std::string saved() const { return KaProjectWriter::printProject(project); }
    fs::path write(const std::string& name, const std::string& bytes) {
        katest::writeFile(dir / name, bytes);
        return dir / name;
    }
    fs::path makeDocx(const std::string& kind, const std::string& name) {
        const fs::path out = dir / name;
        const auto result = katest::runCommand(docxMaker(kind, out));
        EXPECT_EQ(result.status, 0) << result.output;
        return out;
    }

    katest::TempDir dir;
    std::shared_ptr<Project> project;
    RecordingMessages messages;
    std::optional<ScopedUiHook<UserMessages>> hook;
};

// Each file kind and encoding with the text it must give; written by iconv where an encoding
// is involved, so the bytes are those of a real converter.
TEST_F(TextImporterTest, PlainTextEncodingsAndLineEnds) {
    const std::string sample = "Grüße „zitiert“ – 5 €";
    struct Case {
        const char* label;
        std::string command; ///< writes file "in.txt" in the folder (run by the shell)
        std::string expected;
    };
    const std::string writeSample = "printf '%s' " + katest::shellQuote(sample + "\nzwei\n");
    const std::vector<Case> cases{
        {"three lines, one empty", "printf 'a\\n\\nb\\n'", "a/b"},
        {"CR only", "printf 'a\\rb\\r\\rc'", "a/b/c"},
        {"CR LF", "printf 'a\\r\\nb\\r\\n'", "a/b"},
        {"UTF-8 with BOM", "{ printf '\\357\\273\\277'; " + writeSample + "; }", sample + "/zwei"},
        {"UTF-8 without BOM", writeSample, sample + "/zwei"},
        {"UTF-16LE with BOM",
         "{ printf '\\377\\376'; " + writeSample + " | iconv -f UTF-8 -t UTF-16LE; }",
         sample + "/zwei"},
        {"UTF-16BE with BOM",
         "{ printf '\\376\\377'; " + writeSample + " | iconv -f UTF-8 -t UTF-16BE; }",
         sample + "/zwei"},
        {"cp1252 without BOM", writeSample + " | iconv -f UTF-8 -t CP1252", sample + "/zwei"},
        {"ISO-8859-1 without BOM",
         "printf 'Gr\\303\\274\\303\\237e \\302\\261\\n' | iconv -f UTF-8 -t ISO-8859-1",
         "Grüße ±"},
        {"empty", "printf ''", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = dir / "in.txt";
        const auto made = katest::runCommand("cd " + katest::shellQuote(dir.path().string()) +
                                             " && " + c.command + " > in.txt");
        ASSERT_EQ(made.status, 0) << made.output;
        TextImporter importer(project);
        ASSERT_TRUE(importer.import(file));
        const auto text = DocumentRegistry::getRecentText();
        ASSERT_TRUE(text);
        EXPECT_EQ(textImporterShow(text->getContent()), c.expected);
        EXPECT_EQ(importer.getTextToAutoLoad(), text);
        EXPECT_EQ(text->getParaStarts(), Document::computeParaStarts(text->getContent()));
    }
    EXPECT_TRUE(messages.asked.empty());
}

// The extension decides, in any case; unknown kinds are refused silently, unreadable files
// with the file error; neither creates anything nor touches the undo history.
TEST_F(TextImporterTest, DispatchAndFilesThatCannotBeRead) {
    const fs::path report = makeDocx("nostyles", "Report.DOCX");
    const fs::path notes = write("notes.md", "# not imported");
    const fs::path empty = write("empty.rtf", "");
    const fs::path truncated = write("cut.rtf", "{\\rtf1\\ansi {\\b bold");
    const fs::path notZip = write("fake.docx", "plain text, not a package");
    const fs::path missing = dir / "missing.txt";

    TextImporter importer(project);
    const std::string before = saved();
    const std::size_t undo = stack()->getUndoCount();
    EXPECT_FALSE(importer.import(notes));
    EXPECT_TRUE(messages.asked.empty());
    for (const fs::path& bad : {empty, truncated, notZip, missing, dir.path()}) {
        SCOPED_TRACE(bad.string());
        messages.asked.clear();
        const std::string name = bad.filename().string();
        EXPECT_FALSE(bad == dir.path() ? importer.importTxt(bad) : importer.import(bad));
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_EQ(messages.asked[0],
                  "'" + name + "' is damaged or in a format that kat does not support.");
    }
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(stack()->getUndoCount(), undo);
    EXPECT_FALSE(importer.getTextToAutoLoad());

    messages.asked.clear();
    ASSERT_TRUE(importer.import(report));
    EXPECT_EQ(textImporterShow(only()->getContent()), "no styles");
    EXPECT_EQ(only()->getName(), u"Report");
    EXPECT_EQ(importer.getTextToAutoLoad(), only());
    EXPECT_TRUE(messages.asked.empty());
}

// A batch: the first success is the text to load; a failure in between does not stop it;
// titles clash into "_1".
TEST_F(TextImporterTest, BatchTitlesAndTextToLoad) {
    const fs::path a = write("interview.txt", "first");
    const fs::path sub = dir / "sub";
    fs::create_directories(sub);
    katest::writeFile(sub / "interview.txt", "second");
    wxArrayString paths;
    paths.Add("/nonexistent/x.txt");
    paths.Add(Converter::stdPath2wxstr(a));
    paths.Add(Converter::stdPath2wxstr(sub / "interview.txt"));
    TextImporter importer(project);
    EXPECT_TRUE(importer.import(paths));
    const auto all = texts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->getName(), u"interview");
    EXPECT_EQ(all[1]->getName(), u"interview_1");
    EXPECT_EQ(textImporterShow(all[1]->getContent()), "second");
    EXPECT_EQ(importer.getTextToAutoLoad(), all[0]);
    EXPECT_EQ(messages.count("x.txt"), 1);
}

// A batch reports its progress file by file, each file's phases within its equal share, and
// ends at the whole; a file that cannot be read still ends its share.
TEST_F(TextImporterTest, BatchProgressGivesEachFileItsShare) {
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "Line " + std::to_string(i) + " of the interview\n";
    wxArrayString paths;
    paths.Add(Converter::stdPath2wxstr(write("a.txt", words)));
    paths.Add("/nonexistent/missing.txt");
    paths.Add(Converter::stdPath2wxstr(write("b.rtf", "{\\rtf1 Second text\\par}")));

    WorkProgress progress;
    std::vector<std::pair<std::size_t, std::size_t>> steps; // (step, texts when it came)
    progress.onStep = [&](std::size_t done) { steps.emplace_back(done, texts().size()); };
    {
        const WorkProgress::Scope scope(progress);
        TextImporter importer(project);
        EXPECT_TRUE(importer.import(paths));
    }
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(progress.total(), TextImporter::IMPORT_STEPS);
    EXPECT_EQ(progress.done(), TextImporter::IMPORT_STEPS);
    EXPECT_EQ(progress.percent(), 100);

    const std::size_t share = TextImporter::IMPORT_STEPS / 3;
    std::size_t firstFileSteps = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(steps[i].first, steps[i - 1].first) << "step " << i;
        }
        // Until the first file's text exists its steps stay in the first share; the second
        // text comes only after the missing file's share.
        if (steps[i].second == 0) {
            EXPECT_LE(steps[i].first, share);
        }
        if (steps[i].first <= share)
            ++firstFileSteps;
        if (steps[i].second == 2) {
            EXPECT_GE(steps[i].first, 2 * share);
        }
    }
    EXPECT_GE(firstFileSteps, 5u) << "the phases of one file are steps of their own";
    EXPECT_EQ(messages.count("missing.txt"), 1);
}

// python-docx packages: styles, the on/off rule, breaks, tabs, text boxes and tables; a
// package without styles; another namespace prefix gives the same text.
TEST_F(TextImporterTest, WordProcessingPackagesMadeByPythonDocx) {
    // The page break between "b" and "c" parts the words.
    const std::string expected = "bold emph zero false/under/a/b c\td/box/cell1/cell2/end";
    // bold 0-5, italic 5-9, underline over "under".
    const std::string expectedStyles = "1:0-5 2:5-9 4:21-26 ";
    for (const char* kind : {"formats", "prefix"}) {
        SCOPED_TRACE(kind);
        TextImporter importer(project);
        ASSERT_TRUE(importer.import(makeDocx(kind, std::string(kind) + ".docx")));
        const auto text = DocumentRegistry::getRecentText();
        EXPECT_EQ(textImporterShow(text->getContent()), expected);
        EXPECT_EQ(textImporterStyles(*text), expectedStyles);
        EXPECT_EQ(text->getName(), Converter::str2kastr(kind));
    }
    TextImporter importer(project);
    ASSERT_TRUE(importer.import(makeDocx("nostyles", "plain.docx")));
    EXPECT_EQ(textImporterShow(DocumentRegistry::getRecentText()->getContent()), "no styles");
    EXPECT_EQ(textImporterStyles(*DocumentRegistry::getRecentText()), "1:3-9 ");
}

// A minimal word-processing package with one paragraph of the given WordprocessingML text
// (character references allowed), written by python3's zipfile.
fs::path writeDocxWithText(const fs::path& out, const std::string& text) {
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('[Content_Types].xml', '<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>')\n"
        "z.writestr('_rels/.rels', '<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>')\n"
        "z.writestr('word/document.xml', '<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>' + sys.argv[2] + '</w:t></w:r></w:p></w:body></w:document>')\n"
        "z.close()\n";
    const fs::path scriptFile = out.string() + ".py";
    katest::writeFile(scriptFile, script);
    const auto result =
        katest::runCommand("/usr/bin/python3 " + katest::shellQuote(scriptFile.string()) + " " +
                           katest::shellQuote(out.string()) + " " + katest::shellQuote(text));
    EXPECT_EQ(result.status, 0) << result.output;
    fs::remove(scriptFile);
    return out;
}

// Marker characters and non-characters inside a file from outside would stand in the text as
// markers with nothing behind them: every kind of file drops them and mends lone surrogates;
// the control characters the file holds stay.
TEST_F(TextImporterTest, MarkerCharactersOfTheFileAreDropped) {
    struct Case {
        const char* label;
        std::string name;
        std::string bytes; ///< the file; empty: a word-processing package of `docxText`
        std::string docxText;
        std::string expected;
    };
    const std::string utf16Lone = std::string("\xFF\xFE", 2) + std::string("a\0\x00\xD8"
                                                                           "b\0",
                                                                           6);
    const std::vector<Case> cases{
        {"plain UTF-8", "in.txt",
         "a\uF475b\uF476c\uFFFE"
         "d\uFFFF"
         "e\x01"
         "f\tg",
         "",
         "abcde\x01"
         "f\tg"},
        {"plain UTF-16 with a lone surrogate", "in.txt", utf16Lone, "",
         "a\uFFFD"
         "b"},
        // A pair, a lone low half, two highs before a low, a high half as the last unit and
        // a dangling byte: the pair stays whole, each lone half becomes one U+FFFD.
        {"big-endian UTF-16 with pairs and lone halves", "in.txt",
         std::string("\xFE\xFF"
                     "\xD8\x3D\xDE\x00"
                     "\x00"
                     "a"
                     "\xDC\x00"
                     "\x00"
                     "b"
                     "\xD8\x3D\xD8\x3D\xDE\x01"
                     "\xD8\x3D"
                     "\x00",
                     21),
         "", "\U0001F600a\uFFFDb\uFFFD\U0001F601\uFFFD\uFFFD"},
        {"RTF escapes", "in.rtf", "{\\rtf1\\ansi a\\u-2955?b\\u-2954?c\\u-2?d\\u-1?e}", "",
         "abcde"},
        {"word-processing package", "in.docx", "", "a&#xF475;b&#xF476;c\td", "abc\td"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file =
            c.bytes.empty() ? writeDocxWithText(dir / c.name, c.docxText) : write(c.name, c.bytes);
        TextImporter importer(project);
        importer.doSkipPersonDetection();
        ASSERT_TRUE(importer.import(file));
        const auto text = DocumentRegistry::getRecentText();
        ASSERT_TRUE(text);
        EXPECT_EQ(textImporterShow(text->getContent()), c.expected);
        for (kachar unit : {TS_CHAR, PERSON_CHAR, kachar(0xFFFE), kachar(0xFFFF)})
            EXPECT_EQ(text->getContent().find(unit), kastr::npos);
        fs::remove(file);
    }
}

// Minutes with times and ratios at paragraph starts: no speaker is taken from a time or a
// number; a label stays a speaker; a written timestamp before a name becomes a timestamp
// marker before the speaker marker.
TEST_F(TextImporterTest, MinutesWithTimesAtParagraphStarts) {
    const fs::path file = write("minutes.txt", "Um 10:30 Uhr kam er.\n"
                                               "12:00 the meeting starts\n"
                                               "Das Verh\u00e4ltnis 3:1 zeigt es\n"
                                               "1:30\n"
                                               "Hinweis: bitte lesen\n"
                                               "#00:00:00# Hallo\n"
                                               "#00:00:05#Anna: ja\n"
                                               "#00:00:09# Interviewer: so\n");
    TextImporter importer(project);
    ASSERT_TRUE(importer.import(file));
    const auto text = only();
    ASSERT_TRUE(text);
    EXPECT_EQ(textImporterShow(text->getContent()),
              "Um 10:30 Uhr kam er./12:00 the meeting starts/"
              "Das Verh\u00e4ltnis 3:1 zeigt es/1:30/$bitte lesen/"
              "@ Hallo/@$ja/@$so");
    std::vector<std::string> persons;
    for (const auto& person : PersonRegistry::getPersons(text.get()))
        persons.push_back(Converter::kastr2str(person->getName()));
    EXPECT_EQ(persons, (std::vector<std::string>{"Hinweis", "Anna", "Interviewer"}));
    std::vector<long> times;
    for (const auto& [position, timestamp] : text->getTimestamps())
        times.push_back(timestamp.getMillis());
    EXPECT_EQ(times, (std::vector<long>{0, 5000, 9000}));

    // The speakers after their timestamps are in order, and a deletion in a turn as the editor
    // makes it (the marker clean-up in the same step) keeps every one of them.
    EXPECT_EQ(SpeakerLayout::check(*text), "");
    const int markers = static_cast<int>(text->getPersonCharPositions().size());
    const int ja = static_cast<int>(text->getContent().find(u"ja"));
    CommandChain chain(project, -1);
    chain.add([&] { return DocumentCommand::createDeleteContentCommand(text, Range(ja, 1)); });
    PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, text);
    chain.execute();
    EXPECT_EQ(static_cast<int>(text->getPersonCharPositions().size()), markers);
    EXPECT_EQ(SpeakerLayout::check(*text), "");
}

// A path with letters outside ASCII is read in place; nothing is left in the private folder.
TEST_F(TextImporterTest, NonAsciiPathAndNothingLeftBehind) {
    const fs::path docxFile = makeDocx("nostyles", "Übersicht Müller ß.docx");
    const bool hadFolder = TempFolder::isCreated();
    std::vector<fs::path> before;
    if (hadFolder)
        for (const auto& entry : fs::recursive_directory_iterator(TempFolder::get()))
            before.push_back(entry.path());
    TextImporter importer(project);
    ASSERT_TRUE(importer.import(docxFile));
    EXPECT_EQ(only()->getName(), u"Übersicht Müller ß");
    if (TempFolder::isCreated()) {
        std::vector<fs::path> after;
        for (const auto& entry : fs::recursive_directory_iterator(TempFolder::get()))
            after.push_back(entry.path());
        EXPECT_EQ(after, before);
    }
    EXPECT_EQ(TempFolder::isCreated(), hadFolder);
}

/// A package written by python3's zipfile from a JSON layout (see make_zip.py).
fs::path zipPackage(const fs::path& file, const std::string& layout) {
    katest::writeFile(file.string() + ".json", layout);
    const auto made = katest::runCommand("/usr/bin/python3 '" + KA_ZIP_MAKER + "' " +
                                         katest::shellQuote(file.string()) + " " +
                                         katest::shellQuote(file.string() + ".json"));
    EXPECT_EQ(made.status, 0) << made.output;
    fs::remove(file.string() + ".json");
    return file;
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

/// A TCP port on 127.0.0.1 that listens and counts the connections made to it.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return port_; }
    /// Connections waiting to be accepted now.
    int accepted() {
        int n = 0;
        for (int c = ::accept(fd_, nullptr, nullptr); c >= 0; c = ::accept(fd_, nullptr, nullptr)) {
            ::close(c);
            ++n;
        }
        return n;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Broken and hostile packages and RTF files: each gives the file error naming the file and
// false; nothing is created, the undo history is unchanged, nothing outside is read or
// contacted, and nothing is written anywhere.
TEST_F(TextImporterTest, BadInputGivesTheFileErrorAndChangesNothing) {
    katest::writeFile(dir / "secret.txt", "SECRET");
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const auto withEntity = [](const std::string& declaration) {
        return "<?xml version=\"1.0\"?><!DOCTYPE w:document [" + declaration +
               "]><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
               "main\"><w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>";
    };
    const std::string good = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                             "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>ok</w:t></w:r>"
                             "</w:p></w:body></w:document>";
    // Ten levels of ten references each: 10^10 characters if expanded.
    std::string laughs = "<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "<!ENTITY x \"&j;\">";
    const auto entry = [](const std::string& name, const std::string& text) {
        return "{\"name\":" + jsonText(name) + ",\"text\":" + jsonText(text) + "}";
    };
    const fs::path goodPackage =
        zipPackage(dir / "good.docx", "[" + entry("word/document.xml", good) + "]");
    const std::string goodBytes = katest::readFile(goodPackage);
    struct Case {
        const char* file;
        std::string layout; ///< a JSON layout, or empty for `bytes`
        std::string bytes = {};
        const char* message = "' is damaged or in a format that kat does not support.";
    };
    const std::vector<Case> cases{
        {"not a package.docx", "", "plain text, not a ZIP"},
        {"truncated.docx", "", goodBytes.substr(0, goodBytes.size() / 2)},
        {"no document.docx", "[" + entry("word/other.xml", good) + "]"},
        {"malformed.docx", "[" + entry("word/document.xml", "<w:document><w:body>") + "]"},
        {"local entity.docx",
         "[" +
             entry("word/document.xml", withEntity("<!ENTITY x SYSTEM \"file://" +
                                                   (dir / "secret.txt").string() + "\">")) +
             "]"},
        {"url entity.docx",
         "[" +
             entry("word/document.xml", withEntity("<!ENTITY x SYSTEM \"http://127.0.0.1:" +
                                                   std::to_string(listener.port()) + "/x\">")) +
             "]"},
        {"laughs.docx", "[" + entry("word/document.xml", withEntity(laughs)) + "]"},
        {"one gigabyte.docx", R"([{"name":"word/document.xml","zeros":1073741824}])", "",
         "' is too large to import: its text would take more than 64 MiB once decoded."},
        {"unsafe names.docx", "[" + entry("../x", good) + "," + entry("/tmp/ka-abs-x", good) + "," +
                                  entry("../word/document.xml", good) + "]"},
        {"empty.rtf", "", ""},
        {"truncated.rtf", "", "{\\rtf1\\ansi {\\b half"},
    };
    const std::string before = saved();
    const std::size_t undo = stack()->getUndoCount();
    TextImporter importer(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir / c.file;
        if (c.layout.empty())
            katest::writeFile(file, c.bytes);
        else
            zipPackage(file, c.layout);
        messages.asked.clear();
        EXPECT_FALSE(importer.import(file));
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_EQ(messages.asked[0], "'" + std::string(c.file) + c.message);
        EXPECT_TRUE(texts().empty());
        EXPECT_EQ(stack()->getUndoCount(), undo);
    }
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(saved().find("SECRET"), std::string::npos);
    EXPECT_EQ(listener.accepted(), 0);
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x"));
    EXPECT_FALSE(fs::exists("/tmp/ka-abs-x"));
}

namespace {

/// What importing one file in a child process cost: whether it was refused, how far the peak
/// resident set rose above the child's level at its start, and its processor time.
struct TextImportChildRun {
    bool refused = false;
    double peakAboveStartMB = 1e9;
    double seconds = 1e9;
};

double textImportResidentMB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

TextImportChildRun importInChild(const std::function<bool()>& import) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        const double start = textImportResidentMB();
        const auto cpu = [] {
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        const double before = cpu();
        const bool refused = !import();
        const double seconds = cpu() - before;
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const TextImportChildRun run{refused, static_cast<double>(usage.ru_maxrss) / 1024.0 - start,
                                     seconds};
        const bool written = ::write(ends[1], &run, sizeof run) == sizeof run;
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    TextImportChildRun run;
    if (pid > 0) {
        TextImportChildRun got;
        if (::read(ends[0], &got, sizeof got) == sizeof got)
            run = got;
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(ends[0]);
    return run;
}

} // namespace

// A package of 3 MB whose main part inflates to 466 MB of subtrees nested 1,990 deep (each with
// a comment that keeps the packing ratio low), an RTF file larger than the budget and plain text
// beyond it: each is refused before it costs, with a message naming the file, and the project
// stays as it was.
TEST_F(TextImporterTest, FilesBeyondTheDecodedSizeBudgetAreRefusedNamingTheFile) {
    const fs::path deep = dir / "deep.docx";
    const std::string make =
        "/usr/bin/python3 -c \"import sys, zipfile, os\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('[Content_Types].xml', '<Types/>')\n"
        "    with z.open('word/document.xml', 'w') as f:\n"
        "        f.write(b'<w:document xmlns:w=\\\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\\\"><w:body>')\n"
        "        for _ in range(18000):\n"
        "            f.write(b'<w:x>' * 1990 + b'<!--' + os.urandom(60).hex().encode() + b'-->' + "
        "b'</w:x>' * 1990)\n"
        "        f.write(b'</w:body></w:document>')\" " +
        katest::shellQuote(deep.string());
    const auto made = katest::runCommand(make);
    ASSERT_EQ(made.status, 0) << made.output;
    const fs::path rtf = dir / "large.rtf";
    katest::writeFile(rtf, "{\\rtf1\\ansi ");
    fs::resize_file(rtf, TextImporter::kRtfFileBudget + 1); // sparse: nothing is written
    // Plain text: a file larger than the budget is never read; one within it whose text
    // takes more than the budget as UTF-16 is refused once decoded.
    const fs::path txt = dir / "large.txt";
    katest::writeFile(txt, "text ");
    fs::resize_file(txt, TextImporter::kDecodedSizeBudget + 1);
    const fs::path wide =
        write("wide.txt", std::string(TextImporter::kDecodedSizeBudget / 2 + 1, 'x'));
    const std::string before = saved();
    for (const fs::path& file : {deep, rtf, txt, wide}) {
        SCOPED_TRACE(file.filename().string());
        const TextImportChildRun run =
            importInChild([this, &file] { return TextImporter(project).import(file); });
        EXPECT_TRUE(run.refused);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers' shadow of the decoded text, which the others never decode.
        const double allowance = file == wide ? 5.0 : 1.0;
#else
        const double allowance = 1.0;
#endif
        // The text within the file budget is read and decoded before its size is known: its
        // time is the decoding's (seconds of it in a sanitizer's debug build).
        EXPECT_LT(run.peakAboveStartMB, (file == wide ? 300.0 : 100.0) * allowance);
        if (file != wide) {
            EXPECT_LT(run.seconds, 5.0);
        }
        if (!run.refused)
            continue;
        messages.asked.clear();
        EXPECT_FALSE(TextImporter(project).import(file));
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_EQ(messages.asked[0], "'" + file.filename().string() +
                                         "' is too large to import: its text would take more "
                                         "than 64 MiB once decoded.");
        EXPECT_TRUE(texts().empty());
    }
    EXPECT_EQ(saved(), before);
}

namespace {

std::string textImporterRepeated(const std::string& piece, int count) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// Formatting switched on again and again costs no more than the text it formats: RTF that
// repeats "\b" before every letter, a bold run of thousands of texts, "<w:b/>" before each
// text and a paragraph style that holds hundreds of thousands of them each import their text,
// bold throughout, in bounded memory (these took gigabytes when every element copied every
// switch).
TEST_F(TextImporterTest, RepeatedFormattingCostsWhatItsTextCosts) {
    const std::string w =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const auto entry = [](const std::string& name, const std::string& text) {
        return "{\"name\":" + jsonText(name) + ",\"text\":" + jsonText(text) + "}";
    };
    const auto docx = [&](const std::string& body, const std::string& styles = {}) {
        std::string layout =
            "[" + entry("word/document.xml", "<w:document " + w + "><w:body><w:p>" + body +
                                                 "</w:p></w:body></w:document>");
        if (!styles.empty())
            layout +=
                "," + entry("word/styles.xml", "<w:styles " + w + ">" + styles + "</w:styles>");
        return layout + "]";
    };
    // Ten "<w:b/>" to each comment of pseudo-random digits, which keeps the package's
    // packing ratio within what its reader accepts.
    const auto boldsAmongNoise = [](int count) {
        std::string out;
        std::uint32_t noise = 12345;
        for (int i = 0; i < count; ++i) {
            out += "<w:b/>";
            if (i % 10 == 9) {
                noise = noise * 1664525u + 1013904223u;
                out += "<!--" + std::to_string(noise) + "-->";
            }
        }
        return out;
    };
    struct Case {
        const char* file;
        std::string bytes;  ///< the file, or empty for `layout`
        std::string layout; ///< a package's JSON layout
        int letters;        ///< the "x" the text holds, all of them bold
    };
    const std::vector<Case> cases{
        {"bold 20,000 times.rtf", "{\\rtf1\\ansi " + textImporterRepeated("\\b x", 20000) + "}", "",
         20000},
        {"bold 100,000 times.rtf", "{\\rtf1\\ansi " + textImporterRepeated("\\b x", 100000) + "}",
         "", 100000},
        {"one bold run of 6,000 texts.docx", "",
         docx("<w:r><w:rPr><w:b/></w:rPr>" + textImporterRepeated("<w:t>x</w:t>", 6000) + "</w:r>"),
         6000},
        {"bold before each of 3,000 texts.docx", "",
         docx("<w:r>" + textImporterRepeated("<w:b/><w:t>x</w:t>", 3000) + "</w:r>"), 3000},
        {"a paragraph style of 300,000 bold.docx", "",
         docx("<w:pPr><w:pStyle w:val=\"S\"/></w:pPr>" +
                  textImporterRepeated("<w:r><w:t>x</w:t></w:r>", 2000),
              "<w:style w:styleId=\"S\"><w:rPr>" + boldsAmongNoise(300000) + "</w:rPr></w:style>"),
         2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file =
            c.layout.empty() ? write(c.file, c.bytes) : zipPackage(dir / c.file, c.layout);
        const TextImportChildRun run =
            importInChild([this, &file] { return TextImporter(project).import(file); });
        EXPECT_FALSE(run.refused);
        EXPECT_LT(run.peakAboveStartMB, 100.0);
        std::printf("[ peak     ] %s: %.1f MB above the start, %.2f s\n", c.file,
                    run.peakAboveStartMB, run.seconds);
        ASSERT_TRUE(TextImporter(project).import(file));
        const auto text = texts().back();
        EXPECT_EQ(textImporterShow(text->getContent()), std::string(c.letters, 'x'));
        EXPECT_EQ(textImporterStyles(*text), "1:0-" + std::to_string(c.letters) + " ");
    }
}

namespace {

std::uint32_t zipCrc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void zipLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

/// An entry of `storedZip`: its records may lie about its checksum or its size.
struct StoredEntry {
    std::string name;
    std::string data;
    std::uint32_t crcXor = 0;    ///< flipped bits of the recorded checksum
    std::uint32_t extraSize = 0; ///< added to the recorded inflated size
};

/// A ZIP archive of stored (uncompressed) entries, both records of each agreeing with the
/// other.
std::string storedZip(const std::vector<StoredEntry>& entries) {
    std::string out;
    std::string directory;
    for (const StoredEntry& e : entries) {
        const auto at = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = zipCrc32(e.data) ^ e.crcXor;
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const auto common = [&](std::string& record) {
            zipLe(record, 20, 2); // version needed
            zipLe(record, 0, 2);  // flags
            zipLe(record, 0, 2);  // stored
            zipLe(record, 0, 4);  // time and date
            zipLe(record, crc, 4);
            zipLe(record, size, 4);
            zipLe(record, size + e.extraSize, 4);
            zipLe(record, static_cast<std::uint32_t>(e.name.size()), 2);
            zipLe(record, 0, 2); // extra field
        };
        out += "PK\x03\x04";
        common(out);
        out += e.name + e.data;
        directory += "PK\x01\x02";
        zipLe(directory, 20, 2); // version made by
        common(directory);
        zipLe(directory, 0, 2); // comment
        zipLe(directory, 0, 2); // disk
        zipLe(directory, 0, 2); // internal attributes
        zipLe(directory, 0, 4); // external attributes
        zipLe(directory, at, 4);
        directory += e.name;
    }
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += "PK\x05\x06";
    zipLe(out, 0, 4);
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(entries.size(), 0xFFFF));
    zipLe(out, count, 2);
    zipLe(out, count, 2);
    zipLe(out, static_cast<std::uint32_t>(directory.size()), 4);
    zipLe(out, directoryAt, 4);
    zipLe(out, 0, 2);
    return out;
}

std::string wordDocument(const std::string& rootAttributes = "") {
    return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"" +
           rootAttributes + "><w:body><w:p><w:r><w:t>text</w:t></w:r></w:p></w:body></w:document>";
}

struct DocxRefusalCase {
    const char* file;
    std::function<std::string()> bytes;
    const char* message; ///< after the quoted file name; empty for a package that is read
};

} // namespace

// Each cause of a word-processing file's refusal has its own message, naming the file, in the
// program's import and in projtool's: the packages are written here byte by byte, one fault
// each, beside a sound one that the same writer makes.
TEST_F(TextImporterTest, EachCauseOfARefusedDocxHasItsOwnMessage) {
    const std::string document = "word/document.xml";
    const std::vector<DocxRefusalCase> cases = {
        {"sound.docx",
         [&] {
             return storedZip({{document, wordDocument()}});
         },
         ""},
        {"plain.docx", [] { return std::string("a plain text, no package at all"); },
         " is damaged or in a format that kat does not support."},
        {"twice.docx",
         [&] {
             return storedZip({{document, wordDocument()}, {document, wordDocument()}});
         },
         " cannot be imported: its package holds two entries of the same name."},
        {"crowded.docx",
         [&] {
             std::vector<StoredEntry> entries{{document, wordDocument()}};
             for (std::size_t i = 0; i < ZipLimits().maxEntries; ++i)
                 entries.push_back({"e/" + std::to_string(i), ""});
             return storedZip(entries);
         },
         " cannot be imported: its package lists more than 100000 entries."},
        {"checksum.docx",
         [&] {
             return storedZip({{document, wordDocument(), 0x10}});
         },
         " is damaged: a part of its package differs from its recorded size or checksum."},
        {"short.docx",
         [&] {
             return storedZip({{document, wordDocument(), 0, 7}});
         },
         " is damaged: a part of its package differs from its recorded size or checksum."},
        {"namespaces.docx",
         [&] {
             std::string declarations;
             for (int i = 0; i < 1000; ++i)
                 declarations +=
                     " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
             return storedZip({{document, wordDocument(declarations)}});
         },
         " cannot be imported: it declares more XML namespaces than kat reads."},
    };
    for (const DocxRefusalCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = write(c.file, c.bytes());
        const std::string expected =
            c.message[0] ? "'" + std::string(c.file) + "'" + c.message : std::string();
        messages.asked.clear();
        const std::size_t before = texts().size();
        EXPECT_EQ(TextImporter(project).import(file), expected.empty());
        EXPECT_EQ(texts().size(), before + (expected.empty() ? 1 : 0));
        if (expected.empty()) {
            EXPECT_TRUE(messages.asked.empty());
            continue;
        }
        ASSERT_EQ(messages.asked.size(), 1u);
        EXPECT_EQ(messages.asked[0], expected);
        const auto tool =
            katest::runCommand(katest::shellQuote(std::string(KA_PROJTOOL)) + " import - " +
                               katest::shellQuote((dir / "out.kaproject").string()) + " " +
                               katest::shellQuote(file.string()) + " 2>&1");
        EXPECT_EQ(tool.status, 1);
        EXPECT_NE(tool.output.find(": " + expected), std::string::npos) << tool.output;
        EXPECT_FALSE(fs::exists(dir / "out.kaproject"));
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A valid file within every budget, imported where memory runs out half-way (an address-space
// limit a little above what the process holds): the file is refused with the file's message
// naming it (a word-processing file's naming the cause), and the program goes on. (The
// sanitizers reserve address space far beyond any such limit.)
TEST_F(TextImporterTest, AnImportThatRunsOutOfMemoryIsThatFilesRefusal) {
    const std::string text(30u << 20, 'x');
    const struct {
        fs::path file;
        std::string message; ///< the whole message, or its start when it ends in "'"
    } cases[] = {
        {write("large.rtf", "{\\rtf1\\ansi " + text + "}"), "'large.rtf'"},
        {write("large.docx", storedZip({{"word/document.xml",
                                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                                         "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>" +
                                             text + "</w:t></w:r></w:p></w:body></w:document>"}})),
         "'large.docx' cannot be imported: there is not enough memory to read it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            long pages = 0;
            if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(f);
            }
            const rlim_t limit =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                (80u << 20);
            const struct rlimit cap { limit, limit };
            messages.asked.clear();
            const bool capped = pages > 0 && ::setrlimit(RLIMIT_AS, &cap) == 0;
            const bool imported = capped && TextImporter(project).import(c.file);
            const bool named =
                messages.asked.size() == 1 &&
                (c.message.back() == '\'' ? messages.asked[0].rfind(c.message, 0) == 0
                                          : messages.asked[0] == c.message);
            const char result[3] = {capped ? 'c' : '-', imported ? 'i' : 'r', named ? 'm' : '-'};
            const bool written = ::write(ends[1], result, sizeof result) == sizeof result;
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        char result[4] = {};
        const bool read = pid > 0 && ::read(ends[0], result, 3) == 3;
        ::close(ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program ended";
        ASSERT_TRUE(read);
        EXPECT_EQ(std::string(result), "crm") << "c: capped, r: refused, m: the file's message";
    }
}
#endif

// The decoded-size budget counts the model's elements and their formatting, not only its
// text: formatting switched around each of a few hundred thousand letters is over it.
TEST_F(TextImporterTest, TheDecodedSizeBudgetCountsFormatting) {
    const std::uint64_t perElement = TextImporter::kElementCost + TextImporter::kCommandCost + 2;
    const int over = static_cast<int>(TextImporter::kDecodedSizeBudget / perElement) + 1;
    ka::rtf::KaDocument model;
    for (int i = 0; i < over; ++i) {
        model.startCommand(COMMAND_BOLD);
        model.addText("x");
    }
    EXPECT_FALSE(TextImporter::withinBudget(model));
    // Its text alone, in one element, is far within.
    EXPECT_TRUE(TextImporter::withinBudget(ka::rtf::KaDocument(std::string(over, 'x'))));
}

struct ContentCase {
    const char* label;
    std::string input;    ///< plain text, "\n" between paragraphs
    std::string expected; ///< the text's content, "/" for U+2029
    std::vector<std::string> memos;
    bool skipEmptyMemo = false;
};

// The comment block becomes a memo; only the paragraph it leaves empty goes. Numbers go only
// when every paragraph has its own.
TEST_F(TextImporterTest, CommentBlockNumbersAndMemos) {
    const std::vector<ContentCase> cases{
        {"block inside a paragraph", "x###comment_start###note###comment_end###y", "xy", {"note"}},
        {"block on its own paragraphs",
         "Intro\n###comment_start###\nnote\n###comment_end###\nA\nBody",
         "Intro/A/Body",
         {"note/"}},
        {"block first", "###comment_start###n###comment_end###\nBody", "Body", {"n"}},
        {"block last after a one-letter paragraph",
         "Hello\n?\n###comment_start###n###comment_end###",
         "Hello/?",
         {"n"}},
        {"end before start",
         "###comment_end### x ###comment_start###",
         "###comment_end### x ###comment_start###",
         {""}},
        {"numbers in order", "1.\tHello\n2.\tWorld", "Hello/World", {""}},
        {"a number out of order", "1.\tHello\n3.\tWorld", "1.\tHello/3.\tWorld", {""}},
        {"number without tab", "1. Hello\n2.\tWorld", "1. Hello/2.\tWorld", {""}},
        {"no memo when skipped", "text", "text", {}, true},
        {"block memo when skipped", "a###comment_start###m###comment_end###", "a", {"m"}, true},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.label);
        TextImporter importer(project);
        if (c.skipEmptyMemo)
            importer.doSkipEmptyMemoCreation();
        ASSERT_TRUE(importer.importPlainText(u"t", TextImporter::decodePlainText(c.input)));
        const auto text = DocumentRegistry::getRecentText();
        EXPECT_EQ(textImporterShow(text->getContent()), c.expected);
        std::vector<std::string> memos;
        for (const auto& memo : text->getMemos(Memoable::memosAndImpulses()))
            memos.push_back(textImporterShow(memo->getContent()));
        EXPECT_EQ(memos, c.memos);
        EXPECT_EQ(text->getParaStarts(), Document::computeParaStarts(text->getContent()));
    }
}

// The block keeps its formatting in the memo; a memo given with in-memory content is
// appended to the text's memo; the media file is set.
TEST_F(TextImporterTest, CommentFormattingAndInMemoryRtf) {
    const std::string rtf = "{\\rtf1\\ansi x###comment_start###{\\b no}te###comment_end###y\\par "
                            "1.\\tab second\\par}";
    TextImporter importer(project);
    ASSERT_TRUE(importer.importRTFString(u"mem", rtf, u"media.mp3", u"given\u2029memo", {6}));
    const auto text = DocumentRegistry::getRecentText();
    EXPECT_EQ(textImporterShow(text->getContent()), "xy/1.\tsecond");
    EXPECT_EQ(text->getMediaFile(), u"media.mp3");
    const auto memos = text->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(textImporterShow(memos[0]->getContent()), "notegiven/memo");
    EXPECT_EQ(textImporterStyles(*memos[0]), "1:0-2 ");
    EXPECT_EQ(textImporterStyles(*text), "");
    EXPECT_FALSE(importer.importRTFString(u"bad", "not rtf", u"", u"", {}));
    EXPECT_FALSE(importer.importDocxString(u"bad", "not a package", u"", u"", {}));
    EXPECT_TRUE(messages.asked.empty());
}

// One question per notation for a whole batch; a second batch asks again.
TEST_F(TextImporterTest, TimestampQuestionOncePerBatch) {
    const fs::path a = write("a.txt", "one two three #00:00:01#\nfour five six #00:00:05#");
    const fs::path b = write("b.txt", "seven eight nine #00:01:02#");
    {
        TextImporter importer(project);
        EXPECT_TRUE(importer.import(a));
        EXPECT_TRUE(importer.import(b));
    }
    EXPECT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(texts()[1]->getTimestampsRef().size(), 1u);
    for (const fs::path& file : {a, b}) {
        TextImporter importer(project);
        EXPECT_TRUE(importer.import(file));
    }
    EXPECT_EQ(messages.asked.size(), 3u);
    EXPECT_EQ(textImporterShow(texts()[3]->getContent()), "seven eight nine @");
}

// One undo takes back text, memo, speakers and timestamp markers: the saved project is the
// one before; redo brings back exactly the project after the import.
TEST_F(TextImporterTest, OneUndoTakesBackEverythingAndRedoBringsItBack) {
    const fs::path file = write("talk.txt", "1.\tAnna: hello #00:00:01# there\n"
                                            "2.\tBen: hi #00:00:05#\n"
                                            "3.\tAnna: ###comment_start###memo###comment_end###"
                                            "bye");
    const std::string before = saved();
    const std::size_t undo = stack()->getUndoCount();
    TextImporter importer(project);
    ASSERT_TRUE(importer.import(file));
    const auto text = only();
    EXPECT_EQ(textImporterShow(text->getContent()), "$hello @ there/$hi @/$bye");
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), 2u);
    EXPECT_EQ(text->getTimestampsRef().size(), 2u);
    EXPECT_EQ(text->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(stack()->getUndoCount() > undo, true);
    const std::string after = saved();

    stack()->undo();
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(stack()->getUndoCount(), undo);
    stack()->redo();
    EXPECT_EQ(saved(), after);
    stack()->undo();
    EXPECT_EQ(saved(), before);
}

// An exception half-way (here from the timestamp question) takes back everything the import
// did, shows the file error and leaves the undo history as it was.
TEST_F(TextImporterTest, FailureHalfWayLeavesProjectAndHistoryAsBefore) {
    const fs::path file =
        write("fails.txt", "Anna: x #00:00:01# y\n###comment_start###m###comment_end###");
    const std::string before = saved();
    const std::size_t undo = stack()->getUndoCount();
    messages.onAsk = [](const UserMessage& message) {
        if (message.buttons == MessageButtons::YES_NO)
            throw std::runtime_error("the dialog failed");
    };
    TextImporter importer(project);
    EXPECT_FALSE(importer.import(file));
    EXPECT_EQ(messages.count("'fails.txt' is damaged"), 1);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(stack()->getUndoCount(), undo);
    EXPECT_FALSE(stack()->canRedo());
    EXPECT_EQ(CommandRegistry::getContext(project), -1);

    // The importer still works afterwards.
    messages.onAsk = nullptr;
    EXPECT_TRUE(importer.import(write("fine.txt", "fine")));
    EXPECT_EQ(textImporterShow(only()->getContent()), "fine");
}

} // namespace

// Transcripts whose paragraphs open with a written timestamp and then a speaker's turn, the turns
// 1 to 12 characters long: after the import every speaker marker opens a range of the person
// its label named, also when a short turn stands before a long notation.
TEST_F(TextImporterTest, SpeakersKeepTheirTurnsAfterWrittenTimestamps) {
    struct Case {
        const char* transcript;
        std::vector<std::string> speakers; ///< the person at each marker, in text order
    };
    const Case cases[] = {
        {"#00:00:12# B: x\n#00:02:40# C: z\n", {"B", "C"}},
        {"#00:00:12# B: xy\n#00:02:40# C: z\n#00:03:00# B: q\n", {"B", "C", "B"}},
        {"#00:00:01# I: Wie war das damals?\n#00:00:04# B: Mhm.\n"
         "#00:00:05# I: Und danach?\n#00:00:09# B: Danach zogen wir weg.\n",
         {"I", "B", "I", "B"}},
        {"#00:00:01# A: abcdef\n#00:00:02# B: abcdefghijkl\n#00:00:03# A: a\n", {"A", "B", "A"}},
        {"#00:00:01# A: abc\n#00:00:02# B: abcd\n#00:00:03# C: abcde\n#00:00:04# D: ab\n",
         {"A", "B", "C", "D"}},
        {"00:03:19 B: Ja.\n00:03:20 - I: Danke.\n", {"B", "I"}},
        {"[00:00:09] Carl\tDahl: gut\n[00:00:10] Eva: ok\n", {"Carl Dahl", "Eva"}},
        {"#00:00:12#B: x\n#00:02:40#C: z\n", {"B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript);
        for (const auto& t : texts())
            DocumentRegistry::remove(t);
        const fs::path file = write("turns.txt", c.transcript);
        TextImporter importer(project);
        ASSERT_TRUE(importer.import(file));
        const auto all = texts();
        ASSERT_FALSE(all.empty());
        const auto text = all.back();
        std::vector<std::string> speakers;
        for (int marker : text->getPersonCharPositions()) {
            const auto person = PersonRegistry::getPerson(text.get(), marker);
            speakers.push_back(person ? Converter::kastr2str(person->getName()) : "(none)");
        }
        EXPECT_EQ(speakers, c.speakers) << textImporterShow(text->getContent());
        EXPECT_EQ(SpeakerLayout::check(*text), "");
        EXPECT_FALSE(text->getTimestamps().empty());
    }
}

// A plain-text file is decoded as the exchange files' sources are: UTF-8 with U+FFFD for each
// invalid sequence (one invalid byte or an encoded surrogate no longer turns the whole file into
// windows-1252), and windows-1252 only for text that is mostly not UTF-8.
TEST_F(TextImporterTest, PlainTextIsDecodedLikeTheExchangeFilesSources) {
    const struct {
        const char* label;
        std::string bytes;
        std::string expected; ///< the text, "/" for paragraph signs
    } cases[] = {
        {"one invalid byte", "caf\u00e9 \xff \u00fcber", "caf\u00e9 \uFFFD \u00fcber"},
        {"an encoded surrogate", "caf\u00e9 \xed\xa0\x80 \u00fcber",
         "caf\u00e9 \uFFFD\uFFFD\uFFFD \u00fcber"},
        {"a cut sequence at the end", "na\u00efve\n\xe2\x82", "na\u00efve/\uFFFD"},
        {"mark and invalid byte",
         "\xef\xbb\xbf"
         "abc \xff d\u00e9f",
         "abc \uFFFD d\u00e9f"},
        {"windows-1252 throughout",
         "Gr\xfc\xdf"
         "e \x80 caf\xe9",
         "Gr\u00fc\u00dfe \u20ac caf\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = write("decoded.txt", c.bytes);
        TextImporter importer(project);
        ASSERT_TRUE(importer.import(file));
        const auto text = DocumentRegistry::getRecentText();
        ASSERT_TRUE(text);
        // Whether the last paragraph sign stays is the document's business, not the decoder's.
        const auto trimmed = [](std::string shown) {
            while (!shown.empty() && shown.back() == '/')
                shown.pop_back();
            return shown;
        };
        EXPECT_EQ(trimmed(textImporterShow(text->getContent())), c.expected);
        // The same reading as a source of an exchange file.
        kastr source = RefiSourceText::decode(c.bytes).text;
        for (kachar& ch : source)
            if (ch == u'\n')
                ch = PAR_CHAR;
        EXPECT_EQ(trimmed(textImporterShow(text->getContent())), trimmed(textImporterShow(source)));
    }
}
