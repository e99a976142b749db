// The reader of word-processing packages: formatting through runs, paragraph and character
// styles with the on/off rule, breaks, tabs, text boxes, tables, namespace prefixes; packages
// that are broken or unsafe.
#include "import/DocxReader.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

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

// A package written by python3's zipfile (through the archive tests' writer).
fs::path writePackage(const fs::path& file,
                      const std::vector<std::pair<std::string, std::string>>& parts,
                      const std::string& rawLayout = "") {
    std::string layout = "[";
    for (const auto& [name, text] : parts)
        layout += (layout.size() > 1 ? "," : "") + std::string("{\"name\":") + jsonString(name) +
                  ",\"text\":" + jsonString(text) + "}";
    if (!rawLayout.empty())
        layout += (layout.size() > 1 ? "," : "") + rawLayout;
    layout += "]";
    katest::writeFile(file.string() + ".json", layout);
    const std::string cmd =
        "/usr/bin/python3 '" KA_ZIP_MAKER "' '" + file.string() + "' '" + file.string() + ".json'";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot write " << file;
    fs::remove(file.string() + ".json");
    return file;
}

std::string document(const std::string& body, const std::string& prefix = "w") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><" + prefix +
           ":document xmlns:" + prefix + "=\"" + kWordNs + "\"><" + prefix + ":body>" + body +
           "</" + prefix + ":body></" + prefix + ":document>";
}

std::string styles(const std::string& inner) {
    return std::string("<?xml version=\"1.0\"?><w:styles xmlns:w=\"") + kWordNs + "\">" + inner +
           "</w:styles>";
}

// The model as "{commands}text" per element with text; paragraph signs as "/".
std::string render(const ka::rtf::KaDocument& model) {
    std::string out;
    for (auto it = model.getElementsBegin(); it != model.getElementsEnd(); ++it) {
        if ((*it)->text().empty())
            continue;
        std::string commands;
        for (auto c = (*it)->getActiveCommandsBegin(); c != (*it)->getActiveCommandsEnd(); ++c)
            commands += (commands.empty() ? "" : ",") + (*c)->getName();
        std::string text = (*it)->text();
        for (auto at = text.find("\u2029"); at != std::string::npos; at = text.find("\u2029"))
            text.replace(at, 3, "/");
        out += "{" + commands + "}" + text;
    }
    return out;
}

struct DocxCase {
    const char* label;
    std::string document;
    std::string styles; ///< empty: no styles part
    std::string expected;
};

const char* kStyles =
    R"(<w:style w:type="paragraph" w:styleId="Strong"><w:rPr><w:b/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Em"><w:rPr><w:i/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="NotBold"><w:rPr><w:b w:val="false"/><w:u/></w:rPr></w:style>)";

std::vector<DocxCase> cases() {
    return {
        {"RunFormatting",
         document("<w:p><w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>Hello</w:t></w:r>"
                  "<w:r><w:t xml:space=\"preserve\"> world</w:t></w:r></w:p>"),
         "", "{bold,italic}Hello{} world/"},
        {"ParagraphStyleAndOffValues",
         document("<w:p><w:pPr><w:pStyle w:val=\"Strong\"/></w:pPr><w:r><w:t>bold</w:t></w:r>"
                  "<w:r><w:rPr><w:b w:val=\"0\"/></w:rPr><w:t>plain</w:t></w:r>"
                  "<w:r><w:rPr><w:b w:val=\"false\"/></w:rPr><w:t>plain2</w:t></w:r></w:p>"),
         styles(kStyles), "{bold}bold{}plainplain2/"},
        {"CharacterStyleReplacesParagraphStyle",
         document("<w:p><w:pPr><w:pStyle w:val=\"Strong\"/></w:pPr>"
                  "<w:r><w:rPr><w:rStyle w:val=\"Em\"/></w:rPr><w:t>em</w:t></w:r>"
                  "<w:r><w:rPr><w:rStyle w:val=\"Missing\"/></w:rPr><w:t>still</w:t></w:r></w:p>"),
         styles(kStyles), "{italic}em{bold}still{}/"},
        {"OffInAStyle",
         document("<w:p><w:pPr><w:pStyle w:val=\"NotBold\"/></w:pPr><w:r><w:t>u</w:t></w:r></w:p>"),
         styles(kStyles), "{underline}u{}/"},
        {"BreaksAndTabs",
         document("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                  "<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/><w:t>c</w:t>"
                  "<w:tab/><w:t>d</w:t><w:cr/></w:r></w:p>"),
         "", "{}a\nbc\td\n/"},
        {"TextBoxAndTable",
         document("<w:p><w:r><w:t>x</w:t><w:drawing><w:txbxContent><w:p><w:r><w:t>boxed</w:t>"
                  "</w:r></w:p></w:txbxContent></w:drawing></w:r></w:p>"
                  "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"),
         "", "{}x//cell/"},
        {"AnotherPrefix",
         document("<q:p><q:r><q:rPr><q:b/></q:rPr><q:t>same</q:t></q:r></q:p>", "q"), "",
         "{bold}same{}/"},
        {"FieldInstructionsLeftOut",
         document("<w:p><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:t>7</w:t></w:r></w:p>"),
         "", "{}7/"},
    };
}

