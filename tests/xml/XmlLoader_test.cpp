/*
 * Checks how XmlLoader turns project files into a DOM and offers lookups on it, and that
 * XmlValidator reaches the same verdict without a tree. Most tests take one valid fixture, change
 * a small piece of its text, import the result and look at the returned flag, the last error and
 * the document. Further tests compare the embedded schemas with the repository's, cover the
 * REFI-QDA codebook and project namespaces, and feed in documents that try to read local files,
 * reach the network or blow up through entities. A loopback listener serves as witness for the
 * network tests.
 */
#include "xml/KaSchemaResolver.h"
#include "xml/XmlLoader.h"
#include "xml/XmlStrings.h"
#include "xml/XmlValidator.h"

#include "common/fixture_edits.h"
#include "common/loopback_listener.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/NumberFormatException.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using xercesc::DOMElement;

namespace {

std::string xmlLoaderRichFixture() {
    return katest::readFile(std::string(KA_TEST_DATA_DIR) + "/xml/v3-rich.kaproject");
}

using katest::replaced;

/// The text of the first element the path selects, as UTF-16.
std::u16string textOf(XmlLoader& loader, const std::string& path) {
    // Returns a marker instead of dereferencing null, so a path that selects nothing fails the
    // comparison with a readable value and does not crash the run.
    DOMElement* e = loader.getElement(path);
    if (!e)
        return u"<missing>";
    return std::u16string(e->getTextContent());
}

// Gives each test its own folder, resolver and loader. InvalidProjectTest builds on it to run the
// same setup with parameters.
class XmlLoaderTest : public ::testing::Test {
protected:
    // Every call overwrites the same file and reuses the same loader, so a test that loads several
    // times also exercises importing over an earlier result. Validation is on unless the test
    // turns it off.
    bool loadFile(const std::string& bytes, bool validate = true) {
        const auto file = dir / "project.kaproject";
        katest::writeFile(file, bytes);
        return loader.importFile(file, validate);
    }

