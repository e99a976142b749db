/*
 * Checks the printed XML of a project three ways: as plain text, against the schema, and as a
 * document loaded back. A test fills a fresh project through the registries, prints it with
 * printValid, and then searches the text or asks the fixture's loader, which printValid has
 * filled, for elements and attributes. Ids such as t_0 and c_1 follow from the order in which
 * texts and codes are added, so reordering a setup changes the expected text. Tests that look for
 * log lines create their LogCapture before they print.
 */
#include "export/KaProjectWriter.h"
#include "export/KaProjectXmlBuilder.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlLoader.h"
#include "xml/XmlStrings.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <xercesc/dom/DOMElement.hpp>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

/// Collects the toolkit log messages written while it lives.
class LogCapture : public wxLog {
public:
    // SetActiveTarget returns the target that was active before, which the destructor puts back.
    // Captures must therefore end in the reverse order of their creation, as local variables do.
    LogCapture() { previous_ = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }
    // Matches part anywhere within a single stored message; text that spans two messages is not
    // found.
    bool contains(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

protected:
    // Stores the bare message as UTF-8 and drops level and record info, so tests can compare
    // wording but cannot tell a warning from an error.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
        lines.push_back(msg.utf8_string());
    }

private:
    wxLog* previous_ = nullptr;
};

// Paragraph starts must be computed from the same string that becomes the content, so the helpers
// below pass one string to both parameters.
std::vector<int> starts(const kastr& content) {
    return Document::computeParaStarts(content);
}

std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const kastr& content) {
    // The index -1 places the text behind those already in the project: the first call yields the
    // text printed as t_0, the second t_1.
    auto text = DocumentRegistry::createText(title, content, starts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    return text;
}

std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
    // The owner is named at creation and the memo is then added to it by its own call; the same
    // pair of steps is used for codes, texts, passages, persons and groups.
    auto memo = DocumentRegistry::createMemo(owner, content, starts(content));
    owner->addMemo(memo);
    return memo;
}

