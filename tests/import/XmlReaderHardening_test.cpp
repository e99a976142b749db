// Every reader of XML in the program, fed the same hostile documents: an external entity naming
// a local file, external entities and a DTD on a 127.0.0.1 listener, and entity expansion
// without bound. None may show the file's content, connect anywhere, or accept the expansion.

#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "import/DocxReader.h"
#include "import/KaProjectLoader.h"
#include "import/RefiProjectLoader.h"
#include "utils/Converter.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XercesParserFactory.h"
#include "xml/XmlLoader.h"
#include "xml/XmlStrings.h"
#include "xml/XmlTree.h"
#include "xml/XmlValidator.h"

#include "common/fixture_edits.h"
#include "common/loopback_listener.h"
#include "common/test_env.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include <chrono>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using katest::replaced;

std::u16string allText(const XmlElement* e) {
    std::u16string out(e->getText());
    for (auto* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
        out += allText(c);
    return out;
}

/// One reader: builds its document around a doctype and a text payload, and reads it; the
/// text it read, or nothing when it refused the document.
struct Reader {
    const char* name;
    const char* root; ///< the document element's name, for the doctypes
    std::function<std::string(const std::string& doctype, const std::string& payload)> document;
    std::function<std::optional<std::string>(const std::string& bytes)> read;
};

std::string projectDocument(const std::string& doctype, const std::string& payload) {
    std::string bytes = katest::readFile(std::string(KA_TEST_DATA_DIR) + "/xml/v3-rich.kaproject");
    bytes.insert(bytes.find("<ka:project"), doctype + "\n");
    return replaced(bytes, "<ka:p>Second</ka:p>", "<ka:p>" + payload + "</ka:p>");
}

std::string wordDocument(const std::string& doctype, const std::string& payload) {
    return "<?xml version=\"1.0\"?>" + doctype +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:body><w:p><w:r><w:t>" +
           payload + "</w:t></w:r></w:p></w:body></w:document>";
}

std::optional<std::string> readWithLoader(const std::string& bytes, bool validate) {
    KaSchemaResolver resolver;
    XmlLoader loader(resolver);
    if (!loader.importString(bytes, validate))
        return std::nullopt;
    return XmlStrings::toUtf8(std::u16string(loader.getRootElement()->getTextContent()));
}

const char* kHardeningSourceGuid = "00000000-0000-4000-8000-000000000001";

std::string refiProjectDocument(const std::string& doctype, const std::string& payload) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + doctype +
           "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\"><Sources><TextSource guid=\"" +
           kHardeningSourceGuid + "\" name=\"T\"><PlainTextContent>" + payload +
           "</PlainTextContent></TextSource></Sources></Project>";
}

std::string refiCodebookDocument(const std::string& doctype, const std::string& payload) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + doctype +
           "<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes><Code guid=\"" +
           kHardeningSourceGuid + "\" name=\"C\" isCodable=\"true\"><Description>" + payload +
           "</Description></Code></Codes></CodeBook>";
}

/// The texts of the loaded project, one after the other, and its codes' memos; nothing
/// when the loader refused the file.
std::optional<std::string> loadedContent(ProjectLoader& loader, const fs::path& file) {
    if (!loader.loadProject(file))
        return std::nullopt;
    const auto project = loader.getProject();
    std::string out;
    for (const auto& text : DocumentRegistry::getAllTexts(project))
        out += Converter::kastr2str(text->getContent());
    for (const auto& code : project->getRootCode()->getChildren())
        for (const auto& memo : code->getMemos())
            out += Converter::kastr2str(memo->getContent());
    ProjectRegistry::remove(project);
    return out;
}

