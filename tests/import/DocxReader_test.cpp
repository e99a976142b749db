// The reader of word-processing packages: formatting through runs, paragraph and character
// styles with the on/off rule, breaks, tabs, text boxes, tables, namespace prefixes; packages
// that are broken or unsafe.
#include "import/DocxReader.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both document() and styles() bind their prefix to this namespace. The reader has to go by it and
// not by the prefix, which the AnotherPrefix case checks.
const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string docxReaderJsonString(const std::string& s) {
    std::string out = "\"";
    // The unsigned type matters: where char is signed, a UTF-8 byte such as 0xC3 would be negative
    // and fall into the control character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // The escape takes six characters and the terminating null, so eight bytes are enough.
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
    // The layout is a JSON array with one object per part, in the given order; a comma goes in
    // front as soon as something follows the opening bracket. rawLayout is appended as it stands,
    // so it must already be valid JSON: one entry or several with commas between them.
    std::string layout = "[";
    for (const auto& [name, text] : parts)
        layout += (layout.size() > 1 ? "," : "") + std::string("{\"name\":") +
                  docxReaderJsonString(name) + ",\"text\":" + docxReaderJsonString(text) + "}";
    if (!rawLayout.empty())
        layout += (layout.size() > 1 ? "," : "") + rawLayout;
    layout += "]";
    katest::writeFile(file.string() + ".json", layout);
    // The single quotes keep a path with spaces one shell argument.
    const std::string cmd = "/usr/bin/python3 '" + KA_ZIP_MAKER + "' '" + file.string() + "' '" +
                            file.string() + ".json'";
    // ADD_FAILURE marks the test as failed but lets it run on, and unlike the ASSERT macros it may
    // stand in a function that returns a value. The path is therefore returned even when the
    // script failed.
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot write " << file;
    fs::remove(file.string() + ".json");
    return file;
}

// Wraps paragraphs in a whole main document part. The body must use the same prefix as the root:
// with "q" the root is q:document, and its paragraphs have to be written as q:p.
std::string document(const std::string& body, const std::string& prefix = "w") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><" + prefix +
           ":document xmlns:" + prefix + "=\"" + kWordNs + "\"><" + prefix + ":body>" + body +
           "</" + prefix + ":body></" + prefix + ":document>";
}

// Wraps style definitions in a styles part. The prefix is fixed here, so the definitions are
// written with w: even if the document uses another one.
std::string styles(const std::string& inner) {
    return std::string("<?xml version=\"1.0\"?><w:styles xmlns:w=\"") + kWordNs + "\">" + inner +
           "</w:styles>";
}

// The model as "{commands}text" per element with text; paragraph signs as "/".
std::string render(const ka::rtf::KaDocument& model) {
    std::string out;
    for (auto it = model.getElementsBegin(); it != model.getElementsEnd(); ++it) {
        // Elements without text leave no trace, so an expected string says nothing about them.
        if ((*it)->text().empty())
            continue;
        // The commands keep the order the model holds them in and are not sorted, so
        // "{bold,italic}" would not match a model that lists italic first.
        std::string commands;
        for (auto c = (*it)->getActiveCommandsBegin(); c != (*it)->getActiveCommandsEnd(); ++c) {
            std::ostringstream name; // names strike-through too, unlike getName
            ka::rtf::operator<<(name, (*c)->getCommandEnum());
            commands += (commands.empty() ? "" : ",") + name.str();
        }
        std::string text = (*it)->text();
        // U+2029 takes three bytes in UTF-8, hence the 3 in the replacement. Searching from the
        // start again ends, because the slash put in holds no paragraph sign.
        for (auto at = text.find("\u2029"); at != std::string::npos; at = text.find("\u2029"))
            text.replace(at, 3, "/");
        // Neighbouring elements are not joined here, so the expected strings also fix how runs are
        // split: "{}plainplain2/" matches only if both unformatted runs and the paragraph sign lie
        // in one element.
        out += "{" + commands + "}" + text;
    }
    return out;
}

// One package made of a main document and perhaps a styles part, with the text render() must give
// for it.
struct DocxCase {
    const char* label;
    std::string document;
    std::string styles; ///< empty: no styles part
    std::string expected;
};

