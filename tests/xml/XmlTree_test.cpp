/*
 * Checks XmlTree, which reads a project into XmlElement nodes that are walked by first child and
 * next sibling. Small helpers find a child by local name or gather text, and the tests compare
 * what they return after importing the rich fixture or an edited copy of it. Validation is a
 * setting on the tree and stays in force between imports, so some tests switch it and import
 * again. The expectations on characters, failures and foreign documents largely mirror those for
 * the DOM-based loader, and the last test follows the progress reports made while a file is read.
 */
#include "xml/KaSchemaResolver.h"
#include "xml/XmlStrings.h"
#include "xml/XmlTree.h"

#include "common/fixture_edits.h"
#include "common/loopback_listener.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string richFixture() {
    return katest::readFile(std::string(KA_TEST_DATA_DIR) + "/xml/v3-rich.kaproject");
}

using katest::replaced;

/// The first child of the element with the local name; null when none.
const XmlElement* child(const XmlElement* parent, std::u16string_view name) {
    // A null parent simply gives null, so calls can be nested along a path and only the final
    // result needs a check. Names are compared without prefix, and the namespace is not looked at.
    for (auto* c = parent ? parent->getFirstElementChild() : nullptr; c;
         c = c->getNextElementSibling())
        if (name == c->getLocalName())
            return c;
    return nullptr;
}