/// A whole-file reader: the bytes written as the file (in an archive, as its project
/// document), then loaded.
std::optional<std::string> readWholeFile(const std::string& bytes, const std::string& extension) {
    katest::TempDir dir;
    const fs::path file = dir / ("hostile" + extension);
    if (extension == ".qdpx") {
        std::ofstream out(file, std::ios::binary);
        Poco::Zip::Compress zip(out, true);
        std::istringstream in(bytes);
        zip.addFile(in, Poco::DateTime(), Poco::Path("project.qde", Poco::Path::PATH_UNIX));
        zip.close();
    } else {
        katest::writeFile(file, bytes);
    }
    if (extension == ".kaproject") {
        KaProjectLoader loader;
        return loadedContent(loader, file);
    }
    RefiProjectLoader loader;
    return loadedContent(loader, file);
}

std::vector<Reader> readers() {
    return {
        {"project file", "ka:project", projectDocument,
         [](const std::string& bytes) { return readWholeFile(bytes, ".kaproject"); }},
        {"exchange archive", "Project", refiProjectDocument,
         [](const std::string& bytes) { return readWholeFile(bytes, ".qdpx"); }},
        {"exchange codebook", "CodeBook", refiCodebookDocument,
         [](const std::string& bytes) { return readWholeFile(bytes, ".qdc"); }},
        {"XmlLoader validating", "ka:project", projectDocument,
         [](const std::string& bytes) { return readWithLoader(bytes, true); }},
        {"XmlLoader not validating", "ka:project", projectDocument,
         [](const std::string& bytes) { return readWithLoader(bytes, false); }},
        {"XmlTree", "ka:project", projectDocument,
         [](const std::string& bytes) -> std::optional<std::string> {
             KaSchemaResolver resolver;
             XmlTree tree(resolver);
             if (!tree.importString(bytes))
                 return std::nullopt;
             return XmlStrings::toUtf8(allText(tree.getRootElement()));
         }},
        {"XmlValidator", "ka:project", projectDocument,
         [](const std::string& bytes) -> std::optional<std::string> {
             KaSchemaResolver resolver;
             XmlValidator validator(resolver);
             return validator.validate(bytes) ? std::optional<std::string>("") : std::nullopt;
         }},
        {"DocxReader", "w:document", wordDocument,
         [](const std::string& bytes) -> std::optional<std::string> {
             try {
                 const auto model = DocxReader::parseDocumentXml(bytes, {});
                 std::string text;
                 for (auto it = model.getElementsBegin(); it != model.getElementsEnd(); ++it)
                     text += (*it)->text();
                 return text;
             } catch (const DocxError&) {
                 return std::nullopt;
             }
         }},
    };
}

std::string billionLaughs(const std::string& root) {
    std::string doctype = "<!DOCTYPE " + root + " [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doctype += "&lol" + std::to_string(i - 1) + ";";
        doctype += "\">\n";
    }
    return doctype + "]>";
}

TEST(XmlReaderHardeningTest, NoReaderReadsAFileReachesTheNetworkOrExpandsWithoutBound) {
    katest::TempDir dir;
    const auto secretFile = dir / "secret.txt";
    katest::writeFile(secretFile, "TOP-SECRET-CONTENT");
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        const std::string root = reader.root;

        // The plain document reads: the refusals below come from the attacks, not the fixture.
        const auto plain = reader.read(reader.document("", "Second"));
        ASSERT_TRUE(plain.has_value());

        for (const std::string& system :
             {"file://" + secretFile.string(), std::string("secret.txt")}) {
            const auto read = reader.read(reader.document(
                "<!DOCTYPE " + root + " [<!ENTITY xxe SYSTEM \"" + system + "\">]>", "&xxe;"));
            if (read) {
                EXPECT_EQ(read->find("TOP-SECRET"), std::string::npos) << system;
            }
        }

        katest::LoopbackListener listener;
        const std::string url = listener.url();
        reader.read(reader.document(
            "<!DOCTYPE " + root + " [<!ENTITY net SYSTEM \"" + url + "/ent\">]>", "&net;"));
        reader.read(reader.document("<!DOCTYPE " + root + " SYSTEM \"" + url + "/dtd\">", "x"));
        reader.read(reader.document(
            "<!DOCTYPE " + root + " [<!ENTITY % pe SYSTEM \"" + url + "/pe\"> %pe;]>", "x"));
        reader.read(reader.document(
            "<!DOCTYPE " + root + " PUBLIC \"-//X//Y\" \"" + url + "/public\">", "x"));
        EXPECT_FALSE(listener.connected());

        // Refused, or (the loader that does not validate) stopped at the limit with what was
        // built so far, which stays small.
        EXPECT_FALSE(reader.read(reader.document(billionLaughs(root), "&lol9;")));
    }
}