// NotBold names bold only to switch it off, so a reader that takes the mere presence of w:b as
// "on" would show bold in the OffInAStyle case.
const char* kStyles =
    R"(<w:style w:type="paragraph" w:styleId="Strong"><w:rPr><w:b/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Em"><w:rPr><w:i/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="NotBold"><w:rPr><w:b w:val="false"/><w:u/></w:rPr></w:style>)";

// The paragraph sign carries no formatting: after a bold run it opens an element of its own,
// "{bold}same{}/", while after plain text it joins that text, "{} world/". A known character style
// takes the place of the paragraph style, so "em" is italic and not bold; an unknown one leaves
// the paragraph's bold in force. Text inside a drawing or picture is dropped but its paragraph
// signs stay: "x//cell/" has one sign from the box, one from the paragraph around it and one from
// the cell.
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
         "", "{}a\nb c\td\n/"},
        {"TextBoxAndTable",
         document("<w:p><w:r><w:t>x</w:t><w:drawing><w:txbxContent><w:p><w:r><w:t>boxed</w:t>"
                  "</w:r></w:p></w:txbxContent></w:drawing></w:r></w:p>"
                  "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"),
         "", "{}x//cell/"},
        {"AnotherPrefix",
         document("<q:p><q:r><q:rPr><q:b/></q:rPr><q:t>same</q:t></q:r></q:p>", "q"), "",
         "{bold}same{}/"},
        // One branch of alternative content: the choice (a drawing, skipped as drawings are),
        // never the fallback's picture with the same text box again.
        {"AlternativeContentReadsOneBranch",
         document("<w:p xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                  "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:r><w:t xml:space=\"preserve\">"
                  "before </w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
                  "<w:drawing/></mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent><w:p>"
                  "<w:r><w:t>BOXTEXT</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict>"
                  "</mc:Fallback></mc:AlternateContent></w:r><w:r><w:t xml:space=\"preserve\">"
                  " after</w:t></w:r></w:p>"),
         "", "{}before  after/"},
        {"AFallbackAloneIsRead",
         document("<w:p xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                  "<mc:AlternateContent><mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback>"
                  "</mc:AlternateContent></w:p>"),
         "", "{}old/"},
        {"OnlyTheFirstChoice",
         document("<w:p xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                  "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>new</w:t></w:r>"
                  "</mc:Choice><mc:Choice Requires=\"w15\"><w:r><w:t>newer</w:t></w:r>"
                  "</mc:Choice><mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback>"
                  "</mc:AlternateContent></w:p>"),
         "", "{}new/"},
        {"APictureOutsideAlternativeContent",
         document("<w:p><w:r><w:t>a</w:t><w:pict><w:txbxContent><w:p><w:r><w:t>boxed</w:t>"
                  "</w:r></w:p></w:txbxContent></w:pict><w:t>b</w:t></w:r></w:p>"),
         "", "{}a/b/"},
        // A tracked move shows once, where the text went.
        {"MovedTextOnce",
         document("<w:p><w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom><w:r><w:t> stays "
                  "</w:t></w:r><w:moveTo><w:r><w:t>moved</w:t></w:r></w:moveTo></w:p>"),
         "", "{} stays moved/"},
        {"FieldInstructionsLeftOut",
         document("<w:p><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:t>7</w:t></w:r></w:p>"),
         "", "{}7/"},
    };
}

// Each case is read in three ways, from the file, from its bytes and through the one shared
// reader, and all three must render the same.
TEST(DocxReaderTest, FormattingAndStructure) {
    katest::TempDir dir;
    // One reader for every case, as an import reads its packages: nothing of one package may
    // reach the next.
    DocxPackageReader shared;
    for (const DocxCase& c : cases()) {
        SCOPED_TRACE(c.label);
        std::vector<std::pair<std::string, std::string>> parts{{"word/document.xml", c.document}};
        if (!c.styles.empty())
            parts.emplace_back("word/styles.xml", c.styles);
        const fs::path file = writePackage(dir / "t.docx", parts);
        EXPECT_EQ(c.expected, render(DocxReader::parseDocx(file)));
        EXPECT_EQ(c.expected, render(DocxReader::parseDocxBytes(katest::readFile(file))));
        EXPECT_EQ(c.expected, render(shared.parseBytes(katest::readFile(file))));
    }
}

