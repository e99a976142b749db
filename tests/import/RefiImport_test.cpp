// Reading REFI-QDA archives and codebooks: hand-made fixtures for each way producers count
// positions and store texts, notes and codebooks; unsafe archives and paths; the round trip
// through the program's own export.
#include "import/RefiProjectLoader.h"

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/SpeakerLayout.h"
#include "data/Text.h"
#include "export/RefiExport.h"
#include "export/docx/DocxOptions.h"
#include "import_test_support.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/TempFolder.h"
#include "utils/Timestamp.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlValidator.h"

#include "common/fixture_edits.h"
#include "common/test_env.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Matches items whose type is exactly Memo. Impulses have a type of their own and therefore do not
// appear in the descriptions that the tests below compare.
const auto kPlainMemo = TypeFilter<DataItemType>::exact(DataItemType::Memo);

// "@ab" stands for a guid of its own in the fixtures below.
std::string expandGuids(const std::string& xml) {
    // Replaces an at sign and the two characters behind it by a guid whose last four digits are
    // their character codes in hexadecimal. "@c1" becomes 00000000-0000-4000-8000-000000006331,
    // since 'c' is 63 and '1' is 31. The same mark gives the same guid wherever it is used, so a
    // reference finds its target and an entry name its source.
    std::string out;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        // Both characters must still follow; an at sign among the last two characters is copied as
        // it is. The replacement knows no XML, so an at sign in a name or a text content would be
        // turned into a guid as well.
        if (xml[i] == '@' && i + 2 < xml.size()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x%02x", static_cast<unsigned char>(xml[i + 1]),
                          static_cast<unsigned char>(xml[i + 2]));
            out += std::string("00000000-0000-4000-8000-00000000") + hex;
            i += 2;
        } else {
            out += xml[i];
        }
    }
    return out;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One archive entry for writeArchive. The name is the full path inside the archive, such as
// "sources/a.txt".
struct Entry {
    std::string name;
    std::string text; ///< UTF-8, written as it stands
};

// Writes an archive with python3's zipfile (through the archive tests' writer).
fs::path writeArchive(const fs::path& file, const std::vector<Entry>& entries,
                      const std::string& rawLayout = "") {
    // Builds a JSON array with one object per entry and appends rawLayout as it stands. That
    // argument is how a test asks for what Entry cannot express: symbolic links, runs of zeros,
    // stored entries, hexadecimal bytes or a wrong checksum.
    std::string layout = "[";
    for (const Entry& e : entries) {
        if (layout.size() > 1)
            layout += ",";
        layout += "{\"name\":" + jsonString(e.name) + ",\"text\":" + jsonString(e.text) + "}";
    }
    // A layout of length 1 holds just the opening bracket, and a comma is wrong there. rawLayout
    // itself must therefore start without one.
    if (!rawLayout.empty())
        layout += (layout.size() > 1 ? "," : "") + rawLayout;
    layout += "]";
    const fs::path json = file.string() + ".json";
    katest::writeFile(json, layout);
    // The paths are put between single quotes for the shell, so they must not contain a single
    // quote themselves.
    const std::string cmd =
        "/usr/bin/python3 '" + KA_ZIP_MAKER + "' '" + file.string() + "' '" + json.string() + "'";
    // The function returns a path, so it cannot use a fatal assertion. It records the failure and
    // goes on, and the load that follows then fails as well.
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot write " << file;
    // The layout file lies beside the archive. It has to go before the caller lists the folder, or
    // it would be counted among the files there.
    fs::remove(json);
    return file;
}

// Writes an archive of entries of any bytes with the archive library.
fs::path writeBinaryArchive(const fs::path& file,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
    // Goes past the JSON layout, so the bytes may be anything, such as invalid UTF-8 or a UTF-16
    // document. It also starts no process and handles archives of more than a thousand entries
    // without one long layout. Entries are written in the order given.
    std::ofstream out(file, std::ios::binary);
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, bytes] : entries) {
        std::istringstream in(bytes);
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    // close() writes the directory at the end of the archive; without it the file could not be
    // opened as an archive.
    zip.close();
    return file;
}

// A guid numbered by kind and index, for documents built in a loop.
std::string guid(int kind, int i) {
    // The guid has 36 characters and a terminating zero, which fits in 40. guid(2, 7) is
    // 00000000-0000-4000-8002-000000000007. The kind must stay below 1000 and the index must not
    // be negative, or the groups lose their length.
    char g[40];
    std::snprintf(g, sizeof g, "00000000-0000-4000-8%03d-%012d", kind, i);
    return std::string(g);
}

// A project of one text "T" (guid(0, 0), its plain text in the archive) with these selections
// and notes.
std::string projectWithNotes(const std::string& selections, const std::string& notes) {
    // Nothing is expanded here, so the arguments carry finished guids made with guid(). The
    // source's path repeats its guid, which means that the archive has to hold "sources/" +
    // guid(0, 0) + ".txt" for the text to be found.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project "
           "xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\"><Sources><TextSource guid=\"" +
           guid(0, 0) + "\" name=\"T\" plainTextPath=\"internal://" + guid(0, 0) + ".txt\">" +
           selections + "</TextSource></Sources><Notes>" + notes + "</Notes></Project>";
}

// Expansion runs over the finished document, so the at-sign marks may be used anywhere in the
// inner part. The callers build the elements in the order the schema wants: code book, sources,
// notes, sets.
std::string project(const std::string& inner) {
    return expandGuids("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\">" +
                       inner + "</Project>");
}

// Turns a text of the program into UTF-8 with a slash for the paragraph sign. The sign takes three
// bytes in UTF-8, hence the length 3 in the replacement. Since a slash is no paragraph sign, the
// search may start from the front each time and still ends. A slash in the text itself looks the
// same in the result.
std::string str(const kastr& s) {
    std::string out = Converter::kastr2str(s);
    // Paragraph signs as "/" keep the expected lines short.
    for (std::size_t at = out.find("\u2029"); at != std::string::npos; at = out.find("\u2029"))
        out.replace(at, 3, "/");
    return out;
}

// Joins the plain memos of an owner as "[first;second]". An owner without memos gives "[]", and so
// does an owner whose single memo is empty, so the two cannot be told apart in an expected line.
std::string memosOf(const Memoable& owner) {
    std::string out;
    for (const auto& memo : owner.getMemos(kPlainMemo))
        out += (out.empty() ? "" : ";") + str(memo->getContent());
    return "[" + out + "]";
}

// Adds one line per coding with the words it covers instead of its numbers. An expected line such
// as "coding T A <world>" therefore checks that the range was mapped to the right place in the
// text. The code appears under its own name, without its parents.
void describeCodings(std::vector<std::string>& out, const std::string& owner,
                     const Document& document) {
    for (const auto& coding : PassageRegistry::getCodings(&document))
        out.push_back("coding " + owner + " " + str(coding->getCode()->getName()) + " <" +
                      str(document.getSubcontent(coding->getRange())) + ">");
}

// Everything the fixtures show, one line per object.
std::vector<std::string> describe(const std::shared_ptr<Project>& p) {
    // Turns a project into lines that the tests compare as a whole. Codes come first, then each
    // text with its timestamps, codings, comments and persons, then the groups. The order is part
    // of the expectation: a change in the order in which the registries list their items shows up
    // here as a difference.
    std::vector<std::string> out;
    std::vector<std::pair<std::string, std::shared_ptr<Code>>> codes;
    for (const auto& c : p->getRootCode()->getChildren())
        codes.emplace_back(str(c->getName()), c);
    // The vector serves as a queue: children are appended while the loop runs, so all top codes
    // come before their children, and "A", "B", "A/x" is the order for a child x of A. The index
    // and the copy of the pair are needed because appending may move the elements.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto [path, code] = codes[i];
        out.push_back("code " + path + " " + code->getColourString() + " " + memosOf(*code));
        for (const auto& memo : code->getMemos(kPlainMemo))
            describeCodings(out, "memo", *memo);
        for (const auto& c : code->getChildren())
            codes.emplace_back(path + "/" + str(c->getName()), c);
    }
    for (const auto& text : DocumentRegistry::getAllTexts(p)) {
        const std::string title = str(text->getName());
        out.push_back("text " + title + " <" + str(text->getContent()) + "> " + memosOf(*text));
        // A timestamp line holds the position of its marker in the text and the time in
        // milliseconds, such as "timestamp T 8 5000".
        for (const auto& [position, timestamp] : text->getTimestamps())
            out.push_back("timestamp " + title + " " + std::to_string(position) + " " +
                          std::to_string(timestamp.getMillis()));
        for (const auto& memo : text->getMemos(kPlainMemo))
            describeCodings(out, "memo", *memo);
        describeCodings(out, title, *text);
        for (const auto& comment : PassageRegistry::getComments(text.get())) {
            out.push_back("comment " + title + " <" +
                          str(text->getSubcontent(comment->getRange())) + "> " + memosOf(*comment));
            for (const auto& memo : comment->getMemos(kPlainMemo))
                describeCodings(out, "memo", *memo);
        }
        for (const auto& person : PersonRegistry::getPersons(text.get()))
            out.push_back("person " + title + " " + str(person->getName()));
    }
    for (const auto& group : GroupRegistry::getAllGroups(p)) {
        std::string members;
        // Members are held weakly and are locked first. A member that is no text, or no longer
        // exists, adds nothing to the line.
        for (const auto& m : group->getMember())
            if (const auto text = std::dynamic_pointer_cast<Text>(m.lock()))
                members += " " + str(text->getName());
        out.push_back("group " + str(group->getName()) + members + " " + memosOf(*group));
    }
    return out;
}

// What a load left behind, as plain strings. The project can be removed before the test looks at
// the result, so a failed assertion in the test leaves no project registered.
struct Result {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;
    std::vector<std::string> lines;
};

// Common ground of the import tests: load() runs the reader and reduces the outcome to a Result,
// and the registry's size is compared before and after each test. A test that uses
// RefiProjectLoader directly has to remove the project itself, or TearDown reports it.
class RefiImportTest : public ::testing::Test {
protected:
    void SetUp() override { baseline = ProjectRegistry::getProjects().size(); }
    void TearDown() override {
        EXPECT_EQ(ProjectRegistry::getProjects().size(), baseline) << "a project was left";
    }

    // Loads a file, describes the project and removes it again. Options are taken by value, so the
    // change below does not reach the caller and one options object can serve several calls.
    Result load(const fs::path& file, RefiProjectLoader::Options options = {}) {
        // Set for every load through this helper, whatever the caller asked for. Tests that want
        // written timestamps converted therefore use the loader directly.
        options.replaceTimestamps = false;
        RefiProjectLoader loader(options);
        Result r;
        r.ok = loader.loadProject(file);
        r.error = loader.getLastError();
        r.warnings = loader.getWarnings();
        if (r.ok) {
            // The description has to be made first; after the removal the registries no longer
            // lead to the project's objects.
            r.lines = describe(loader.getProject());
            ProjectRegistry::remove(loader.getProject());
        } else {
            EXPECT_EQ(nullptr, loader.getProject()) << "a failed load keeps no project";
        }
        return r;
    }

    katest::TempDir dir;
    std::size_t baseline = 0;
};

// --- Fixtures of the variations -----------------------------------------------------------------

struct FixtureCase {
    // The label names the case in a failure message and also becomes the archive's file name, so
    // it must be usable as one.
    const char* label;
    std::string qde;
    // The entries beside project.qde, with their full names in the archive. A case may leave the
    // list empty when its texts are inside the document.
    std::vector<Entry> sources;
    std::vector<std::string> expected;
    // A case without this member expects that the load gives no warning at all, since the lists
    // are compared as a whole.
    std::vector<std::string> warnings = {};
};

// Two codes shared by most fixtures. A has the short colour "#F80", which is read by doubling each
// digit and appears as #FF8800. B has none and gets the default #044B9B, so both ways show in the
// expected lines.
const char* kCodes = R"(<CodeBook><Codes>
    <Code guid="@c1" name="A" isCodable="true" color="#F80"/>
    <Code guid="@c2" name="B" isCodable="true"/></Codes></CodeBook>)";

// Writes one selection from start up to, but not including, end. Its guid takes the last digit of
// start, because the expansion reads just two characters behind the at sign: a start of 16 gives
// "@s6". An empty code leaves the coding out, and name is the words that some producers quote.
std::string selection(int start, int end, const std::string& code, const std::string& name = "",
                      const std::string& inner = "") {
    return "<PlainTextSelection guid=\"@s" + std::to_string(start % 10) + "\" name=\"" + name +
           "\" startPosition=\"" + std::to_string(start) + "\" endPosition=\"" +
           std::to_string(end) + "\">" + inner +
           (code.empty() ? ""
                         : "<Coding guid=\"@k1\"><CodeRef targetGUID=\"" + code + "\"/></Coding>") +
           "</PlainTextSelection>";
}

// A code book and a single text "T" with the given selections. By default the text lies in the
// archive under kT1; a test that passes other attributes can point to another file, to a rich
// text, or to none when the text is written inside the element.
std::string source(const std::string& selections,
                   const std::string& attributes = R"(plainTextPath="internal://@t1.txt")") {
    return std::string(kCodes) + "<Sources><TextSource guid=\"@t1\" name=\"T\" " + attributes +
           ">" + selections + "</TextSource></Sources>";
}

const std::string kT1 = "sources/" + expandGuids("@t1") + ".txt";