/// The resident set of this process now, in MB.
double residentMB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

struct ChildRun {
    bool refused = false;
    double peakAboveStartMB = 1e9;
    double seconds = 1e9;
};

/// Reads the bytes with the reader in a child process, so that its peak resident set is its
/// own: how much the read added to what the child held at its start, whether it refused, and
/// the processor time it took (which a loaded machine does not stretch as it does the clock).
ChildRun readInChild(const Reader& reader, const std::string& bytes) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        const double start = residentMB();
        const auto cpuSeconds = [] {
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            const auto of = [](const timeval& t) {
                return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
            };
            return of(usage.ru_utime) + of(usage.ru_stime);
        };
        const double cpuBefore = cpuSeconds();
        const bool refused = !reader.read(bytes);
        const double seconds = cpuSeconds() - cpuBefore;
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const ChildRun run{refused, static_cast<double>(usage.ru_maxrss) / 1024.0 - start, seconds};
        const bool written = ::write(pipeEnds[1], &run, sizeof run) == sizeof run;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    if (pid > 0) {
        ChildRun got;
        if (::read(pipeEnds[0], &got, sizeof got) == sizeof got)
            run = got;
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(pipeEnds[0]);
    return run;
}

std::string largeEntity(const std::string& root) {
    return "<!DOCTYPE " + root + " [<!ENTITY big \"" + std::string(1u << 20, 'x') + "\">]>";
}

std::string references(const std::string& name, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "&" + name + ";";
    return out;
}

std::string nested(int depth) {
    std::string out;
    out.reserve(static_cast<std::size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i)
        out += "<x>";
    for (int i = 0; i < depth; ++i)
        out += "</x>";
    return out;
}

} // namespace

// One entity of a megabyte used 999 times, the billion laughs and a document a million
// elements deep: every reader refuses each at once, within a few megabytes and in well under
// a second, however the document goes on.
TEST(XmlReaderHardeningTest, EntityBlowUpsAndDeepNestingAreRefusedAtOnce) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        const std::string root = reader.root;
        const struct {
            const char* label;
            std::string bytes;
        } cases[] = {
            {"a large entity used many times",
             reader.document(largeEntity(root), references("big", 999))},
            {"the billion laughs", reader.document(billionLaughs(root), references("lol9", 10))},
            {"a million levels", reader.document("", nested(1000000))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            const ChildRun run = readInChild(reader, c.bytes);
            EXPECT_TRUE(run.refused);
            EXPECT_LT(run.peakAboveStartMB, 50.0);
            // Expanding any of these would take minutes of processor time; refusing them
            // takes a small part of a second, also under the sanitizers.
            EXPECT_LT(run.seconds, 5.0);
        }
    }
}

// The depth limit counts open elements: many empty or closed elements never add up, and a
// document at the limit reads.
TEST(XmlReaderHardeningTest, DepthCountsOnlyOpenElements) {
    KaSchemaResolver resolver;
    const auto wellFormed = [&resolver](const std::string& body) {
        XmlLoader loader(resolver);
        return loader.importString("<r>" + body + "</r>", false);
    };
    const auto treeReads = [&resolver](const std::string& body) {
        XmlTree tree(resolver);
        tree.setValidating(false);
        return tree.importString("<r>" + body + "</r>");
    };
    std::string siblings;
    for (int i = 0; i < 5000; ++i)
        siblings += i % 2 ? "<e/>" : "<c>t</c>";
    for (const auto& reads :
         {std::function<bool(const std::string&)>(wellFormed), std::function(treeReads)}) {
        EXPECT_TRUE(reads(nested(1999)));
        EXPECT_FALSE(reads(nested(2000)));
        EXPECT_TRUE(reads(siblings + nested(1999)));
        EXPECT_FALSE(reads(siblings + nested(2000) + siblings));
        EXPECT_TRUE(reads("<x>" + siblings + nested(1998) + "</x>"));
    }
}

