// The token lists of the editor's blocks and the passage text area of the views' DOCX exports:
// chains filled by the editor model the way the views fill their editors, the documents read
// back paragraph by paragraph.
#include "export/views/DocxSelectionViewExporter.h"
#include "export/views/DocxViewExporterBase.h"

#include "ViewExportTestSupport.h"
#include "data/DocumentTokenizer.h"
#include "editorcore/BlockUtils.h"

#include <algorithm>
#include <functional>

namespace {

using viewexport::briefs;
using viewexport::readBack;

/// Shows how many documents the exporter tokenized.
class CountingExporter : public DocxViewExporterBase {
public:
    std::size_t tokenizedDocuments() const { return tokenizers.size(); }
};

kastr joined(const DocxExporterBase::TokenList& tokens) {
    kastr all;
    for (const auto& token : tokens)
        all += token.getContent();
    return all;
}

/// "Title, Paragraph a - b" for the range, counted from the paragraph signs of the content.
std::string referenceOf(const std::string& title, const kastr& content, const Range& range) {
    const auto paragraphAt = [&](int position) {
        return 1 + std::count(content.begin(), content.begin() + position, u'\u2029');
    };
    const auto first = paragraphAt(range.getStart());
    const auto last = paragraphAt(range.getEnd() - 1);
    return title + ", Paragraph " + std::to_string(first) +
           (first == last ? "" : " - " + std::to_string(last));
}

class ViewTextAreaTest : public viewexport::ViewExportFixture {};

TEST_F(ViewTextAreaTest, TokenListsFollowThePassagesOfTheBlocks) {
    const kastr content = u"aaaa bbbb\u2029cccc dddd\u2029eeee ffff";
    auto first = text(u"First", content);
    auto second = text(u"Second", u"other words");

    // The whole text: blocks divided only by block separators, one passage.
    model->addText(first, 0, 0);
    ASSERT_GT(chain().size(), 1u) << "a block per paragraph";
    {
        CountingExporter exporter;
        const auto lists = exporter.buildBlockTokenList(chain());
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(joined(lists.front()), u"aaaa bbbbcccc ddddeeee ffff");
        EXPECT_EQ(std::count_if(lists.front().begin(), lists.front().end(),
                                [](const DocumentToken& token) { return token.isParaStart(); }),
                  3);
        EXPECT_EQ(
            BlockUtils::buildBlockLists(model->getStartBlock(), BlockUtils::sameLeader).size(), 1u);
    }

    // Three pieces of the first text and the second text: four passages in chain order, two
    // documents tokenized once each.
    model->clear();
    model->addText(first, 0, 4);
    model->addText(first, 10, 4);
    model->addText(first, 20, 4);
    model->addText(second, 0, 0, false, chain().back());
    CountingExporter exporter;
    const auto lists = exporter.buildBlockTokenList(chain());
    std::vector<kastr> texts;
    for (const auto& tokens : lists)
        texts.push_back(joined(tokens));
    EXPECT_EQ(texts, (std::vector<kastr>{u"aaaa", u"cccc", u"eeee", u"other words"}));
    EXPECT_EQ(exporter.tokenizedDocuments(), 2u);
    exporter.exportPassageTextArea(exporter.getBuilder(), model->getStartBlock());
    EXPECT_EQ(exporter.tokenizedDocuments(), 2u) << "the area reuses the cached tokenizers";

    // No blocks, no lists; a null start block writes nothing.
    EXPECT_TRUE(exporter.buildBlockTokenList({}).empty());
    EXPECT_TRUE(exporter.buildBlockTokenList({nullptr}).empty());
    DocxBuilder empty;
    exporter.exportPassageTextArea(empty, nullptr);
    EXPECT_TRUE(empty.getParagraphs().empty());
}

// Each case fills the chain as a view does and gives the paragraphs expected ("style|text").
TEST_F(ViewTextAreaTest, PassageTextAreaCases) {
    const kastr interview =
        u"One.\u2029Two.\u2029Three here.\u2029Four   there.\u2029Five now.\u2029Six.";
    const int three = static_cast<int>(interview.find(u"Three"));
    const int four = static_cast<int>(interview.find(u"Four"));
    const int six = static_cast<int>(interview.find(u"Six"));
    const Range shown(three, six - 1 - three); // paragraphs 3 to 5
    const std::string reference = referenceOf("Interview", interview, shown);
    ASSERT_EQ(reference, "Interview, Paragraph 3 - 5");

    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> fill; // fills the chain, gives the expected
    };
    const auto textWithCommentMemo = [&](bool ai, bool plainMemoOfAI) {
        auto t = text(u"Interview", interview);
        auto c = comment(t, Range(four, 4), u"Memo text", ai);
        if (plainMemoOfAI) {
            const auto impulse = firstMemo(c);
            katest::newMemo(c, u"Memo text");
            Command::execute(DocumentCommand::createDeleteDocumentCommand(impulse));
        }
        model->addText(t, shown.getStart(), shown.getLength());
        model->showComments({c}, false);
        return c;
    };
    const auto withMemoStyle = [&](const std::string& style) {
        return std::vector<std::string>{
            "kaStandard|Three here.", "kaStandard|Four",
            style + "|Memo text",     "kaStandard|there.",
            "kaStandard|Five now.",   "kaAIDocumentationReference|" + reference};
    };
    std::shared_ptr<Code> red;
    std::shared_ptr<Memo> codeMemo;
    const Case cases[] = {
        {"a code memo alone: framed comment paragraph and its source line",
         [&] {
             red = code(u"Red", CoreColour(0xFF, 0, 0));
             codeMemo = katest::newMemo(red, u"Code note");
             model->addText(codeMemo, 0, 0);
             const std::string source = Converter::kastr2str(
                 codeMemo->getReferenceString(Range(0, codeMemo->getContentLength())));
             EXPECT_FALSE(source.empty());
             return std::vector<std::string>{"kaKommentar|Code note", "kaMemoMeta|" + source};
         }},
        {"a human comment's memo in a text",
         [&] {
             textWithCommentMemo(false, false);
             return withMemoStyle("kaMemo");
         }},
        {"an AI comment's memo in a text",
         [&] {
             textWithCommentMemo(true, true);
             return withMemoStyle("kaAICommentMemo");
         }},
        {"an AI comment's impulse area in a text",
         [&] {
             textWithCommentMemo(true, false);
             return withMemoStyle("kaAIImpulseIndented");
         }},
        {"two memos of one comment: one spacer between the memo documents",
         [&] {
             auto t = text(u"Interview", interview);
             auto c = comment(t, Range(four, 4), u"First memo");
             katest::newMemo(c, u"Second memo");
             model->addText(t, shown.getStart(), shown.getLength());
             model->showComments({c}, false);
             return std::vector<std::string>{
                 "kaStandard|Three here.", "kaStandard|Four",
                 "kaMemo|First memo",      "kaStandard|",
                 "kaMemo|Second memo",     "kaStandard|there.",
                 "kaStandard|Five now.",   "kaAIDocumentationReference|" + reference};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->clear();
        const auto expected = c.fill();
        DocxSelectionViewExporter exporter{SelectionViewExportData()};
        exporter.exportTextArea(exporter.getBuilder(), model->getStartBlock());
        const auto file = dir / "area.docx";
        exporter.getBuilder().writeDocx(file);
        const auto paragraphs = readBack(file);
        EXPECT_EQ(briefs(paragraphs), expected);
        viewexport::expectValidPackage(file);
        if (codeMemo && !paragraphs.empty()) {
            EXPECT_NE(paragraphs.front().style.find("frame=FF0000"), std::string::npos)
                << paragraphs.front().style;
            codeMemo.reset();
        }
        // Each case starts from a fresh project.
        model->clear();
        ProjectRegistry::remove(project);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
}

// Memos whose owner is gone (no source line), in a row: another memo gets the spacer, the same
// memo again none; they are written as comment paragraphs without frame.
TEST_F(ViewTextAreaTest, MemosWithoutOwnerInARow) {
    std::shared_ptr<Memo> first, second;
    {
        auto gone = DocumentRegistry::createText(u"Gone", u"", {0}, project);
        first = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(gone), u"aaa bbb ccc",
                                             Document::computeParaStarts(u"aaa bbb ccc"));
        second = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(gone), u"ddd",
                                              Document::computeParaStarts(u"ddd"));
    }
    ASSERT_TRUE(first->getOwner().expired());
    model->addText(first, 0, 3);
    model->addText(first, 8, 3);
    model->addText(second, 0, 0, false, chain().back());
    DocxSelectionViewExporter exporter{SelectionViewExportData()};
    exporter.exportTextArea(exporter.getBuilder(), model->getStartBlock());
    exporter.getBuilder().writeDocx(dir / "orphans.docx");
    const auto paragraphs = readBack(dir / "orphans.docx");
    EXPECT_EQ(briefs(paragraphs), (std::vector<std::string>{"kaKommentar|aaa", "kaKommentar|ccc",
                                                            "kaStandard|", "kaKommentar|ddd"}));
    for (const auto& p : paragraphs)
        EXPECT_EQ(p.style.find("frame="), std::string::npos) << p.style;
    EXPECT_NE(paragraphs.at(2).style.find("spacer=60"), std::string::npos)
        << paragraphs.at(2).style;
    viewexport::expectValidPackage(dir / "orphans.docx");
}

// Characters that XML does not allow, in a text passage and in a memo shown with it: the
// package stays readable and valid, the other characters stay.
TEST_F(ViewTextAreaTest, CharactersXmlForbidsAreLeftOut) {
    auto t = text(u"Odd", u"bell here\u0007\u2029form\u000C feed");
    auto c = comment(t, Range(0, 4), u"memo\u0001 text\uFFFF");
    model->addText(t, 0, 0);
    model->showComments({c}, false);
    DocxSelectionViewExporter exporter{SelectionViewExportData()};
    exporter.exportTextArea(exporter.getBuilder(), model->getStartBlock());
    exporter.getBuilder().writeDocx(dir / "odd.docx");
    EXPECT_EQ(briefs(readBack(dir / "odd.docx")),
              (std::vector<std::string>{"kaStandard|bell", "kaMemo|memo text", "kaStandard|here",
                                        "kaStandard|form feed",
                                        "kaAIDocumentationReference|Odd, Paragraph 1 - 2"}));
    viewexport::expectValidPackage(dir / "odd.docx");
}

// Passages whose ranges cut a surrogate pair (the editor's ranges count UTF-16 units, a
// character outside the basic plane two): the passage takes the whole character, so that it is
// written and not left out as two lone halves.
TEST_F(ViewTextAreaTest, SurrogatePairsAtPassageBordersStayWhole) {
    const kastr faces = u"a\U0001F600b \U0001F601 c"; // the faces at 1-2 and 5-6
    struct Case {
        const char* name;
        Range shown;
        const char* written;
    };
    const Case cases[] = {
        {"end inside a pair", Range(0, 2), "a\U0001F600"},
        {"start inside a pair", Range(6, 3), "\U0001F601 c"},
        {"both borders inside pairs", Range(2, 4), "\U0001F600b \U0001F601"},
        {"whole pairs as they are", Range(1, 2), "\U0001F600"},
    };
    auto t = text(u"Faces", faces);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->clear();
        model->addText(t, c.shown.getStart(), c.shown.getLength());
        DocxSelectionViewExporter exporter{SelectionViewExportData()};
        exporter.exportTextArea(exporter.getBuilder(), model->getStartBlock());
        const auto file = dir / "cut.docx";
        exporter.getBuilder().writeDocx(file);
        EXPECT_EQ(briefs(readBack(file)),
                  (std::vector<std::string>{std::string("kaStandard|") + c.written,
                                            "kaAIDocumentationReference|Faces, Paragraph 1"}));
        viewexport::expectValidPackage(file);
    }
}

} // namespace