// One case per way of counting or storing. In "\U0001F600 Hello world" the emoji takes two UTF-16
// units but one code point, so "world" is 9 to 14 in the first count and 8 to 13 in the second. In
// "ab\r\ncd\r\nef gh" the word "ef" is 8 to 10 with CR LF as two and 6 to 8 as one. The document
// does not say which count it uses; the expected words show that the reader found out.
std::vector<FixtureCase> fixtureCases() {
    // QuotingNames needs more than word borders. In "\U0001F600abc abcd" the range 5 to 8 is " ab"
    // in UTF-16 units and "abc", the start of the last word, in code points. Neither ends between
    // words on both sides, and the name "abc" settles it.
    return {
        {"Utf16AfterEmoji",
         project(source(selection(9, 14, "@c1") + selection(3, 8, "@c2"))),
         {{kT1, "\U0001F600 Hello world"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <\U0001F600 Hello world> []",
          "coding T B <Hello>", "coding T A <world>"}},
        // Guids, positions and colours are tokens: the white space around them is no part of
        // their value (the document is read without the validating parser, which drops it).
        {"TokensWithWhiteSpaceAround",
         project(R"(<CodeBook><Codes>
    <Code guid=" @c1
" name="A" isCodable=" true " color="	#F80 "/></Codes></CodeBook>)"
                 "<Sources><TextSource guid=\"\t@t1 \" name=\" T \" "
                 "plainTextPath=\"internal://@t1.txt\"><PlainTextSelection guid=\" @s1\" "
                 "startPosition=\" 9\" endPosition=\"14 \"><Coding guid=\"@k1 \"><CodeRef "
                 "targetGUID=\"  @c1\"/></Coding></PlainTextSelection></TextSource></Sources>"),
         {{kT1, "\U0001F600 Hello world"}},
         {"code A #FF8800 []", "text  T  <\U0001F600 Hello world> []", "coding  T  A <world>"}},
        {"CodePointsAfterEmoji",
         project(source(selection(8, 13, "@c1") + selection(2, 7, "@c2"))),
         {{kT1, "\U0001F600 Hello world"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <\U0001F600 Hello world> []",
          "coding T B <Hello>", "coding T A <world>"}},
        {"CrLfAsTwoWithByteOrderMark",
         project(source(selection(8, 10, "@c1") + selection(11, 13, "@c2"))),
         {{kT1, "\xEF\xBB\xBF"
                "ab\r\ncd\r\nef gh"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <ab/cd/ef gh> []", "coding T A <ef>",
          "coding T B <gh>"}},
        {"CrLfAsOne",
         project(source(selection(6, 8, "@c1") + selection(9, 11, "@c2"))),
         {{kT1, "ab\r\ncd\r\nef gh"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <ab/cd/ef gh> []", "coding T A <ef>",
          "coding T B <gh>"}},
        // Borders between words tie; the quoting names decide for code points.
        {"QuotingNames",
         project(source(selection(5, 8, "@c1", "abc"))),
         {{kT1, "\U0001F600abc abcd"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <\U0001F600abc abcd> []",
          "coding T A <abc>"}},
        {"PlainTextContent",
         project(source("<PlainTextContent>one&#13;&#10;two three</PlainTextContent>" +
                            selection(5, 8, "@c1"),
                        "")),
         {},
         {"code A #FF8800 []", "code B #044B9B []", "text T <one/two three> []",
          "coding T A <two>"}},
        {"NotesAsMemosAndComments",
         project(R"(<CodeBook><Codes>
            <Code guid="@c1" name="A" isCodable="true"><Description>unused</Description>
              <NoteRef targetGUID="@n1"/><NoteRef targetGUID="@n2"/></Code>
            <Code guid="@c2" name="B" isCodable="true"><Description>line 1
line 2</Description></Code></Codes></CodeBook>
          <Sources><TextSource guid="@t1" name="T" plainTextPath="internal://@t1.txt">
            <PlainTextSelection guid="@s1" startPosition="0" endPosition="5">
              <Description>a peer's comment</Description></PlainTextSelection>
            <PlainTextSelection guid="@s2" startPosition="6" endPosition="11">
              <NoteRef targetGUID="@n3"/><NoteRef targetGUID="@n4"/></PlainTextSelection>
            <NoteRef targetGUID="@n5"/></TextSource></Sources>
          <Notes>
            <Note guid="@n1" name="first" plainTextPath="internal://first.txt"/>
            <Note guid="@n2" name="second"><PlainTextContent>second
note</PlainTextContent>
              <PlainTextSelection guid="@s3" startPosition="7" endPosition="11">
                <Coding guid="@k2"><CodeRef targetGUID="@c2"/></Coding></PlainTextSelection></Note>
            <Note guid="@n3" name="by guid"/>
            <Note guid="@n4" name="fourth"><PlainTextContent>fourth</PlainTextContent></Note>
            <Note guid="@n5" name="text memo"><PlainTextContent>about T</PlainTextContent></Note>
            <Note guid="@n6" name="unused"><PlainTextContent>nobody</PlainTextContent></Note>
          </Notes>)"),
         {{kT1, "Hello world"},
          {"sources/first.txt", "first note"},
          {"sources/" + expandGuids("@n3") + ".txt", "third"}},
         {"code A #044B9B [first note;second/note]", "coding memo B <note>",
          "code B #044B9B [line 1/line 2]", "text T <Hello world> [about T]",
          "comment T <Hello> [a peer's comment]", "comment T <world> [third;fourth]"}},
        {"SourcesFolderInUpperCaseAndBracedGuids",
         project(R"(<CodeBook><Codes><Code guid="{0000000A-0000-4000-8000-00000000C0DE}" name="A"
              isCodable="true" color="#00ff00"/></Codes></CodeBook>
          <Sources><TextSource guid="@t1" name="T" plainTextPath="internal://@t1.TXT">
            <PlainTextSelection guid="@s1" startPosition="0" endPosition="2">
              <Coding guid="@k1"><CodeRef targetGUID="0000000a-0000-4000-8000-00000000c0de"/>
              </Coding></PlainTextSelection></TextSource></Sources>
          <Sets><Set guid="@g1" name="Group"><Description>about</Description>
            <MemberSource targetGUID="{@t1}"/></Set></Sets>)"),
         {{"Sources/" + expandGuids("@t1") + ".txt", "hi there"}},
         {"code A #00FF00 []", "text T <hi there> []", "coding T A <hi>", "group Group T [about]"}},
        {"SelectionsPastTheEnd",
         project(source(selection(3, 99, "@c1") + selection(20, 25, "@c2") +
                        "<PlainTextSelection guid=\"@s9\" startPosition=\"99999999999\" "
                        "endPosition=\"99999999999\"><Coding guid=\"@k9\"><CodeRef "
                        "targetGUID=\"@c2\"/></Coding></PlainTextSelection>")),
         {{kT1, "abc def"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <abc def> []", "coding T A <def>"},
         {"Passages beyond the end of a text were left out: T"}},
        // A selection that ends before it starts is dropped like one past the end.
        {"SelectionEndingBeforeItsStart",
         project(source(selection(4, 1, "@c1") + selection(4, 7, "@c2"))),
         {{kT1, "abc def"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <abc def> []", "coding T B <def>"},
         {"Passages beyond the end of a text were left out: T"}},
        // A path without a scheme names an entry of the sources folder, never a file.
        {"PathsWithoutAScheme",
         project(std::string(kCodes) + R"(<Sources>
            <TextSource guid="@t1" name="Board" plainTextPath="board_2017.txt">)" +
                 selection(6, 10, "@c1") + R"(</TextSource>
            <TextSource guid="@t2" name="Up" plainTextPath="../secret.txt"/>
            <TextSource guid="@t3" name="Rooted" plainTextPath="/etc/hostname"/></Sources>)"),
         {{"Sources/Board_2017.TXT", "board minutes"}},
         {"code A #FF8800 []", "code B #044B9B []", "text Board <board minutes> []",
          "coding Board A <minu>"},
         {"Could not import text: Up", "Could not import text: Rooted"}},
        // Code points and CR LF as one together; a pair of each before the selection.
        {"CodePointsAndCrLfAsOne",
         project(source(selection(5, 10, "@c1", "world"))),
         {{kT1, "\U0001F600a\r\nb world"}},
         {"code A #FF8800 []", "code B #044B9B []", "text T <\U0001F600a/b world> []",
          "coding T A <world>"}},
        {"MissingAndRichOnlySources",
         project(std::string(kCodes) + R"(<Sources>
            <TextSource guid="@t1" name="Missing" plainTextPath="internal://none.txt"/>
            <TextSource guid="@t2" name="Rich" richTextPath="internal://@t2.docx"/>
            <TextSource guid="@t3" name="Escape" plainTextPath="internal://../../etc/passwd"/>
            <TextSource guid="@t4" name="Up" plainTextPath="relative://../x.txt"/>
            <TextSource guid="@t5" name="Good"><PlainTextContent>ok</PlainTextContent>
              <NoteRef targetGUID="@n1"/></TextSource>
            </Sources><Notes><Note guid="@n1" name="rich note"/></Notes>)"),
         {{"sources/" + expandGuids("@t2") + ".docx", "PK"},
          {"sources/" + expandGuids("@n1") + ".docx", "PK"}},
         {"code A #FF8800 []", "code B #044B9B []", "text Good <ok> []"},
         {"Could not import text: Missing", "Could not import text: Rich",
          "Could not import text: Escape", "Could not import text: Up",
          "Could not import text: rich note"}},
    };
}

TEST_F(RefiImportTest, FixturesOfTheVariations) {
    for (const FixtureCase& c : fixtureCases()) {
        SCOPED_TRACE(c.label);
        // project.qde comes first and the sources follow in their given order.
        std::vector<Entry> entries{{"project.qde", c.qde}};
        entries.insert(entries.end(), c.sources.begin(), c.sources.end());
        const fs::path file = writeArchive(dir / (std::string(c.label) + ".qdpx"), entries);
        const Result r = load(file);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(c.expected, r.lines);
        // Warnings are compared in order and in full, so a new or repeated message fails the case
        // as a missing one does.
        EXPECT_EQ(c.warnings, r.warnings);
    }
}

// A source with many surrogate and CR LF pairs and few selections keeps, until the reading is
// chosen, the selections' ranges under every reading instead of its pairs: each reading must
// still quote the same words, and a selection past the end is still dropped.
TEST_F(RefiImportTest, SourcesWithManyPairsMapTheirSelectionsUnderEachReading) {
    // Thirty emojis are 60 units or 30 code points, and fifty lines "a\r\n" are 150 positions with
    // CR LF as two or 100 with it as one. The four sums in the table below are the place where
    // "say" begins under each reading.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "\U0001F600";
    for (int i = 0; i < 50; ++i)
        text += "a\r\n";
    text += "say world now";
    struct Case {
        const char* label;
        int before; // positions before "say" under the reading
    };
    const Case cases[] = {{"UnitsCrLfAsTwo", 60 + 150},
                          {"UnitsCrLfAsOne", 60 + 100},
                          {"CodePointsCrLfAsTwo", 30 + 150},
                          {"CodePointsCrLfAsOne", 30 + 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // "say " is four positions long, so "world" begins at before + 4 and "now" six further on.
        // With before = 210 that is 214 to 219 and 220 to 223.
        const int world = c.before + 4;
        // The two names "world" and "now" tell the readings apart. The third selection starts 100
        // behind "world", at 234 in the smallest case, while the text has at most 223 positions in
        // any count, so it lies past the end whichever reading is taken.
        const fs::path file = writeArchive(
            dir / (std::string(c.label) + ".qdpx"),
            {{"project.qde", project(source(selection(world, world + 5, "@c1", "world") +
                                            selection(world + 6, world + 9, "@c2", "now") +
                                            selection(world + 100, world + 105, "@c1")))},
             {kT1, text}});
        const Result r = load(file);
        ASSERT_TRUE(r.ok) << r.error;
        // The words are searched for one by one because the whole text with its many pairs would
        // make an unwieldy expected line.
        for (const char* line : {"coding T A <world>", "coding T B <now>"})
            EXPECT_NE(r.lines.end(), std::find(r.lines.begin(), r.lines.end(), line)) << line;
        EXPECT_EQ(std::vector<std::string>{"Passages beyond the end of a text were left out: T"},
                  r.warnings);
    }
}

// --- Codebooks --------------------------------------------------------------------------------

struct CodebookCase {
    const char* label;
    std::string xml;
    std::vector<std::string> expected;
};

// A code book with a parent and a child, in the given namespace and with an optional prefix on
// every element. The short colour, the CR LF inside the description and the child that is marked
// as not codable are there for the expected lines: #AABBCC, "About/it", and a child that is read
// as a code all the same.
std::string codebook(const std::string& ns, const std::string& prefix = "") {
    const std::string p = prefix.empty() ? "" : prefix + ":";
    // With the prefix "qdc" the declaration becomes xmlns:qdc and the elements qdc:CodeBook and so
    // on. The attributes stay without a prefix.
    const std::string decl = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    return expandGuids("<?xml version=\"1.0\" encoding=\"utf-8\"?><" + p + "CodeBook " + decl +
                       "=\"" + ns + "\" origin=\"x\"><" + p + "Codes><" + p +
                       "Code guid=\"@c1\" name=\"Parent\" isCodable=\"true\" color=\"#abc\"><" + p +
                       "Description>About\r\nit</" + p + "Description><" + p +
                       "Code guid=\"@c2\" name=\"Child\" isCodable=\"false\"/></" + p + "Code></" +
                       p + "Codes></" + p + "CodeBook>");
}

TEST_F(RefiImportTest, CodebooksOfEveryNamespaceAndPrefix) {
    const std::vector<std::string> expected{"code Parent #AABBCC [About/it]",
                                            "code Parent/Child #044B9B []"};
    // The namespace appears with three version endings, and the fourth case differs in the prefix
    // alone. All must give the same two lines.
    const CodebookCase cases[] = {
        {"1.0", codebook("urn:QDA-XML:codebook:1.0"), expected},
        {"1:0", codebook("urn:QDA-XML:codebook:1:0"), expected},
        {"0:4", codebook("urn:QDA-XML:codebook:0:4"), expected},
        {"prefixed", codebook("urn:QDA-XML:codebook:1.0", "qdc"), expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        katest::writeFile(dir / "c.qdc", c.xml);
        const Result r = load(dir / "c.qdc");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(c.expected, r.lines);
    }
    // Another namespace is no codebook.
    katest::writeFile(dir / "c.qdc", codebook("urn:example:other"));
    // The elements have the right names here, so it is the namespace that makes the reader refuse
    // the file.
    EXPECT_FALSE(load(dir / "c.qdc").ok);
}

TEST_F(RefiImportTest, CodesNestedBeyondTheLimitAreRefusedWithoutRecursion) {
    // The two depths bracket the limit: 1000 nested codes must be read and 1002 refused.
    // describe() has to cope with the accepted depth too, and it does so with a queue instead of
    // calling itself.
    for (const int depth : {1000, 1002}) {
        std::string xml =
            "<?xml version=\"1.0\"?><CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes>";
        // Opens all codes first and closes them afterwards, so each one lies inside the one before
        // it. They share one guid, as nothing refers to them.
        for (int i = 0; i < depth; ++i)
            xml += "<Code guid=\"00000000-0000-4000-8000-000000000001\" name=\"c\" "
                   "isCodable=\"true\">";
        for (int i = 0; i < depth; ++i)
            xml += "</Code>";
        xml += "</Codes></CodeBook>";
        katest::writeFile(dir / "deep.qdc", xml);
        EXPECT_EQ(depth <= 1001, load(dir / "deep.qdc").ok) << depth;
    }
}

// --- Safety -----------------------------------------------------------------------------------

std::size_t entriesBelow(const fs::path& folder) {
    // Counts files and folders at any depth, and gives 0 for a folder that does not exist. Links
    // are counted but not followed, which is the iterator's default.
    std::size_t n = 0;
    if (fs::exists(folder))
        for (auto it = fs::recursive_directory_iterator(folder);
             it != fs::recursive_directory_iterator(); ++it)
            ++n;
    return n;
}

// One archive with the expectation for the load itself. With loads at 1 the load must succeed, at
// 0 it must fail, and at -1 either is accepted. The checks that nothing outside was read or
// written apply in all three cases.
struct UnsafeCase {
    const char* label;
    std::string qde;
    std::string extraEntries; ///< further entries in the archive writer's JSON form
    int loads;                ///< whether the rest of the archive still loads (-1: either way)
};

TEST_F(RefiImportTest, UnsafeArchivesReadNothingOutside) {
    const std::string plain = project(source(selection(0, 2, "@c1")));
    // Already in the writer's JSON form, since the cases join it with further entries of that
    // form.
    const std::string text = "{\"name\":" + jsonString(kT1) + ",\"text\":\"ok text\"}";
    // The file that must not be read. Its content has a word that appears nowhere else, so finding
    // it in a described line proves a leak.
    const std::string secretFile = (dir / "secret.txt").string();
    katest::writeFile(dir / "secret.txt", "SECRET-CONTENT");
    // The sizes are chosen to be small on disk and large when read. 314572800 zeros are 300 MiB.
    // In the entity case a is ten characters and each further letter repeats the one before ten
    // times, so &g; would grow to ten million characters.
    const UnsafeCase cases[] = {
        {"ParentName", plain, text + R"(,{"name":"../x","text":"evil"})", -1},
        {"AbsoluteName", plain, text + R"(,{"name":"/tmp/x","text":"evil"})", -1},
        {"Symlink",
         project(source(selection(0, 2, "@c1"), R"(plainTextPath="internal://link.txt")")),
         R"({"name":"sources/link.txt","symlink":")" + secretFile + "\"}", 1},
        {"ZerosPastTheLimit", plain, R"({"name":")" + kT1 + R"(","zeros":314572800})", 0},
        {"LocalFileEntity",
         "<?xml version=\"1.0\"?><!DOCTYPE Project [<!ENTITY x SYSTEM \"file://" + secretFile +
             "\">]><Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\">"
             "<Description>&x;</Description></Project>",
         text, -1},
        {"BillionLaughs",
         "<?xml version=\"1.0\"?><!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
         "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
         "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
         "<Project xmlns=\"urn:QDA-XML:project:1.0\" "
         "name=\"t\"><Description>&g;</Description></Project>",
         text, 0},
        {"InternalEscape",
         project(source(selection(0, 2, "@c1"),
                        R"(plainTextPath="internal://../../../../../../etc/passwd")")),
         text, 1},
        {"RelativeEscape",
         project(source(selection(0, 2, "@c1"), R"(plainTextPath="relative://../secret.txt")")),
         text, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path inner = dir / "inner";
        fs::create_directories(inner);
        const fs::path file =
            writeArchive(inner / "u.qdpx", {{"project.qde", c.qde}}, c.extraEntries);
        // Counted after the archive was written, so any difference after the load comes from the
        // reader. The whole temporary folder is counted, which also covers an entry written one
        // level up.
        const auto before = entriesBelow(dir.path());
        const Result r = load(file);
        if (c.loads >= 0) {
            EXPECT_EQ(c.loads == 1, r.ok) << r.error;
        }
        for (const auto& line : r.lines)
            EXPECT_EQ(std::string::npos, line.find("SECRET")) << line;
        EXPECT_EQ(before, entriesBelow(dir.path()));
        // Something else on the machine may have made a /tmp/x, so its mere existence is no
        // failure; the content is compared too.
        EXPECT_FALSE(fs::exists("/tmp/x") && katest::readFile("/tmp/x") == "evil");
        // The program's own temporary folder is looked at just when it has been created. What the
        // reader unpacks there must be gone once the load has returned.
        if (TempFolder::isCreated()) {
            EXPECT_EQ(0u, entriesBelow(TempFolder::get()));
        }
        fs::remove_all(inner);
    }
}

TEST_F(RefiImportTest, BrokenArchivesFailCleanly) {
    // A complete archive with an empty project, used here as the source of the truncated bytes.
    const fs::path good = writeArchive(dir / "g.qdpx", {{"project.qde", project("")}});
    const std::string bytes = katest::readFile(good);
    // The directory of an archive is at its end, so the first half has entries but no list of
    // them.
    const std::pair<const char*, std::string> cases[] = {
        {"not a zip", "hello"},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
    };
    for (const auto& [label, data] : cases) {
        katest::writeFile(dir / "b.qdpx", data);
        const Result r = load(dir / "b.qdpx");
        EXPECT_FALSE(r.ok) << label;
        EXPECT_FALSE(r.error.empty()) << label;
        // The message is shown as a single line, hence no line feed is allowed in it.
        EXPECT_EQ(std::string::npos, r.error.find('\n')) << label;
    }
    const Result none = load(writeArchive(dir / "n.qdpx", {{"sources/a.txt", "x"}}));
    EXPECT_FALSE(none.ok);
    // An archive without a project document must say what it lacks, so the name has to appear in
    // the message.
    EXPECT_NE(std::string::npos, none.error.find("project.qde"));
    EXPECT_FALSE(load(dir / "missing.qdpx").ok);
    katest::writeFile(dir / "p.qde", project(""));
    EXPECT_FALSE(load(dir / "p.qde").ok) << "a project document alone is not read";
    // A single top-level project document of another name stands in for "project.qde".
    EXPECT_TRUE(load(writeArchive(dir / "o.qdpx", {{"Other.QDE", project("")}})).ok);
}

/// Answers the question whether files outside the archive are read, and keeps what it listed.
class OutsideAnswer : public UserMessages {
public:
    // The answer is fixed for the lifetime of the object. A test makes one object for No and
    // another for Yes, each with its own count and lines.
    explicit OutsideAnswer(int answer) : answer_(answer) {}
    // Accepts just the question about outside files. Any other question fails the test and is
    // answered No, so an unexpected dialog cannot pass unnoticed under a Yes.
    int ask(const UserMessage& message) override {
        if (message.text != RefiProjectLoader::outsideSourcesQuestion()) {
            ADD_FAILURE() << "unexpected question: " << message.text.utf8_string();
            return wxID_NO;
        }
        ++questions;
        // Return answers No: reading from elsewhere on the computer is never the default.
        EXPECT_TRUE(message.focusNo);
        // Keeps the lines as shown, in order. The tests compare them with the files that may be
        // offered.
        for (const MessageLine& line : message.lines)
            lines.push_back(line.text.utf8_string());
        return answer_;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    int questions = 0;
    std::vector<std::string> lines;

private:
    int answer_;
};

TEST_F(RefiImportTest, PathsOutsideTheArchiveAreReadOnlyWhenTheUserAgrees) {
    // The archive lies in "inner" together with one subfolder, while outside.txt and script.sh lie
    // one level above. The sources reach them by relative and by absolute paths.
    const fs::path inner = dir / "inner";
    fs::create_directories(inner / "texts");
    katest::writeFile(inner / "texts" / "in.txt", "inside");
    katest::writeFile(inner / "beside.txt", "beside");
    katest::writeFile(inner / "bank.csv", "IBAN;amount");
    katest::writeFile(dir / "outside.txt", "outside");
    katest::writeFile(dir / "script.sh", "echo");
    // The link lies in the archive's own folder but leads out of it. It is neither offered nor
    // read, even after a Yes, although its target is offered under its own absolute path.
    fs::create_symlink(dir / "outside.txt", inner / "texts" / "link.txt");
    // Six sources: a file below the archive, the link, an absolute path to a text, a script, a
    // table and a file beside the archive. The names "Rel" to "Beside" return in the warnings,
    // which keep this order.
    const std::string sources =
        "<Sources>"
        "<TextSource guid=\"@t1\" name=\"Rel\" plainTextPath=\"relative://texts/in.txt\"/>"
        "<TextSource guid=\"@t2\" name=\"Link\" plainTextPath=\"relative://texts/link.txt\"/>"
        "<TextSource guid=\"@t3\" name=\"Abs\" plainTextPath=\"absolute://" +
        (dir / "outside.txt").string() +
        "\"/>"
        "<TextSource guid=\"@t4\" name=\"Sh\" plainTextPath=\"absolute://" +
        (dir / "script.sh").string() +
        "\"/>"
        "<TextSource guid=\"@t5\" name=\"Csv\" plainTextPath=\"relative://bank.csv\"/>"
        "<TextSource guid=\"@t6\" name=\"Beside\" plainTextPath=\"relative://beside.txt\"/>"
        "</Sources>";
    const fs::path file = writeArchive(inner / "p.qdpx", {{"project.qde", project(sources)}});
    // Only importable files that may be read at all are offered, once each.
    const std::vector<std::string> offered{(inner / "texts" / "in.txt").string() + " (6 bytes)",
                                           (dir / "outside.txt").string() + " (7 bytes)",
                                           (inner / "beside.txt").string() + " (6 bytes)"};
    const std::vector<std::string> neverRead{
        "Could not import text: Link", "Could not import text: Sh", "Could not import text: Csv"};
    {
        OutsideAnswer no(wxID_NO);
        // install returns the handler that was active. It is put back straight after the load and
        // before the first fatal assertion, because an assertion that leaves the test would
        // otherwise keep a pointer to an object that no longer exists.
        UserMessages* previous = UserMessages::install(&no);
        const Result r = load(file);
        UserMessages::install(previous);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(1, no.questions);
        // The list holds the three text files with their sizes. The link, the script and the table
        // are missing from it, so the user is not asked about files that would be refused anyway.
        EXPECT_EQ(offered, no.lines);
        // After a No the load still succeeds. It gives a project without texts and one warning per
        // source.
        EXPECT_EQ(std::vector<std::string>{}, r.lines);
        EXPECT_EQ((std::vector<std::string>{
                      "Could not import text: Rel", "Could not import text: Link",
                      "Could not import text: Abs", "Could not import text: Sh",
                      "Could not import text: Csv", "Could not import text: Beside"}),
                  r.warnings);
    }
    {
        // Without anyone to ask the answer is no.
        const Result r = load(file);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(std::vector<std::string>{}, r.lines);
    }
    {
        OutsideAnswer yes(wxID_YES);
        UserMessages* previous = UserMessages::install(&yes);
        const Result r = load(file);
        UserMessages::install(previous);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(1, yes.questions);
        // A Yes brings in the three files that were offered. The other three stay warnings, so the
        // answer does not widen what may be read.
        EXPECT_EQ((std::vector<std::string>{"text Rel <inside> []", "text Abs <outside> []",
                                            "text Beside <beside> []"}),
                  r.lines);
        // A text from outside is reported by its full path even though the user agreed. These
        // messages and the failures are mixed in the order of the sources.
        EXPECT_EQ(
            (std::vector<std::string>{"A text was read from outside the project archive: " +
                                          (inner / "texts" / "in.txt").string(),
                                      "Could not import text: Link",
                                      "A text was read from outside the project archive: " +
                                          (dir / "outside.txt").string(),
                                      "Could not import text: Sh", "Could not import text: Csv",
                                      "A text was read from outside the project archive: " +
                                          (inner / "beside.txt").string()}),
            r.warnings);
    }
}

// The document is validated beside the import: one that does not validate is refused with the
// validating parser's own words, nobody is asked about its outside files and no project is
// kept; the first problem counts even when the rest of the document imports.
TEST_F(RefiImportTest, InvalidDocumentIsRefusedBeforeAnyoneIsAsked) {
    katest::writeFile(dir / "beside.txt", "beside");
    // The file exists and could be offered. The answer below is Yes, so a count of zero questions
    // shows that the refusal came first.
    const std::string outside =
        R"(<TextSource guid="@t1" name="Rel" plainTextPath="relative://beside.txt"/>)";
    // Each case breaks the document in another place: an attribute's type, an element after valid
    // sources, the form of a guid, and a closing tag that does not match. The last one is not even
    // XML, the others are well-formed but do not follow the schema.
    const std::pair<const char*, std::string> cases[] = {
        {"a position that is no number",
         project(katest::replaced(source(selection(0, 2, "@c1")), "startPosition=\"0\"",
                                  "startPosition=\"zero\""))},
        {"an unknown element after the sources",
         project("<Sources>" + outside + "</Sources><Unknown/>")},
        {"a guid of the wrong form",
         project("<Sources>" + katest::replaced(outside, "\"@t1\"", "\"t-1\"") + "</Sources>")},
        {"not well-formed", project("<Sources>" + outside + "</Source>")},
    };
    KaSchemaResolver resolver;
    // The string pairs the namespace with its schema file. The test validates the same document on
    // its own, so the expected message is taken from the validator and not written out here.
    XmlValidator validator(resolver, u"urn:QDA-XML:project:1.0 Project.xsd");
    for (const auto& [label, qde] : cases) {
        SCOPED_TRACE(label);
        const fs::path file =
            writeArchive(dir / "invalid.qdpx", {{"project.qde", qde}, {kT1, "Hello world"}});
        OutsideAnswer yes(wxID_YES);
        UserMessages* previous = UserMessages::install(&yes);
        const Result r = load(file);
        UserMessages::install(previous);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(yes.questions, 0);
        // Guards the comparison below: if the validator accepted the document, its last error
        // would say nothing about this case.
        ASSERT_FALSE(validator.validate(qde));
        EXPECT_EQ(r.error, validator.getLastError());
    }
}

TEST_F(RefiImportTest, OutsideFilesAreListedUpToTwentyThenCounted) {
    // Twenty-three files, three more than the list shows. The guid marks run from "@ta" to "@tw",
    // one letter each, since the expansion reads two characters and a number such as 10 would not
    // fit.
    std::string sources = "<Sources>";
    for (int i = 0; i < 23; ++i) {
        const fs::path file = dir / ("t" + std::to_string(i) + ".txt");
        katest::writeFile(file, "text " + std::to_string(i));
        sources += "<TextSource guid=\"@t" + std::string(1, static_cast<char>('a' + i)) +
                   "\" name=\"T\" plainTextPath=\"absolute://" + file.string() + "\"/>";
    }
    sources += "</Sources>";
    // Two of the files are rewritten with larger sizes to show the units. 1500 bytes appear as 1.5
    // KB and 2345678 bytes as 2.3 MB; the second shows that a megabyte is a million bytes here, as
    // division by 1024 twice would give 2.2.
    katest::writeFile(dir / "t0.txt", std::string(1500, 'a'));
    katest::writeFile(dir / "t1.txt", std::string(2345678, 'a'));
    OutsideAnswer no(wxID_NO);
    UserMessages* previous = UserMessages::install(&no);
    const Result r = load(writeArchive(dir / "many.qdpx", {{"project.qde", project(sources)}}));
    UserMessages::install(previous);
    ASSERT_TRUE(r.ok) << r.error;
    // Twenty files and one closing line that counts the rest. The check is fatal because the lines
    // are accessed by index below.
    ASSERT_EQ(21u, no.lines.size());
    // Each file with its size.
    EXPECT_EQ((dir / "t19.txt").string() + " (7 bytes)", no.lines[19]);
    EXPECT_EQ((dir / "t0.txt").string() + " (1.5 KB)", no.lines[0]);
    EXPECT_EQ((dir / "t1.txt").string() + " (2.3 MB)", no.lines[1]);
    EXPECT_EQ("Further files not listed: 3", no.lines[20]);
}

// A project document in UTF-16 (either byte order, with and without a mark) or UTF-32 reads
// exactly as the same document in UTF-8: every character of Greek, Cyrillic, Latin Extended and
// the typographic quotes and dashes, the forbidden control characters as spaces.
TEST_F(RefiImportTest, AProjectDocumentInUtf16ReadsAsInUtf8) {
    // Contains Greek, Cyrillic and accented letters, quotes and a dash, and near the end the
    // control character 0x01, which XML does not allow.
    const std::string name = "\u039A\u03CE\u03B4\u03B9\u03BA\u03B1\u03C2 \u201Ex\u201C "
                             "\u2013 \u0416\u0438\u0437\u043D\u044C \u0101\x01!";
    const std::string qde =
        project("<CodeBook><Codes><Code guid=\"@c1\" name=\"" + name +
                "\" color=\"#FF8800\" isCodable=\"true\"/></Codes></CodeBook>" +
                "<Sources><TextSource guid=\"@t1\" name=\"\u03A9 \u2014 \u2018T\u2019\" "
                "plainTextPath=\"internal://@t1.txt\">" +
                selection(0, 5, "@c1") + "</TextSource></Sources>");
    // The UTF-8 version is loaded first and sets the lines that the other encodings must repeat.
    const Result utf8 =
        load(writeBinaryArchive(dir / "u8.qdpx", {{"project.qde", qde}, {kT1, "Hello world"}}));
    ASSERT_TRUE(utf8.ok) << utf8.error;
    ASSERT_FALSE(utf8.lines.empty());
    // The last two bytes of name are the control character and the exclamation mark. They are cut
    // off and " !" is put in their place, so the expected line has a space where the control
    // character was.
    EXPECT_EQ(utf8.lines[0], "code " + name.substr(0, name.size() - 2) + " ! #FF8800 []");
    // unit is the number of bytes per code unit and mark says whether a byte order mark comes
    // first. One case has no mark, so the encoding must be found from the document itself.
    const struct {
        const char* label;
        const char* encoding;
        int unit;
        bool bigEndian;
        bool mark;
    } cases[] = {
        {"UTF-16LE", "UTF-16", 2, false, true},
        {"UTF-16BE", "UTF-16", 2, true, true},
        {"UTF-16LE without a mark", "UTF-16LE", 2, false, false},
        {"UTF-32BE", "UTF-32", 4, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string encoded =
            importtest::encodedDocument(qde, c.encoding, c.unit, c.bigEndian, c.mark);
        const Result r = load(writeBinaryArchive(dir / "encoded.qdpx",
                                                 {{"project.qde", encoded}, {kT1, "Hello world"}}));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.lines, utf8.lines);
    }
}

// --- Speakers, timestamps, dates --------------------------------------------------------------

TEST_F(RefiImportTest, SpeakerDetectionMapsTheSelections) {
    // "Anna: " becomes one marker: "words" moves from 6..11 to 1..6; a selection starting
    // inside the designator starts after the marker; "Ben: " likewise.
    const std::string qde = project(
        source(selection(6, 11, "@c1") + selection(2, 11, "@c2") + selection(17, 21, "@c1")));
    // "words" is 6 to 11 and "more" 17 to 21 in the file. After the labels have become markers the
    // text is one marker, "words", the paragraph sign, one marker and "more", which puts "more" at
    // 8 to 12.
    const fs::path file =
        writeArchive(dir / "s.qdpx", {{"project.qde", qde}, {kT1, "Anna: words\nBen: more"}});
    // Speaker detection is off unless a test asks for it, so the fixtures above keep labels such
    // as "Anna:" as ordinary text.
    RefiProjectLoader::Options options;
    options.detectSpeakers = true;
    const Result r = load(file, options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ((std::vector<std::string>{"code A #FF8800 []", "code B #044B9B []",
                                        "text T <\uF476words/\uF476more> []", "coding T A <words>",
                                        "coding T B <words>", "coding T A <more>", "person T Anna",
                                        "person T Ben"}),
              r.lines);
}

// Other programs store a coding of a whole line with its line end, which touches the next
// turn's label: once the labels are markers, such a coding ends before the next turn's marker,
// and two codings of one code in two turns stay two.
TEST_F(RefiImportTest, CodingsBesideSpeakerLabelsKeepTheirTurns) {
    // In "B: x\nC: zz yy\n" the selection 3 to 5 covers "x" and the line feed and ends exactly
    // where "C:" begins. If the coding kept that end, it would touch the marker that replaces the
    // label. The second selection of the same code, 8 to 10, covers "zz"; the two must not be
    // joined into one coding over both turns.
    const struct {
        const char* label;
        const char* text;
        std::string selections;
        std::vector<std::string> codings;
    } cases[] = {
        {"one code on a line with its end and on the next turn's word",
         "B: x\nC: zz yy\n",
         selection(3, 5, "@c1") + selection(8, 10, "@c1"),
         {"coding T A <x>", "coding T A <zz>"}},
        {"each turn coded with its line end",
         "B: one two\nC: three four\n",
         selection(3, 11, "@c1") + selection(14, 25, "@c1"),
         {"coding T A <one two>", "coding T A <three four>"}},
        {"a line with its end alone",
         "B: x\nC: zz yy\n",
         selection(3, 5, "@c1"),
         {"coding T A <x>"}},
        {"two codes in two turns",
         "B: x\nC: zz yy\n",
         selection(3, 5, "@c1") + selection(8, 10, "@c2"),
         {"coding T A <x>", "coding T B <zz>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = writeArchive(
            dir / "turns.qdpx", {{"project.qde", project(source(c.selections))}, {kT1, c.text}});
        RefiProjectLoader::Options options;
        options.detectSpeakers = true;
        const Result r = load(file, options);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<std::string> codings;
        // Just the coding lines are compared, so each case can name its words without repeating
        // codes, text and persons.
        std::copy_if(r.lines.begin(), r.lines.end(), std::back_inserter(codings),
                     [](const std::string& line) { return line.starts_with("coding "); });
        EXPECT_EQ(c.codings, codings);
        // Makes sure that the labels were recognised. With the labels left in the text the codings
        // would look right without having been moved at all.
        EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "person T C"), r.lines.end());
    }
}

// Marker characters and non-characters inside a source are dropped; the selections, counted
// in the file's text, still cover their words.
TEST_F(RefiImportTest, MarkerCharactersOfASourceAreDropped) {
    // In the file "Hel", a marker and "lo" take 0 to 6, and "wor", a marker and "ld" take 7 to 13.
    // Behind the blank and a non-character, "end" is 15 to 18. Once the four characters are
    // dropped the words lie at 0 to 5, 6 to 11 and 12 to 15.
    const std::string qde = project(
        source(selection(0, 6, "@c1") + selection(7, 13, "@c2") + selection(15, 18, "@c1")));
    const fs::path file = writeArchive(dir / "m.qdpx", {{"project.qde", qde},
                                                        {kT1, "Hel\uF475lo wor\uF476ld \uFFFF"
                                                              "end\uFFFE"}});
    const Result r = load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ((std::vector<std::string>{"code A #FF8800 []", "code B #044B9B []",
                                        "text T <Hello world end> []", "coding T A <Hello>",
                                        "coding T B <world>", "coding T A <end>"}),
              r.lines);
}

// Checks where the dates of a text and of a coding come from. The coding gives its own creation
// date, which wins over the selection's. It has no modification date, so the selection's is taken,
// with its half second. The two dates thus fall back independently of each other.
TEST_F(RefiImportTest, DatesOfSelectionsCodingsAndOffsets) {
    const std::string qde = project(std::string(kCodes) + R"(<Sources>
        <TextSource guid="@t1" name="T" creationDateTime="2020-01-02T12:00:00Z"
            modifiedDateTime="2020-01-02T14:00:00+02:00"><PlainTextContent>abc</PlainTextContent>
          <PlainTextSelection guid="@s1" startPosition="0" endPosition="3"
              creationDateTime="2021-01-01T00:00:00Z" modifiedDateTime="2021-01-01T00:00:00.5Z">
            <Coding guid="@k1" creationDateTime="2022-03-04T05:06:07Z"><CodeRef targetGUID="@c1"/>
            </Coding></PlainTextSelection></TextSource></Sources>)");
    RefiProjectLoader::Options options;
    options.replaceTimestamps = false;
    // The described lines hold no dates, so the test keeps the project and reads the objects
    // themselves.
    RefiProjectLoader loader(options);
    ASSERT_TRUE(loader.loadProject(writeArchive(dir / "d.qdpx", {{"project.qde", qde}})));
    const auto project = loader.getProject();
    const auto text = DocumentRegistry::getAllTexts(project).at(0);
    using namespace std::chrono;
    // Builds a point in UTC with microseconds, the precision in which the expected values are
    // compared.
    auto at = [](int y, unsigned mo, unsigned d, int h, int mi, int s, int us = 0) {
        return time_point_cast<microseconds>(sys_days(year(y) / month(mo) / day(d)) + hours(h) +
                                             minutes(mi) + seconds(s) + microseconds(us));
    };
    EXPECT_EQ(at(2020, 1, 2, 12, 0, 0), text->getCreationTime());
    // The document says 14:00 with an offset of two hours, which is 12:00 in UTC and therefore
    // equal to the creation time.
    EXPECT_EQ(at(2020, 1, 2, 12, 0, 0), text->getModificationTime());
    const auto coding = PassageRegistry::getCodings(text.get()).at(0);
    EXPECT_EQ(at(2022, 3, 4, 5, 6, 7), coding->getCreationTime());
    EXPECT_EQ(at(2021, 1, 1, 0, 0, 0, 500000), coding->getModificationTime());
    ProjectRegistry::remove(project);
}

// The source and the note have no plain text, just a richTextPath, so the reader must take the
// words from the Word files. Both use the same bytes: the text and its memo must therefore read
// "Bold words/Second". The selection 5 to 10 is "words", counted in the text taken from the file.
TEST_F(RefiImportTest, SourcesAndNotesOnlyAsWordFilesAreRead) {
    // Written by python-docx: a bold run, a plain one, a second paragraph.
    const fs::path docx = dir / "w.docx";
    const std::string make =
        "/usr/bin/python3 -c \"import docx, sys; d = docx.Document(); p = d.add_paragraph(); "
        "r = p.add_run('Bold'); r.bold = True; p.add_run(' words'); d.add_paragraph('Second'); "
        "d.save(sys.argv[1])\" '" +
        docx.string() + "'";
    // Needs python3 with its docx module. The check is fatal because the rest of the test depends
    // on the file.
    ASSERT_EQ(0, std::system(make.c_str()));
    std::string hex;
    // The package is binary and cannot be given as JSON text, so it goes to the archive writer in
    // hexadecimal, two digits per byte.
    for (unsigned char c : katest::readFile(docx)) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", c);
        hex += buf;
    }
    const std::string qde = project(std::string(kCodes) + R"(<Sources>
        <TextSource guid="@t1" name="T" richTextPath="internal://@t1.docx">)" +
                                    selection(5, 10, "@c1") + R"(<NoteRef targetGUID="@n1"/>
        </TextSource></Sources><Notes><Note guid="@n1" name="note"/></Notes>)");
    const fs::path file = writeArchive(dir / "w.qdpx", {{"project.qde", qde}},
                                       "{\"name\":\"sources/" + expandGuids("@t1") +
                                           ".docx\",\"hex\":\"" + hex + "\"},{\"name\":\"sources/" +
                                           expandGuids("@n1") + ".docx\",\"hex\":\"" + hex + "\"}");
    const Result r = load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::vector<std::string>{}, r.warnings);
    EXPECT_EQ((std::vector<std::string>{"code A #FF8800 []", "code B #044B9B []",
                                        "text T <Bold words/Second> [Bold words/Second]",
                                        "coding T A <words>"}),
              r.lines);
}

// The smallest word-processing package the reader takes: one paragraph of the words.
std::string smallDocx(const std::string& words) {
    // Writes the package into memory, since the tests make more than a thousand of them. The words
    // go into the XML as they are and must not contain characters such as "<" or "&".
    std::ostringstream out;
    Poco::Zip::Compress zip(out, true);
    // Three parts are enough: the list of content types, the relationship that leads from the
    // package to its main part, and the main part with one paragraph.
    const std::pair<const char*, std::string> parts[] = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>)" +
             words + "</w:t></w:r></w:p></w:body></w:document>"},
    };
    for (const auto& [name, bytes] : parts) {
        std::istringstream in(bytes);
        zip.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    zip.close();
    return out.str();
}

// Many notes with word-processing files are read in batches whose files are parsed on several
// workers: every memo still gets its own note's words, in the notes' order, and the warnings of
// files that cannot be read come in the notes' order too.
TEST_F(RefiImportTest, ManyNotesWithWordFilesKeepTheirWordsAndOrder) {
    constexpr int kNotes = 1300; // more than two batches
    std::string text, selections, notes;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> expected, warnings;
    for (int i = 0; i < kNotes; ++i) {
        // The text is pure ASCII, so its size in bytes is also the position of the next word in
        // every way of counting. With "w0 w1 " already written the third word starts at 6.
        const std::size_t start = text.size();
        const std::string word = "w" + std::to_string(i);
        text += word + " ";
        // Notes 5, 102, 199 and so on have a file that is no package. Spacing them out puts
        // unreadable files into several batches.
        const bool broken = i % 97 == 5;
        selections += "<PlainTextSelection guid=\"" + guid(1, i) + "\" startPosition=\"" +
                      std::to_string(start) + "\" endPosition=\"" +
                      std::to_string(start + word.size()) + "\"><NoteRef targetGUID=\"" +
                      guid(2, i) + "\"/></PlainTextSelection>";
        notes += "<Note guid=\"" + guid(2, i) + "\" name=\"n" + std::to_string(i) +
                 "\" richTextPath=\"internal://" + guid(2, i) + ".docx\"/>";
        entries.emplace_back("sources/" + guid(2, i) + ".docx",
                             broken ? std::string("PK not a package") : smallDocx("note " + word));
        // An unreadable note gives a warning and no comment. A readable one gives a comment on its
        // own word whose memo repeats that word, so a memo that ended up at the wrong note would
        // be seen.
        if (broken)
            warnings.push_back("Could not import text: n" + std::to_string(i));
        else
            expected.push_back("comment T <" + word + "> [note " + word + "]");
    }
    const std::string qde = projectWithNotes(selections, notes);
    // Both insertions go to the front, so the finished archive has the project document first,
    // then the text, then the notes' files.
    entries.insert(entries.begin(), {"sources/" + guid(0, 0) + ".txt", text});
    entries.insert(entries.begin(), {"project.qde", qde});
    const fs::path file = writeBinaryArchive(dir / "notes.qdpx", entries);
    const Result r = load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, warnings);
    std::vector<std::string> comments;
    // The order of the comments is compared too. As the words follow each other in the text, the
    // order of the notes and the order of the positions are the same.
    for (const std::string& line : r.lines)
        if (line.rfind("comment ", 0) == 0)
            comments.push_back(line);
    EXPECT_EQ(comments, expected);
}

// A warning given while a note's own files are read (here: invalid UTF-8 in its plain text)
// reaches the list in the note's turn, however the notes are batched for their word files.
TEST_F(RefiImportTest, WarningsOfNotesReadInBatchesAreKeptInNoteOrder) {
    // More than two batches: warnings given while a later batch is read (invalid characters)
    // and while an earlier one is made into memos (an unreadable word-processing file) come in
    // note order all the same.
    constexpr int kNotes = 1200;
    std::string selections, notes;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> warnings;
    for (int i = 0; i < kNotes; ++i) {
        selections += "<PlainTextSelection guid=\"" + guid(1, i) +
                      "\" startPosition=\"0\" endPosition=\"1\"><NoteRef targetGUID=\"" +
                      guid(2, i) + "\"/></PlainTextSelection>";
        // Remainder 7 gives the odd numbers 7, 257, 507, 757 and 1007, which have plain text, and
        // remainder 10 the even numbers 10, 260, 510, 760 and 1010, which have Word files. The two
        // kinds of warning therefore alternate in the expected list.
        const bool invalid = i % 250 == 7;
        const bool word = i % 2 == 0;
        const bool broken = word && i % 250 == 10;
        notes += "<Note guid=\"" + guid(2, i) + "\" name=\"n" + std::to_string(i) + "\" " +
                 (word ? "richTextPath=\"internal://" + guid(2, i) + ".docx\""
                       : "plainTextPath=\"internal://" + guid(2, i) + ".txt\"") +
                 "/>";
        if (broken)
            warnings.push_back("Could not import text: n" + std::to_string(i));
        // Even notes get a Word file and odd ones a plain text. The invalid text has a single
        // wrong byte among valid characters, so it is read as UTF-8 with a replacement and not
        // taken for another encoding.
        if (word)
            entries.emplace_back("sources/" + guid(2, i) + ".docx",
                                 broken ? std::string("no package") : smallDocx("note"));
        else
            entries.emplace_back("sources/" + guid(2, i) + ".txt",
                                 invalid ? std::string("caf\u00e9 \u00e4\u00f6 \xff")
                                         : std::string("fine"));
        if (invalid && !word)
            warnings.push_back("Invalid characters in a text were replaced: n" + std::to_string(i));
    }
    // Five notes of each kind. The count guards the fixture: with changed remainders the test
    // could otherwise compare two lists that are nearly empty.
    ASSERT_EQ(warnings.size(), 10u);
    const std::string qde = projectWithNotes(selections, notes);
    entries.insert(entries.begin(), {"sources/" + guid(0, 0) + ".txt", "Text"});
    entries.insert(entries.begin(), {"project.qde", qde});
    const fs::path file = writeBinaryArchive(dir / "notes.qdpx", entries);
    const Result r = load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, warnings);
}

// The counterpart of the Word file test with the same words, so the expected lines are the same.
// RTF is plain ASCII here and can go into the archive as ordinary text.
TEST_F(RefiImportTest, SourcesAndNotesOnlyAsRtfFilesAreRead) {
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                            "{\\b Bold} words\\par Second\\par}";
    const std::string qde = project(std::string(kCodes) + R"(<Sources>
        <TextSource guid="@t1" name="T" richTextPath="internal://@t1.rtf">)" +
                                    selection(5, 10, "@c1") + R"(<NoteRef targetGUID="@n1"/>
        </TextSource></Sources><Notes><Note guid="@n1" name="note"/></Notes>)");
    const fs::path file =
        writeArchive(dir / "r.qdpx", {{"project.qde", qde},
                                      {"sources/" + expandGuids("@t1") + ".rtf", rtf},
                                      {"sources/" + expandGuids("@n1") + ".rtf", rtf}});
    const Result r = load(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::vector<std::string>{}, r.warnings);
    EXPECT_EQ((std::vector<std::string>{"code A #FF8800 []", "code B #044B9B []",
                                        "text T <Bold words/Second> [Bold words/Second]",
                                        "coding T A <words>"}),
              r.lines);

    // A broken RTF is the warning it was before.
    const fs::path broken =
        writeArchive(dir / "b.qdpx", {{"project.qde", qde},
                                      {"sources/" + expandGuids("@t1") + ".rtf", "{\\rtf1 open"},
                                      {"sources/" + expandGuids("@n1") + ".rtf", rtf}});
    // The first group of the broken file is never closed. The source is left out with a warning
    // while the load as a whole still succeeds; the note's file is intact and gives no warning.
    const Result b = load(broken);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(std::vector<std::string>{"Could not import text: T"}, b.warnings);
}

// --- Round trip through the export -----------------------------------------------------------

class YesToAll : public UserMessages {
public:
    // Agrees to whatever is asked and counts the questions. Converting written timestamps involves
    // a question, so tests that do it need a handler to answer it.
    int ask(const UserMessage&) override {
        ++questions;
        return wxID_YES;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    int questions = 0;
};

// A transcript whose speakers follow a written timestamp: the notation stays before the
// speaker marker and becomes a timestamp; the selections keep their words.
TEST_F(RefiImportTest, SpeakersAfterWrittenTimestampsKeepTheSelections) {
    // The notation "#00:00:01#" takes ten positions, so "Anna:" starts at 10 and "words" at 16.
    // The second line begins at 22 with "more" at 37, the third at 42 with "again" at 59. The last
    // selection, 10 to 21, begins on the label.
    const std::string qde = project(source(selection(16, 21, "@c1") + selection(37, 41, "@c2") +
                                           selection(59, 64, "@c1") + selection(10, 21, "@c2")));
    const fs::path file =
        writeArchive(dir / "t.qdpx",
                     {{"project.qde", qde},
                      {kT1, "#00:00:01#Anna: words\n#00:00:05#Ben: more\n#00:00:09# Anna: again"}});
    // The timestamp step asks once whether the notation found is the one to convert.
    YesToAll yes;
    UserMessages* previous = UserMessages::install(&yes);
    RefiProjectLoader::Options options;
    options.detectSpeakers = true;
    // The loader is used directly because load() switches the conversion of timestamps off.
    RefiProjectLoader loader(options);
    const bool loaded = loader.loadProject(file);
    // The previous handler is restored before the first check that can leave the test, so no
    // pointer to the local object remains.
    UserMessages::install(previous);
    ASSERT_TRUE(loaded) << loader.getLastError();
    const std::vector<std::string> lines = describe(loader.getProject());
    ProjectRegistry::remove(loader.getProject());
    // A selection that started inside the label ("Anna: words") starts after the marker.
    EXPECT_EQ((std::vector<std::string>{
                  "code A #FF8800 []", "code B #044B9B []",
                  "text T <\uF475\uF476words/\uF475\uF476more/\uF475\uF476again> []",
                  "timestamp T 0 1000", "timestamp T 8 5000", "timestamp T 15 9000",
                  "coding T A <words>", "coding T B <words>", "coding T B <more>",
                  "coding T A <again>", "person T Anna", "person T Ben"}),
              lines);
}

// Transcripts with written timestamps and turns of 1 to 12 characters: after the import with
// speakers and timestamps, every speaker marker opens a range of the person its label named.
TEST_F(RefiImportTest, SpeakersAfterWrittenTimestampsKeepTheirTurns) {
    // Short turns matter here: when notations and labels are replaced by single characters, a turn
    // of one letter becomes shorter than what was removed in front of it, and a position moved by
    // the wrong amount would fall into the neighbouring turn.
    struct Case {
        const char* transcript;
        std::vector<std::string> speakers; ///< the person at each marker, in text order
    };
    // The notations differ in what follows them: a blank, nothing, or a dash. The single case
    // without number signs, "00:03:19 B: Ja.", has the bare time in front of the label.
    const Case cases[] = {
        {"#00:00:12# B: x\n#00:02:40# C: z", {"B", "C"}},
        {"#00:00:12# B: xy\n#00:02:40# C: z\n#00:03:00# B: q", {"B", "C", "B"}},
        {"#00:00:01# I: Wie war das damals?\n#00:00:04# B: Mhm.\n"
         "#00:00:05# I: Und danach?\n#00:00:09# B: Danach zogen wir weg.",
         {"I", "B", "I", "B"}},
        {"#00:00:01# A: abcdef\n#00:00:02# B: abcdefghijkl\n#00:00:03# A: a", {"A", "B", "A"}},
        {"#00:00:01# A: abc\n#00:00:02# B: abcd\n#00:00:03# C: abcde\n#00:00:04# D: ab",
         {"A", "B", "C", "D"}},
        {"00:03:19 B: Ja.\n00:03:20 - I: Danke.", {"B", "I"}},
        {"#00:00:12#B: x\n#00:02:40#C: z", {"B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript);
        const fs::path file = writeArchive(
            dir / "turns.qdpx", {{"project.qde", project(source(""))}, {kT1, c.transcript}});
        YesToAll yes;
        UserMessages* previous = UserMessages::install(&yes);
        RefiProjectLoader::Options options;
        options.detectSpeakers = true;
        RefiProjectLoader loader(options);
        const bool loaded = loader.loadProject(file);
        UserMessages::install(previous);
        ASSERT_TRUE(loaded) << loader.getLastError();
        const auto text = DocumentRegistry::getAllTexts(loader.getProject()).at(0);
        std::vector<std::string> speakers;
        // Asks for the person at the position of each marker. A marker without a person is listed
        // as "(none)", so the comparison shows which one is missing instead of the test ending on
        // a null pointer.
        for (int marker : text->getPersonCharPositions()) {
            const auto person = PersonRegistry::getPerson(text.get(), marker);
            speakers.push_back(person ? str(person->getName()) : "(none)");
        }
        EXPECT_EQ(speakers, c.speakers) << str(text->getContent());
        // check returns a description of what is wrong with the layout, and an empty string when
        // there is nothing to report.
        EXPECT_EQ(SpeakerLayout::check(*text), "");
        // Without this check the test could pass although no timestamp had been converted.
        EXPECT_FALSE(text->getTimestamps().empty());
        ProjectRegistry::remove(loader.getProject());
    }
}

// A coding and a comment that start on a written timestamp start on its marker once the
// timestamps are made, and a selection ending with its turn ends there; the speakers stay as
// they were.
TEST_F(RefiImportTest, SelectionsStartingOnAWrittenTimestampKeepItsMarker) {
    // Written by hand because selection() makes codings, while a selection with a description
    // becomes a comment. It covers 16 to 32, the same range as the second coding.
    const std::string comment =
        "<PlainTextSelection guid=\"@s9\" startPosition=\"16\" endPosition=\"32\">"
        "<Description>on the second turn</Description></PlainTextSelection>";
    const std::string qde =
        project(source(selection(0, 15, "@c1") + selection(16, 32, "@c2") + comment));
    // "#00:00:12# B: x" is 0 to 15 and "#00:02:40# C: zz" is 16 to 32, with the line feed at 15
    // between them. Both selections thus cover a whole turn with its notation and label.
    const fs::path file = writeArchive(
        dir / "ts.qdpx", {{"project.qde", qde}, {kT1, "#00:00:12# B: x\n#00:02:40# C: zz"}});
    YesToAll yes;
    UserMessages* previous = UserMessages::install(&yes);
    RefiProjectLoader::Options options;
    options.detectSpeakers = true;
    RefiProjectLoader loader(options);
    const bool loaded = loader.loadProject(file);
    UserMessages::install(previous);
    ASSERT_TRUE(loaded) << loader.getLastError();
    const auto text = DocumentRegistry::getAllTexts(loader.getProject()).at(0);
    // Makes the markers visible: "@" for a timestamp, "$" for a speaker and "/" for a paragraph.
    // "@$x" therefore means that the range starts on the timestamp's marker and has the speaker's
    // marker inside it.
    const auto shown = [&text](const Range& r) {
        kastr part = text->getSubcontent(r);
        for (kachar& c : part)
            c = c == TS_CHAR ? u'@' : c == PERSON_CHAR ? u'$' : c == PAR_CHAR ? u'/' : c;
        return Converter::kastr2str(part);
    };
    std::vector<std::string> codings;
    for (const auto& coding : PassageRegistry::getCodings(text.get()))
        codings.push_back(shown(coding->getRange()));
    EXPECT_EQ((std::vector<std::string>{"@$x", "@$zz"}), codings);
    const auto comments = PassageRegistry::getComments(text.get());
    ASSERT_EQ(1u, comments.size());
    EXPECT_EQ("@$zz", shown(comments[0]->getRange()));
    std::vector<std::string> speakers;
    // The persons are used without a test for null, so every marker must have one here; the
    // expected list names both.
    for (int marker : text->getPersonCharPositions())
        speakers.push_back(str(PersonRegistry::getPerson(text.get(), marker)->getName()));
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), speakers);
    EXPECT_EQ(SpeakerLayout::check(*text), "");
    ProjectRegistry::remove(loader.getProject());
}

std::shared_ptr<Memo> memo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
    return importtest::addMemo(owner, content);
}

// Gives a text a speaker over a range. The person has to exist before the meta information that
// refers to it, and that in turn before the range that places it in the text. The last argument is
// a length, not an end.
void speaker(const std::shared_ptr<Project>& project, const std::shared_ptr<Text>& text,
             const kastr& name, int position, int length) {
    auto person = std::make_shared<Person>(name, text, project);
    PersonRegistry::insert(person, text, -1, false);
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(text, Range(position, length), info), false);
}

// Builds a project by hand, exports it, reads it again and compares the two descriptions. The
// contents are picked for what may get lost on the way: quotes and markup characters in names, an
// emoji before a coded range, a coded memo, and a coding across a paragraph sign.
TEST_F(RefiImportTest, RoundTripThroughTheExport) {
    const auto original = ProjectRegistry::create();
    auto root = original->getRootCode();
    auto feelings = CodeRegistry::create(root, u"Feelings", -1, false);
    feelings->setColour(std::string("#FF8000"));
    auto joy = CodeRegistry::create(feelings, u"Joy & <fun>", -1, false);
    auto work = CodeRegistry::create(root, u"Work", -1, false);
    memo(feelings, u"First memo");
    memo(feelings, u"Second\u2029memo");
    // In "Work memo coded" the range 10 with length 5 is the word "coded", so the coding lies in
    // the memo and not in a text.
    auto workMemo = memo(work, u"Work memo coded");
    PassageRegistry::insert(PassageRegistry::create(workMemo, Range(10, 5), joy), false);
    // The speaker's marker first, then a timestamp (a designator must open its paragraph).
    const kastr content = u"\uF476\uF475 Hello \U0001F600 world\u2029\uF476 Second part";
    auto text = importtest::addText(original, u"Interview \"one\"", content);
    // Position 1 is the timestamp's marker, right behind the speaker's marker at 0. 61000
    // milliseconds are one minute and one second.
    text->bulkInsertTimestamps({{1, Timestamp(61000)}});
    // The first turn takes 0 to 17 up to the paragraph sign, as the emoji counts as two. The
    // second starts with its marker at 18 and runs over 13 positions to the end of the text at 31.
    speaker(original, text, u"Anna", 0, 17);
    speaker(original, text, u"Ben", 18, 13);
    memo(text, u"About the interview");
    PassageRegistry::insert(PassageRegistry::create(text, Range(3, 5), joy), false);
    // Begins on the emoji at 9 and covers it, a blank and "world". Were the emoji counted as one
    // position on export or import, the end would be off by one.
    PassageRegistry::insert(PassageRegistry::create(text, Range(9, 8), work), false);
    PassageRegistry::insert(PassageRegistry::create(text, Range(20, 6), feelings), false);
    auto comment = PassageRegistry::create(text, Range(3, 5));
    memo(comment, u"A remark");
    PassageRegistry::insert(comment, false);
    auto other = importtest::addText(original, u"Other", u"Plain text\u2029two lines");
    // The range 6 with length 8 takes "text", the paragraph sign and "two", so one coding crosses
    // from the first paragraph into the second.
    PassageRegistry::insert(PassageRegistry::create(other, Range(6, 8), work), false);
    auto group = GroupRegistry::create(u"Group", original, -1, false);
    group->add(text);
    memo(group, u"About the group");
    // Adds an empty memo to a code and to a text. In the description it looks like no memo, so the
    // comparison does not depend on whether empty memos survive the export.
    for (const auto& owner : std::vector<std::shared_ptr<Memoable>>{joy, other})
        memo(owner, u"");

    const fs::path file = dir / "rich.qdpx";
    std::string error;
    ASSERT_TRUE(
        RefiExport::writeQdpxFile(original, file, RefiExport::docxWriter(DocxOptions()), &error))
        << error;
    // Described before the removal, since the lines are needed for the comparison at the end. The
    // original must be gone before the import, so that nothing of it can be mistaken for what was
    // read.
    const std::vector<std::string> before = describe(original);
    ProjectRegistry::remove(original);

    YesToAll yes;
    UserMessages* previous = UserMessages::install(&yes);
    RefiProjectLoader::Options options;
    options.detectSpeakers = true;
    RefiProjectLoader loader(options);
    const bool ok = loader.loadProject(file);
    UserMessages::install(previous);
    ASSERT_TRUE(ok) << loader.getLastError();
    EXPECT_TRUE(loader.getWarnings().empty());
    // The text holds one timestamp in one notation. A count of 0 would mean that the conversion
    // was not asked about, and a higher one that the question was repeated.
    EXPECT_EQ(1, yes.questions) << "one question for the file's one notation";
    EXPECT_EQ(before, describe(loader.getProject()));
    ProjectRegistry::remove(loader.getProject());
}

// --- The tool and a real export of another program ---------------------------------------------

std::string q(const fs::path& path) {
    // Encloses a path in single quotes for the shell. A path that itself has a single quote would
    // end the quoting early.
    return "'" + path.string() + "'";
}

// Runs the command line tool as a separate process and checks its exit codes: 0 for an import,
// also with warnings, 1 for a file that cannot be read, and 2 for an option it does not know. The
// tool has no one to ask, so its options take the place of the answers.
TEST_F(RefiImportTest, ToolImportsAndReportsWarnings) {
    const fs::path file =
        writeArchive(dir / "t.qdpx",
                     {{"project.qde", project(source(selection(0, 2, "@c1")))}, {kT1, "hi there"}});
    const fs::path out = dir / "t.kaproject";
    std::string output;
    EXPECT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(file) + " " +
                                     q(out) + " --speakers --timestamps 2>" + q(dir / "err"),
                                 &output));
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(0,
              importtest::run(std::string(KA_PROJTOOL) + " dump " + q(out) + " --quotes", &output));
    // The selection 0 to 2 of "hi there" is "hi". The dump quotes the coded words, so this checks
    // the whole way from the archive to the saved project.
    EXPECT_NE(std::string::npos, output.find("\"quote\": \"hi\"")) << output;

    // A source that cannot be read is a warning on standard error; the import goes on.
    const fs::path warned =
        writeArchive(dir / "w.qdpx", {{"project.qde", project(source(selection(0, 2, "@c1")))}});
    EXPECT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(warned) + " " +
                                 q(dir / "w.kaproject") + " 2>" + q(dir / "err")));
    // The whole of standard error is compared, which also shows that the missing source is
    // reported once.
    EXPECT_EQ("projtool: warning: Could not import text: T\n", katest::readFile(dir / "err"));

    // Files outside the archive are read only with --outside-sources.
    katest::writeFile(dir / "elsewhere.txt", "from elsewhere");
    const fs::path outside = writeArchive(
        dir / "o.qdpx",
        {{"project.qde",
          project("<Sources><TextSource guid=\"@t1\" name=\"T\" plainTextPath=\"absolute://" +
                  (dir / "elsewhere.txt").string() + "\"/></Sources>")}});
    // Both runs write the same output file, so the second has to replace what the first left
    // there. Without the option the project has no text, with it there is one.
    for (const bool agree : {false, true}) {
        ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(outside) + " " +
                                     q(dir / "o.kaproject") + (agree ? " --outside-sources" : "") +
                                     " 2>" + q(dir / "err")));
        EXPECT_EQ(agree ? "projtool: warning: A text was read from outside the project archive: " +
                              (dir / "elsewhere.txt").string() + "\n"
                        : "projtool: warning: Could not import text: T\n",
                  katest::readFile(dir / "err"));
        std::string dump;
        ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " dump " + q(dir / "o.kaproject"),
                                     &dump));
        EXPECT_EQ(agree, dump.find("\"texts\": 1,") != std::string::npos) << dump;
    }

    // A file that fails writes nothing.
    katest::writeFile(dir / "bad.qdpx", "not an archive");
    EXPECT_EQ(1, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(dir / "bad.qdpx") +
                                 " " + q(dir / "bad.kaproject") + " 2>/dev/null"));
    // A failed import must not leave an empty or partial project that could be opened later.
    EXPECT_FALSE(fs::exists(dir / "bad.kaproject"));
    EXPECT_EQ(2, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(file) + " " +
                                 q(out) + " --other 2>/dev/null"));
}

