// REFI-QDA export: the archive and the codebook, checked with the published schemas (xmllint),
// the archive tools (unzip, zipinfo) and a python3 reader of the selections' texts.
#include "export/QdcWriter.h"
#include "export/QdeWriter.h"
#include "export/RefiExport.h"
#include "export/RefiXml.h"
#include "export/docx/DocxOptions.h"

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
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "export/docx/AllTextsExporter.h"
#include "export/docx/DocxTextExporter.h"
#include "files/ZipEntryReader.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"
#include "utils/Timestamp.h"
#include "utils/WorkProgress.h"

#include "common/test_env.h"
#include "common/thread_count.h"
#include "common/wx_log_capture.h"
#include "ooxml_validate.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The DOCX copies as an export with the default options writes them.
RefiExport::DocxWriter docxCopies() {
    // Builds a new writer on each call. The recording and failing writers below wrap it, so they
    // can be called by several workers without sharing one writer object.
    return RefiExport::docxWriter(DocxOptions());
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Moves on by one character after a hit, so overlapping occurrences count separately: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Returns what the command writes to standard output; callers add 2>&1 where they want error
// messages too. The status is the raw value from pclose, in which exit code 1 appears as 256, so
// it is compared with 0 only.
std::string run(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer;
    size_t n;
    // Appends by length rather than as a C string, so output with NUL bytes is kept whole.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    // Waits for the command to end, so files it writes are complete when run returns.
    const int rc = ::pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return output;
}

// Single quotes keep a path with blanks, such as that of "My project.qdpx", one shell argument.
std::string q(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::shared_ptr<Text> refiExportAddText(const std::shared_ptr<Project>& project, const kastr& title,
                                        const kastr& content) {
    // Content and paragraph starts come from the same string, so they cannot disagree.
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    return text;
}

std::shared_ptr<Memo> refiExportAddMemo(const std::shared_ptr<Memoable>& owner,
                                        const kastr& content) {
    auto memo = DocumentRegistry::createMemo(owner, content, Document::computeParaStarts(content));
    owner->addMemo(memo);
    return memo;
}

std::shared_ptr<Coding> code(const std::shared_ptr<Document>& document, int start, int length,
                             const std::shared_ptr<Code>& c) {
    // Start and length count UTF-16 units of the document, not characters: an emoji takes two. The
    // range may include marker units, which the export replaces by longer text.
    auto coding = PassageRegistry::create(document, Range(start, length), c);
    PassageRegistry::insert(coding, false);
    return coding;
}

// A speaker marker at the position that belongs to the person.
void speak(const std::shared_ptr<Project>& project, const std::shared_ptr<Document>& document,
           const std::shared_ptr<Person>& person, int position, int length) {
    // Every call creates its own meta info for the person, and the range links the marker to it.
    // The exported text shows the person's name where the marker stands.
    auto speaker = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(document, Range(position, length), speaker), false);
}

// What one selection must look like after the export. The owner is the source's title or, for a
// memo, "note:" with the beginning of its exported text; the text is given with markers already
// written out.
struct Expected {
    std::string owner;
    std::string code; // empty: a comment
    std::string text;
};

// The fixture, with the text each selection must show in the exported sources.
struct RichFixture {
    std::vector<Expected> selections;
    std::string interviewTitle = "Interview <1> & \"more\"";
};

// Each coding or comment is followed by its entry in selections, so range and expected text have
// to be changed together. The two codings over one range are made first and then listed in the
// same order.
RichFixture refiExportBuildRichProject(const std::shared_ptr<Project>& project) {
    RichFixture fixture;
    auto root = project->getRootCode();
    auto feelings = CodeRegistry::create(root, u"Feelings", -1, false);
    feelings->setColour(std::string("#ff8000"));
    auto joy = CodeRegistry::create(feelings, u"Joy & <fun>", -1, false);
    // The name contains a BEL control, which a name cannot carry in XML; it is expected as a
    // blank, "Work bell".
    auto work = CodeRegistry::create(root, u"Work\abell", -1, false);
    // Two memos on one code, the second with a paragraph break: the codebook joins them into one
    // description.
    refiExportAddMemo(feelings, u"First memo");
    refiExportAddMemo(feelings, u"Second\u2029memo");

    // Timestamp marker at 0, an emoji, CR LF, a tab, a C0 control, a paragraph, a speaker.
    //            0         1          2         3         4
    //            0123456789 012345678901234567890123456789012345
    const kastr content = u"\uF475Hello \U0001F600 world\r\nline\tTab\x01"
                          u"ctl\u2029\uF476 Second part";
    auto interview =
        refiExportAddText(project, Converter::str2kastr(fixture.interviewTitle), content);
    // The notation is taken from Timestamp itself, so the expected text follows its format instead
    // of repeating it.
    interview->bulkInsertTimestamps({{0, Timestamp(61500)}});
    const std::string notation = Converter::kastr2str(Timestamp(61500).getKaString());
    // Evaluates to 30. The marker is followed by a blank at 31, "Second" from 32 to 37, a blank at
    // 38 and "part" from 39 to 42.
    const int marker = static_cast<int>(content.find(u'\uF476'));
    auto anna = std::make_shared<Person>(u"Änna", interview, project);
    PersonRegistry::insert(anna, interview, -1, false);
    // Eight units from 30 to 37: the marker, the blank and "Second".
    speak(project, interview, anna, marker, 8);
    const std::string title = fixture.interviewTitle;

    // Units 0 to 5. The marker is a single unit but stands for the whole notation, so the exported
    // selection is longer than the coding.
    code(interview, 0, 6, joy); // the notation and "Hello"
    fixture.selections.push_back({title, "Joy & <fun>", notation + "Hello"});
    // Two units of emoji, one blank and five letters make up the length of 8.
    code(interview, 7, 8, feelings); // the emoji (two units) and " world"
    fixture.selections.push_back({title, "Feelings", "😀 world"});
    // Units 10 to 19: five letters, CR, LF and three letters. The selection has nine characters
    // because CR LF shrinks to one line feed.
    code(interview, 10, 10, work); // "world", CR LF as one line feed, "lin"
    fixture.selections.push_back({title, "Work bell", "world\nlin"});
    // Units 20 to 29, ending with the paragraph separator, which turns into a line feed. The
    // control character stays in the text, unlike in a name.
    code(interview, 20, 10, work); // "e", tab, control, paragraph
    fixture.selections.push_back({title, "Work bell",
                                  "e\tTab\x01"
                                  "ctl\n"});
    // The name is written as "Änna: " and the blank after the marker remains, which gives the two
    // blanks in the expected text.
    code(interview, marker, 8, joy); // the speaker's name, then " Second"
    fixture.selections.push_back({title, "Joy & <fun>", "Änna:  Second"});
    code(interview, marker + 2, 6, feelings); // two codings over one range
    code(interview, marker + 2, 6, joy);
    fixture.selections.push_back({title, "Feelings", "Second"});
    fixture.selections.push_back({title, "Joy & <fun>", "Second"});

    auto comment = PassageRegistry::create(interview, Range(1, 5));
    refiExportAddMemo(comment, u"A remark");
    PassageRegistry::insert(comment, false);
    fixture.selections.push_back({title, "", "Hello"});
    // The only memo is empty, yet the comment still has to produce a selection.
    auto silent = PassageRegistry::create(interview, Range(marker + 9, 4));
    refiExportAddMemo(silent, u"");
    PassageRegistry::insert(silent, false);
    fixture.selections.push_back({title, "", "part"});
    PassageRegistry::insert(PassageRegistry::createAIComment(interview, Range(7, 2)), false);
    fixture.selections.push_back({title, "", "😀"});

    // A memo of the text with a coding inside it and a speaker of its own.
    auto memo = refiExportAddMemo(interview, u"Memo \uF476 coded words");
    // The speaker belongs to the memo itself, not to the interview, so memos need their own
    // replacement of markers.
    auto memoSpeaker = std::make_shared<Person>(u"Bo", memo, project);
    PersonRegistry::insert(memoSpeaker, memo, -1, false);
    speak(project, memo, memoSpeaker, 5, 7);
    // Units 5 to 11 of the memo: marker, blank and five letters.
    code(memo, 5, 7, work); // "Bo: " and " coded"
    fixture.selections.push_back({"note:Memo Bo:  ", "Work bell", "Bo:  coded"});

    // Outside the basic plane at the start, and a lone surrogate.
    kastr withLoneSurrogate = u"\U0001F680 go ";
    // Appended as a number because a string literal cannot hold a lone surrogate. It has no UTF-8
    // form, so the expected text is U+FFFD.
    withLoneSurrogate += char16_t(0xD800);
    withLoneSurrogate += u" on";
    auto second = refiExportAddText(project, u"Second \U0001F680", withLoneSurrogate);
    // The rocket occupies units 0 and 1 and a blank unit 2, so the word starts at 3.
    code(second, 3, 2, feelings);
    fixture.selections.push_back({"Second 🚀", "Feelings", "go"});
    code(second, 6, 1, work);
    fixture.selections.push_back({"Second 🚀", "Work bell", "\uFFFD"});

    // A code cut off from the tree: its coding is left out.
    auto lone = std::make_shared<Code>(u"Lone", project);
    // Registered but never given a parent, so it is not reachable from the root code. The archive
    // test expects exactly one left-out coding in the log because of the coding below.
    CodeRegistry::insert(lone);
    code(second, 0, 2, lone);

    auto group = GroupRegistry::create(u"Group & co", project, -1, false);
    group->add(interview);
    group->add(joy);
    // An empty memo ahead of a filled one: the filled one must not be lost behind it.
    refiExportAddMemo(group, u"");
    refiExportAddMemo(group, u"About the group");
    // A group that keeps no member in the archive, since codes are not written as members of a
    // set.
    auto codesOnly = GroupRegistry::create(u"Codes only", project, -1, false);
    codesOnly->add(work);
    return fixture;
}

std::string expectedJson(const std::vector<Expected>& selections) {
    // Escapes quotes, backslashes and bytes below 0x20. Bytes from 0x80 up are UTF-8 and pass
    // unchanged; reading them as unsigned char keeps them from counting as negative and so as
    // controls.
    auto quote = [](const std::string& s) {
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
    };
    std::string json = "[";
    for (const Expected& e : selections) {
        // Anything beyond the opening bracket means that an element has already been written and a
        // comma is due.
        if (json.size() > 1)
            json += ",";
        json += "{\"owner\":" + quote(e.owner) +
                ",\"code\":" + (e.code.empty() ? std::string("null") : quote(e.code)) +
                ",\"text\":" + quote(e.text) + "}";
    }
    return json + "]";
}

// Returns definitions and references in document order, so a guid that is also a target appears
// more than once.
std::vector<std::string> guidsOf(const std::string& xml) {
    static const std::regex guid("(?:guid|targetGUID)=\"([^\"]*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), guid); it != std::sregex_iterator();
         ++it)
        out.push_back((*it)[1]);
    return out;
}

// The bytes with every guid (either case, braces kept) replaced by its number of first
// appearance in `seen`, and every ISO 8601 time by one placeholder: what two exports of one
// project may differ in.
std::string normalised(const std::string& bytes, std::map<std::string, int>& seen) {
    // Scanned by hand: the library's regular expressions recurse per character and overflow the
    // stack on entries of megabytes.
    auto matches = [&](std::size_t at, const char* pattern) {
        // Returns the length of the pattern when it matches at the position, else 0, so the result
        // serves both as condition and as step. In a pattern h is a hexadecimal digit, d a decimal
        // digit, and other characters stand for themselves.
        std::size_t n = 0;
        for (; pattern[n] != '\0'; ++n) {
            // Ends the comparison at the end of the bytes, so a guid cut short there is no match.
            if (at + n >= bytes.size())
                return std::size_t{0};
            const auto c = static_cast<unsigned char>(bytes[at + n]);
            const bool ok = pattern[n] == 'h'   ? std::isxdigit(c) != 0
                            : pattern[n] == 'd' ? std::isdigit(c) != 0
                                                : c == static_cast<unsigned char>(pattern[n]);
            if (!ok)
                return std::size_t{0};
        }
        return n;
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::size_t n = matches(at, "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh")) {
            // Lower case is used for the lookup only, so the same guid in capitals, as in a font
            // key, gets the same number.
            std::string lower = bytes.substr(at, n);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // An already known guid keeps its number, as emplace does not overwrite. A new one
            // gets the size of the map before the insertion: 0, then 1, and so on.
            const auto [entry, added] = seen.emplace(lower, static_cast<int>(seen.size()));
            out += "<guid " + std::to_string(entry->second) + ">";
            at += n;
        } else if (const std::size_t t = matches(at, "dddd-dd-ddTdd:dd:dd")) {
            out += "<time>";
            at += t;
            // Fraction and zone are optional because whole seconds are written without a fraction:
            // 12:00:00Z and 12:00:00.250000Z must both collapse to the same placeholder.
            while (at < bytes.size() &&
                   (bytes[at] == '.' || std::isdigit(static_cast<unsigned char>(bytes[at]))))
                ++at;
            if (at < bytes.size() && bytes[at] == 'Z')
                ++at;
        } else {
            out += bytes[at++];
        }
    }
    return out;
}

