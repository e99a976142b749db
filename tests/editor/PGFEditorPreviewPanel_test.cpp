/*
 * Checks a panel that paints texts as blocks, one per paragraph, and lets the user type into them.
 * Most tests create a text, fill the panel through showTexts, send simulated clicks and keys or
 * call the panel directly, and wait until the text or the caret shows the result. After an edit
 * they compare the content with the ranges of the blocks, because blocks behind the edit have to
 * move along. Ranges are start and length in document positions, and a paragraph's sign belongs to
 * the block it ends.
 */
#include "editor/PGFEditorPreviewPanel.h"

#include "EditorFixture.h"
#include "analysis/FilterData.h"
#include "commands/CommandStack.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "editor/BlockGroupPanel.h"
#include "editor/PaintedBlock.h"
#include "editorcore/StyledText.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedChar.h"
#include "pgf/PaintedWrapSizer.h"
#include "prefs/FeatureController.h"
#include "utils/Markers.h"

#include <wx/uiaction.h>

#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using katest::EditorFixture;

/// Collects what is written to the standard error stream while alive.
class CerrCapture {
public:
    // rdbuf with an argument returns the buffer it replaces, which is kept for the way back. The
    // own buffer is declared first, so it is already constructed when this initialiser uses it.
    CerrCapture() : previous(std::cerr.rdbuf(buffer.rdbuf())) {}
    // The destructor body runs before the members die, so std::cerr never points at a destroyed
    // buffer, even when a failed ASSERT leaves the scope early.
    ~CerrCapture() { std::cerr.rdbuf(previous); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

class PGFEditorPreviewTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        preview = new PGFEditorPreviewPanel(frame, wxID_ANY);
        frame->GetSizer()->Add(preview, 1, wxEXPAND);
    }
    void TearDown() override {
        // The feature switch sits in a singleton that outlives the test. Switched off here, it
        // cannot stay on for later tests when an ASSERT ends a test body early.
        FeatureController::getInstance()->disableFeature(FeatureId::DIAGNOSTIC_LOGGING);
        EditorFixture::TearDown();
    }