// The result of one run of the tool. The exit code stays at -1 when the process could not be
// started or was ended by a signal, so it equals none of the codes the tests expect.
struct Measured {
    int exit = -1;
    double peakMB = 0;     ///< the child's own peak resident set
    double cpuSeconds = 0; ///< its processor time, which a loaded machine does not stretch
    std::string err;
};

/// Runs projtool with the arguments and measures its peak resident set through wait4.
Measured runMeasured(const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> all{std::string(KA_PROJTOOL)};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of "all". They may be taken just after that vector is
    // complete, because adding an argument later could move the strings. execv needs the null
    // pointer at the end.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Measured m;
    const pid_t pid = ::fork();
    // The child sends its errors to the given file and its output to nowhere and then becomes the
    // tool. The code 127 is reached if execv returns, which it does on failure alone; _exit ends
    // the child without running the test program's own clean-up.
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas a total over all children would mix in
    // earlier runs. ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes.
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        m.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        // The time spent in the process itself and in the kernel on its behalf are added. Waiting
        // for a busy machine is in neither.
        m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    m.err = katest::readFile(errFile);
    return m;
}

// Lists files and folders below a folder. The iterator's order is unspecified, so the names are
// sorted to make two lists comparable.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// An archive of one text whose one note, of these bytes, the text names `uses` times; a
/// stored project document passes the inflation ratio's check however many uses repeat.
fs::path noteUsedOften(const fs::path& file, int uses, const std::string& note,
                       bool storedProject = false) {
    // The references stand in the text element and not in a selection, so every use makes a memo
    // of the text itself. All of them name the one note guid(2, 0).
    std::string refs;
    for (int i = 0; i < uses; ++i)
        refs += "<NoteRef targetGUID=\"" + guid(2, 0) + "\"/>";
    const std::string notes = "<Note guid=\"" + guid(2, 0) +
                              "\" name=\"n\" plainTextPath=\"internal://" + guid(2, 0) + ".txt\"/>";
    const std::string qde = projectWithNotes(refs, notes);
    // The document consists of the same reference over and over and would compress extremely well.
    // Stored without compression it passes the ratio check, and the load gets as far as counting
    // the uses.
    if (storedProject)
        return writeArchive(
            file,
            {{"sources/" + guid(0, 0) + ".txt", "text"}, {"sources/" + guid(2, 0) + ".txt", note}},
            "{\"name\":\"project.qde\",\"stored\":true,\"text\":" + jsonString(qde) + "}");
    return writeArchive(file, {{"project.qde", qde},
                               {"sources/" + guid(0, 0) + ".txt", "text"},
                               {"sources/" + guid(2, 0) + ".txt", note}});
}

