// The editor model's copy without a window: the selections cut at comments whose memos are
// selected, ordered by the editor's blocks, and the plain text of the three copy types read
// back from a clipboard in memory.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "clipboard/ClipboardBackend.h"
#include "clipboard/KaClipboard.h"
#include "common/english_texts.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// The English quote signs (with hair spaces).
const std::string OPEN = "\xE2\x80\x9C\xE2\x80\x8A";
// Mirrors OPEN: the space comes before the sign, so it lies inside the quotation at both ends.
const std::string CLOSE = "\xE2\x80\x8A\xE2\x80\x9D";

// One text of two paragraphs, a comment on the last word of the first, and the comment's memo.
// They are shown as three blocks: first paragraph, memo, second paragraph.
class EditorCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // "four" (14..18) carries a comment with a memo; paragraphs start at 0 and 19.
        const kastr content = paragraphs({u"one two three four", u"five six"});
        // The text has 27 characters: 18 in the first paragraph, the paragraph sign at 18, and 8
        // from 19 on. The ranges in the cases rest on these numbers.
        text = DocumentRegistry::createText(u"Interview", content,
                                            Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        comment = std::make_shared<Comment>(text, Range(14, 4));
        PassageRegistry::insert(comment, false);
        memo = DocumentRegistry::createMemo(comment, u"a note",
                                            Document::computeParaStarts(u"a note"));
        comment->addMemo(memo);
        // The memo's block stands behind the comment's paragraph, as memo blocks are shown.
        model->setData({DocRange(text, Range(0, 18))});
        model->addText(memo, 0, 0, false, model->getStartBlock());
        // Goes behind the memo's block, which must already have been added: it is reached here as
        // the block after the start block.
        model->addText(text, 19, 8, false, model->getStartBlock()->getNextBlock());
        model->renderAll(false, kastr());
        // The clipboard takes ownership in the next statement; the plain pointer is valid only as
        // long as the clipboard lives.
        backend = new MemoryClipboardBackend();
        clipboard = std::make_unique<KaClipboard>(std::unique_ptr<ClipboardBackend>(backend));
    }
    void TearDown() override {
        // The model goes first, while the project and the documents its blocks show still exist.
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // Makes a selection without adding it to the model, so the static split and sort can be tested
    // on lists alone.
    std::shared_ptr<Selection> selection(const std::shared_ptr<Document>& document, int start,
                                         int length) const {
        return std::make_shared<Selection>(document, Range(start, length));
    }
    /// "T" or "M" for the document, then start+length.
    std::string describe(const EditorModel::SelectionList& list) const {
        std::string out;
        for (const auto& s : list)
            out += std::string(out.empty() ? "" : " ") +
                   (s->getDocument() == text   ? "T"
                    : s->getDocument() == memo ? "M"
                                               : "?") +
                   std::to_string(s->getStart()) + "+" + std::to_string(s->getLength());
        return out;
    }
    // A refused copy is reported but doesn't stop the test; the text comparison then follows on
    // whatever the clipboard holds.
    std::string copied(SelectionCopyType type) {
        EXPECT_TRUE(model->copySelectionsToClipboard(*clipboard, type));
        return Converter::kastr2str(clipboard->read().text);
    }

    // The expected words "Paragraph", "Memo in" and "MEMO" are English, so these texts must be in
    // place before a copy is made.
    katest::EnglishTexts english;
    std::shared_ptr<Project> project;
    FakeView view;
    std::unique_ptr<EditorModel> model;
    std::shared_ptr<Text> text;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<Memo> memo;
    MemoryClipboardBackend* backend = nullptr;
    std::unique_ptr<KaClipboard> clipboard;
};