// Builds a relationships part with two entries. The first has an unrelated type and names a part
// that none of the packages holds, so a reader that took the first entry without checking its type
// would go astray. The type passed in is only the last piece of the full type name, such as
// "styles".
std::string relationships(const std::string& type, const std::string& target) {
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rIdX\" Type=\"http://example.com/other\" Target=\"nothing.xml\"/>"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"/></Relationships>";
}

// A package given part by part, for cases that need relationships or part names other than the
// usual two.
struct PackageCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string expected;
};

// Each toggle with every on/off spelling, one run per value: on, off, true, false, 1, 0, absent.
PackageCase onOffValues() {
    PackageCase c{"OnOffValues", {}, ""};
    std::string body;
    const std::pair<const char*, const char*> toggles[] = {
        {"b", "bold"}, {"i", "italic"}, {"u", "underline"}, {"strike", "strikethrough"}};
    for (const auto& [element, name] : toggles) {
        body += "<w:p>";
        const char* values[] = {" w:val=\"on\"",
                                " w:val=\"off\"",
                                " w:val=\"true\"",
                                " w:val=\"false\"",
                                " w:val=\"1\"",
                                " w:val=\"0\"",
                                ""};
        // The letters a to g stand for the seven values and start again at a for each toggle, so a
        // failure shows which spelling was misread.
        char text = 'a';
        for (const char* value : values) {
            body += std::string("<w:r><w:rPr><w:") + element + value + "/></w:rPr><w:t>" + text +
                    "</w:t></w:r>";
            // This relies on the values alternating, with "on" first: a, c, e and g (on, true, 1
            // and no value) switch the toggle on, while b, d and f switch it off. A new value has
            // to keep that alternation.
            const bool on = (text - 'a') % 2 == 0;
            c.expected += std::string("{") + (on ? name : "") + "}" + text;
            ++text;
        }
        body += "</w:p>";
        // The last letter, g, is formatted, so the sign needs braces of its own: "{bold}g{}/".
        c.expected += "{}/";
    }
    // Underline's own values; a style that switches a toggle on and off again.
    body += "<w:p><w:r><w:rPr><w:u w:val=\"double\"/></w:rPr><w:t>d</w:t></w:r>"
            "<w:r><w:rPr><w:u w:val=\"none\"/></w:rPr><w:t>n</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Toggled\"/></w:pPr><w:r><w:t>s</w:t></w:r></w:p>";
    // The n is already unformatted, so the paragraph sign joins it. In Toggled the later of two
    // values for bold wins, which leaves italic alone for the s.
    c.expected += "{underline}d{}n/{italic}s{}/";
    c.parts = {{"word/document.xml", document(body)},
               {"word/styles.xml",
                styles("<w:style w:type=\"paragraph\" w:styleId=\"Toggled\"><w:rPr><w:b/>"
                       "<w:b w:val=\"off\"/><w:i w:val=\"on\"/></w:rPr></w:style>")}};
    return c;
}