/// An archive of `count` sources that have only a word-processing file each, a package of
/// about 2 MB whose main part inflates to 400 MB of empty paragraphs.
fs::path bigMainParts(const fs::path& file, int count) {
    const fs::path docx = file.string() + ".docx";
    // An empty paragraph is six bytes, so a block of 2^20 of them is 6 MiB and 63 blocks are 378
    // MiB, close to 400 million bytes. Writing block by block keeps the script's own memory small.
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('[Content_Types].xml', '<Types/>')\n"
        "    with z.open('word/document.xml', 'w', force_zip64=True) as f:\n"
        "        f.write(b'<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><w:body>')\n"
        "        block = b'<w:p/>' * (1 << 20)\n"
        "        for _ in range(63):\n"
        "            f.write(block)\n"
        "        f.write(b'</w:body></w:document>')\n";
    katest::writeFile(file.string() + ".py", script);
    EXPECT_EQ(0, importtest::run("/usr/bin/python3 " + q(file.string() + ".py") + " " + q(docx)));
    const std::string bytes = katest::readFile(docx);
    // The package and the script are removed again, because the caller lists the folder before and
    // after the import.
    fs::remove(docx);
    fs::remove(file.string() + ".py");
    std::string sources = std::string(kCodes) + "<Sources>";
    std::vector<std::pair<std::string, std::string>> entries;
    // The same bytes are stored once per source under different names, so four sources are four
    // packages that each have to be judged.
    for (int i = 0; i < count; ++i) {
        const std::string g = guid(3, i);
        sources += "<TextSource guid=\"" + g + "\" name=\"W" + std::to_string(i) +
                   "\" richTextPath=\"internal://" + g + ".docx\"/>";
        entries.emplace_back("sources/" + g + ".docx", bytes);
    }
    sources += "</Sources>";
    entries.insert(entries.begin(), {"project.qde", project(sources)});
    return writeBinaryArchive(file, entries);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow memory and its quarantine of freed blocks: projtool alone starts at
// about 200 MB there, and a refusal's peak grows by about half as much again.
constexpr double kHostilePeakAllowance = 2.5;
#elif defined(__SANITIZE_THREAD__)
// ThreadSanitizer keeps several shadow bytes for each byte the program touches, so the bound grows
// by this factor in such a build.
constexpr double kHostilePeakAllowance = 5.0;
#else
// In an ordinary build the bounds apply as written.
constexpr double kHostilePeakAllowance = 1.0;
#endif

TEST_F(RefiImportTest, HostileArchivesAreRefusedWithinTheirMemoryAndWriteNothing) {
    const std::string oneText = project(source(selection(0, 2, "@c1")));
    std::string manySources = std::string(kCodes) + "<Sources>";
    // The last group of a guid has twelve digits. Starting from 100000000000 gives that length
    // without any padding.
    for (int i = 0; i < 3000; ++i)
        manySources += "<TextSource guid=\"00000000-0000-4000-8000-" +
                       std::to_string(100000000000 + i) + "\" name=\"T" + std::to_string(i) +
                       "\" plainTextPath=\"internal://big.txt\"/>";
    manySources += "</Sources>";
    // Each source is a text of its own: 60 of one 1 MiB entry would take 300 MB in the project.
    std::string sixtySources = std::string(kCodes) + "<Sources>";
    for (int i = 0; i < 60; ++i)
        sixtySources += "<TextSource guid=\"00000000-0000-4000-8000-" +
                        std::to_string(100000000000 + i) + "\" name=\"T" + std::to_string(i) +
                        "\" plainTextPath=\"internal://big.txt\"/>";
    sixtySources += "</Sources>";
    // Repeats a word until the size is reached and cuts the result to exactly 1 MiB, or 1048576
    // bytes. The text has no line breaks, in contrast to the paragraphs below.
    std::string mebibyte;
    while (mebibyte.size() < (1u << 20))
        mebibyte += "word ";
    mebibyte.resize(1u << 20);
    // The same size made of "a" and a line feed, which gives 524288 paragraphs. It shows that
    // paragraphs are charged as well as characters: two uses are already refused.
    std::string paragraphs;
    while (paragraphs.size() < (1u << 20))
        paragraphs += "a\n";
    // write creates the archive at the path it is given and returns it, removing its helper files
    // itself. inflatedMB is roughly what the archive's entries hold when unpacked and sets the
    // memory bound below.
    struct Case {
        const char* label;
        std::function<fs::path(const fs::path&)> write;
        double inflatedMB;
        std::string error; ///< a part of the one line on standard error
    };
    // The lambdas capture by reference, so the long strings above are shared and not copied. Each
    // runs once, inside the loop, and the archives do not exist side by side.
    const Case cases[] = {
        {"a million entries behind an end record that says one",
         [&](const fs::path& f) {
             katest::writeFile(f.string() + ".json", R"({"count":1000000,"declare":1})");
             EXPECT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_ZIP_MAKER + "' " + q(f) + " " +
                                          q(f.string() + ".json")));
             fs::remove(f.string() + ".json");
             return f;
         },
         0, "too many entries"},
        {"3,000 sources naming one 1 MiB entry",
         [&](const fs::path& f) {
             return writeArchive(
                 f, {{"project.qde", project(manySources)}, {"sources/big.txt", mebibyte}});
         },
         1.5, "256 MiB once decoded"},
        {"60 sources naming one 1 MiB entry",
         [&](const fs::path& f) {
             return writeArchive(
                 f, {{"project.qde", project(sixtySources)}, {"sources/big.txt", mebibyte}});
         },
         1.5, "256 MiB once decoded"},
        {"a 1 MB bomb as a source's word-processing file",
         [&](const fs::path& f) {
             const std::string docx = "sources/" + expandGuids("@t1") + ".docx";
             return writeArchive(
                 f,
                 {{"project.qde",
                   project(source(selection(0, 2, "@c1"),
                                  "richTextPath=\"internal://" + expandGuids("@t1") + ".docx\""))}},
                 R"({"name":")" + docx + R"(","zeros":1073741824})");
         },
         1024, "larger than allowed"},
        // The project document is inflated on a worker while it is parsed: its failures are
        // the archive's, as when it was read whole.
        {"a bomb as the project document",
         [&](const fs::path& f) {
             return writeArchive(f, {}, R"({"name":"project.qde","zeros":104857600})");
         },
         0, "inflates too much"},
        {"a project document whose checksum is wrong",
         [&](const fs::path& f) {
             return writeArchive(f, {},
                                 "{\"name\":\"project.qde\",\"text\":" + jsonString(oneText) +
                                     ",\"bad_crc\":true}");
         },
         0, "is corrupt"},
        {"60 directory records on one 2 MB entry's data",
         [&](const fs::path& f) {
             std::string sources = std::string(kCodes) + "<Sources>";
             std::string names;
             for (int i = 0; i < 60; ++i) {
                 const std::string g = guid(1, i);
                 sources += "<TextSource guid=\"" + g + "\" name=\"T" + std::to_string(i) +
                            "\" plainTextPath=\"internal://" + g + ".txt\"/>";
                 names += std::string(names.empty() ? "" : ",") + "\"sources/" + g + ".txt\"";
             }
             sources += "</Sources>";
             std::string big = mebibyte + mebibyte;
             const std::string layout =
                 "{\"entries\":[{\"name\":\"project.qde\",\"text\":" +
                 jsonString(project(sources)) +
                 "},{\"name\":\"sources/big.txt\",\"text\":" + jsonString(big) +
                 "}],\"alias\":{\"of\":\"sources/big.txt\",\"names\":[" + names + "]}}";
             katest::writeFile(f.string() + ".json", layout);
             EXPECT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_ZIP_MAKER + "' " + q(f) + " " +
                                          q(f.string() + ".json")));
             fs::remove(f.string() + ".json");
             return f;
         },
         2, "entries overlap"},
        {"a million local records the directory does not list",
         [&](const fs::path& f) {
             const std::string layout =
                 "{\"entries\":[{\"name\":\"project.qde\",\"text\":" + jsonString(oneText) +
                 "}],\"unlisted\":1000000}";
             katest::writeFile(f.string() + ".json", layout);
             EXPECT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_ZIP_MAKER + "' " + q(f) + " " +
                                          q(f.string() + ".json")));
             fs::remove(f.string() + ".json");
             return f;
         },
         0, "does not list"},
        {"a 1 MiB note used 300 times",
         [&](const fs::path& f) { return noteUsedOften(f, 300, mebibyte); }, 1, "once decoded"},
        {"a 1 MiB note used 3,000 times",
         [&](const fs::path& f) { return noteUsedOften(f, 3000, mebibyte); }, 1, "once decoded"},
        // Each use costs the note's whole weight in the project: 42 uses are the most.
        {"a 1 MiB note used 43 times",
         [&](const fs::path& f) { return noteUsedOften(f, 43, mebibyte); }, 1, "once decoded"},
        // Each use is a memo of its own however short the note: a reference of a few dozen
        // bytes costs what the memo costs.
        {"a one-letter note used 110,000 times",
         [&](const fs::path& f) { return noteUsedOften(f, 110000, "x", true); }, 7, "once decoded"},
        {"a 1 MiB note of half a million paragraphs used twice",
         [&](const fs::path& f) { return noteUsedOften(f, 2, paragraphs); }, 1, "once decoded"},
        {"a word-processing source whose main part is 400 MB",
         [&](const fs::path& f) { return bigMainParts(f, 1); }, 2, "once decoded"},
        {"four of them", [&](const fs::path& f) { return bigMainParts(f, 4); }, 8, "once decoded"},
        {"two entries of one name",
         [&](const fs::path& f) {
             return writeArchive(f, {{"project.qde", oneText}, {kT1, "one"}, {kT1, "two"}});
         },
         0, "two entries named \"" + kT1 + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = dir / "hostile";
        fs::create_directories(folder);
        const fs::path file = c.write(folder / "h.qdpx");
        // Listed after the archive was written. The output would go into the same folder, so a
        // partial file would appear as a difference.
        const auto before = filesIn(folder);
        const Measured m = runMeasured(
            {"refi-import", file.string(), (folder / "h.kaproject").string()}, dir / "err");
        // The code 1 is the tool's orderly refusal. A crash gives -1 and a wrong argument 2, so
        // neither passes as a refusal.
        EXPECT_EQ(1, m.exit);
        EXPECT_NE(std::string::npos, m.err.find(c.error)) << m.err;
        EXPECT_EQ(1, std::count(m.err.begin(), m.err.end(), '\n')) << m.err;
        EXPECT_EQ(before, filesIn(folder)) << "nothing written on refusal";
        // The bound is four times the unpacked size but at least 300 MB. For 8 MB it stays at 300,
        // and for the 1024 MB case it is 4096. The sanitizer's factor is applied afterwards.
        EXPECT_LE(m.peakMB, std::max(4 * c.inflatedMB, 300.0) * kHostilePeakAllowance);
        std::printf("[ peak     ] %s: %.1f MB\n", c.label, m.peakMB);
        // Each case starts with an empty folder, and the disk space of the large archives is given
        // back at once.
        fs::remove_all(folder);
    }
}