bool xmllintAvailable() {
    // The shell returns a nonzero status when the program is not found, so a machine without
    // xmllint skips the extra check in printValid instead of failing it.
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

/// Runs xmllint with the repository's schema file on the text; "" when valid, else its output.
std::string xmllint(const std::string& text) {
    katest::TempDir dir;
    const auto file = dir / "p.kaproject";
    const auto out = dir / "out.txt";
    katest::writeFile(file, text);
    // Standard output goes to the file first and standard error is then joined to it, because
    // xmllint writes its validation messages to standard error.
    const std::string command = "xmllint --noout --schema '" + std::string(KA_SCHEMA_DIR) +
                                "/kaproject-V3-project.xsd' '" + file.string() + "' >'" +
                                out.string() + "' 2>&1";
    // The returned string is complete before the local folder object is destroyed, so the output
    // can still be read here.
    return std::system(command.c_str()) == 0 ? std::string() : katest::readFile(out);
}

// Each test gets its own project, registered in SetUp and removed in TearDown. A test that puts
// another project into the field has to remove the old one itself, since TearDown sees only the
// current value.
class ProjectWriterTest : public ::testing::Test {
protected:
    void SetUp() override { project = ProjectRegistry::create(); }
    void TearDown() override { ProjectRegistry::remove(project); }

    std::string print() { return KaProjectWriter::printProject(project); }

    /// Prints, checks with our validator and (when present) xmllint, and loads the text.
    std::string printValid() {
        // The checks use EXPECT, so a text that fails the schema is still loaded and returned and
        // the test can report its own mismatches as well. Tests that only need the loader ignore
        // the returned text.
        const std::string text = print();
        std::string error;
        EXPECT_TRUE(KaProjectWriter::validateProjectText(text, &error)) << error << "\n" << text;
        if (xmllintAvailable()) {
            EXPECT_EQ(xmllint(text), "") << text;
        }
        EXPECT_TRUE(loader.importString(text, true)) << loader.getLastError();
        return text;
    }

    std::shared_ptr<Project> project;
    KaSchemaResolver resolver;
    // Built from resolver, which must stay declared above it: members are initialised in the order
    // of their declaration.
    XmlLoader loader{resolver};
};

/// One of everything the format holds.
void buildRichProject(const std::shared_ptr<Project>& project) {
    // Codes a, b and c become c_0, c_1 and c_2. Since b is a child of a, its position is 0 again
    // and it carries parent c_0, while c is at position 1 under the root.
    auto root = project->getRootCode();
    auto a = CodeRegistry::create(root, u"Feelings", -1, false);
    // Given in lower case; the expected text has #FF8000, so the test also covers the change to
    // upper case.
    a->setColour(std::string("#ff8000"));
    auto b = CodeRegistry::create(a, u"Joy & <fun>", -1, false);
    auto c = CodeRegistry::create(root, u"Work", -1, false);
    addMemo(a, u"About feelings");

    // Units 0 to 10 are the greeting, 11 and 12 are two paragraph separators with an empty
    // paragraph between them, 13 is the speaker marker and 14 to 20 are the rest. Range(13, 8)
    // further down covers the marker and the rest exactly.
    auto t1 = addText(project, u"Interview \"one\"", u"Hello world\u2029\u2029\uF476 Second");
    t1->setMediaFile(u"/media/interview.mp3");
    t1->setTimeOffset(-1500);
    auto t2 = addText(project, u"Two", u"Other\r\ntext \U0001F600 end");
    // The same path as for the first text, so that both must refer to the single resource r_1.
    t2->setMediaFile(u"/media/interview.mp3");
    addMemo(t1, u"Text memo");
    t1->addMemo(DocumentRegistry::createImpuls(t1));
    t1->getStyles().addStyle(Range(0, 5), STYLE_BOLD);
    // One range with two flags is printed as two styling elements, italic and then emphase.
    t1->getStyles().addStyle(Range(6, 5), STYLE_ITALIC | STYLE_EMPHASIS);
    auto t3 = addText(project, u"Timed", u"\uF475 first \uF475 second");
    // The positions 0 and 8 are those of the two markers in the content. 1500 ms is printed as
    // 00:00:01,500 and 62000 ms as 00:01:02,000.
    t3->bulkInsertTimestamps({{0, Timestamp(1500)}, {8, Timestamp(62000)}});

    PassageRegistry::insert(PassageRegistry::create(t1, Range(6, 5), b), false);
    PassageRegistry::insert(PassageRegistry::create(t2, Range(0, 5), c), false);
    // Without a code as third argument the passage is a comment. The AI comment below gets no
    // memo, which has to show as an empty memos element.
    auto comment = PassageRegistry::create(t1, Range(0, 5));
    addMemo(comment, u"A comment");
    PassageRegistry::insert(comment, false);
    PassageRegistry::insert(PassageRegistry::createAIComment(t1, Range(6, 5)), false);

    auto person = std::make_shared<Person>(u"Anna", t1, project);
    PersonRegistry::insert(person, t1, -1, false);
    addMemo(person, u"Speaks first");
    auto speaker = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(t1, Range(13, 8), speaker), false);

    auto llm = std::make_shared<LLM>();
    llm->id = 7, llm->name = "Model", llm->model = "m-1", llm->apiVersion = "v1";
    llm->temperature = "0.2";
    auto ai = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
    auto prompt = std::make_shared<AIMetaInfoText>(project);
    prompt->setContent(std::vector<kastr>{u"Summarise."});
    ai->setPromptText(prompt);

    auto dialog = AIDialogRegistry::create(u"Dialog", project);
    dialog->setDlgId("abc");
    dialog->setSpeakerName(u"Me");
    // Refers to the id given to the model above and is printed as the text of llmToUse.
    dialog->setLLMsToUse({7});
    dialog->getOriginal()->setContent(std::vector<kastr>{u"Source"});
    dialog->getDialogText()->setContent(std::vector<kastr>{u"Answer"});
    // Passages can lie in a dialog's documents as well as in texts. Both ranges below cover the
    // six units of its content.
    std::shared_ptr<Document> original = dialog->getOriginal();
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(original, Range(0, 6), ai), false);
    PassageRegistry::insert(PassageRegistry::create(original, Range(0, 6), a), false);

    // Quotes and a tab in an attribute have to come out as references; a literal tab would be read
    // back as a blank.
    auto anchor = MetaInfoRegistry::createAnchor(u"Interview \"one\", 1\ttab", project);
    auto source = PassageRegistry::createMetaInfoRange(t1, Range(0, 5), anchor);
    auto destination = PassageRegistry::createMetaInfoRange(t2, Range(6, 4), anchor);
    // Both ranges are registered before the anchor is printed, because an anchor whose source
    // range has no id is left out.
    PassageRegistry::insert(source, false);
    PassageRegistry::insert(destination, false);
    anchor->setSrcMetaInfoRange(source);
    anchor->setDstMetaInfoRange(destination);

    auto group = GroupRegistry::create(u"G", project, -1, false);
    // Members of three kinds, expected in the order they are added: t_0, c_1, dlg_1.
    group->add(t1);
    group->add(b);
    group->add(dialog);
    addMemo(group, u"Group memo");
    addMemo(project->getMemoCode(), u"All memos");
}