TEST_F(EditorCopyTest, SplittingAtMemosAndOrderingByBlocks) {
    struct Case {
        const char* name;
        EditorModel::SelectionList made; // in the order made
        std::string split;
        std::string sorted;
    };
    // In the first case the comment ends at 18, inside 0..27, so the text is cut into 0+18 and
    // 18+9 with the memo between, although the memo was selected first. In the last case the split
    // already drops the empty selection, while 30+2 survives it and is dropped by the sort, as the
    // blocks end at 27.
    const std::vector<Case> cases = {
        {"a text selection over the comment is cut after it, the memo between",
         {selection(memo, 0, 6), selection(text, 0, 27)},
         "T0+18 M0+6 T18+9",
         "T0+18 M0+6 T18+9"},
        {"the comment's end outside the selection: no cut",
         {selection(text, 0, 6), selection(memo, 2, 4)},
         "T0+6 M2+4",
         "T0+6 M2+4"},
        {"made in reverse, copied in block order",
         {selection(text, 20, 4), selection(text, 8, 5), selection(text, 0, 3)},
         "T20+4 T8+5 T0+3",
         "T0+3 T8+5 T20+4"},
        {"one over two blocks goes with the first",
         {selection(text, 20, 1), selection(memo, 0, 2), selection(text, 15, 8)},
         "T20+1 T15+3 M0+2 T18+5",
         "T15+3 M0+2 T18+5 T20+1"},
        {"one in no block is dropped, an empty one too",
         {selection(text, 30, 2), selection(text, 2, 0), selection(text, 8, 2)},
         "T30+2 T8+2",
         "T8+2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The split looks only at the selections and needs no blocks; the sort below takes the
        // block chain to find the order.
        const EditorModel::SelectionList split = EditorModel::splitSelectionsByMemos(c.made);
        EXPECT_EQ(describe(split), c.split);
        EXPECT_EQ(describe(EditorModel::sortSelectionsInBlockOrder(split, model->getStartBlock())),
                  c.sorted);
        // Only text pieces must be new objects, even where nothing was cut; memo selections are
        // left out of this check.
        for (const auto& piece : split) {
            if (piece->getDocument() != text)
                continue;
            for (const auto& original : c.made) {
                EXPECT_NE(piece, original) << "text pieces are new selections";
            }
        }
    }
}

TEST_F(EditorCopyTest, ThePlainTextOfTheThreeCopyTypes) {
    struct Case {
        const char* name;
        EditorModel::SelectionList selections;
        SelectionCopyType type;
        std::string expected;
    };
    // When the text is cut at 18, its second piece begins with the paragraph sign, yet only one
    // line break stands between the memo and "five six". In the third case the selection 0+3 ends
    // before the comment does, so the memo gets its own quotation and reference. In the last, 14+9
    // covers "four", the sign and "five".
    const std::vector<Case> cases = {
        {"text with its memo, without reference",
         {selection(memo, 0, 6), selection(text, 0, 27)},
         SelectionCopyType::WITHOUT_REFERENCE,
         "one two three four\r\n[MEMO: a note]\r\nfive six"},
        {"the memo inside the open quotation, the reference naming the whole text",
         {selection(memo, 0, 6), selection(text, 0, 27)},
         SelectionCopyType::WITH_REFERENCE,
         OPEN + "one two three four\r\n[MEMO: a note]\r\nfive six" + CLOSE +
             " (Interview, Paragraph 1 - 2)"},
        {"a memo whose comment is not selected is a text of its own",
         {selection(memo, 0, 6), selection(text, 0, 3)},
         SelectionCopyType::WITH_REFERENCE,
         OPEN + "one" + CLOSE + " (Interview, Paragraph 1)\r\n" + OPEN + "a note" + CLOSE +
             " (Memo in: Interview, Paragraph 1)"},
        {"references only, in block order",
         {selection(text, 20, 4), selection(text, 0, 3)},
         SelectionCopyType::ONLY_REFERENCE,
         "(Interview, Paragraph 1)\r\n(Interview, Paragraph 2)"},
        {"a paragraph sign becomes CR LF",
         {selection(text, 14, 9)},
         SelectionCopyType::WITHOUT_REFERENCE,
         "four\r\nfive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is shared by all cases, so selections left from the previous one would be
        // copied as well.
        model->clearSelections();
        for (const auto& s : c.selections)
            model->addSelection(s->getDocument(), s->getRange());
        EXPECT_EQ(copied(c.type), c.expected);
        // Copying works on split pieces without storing them: the first case is cut into three,
        // but the model must still hold the two selections that were added.
        EXPECT_EQ(model->getSelections().size(), c.selections.size()) << "the selections stay";
    }
}

} // namespace