/// All text of the tree, for checks that something never appears.
std::u16string allText(const XmlElement* e) {
    // Takes an element's own text first and then that of its children, depth first. That need not
    // be document order, which is fine for finding out whether some text occurs at all.
    std::u16string out(e->getText());
    for (auto* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
        out += allText(c);
    return out;
}

class XmlTreeTest : public ::testing::Test {
protected:
    // Overwrites the same file each time and imports it into the same tree, so repeated calls also
    // test replacing an earlier result.
    bool loadFile(const std::string& bytes) {
        const auto file = dir / "project.kaproject";
        katest::writeFile(file, bytes);
        return tree.importFile(file);
    }
    std::u16string firstParagraph() {
        const XmlElement* text = child(child(tree.getRootElement(), u"texts"), u"text");
        const XmlElement* p = child(child(text, u"content"), u"p");
        // The marker keeps a missing paragraph apart from an empty one, which gives an empty
        // string.
        return p ? std::u16string(p->getText()) : u"<missing>";
    }

    // Defined further down and run once for each validation mode by
    // NoLocalFileNoNetworkNoEntityExplosion.
    void checkSafety();

    katest::TempDir dir;
    // Must be declared before the tree, which is constructed from it.
    KaSchemaResolver resolver;
    XmlTree tree{resolver};
};

TEST_F(XmlTreeTest, RichProjectGivesElementsAttributesAndLeafText) {
    ASSERT_TRUE(loadFile(richFixture())) << tree.getLastError();
    const XmlElement* root = tree.getRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::u16string(root->getNodeName()), u"ka:project");
    EXPECT_EQ(std::u16string(root->getNamespaceURI()), KaSchemaResolver::KAPROJECT_V3_NAMESPACE);
    EXPECT_TRUE(root->getText().empty()) << "white space between elements is dropped";
    const XmlElement* text = child(child(root, u"texts"), u"text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text->getAttribute(u"title")), u"Interview");
    EXPECT_EQ(std::u16string(text->getAttribute(u"timeOffset")), u"-1500");
    // An absent attribute is a null pointer here, not an empty string as with
    // XmlLoader::getAttributeVal. Check it before building a string from it.
    EXPECT_EQ(text->getAttribute(u"absent"), nullptr);
    EXPECT_EQ(firstParagraph(), u"Hello world");
    EXPECT_EQ(child(root, u"version")->getText(), u"2026");
}

TEST_F(XmlTreeTest, CharactersReadAsTheDomWould) {
    // The paragraph is raw XML put between the tags of the first paragraph, and expected is the
    // text the tree must hold for it.
    struct Case {
        std::string paragraph;
        std::u16string expected;
    };
    const Case cases[] = {
        // Forbidden control characters become spaces in place.
        {"He\x0bllo\x0cw\x01rld\x1f", u"He llo w rld "},
        // A raw CR LF becomes LF; a CR written as a reference stays; entities split nothing.
        {"a\tb\nc\r\nd&#13;&#10;e &amp; &lt;x&gt; &quot;", u"a\tb\nc\nd\r\ne & <x> \""},
        {"", u""},
    };
    for (const Case& c : cases) {
        // Loads the edited fixture with validation on, so the replaced characters must satisfy the
        // schema as well as the parser.
        ASSERT_TRUE(loadFile(replaced(richFixture(), "<ka:p>Hello world</ka:p>",
                                      "<ka:p>" + c.paragraph + "</ka:p>")))
            << tree.getLastError();
        // A parser may deliver text in several runs around entities and references; the element
        // still has to hold them joined as one string.
        EXPECT_EQ(firstParagraph(), c.expected) << c.paragraph;
    }
    ASSERT_TRUE(loadFile("\xEF\xBB\xBF" + richFixture())) << "a byte-order mark";
    EXPECT_EQ(firstParagraph(), u"Hello world");
}

TEST_F(XmlTreeTest, InvalidOrUnreadableDocumentsGiveNoTree) {
    std::string noHint = richFixture();
    const auto hint = noHint.find(" xsi:schemaLocation");
    // Erases from the space before the hint up to, but not including, the > that closes the root's
    // start tag. The tag stays well-formed and only the link to the schema is gone.
    noHint.erase(hint, noHint.find('>', hint) - hint);
    // Three different reasons to fail: a start tag that is cut off, no hint to a schema, and a
    // required attribute taken away.
    const std::string cases[] = {
        "<ka:project",
        noHint,
        replaced(richFixture(), R"(title="Interview")", ""),
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(loadFile(bytes));
        EXPECT_EQ(tree.getRootElement(), nullptr);
        EXPECT_FALSE(tree.getLastError().empty());
        // The message has to fit on one line, whatever the parser reported.
        EXPECT_EQ(tree.getLastError().find('\n'), std::string::npos);
    }
    EXPECT_FALSE(tree.importFile(dir / "missing.kaproject"));
    EXPECT_NE(tree.getLastError().find("missing.kaproject"), std::string::npos);
    // A folder named as the file.
    std::filesystem::create_directories(dir / "folder.kaproject");
    // On POSIX systems a folder can be opened for reading and fails only when it is read, so this
    // takes another path than the missing file. It too must give no tree and a message naming the
    // path.
    EXPECT_FALSE(tree.importFile(dir / "folder.kaproject"));
    EXPECT_EQ(tree.getRootElement(), nullptr);
    EXPECT_NE(tree.getLastError().find("folder.kaproject"), std::string::npos);
}

// Without validation a well-formed document gives its tree, valid or not, with its namespaces;
// one that is not well-formed still gives none.
TEST_F(XmlTreeTest, WithoutValidationOnlyWellFormednessCounts) {
    // Stays in force for later imports until it is changed, so the end of the test can turn it on
    // again for the same tree.
    tree.setValidating(false);
    const std::string invalid = replaced(richFixture(), R"(title="Interview")", "");
    ASSERT_TRUE(tree.importString(invalid)) << tree.getLastError();
    EXPECT_EQ(std::u16string(tree.getRootElement()->getLocalName()), u"project");
    EXPECT_NE(std::u16string(tree.getRootElement()->getNamespaceURI()), u"");
    EXPECT_EQ(firstParagraph(), u"Hello world");
    EXPECT_FALSE(tree.importString("<ka:project"));
    // The tree from the successful import above must be gone. Pointers to its elements must not be
    // used after another import.
    EXPECT_EQ(tree.getRootElement(), nullptr);
    EXPECT_FALSE(tree.getLastError().empty());
    tree.setValidating(true);
    // The same text was accepted a few lines earlier, so only the setting can account for the
    // difference.
    EXPECT_FALSE(tree.importString(invalid)) << "validating again";
}

// --- Safety against foreign documents -----------------------------------------------------

/// A TCP listener on 127.0.0.1 that records whether anyone connected.
using Listener = katest::LoopbackListener;

TEST_F(XmlTreeTest, NoLocalFileNoNetworkNoEntityExplosion) {
    for (bool validating : {true, false}) {
        SCOPED_TRACE(validating ? "validating" : "not validating");
        tree.setValidating(validating);
        checkSafety();
    }
}

void XmlTreeTest::checkSafety() {
    const auto secretFile = dir / "secret.txt";
    katest::writeFile(secretFile, "TOP-SECRET-CONTENT");
    std::string local = richFixture();
    local.insert(local.find("<ka:project"), "<!DOCTYPE ka:project [<!ENTITY xxe SYSTEM \"file://" +
                                                secretFile.string() + "\">]>\n");
    local = replaced(local, "<ka:p>Second</ka:p>", "<ka:p>&xxe;</ka:p>");
    // Being refused is fine too. Only a tree that contains the secret text counts as a failure.
    if (loadFile(local)) {
        EXPECT_EQ(XmlStrings::toUtf8(allText(tree.getRootElement())).find("TOP-SECRET"),
                  std::string::npos);
    }

    Listener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    std::string remote =
        replaced(richFixture(), R"(kaproject-V3-project.xsd")",
                 "kaproject-V3-project.xsd urn:other " + url +
                     "/other.xsd\" xsi:noNamespaceSchemaLocation=\"" + url + "/none.xsd\"");
    remote.insert(remote.find("<ka:project"),
                  "<!DOCTYPE ka:project SYSTEM \"" + url + "/dtd\" [<!ENTITY % pe SYSTEM \"" + url +
                      "/pe\"> %pe; <!ENTITY net SYSTEM \"" + url + "/ent\">]>\n");
    remote = replaced(remote, "<ka:p>Second</ka:p>", "<ka:p>&net;</ka:p>");
    // The result does not matter, only whether a connection was made while the schema hints, the
    // external subset and both entities were dealt with.
    loadFile(remote);
    EXPECT_FALSE(listener.connected());

    std::string doctype = "<!DOCTYPE ka:project [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        // Every level repeats the one before ten times, so lol9 would expand to a billion copies
        // of a three-letter word.
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doctype += "&lol" + std::to_string(i - 1) + ";";
        doctype += "\">\n";
    }
    std::string laughs = richFixture();
    laughs.insert(laughs.find("<ka:project"), doctype + "]>\n");
    // Must fail in both modes. This is stricter than the loader's test, which tolerates a small
    // partial tree when not validating.
    EXPECT_FALSE(loadFile(replaced(laughs, "<ka:p>Second</ka:p>", "<ka:p>&lol9;</ka:p>")));
}

} // namespace