// None of the formats read has a document type declaration; one is refused with a reason.
TEST(XmlReaderHardeningTest, ADocumentTypeDeclarationIsRefusedWithItsReason) {
    KaSchemaResolver resolver;
    XmlTree tree(resolver);
    tree.setValidating(false);
    EXPECT_FALSE(tree.importString("<!DOCTYPE r><r/>"));
    EXPECT_NE(tree.getLastError().find("document type declaration"), std::string::npos)
        << tree.getLastError();
    XmlLoader loader(resolver);
    EXPECT_FALSE(loader.importString("<!DOCTYPE r []><r/>", false));
    EXPECT_NE(loader.getLastError().find("document type declaration"), std::string::npos)
        << loader.getLastError();
}

namespace {

/// `count` namespace declarations ("xmlns:nsI"), each with an attribute's leading blank.
std::string nsDeclarations(int count, int from = 0) {
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += " xmlns:ns" + std::to_string(i) + "=\"urn:ns" + std::to_string(i) + "\"";
    return out;
}

/// The reader's plain document whose document element declares `total` namespaces: its own
/// and as many more as it takes.
std::string withRootDeclarations(const Reader& reader, int total, const std::string& payload) {
    std::string bytes = reader.document("", payload);
    const std::string open = std::string("<") + reader.root;
    const std::size_t at = bytes.find(open) + open.size();
    int own = 0;
    for (std::size_t p = bytes.find(" xmlns", at); p < bytes.find('>', at);
         p = bytes.find(" xmlns", p + 1))
        ++own;
    bytes.insert(at, nsDeclarations(total - own));
    return bytes;
}

/// `count` empty elements in the namespace of the prefix.
std::string prefixedElements(const std::string& prefix, int count) {
    const std::string one = "<" + prefix + ":e/>";
    std::string out;
    out.reserve(one.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out += one;
    return out;
}

} // namespace

// A document element that declares a hundred thousand prefixes before a million elements use the
// last one, or declarations piled up over nested elements: the library resolves each prefix by
// walking every mapping in scope, so each element would cost as much as all the declarations.
// Every reader refuses them where the declarations go beyond the limits, within a few megabytes;
// a document element with 256 declarations still reads.
TEST(XmlReaderHardeningTest, NamespaceDeclarationsBeyondTheLimitsAreRefusedAtOnce) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        EXPECT_TRUE(reader.read(withRootDeclarations(reader, 256, "Second")));
        EXPECT_FALSE(reader.read(withRootDeclarations(reader, 257, "Second")));