    // Returns void because the ASSERT macros need it. Block positions exist only after a layout,
    // so the wait ends when block 0 has one; the texts must therefore give at least one block.
    void showTexts(const std::vector<std::shared_ptr<Text>>& texts) {
        FilterData data;
        data.setTexts(texts);
        preview->populateFromFilter(data);
        ASSERT_TRUE(show());
        ASSERT_TRUE(katest::waitFor([&] { return getBlockCanvasPos(0).has_value(); }));
    }
    std::optional<wxPoint> getBlockCanvasPos(std::size_t index) const {
        // A missing block gives no value instead of an error, so the position can be polled.
        if (index >= preview->getBlocks().size())
            return std::nullopt;
        return preview->getBlockPositionInCanvas(preview->getBlocks()[index]);
    }
    /// The screen point inside the character at the document position of the block.
    wxPoint screenPointOf(std::size_t blockIndex, int position, bool rightHalf = false) {
        // The position counts from the start of the document, not of the block. A character that
        // is not found is reported by EXPECT, and the defaults only keep the function able to
        // return a point.
        PaintedBlock* block = preview->getBlocks().at(blockIndex);
        const std::optional<std::size_t> item = block->findItemIndexAtDocPos(position);
        EXPECT_TRUE(item.has_value());
        const std::optional<wxRect> rect = block->getTextSizer()->getItemRect(item.value_or(0));
        EXPECT_TRUE(rect.has_value());
        const wxPoint origin = getBlockCanvasPos(blockIndex).value_or(wxPoint());
        const wxRect r = rect.value_or(wxRect());
        // One pixel inside the left or right edge, at half height. With a block origin of (10, 20)
        // and a character rectangle at (30, 0) of 8 by 16 this gives (41, 28), or (47, 28) for the
        // right half.
        const wxPoint canvasPoint(origin.x + r.x + (rightHalf ? r.width - 1 : 1),
                                  origin.y + r.y + r.height / 2);
        KaCanvas* canvas = preview->getCanvas();
        return canvas->ClientToScreen(canvas->virtualToClientPos(canvasPoint));
    }
    // The left half puts the caret before the character and the right half behind it: position 2
    // gives caret 2, the right half of 11 gives 12.
    void clickAt(std::size_t blockIndex, int position, bool rightHalf = false) {
        const wxPoint screen = screenPointOf(blockIndex, position, rightHalf);
        katest::clickAt(sim, screen);
    }
    bool caretAt(int position) {
        return katest::waitFor([&] { return preview->getCaretPosition() == position; });
    }
    // The key goes to the window that holds the focus, so a click into the panel or SetFocus on
    // its canvas has to come first.
    void key(int keyCode) {
        sim.Char(keyCode);
        katest::processEvents();
    }
    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
    /// The preview on the left, an editor on the right, each half of the frame.
    Editor* putEditorBeside() {
        // A window may belong to one sizer only, so the panel leaves the old one before it joins
        // the row; SetSizer then deletes the sizer it replaces.
        frame->GetSizer()->Detach(preview);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        frame->SetSizer(row);
        row->Add(preview, 1, wxEXPAND);
        auto* editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(0x434);
        row->Add(editor, 1, wxEXPAND);
        frame->Layout();
        return editor;
    }
    /// The editor's blocks of the document, their shown texts joined by paragraph signs (the
    /// signs lie between blocks).
    static kastr editorShows(Editor* editor, const Document* document) {
        kastr out;
        // A flag rather than a test for empty output: an empty first block followed by a block "a"
        // has to give the sign and then "a", and empty output would hide that a block came before.
        bool first = true;
        for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock()) {
            if (b->getDocument().get() != document)
                continue;
            if (!first)
                out += PAR_CHAR;
            first = false;
            out += b->getStyledText().getText();
        }
        return out;
    }

    PGFEditorPreviewPanel* preview = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(PGFEditorPreviewTest, ParagraphsFillGroupsOf128Blocks) {
    // 300 lines of 4 characters and 299 signs between them make 1499 characters; the blocks divide
    // into 128 + 128 + 44.
    std::vector<const char16_t*> parts(300, u"line");
    kastr content;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            content += PAR_CHAR;
        content += parts[i];
    }
    auto text = makeText(u"T", content);
    showTexts({text});
    EXPECT_TRUE(preview->isPopulated());
    EXPECT_EQ(preview->getBlockCount(), 300);
    EXPECT_EQ(preview->getCharCount(), static_cast<int>(content.size()));
    std::vector<std::size_t> groups;
    for (const PaintedSizerItem& item : *preview->getCanvas()->getSizer()) {
        auto* group = dynamic_cast<BlockGroupPanel*>(item.getElement());
        ASSERT_NE(group, nullptr);
        groups.push_back(group->getSizer()->size());
    }
    EXPECT_EQ(groups, (std::vector<std::size_t>{128, 128, 44}));
    // Each block shows one paragraph, its sign included.
    EXPECT_EQ(preview->getBlocks()[1]->getRange(), Range(5, 5));
    // The last paragraph has no sign behind it, hence length 4 instead of 5.
    EXPECT_EQ(preview->getBlocks()[299]->getRange(), Range(299 * 5, 4));
}

TEST_F(PGFEditorPreviewTest, BadFillsLeaveTheRightTexts) {
    FilterData empty;
    preview->populateFromFilter(empty);
    EXPECT_FALSE(preview->isPopulated());
    EXPECT_EQ(preview->getBlockCount(), 0);

    // A text deleted before the fill and an empty text show no blocks.
    auto gone = makeText(u"Gone", u"abc");
    auto blank = makeText(u"Blank", u"");
    auto kept = makeText(u"Kept", katest::paragraphs({u"a", u"b"}));
    // Only the registry lets go of the text; the pointer held here keeps the object alive, so the
    // filter still hands it to the panel.
    DocumentRegistry::remove(gone);
    FilterData data;
    data.setTexts(std::vector<std::shared_ptr<Text>>{gone, blank, kept});
    preview->populateFromFilter(data);
    EXPECT_TRUE(preview->isPopulated());
    // The empty text counts as shown although it has no block, the removed one does not. The 2
    // blocks are "a" and "b" of the last text.
    EXPECT_EQ(preview->getShownDocuments().size(), 2u);
    EXPECT_EQ(preview->getBlockCount(), 2);

    // Caret positions beyond the content are clamped.
    preview->setCaret(kept.get(), 100, false);
    // Two letters and the sign between them give length 3, so 100 becomes 3, the place behind the
    // last letter.
    EXPECT_EQ(preview->getCaretPosition(), 3);
    preview->setCaret(kept.get(), -5, false);
    EXPECT_EQ(preview->getCaretPosition(), 0);
}