// 2,000 character styles, each run in one of them; a later style with a taken id is not used.
PackageCase manyStyles() {
    PackageCase c{"TwoThousandStyles", {}, ""};
    const char* elements[] = {"b", "i", "u", "strike"};
    const char* names[] = {"bold", "italic", "underline", "strikethrough"};
    std::string defined, body = "<w:p>";
    // The style number modulo 4 picks the toggle: S0 is bold, S1 italic, S2 underlined, S3 struck
    // through and S4 bold again. Each run has its style's id as text, so a mismatch names the
    // style.
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "S" + std::to_string(i);
        defined += "<w:style w:type=\"character\" w:styleId=\"" + id +
                   "\"><w:rPr><w:" + elements[i % 4] + "/></w:rPr></w:style>";
        body += "<w:r><w:rPr><w:rStyle w:val=\"" + id + "\"/></w:rPr><w:t>" + id + "</w:t></w:r>";
        c.expected += std::string("{") + names[i % 4] + "}" + id;
    }
    // S7 was first defined as strike, since 7 % 4 = 3. This second definition says bold, and
    // "again" must still come out struck through.
    defined += "<w:style w:type=\"character\" w:styleId=\"S7\"><w:rPr><w:b/></w:rPr></w:style>";
    body += "<w:r><w:rPr><w:rStyle w:val=\"S7\"/></w:rPr><w:t>again</w:t></w:r></w:p>";
    // S1999 is struck through as well (1999 % 4 = 3), yet "again" is expected in braces of its
    // own: formatted runs stay separate elements even when their formatting is equal, unlike
    // unformatted ones.
    c.expected += "{strikethrough}again{}/";
    c.parts = {{"word/document.xml", document(body)}, {"word/styles.xml", styles(defined)}};
    return c;
}

// The cases with relationships check how the parts are found. A target with a leading slash counts
// from the package root and %20 is a space, so "/Text/Main%20Part.xml" is "Text/Main Part.xml";
// "../word/./s.xml" counts from the folder of the main document and gives "word/s.xml". Without
// relationships of its own, doc/main.xml takes the styles.xml beside it. If the named document is
// missing, word/document.xml is read instead.
std::vector<PackageCase> packageCases() {
    // Style P is bold in one styles part and italic in the other, so the formatting of "main"
    // tells which of the two the reader used.
    const std::string bold =
        styles("<w:style w:type=\"paragraph\" w:styleId=\"P\"><w:rPr><w:b/></w:rPr></w:style>");
    const std::string italic =
        styles("<w:style w:type=\"paragraph\" w:styleId=\"P\"><w:rPr><w:i/></w:rPr></w:style>");
    const std::string styled =
        document("<w:p><w:pPr><w:pStyle w:val=\"P\"/></w:pPr><w:r><w:t>main</w:t></w:r></w:p>");
    // Text wrapping breaks, with or without a type, give a newline, while page and column breaks
    // give a space. The box with two paragraphs leaves two signs and no text, then the run goes
    // on: "x//y/".
    return {
        {"TypedBreaks",
         {{"word/document.xml",
           document("<w:p><w:r><w:t>l1</w:t><w:br w:type=\"textWrapping\"/><w:t>l2</w:t>"
                    "<w:br w:clear=\"all\"/><w:t>l3</w:t>"
                    "<w:br w:type=\"textWrapping\" w:clear=\"left\"/><w:t>l4</w:t><w:br/>"
                    "<w:t>l5</w:t><w:cr/><w:t>l6</w:t><w:br w:type=\"page\"/><w:t>p</w:t>"
                    "<w:br w:type=\"column\"/><w:t>c</w:t></w:r></w:p>")}},
         "{}l1\nl2\nl3\nl4\nl5\nl6 p c/"},
        onOffValues(),
        {"TextBoxWithTabsInADrawing",
         {{"word/document.xml",
           document("<w:p><w:r><w:t>x</w:t><w:drawing><w:txbxContent><w:p><w:pPr><w:tabs>"
                    "<w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>boxed</w:t>"
                    "</w:r></w:p><w:p><w:r><w:instrText>PAGE</w:instrText><w:t>too</w:t></w:r>"
                    "</w:p></w:txbxContent></w:drawing><w:t>y</w:t></w:r></w:p>")}},
         "{}x//y/"},
        {"MainDocumentNamedByTheRelationships",
         {{"_rels/.rels", relationships("officeDocument", "word/document2.xml")},
          {"word/_rels/document2.xml.rels", relationships("styles", "custom.xml")},
          {"word/document.xml", document("<w:p><w:r><w:t>wrong</w:t></w:r></w:p>")},
          {"word/styles.xml", italic},
          {"word/document2.xml", styled},
          {"word/custom.xml", bold}},
         "{bold}main{}/"},
        {"AbsoluteAndEscapedTargets",
         {{"_rels/.rels", relationships("officeDocument", "/Text/Main%20Part.xml")},
          {"Text/_rels/Main Part.xml.rels", relationships("styles", "../word/./s.xml")},
          {"Text/Main Part.xml", styled},
          {"word/s.xml", bold}},
         "{bold}main{}/"},
        {"MainDocumentWithoutRelationshipsOfItsOwn",
         {{"_rels/.rels", relationships("officeDocument", "doc/main.xml")},
          {"doc/main.xml", styled},
          {"doc/styles.xml", italic},
          {"word/styles.xml", bold}},
         "{italic}main{}/"},
        {"RelationshipsNamingAMissingPart",
         {{"_rels/.rels", relationships("officeDocument", "word/gone.xml")},
          {"word/document.xml", styled},
          {"word/styles.xml", bold}},
         "{bold}main{}/"},
        manyStyles(),
    };
}