        std::string piled;
        for (int level = 0; level < 4; ++level)
            piled += "<ns0:d" + nsDeclarations(256, 1000 + 256 * level) + ">";
        piled += prefixedElements("ns1999", 1000000);
        for (int level = 0; level < 4; ++level)
            piled += "</ns0:d>";
        // An attribute before the declarations written as XML allows, with white space around
        // "=" and a ">" or "/" in its value: the scan reads it as the parser does.
        const auto afterAttribute = [&reader](const std::string& attribute, std::string bytes) {
            const std::string open = std::string("<") + reader.root;
            bytes.insert(bytes.find(open) + open.size(), attribute);
            return bytes;
        };
        const std::string declarations = withRootDeclarations(reader, 100000, "Second");
        const struct {
            const char* label;
            std::string bytes;
        } cases[] = {
            {"100,000 declarations, then a million elements using the last",
             withRootDeclarations(reader, 100000, prefixedElements("ns99997", 1000000))},
            {"blanks around \"=\" and a \">\" in the value before 100,000 declarations",
             afterAttribute(" a = \">\"", declarations)},
            {"tabs around \"=\" and \"/>\" in a value in single quotes",
             afterAttribute(" a\t=\t'/>'", declarations)},
            {"line ends around \"=\" and \">/\" in the value",
             afterAttribute(" a\r\n=\n\">/\"", declarations)},
            {"256 declarations on each of five nested elements, then a million elements",
             withRootDeclarations(reader, 256, piled)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            const ChildRun run = readInChild(reader, c.bytes);
            EXPECT_TRUE(run.refused);
            EXPECT_LT(run.peakAboveStartMB, 100.0);
            EXPECT_LT(run.seconds, 5.0);
        }
        // 300,000 declarations on one element in UTF-16: the tag alone would take 300 MB while
        // the parser read its attributes.
        {
            SCOPED_TRACE("300,000 declarations in UTF-16");
            std::string utf8 = withRootDeclarations(reader, 300000, "Second");
            for (const char* declared : {"encoding=\"UTF-8\"", "encoding=\"utf-8\""})
                if (const auto at = utf8.find(declared); at != std::string::npos)
                    utf8.replace(at, 16, "encoding=\"UTF-16\"");
            std::string utf16 = "\xFF\xFE";
            utf16.reserve(2 * utf8.size() + 2);
            for (char ch : utf8) {
                utf16 += ch;
                utf16 += '\0';
            }
            utf8 = std::string();
            const ChildRun run = readInChild(reader, utf16);
            EXPECT_TRUE(run.refused);
            EXPECT_LT(run.peakAboveStartMB, 100.0);
            EXPECT_LT(run.seconds, 5.0);
        }
    }
}

// The limits count the declarations of the open elements: closed siblings never add up, 1,024
// in scope read, and each refusal says which limit it met.
TEST(XmlReaderHardeningTest, NamespaceLimitsCountTheDeclarationsInScope) {
    KaSchemaResolver resolver;
    const auto loaderError = [&resolver](const std::string& document) {
        XmlLoader loader(resolver);
        return loader.importString(document, false) ? std::string() : loader.getLastError();
    };
    const auto treeError = [&resolver](const std::string& document) {
        XmlTree tree(resolver);
        tree.setValidating(false);
        return tree.importString(document) ? std::string() : tree.getLastError();
    };
    const auto nestedWith = [](int levels, int perLevel) {
        std::string out;
        for (int level = 0; level < levels; ++level)
            out += "<d" + nsDeclarations(perLevel, perLevel * level) + ">";
        for (int level = 0; level < levels; ++level)
            out += "</d>";
        return out;
    };
    std::string siblings = "<r>";
    for (int i = 0; i < 100; ++i)
        siblings += "<s" + nsDeclarations(256) + "/><t" + nsDeclarations(256) + "></t>";
    siblings += "</r>";
    const struct {
        const char* label;
        std::string document;
        const char* refusal; ///< a part of the reason; null when the document reads
    } cases[] = {
        {"256 on one element", "<r" + nsDeclarations(256) + "/>", nullptr},
        {"257 on one element", "<r" + nsDeclarations(257) + "/>", "more than 256 namespaces"},
        {"256 and a default namespace", "<r xmlns=\"urn:d\"" + nsDeclarations(256) + "/>",
         "more than 256 namespaces"},
        {"1,024 over four levels", nestedWith(4, 256), nullptr},
        {"1,025 over five levels", nestedWith(5, 205), "namespace declarations are in scope"},
        {"256 on each of 200 siblings", siblings, nullptr},
        {"257 after blanks around \"=\" and a \">\" in the value",
         "<r a = \">\"" + nsDeclarations(257) + "/>", "more than 256 namespaces"},
        {"257 after tabs and line ends around \"=\" and \"/>\" in single quotes",
         "<r a\t\r\n=\n\t'/>'" + nsDeclarations(257) + "/>", "more than 256 namespaces"},
        {"256 after white space around \"=\" and \">\" in both quotes",
         "<r a = \"'>\" b\n=\n'\">'" + nsDeclarations(256) + "/>", nullptr},
        {"257 counted past a value whose \">\" follows \"=\" and blanks on an inner element",
         "<r><e x =  '>'" + nsDeclarations(257) + "/></r>", "more than 256 namespaces"},
        {"300 written in a comment, a CDATA section, a value and the text",
         "<r a='" + nsDeclarations(300) + "'><!--" + nsDeclarations(300) + "--><![CDATA[<e" +
             nsDeclarations(300) + ">]]>" + nsDeclarations(300) + "<?pi" + nsDeclarations(300) +
             "?></r>",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& error : {loaderError(c.document), treeError(c.document)}) {
            if (c.refusal)
                EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            else
                EXPECT_EQ(error, "");
        }
    }
}