// A note used as often as the budget allows is imported, every use with its memo, and stays
// within the bound of what an import may take.
TEST_F(RefiImportTest, ANoteUsedAsOftenAsTheBudgetAllowsIsImportedWithinTheBound) {
    // The same kind of 1 MiB note as in the refusals above, used 42 times where 43 are refused.
    // The pair fixes the border: a change in what a use is charged makes one of the two tests
    // fail.
    std::string mebibyte;
    while (mebibyte.size() < (1u << 20))
        mebibyte += "word ";
    mebibyte.resize(1u << 20);
    const fs::path folder = dir / "edge";
    fs::create_directories(folder);
    const fs::path file = noteUsedOften(folder / "edge.qdpx", 42, mebibyte);
    // Runs in a process of its own because the peak of the test program would include whatever
    // earlier tests had used.
    const Measured m = runMeasured(
        {"refi-import", file.string(), (folder / "edge.kaproject").string()}, dir / "err");
    EXPECT_EQ(0, m.exit) << m.err;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory and its quarantine of freed blocks about double what the
    // import itself holds.
    constexpr double kEdgeNoteAllowance = 2.5;
#elif defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's shadow of every byte the import touches takes about four times as much
    // again (1.1 GB seen for a 251 MB import); one that held twice as much still fails.
    constexpr double kEdgeNoteAllowance = 5.0;
#else
    // The measured import has to stay below 300 MB in an ordinary build.
    constexpr double kEdgeNoteAllowance = 1.0;
#endif
    EXPECT_LE(m.peakMB, 300.0 * kEdgeNoteAllowance);
    std::printf("[ peak     ] a 1 MiB note used 42 times: %.1f MB\n", m.peakMB);
    // The file is read a second time inside the test, now to count the memos. Each of the 42
    // references must have given one.
    RefiProjectLoader loader;
    ASSERT_TRUE(loader.loadProject(file)) << loader.getLastError();
    const auto texts = DocumentRegistry::getAllTexts(loader.getProject());
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(42u, texts[0]->getMemos(kPlainMemo).size());
    ProjectRegistry::remove(loader.getProject());
}