TEST(DocxReaderTest, PackagesReadAsWritten) {
    katest::TempDir dir;
    for (const PackageCase& c : packageCases()) {
        SCOPED_TRACE(c.label);
        const fs::path file = writePackage(dir / "p.docx", c.parts);
        EXPECT_EQ(c.expected, render(DocxReader::parseDocx(file)));
    }
}

// Each broken package must end in a DocxError whichever way it is read: from the file, from its
// bytes or through a shared reader.
TEST(DocxReaderTest, BrokenAndUnsafePackagesFailWithoutTouchingAnything) {
    katest::TempDir dir;
    // The external entity below points at this file, so its content would show up if the reader
    // resolved the entity.
    katest::writeFile(dir / "secret.txt", "SECRET");
    const std::string good = document("<w:p><w:r><w:t>ok</w:t></w:r></w:p>");
    // These bytes serve twice: cut in half they are the truncated package, and whole they are the
    // sound package read between the broken ones at the end.
    const std::string bytes =
        katest::readFile(writePackage(dir / "g.docx", {{"word/document.xml", good}}));
    const std::string withEntity = document("<w:p><w:r><w:t>&x;</w:t></w:r></w:p>");
    // A DOCTYPE has to stand between the XML declaration and the root element. The declaration
    // written by document() is therefore cut off, the + 2 skipping its "?>", and a new one goes in
    // front.
    const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file://" +
                               (dir / "secret.txt").string() + "\">]>" +
                               withEntity.substr(withEntity.find("?>") + 2);
    // Each entity repeats the one before ten times: a is 10 characters, b 100, and f comes to
    // 1,000,000.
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
    // A relationship that names an existing part of the wrong kind is an error, even with a sound
    // word/document.xml in the package; only a missing target falls back to that one. The last two
    // packages have no parts, so their layout is the raw entries alone, and neither
    // "../word/document.xml" nor "/word/document.xml" may pass for the main document.
    std::vector<Case> broken{
        {"not a zip", "plain text"},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"no document part",
         katest::readFile(writePackage(dir / "n.docx", {{"word/other.xml", good}}))},
        {"the relationships name the styles as the document",
         katest::readFile(writePackage(
             dir / "r.docx", {{"_rels/.rels", relationships("officeDocument", "word/styles.xml")},
                              {"word/document.xml", good},
                              {"word/styles.xml", styles("")}}))},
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
        // Written as try and catch because the message is checked too. An exception of another
        // type is not caught here and fails the test.
        try {
            const auto model = DocxReader::parseDocx(dir / "c.docx");
            ADD_FAILURE() << "read: " << render(model);
        } catch (const DocxError& e) {
            // The message must not quote the entity's file either, not just the model.
            EXPECT_EQ(std::string::npos, std::string(e.what()).find("SECRET"));
        }
        EXPECT_THROW(DocxReader::parseDocxBytes(c.bytes), DocxError);
    }
    // A reader shared by many packages fails on each broken one alike and reads the next sound
    // one as a new reader would.
    DocxPackageReader shared;
    for (const Case& c : broken) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(shared.parseBytes(c.bytes), DocxError);
        // The sound package follows every single failure, so anything left behind by one broken
        // package shows at once and is not covered up by the next.
        EXPECT_EQ("{}ok/", render(shared.parseBytes(bytes)));
    }
}

} // namespace
