// Every reader of XML in the program, fed the same hostile documents: an external entity naming
// a local file, external entities and a DTD on a 127.0.0.1 listener, and entity expansion
// without bound. None may show the file's content, connect anywhere, or accept the expansion.

#include "import/DocxReader.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlLoader.h"
#include "xml/XmlStrings.h"
#include "xml/XmlTree.h"
#include "xml/XmlValidator.h"

#include "common/fixture_edits.h"
#include "common/loopback_listener.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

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

std::vector<Reader> readers() {
    return {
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
        const auto laughs = reader.read(reader.document(billionLaughs(root), "&lol9;"));
        if (laughs) {
            EXPECT_LT(laughs->size(), 100000u);
            EXPECT_EQ(std::string(reader.name), "XmlLoader not validating");
        }
    }
}

} // namespace