// A word processor's document element declares a few dozen prefixes; such a document reads.
TEST(XmlReaderHardeningTest, AWordProcessorsDocumentElementReads) {
    const char* const prefixes[] = {"wpc",   "cx",  "cx1",    "cx2",    "cx3",  "cx4",   "cx5",
                                    "cx6",   "cx7", "cx8",    "mc",     "aink", "am3d",  "o",
                                    "oel",   "r",   "m",      "v",      "wp14", "wp",    "w10",
                                    "w14",   "w15", "w16cex", "w16cid", "w16",  "w16du", "w16sdtdh",
                                    "w16se", "wpg", "wpi",    "wne",    "wps"};
    std::string root = "<w:document"
                       " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    for (const char* prefix : prefixes)
        root += std::string(" xmlns:") + prefix + "=\"http://schemas.example.com/" + prefix + "\"";
    root += " mc:Ignorable=\"w14 w15 w16se w16cid w16 w16cex w16sdtdh wp14\">";
    const auto model = DocxReader::parseDocumentXml(
        root + "<w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>", {});
    std::string text;
    for (auto it = model.getElementsBegin(); it != model.getElementsEnd(); ++it)
        text += (*it)->text();
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
}

namespace {

/// Counts what a parser reports.
class HardeningErrorCounter : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override { ++errors; }
    void fatalError(const xercesc::SAXParseException&) override { ++errors; }
    void resetErrors() override { errors = 0; }
    int errors = 0;
};

} // namespace

// A document that fails validation is not read at all: a validating read ends at its first
// error instead of checking (and reporting) the rest of the document.
TEST(XmlReaderHardeningTest, AValidatingReadEndsAtTheFirstError) {
    // Paragraphs with an attribute the schema does not declare: each one an error.
    std::string paragraphs;
    for (int i = 0; i < 1000; ++i)
        paragraphs += "<ka:p undeclared=\"" + std::to_string(i) + "\">p</ka:p>";
    const std::string invalid =
        replaced(projectDocument("", "Second"), "<ka:p>Second</ka:p>", paragraphs);
    KaSchemaResolver resolver;
    XercesParserOptions options;
    options.validate = true;
    {
        HardeningErrorCounter counter;
        auto parser = XercesParserFactory::createDomParser(resolver, options);
        parser->setErrorHandler(&counter);
        const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(invalid.data()),
                                                invalid.size(), u"dom", false);
        parser->parse(source);
        EXPECT_EQ(counter.errors, 1);
    }
    {
        HardeningErrorCounter counter;
        auto reader = XercesParserFactory::createSaxReader(resolver, options);
        reader->setErrorHandler(&counter);
        const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(invalid.data()),
                                                invalid.size(), u"sax", false);
        reader->parse(source);
        EXPECT_EQ(counter.errors, 1);
    }
    // The readers refuse it all the same.
    for (const Reader& reader : readers()) {
        if (std::string(reader.root) == "ka:project" &&
            std::string(reader.name) != "XmlLoader not validating") {
            EXPECT_FALSE(reader.read(invalid)) << reader.name;
        }
    }
}