// The entries of an archive, names and contents normalised, ordered by their names (whose
// guids are numbered in the order of project.qde); a DOCX copy becomes its own parts (each font
// without its obfuscated first 32 bytes).
std::vector<std::pair<std::string, std::string>> normalisedEntries(const std::string& archive) {
    ZipEntryReader reader = ZipEntryReader::fromBytes(archive);
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, std::string>> entries;
    // The result is dropped; only the numbering counts. It has to come before the loop, since the
    // archive lists its entries by their random names and would number the guids differently in
    // each export.
    normalised(reader.read("project.qde", true), seen); // numbers the guids in document order
    for (const std::string& name : reader.names()) {
        if (name.back() == '/')
            continue;
        std::string bytes = reader.read(name, name == "project.qde");
        // Turns the random guid in the name into its number, so entries of two archives can be
        // matched by name.
        const std::string entry = normalised(name, seen);
        // The length test guards the subtraction, which would wrap around for names shorter than
        // the extension.
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".docx") != 0) {
            entries.emplace_back(entry, normalised(bytes, seen));
            continue;
        }
        ZipEntryReader package = ZipEntryReader::fromBytes(std::move(bytes));
        std::map<std::string, int> keys = seen; // the package's own font keys numbered apart
        for (const std::string& part : package.names()) {
            std::string content = package.read(part);
            // The first 32 bytes depend on a font key that is new in each export. The remaining
            // bytes must be equal, so only these are removed.
            if (part.rfind("word/fonts/", 0) == 0 && content.size() > 32)
                content.erase(0, 32);
            entries.emplace_back(entry + ":" + part, normalised(content, keys));
        }
    }
    // Needed because the archive's own order follows the random guids and differs between two
    // exports.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Both print helpers create a writer for each call. This is required for the project document,