TEST_F(ProjectWriterTest, RichProjectIsValidWithTheFormatsLayoutAndIds) {
    buildRichProject(project);
    const std::string text = printValid();

    // Searching backwards from position 0 can match only at the very start, so this fails if
    // anything precedes the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ka:project xmlns:ka=\"", 0),
              0u)
        << "no byte-order mark, declaration first";
    EXPECT_NE(text.find("<ka:project xmlns:ka=\"http://ka.example.org/2026/kaprojectV3\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:schemaLocation=\"http://ka.example.org/2026/kaprojectV3 "
                        "kaproject-V3-project.xsd\">\n    <ka:version>2026</ka:version>\n    "
                        "<ka:projectVersion>3</ka:projectVersion>\n    <ka:resources>\n        "
                        "<ka:resource id=\"r_1\" mimetype=\""),
              std::string::npos)
        << text;
    // Times have whole seconds and no zone suffix. The pattern is shared by the entries below
    // because the actual times vary from run to run.
    const std::string ts = "createdUTC=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\" "
                           "modifiedUTC=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\"";
    // Every pattern is searched for on its own, so the order of the sections is not checked here.
    // A single digit class stands where an id depends on the order of meta infos; a newline with
    // any number of blanks leaves the indentation open.
    const std::string patterns[] = {
        // Attribute order, id forms, escaping.
        "\n        <ka:text title=\"Interview &quot;one&quot;\" timeOffset=\"-1500\" " + ts +
            " id=\"t_0\" res=\"r_1\">\n",
        "<ka:text title=\"Two\" " + ts + " id=\"t_1\" res=\"r_1\">",
        "<ka:code id=\"c_0\" name=\"Feelings\" color=\"#FF8000\" pos=\"0\" " + ts + ">",
        "<ka:code id=\"c_1\" name=\"Joy &amp; &lt;fun&gt;\" color=\"#[0-9A-F]{6}\" pos=\"0\" "
        "parent=\"c_0\" " +
            ts + "/>",
        "<ka:code id=\"c_2\" name=\"Work\" color=\"#[0-9A-F]{6}\" pos=\"1\" " + ts + "/>",
        "<ka:person id=\"per_0\" name=\"Anna\" document=\"t_0\" " + ts + ">",
        "<ka:PersonMetaInfo id=\"mi_\\d\" person=\"per_0\" " + ts + "/>",
        "<ka:AIMetaInfo id=\"mi_\\d\" name=\"Model\" llmid=\"7\" model=\"m-1\" apiVersion=\"v1\" "
        "temperature=\"0.2\" " +
            ts + ">",
        "<ka:aiMetaInfoPrompt id=\"aimi_p_0\" " + ts + ">",
        "<ka:AnchorMetaInfo id=\"mi_\\d\" initialRefString=\"Interview &quot;one&quot;, "
        "1&#9;tab\" " +
            ts + " destMetaInfoRange=\"mir_\\d\" sourceMetaInfoRange=\"mir_\\d\"/>",
        "<ka:metaInfoRange id=\"mir_\\d\" start=\"13\" length=\"8\" " + ts +
            " metaInfo=\"mi_\\d\"/>",
        "<ka:coding start=\"6\" length=\"5\" " + ts + " code=\"c_1\"/>",
        "<ka:comment start=\"0\" length=\"5\" " + ts + ">",
        "<ka:aicomment start=\"6\" length=\"5\" " + ts + ">\n *<ka:memos/>",
        "<ka:dialog id=\"dlg_1\" name=\"Dialog\" dlgID=\"abc\" userName=\"Me\" " + ts +
            ">\n *<ka:llmToUse>7</ka:llmToUse>\n *<ka:dialogOriginal title=\"[^\"]*\" " + ts +
            " id=\"dlg_t_0\">",
        "<ka:dialogText title=\"[^\"]*\" " + ts + " id=\"dlg_t_1\">",
        "<ka:group name=\"G\" " + ts +
            ">\n *<ka:member ref=\"t_0\"/>\n *<ka:member ref=\"c_1\"/>\n *<ka:member "
            "ref=\"dlg_1\"/>",
        // Paragraphs: an empty one as an opening and a closing tag; text content on one line.
        "<ka:content>\n *<ka:p>Hello world</ka:p>\n *<ka:p></ka:p>\n *<ka:p>\uF476 Second</ka:p>",
        "<ka:p>Other&#13;\ntext \U0001F600 end</ka:p>",
        "<ka:allMemos>\n *<ka:memos>\n *<ka:memo " + ts,
        "<ka:impuls " + ts + ">",
        "<ka:styling start=\"0\" length=\"5\" type=\"bold\"/>\n *<ka:styling start=\"6\" "
        "length=\"5\" type=\"italic\"/>\n *<ka:styling start=\"6\" length=\"5\" "
        "type=\"emphase\"/>\n *</ka:stylings>",
        "<ka:timestamp pos=\"0\" time=\"00:00:01,500\"/>\n *<ka:timestamp pos=\"8\" "
        "time=\"00:01:02,000\"/>",
    };
    // Patterns are matched separately so that a failure names the one that is missing.
    for (const std::string& pattern : patterns)
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << "\n" << text;
    // One resource for the shared media path; the memo of the person is kept.
    EXPECT_EQ(text.find("<ka:resource ", text.find("<ka:resource ") + 1), std::string::npos);
    EXPECT_NE(text.find("Speaks first"), std::string::npos);
    // Four-space indentation throughout.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n {16}<ka:p>Hello world</ka:p>\n")));
}