// Uses the tool as a whole, with the answer given by its option. Without it neither file outside
// the archive is read. With it the two text files are, while the table stays refused in both runs,
// so the option does not lift the check of the file type.
TEST_F(RefiImportTest, OutsideFilesOfAHostileArchiveAreReadOnlyWithTheYesAnswer) {
    const fs::path folder = dir / "mail";
    fs::create_directories(folder);
    fs::create_directories(dir / "elsewhere");
    katest::writeFile(folder / "bank.csv", "IBAN;amount");
    katest::writeFile(folder / "beside.txt", "beside the archive");
    katest::writeFile(dir / "elsewhere" / "notes.txt", "private notes");
    const std::string sources =
        "<Sources>"
        "<TextSource guid=\"@t1\" name=\"Csv\" plainTextPath=\"relative://bank.csv\"/>"
        "<TextSource guid=\"@t2\" name=\"Beside\" plainTextPath=\"relative://beside.txt\"/>"
        "<TextSource guid=\"@t3\" name=\"Elsewhere\" plainTextPath=\"absolute://" +
        (dir / "elsewhere" / "notes.txt").string() + "\"/></Sources>";
    const fs::path file = writeArchive(folder / "m.qdpx", {{"project.qde", project(sources)}});
    // The No run comes first. Both write the same project file, so a text found in the first dump
    // cannot be left over from the second run.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        std::vector<std::string> args{"refi-import", file.string(), (dir / "m.kaproject").string()};
        if (yes)
            args.push_back("--outside-sources");
        const Measured m = runMeasured(args, dir / "err");
        ASSERT_EQ(0, m.exit) << m.err;
        EXPECT_LE(m.peakMB, 300.0 * kHostilePeakAllowance);
        std::string dump;
        ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " dump " + q(dir / "m.kaproject"),
                                     &dump));
        EXPECT_EQ(yes, dump.find("\"title\": \"Beside\"") != std::string::npos) << dump;
        EXPECT_EQ(yes, dump.find("\"title\": \"Elsewhere\"") != std::string::npos) << dump;
        EXPECT_EQ(std::string::npos, dump.find("\"title\": \"Csv\""));
        EXPECT_NE(std::string::npos, m.err.find("Could not import text: Csv")) << m.err;
    }
}