TEST_F(PGFEditorPreviewTest, TypedLetterIsOneUndoableCommandAndKeepsItsBlock) {
    auto text = makeText(u"T", katest::paragraphs({u"hello", u"world"}));
    showTexts({text});
    FeatureController::getInstance()->enableFeature(FeatureId::DIAGNOSTIC_LOGGING);
    // Kept to compare addresses after the typing: the paragraph must still be shown by the same
    // object, not by a replacement.
    PaintedBlock* first = preview->getBlocks()[0];

    clickAt(0, 2);
    ASSERT_TRUE(caretAt(2));
    std::string log;
    {
        CerrCapture capture;
        key('x');
        ASSERT_TRUE(katest::waitFor([&] { return text->getContent().size() == 12; }));
        log = capture.text();
    }
    EXPECT_EQ(text->getContent(), katest::paragraphs({u"hexllo", u"world"}));
    EXPECT_EQ(preview->getBlocks()[0], first);
    // "hexllo" and its sign make 7, while the log line below expects blockChars=6, the size of
    // "hello" and its sign before the letter went in.
    EXPECT_EQ(first->getCharCount(), 7u);
    EXPECT_FALSE(preview->lastTypingUsedFallback());
    EXPECT_TRUE(caretAt(3));

    // The canvas writes lines of its own meanwhile.
    const std::regex line("^\\[PGF TypingPerf\\]( [a-zA-Z]+=[0-9]+\\.[0-9]{3}ms){9} "
                          "blockChars=6 fallbackUsed=0$");
    std::istringstream lines(log);
    int matching = 0;
    // Searching backwards from position 0 can match only at the start, so lines with another
    // prefix are skipped.
    for (std::string one; std::getline(lines, one);)
        if (one.rfind("[PGF TypingPerf]", 0) == 0) {
            EXPECT_TRUE(std::regex_match(one, line)) << one;
            ++matching;
        }
    EXPECT_EQ(matching, 1) << log;
    EXPECT_EQ(log.find('x'), std::string::npos) << "the typed character stays out of the log";

    // One command: one undo takes the letter back.
    stack()->undo();
    EXPECT_EQ(text->getContent(), katest::paragraphs({u"hello", u"world"}));
}

TEST_F(PGFEditorPreviewTest, EnterSplitsABlockAndBackspaceJoinsThemAgain) {
    auto text = makeText(u"T", katest::paragraphs({u"abcd", u"ef"}));
    showTexts({text});
    clickAt(0, 2);
    ASSERT_TRUE(caretAt(2));
    key(WXK_RETURN);
    ASSERT_TRUE(katest::waitFor([&] { return preview->getBlocks().size() == 3; }));
    kastr split = u"ab";
    split += PAR_CHAR;
    split += katest::paragraphs({u"cd", u"ef"});
    EXPECT_EQ(text->getContent(), split);
    // Enter puts a sign at 2: "ab" and its sign take 0 to 2, "cd" and its sign 3 to 5, and "ef"
    // starts at 6 instead of 5.
    EXPECT_EQ(preview->getBlocks()[0]->getRange(), Range(0, 3));
    EXPECT_EQ(preview->getBlocks()[1]->getRange(), Range(3, 3));
    EXPECT_EQ(preview->getBlocks()[2]->getRange(), Range(6, 2)) << "the next block moved along";
    EXPECT_EQ(preview->getCaretPosition(), 3);

    // The caret stands at the start of the second block, so Backspace removes the sign before it.
    // The first block has to take over "cd" and its sign, which makes 5 characters again.
    key(WXK_BACK);
    ASSERT_TRUE(katest::waitFor([&] { return preview->getBlocks().size() == 2; }));
    EXPECT_EQ(text->getContent(), katest::paragraphs({u"abcd", u"ef"}));
    EXPECT_EQ(preview->getBlocks()[0]->getRange(), Range(0, 5));
    EXPECT_EQ(preview->getBlocks()[0]->getCharCount(), 5u);
    EXPECT_EQ(preview->getBlocks()[1]->getRange(), Range(5, 2));
    EXPECT_EQ(preview->getCaretPosition(), 2);
}

TEST_F(PGFEditorPreviewTest, ClicksBehindAnEarlierEditLandWhereTheyPoint) {
    auto text = makeText(u"T", katest::paragraphs({u"abc", u"def", u"ghi"}));
    showTexts({text});
    clickAt(0, 1);
    ASSERT_TRUE(caretAt(1));
    // Two letters in the first block move what lies behind them by 2: the third block from 8 to 10
    // and its 'h' from 9 to 11.
    key('x');
    key('y');
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().size() == 13; }));
    EXPECT_FALSE(preview->lastTypingUsedFallback());

    // 'h' now stands at 11; the right half of it puts the caret behind it.
    ASSERT_EQ(text->getContent()[11], u'h');
    clickAt(2, 11, true);
    ASSERT_TRUE(caretAt(12));
    // Typing at the clicked place shows that the click was mapped with the moved positions: 'z'
    // must land between 'h' and 'i'.
    key('z');
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().size() == 14; }));
    EXPECT_EQ(text->getContent(), katest::paragraphs({u"axybc", u"def", u"ghzi"}));
    EXPECT_EQ(preview->getBlocks()[2]->getCharCount(), 4u);
    EXPECT_EQ(preview->getBlocks()[2]->getRange(), Range(10, 4));
}