TEST_F(ProjectWriterTest, EmptyProjectHasAllSectionsButNoResources) {
    const std::string text = printValid();
    // An empty section is still written, as a self-closing element, while resources and allMemos
    // vanish altogether.
    for (const char* section : {"<ka:persons/>", "<ka:metaInfos/>", "<ka:texts/>", "<ka:dialogs/>",
                                "<ka:codes/>", "<ka:groups/>"})
        EXPECT_NE(text.find(section), std::string::npos) << section;
    EXPECT_EQ(text.find("ka:resources"), std::string::npos);
    EXPECT_EQ(text.find("ka:allMemos"), std::string::npos) << "the special codes' memos are empty";
}

TEST_F(ProjectWriterTest, ZeroOffsetAndEmptyPlainMemosAreLeftOut) {
    auto text = addText(project, u"T", u"abc");
    addMemo(text, u"");
    const std::string printed = printValid();
    EXPECT_EQ(printed.find("timeOffset"), std::string::npos);
    // The blank after the name keeps the enclosing memos element from matching.
    EXPECT_EQ(printed.find("<ka:memo "), std::string::npos);
}

TEST_F(ProjectWriterTest, CharactersXmlCannotCarryKeepEveryPosition) {
    // VT, a lone surrogate, U+FFFF and CR LF inside a paragraph; a coding after them.
    const kastr content = kastr(u"a\x0b"
                                u"b") +
                          char16_t(0xD800) + u"c" + char16_t(0xFFFF) + u"\r\nd\te\u2029after";
    // The content has VT at 1, the surrogate at 3, U+FFFF at 5, CR LF at 6 and 7, and the
    // paragraph separator at 11. The title ends in a carriage return to test the same in an
    // attribute.
    auto text = addText(project, u"Line1\nLine2\r", content);
    auto code = CodeRegistry::create(project->getRootCode(), u"C", -1, false);
    // Gives 12. The coding keeps this start only if each replaced unit still takes up one
    // position.
    const int afterPos = static_cast<int>(content.find(u"after"));
    PassageRegistry::insert(PassageRegistry::create(text, Range(afterPos, 5), code), false);
    printValid();
    auto* p = loader.getElement("ka:texts/ka:text/ka:content/ka:p");
    ASSERT_NE(p, nullptr);
    // Each of the three forbidden units has become one blank, so the paragraph still has 11 units.
    // CR survives only as a character reference, since an XML parser turns a literal CR LF into
    // one LF.
    EXPECT_EQ(std::u16string(p->getTextContent()), u"a b c \r\nd\te");
    auto* textElement = loader.getElement("ka:texts/ka:text");
    // Line breaks in an attribute need references too: a parser normalises literal ones to blanks.
    EXPECT_EQ(loader.getAttributeXmlChVal(u"title", textElement), u"Line1\nLine2\r");
    auto* coding = loader.getElement("ka:texts/ka:text/ka:codings/ka:coding");
    ASSERT_NE(coding, nullptr);
    EXPECT_EQ(loader.getAttributeIntVal(u"start", coding), afterPos);
}