// because a QdeWriter can print only once, and it means that two calls return different guids.
class RefiExportTest : public ::testing::Test {
protected:
    void SetUp() override { project = ProjectRegistry::create(); }
    void TearDown() override { ProjectRegistry::remove(project); }

    std::string qde(const std::string& name = "p") {
        QdeWriter writer(project);
        return writer.print(name);
    }
    std::string qdc() {
        QdcWriter writer(project);
        return KaProjectWriter::printDocument(writer.getDocument());
    }

    std::shared_ptr<Project> project;
};

TEST_F(RefiExportTest, RichArchiveIsValidReadableAndPositionsMatch) {
    const RichFixture fixture = refiExportBuildRichProject(project);
    katest::TempDir dir;
    // The blank tests the quoting, and the name without its extension has to appear as the
    // project's name in project.qde.
    const fs::path archive = dir / "My project.qdpx";
    katest::WxLogCapture log;
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdpxFile(project, archive, docxCopies(), &error)) << error;
    // The coding of the detached code Lone is the one left out; all group members are codes in the
    // tree or texts of the project.
    EXPECT_EQ(log.count("left out 1 codings of codes outside the code tree and 0 group members"),
              1);

    // Entry order, integrity and compression.
    int status = 0;
    const std::string listing = run("unzip -Z1 " + q(archive), &status);
    ASSERT_EQ(status, 0) << listing;
    std::vector<std::string> entries;
    // Takes every piece that ends in a newline; the empty rest after the last one is not added.
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
         start = end + 1)
        entries.push_back(listing.substr(start, end - start));
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[0], "project.qde");
    EXPECT_EQ(entries[1], "sources/");
    // The ZIP writer's directory lists the names in order: each source's ".docx" copy, then its
    // ".txt" copy.
    for (size_t i = 2; i + 1 < entries.size(); i += 2) {
        // Entries from 2 on come in pairs, so the step is 2, and the name of the text copy is
        // derived from that of the DOCX copy.
        EXPECT_TRUE(std::regex_match(entries[i], std::regex("sources/[0-9a-f-]{36}\\.docx")))
            << entries[i];
        EXPECT_EQ(entries[i + 1], entries[i].substr(0, entries[i].size() - 5) + ".txt");
    }
    // Six documents with two copies each, plus project.qde and the folder entry: 14 names.
    EXPECT_EQ(entries.size(), 2u + 2u * (2u + 4u)) << "two texts and four notes";
    std::set<std::string> names;
    // Has to run before the steps below, which put an extracted folder and other files into the
    // same directory.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"My project.qdpx"}) << "no temporary file beside it";
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 the archive must have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(archive).permissions() & fs::perms::all), 0666 & ~mask)
        << "a new archive gets the permissions of a new file";
    const std::string test = run("unzip -t " + q(archive) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << test;
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    const std::string info = run("zipinfo -v " + q(archive) + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(info.find("compression method:                             deflated"),
              std::string::npos)
        << info;

    // The schemas, and the texts at the selections' positions.
    const fs::path out = dir / "out";
    // With -q a successful extraction prints nothing, so any output is a failure.
    ASSERT_EQ(run("unzip -q " + q(archive) + " -d " + q(out) + " 2>&1", &status), "");
    ASSERT_EQ(status, 0);
    const std::string lint = run("xmllint --noout --schema '" + KA_SCHEMA_DIR +
                                     "/refi-qda/Project.xsd' " + q(out / "project.qde") + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << lint;
    // Hands the expected selections to the Python script, which compares them with the extracted
    // sources.
    katest::writeFile(dir / "expected.json", expectedJson(fixture.selections));
    const std::string check = run("python3 '" + KA_TEST_SOURCE_DIR + "/refi_check.py' " + q(out) +
                                      " " + q(dir / "expected.json") + " 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << check;
    // The DOCX copies: named by "richTextPath", stored, read by python-docx with the text of
    // the ".txt" copies.
    const std::string docx = run("/usr/bin/python3 '" + KA_TEST_SOURCE_DIR +
                                     "/refi_docx_check.py' " + q(archive) + " " + q(out) + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << docx;
    // Six copies, one for each of the two texts and four notes. The count shows that the script
    // did not pass by checking nothing.
    EXPECT_NE(docx.find("checked 6\n"), std::string::npos) << docx;
    // Each DOCX copy has its fonts as the font files after de-obfuscation, and python-docx
    // reads the paragraphs a DOCX of the same document exported alone has.
    const std::string checker = "/usr/bin/python3 '" + KA_TEST_SOURCE_DIR + "/docx/docx_check.py' ";
    // Multisets, because the copies are named by random guids and can be compared only by content;
    // two documents with equal paragraphs still count twice.
    std::multiset<std::string> copies, alone;
    for (const std::string& entry : entries) {
        if (entry.size() < 5 || entry.compare(entry.size() - 5, 5, ".docx") != 0)
            continue;
        const std::string fixed = run(checker + "fixed " + q(out / entry) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << entry << ": " << fixed;
        copies.insert(run(checker + "paragraphs " + q(out / entry) + " 2>&1"));
    }
    // This writer makes guids of its own, which differ from those in the archive. They serve only
    // as distinct file names for the documents exported alone.
    QdeWriter documents(project, true);
    fs::create_directory(dir / "alone");
    for (const auto& [document, guid] : documents.getDocumentUuidMap()) {
        DocxTextExporter exporter;
        // The copies in the archive are written without the media time offset, so the separate
        // export has to do the same to give equal paragraphs.
        exporter.setUseTimeOffset(false);
        const fs::path file = dir / "alone" / (guid + ".docx");
        katest::writeFile(file, exporter.exportToPackage(document));
        alone.insert(run(checker + "paragraphs " + q(file) + " 2>&1"));
    }
    EXPECT_EQ(copies.size(), 6u);
    EXPECT_EQ(copies, alone);

    const std::string document = katest::readFile(out / "project.qde");
    EXPECT_NE(document.find("origin=\"kat 2026.2.0\" name=\"My project\""), std::string::npos);
    EXPECT_NE(document.find("name=\"Interview &lt;1&gt; &amp; &quot;more&quot;\""),
              std::string::npos);
    EXPECT_NE(document.find("name=\"Work bell\""), std::string::npos) << "a C0 control in a name";
    EXPECT_EQ(countOf(document, "richTextPath=\"internal://"), 6);
    EXPECT_EQ(document.find("targetGUID=\"\""), std::string::npos);
    EXPECT_NE(document.find("color=\"#FF8000\""), std::string::npos);
    static const std::regex date("DateTime=\"([^\"]*)\"");
    // Counted so that a changed attribute name, which would leave the loop without matches, fails
    // below.
    int dates = 0;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), date);
         it != std::sregex_iterator(); ++it, ++dates)
        EXPECT_TRUE(std::regex_match(
            (*it)[1].str(), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?Z")))
            << (*it)[1];
    EXPECT_GT(dates, 10);
    // Index 0 is project.qde, 1 the folder, 2 the first DOCX copy and 3 its text copy.
    const std::string txt = katest::readFile(out / entries[3]); // the first ".txt" copy
    EXPECT_EQ(txt.find("\r"), std::string::npos);
    // The text copy must not start with a byte-order mark, which would shift every position by
    // one.
    EXPECT_NE(txt.rfind("\xEF\xBB\xBF", 0), 0u);
}

// The DOCX copies of the sources and notes validate against the WordprocessingML schemas.
TEST_F(RefiExportTest, DocxCopiesAreSchemaValid) {
    KA_SKIP_WITHOUT_OOXML_VALIDATOR();
    refiExportBuildRichProject(project);
    katest::TempDir dir;
    const fs::path archive = dir / "p.qdpx";
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdpxFile(project, archive, docxCopies(), &error)) << error;
    int status = 0;
    run("unzip -q " + q(archive) + " -d " + q(dir / "out") + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    // Makes sure that the loop has validated something, even if the folder or extension changes.
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(dir / "out" / "sources")) {
        if (entry.path().extension() != ".docx")
            continue;
        ++copies;
        const auto check = katest::ooxmlValidate(entry.path());
        EXPECT_EQ(check.status, 0) << entry.path().filename() << "\n" << check.output;
    }
    EXPECT_GT(copies, 0);
}

// Every entry inflates to exactly the bytes that were written into it, one worker or many, and
// two exports differ only in guids and times. A large text makes project.qde and its ".txt"
// copy run over several compression chunks.
TEST_F(RefiExportTest, EntriesInflateToTheWrittenBytesWithOneWorkerOrMany) {
    const RichFixture fixture = refiExportBuildRichProject(project);
    kastr words;
    // The changing numbers, 0, 7919, 15838 and on to 2944 for i = 13, keep the text from being one
    // short repeated pattern that would compress to almost nothing.
    for (int i = 0; words.size() < 800'000; ++i)
        words += Converter::str2kastr("word " + std::to_string(i * 7919L % 100003) + " ");
    auto large = refiExportAddText(project, u"Large", words);
    // Feelings, the first child of the root in the fixture.
    auto feelings = project->getRootCode()->getChildren().front();
    // One coding every 60 units gives more than 13,000 selections, which brings project.qde to its
    // size of several chunks.
    for (int at = 0; at + 10 < static_cast<int>(words.size()); at += 60)
        code(large, at, 10, feelings);

    std::mutex mutex;
    std::multiset<std::string> written;
    // Keeps a copy of each package as it was handed to the export. The package is built outside
    // the lock, so workers still run at the same time; only the insertion is serialised.
    const RefiExport::DocxWriter recording = [&](const std::shared_ptr<Document>& document) {
        std::string package = docxCopies()(document);
        std::lock_guard lock(mutex);
        written.insert(package);
        return package;
    };
    std::vector<std::vector<std::pair<std::string, std::string>>> runs;
    for (unsigned workers : {1u, 5u}) {
        // Each run writes its packages with new font keys, so those of the previous run must not
        // be compared.
        written.clear();
        const std::string archive = RefiExport::buildQdpx(project, "p", recording, workers);
        ZipEntryReader reader = ZipEntryReader::fromBytes(archive);
        std::multiset<std::string> copies;
        for (const std::string& name : reader.names())
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0) {
                copies.insert(reader.read(name));
                // The package's own compressed parts are stored in the entry's stream, its
                // other bytes deflated: the entry stays deflated and smaller than the package.
                const ZipPackedEntry packed = reader.readPacked(name);
                // Method 8 is deflate in the ZIP format.
                EXPECT_EQ(packed.method, 8) << name;
                EXPECT_LT(packed.data.size(), packed.size) << name;
            }
        // The six documents of the fixture and the large text.
        EXPECT_EQ(copies.size(), 7u) << workers << " workers";
        EXPECT_TRUE(copies == written) << workers << " workers: the DOCX copies as written";
        EXPECT_GT(reader.read("project.qde", true).size(), 2u << 20) << "three chunks or more";
        runs.push_back(normalisedEntries(archive));
    }
    ASSERT_EQ(runs.size(), 2u);
    // Without opening the packages there would be 15 entries: project.qde and seven pairs. The
    // bound shows that the comparison below also covers the parts inside the copies.
    EXPECT_GT(runs[0].size(), 7u * 15u);
    // The first entry that differs, for the failure message.
    auto firstDifference = [&](const auto& a, const auto& b) {
        // Compares pairs of name and content. If one list is merely longer, the loop finds nothing
        // and the message gives both counts instead.
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                std::size_t at = 0;
                // Stops at the shorter content, so the substr calls below stay within both
                // strings.
                while (at < std::min(a[i].second.size(), b[i].second.size()) &&
                       a[i].second[at] == b[i].second[at])
                    ++at;
                return a[i].first + " / " + b[i].first + " at byte " + std::to_string(at) + ": " +
                       a[i].second.substr(at, 60) + " / " + b[i].second.substr(at, 60);
            }
        return std::to_string(a.size()) + " entries against " + std::to_string(b.size());
    };
    EXPECT_TRUE(runs[0] == runs[1]) << "one worker and five: " << firstDifference(runs[0], runs[1]);
    // Searches by content, because the name is a guid. The words contain neither a guid nor a
    // time, so normalising has left them unchanged.
    const auto txt = std::find_if(runs[0].begin(), runs[0].end(), [&](const auto& entry) {
        return entry.second == Converter::kastr2str(words);
    });
    EXPECT_NE(txt, runs[0].end()) << "the large text's copy";
    (void)fixture;
}

// Many sources, more than one job's worth for each worker, each with its own text: every
// source's ".txt" copy has its own ".docx" copy beside it (the same name, the same text), none
// is lost or doubled, with one worker and with several.
TEST_F(RefiExportTest, SourcesSpreadOverManyJobsKeepTheirPairs) {
    constexpr int SOURCES = 45;
    std::set<std::string> expected;
    for (int i = 0; i < SOURCES; ++i) {
        // The words after the number keep one content from being part of another: "Source number 1
        // speaks." does not occur in "Source number 11 speaks."
        const std::string content = "Source number " + std::to_string(i) + " speaks.";
        refiExportAddText(project, Converter::str2kastr("S" + std::to_string(i)),
                          Converter::str2kastr(content));
        expected.insert(content);
    }
    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        ZipEntryReader reader =
            ZipEntryReader::fromBytes(RefiExport::buildQdpx(project, "p", docxCopies(), workers));
        std::vector<std::string> names = reader.names();
        // 91 names for 45 sources. Together with the 45 different texts found below this excludes
        // both a lost and a doubled pair.
        ASSERT_EQ(names.size(), 1u + 2u * SOURCES) << "project.qde and the copies";
        EXPECT_EQ(names[0], "project.qde");
        std::set<std::string> texts;
        for (const std::string& name : names) {
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
                continue;
            const std::string docx = name.substr(0, name.size() - 4) + ".docx";
            ASSERT_TRUE(reader.contains(docx)) << name;
            const std::string text = reader.read(name);
            // Opens the copy as a package of its own and reads its main part. The sentence has no
            // characters that XML escapes, so it can be searched for as it is.
            const std::string document =
                ZipEntryReader::fromBytes(reader.read(docx)).read("word/document.xml");
            EXPECT_NE(document.find(text), std::string::npos) << docx;
            texts.insert(text);
        }
        EXPECT_EQ(texts, expected);
    }
}

// The document handed on in pieces is the document printed whole: every piece but the last
// holds at least the size asked for, and the sources' guids are known before it is written.
TEST_F(RefiExportTest, DocumentInPiecesIsTheDocumentPrintedWhole) {
    refiExportBuildRichProject(project);
    QdeWriter whole(project, true);
    const std::string printed = whole.print("p");
    for (std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{4096}}) {
        SCOPED_TRACE(size);
        QdeWriter writer(project, true);
        std::vector<std::string> guids;
        // Collected before writing; the check at the end shows that the document uses these same
        // guids, on which the names of the source files depend.
        for (const auto& [document, guid] : writer.getDocumentUuidMap())
            guids.push_back(guid);
        std::vector<std::string> pieces;
        writer.write(
            "p", [&](std::string&& piece) { pieces.push_back(std::move(piece)); }, size);
        ASSERT_FALSE(pieces.empty());
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Only the last piece may be smaller, as it takes whatever remains.
            if (i + 1 < pieces.size()) {
                EXPECT_GE(pieces[i].size(), size) << "piece " << i;
            }
            joined += pieces[i];
        }
        if (size > 1) {
            EXPECT_GT(pieces.size(), 1u);
        }
        // The two writers have different guids, so each text needs a numbering of its own; equal
        // documents then number them alike.
        std::map<std::string, int> seen, seenPrinted;
        EXPECT_EQ(normalised(joined, seen), normalised(printed, seenPrinted));
        for (const std::string& guid : guids)
            EXPECT_NE(joined.find("guid=\"" + guid + "\""), std::string::npos) << guid;
        // The writer is spent after write as well, not only after an earlier print.
        EXPECT_THROW(writer.print("p"), std::logic_error) << "once per writer";
    }
}