TEST_F(PGFEditorPreviewTest, ReadOnlyAndDeletedTextsRefuseEdits) {
    auto text = makeText(u"T", u"abc");
    showTexts({text});
    text->setUserEditingAllowed(false);
    // At 1 each call below would have something to do: insert, split or take away the 'a'. They
    // are called directly, so the refusal has to come from the methods and not from the key
    // handling.
    preview->setCaret(text.get(), 1, false);
    preview->insertTextAtCaret(L"x");
    preview->insertParagraphAtCaret();
    preview->deleteBeforeCaret();
    EXPECT_EQ(text->getContent(), u"abc");

    // Editing is allowed again so that the removal from the registry is the one reason left to
    // refuse.
    text->setUserEditingAllowed(true);
    DocumentRegistry::remove(text);
    // Counted after the removal, so that only the two calls below could change it; a refused edit
    // must not leave an undo step.
    const std::size_t undoBefore = stack()->getUndoCount();
    preview->insertTextAtCaret(L"x");
    preview->deleteBeforeCaret();
    EXPECT_EQ(text->getContent(), u"abc");
    EXPECT_EQ(stack()->getUndoCount(), undoBefore);
}

TEST_F(PGFEditorPreviewTest, UpAndDownKeepTheColumnAndTheCaretBlinks) {
    auto text = makeText(u"T", katest::paragraphs({u"abcdef", u"ab", u"abcdef"}));
    showTexts({text});
    clickAt(0, 4);
    ASSERT_TRUE(caretAt(4));
    // The lines start at 0, 7 and 10. Column 4 does not exist in "ab", so the caret stops at 9,
    // and the next Down gives 10 + 4 = 14. A column taken anew from 9 would be 2 and lead to 12.
    key(WXK_DOWN);
    ASSERT_TRUE(caretAt(9)) << "the short line's paragraph sign is the nearest";
    key(WXK_DOWN);
    ASSERT_TRUE(caretAt(14)) << "the column of the first line came back";
    key(WXK_UP);
    ASSERT_TRUE(caretAt(9));
    key(WXK_UP);
    ASSERT_TRUE(caretAt(4));
    key(WXK_UP);
    EXPECT_EQ(preview->getCaretPosition(), 4) << "nothing above the first line";

    EXPECT_TRUE(preview->isCaretBlinking());
    // The blink phase is not known here, so the wait is for a change from whatever was read.
    const bool shown = preview->isCaretShown();
    EXPECT_TRUE(katest::waitFor([&] { return preview->isCaretShown() != shown; }));

    // The caret follows a re-layout to another width.
    const std::optional<wxRect> before = preview->getCaretRect();
    ASSERT_TRUE(before.has_value());
    preview->setCaret(text.get(), 4, false);
    frame->SetSize(wxSize(300, 620));
    ASSERT_TRUE(katest::waitFor([&] {
        const std::optional<wxRect> now = preview->getCaretRect();
        return now && preview->getCaretArea()->getContainingSizer() != nullptr;
    }));
}

TEST_F(PGFEditorPreviewTest, LogLinesMatchTheirFormatsAndRestoreTheStream) {
    std::ostringstream out;
    // The writers have to set their own number format and then put this one back: with hex in
    // force the 40 characters would print as 28.
    out << std::setprecision(2) << std::setfill('*') << std::hex;
    const auto flags = out.flags();
    PGFEditorPreviewPanel::TypingPerf perf;
    // Times go in as nanoseconds: 1500000 prints as 1.500ms, 250 is too small for three decimals
    // and prints as 0.000ms, and 12345678 below is rounded to 12.346ms.
    perf.total = 1500000;
    perf.command = 250;
    perf.blockChars = 7;
    perf.fallbackUsed = true;
    PGFEditorPreviewPanel::writeTypingPerf(out, perf);
    PGFEditorPreviewPanel::writeBuildLine(out, 12345678, 2, 3, 40);
    EXPECT_EQ(out.str(), "[PGF TypingPerf] total=1.500ms command=0.000ms sync=0.000ms "
                         "relayout=0.000ms scrollbars=0.000ms setCaret=0.000ms caretRect=0.000ms "
                         "overlay=0.000ms fallback=0.000ms blockChars=7 fallbackUsed=1\n"
                         "[EditorCompare] mode=pgf build=12.346ms texts=2 blocks=3 chars=40\n");
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.precision(), 2);
    EXPECT_EQ(out.fill(), '*');
}