TEST_F(ProjectWriterTest, PersonsThatCannotBeReferencedAreSkippedWithALogLine) {
    LogCapture log;
    auto text = addText(project, u"T", u"\uF476 hello");
    auto memo = addMemo(text, u"memo text");
    // The person belongs to a memo, which cannot be named as a person's document. The meta info
    // made from this person must disappear with the person, or its reference would point nowhere.
    auto memoPerson = std::make_shared<Person>(u"InMemo", memo, project);
    PersonRegistry::insert(memoPerson, memo, -1, false);
    auto memoSpeaker = MetaInfoRegistry::createAndInsertPersonMetaInfo(memoPerson, project);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(memo, Range(0, 4), memoSpeaker),
                            false);

    // A person of an AI prompt: the format lets persons belong to texts and dialogs only.
    auto llm = std::make_shared<LLM>();
    auto ai = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
    auto prompt = std::make_shared<AIMetaInfoText>(project);
    prompt->setContent(std::vector<kastr>{u"prompt"});
    ai->setPromptText(prompt);
    // Covers the word after the marker and ties the AI meta info, and so its prompt, to a written
    // text.
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(2, 5), ai), false);
    auto promptPerson = std::make_shared<Person>(u"InPrompt", prompt, project);
    PersonRegistry::insert(promptPerson, prompt, -1, false);

    const std::string printed = printValid();
    EXPECT_EQ(printed.find("InMemo"), std::string::npos);
    EXPECT_EQ(printed.find("InPrompt"), std::string::npos);
    EXPECT_TRUE(log.contains("Skipping person 'InMemo': parent document is not part of the "
                             "exported document set"));
    EXPECT_TRUE(log.contains("Skipping person 'InPrompt'"));
    EXPECT_EQ(printed.find("ka:PersonMetaInfo"), std::string::npos);
}

TEST_F(ProjectWriterTest, CodesOutsideTheTreeBecomeTopLevelCodesAfterTheLastOne) {
    LogCapture log;
    auto text = addText(project, u"T", u"one two three");
    auto top = CodeRegistry::create(project->getRootCode(), u"Top", -1, false);
    // A code without parent, and two codes whose parents point at each other.
    auto lone = std::make_shared<Code>(u"Lone", project);
    CodeRegistry::insert(lone);
    auto x = std::make_shared<Code>(u"X", project);
    auto y = std::make_shared<Code>(u"Y", project);
    CodeRegistry::insert(x);
    CodeRegistry::insert(y);
    // Parent and child links are set in both directions, so a walk up or down from either code
    // never reaches the root and would not end by itself.
    x->setParent(y);
    y->setParent(x);
    x->addChild(y);
    y->addChild(x);
    // Codings on the detached codes make these codes necessary in the output: the coding elements
    // refer to them by id.
    PassageRegistry::insert(PassageRegistry::create(text, Range(0, 3), lone), false);
    PassageRegistry::insert(PassageRegistry::create(text, Range(4, 3), x), false);
    // A group member that the file cannot name: a text of another project.
    auto other = ProjectRegistry::create();
    auto foreign = addText(other, u"Foreign", u"x");
    auto group = GroupRegistry::create(u"G", project, -1, false);
    group->add(foreign);
    group->add(top);

    const std::string printed = printValid();
    // Removed only after printing, because the group still holds the foreign text as a member.
    ProjectRegistry::remove(other);
    // Top holds position 0, so the detached codes continue with 1 for Lone and 2 for X.
    EXPECT_TRUE(
        std::regex_search(printed, std::regex("name=\"Lone\" color=\"[^\"]+\" pos=\"1\" ")));
    EXPECT_TRUE(std::regex_search(printed, std::regex("name=\"X\" color=\"[^\"]+\" pos=\"2\" ")));
    EXPECT_EQ(printed.find("name=\"X\" color=\"#044B9B\" pos=\"2\" parent"), std::string::npos);
    EXPECT_TRUE(log.contains("Code 'Lone' is not part of the code tree"));
    EXPECT_TRUE(log.contains("Skipping a member of group 'G'"));
    // The foreign member is dropped alone; the code added after it stays in the group.
    EXPECT_NE(printed.find("<ka:member ref=\"c_0\"/>"), std::string::npos);
}