TEST_F(XmlTreeTest, ReadingAFileReportsItsProgressUpToItsSize) {
    // A paragraph of 400,000 bytes: the parser takes the file in many pieces.
    const std::string bytes = replaced(richFixture(), "<ka:p>Hello world</ka:p>",
                                       "<ka:p>" + std::string(400000, 'a') + "</ka:p>");
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    // The callback refers to the local vector, while the tree belongs to the fixture and outlives
    // it. It is replaced below before the vector goes out of scope.
    tree.setReadProgress(
        [&](std::size_t read, std::size_t size) { reports.emplace_back(read, size); });
    ASSERT_TRUE(loadFile(bytes)) << tree.getLastError();
    // More than two reports show that progress comes while reading and not just once at the end.
    ASSERT_GT(reports.size(), 2u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, bytes.size());
        if (i > 0) {
            // The count may repeat but never goes back, and the size stays the full file size, so
            // a progress bar fed with it does not jump.
            EXPECT_GE(reports[i].first, reports[i - 1].first);
        }
    }
    // The first report comes before the whole file is read, and the last reaches its exact size,
    // so progress ends at 100 percent.
    EXPECT_LT(reports.front().first, bytes.size());
    EXPECT_EQ(reports.back().first, bytes.size());

    // A report that raises ends the import with its reason; without a callback nothing is
    // called.
    tree.setReadProgress([](std::size_t, std::size_t) { throw std::runtime_error("stopped"); });
    // The exception does not leave importFile. This lets a callback cancel a long import, with its
    // own text as part of the reason.
    EXPECT_FALSE(loadFile(bytes));
    EXPECT_NE(tree.getLastError().find("stopped"), std::string::npos) << tree.getLastError();
    reports.clear();
    // An empty function removes the callback. Had the throwing one stayed in place, the import
    // below would fail.
    tree.setReadProgress({});
    EXPECT_TRUE(loadFile(bytes)) << tree.getLastError();
}