TEST_F(PGFEditorPreviewTest, AnEditorOnTheSameTextFollowsEachEdit) {
    auto text = makeText(u"T", katest::paragraphs({u"abcd", u"ef", u"gh"}));
    Editor* editor = putEditorBeside();
    fill(editor, text);
    showTexts({text});
    ASSERT_EQ(editorShows(editor, text.get()), text->getContent());

    struct Step {
        const char* what;
        int key;
        int caret; // where the caret is put first (-1: where it stands)
    };
    // Each step builds on the one before: "abcd" becomes "abxcd", then "abxycd", is split behind
    // the 'y', joined again and loses the 'y'. That leaves 'g' at 9, so caret 10 puts the 'z'
    // between 'g' and 'h'.
    const Step steps[] = {
        {"a typed letter", 'x', 2},
        {"another behind it", 'y', -1},
        {"Enter splits the paragraph", WXK_RETURN, -1},
        {"Backspace joins it again", WXK_BACK, -1},
        {"Backspace takes a letter", WXK_BACK, -1},
        {"a letter in the last paragraph", 'z', 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.caret >= 0)
            preview->setCaret(text.get(), step.caret, false);
        // The editor beside the panel could hold the focus and would then get the key.
        preview->getCanvas()->SetFocus();
        const kastr before = text->getContent();
        key(step.key);
        // The wait watches the text alone. The editor is compared right after it, so it has to
        // have followed by then.
        ASSERT_TRUE(katest::waitFor([&] { return text->getContent() != before; }));
        // The editor follows through the document's notifications.
        EXPECT_EQ(editorShows(editor, text.get()), text->getContent())
            << "the editor shows the text as the preview left it";
    }
    EXPECT_EQ(text->getContent(), katest::paragraphs({u"abxcd", u"ef", u"gzh"}));
    frame->Raise(); // above any window an earlier test left on the display
    katest::saveScreenshot(frame, "pgf_editor_preview_beside_editor");

    // An undo in the shell reaches the editor, too; the preview shows it at its next fill.
    stack()->undo();
    EXPECT_EQ(editorShows(editor, text.get()), katest::paragraphs({u"abxcd", u"ef", u"gh"}));
}

TEST_F(PGFEditorPreviewTest, AParagraphOf100000CharactersStaysUsable) {
    kastr content(100000, u'w');
    // A space at each eighth place gives words of seven letters, at which the paragraph can wrap.
    for (std::size_t i = 7; i < content.size(); i += 8)
        content[i] = u' ';
    auto text = makeText(u"Long", content + PAR_CHAR + u"end");
    showTexts({text});
    EXPECT_EQ(preview->getBlockCount(), 2);
    EXPECT_EQ(preview->getBlocks()[0]->getCharCount(), 100001u);

    // Typing near its end keeps the block, changes the text by one letter and puts the caret
    // behind it; the next paragraph moves along.
    preview->getCanvas()->SetFocus();
    preview->setCaret(text.get(), 99990, false);
    ASSERT_TRUE(preview->getCaretRect().has_value());
    key('q');
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().size() == 100005; }));
    EXPECT_EQ(text->getContent()[99990], u'q');
    EXPECT_FALSE(preview->lastTypingUsedFallback());
    EXPECT_EQ(preview->getCaretPosition(), 99991);
    // 100000 characters, the typed letter and the sign put the next paragraph at 100002, one
    // further than before.
    EXPECT_EQ(preview->getBlocks()[1]->getRange(), Range(100002, 3));
    key(WXK_BACK);
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().size() == 100004; }));
    EXPECT_EQ(preview->getCaretPosition(), 99990);
    // End goes to the text's end, Up from there back into the long paragraph.
    key(WXK_END);
    EXPECT_EQ(preview->getCaretPosition(), 100004);
    ASSERT_TRUE(preview->getCaretRect().has_value());
    key(WXK_UP);
    // The long paragraph's sign is at 100000 again after the Backspace, so a caret below 100001
    // still belongs to that paragraph.
    EXPECT_LT(preview->getCaretPosition(), 100001) << "up lands in the long paragraph";
}

} // namespace