TEST_F(ProjectWriterTest, AnchorsWithoutAWrittenSourceAndTheirRangesAreLeftOut) {
    auto text = addText(project, u"T", u"one two three");
    auto anchor = MetaInfoRegistry::createAnchor(u"ref", project);
    // The source range is not registered: nothing can name it.
    auto source = PassageRegistry::createMetaInfoRange(text, Range(0, 3), anchor);
    auto destination = PassageRegistry::createMetaInfoRange(text, Range(4, 3), anchor);
    // Only the destination is registered. It could be named, yet it has to go as well, because the
    // anchor it refers to is not written.
    PassageRegistry::insert(destination, false);
    anchor->setSrcMetaInfoRange(source);
    anchor->setDstMetaInfoRange(destination);
    const std::string printed = printValid();
    EXPECT_EQ(printed.find("AnchorMetaInfo"), std::string::npos);
    EXPECT_EQ(printed.find("ka:metaInfoRange "), std::string::npos);
}

TEST_F(ProjectWriterTest, DialogNumbering) {
    AIDialogRegistry::create(u"First", project);
    AIDialogRegistry::create(u"Second", project);
    const std::string printed = printValid();
    // Dialogs count from 1, their documents from 0 across all dialogs. The second dialog is dlg_2
    // and owns dlg_t_2 and dlg_t_3.
    EXPECT_TRUE(
        std::regex_search(printed, std::regex("<ka:dialog id=\"dlg_2\" name=\"Second\"[^>]*>"
                                              "\n *<ka:dialogOriginal [^>]*id=\"dlg_t_2\"")));
    EXPECT_TRUE(std::regex_search(printed, std::regex("<ka:dialogText [^>]*id=\"dlg_t_3\"")));
}

TEST_F(ProjectWriterTest, ResourcesDifferingInCaseStayApart) {
    addText(project, u"A", u"a")->setMediaFile(u"/m/Take.MP3");
    addText(project, u"B", u"b")->setMediaFile(u"/m/take.mp3");
    const std::string printed = printValid();
    // A comparison that ignored case would merge both paths into r_1. The title is the file name
    // without folder and extension.
    EXPECT_NE(printed.find("id=\"r_2\""), std::string::npos);
    EXPECT_NE(printed.find("title=\"Take\" uri=\"/m/Take.MP3\""), std::string::npos);
}