TEST(DocxReaderTest, FormattingAndStructure) {
    katest::TempDir dir;
    for (const DocxCase& c : cases()) {
        SCOPED_TRACE(c.label);
        std::vector<std::pair<std::string, std::string>> parts{{"word/document.xml", c.document}};
        if (!c.styles.empty())
            parts.emplace_back("word/styles.xml", c.styles);
        const fs::path file = writePackage(dir / "t.docx", parts);
        EXPECT_EQ(c.expected, render(DocxReader::parseDocx(file)));
        EXPECT_EQ(c.expected, render(DocxReader::parseDocxBytes(katest::readFile(file))));
    }
}

TEST(DocxReaderTest, BrokenAndUnsafePackagesFailWithoutTouchingAnything) {
    katest::TempDir dir;
    katest::writeFile(dir / "secret.txt", "SECRET");
    const std::string good = document("<w:p><w:r><w:t>ok</w:t></w:r></w:p>");
    const std::string bytes =
        katest::readFile(writePackage(dir / "g.docx", {{"word/document.xml", good}}));
    const std::string withEntity = document("<w:p><w:r><w:t>&x;</w:t></w:r></w:p>");
    const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file://" +
                               (dir / "secret.txt").string() + "\">]>" +
                               withEntity.substr(withEntity.find("?>") + 2);
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                               "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
                               "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                               "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><d>&f;</d>";
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::vector<Case> broken{
        {"not a zip", "plain text"},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"no document part",
         katest::readFile(writePackage(dir / "n.docx", {{"word/other.xml", good}}))},
        {"malformed",
         katest::readFile(writePackage(dir / "m.docx", {{"word/document.xml", "<w:document>"}}))},
        {"local file entity",
         katest::readFile(writePackage(dir / "e.docx", {{"word/document.xml", entity}}))},
        {"billion laughs",
         katest::readFile(writePackage(dir / "b.docx", {{"word/document.xml", laughs}}))},
        {"inflating past the limits",
         katest::readFile(writePackage(dir / "z.docx", {},
                                       R"({"name":"word/document.xml","zeros":1073741824})"))},
        {"unsafe names only",
         katest::readFile(writePackage(dir / "u.docx", {},
                                       R"({"name":"../word/document.xml","text":"x"},)"
                                       R"({"name":"/word/document.xml","text":"x"})"))},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.label);
        katest::writeFile(dir / "c.docx", c.bytes);
        try {
            const auto model = DocxReader::parseDocx(dir / "c.docx");
            ADD_FAILURE() << "read: " << render(model);
        } catch (const DocxError& e) {
            EXPECT_EQ(std::string::npos, std::string(e.what()).find("SECRET"));
        }
        EXPECT_THROW(DocxReader::parseDocxBytes(c.bytes), DocxError);
    }
}

} // namespace