// Packages that differ from what the DOCX writer writes (a font byte changed past the obfuscated
// ones, cut short, foreign bytes) are compressed as they are: only bytes that match a shared
// part exactly are taken from the pieces compressed once.
TEST_F(RefiExportTest, DocxCopiesThatDifferFromTheSharedBytesInflateToTheirOwnBytes) {
    refiExportBuildRichProject(project);
    std::mutex mutex;
    std::multiset<std::string> written;
    // Atomic because three workers call the writer. With six documents the counter runs from 0 to
    // 5, so each of the four cases occurs at least once, whichever worker comes first.
    std::atomic<int> calls = 0;
    const RefiExport::DocxWriter altering = [&](const std::shared_ptr<Document>& document) {
        std::string package = docxCopies()(document);
        switch (calls++ % 4) {
        case 0: // inside the last font, past its first 32 bytes
            package[package.size() - 20000] ^= 0x5a;
            break;
        // Cuts off the end of the package, where a ZIP file has its directory, so the bytes can no
        // longer be read as an archive.
        case 1:
            package.resize(package.size() * 2 / 3);
            break;
        case 2:
            package = "not a package at all";
            break;
        default: // as written
            break;
        }
        // Records the package after the change, since the altered bytes are what the archive must
        // return.
        std::lock_guard lock(mutex);
        written.insert(package);
        return package;
    };
    ZipEntryReader reader =
        ZipEntryReader::fromBytes(RefiExport::buildQdpx(project, "p", altering, 3));
    std::multiset<std::string> copies;
    for (const std::string& name : reader.names())
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0)
            copies.insert(reader.read(name));
    EXPECT_EQ(copies.size(), 6u);
    // Compared as multisets, because the order in which workers finish does not match the order in
    // the archive.
    EXPECT_TRUE(copies == written);
}