    katest::TempDir dir;
    // Must precede the loader, which is constructed from it.
    KaSchemaResolver resolver;
    XmlLoader loader{resolver};
};

TEST_F(XmlLoaderTest, RichProjectLoadsAndOffersLookups) {
    ASSERT_TRUE(loadFile(xmlLoaderRichFixture())) << loader.getLastError();
    ASSERT_NE(loader.getRootElement(), nullptr);
    // Without a context the path starts below the root element, so ka:project itself is not part
    // of it.
    DOMElement* text = loader.getElement("ka:texts/ka:text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(loader.getAttributeVal(u"title", text), "Interview");
    EXPECT_EQ(loader.getAttributeIntVal(u"timeOffset", text), -1500);
    // A missing attribute reads as an empty string here, so this call cannot tell absent from
    // empty. The integer variant throws instead, see IntegerAttributes.
    EXPECT_EQ(loader.getAttributeVal(u"absent", text), "");
    EXPECT_EQ(textOf(loader, "ka:texts/ka:text/ka:content/ka:p"), u"Hello world");
    // Relative to a context node, and from the document root.
    DOMElement* code = loader.getElement("//ka:code", loader.getRootElement());
    ASSERT_NE(code, nullptr);
    // The double slash searches at any depth, and the first match in document order is the
    // outermost code.
    EXPECT_EQ(loader.getAttributeVal(u"name", code), "Top");
    EXPECT_EQ(loader.getElement("ka:texts/ka:nothing"), nullptr);
    // Passing null as the context gives null; it does not fall back to the root as leaving the
    // argument out does.
    EXPECT_EQ(loader.getElement("ka:texts", nullptr), nullptr);
}

// A lookup on a loader without a document has to return null, so callers need not check for a
// document first.
TEST_F(XmlLoaderTest, LookupBeforeAnyImportGivesNull) {
    EXPECT_EQ(loader.getRootElement(), nullptr);
    EXPECT_EQ(loader.getElement("ka:texts"), nullptr);
}

TEST_F(XmlLoaderTest, IntegerAttributes) {
    // Loaded without validation, since the element r belongs to no schema.
    ASSERT_TRUE(loader.importString(R"(<r a=" 42 " b="" c="4a" d="-7"/>)", false));
    DOMElement* r = loader.getRootElement();
    // White space around the number is ignored, so " 42 " gives 42.
    EXPECT_EQ(loader.getAttributeIntVal(u"a", r), 42);
    EXPECT_EQ(loader.getAttributeIntVal(u"d", r), -7);
    // Empty, partly numeric and missing values all throw. "4a" is not read as 4, and there is no
    // default of 0 that could pass for a real value, so callers must know the attribute is present
    // or catch the exception.
    EXPECT_THROW(loader.getAttributeIntVal(u"b", r), xercesc::NumberFormatException);
    EXPECT_THROW(loader.getAttributeIntVal(u"c", r), xercesc::NumberFormatException);
    EXPECT_THROW(loader.getAttributeIntVal(u"missing", r), xercesc::NumberFormatException);
}

TEST_F(XmlLoaderTest, ForbiddenControlCharactersReadBackAsSpacesInPlace) {
    // XML 1.0 does not allow these control characters, so a parser handed them unchanged would
    // reject the file. Each is exchanged for exactly one space: 13 characters go in and 13 come
    // out, which keeps positions counted in the text valid.
    const std::string bytes = replaced(xmlLoaderRichFixture(), "<ka:p>Hello world</ka:p>",
                                       "<ka:p>He\x0bllo\x0cw\x01rld\x1f</ka:p>");
    ASSERT_TRUE(loadFile(bytes)) << loader.getLastError();
    EXPECT_EQ(textOf(loader, "ka:texts/ka:text/ka:content/ka:p"), u"He llo w rld ");
}

TEST_F(XmlLoaderTest, TabLineFeedAndCharacterReferenceCarriageReturnSurvive) {
    // A raw CR LF becomes LF (XML line-end handling); a CR written as a reference stays.
    const std::string bytes = replaced(xmlLoaderRichFixture(), "<ka:p>Hello world</ka:p>",
                                       "<ka:p>a\tb\nc\r\nd&#13;&#10;e</ka:p>");
    // The raw CR LF shrinks to one unit while the two references stay two, so text written with
    // raw carriage returns would shift later positions. XmlEscape::text writes a carriage return
    // as &#13;, which depends on the behaviour checked here.
    ASSERT_TRUE(loadFile(bytes)) << loader.getLastError();
    EXPECT_EQ(textOf(loader, "ka:texts/ka:text/ka:content/ka:p"), u"a\tb\nc\nd\r\ne");
}

TEST_F(XmlLoaderTest, ByteOrderMarkLoads) {
    // The three bytes are the UTF-8 byte-order mark. It must not end up as content ahead of the
    // XML declaration.
    ASSERT_TRUE(loadFile("\xEF\xBB\xBF" + xmlLoaderRichFixture())) << loader.getLastError();
    EXPECT_EQ(textOf(loader, "ka:texts/ka:text/ka:content/ka:p"), u"Hello world");
}

TEST_F(XmlLoaderTest, ManyPredefinedEntitiesAndCharacterReferencesAreNoExpansionAttack) {
    std::string many;
    // Gives 60,000 references in one paragraph. Long text full of escaped characters is ordinary
    // input and must not run into the expansion limit that stops BillionLaughsIsRefused.
    for (int i = 0; i < 20000; ++i)
        many += "&amp;&lt;&#x41;";
    ASSERT_TRUE(loadFile(
        replaced(xmlLoaderRichFixture(), "<ka:p>Second</ka:p>", "<ka:p>" + many + "</ka:p>")))
        << loader.getLastError();
}

TEST_F(XmlLoaderTest, UnreadableFileFails) {
    EXPECT_FALSE(loader.importFile(dir / "missing.kaproject", true));
    // Callers can rely on the prefix to see that the file could not be read, as opposed to being
    // read and found invalid.
    EXPECT_NE(loader.getLastError().find("Failed to read XML file: "), std::string::npos);
    EXPECT_EQ(loader.getRootElement(), nullptr);
}

// One edit that turns the valid fixture into an invalid one. The name also becomes part of the
// test's name.
struct InvalidCase {
    const char* name;
    const char* from;
    const char* to;
};

// Test output names the case instead of dumping its bytes (which hold addresses).
void PrintTo(const InvalidCase& c, std::ostream* out) {
    *out << c.name;
}

// Combines the loader fixture with a parameter, so a case can use loadFile and GetParam together.
class InvalidProjectTest : public XmlLoaderTest,
                           public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidProjectTest, IsNotReadAtAll) {
    const InvalidCase& c = GetParam();
    const std::string bytes = replaced(xmlLoaderRichFixture(), c.from, c.to);
    EXPECT_FALSE(loadFile(bytes));
    EXPECT_FALSE(loader.getLastError().empty());
    // A rejected document leaves no tree behind, so code that overlooks the returned flag cannot
    // go on with half-checked data.
    EXPECT_EQ(loader.getRootElement(), nullptr);
    // The streaming validator that checks written files agrees.
    XmlValidator validator(resolver);
    // The validator gets the bytes directly, not the file, and has to reach the same verdict as
    // the loader. If the two disagreed, the program could write a file that it later refuses to
    // open.
    EXPECT_FALSE(validator.validate(bytes));
    EXPECT_FALSE(validator.getLastError().empty());
}

// The cases range from well-formedness through attribute patterns to identity rules. For instance,
// DuplicateIdAcrossKinds gives a code the id t_0 that a text already has, so ids must be unique
// over all kinds, and LowerCaseColour turns #044B9B into #044b9b, which the upper-case pattern
// refuses. The from texts must match the fixture exactly.
const InvalidCase invalidCases[] = {
    {"MissingRequiredAttribute", R"(<ka:text title="Interview" )", "<ka:text "},
    {"NoSchemaHint",
     R"( xsi:schemaLocation="http://ka.example.org/2026/kaprojectV3 kaproject-V3-project.xsd")",
     ""},
    {"UnknownNamespace", "http://ka.example.org/2026/kaprojectV3",
     "http://ka.example.org/2026/kaprojectV9"},
    {"DuplicateIdAcrossKinds", R"(<ka:code id="c_0")", R"(<ka:code id="t_0")"},
    {"CodingNamesAText", R"(code="c_1"/>)", R"(code="t_0"/>)"},
    {"PersonOfAnAIPrompt", R"(document="t_0")", R"(document="aimi_p_0")"},
    {"LowerCaseColour", R"(color="#044B9B")", R"(color="#044b9b")"},
    {"CodeWithoutPos", R"(pos="0" createdUTC)", "createdUTC"},
    {"ReferenceToNothing", R"(<ka:member ref="t_0"/>)", R"(<ka:member ref="t_9"/>)"},
    {"ParentIsNotACode", R"(parent="c_0")", R"(parent="t_0")"},
    {"BadTimestamp", R"(time="00:01:02,003")", R"(time="0:01:02,003")"},
    {"FractionalLifeCycle", R"(createdUTC="2026-01-02T03:04:05")",
     R"(createdUTC="2026-01-02T03:04:05.5")"},
    {"UnknownStyle", R"(type="bold")", R"(type="blink")"},
    {"NegativeStart", R"(start="6")", R"(start="-6")"},
    {"MissingSection", "<ka:groups>", "<ka:other>"},
    {"NotWellFormed", "</ka:project>", "</ka:projec>"},
    {"CommentWithoutMemos", "<ka:memos/>\n                </ka:aicomment>", "</ka:aicomment>"},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, so case names must not contain spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Schema, InvalidProjectTest, ::testing::ValuesIn(invalidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlLoaderTest, ValidatorAcceptsTheRichProject) {
    XmlValidator validator(resolver);
    EXPECT_TRUE(validator.validate(xmlLoaderRichFixture())) << validator.getLastError();
    // Fails in the middle of a start tag, so the next call shows that nothing of the broken parse
    // is carried over.
    EXPECT_FALSE(validator.validate("<x"));
    EXPECT_TRUE(validator.validate(xmlLoaderRichFixture())) << "a validator is reusable";
}

// Validators run on workers: what they find goes back through getLastError and never into the
// program's log, which belongs to the main thread.
TEST_F(XmlLoaderTest, ValidatorsOnWorkersReportWithoutLogging) {
    katest::WxLogCapture log;
    // Two kinds of failure are tried: this one is not well-formed, the next is well-formed but
    // breaks the schema. Parsers may report them by different routes, and neither may reach the
    // log.
    const std::string invalid = replaced(xmlLoaderRichFixture(), "</ka:project>", "</ka:projec>");
    const std::string misplaced =
        replaced(xmlLoaderRichFixture(), "<ka:p>Second</ka:p>", "<ka:x/>");
    // Sized before the threads start. Each worker writes only its own element and the vector never
    // grows, so no lock is needed.
    std::vector<std::string> errors(4);
    std::vector<std::thread> workers;
    // The index is captured by value because the loop variable moves on while the workers run. Odd
    // indexes take the malformed text and even ones the misplaced element, so two workers get
    // each.
    for (std::size_t i = 0; i < errors.size(); ++i)
        workers.emplace_back([&, i] {
            KaSchemaResolver own; // resolvers are not shared by threads
            XmlValidator validator(own);
            if (!validator.validate(i % 2 ? invalid : misplaced))
                errors[i] = validator.getLastError();
        });
    // All workers must be joined before the errors and the captured log are read; until then they
    // may still be writing.
    for (std::thread& worker : workers)
        worker.join();
    // This also catches a validator that wrongly accepted its document, because its slot stays
    // empty and holds no line number.
    for (const std::string& error : errors)
        EXPECT_NE(error.find("(line "), std::string::npos) << error;
    // front() is evaluated only when the expectation fails, which means there is at least one
    // entry to read.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().text;
}

// Text read in pieces of any size validates as the same text in one; an invalid or cut-off
// document fails, and what the reader raises ends the check with its message.
TEST_F(XmlLoaderTest, ValidatorReadsTextInPieces) {
    XmlValidator validator(resolver);
    const std::string fixture = xmlLoaderRichFixture();
    // Makes a reader that hands out the text in pieces of at most size bytes. It refers to the
    // string without copying it, so the string must outlive the reader, and it remembers its
    // position, so every validation needs a new one.
    const auto pieces = [](const std::string& text, std::size_t size) {
        return [&text, size, at = std::size_t{0}](char* buffer, std::size_t room) mutable {
            // Never more than the piece size, the room in the buffer or what is left. Ten bytes in
            // pieces of 7 come as 7, 3 and then 0, and 0 marks the end of the text.
            const std::size_t n = std::min({size, room, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return n;
        };
    };
    // Pieces of one byte split every tag, entity and multi-byte character. The largest size,
    // 65536, leaves it to the validator's buffer to set the limit.
    for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(validator.validate(pieces(fixture, size))) << validator.getLastError();
        // Half of the document ends long before the root is closed. The end of the input must
        // count as an error and not as a finished document.
        const std::string cut = fixture.substr(0, fixture.size() / 2);
        EXPECT_FALSE(validator.validate(pieces(cut, size)));
        EXPECT_FALSE(validator.getLastError().empty());
        const std::string invalid = replaced(fixture, "</ka:project>", "</ka:projec>");
        EXPECT_FALSE(validator.validate(pieces(invalid, size)));
    }
    std::size_t calls = 0;
    // The first two calls deliver bytes 0 to 9 and 10 to 19, and the third throws. The exception
    // must not leave validate; it becomes a false result.
    EXPECT_FALSE(validator.validate([&](char* buffer, std::size_t room) -> std::size_t {
        if (++calls > 2)
            throw std::runtime_error("the writer stopped");
        const std::size_t n = std::min<std::size_t>(room, 10);
        std::memcpy(buffer, fixture.data() + (calls - 1) * 10, n);
        return n;
    }));
    // The message is the exception's own text, with no line number or prefix added, so callers can
    // show it as it is.
    EXPECT_EQ(validator.getLastError(), "the writer stopped");
    EXPECT_TRUE(validator.validate(fixture)) << "a validator is reusable after a failure";
}

TEST(KaSchemaResolverTest, EmbeddedSchemaIsTheRepositoryFile) {
    // Compares the embedded text byte for byte with the schema file, so changing one without the
    // other fails here.
    EXPECT_EQ(std::string(KaSchemaResolver::KAPROJECT_V3_PROJECT_SCHEMA),
              katest::readFile(std::string(KA_SCHEMA_DIR) + "/kaproject-V3-project.xsd"));
    EXPECT_EQ(std::string(KaSchemaResolver::REFI_QDA_PROJECT_SCHEMA),
              katest::readFile(std::string(KA_SCHEMA_DIR) + "/refi-qda/Project.xsd"));
    EXPECT_EQ(std::string(KaSchemaResolver::REFI_QDA_CODEBOOK_SCHEMA),
              katest::readFile(std::string(KA_SCHEMA_DIR) + "/refi-qda/Codebook.xsd"));
    // This schema is checked by its content: it must declare the 0:4 target namespace and keep no
    // mention of 1.0, since a leftover would tie it to the other version's grammar.
    const std::string v04(KaSchemaResolver::REFI_QDA_CODEBOOK_04_SCHEMA);
    EXPECT_NE(v04.find("targetNamespace=\"urn:QDA-XML:codebook:0:4\""), std::string::npos);
    EXPECT_EQ(v04.find("codebook:1.0"), std::string::npos);
}

// --- REFI-QDA ---------------------------------------------------------------------------

std::string codebook(const std::string& ns) {
    // The namespace goes into both the default namespace and the schema hint, while the content
    // stays the same. Whatever differs between two calls is therefore due to the namespace alone.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<CodeBook xmlns=")" +
           ns + R"(" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation=")" +
           ns + R"( Codebook.xsd" origin="test">
  <Codes>
    <Code guid="0e9d1a52-4c1b-4c7e-9a51-0f0b8e9f0a11" name="A" isCodable="true" color="#FF0000">
      <Code guid="0e9d1a52-4c1b-4c7e-9a51-0f0b8e9f0a12" name="B" isCodable="false"/>
    </Code>
  </Codes>
</CodeBook>
)";
}

TEST_F(XmlLoaderTest, CodebookNamespaces) {
    EXPECT_TRUE(loader.importString(codebook("urn:QDA-XML:codebook:1.0"), true))
        << loader.getLastError();
    EXPECT_TRUE(loader.importString(codebook("urn:QDA-XML:codebook:0:4"), true))
        << loader.getLastError();
    // The namespace is spelled with a colon, 0:4. The similar spelling with a dot has no schema
    // and must not be taken for it.
    EXPECT_FALSE(loader.importString(codebook("urn:QDA-XML:codebook:0.4"), true));
    // The grammar is checked, not only the namespace.
    std::string bad = codebook("urn:QDA-XML:codebook:0:4");
    // 17 is the length of isCodable="false" with its quotes. Only the nested code B has that
    // value, so B loses a required attribute while A stays intact.
    bad.replace(bad.find(R"(isCodable="false")"), 17, "");
    EXPECT_FALSE(loader.importString(bad, true));
}

TEST(XmlLoaderRefiTest, ExternalSchemaLocationValidatesAProjectWithoutHint) {
    KaSchemaResolver resolver;
    // The second argument pairs a namespace with a schema location, as an xsi:schemaLocation
    // attribute would, for documents that bring no hint of their own.
    XmlLoader loader(resolver, "urn:QDA-XML:project:1.0 http://www.qdasoftware.org/Project.xsd");
    const std::string project = R"(<?xml version="1.0" encoding="utf-8"?>
<Project xmlns="urn:QDA-XML:project:1.0" name="p" origin="test">
  <CodeBook><Codes><Code guid="0e9d1a52-4c1b-4c7e-9a51-0f0b8e9f0a11" name="A" isCodable="true"/></Codes></CodeBook>
</Project>
)";
    EXPECT_TRUE(loader.importString(project, true)) << loader.getLastError();
    DOMElement* code = loader.getElement("//Code");
    (void)code; // default-namespace elements need a prefix in XPath; the reader uses prefixes
    std::string bad = project;
    // Removes the 9 characters of the name attribute, including the space before it. The rejection
    // shows that the external location really leads to validation and that the document above was
    // not merely parsed.
    bad.replace(bad.find(R"( name="p")"), 9, "");
    EXPECT_FALSE(loader.importString(bad, true));
}

// --- Safety against foreign documents -----------------------------------------------------

/// A TCP listener on 127.0.0.1 that records whether anyone connected.
using XmlLoaderListener = katest::LoopbackListener;

// Proves that the listener notices a connection. Without this, the tests that expect no connection
// would also pass with a listener that never reports one.
TEST(ListenerTest, NoticesAConnection) {
    XmlLoaderListener listener;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Socket addresses hold the host and port in network byte order, hence htonl and htons.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(listener.port()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_TRUE(listener.connected());
    ::close(fd);
}

TEST_F(XmlLoaderTest, ExternalEntityNamingALocalFileIsNotResolved) {
    const auto secretFile = dir / "secret.txt";
    katest::writeFile(secretFile, "TOP-SECRET-CONTENT");
    const std::string doctype =
        "<!DOCTYPE ka:project [<!ENTITY xxe SYSTEM \"file://" + secretFile.string() + "\">]>\n";
    std::string bytes = xmlLoaderRichFixture();
    // A document type declaration has to stand after the XML declaration and before the root
    // element, so it is inserted right in front of the root's start tag.
    bytes.insert(bytes.find("<ka:project"), doctype);
    bytes = replaced(bytes, "<ka:p>Second</ka:p>", "<ka:p>&xxe;</ka:p>");
    // Refusing the document and loading it without the entity's content are both acceptable. What
    // counts is that the secret text never shows up in the tree, with or without validation.
    for (bool validate : {true, false}) {
        if (loadFile(bytes, validate)) {
            ASSERT_NE(loader.getDocument(), nullptr);
            const std::u16string all(loader.getRootElement()->getTextContent());
            EXPECT_EQ(XmlStrings::toUtf8(all).find("TOP-SECRET"), std::string::npos);
        }
    }
    // A plain relative system id as well.
    std::string relative = xmlLoaderRichFixture();
    // The secret lies in the same folder as the project file, so the bare name would find it if
    // system ids were resolved against the document's location.
    relative.insert(relative.find("<ka:project"),
                    "<!DOCTYPE ka:project [<!ENTITY xxe SYSTEM \"secret.txt\">]>\n");
    relative = replaced(relative, "<ka:p>Second</ka:p>", "<ka:p>&xxe;</ka:p>");
    if (loadFile(relative, false)) {
        const std::u16string all(loader.getRootElement()->getTextContent());
        EXPECT_EQ(XmlStrings::toUtf8(all).find("TOP-SECRET"), std::string::npos);
    }
}

TEST_F(XmlLoaderTest, NothingIsFetchedFromTheNetwork) {
    XmlLoaderListener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    // A schema hint for an unknown namespace, a no-namespace hint, an external DTD and an
    // external parameter entity, all pointing at the listener.
    std::string bytes =
        replaced(xmlLoaderRichFixture(), R"(kaproject-V3-project.xsd")",
                 "kaproject-V3-project.xsd urn:other " + url +
                     "/other.xsd\" xsi:noNamespaceSchemaLocation=\"" + url + "/none.xsd\"");
    // The parameter entity is referenced within the declaration itself, so a fetching parser would
    // request it before reaching any element. The general entity matters only once content refers
    // to it, which the next edit takes care of.
    bytes.insert(bytes.find("<ka:project"),
                 "<!DOCTYPE ka:project SYSTEM \"" + url + "/dtd\" [<!ENTITY % pe SYSTEM \"" + url +
                     "/pe\"> %pe; <!ENTITY net SYSTEM \"" + url + "/ent\">]>\n");
    bytes = replaced(bytes, "<ka:p>Second</ka:p>", "<ka:p>&net;</ka:p>");
    // The results are ignored on purpose. Whether such a document loads is not the question here,
    // only whether reading it opens a connection.
    loadFile(bytes, true);
    loadFile(bytes, false);
    // The built-in namespace pointing at the listener is answered from inside the program.
    const std::string hinted = replaced(xmlLoaderRichFixture(), "kaproject-V3-project.xsd\"",
                                        url + "/kaproject-V3-project.xsd\"");
    // The document is otherwise valid, so it must load although its hint names an address that
    // serves no schema. The namespace decides which schema is used, not the location.
    EXPECT_TRUE(loadFile(hinted)) << loader.getLastError();
    XmlValidator validator(resolver);
    validator.validate(bytes);
    // Checked once at the end, so it covers the loads in both modes, the changed hint and the
    // streaming validator.
    EXPECT_FALSE(listener.connected());
}

TEST_F(XmlLoaderTest, BillionLaughsIsRefused) {
    std::string doctype = "<!DOCTYPE ka:project [\n<!ENTITY lol0 \"lol\">\n";
    // Each level refers ten times to the one below. lol1 stands for 30 characters, lol2 for 300,
    // and lol9 for three billion, from a declaration of well under a thousand characters.
    for (int i = 1; i <= 9; ++i) {
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doctype += "&lol" + std::to_string(i - 1) + ";";
        doctype += "\">\n";
    }
    doctype += "]>\n";
    std::string bytes = xmlLoaderRichFixture();
    bytes.insert(bytes.find("<ka:project"), doctype);
    bytes = replaced(bytes, "<ka:p>Second</ka:p>", "<ka:p>&lol9;</ka:p>");
    EXPECT_FALSE(loadFile(bytes, true));
    // Not validating, the parse stops at the limit as well; whatever was built stays small.
    if (loadFile(bytes, false)) {
        // The bound is far below the full expansion, so a tree that was built must have stopped
        // early.
        const std::u16string all(loader.getRootElement()->getTextContent());
        EXPECT_LT(all.size(), 100000u);
    }
    XmlValidator validator(resolver);
    EXPECT_FALSE(validator.validate(bytes));
}

} // namespace