fs::path findSample() {
    // Looks for the sample in the source folder and then in each folder above it. The root is its
    // own parent, which ends the loop. An empty path tells the caller that there is no sample and
    // that the test should be skipped.
    for (fs::path at = KA_SOURCE_ROOT; !at.empty(); at = at.parent_path()) {
        const fs::path candidate = at / "shared/data/refi-qda/sample-nvivo12-windows.qdpx";
        if (fs::exists(candidate))
            return candidate;
        if (at == at.parent_path())
            break;
    }
    return {};
}

// Writes two digits per byte. The loop variable is unsigned, because a negative char would be
// widened and print more than two digits.
std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", c);
        hex += buf;
    }
    return hex;
}

// The attacks on XML parsers through whole files of every kind the program opens from outside:
// a project (opened or merged), an exchange archive and a code book. Each is refused with one
// line, costs a few megabytes and a fraction of a second of processor time, and writes nothing.
TEST_F(RefiImportTest, EntityAndNestingAttacksInEveryFileKindAreRefusedAtOnce) {
    // Runs three kinds of document through four ways of opening a file. A valid file is made for
    // each kind, the declaration and the body are put into it, and the refusal is measured against
    // the same file without them.
    const std::string tool = std::string(KA_PROJTOOL);
    const fs::path generated = dir / "small.kaproject";
    ASSERT_EQ(0, importtest::run(tool + " generate " + q(generated) +
                                 " --texts 1 --words 50 --codes 3 --codings 3 > /dev/null"));
    ASSERT_EQ(0,
              importtest::run(tool + " refi-export " + q(generated) + " " + q(dir / "small.qdc")));
    // Puts the declaration after the XML declaration and the body right inside the root.
    const auto inject = [](std::string document, const std::string& root,
                           const std::string& doctype, const std::string& body) {
        // Searches for the opening tag of the root. If the name or the end of the tag is not found
        // the result is empty, and the run with the unchanged file below then fails and reveals
        // the wrong name.
        const std::size_t rootAt = document.find("<" + root);
        const std::size_t rootEnd = document.find('>', rootAt);
        if (rootAt == std::string::npos || rootEnd == std::string::npos)
            return std::string();
        // The body goes in first, since it lies further back: inserting the declaration first
        // would move rootEnd.
        document.insert(rootEnd + 1, body);
        document.insert(rootAt, doctype);
        return document;
    };
    const std::string kaproject = katest::readFile(generated);
    const std::string codebook = katest::readFile(dir / "small.qdc");
    const std::string qde = project(source(selection(0, 2, "@c1")));
    // args does two things, it writes the file into the folder and returns the arguments for the
    // tool. It has to be called again after the folder was emptied.
    struct Kind {
        const char* name;
        std::function<std::vector<std::string>(const std::string& doctype, const std::string& body,
                                               const fs::path& folder)>
            args; ///< writes the file and gives projtool's arguments
    };
    const Kind kinds[] = {
        {"project opened",
         [&](const std::string& doctype, const std::string& body, const fs::path& folder) {
             katest::writeFile(folder / "p.kaproject",
                               inject(kaproject, "ka:project", doctype, body));
             return std::vector<std::string>{"dump", (folder / "p.kaproject").string()};
         }},
        {"project merged",
         [&](const std::string& doctype, const std::string& body, const fs::path& folder) {
             // Merging needs a project to merge into. It gets an untouched copy, so the refusal
             // can come from the second file alone.
             fs::copy_file(generated, folder / "mine.kaproject");
             katest::writeFile(folder / "p.kaproject",
                               inject(kaproject, "ka:project", doctype, body));
             return std::vector<std::string>{"merge", (folder / "mine.kaproject").string(),
                                             (folder / "p.kaproject").string(),
                                             (folder / "out.kaproject").string()};
         }},
        {"exchange archive",
         [&](const std::string& doctype, const std::string& body, const fs::path& folder) {
             writeArchive(folder / "p.qdpx",
                          {{"project.qde", inject(qde, "Project", doctype, body)}, {kT1, "ab"}});
             return std::vector<std::string>{"refi-import", (folder / "p.qdpx").string(),
                                             (folder / "p.kaproject").string()};
         }},
        {"code book",
         [&](const std::string& doctype, const std::string& body, const fs::path& folder) {
             katest::writeFile(folder / "p.qdc", inject(codebook, "CodeBook", doctype, body));
             return std::vector<std::string>{"refi-import", (folder / "p.qdc").string(),
                                             (folder / "p.kaproject").string()};
         }},
    };
    // The entity holds 1 MiB and is used 999 times, which would be about 1 GB of text from a file
    // of little more than a megabyte.
    std::string entity = "<!DOCTYPE r [<!ENTITY big \"" + std::string(1u << 20, 'x') + "\">]>";
    std::string manyUses;
    for (int i = 0; i < 999; ++i)
        manyUses += "&big;";
    // lol0 has three characters and each level repeats the one below ten times, so lol9 would be
    // three thousand million characters long.
    std::string laughs = "<!DOCTYPE r [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    // A million nested elements without any entity. Code that calls itself once per level would
    // run out of stack here.
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<x>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</x>";
    const struct {
        const char* label;
        std::string doctype;
        std::string body;
    } attacks[] = {
        {"a large entity used many times", entity, manyUses},
        {"the billion laughs", laughs, "&lol9;"},
        {"a million levels", "", deep},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const fs::path folder = dir / "attack";
        fs::create_directories(folder);
        // The file as it is reads: the refusals come from the attacks.
        const Measured plain = runMeasured(kind.args("", "", folder), dir / "err");
        ASSERT_EQ(0, plain.exit) << plain.err;
        // The plain run may have written its output into the folder. It is emptied so that the
        // runs below start from the same state.
        fs::remove_all(folder);
        for (const auto& attack : attacks) {
            SCOPED_TRACE(attack.label);
            fs::create_directories(folder);
            const std::vector<std::string> args = kind.args(attack.doctype, attack.body, folder);
            // Taken after args has written its files, so the list holds the inputs and the
            // comparison finds whatever the tool adds.
            const auto before = filesIn(folder);
            const Measured m = runMeasured(args, dir / "err");
            EXPECT_EQ(1, m.exit) << m.err;
            EXPECT_EQ(1, std::count(m.err.begin(), m.err.end(), '\n')) << m.err;
            EXPECT_EQ(before, filesIn(folder)) << "nothing written on refusal";
            // The plain run shows what the tool needs anyway, and just the surplus is limited.
            // This also takes most of a sanitizer's fixed cost out of the figure.
            EXPECT_LT(m.peakMB - plain.peakMB, 50.0);
            // Expanding or walking any of these takes minutes; refusing them a small part of a
            // second, also under the sanitizers.
            EXPECT_LT(m.cpuSeconds, 5.0);
            std::printf("[ attack   ] %s, %s: %.1f MB above the plain file, %.2f s\n", kind.name,
                        attack.label, m.peakMB - plain.peakMB, m.cpuSeconds);
            fs::remove_all(folder);
        }
    }
}