TEST_F(RefiExportTest, CodebookIsValidWithJoinedMemos) {
    refiExportBuildRichProject(project);
    katest::TempDir dir;
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdcFile(project, dir / "codes.qdc", &error)) << error;
    int status = 0;
    const std::string lint = run("xmllint --noout --schema '" + KA_SCHEMA_DIR +
                                     "/refi-qda/Codebook.xsd' " + q(dir / "codes.qdc") + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << lint;
    const std::string text = katest::readFile(dir / "codes.qdc");
    EXPECT_NE(text.find("<Code name=\"Feelings\" color=\"#FF8000\" guid=\""), std::string::npos)
        << text;
    // An empty line separates the two memos, and the paragraph break inside the second becomes a
    // single line end. The file has CR LF line ends, whereas the printed string in the edge cases
    // below has LF.
    EXPECT_NE(text.find("<Description>First memo\r\n\r\nSecond\r\nmemo</Description>"),
              std::string::npos)
        << text;
}

TEST_F(RefiExportTest, GuidsAreFreshVersionFourAndDatesFollowTheStandard) {
    refiExportBuildRichProject(project);
    const std::string first = qde();
    // Printed from the same unchanged project, so equal guids could come only from stored or
    // derived values.
    const std::string second = qde();
    const auto a = guidsOf(first);
    const auto b = guidsOf(second);
    ASSERT_FALSE(a.empty());
    // Version 4 shows as the digit 4 at the start of the third group, and the variant as 8, 9, a
    // or b at the start of the fourth.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (const auto& guid : a)
        EXPECT_TRUE(std::regex_match(guid, v4)) << guid;
    const std::set<std::string> before(a.begin(), a.end());
    for (const auto& guid : b)
        EXPECT_EQ(before.count(guid), 0u) << guid;

    // Microseconds since 1970. The integer division cuts the time of day off 1,700,000,000
    // seconds, which leaves midnight of 14 November 2023, and twelve hours are added.
    const std::int64_t noon = 1'700'000'000LL / 86400 * 86400 * 1'000'000 + 12LL * 3600'000'000;
    EXPECT_EQ(RefiXml::refiDateTime(noon), "2023-11-14T12:00:00Z");
    // A fraction always has six digits; without one, as in the line above, the point is dropped
    // too.
    EXPECT_EQ(RefiXml::refiDateTime(noon + 250'000), "2023-11-14T12:00:00.250000Z");
    EXPECT_EQ(RefiXml::refiDateTime(noon + 1), "2023-11-14T12:00:00.000001Z");
    // Every field padded, times before the epoch counted down from it, years clamped to four
    // digits.
    const std::pair<std::int64_t, const char*> edges[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-500'000, "1969-12-31T23:59:59.500000Z"},
        {-62'000'000'000LL * 1'000'000, "0005-04-19T09:46:40Z"},
        {-63'000'000'000LL * 1'000'000, "0000-01-01T00:00:00Z"},
        {253'402'300'800LL * 1'000'000 + 7, "9999-12-31T23:59:59Z"},
        {1'000'000'000LL * 1'000'000 + 999'999, "2001-09-09T01:46:40.999999Z"},
    };
    // Half a second before the epoch is 23:59:59.5 of the previous day, so seconds are rounded
    // down, not towards zero. A clamped time also loses its fraction: 7 microseconds into the year
    // 10000 give the last whole second of 9999.
    for (const auto& [time, text] : edges)
        EXPECT_EQ(RefiXml::refiDateTime(time), text) << time;
}

// One row of the table test: build fills an empty project, check receives both printed documents
// of it. The name appears in the trace of a failure.
struct EdgeCase {
    const char* name;
    std::function<void(const std::shared_ptr<Project>&)> build;
    std::function<void(const std::string& qde, const std::string& qdc)> check;
};

TEST_F(RefiExportTest, EdgeCasesOfTheMapping) {
    const std::vector<EdgeCase> cases = {
        {"two memos of a code",
         [](const std::shared_ptr<Project>& p) {
             auto c = CodeRegistry::create(p->getRootCode(), u"C", -1, false);
             refiExportAddMemo(c, u"one");
             refiExportAddMemo(c, u"two");
             CodeRegistry::create(c, u"Child", -1, false);
         },
         [](const std::string& qde, const std::string& qdc) {
             // The second memo's note reference first, both before the child code.
             const auto refs = std::regex("<Code guid=\"[^\"]*\" name=\"C\" isCodable=\"true\" "
                                          "color=\"[^\"]*\">\\s*<NoteRef targetGUID=\"([^\"]*)\"/>"
                                          "\\s*<NoteRef targetGUID=\"([^\"]*)\"/>\\s*<Code ");
             // The groups m[1] and m[2] are the targets of the first and the second reference.
             std::smatch m;
             // An ASSERT in a lambda leaves only the lambda, so the loop still removes the project
             // and goes on with the next case.
             ASSERT_TRUE(std::regex_search(qde, m, refs)) << qde;
             const auto note = [&](const std::string& guid) {
                 const size_t at = qde.find("<Note guid=\"" + guid + "\"");
                 return at == std::string::npos ? -1 : static_cast<long>(at);
             };
             // The first reference points to the later note: references run from the last memo to
             // the first, notes from the first to the last.
             EXPECT_GT(note(m[1]), note(m[2])) << "notes are written in memo order";
             EXPECT_NE(qdc.find("<Description>one\n\ntwo</Description>"), std::string::npos) << qdc;
         }},
        {"an empty memo",
         [](const std::shared_ptr<Project>& p) {
             auto c = CodeRegistry::create(p->getRootCode(), u"C", -1, false);
             refiExportAddMemo(c, u"");
         },
         [](const std::string& qde, const std::string& qdc) {
             EXPECT_EQ(qde.find("NoteRef"), std::string::npos);
             EXPECT_EQ(qde.find("<Notes"), std::string::npos);
             // An empty description may be printed as a pair of tags or as one closed tag; both
             // mean the same in XML.
             EXPECT_TRUE(std::regex_search(qdc, std::regex("<Description(></Description>|/>)")))
                 << qdc;
         }},
        {"a comment with only empty memos",
         [](const std::shared_ptr<Project>& p) {
             auto t = refiExportAddText(p, u"T", u"abcdef");
             auto comment = PassageRegistry::create(t, Range(1, 2));
             refiExportAddMemo(comment, u"");
             refiExportAddMemo(comment, u"");
             PassageRegistry::insert(comment, false);
         },
         [](const std::string& qde, const std::string&) {
             // Start 1 and length 2 give the end 3, the position after the last character. The
             // closed tag shows that the selection has no children.
             EXPECT_TRUE(
                 std::regex_search(qde, std::regex("<PlainTextSelection [^>]*startPosition=\"1\" "
                                                   "endPosition=\"3\"/>")))
                 << qde;
             EXPECT_EQ(qde.find("NoteRef"), std::string::npos);
         }},
        {"a group with only code members",
         [](const std::shared_ptr<Project>& p) {
             auto c = CodeRegistry::create(p->getRootCode(), u"C", -1, false);
             GroupRegistry::create(u"G", p, -1, false)->add(c);
         },
         [](const std::string& qde, const std::string&) {
             // The closed tag means that the set has no members: its only member was a code.
             EXPECT_TRUE(std::regex_search(qde, std::regex("<Set guid=\"[^\"]*\" name=\"G\"/>")))
                 << qde;
         }},
        {"two codings over one range",
         [](const std::shared_ptr<Project>& p) {
             auto c = CodeRegistry::create(p->getRootCode(), u"C", -1, false);
             auto d = CodeRegistry::create(p->getRootCode(), u"D", -1, false);
             auto t = refiExportAddText(p, u"T", u"abcdef");
             code(t, 2, 3, c);
             code(t, 2, 3, d);
         },
         [](const std::string& qde, const std::string&) {
             // Each coding has to sit alone in a selection of its own, so the two codings over
             // units 2 to 4 need two selections with equal positions.
             const std::regex selection("<PlainTextSelection [^>]*startPosition=\"2\" "
                                        "endPosition=\"5\">\\s*<Coding [^>]*>\\s*<CodeRef "
                                        "[^>]*/>\\s*</Coding>\\s*</PlainTextSelection>");
             const auto n = std::distance(std::sregex_iterator(qde.begin(), qde.end(), selection),
                                          std::sregex_iterator());
             EXPECT_EQ(n, 2) << qde;
         }},
        {"a timestamp notation before a coding",
         [](const std::shared_ptr<Project>& p) {
             auto c = CodeRegistry::create(p->getRootCode(), u"C", -1, false);
             auto t = refiExportAddText(p, u"T", u"abcde\uF475fghijklmnop");
             t->bulkInsertTimestamps({{5, Timestamp(3723004)}});
             code(t, 0, 10, c);
         },
         [](const std::string& qde, const std::string&) {
             // The ten coded units are five letters, the marker and four letters. The marker grows
             // to n characters, so the end is 5 + n + 4, that is 9 + n.
             const int n = static_cast<int>(Timestamp(3723004).getKaString().size());
             EXPECT_NE(
                 qde.find("startPosition=\"0\" endPosition=\"" + std::to_string(9 + n) + "\""),
                 std::string::npos)
                 << qde;
         }},
        {"an empty project", [](const std::shared_ptr<Project>&) {},
         [](const std::string& qde, const std::string&) {
             EXPECT_TRUE(std::regex_search(qde, std::regex("<Project [^>]*/>"))) << qde;
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own project; the one of the fixture stays unused here.
        auto p = ProjectRegistry::create();
        c.build(p);
        QdeWriter qdeWriter(p);
        const std::string qdeText = qdeWriter.print("x");
        QdcWriter qdcWriter(p);
        const std::string qdcText = KaProjectWriter::printDocument(qdcWriter.getDocument());
        c.check(qdeText, qdcText);
        std::string built;
        // Builds the whole archive too, with further writers, so a document that is rejected shows
        // as an exception even if the check has passed.
        EXPECT_NO_THROW(built = RefiExport::buildQdpx(p, "x", docxCopies())) << "validates";
        ProjectRegistry::remove(p);
    }
}

// Each failure leaves the previous file as it was and no temporary file anywhere.
TEST_F(RefiExportTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
    refiExportBuildRichProject(project);
    katest::TempDir dir;
    const std::string old = "old archive bytes";
    // Counts files in the private folder whose names start with "refi-". The comparison yields
    // true or false and so adds 1 or 0.
    auto privateLeftovers = [] {
        int n = 0;
        if (TempFolder::isCreated())
            for (const auto& entry : fs::directory_iterator(TempFolder::get()))
                n += entry.path().filename().string().rfind("refi-", 0) == 0;
        return n;
    };
    auto folderEntries = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    };

    std::string error;
    // The parent folder does not exist and must not be created by the export.
    EXPECT_FALSE(
        RefiExport::writeQdpxFile(project, dir / "missing" / "a.qdpx", docxCopies(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // A directory stands where the archive should go: it must be neither replaced nor filled.
    fs::create_directory(dir / "folder.qdpx");
    error.clear();
    EXPECT_FALSE(RefiExport::writeQdpxFile(project, dir / "folder.qdpx", docxCopies(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir / "folder.qdpx"));
    EXPECT_TRUE(fs::is_empty(dir / "folder.qdpx"));

    // A full disk: a child process with a file-size limit below the archive's size.
    const fs::path target = dir / "full.qdpx";
    katest::writeFile(target, old);
    // A limit on the file size holds for a whole process, so it is set in a child and the test
    // itself can still write files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write call fail with an error that the export can report.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        const bool written = RefiExport::writeQdpxFile(project, target, docxCopies(), &reason);
        // Exit code 0 means that the export failed and gave a reason. _Exit skips destructors and
        // exit handlers, so the child neither cleans up the parent's folder nor finishes the test
        // run a second time.
        std::_Exit(!written && !reason.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Also false if the child was ended by a signal instead of reaching its exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(katest::readFile(target), old);

    // A DOCX copy that cannot be written: every one, or only the third, while other workers
    // are busy. No worker is left running.
    const int threads = katest::threadCount();
    // With 0 every call throws; with 3 the first two calls succeed and only the third throws. The
    // target is reset in each round, so one round cannot hide damage done in the other.
    for (int failing : {0, 3}) {
        katest::writeFile(target, old);
        std::atomic<int> calls = 0;
        const RefiExport::DocxWriter failingWriter =
            [&](const std::shared_ptr<Document>& document) -> std::string {
            if (failing == 0 || ++calls == failing)
                throw std::runtime_error("no room for the copy");
            return docxCopies()(document);
        };
        error.clear();
        // The exception of a worker must arrive here as a false result with its message, not pass
        // through the call.
        EXPECT_FALSE(RefiExport::writeQdpxFile(project, target, failingWriter, &error));
        EXPECT_NE(error.find("no room for the copy"), std::string::npos) << error;
        EXPECT_EQ(katest::readFile(target), old);
        // Checked after each round, so a worker that is still waiting after the failure is
        // noticed.
        EXPECT_TRUE(katest::threadsBackTo(threads))
            << katest::threadCount() << " threads, " << threads << " before";
    }

    // A codebook of a project without codes.
    auto empty = ProjectRegistry::create();
    // Has a text, so the refusal depends on the absence of codes and not on an empty project.
    refiExportAddText(empty, u"T", u"text");
    katest::writeFile(dir / "codes.qdc", old);
    error.clear();
    EXPECT_FALSE(RefiExport::writeQdcFile(empty, dir / "codes.qdc", &error));
    EXPECT_NE(error.find("no codes"), std::string::npos) << error;
    EXPECT_EQ(katest::readFile(dir / "codes.qdc"), old);
    ProjectRegistry::remove(empty);

    // The exact set of names shows at once that the old files are still there and that no failure
    // above left another file beside them.
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"codes.qdc", "folder.qdpx", "full.qdpx"}));
    EXPECT_EQ(privateLeftovers(), 0);
}

// The archive and the archive of all texts report one step per source to the thread's work
// progress, and a stop asked for between two steps ends them with nothing replaced: the old
// target stays byte for byte, and neither a temporary file beside it nor one in the private
// folder is left.
TEST_F(RefiExportTest, ExportsReportTheirStepsAndAStopReplacesNothing) {
    constexpr int SOURCES = 12;
    for (int i = 0; i < SOURCES; ++i)
        refiExportAddText(project, Converter::str2kastr("S" + std::to_string(i)),
                          Converter::str2kastr("Source " + std::to_string(i) + " speaks."));
    // The archive has one step more than there are sources, 13 for 12, and the archive of all
    // texts has exactly 12.
    const struct {
        const char* what;
        std::size_t steps;
        std::function<void(const fs::path&)> run;
    } exports[] = {
        {"REFI-QDA archive", SOURCES + 1,
         [&](const fs::path& target) {
             std::string error;
             // This export reports failure by its result. It is turned into an exception so that
             // both exports end a stopped run in the same way for the code below.
             if (!RefiExport::writeQdpxFile(project, target, docxCopies(), &error))
                 throw std::runtime_error(error);
         }},
        {"all texts", SOURCES,
         [&](const fs::path& target) {
             AllTextsExporter(std::make_shared<DocxTextExporter>(), project).doExport(target);
         }},
    };
    // Lists all names, since the folder may already contain files of other tests; the state before
    // and after is compared.
    auto privateEntries = [] {
        std::set<std::string> names;
        if (TempFolder::isCreated())
            for (const auto& entry : fs::directory_iterator(TempFolder::get()))
                names.insert(entry.path().filename().string());
        return names;
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.what);
        katest::TempDir dir;
        const fs::path target = dir / "out.zip";

        WorkProgress whole;
        std::vector<std::size_t> seen;
        whole.onStep = [&](std::size_t done) { seen.push_back(done); };
        {
            // Makes the progress object the current one of this thread until the block ends. The
            // export takes no progress argument and finds it this way.
            const WorkProgress::Scope scope(whole);
            ASSERT_NO_THROW(e.run(target));
        }
        EXPECT_EQ(whole.total(), e.steps);
        EXPECT_EQ(whole.percent(), 100);
        ASSERT_FALSE(seen.empty());
        // Repeated values are allowed, but the count must not go back; the set below then requires
        // enough different values.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), e.steps);
        EXPECT_GE(std::set<std::size_t>(seen.begin(), seen.end()).size(), e.steps)
            << "a step for every source";
        ASSERT_TRUE(fs::exists(target));

        // Stopped halfway: the finished archive of the first run stays.
        const std::string old = katest::readFile(target);
        // Taken after the complete run, so files that a successful export leaves there do not
        // count as leftovers of the stopped one.
        const std::set<std::string> before = privateEntries();
        WorkProgress halfway;
        halfway.onStep = [&](std::size_t done) {
            // Half of 13 and half of 12 are both 6 in integer division, so both exports are asked
            // to stop from step 6 on.
            if (done >= e.steps / 2)
                halfway.requestStop();
        };
        bool stopped = false;
        {
            const WorkProgress::Scope scope(halfway);
            try {
                e.run(target);
            } catch (const std::exception&) {
                stopped = true;
            }
        }
        EXPECT_TRUE(stopped);
        // Fewer steps than planned show that the work really ended early and did not merely throw
        // at the end.
        EXPECT_LT(halfway.done(), e.steps) << "ended at the step it was stopped at";
        EXPECT_EQ(katest::readFile(target), old);
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"out.zip"});
        EXPECT_EQ(privateEntries(), before);

        // A stop asked for after the last step still keeps the target: it is checked before
        // the replacement.
        WorkProgress late;
        late.onStep = [&](std::size_t done) {
            if (done == e.steps)
                late.requestStop();
        };
        // Without the old file, any file at the target after the run must come from the
        // late-stopped export.
        fs::remove(target);
        {
            const WorkProgress::Scope scope(late);
            // All steps are done and the result is complete, yet the stop must still prevent it
            // from being put in place.
            EXPECT_ANY_THROW(e.run(target));
        }
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(privateEntries(), before);
    }
}

TEST(RefiProjtool, ExportsBothKindsAndRefusesOthers) {
    katest::TempDir dir;
    const std::string tool = KA_PROJTOOL;
    int status = 0;
    // The fixed seed gives the same project on each run.
    run(tool + " generate " + q(dir / "p.kaproject") +
            " --texts 2 --words 100 --codes 5 --codings 20 --seed 3",
        &status);
    ASSERT_EQ(status, 0);
    // A successful export prints nothing, not even to standard error, which is joined here.
    EXPECT_EQ(
        run(tool + " refi-export " + q(dir / "p.kaproject") + " " + q(dir / "p.qdpx") + " 2>&1",
            &status),
        "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run("unzip -tq " + q(dir / "p.qdpx") + " >/dev/null 2>&1", &status), "");
    EXPECT_EQ(status, 0);
    // The extension in capitals must select the codebook as the lower-case form does.
    run(tool + " refi-export " + q(dir / "p.kaproject") + " " + q(dir / "p.QDC"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(katest::readFile(dir / "p.QDC").find("<CodeBook"), std::string::npos);
    const std::string refused =
        run(tool + " refi-export " + q(dir / "p.kaproject") + " " + q(dir / "p.zip") + " 2>&1",
            &status);
    EXPECT_NE(status, 0);
    // A refusal gives one line of explanation along with the nonzero status, and no file is
    // created.
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;
    EXPECT_FALSE(fs::exists(dir / "p.zip"));
}

} // namespace