TEST_F(ProjectWriterTest, StylingsByTypeInTheFixedOrder) {
    auto text = addText(project, u"T", u"one two three four");
    // Inserted out of type order; a range with two flags counts for each of them.
    text->getStyles().addStyle(Range(14, 4), STYLE_EMPHASIS);
    // Added before the bold range at 0, but expected after it: within one type the order is by
    // start, not by insertion.
    text->getStyles().addStyle(Range(4, 3), STYLE_ITALIC | STYLE_BOLD);
    text->getStyles().addStyle(Range(0, 3), STYLE_BOLD);
    text->getStyles().addStyle(Range(8, 5), STYLE_UNDERLINE);
    text->getStyles().addStyle(Range(8, 2), STYLE_STRIKETHROUGH);
    auto memo = addMemo(text, u"styled memo");
    memo->getStyles().addStyle(Range(0, 6), STYLE_ITALIC);
    const std::string printed = printValid();
    EXPECT_TRUE(std::regex_search(
        printed, std::regex("</ka:content>\n *<ka:stylings>\n"
                            " *<ka:styling start=\"0\" length=\"3\" type=\"bold\"/>\n"
                            " *<ka:styling start=\"4\" length=\"3\" type=\"bold\"/>\n"
                            " *<ka:styling start=\"4\" length=\"3\" type=\"italic\"/>\n"
                            " *<ka:styling start=\"8\" length=\"5\" type=\"underline\"/>\n"
                            " *<ka:styling start=\"8\" length=\"2\" type=\"strikethrough\"/>\n"
                            " *<ka:styling start=\"14\" length=\"4\" type=\"emphase\"/>\n"
                            " *</ka:stylings>\n")))
        << printed;
    // Memos carry their stylings too.
    EXPECT_NE(printed.find("<ka:styling start=\"0\" length=\"6\" type=\"italic\"/>"),
              std::string::npos);
    // An unstyled document has no stylings element.
    ProjectRegistry::remove(project);
    // The field now holds the new project, which TearDown removes in place of the one removed
    // above.
    project = ProjectRegistry::create();
    addText(project, u"Plain", u"abc");
    EXPECT_EQ(printValid().find("ka:stylings"), std::string::npos);
}

TEST_F(ProjectWriterTest, TimestampsInsideTheContentWithClippedMediaTimes) {
    LogCapture log;
    // Markers at 0, 6 and 12; the content is 13 units long.
    auto text = addText(project, u"Long take", u"\uF475 one \uF475 two \uF475");
    // 3723004 ms are 1 h, 2 min, 3 s and 4 ms, printed as 01:02:03,004.
    text->bulkInsertTimestamps({{0, Timestamp(3723004)},
                                {6, Timestamp(100L * 3600000)}, // 100 h: beyond two hour digits
                                {12, Timestamp(Timestamp::MAX_FILE_MILLIS)},
                                {13, Timestamp(5000)}}); // at the content end: no marker there
    auto other = addText(project, u"Short", u"\uF475 x");
    other->bulkInsertTimestamps({{0, Timestamp(500L * 3600000)}});
    const std::string printed = printValid();
    EXPECT_NE(printed.find("</ka:content>\n            <ka:timestamps>\n"
                           "                <ka:timestamp pos=\"0\" time=\"01:02:03,004\"/>\n"
                           "                <ka:timestamp pos=\"6\" time=\"99:59:59,999\"/>\n"
                           "                <ka:timestamp pos=\"12\" time=\"99:59:59,999\"/>\n"
                           "            </ka:timestamps>\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("pos=\"13\""), std::string::npos);
    // One warning per text with clipped times, naming it; none for exact 99:59:59,999.
    int warnings = 0;
    for (const auto& line : log.lines)
        if (line.find("99:59:59,999") != std::string::npos)
            ++warnings;
    // Two texts have clipped times, hence two lines. The first text has one clipped and one exact
    // value of 99:59:59,999 and still counts once.
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(log.contains("'Long take'"));
    EXPECT_TRUE(log.contains("'Short'"));
    // A text without timestamps inside its content has no timestamps element.
    ProjectRegistry::remove(project);
    project = ProjectRegistry::create();
    // Position 2 is the end of the two-unit content, so no entry remains and the enclosing element
    // is omitted.
    addText(project, u"End only", u"ab")->bulkInsertTimestamps({{2, Timestamp(10)}});
    EXPECT_EQ(printValid().find("ka:timestamps"), std::string::npos);
}

TEST_F(ProjectWriterTest, NegativeMediaTimeIsWrittenAsZero) {
    auto text = addText(project, u"T", u"\uF475");
    // A time before the start of the media has no form in the hh:mm:ss,mmm notation, so it is
    // raised to zero.
    text->bulkInsertTimestamps({{0, Timestamp(-250)}});
    EXPECT_NE(printValid().find("<ka:timestamp pos=\"0\" time=\"00:00:00,000\"/>"),
              std::string::npos);
}

} // namespace