// A generated project carries what the round trip must keep: styles, line breaks inside
// paragraphs, speakers after written timestamps, timestamps, codings, comments and memos.
TEST_F(RefiImportTest, OwnExportComesBackWhole) {
    // Four steps with the tool: generate, export, import, and a dump of both projects that a
    // script compares. The import needs both options, as speakers and timestamps are written into
    // the exported text and have to be recognised again.
    const std::string tool = std::string(KA_PROJTOOL);
    const fs::path original = dir / "g.kaproject";
    ASSERT_EQ(0, importtest::run(tool + " generate " + q(original) +
                                 " --texts 3 --codes 5 --codings 30 > /dev/null"));
    ASSERT_EQ(0, importtest::run(tool + " refi-export " + q(original) + " " + q(dir / "g.qdpx")));
    ASSERT_EQ(0, importtest::run(tool + " refi-import " + q(dir / "g.qdpx") + " " +
                                 q(dir / "back.kaproject") + " --speakers --timestamps 2>" +
                                 q(dir / "err")));
    // An empty error file means that the program's own export is read without a single warning.
    EXPECT_EQ("", katest::readFile(dir / "err"));
    ASSERT_EQ(0, importtest::run(tool + " dump " + q(original) + " > " + q(dir / "a.json")));
    ASSERT_EQ(0, importtest::run(tool + " dump " + q(dir / "back.kaproject") + " > " +
                                 q(dir / "b.json")));
    std::string output;
    EXPECT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_SOURCE_ROOT +
                                     "/tests/import/refi_roundtrip.py' " + q(dir / "a.json") + " " +
                                     q(dir / "b.json"),
                                 &output))
        << output;
    // The fixture does hold what is compared.
    const std::string dump = katest::readFile(dir / "a.json");
    // Makes sure the generated project has styled text, as a comparison of two projects without
    // any would prove nothing. The number of timestamps below follows from three texts of 25
    // paragraphs, 75 in all, less the one missing at an end: 74.
    EXPECT_NE(std::string::npos, dump.find("\"stylings\": [\n        \"1 ")) << "bold runs";
    // 25 paragraphs a text; the text that closes its paragraphs with timestamps has none after
    // its last one.
    EXPECT_NE(std::string::npos, dump.find("\"timestamps\": 74")) << "timestamps";
    EXPECT_NE(std::string::npos, dump.find("\"textComments\": 1")) << "a comment";
}

TEST_F(RefiImportTest, InvalidUtf8QuotesTheWordsOfADecodingWithReplacement) {
    // Ten groups of valid characters follow the invalid ones and keep the text mostly valid. A
    // text that is mostly invalid is read as Windows-1252 instead, as the next test shows.
    std::string valid;
    for (int i = 0; i < 10; ++i)
        valid += " \u00e4\u00f6\u00fc\u00df";
    // Under the rule of maximal subparts E2 82 and F0 9F 98 are one replacement each, because they
    // begin a valid sequence. C0 AF and 80 80 give two each, ED A0 80 three and F4 90 80 80 four.
    // The second case thus has 13 replacements, and a different count would shift the words quoted
    // behind them.
    const std::pair<const char*, std::string> cases[] = {
        {"one invalid byte",
         "Gr\u00fc\u00dfe aus K\u00f6ln \xff und sp\u00e4ter Caf\u00e9 na\u00efve Stra\u00dfe "
         "\U0001F600 Ende"},
        // Each kind of invalid sequence is one replacement per maximal invalid subpart.
        {"every kind", "\u00e9 \xe2\x82 \u00fc \xc0\xaf \u00f6 \xed\xa0\x80 \u00e4 \x80\x80 \u00df "
                       "\xf4\x90\x80\x80 \u00f1 \xf0\x9f\x98 end" +
                           valid},
        {"byte order mark", "\xef\xbb\xbf"
                            "abc \xff d\u00e9f gh\xc3"},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const fs::path file = dir / "invalid.qdpx";
        ASSERT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_SOURCE_ROOT +
                                     "/tests/import/make_refi_text.py' " + q(file) + " " +
                                     hexOf(bytes)));
        const fs::path out = dir / "invalid.kaproject";
        ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(file) + " " +
                                     q(out) + " 2>" + q(dir / "err")));
        // One line for the text, however many sequences in it were replaced.
        EXPECT_EQ("projtool: warning: Invalid characters in a text were replaced: T\n",
                  katest::readFile(dir / "err"));
        ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " dump " + q(out) + " --quotes > " +
                                     q(dir / "dump.json")));
        std::string output;
        // The script is given the archive and the dump and compares the quoted words with its own
        // decoding. Its exit code decides, and what it printed is shown on failure.
        EXPECT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_SOURCE_ROOT +
                                         "/tests/import/refi_quotes.py' " + q(file) + " " +
                                         q(dir / "dump.json"),
                                     &output))
            << output;
    }
}

// The bytes E9, EF and 80 are no valid UTF-8 in these places, and there is no valid multibyte
// sequence beside them. In Windows-1252 they are one character each, so "naïve" is 5 to 10 and the
// euro sign 11 to 12. No warning is given, as nothing had to be replaced.
TEST_F(RefiImportTest, MostlyInvalidUtf8IsReadAsWindows1252) {
    const std::string qde = project(source(selection(5, 10, "@c1") + selection(11, 12, "@c2")));
    const Result r = load(writeArchive(dir / "w.qdpx", {{"project.qde", qde}},
                                       "{\"name\":" + jsonString(kT1) + ",\"hex\":\"" +
                                           hexOf("Caf\xe9 na\xefve \x80") + "\"}"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::vector<std::string>{}, r.warnings);
    EXPECT_EQ((std::vector<std::string>{"code A #FF8800 []", "code B #044B9B []",
                                        "text T <Caf\u00e9 na\u00efve \u20ac> []",
                                        "coding T A <na\u00efve>", "coding T B <\u20ac>"}),
              r.lines);
}

// 600 letters are refused at a budget of 1000 and accepted at 1200, so the budget does not count
// the bytes of the file. Two per letter, the size of a UTF-16 unit, gives exactly 1200.
TEST_F(RefiImportTest, TextsBeyondTheDecodedBudgetAreRefused) {
    const std::string qde = project(source(selection(0, 2, "@c1")));
    const fs::path file =
        writeArchive(dir / "b.qdpx", {{"project.qde", qde}, {kT1, std::string(600, 'a')}});
    RefiProjectLoader::Options options;
    options.decodedTextBudget = 1000;
    const Result refused = load(file, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(std::string::npos, refused.error.find("once decoded")) << refused.error;
    options.decodedTextBudget = 1200;
    EXPECT_TRUE(load(file, options).ok);
    // The budget holds for text that no declared size announces (a text content).
    const std::string inline600 = project(source("<PlainTextContent>" + std::string(600, 'b') +
                                                     "</PlainTextContent>" + selection(0, 2, "@c1"),
                                                 ""));
    // The same 600 letters inside the document must be charged too. There is no archive entry
    // whose declared size could be checked beforehand.
    options.decodedTextBudget = 1000;
    EXPECT_FALSE(load(writeArchive(dir / "c.qdpx", {{"project.qde", inline600}}), options).ok);
}

// The notes' word-processing files are parsed on workers while later notes are read: a failure
// on either side, in the first run of notes or a later one, ends the import with its own words
// and leaves no project (and no worker waiting for notes that will not come).
TEST_F(RefiImportTest, AFailureAmongManyNotesEndsTheImport) {
    constexpr int kNotes = 700; // many runs of notes
    struct Case {
        const char* label;
        int broken;       ///< the note whose file fails
        bool badChecksum; ///< its word-processing file's checksum is wrong; else its plain text
                          ///< is past the budget
        const char* error;
    };
    const Case cases[] = {
        {"a word-processing file with a wrong checksum, first run", 3, true, "is corrupt"},
        {"a word-processing file with a wrong checksum, later run", 610, true, "is corrupt"},
        {"a plain text past the budget, first run", 5, false, "once decoded"},
        {"a plain text past the budget, later run", 650, false, "once decoded"},
    };
    // One small package serves all notes with a Word file, so it is built and converted once.
    const std::string docxHex = hexOf(smallDocx("note words"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string selections, notes, raw;
        for (int i = 0; i < kNotes; ++i) {
            selections += "<PlainTextSelection guid=\"" + guid(1, i) +
                          "\" startPosition=\"0\" endPosition=\"1\"><NoteRef targetGUID=\"" +
                          guid(2, i) + "\"/></PlainTextSelection>";
            // Exactly one note per case is the broken one. It either has a plain text of 60000
            // characters, which at two each is 120000 and over the budget, or the usual package
            // with a checksum that does not fit.
            const bool plain = i == c.broken && !c.badChecksum;
            notes += "<Note guid=\"" + guid(2, i) + "\" name=\"n" + std::to_string(i) + "\" " +
                     (plain ? "plainTextPath=\"internal://" + guid(2, i) + ".txt\""
                            : "richTextPath=\"internal://" + guid(2, i) + ".docx\"") +
                     "/>";
            if (plain)
                raw += ",{\"name\":\"sources/" + guid(2, i) + ".txt\",\"zeros\":60000}";
            else
                raw += ",{\"name\":\"sources/" + guid(2, i) + ".docx\",\"stored\":true,\"hex\":\"" +
                       docxHex + "\"" + (i == c.broken ? ",\"bad_crc\":true" : "") + "}";
        }
        // Each piece of raw starts with a comma. The first is cut off, since writeArchive puts its
        // own between the entries and the raw part.
        const fs::path file = writeArchive(dir / "notes.qdpx",
                                           {{"project.qde", projectWithNotes(selections, notes)},
                                            {"sources/" + guid(0, 0) + ".txt", "Text"}},
                                           raw.substr(1));
        RefiProjectLoader::Options options;
        options.decodedTextBudget = 100000; // the other notes take about 15,000 bytes
        // Returning at all is part of the test: a worker that still waited for notes would keep
        // the call from ending. load() also checks that no project is kept.
        const Result r = load(file, options);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(std::string::npos, r.error.find(c.error)) << r.error;
    }
}

// Imports a real archive with the tool, lets a script compare the coded words, and then loads it
// again in the test to count texts and codes. Without the sample the test is skipped and not
// failed.
TEST_F(RefiImportTest, SampleOfAnotherProgramImportsEveryCodingOnItsText) {
    const fs::path sample = findSample();
    if (sample.empty())
        GTEST_SKIP()
            << "shared/data/refi-qda/sample-nvivo12-windows.qdpx is not beside the checkout";
    const fs::path out = dir / "sample.kaproject";
    std::string output;
    ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " refi-import " + q(sample) + " " +
                                 q(out) + " 2>" + q(dir / "err")));
    EXPECT_EQ("", katest::readFile(dir / "err"));
    ASSERT_EQ(0, importtest::run(std::string(KA_PROJTOOL) + " dump " + q(out) + " --quotes > " +
                                 q(dir / "dump.json")));
    EXPECT_EQ(0, importtest::run("/usr/bin/python3 '" + KA_SOURCE_ROOT +
                                     "/tests/import/refi_quotes.py' " + q(sample) + " " +
                                     q(dir / "dump.json"),
                                 &output))
        << output;
    // The number belongs to the sample. Comparing it as well prevents a success in which the
    // script found few or no codings to compare.
    EXPECT_EQ("303 codings equal\n", output);

    RefiProjectLoader loader;
    ASSERT_TRUE(loader.loadProject(sample));
    const auto project = loader.getProject();
    EXPECT_EQ(2u, DocumentRegistry::getAllTexts(project).size());
    std::size_t codes = 0, described = 0;
    // A stack of codes still to visit. The order in which they are taken does not matter, since
    // they are just counted.
    std::vector<std::shared_ptr<Code>> pending = project->getRootCode()->getChildren();
    while (!pending.empty()) {
        auto code = pending.back();
        pending.pop_back();
        ++codes;
        // Counts the memos with text. The exact number is not fixed below, merely that some
        // descriptions were read.
        for (const auto& memo : code->getMemos(kPlainMemo))
            described += memo->getContent().empty() ? 0 : 1;
        for (const auto& c : code->getChildren())
            pending.push_back(c);
    }
    EXPECT_EQ(152u, codes);
    EXPECT_LT(0u, described);
    ProjectRegistry::remove(project);
}

// --- Mutations
// ------------------------------------------------------------------------------------

TEST_F(RefiImportTest, MutatedFilesNeverCrashAndRejectedOnesLeaveNoProject) {
    std::vector<std::pair<std::string, std::string>> seeds; // extension, bytes
    for (const FixtureCase& c : fixtureCases()) {
        std::vector<Entry> entries{{"project.qde", c.qde}};
        entries.insert(entries.end(), c.sources.begin(), c.sources.end());
        // The bytes are read straight away, so all seeds can be written under one file name.
        seeds.emplace_back(".qdpx", katest::readFile(writeArchive(dir / "seed.qdpx", entries)));
    }
    seeds.emplace_back(".qdc", codebook("urn:QDA-XML:codebook:1.0"));
    std::mt19937 random(20261217);
    int loaded = 0;
    for (int i = 0; i < 400; ++i) {
        // Copies the seed, so that the changes of one round do not reach the next. The generator
        // has a fixed start value, which makes a failing round repeatable.
        auto [extension, bytes] = seeds[random() % seeds.size()];
        const int changes = 1 + static_cast<int>(random() % 4);
        // The loop also ends when nothing is left, as the remainder by a size of zero below would
        // be undefined.
        for (int k = 0; k < changes && !bytes.empty(); ++k) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 8);
                break;
            default:
                // The piece to insert is copied by substr before the string changes, so it may
                // overlap the place where it goes.
                bytes.insert(at, bytes.substr(random() % bytes.size(), 1 + random() % 16));
            }
        }
        const fs::path file = dir / ("m" + extension);
        katest::writeFile(file, bytes);
        // load() itself checks that a refused file leaves no project and removes an accepted one.
        // A crash or a hang would end the test program here.
        loaded += load(file).ok ? 1 : 0;
    }
    // Some mutations hit only data that does not matter; most break the file.
    EXPECT_LT(0, loaded);
    // 400 is the number of rounds and has to follow the loop. Both bounds together demand at least
    // one accepted and one refused file.
    EXPECT_GT(400, loaded);
}

} // namespace
