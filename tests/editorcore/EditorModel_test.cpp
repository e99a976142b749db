// The editor model without a window: its records and flags, filling, following the documents'
// changes made by commands (with undo and redo), command contexts, the buffer chain, zoom and
// scrolling. A fake view stands for the window and counts what the model asks of it.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/BulkContentDeletionCommand.h"
#include "commands/BulkTimestampReplacementCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/StylingCommand.h"
#include "commands/TimestampCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/QuotePolicy.h"
#include "editorcore/TimestampToken.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Shared ground for the tests here: a project with two small texts, its command stack, a counting
// view and one model drawing into that view. Tests fill the model, change the texts by commands
// through execute() or the stack, and then read the result back as strings such as
// "A[0,10)A[11,22)" built by describe(). The strongest check is the comparison with freshBoth(), a
// second model filled from scratch, so the expected chain need not be spelled out after each edit.
// Block borders in the tests are positions in the content; paragraph signs lie between the blocks.
class EditorModelTest : public ::testing::Test {
protected:
    // The project is made active before the model exists, and both texts are registered in it
    // before a test can show them. "alpha beta", "gamma delta" and "epsilon zeta" give A the
    // blocks [0,10), [11,22) and [23,35); B has [0,3) and [4,7). Many positions in the tests are
    // counted from these borders, so a changed word here shifts them all.
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        a = makeText(u"A", paragraphs({u"alpha beta", u"gamma delta", u"epsilon zeta"}));
        b = makeText(u"B", paragraphs({u"one", u"two"}));
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
    }
    // The model goes first, while the project and the view it was built on still exist; only then
    // is the project deactivated and removed.
    void TearDown() override {
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // The paragraph starts are computed from the very content handed over, so the two agree. The
    // text is registered in the fixture's project as well, which puts its edits on the command
    // stack the tests undo.
    std::shared_ptr<Text> makeText(const kastr& title, const kastr& content) {
        auto text = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    // A length of 0 asks for the whole text. The full render afterwards leaves no block dirty,
    // which lets the tests blame a later dirty mark or an extra render on the change they make.
    void showBoth() {
        model->setData({DocRange(a, Range(0, 0)), DocRange(b, Range(0, 0))});
        model->renderAll(false, kastr());
    }
    // Compares addresses, not titles. A block of some unexpected document becomes "?", so a stray
    // one spoils the string comparison instead of passing unnoticed.
    std::string letter(const Document* d) const {
        return d == a.get() ? "A" : d == b.get() ? "B" : "?";
    }
    // Follows the forward links of the whole chain. The end is exclusive, so the gap of one
    // between "[0,10)" and "[11,22)" is the paragraph sign, which belongs to neither block.
    std::string describe(Block* first) const {
        std::string out;
        for (Block* blk = first; blk; blk = blk->getNextBlock())
            out += letter(blk->getDocument().get()) + "[" + std::to_string(blk->getStart()) + "," +
                   std::to_string(blk->getEnd()) + ")";
        return out;
    }
    // Starts at the document's first block in the shown chain and hops along the links between
    // blocks of the same document, so blocks of other documents in between do not matter. For B as
    // set up this gives "[0,3)[4,7)".
    std::string describeDoc(const Document* d) const {
        std::string out;
        for (Block* blk = Block::findFirstBlockForDoc(model->getStartBlock(), d); blk;
             blk = blk->getNextBlockForSameDoc())
            out +=
                "[" + std::to_string(blk->getStart()) + "," + std::to_string(blk->getEnd()) + ")";
        return out;
    }
    /// The chain a fresh fill of both whole documents gives.
    std::string freshBoth() const {
        // A view of its own keeps the repaint and action counts of the fixture's view untouched.
        // No render is needed, as the filling alone fixes where blocks start and end, and that is
        // all describe() reads.
        FakeView other;
        EditorModel fresh(other);
        fresh.setData({DocRange(a, Range(0, 0)), DocRange(b, Range(0, 0))});
        return describe(fresh.getStartBlock());
    }
    // Gives -1 when no block of the chain holds the caret, a value no real position can take.
    int caret() const {
        Block* holder = Block::getBlockWithCaret(model->getStartBlock());
        return holder ? holder->getCaretPos() : -1;
    }
    // Hands the command over for good; a test that still needs something from it has to read it
    // before this call.
    void execute(std::unique_ptr<Command> command) { Command::execute(std::move(command)); }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> a;
    std::shared_ptr<Text> b;
    std::shared_ptr<CommandStack> stack;
    // Declared before the model, and so destroyed after it: the model refers to this view as long
    // as it lives.
    FakeView view;
    std::unique_ptr<EditorModel> model;
};

// --- records and flags -------------------------------------------------------------------------

TEST_F(EditorModelTest, ANewModelIsEmptyAndNotDirty) {
    // These are the values a model has before any fill, style or view size reaches it. The zoom of
    // 1.4 returns in the zoom test below, where a model that is never given a zoom reports it.
    EXPECT_TRUE(model->getData().empty());
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->isEnabled());
    EXPECT_EQ(model->getPlayRange().getRange(), Range::NULL_RANGE);
    EXPECT_TRUE(model->getState().showMemos);
    EXPECT_DOUBLE_EQ(model->getZoom(), 1.4);
}

TEST_F(EditorModelTest, FillingWithNullDocumentsAndWholeDocuments) {
    // A null document is skipped altogether: it adds no range, and it does not enable the view
    // either, which a real fill does.
    model->addText(nullptr, 0, 5);
    EXPECT_TRUE(model->getData().empty());
    EXPECT_FALSE(view.enabled);

    model->setData({DocRange(a, Range(0, 0))});
    const EditorData data = model->getData();
    ASSERT_EQ(data.size(), 3u) << "length 0 shows the whole document, one range per block";
    // Range takes a start and a length, so Range(11, 11) is [11,22) and Range(23, 12) is [23,35).
    // One entry for the whole document comes back as three, because the records are read per
    // block.
    EXPECT_EQ(data[0].getRange(), Range(0, 10));
    EXPECT_EQ(data[1].getRange(), Range(11, 11));
    EXPECT_EQ(data[2].getRange(), Range(23, 12));
    EXPECT_TRUE(view.enabled);
    // Filling builds blocks without laying them out, so the model is dirty until a render has run.
    EXPECT_TRUE(model->isDirty());
    model->renderAll(false, kastr());
    EXPECT_FALSE(model->isDirty());

    model->clear();
    EXPECT_TRUE(model->getData().empty());
    EXPECT_FALSE(view.enabled);
}

// Four editor bits have a counterpart in the block style and others are dropped. 0x434 is 0x400 +
// 0x20 + 0x10 + 0x04, of which just 0x20 counts, giving 4. 0x17AC contains 0x80, 0x20 and 0x08,
// giving 8 + 4 + 2 = 14.
TEST_F(EditorModelTest, BlockStyleBitsComeFromTheEditorStyle) {
    const struct {
        int editorStyle;
        int blockStyle;
    } cases[] = {{0x40, 1}, {0x08, 2}, {0x20, 4}, {0x80, 8}, {0x434, 4}, {0x17AC, 14}, {0, 0}};
    for (const auto& c : cases) {
        model->setEditorStyle(c.editorStyle);
        model->setData({DocRange(b, Range(0, 0))});
        EXPECT_EQ(model->getStartBlock()->getStyle(), c.blockStyle) << c.editorStyle;
    }
    // The bits are translated when a block is made. The block filled under 0x40 stays at 1 after
    // the switch to 0x80; a new fill would be needed to give it 8.
    model->setEditorStyle(0x40);
    model->setData({DocRange(b, Range(0, 0))});
    model->setEditorStyle(0x80);
    EXPECT_EQ(model->getStartBlock()->getStyle(), 1) << "existing blocks keep their style";
}

TEST_F(EditorModelTest, PlayRangeAndMediaRecords) {
    // With no play range set, a reset must not bother the view with an action.
    model->resetPlayRange();
    EXPECT_EQ(view.count(EditorAction::PLAY_RANGE), 0) << "nothing to reset";
    model->setPlayRange(DocRange(a, Range(2, 5)));
    EXPECT_EQ(model->getPlayRange().getRange(), Range(2, 5));
    // The second reset finds nothing left to reset, so the count ends at 2 and not at 3.
    model->resetPlayRange();
    model->resetPlayRange();
    EXPECT_EQ(view.count(EditorAction::PLAY_RANGE), 2) << "one for the set, one for the reset";
    EXPECT_EQ(model->getPlayRange().getRange(), Range::NULL_RANGE);

    // The cast goes from the text to its media provider base; the pointer comparison below is made
    // on that base type.
    auto provider = std::static_pointer_cast<MediaProvider>(a);
    model->setLastPlayerMediaProvider(provider);
    model->setMediaTime(4200);
    EXPECT_EQ(model->getLastPlayerMediaProvider().lock(), provider);
    // Setting a null provider does two things: the weak reference expires, and the media time of
    // 4200 set above falls back to 0. A time without its provider would point into no recording.
    model->setLastPlayerMediaProvider(nullptr);
    EXPECT_TRUE(model->getLastPlayerMediaProvider().expired());
    EXPECT_EQ(model->getMediaTime(), 0);
}

TEST_F(EditorModelTest, ACustomProjectStopsTheActiveProjectsNotifications) {
    showBoth();
    const std::string before = describe(model->getStartBlock());
    // From here on the model belongs to another project, while A stays in the active one.
    model->setCustomProject(ProjectRegistry::create(ProjectType::TEMP));
    EXPECT_TRUE(model->usesCustomProject());
    // The edit does reach A, but the shown chain keeps the old borders. For that reason the end of
    // this test only asks for a changed chain and does not compare it with a fresh fill: the model
    // never learned of this "x".
    execute(DocumentCommand::createInsertTextCommand(a, 2, u"x", {}));
    EXPECT_EQ(describe(model->getStartBlock()), before);
    // The custom project is fetched from the model, which is the test's only way to it, and so it
    // has to be removed before the model is switched back.
    ProjectRegistry::remove(model->getUsedProject());
    model->setCustomProject(nullptr);
    execute(DocumentCommand::createInsertTextCommand(a, 2, u"y", {}));
    EXPECT_NE(describe(model->getStartBlock()), before) << "back on the active project";
}

TEST_F(EditorModelTest, ACustomProjectThatIsNotActiveIsFollowed) {
    const std::shared_ptr<Project> own = ProjectRegistry::create(ProjectType::TEMP);
    // A precondition of the test: the project is ready but was never activated, so following its
    // edits cannot come from its being the active one.
    ASSERT_EQ(own->getProjectState(), ProjectState::INACTIVE_READY);
    auto prompt = DocumentRegistry::createText(u"prompt", own);
    DocumentRegistry::insert(prompt, -1, own, false);
    model->setCustomProject(own);
    model->setData({DocRange(prompt, Range(0, 0))});
    const std::string before = describe(model->getStartBlock());
    // "prompt" is 6 characters long and "typed" 5, so following the edit stretches the block from
    // [0,6) to [0,11).
    execute(DocumentCommand::createInsertTextCommand(prompt, 0, u"typed", {}));
    EXPECT_NE(describe(model->getStartBlock()), before) << "the custom project's own edit";
    model->setCustomProject(nullptr);
    ProjectRegistry::remove(own);
}

// --- following changes -------------------------------------------------------------------------

TEST_F(EditorModelTest, FollowsEditsUndoAndRedoAsIfFilledAnew) {
    // The steps build on one another, so each position refers to the text the steps before it
    // left. After the redo of "x", for example, A is 36 long with the blocks [0,11), [12,23) and
    // [24,36), which is why typing at 36 is typing at the end.
    showBoth();
    enum Op { TYPE, REMOVE, UNDO, REDO };
    const struct Step {
        Op op;
        int pos;
        // Read for REMOVE alone. A TYPE step inserts the string in typed, whatever this number
        // says, and UNDO and REDO use neither position nor length.
        int length;
        // Typing puts the caret behind the new text (2 + 4 = 6 for the typed lines), a removal
        // puts it at its start. Undo swaps the two: taking back the removal of [13,16) restores
        // three characters and leaves the caret at 16.
        int caretAfter;
        const char* what;
        kastr typed = u"x";
    } steps[] = {
        {TYPE, 2, 1, 3, "typing inside the first block"},
        {UNDO, 0, 0, 2, "undoing the typing (a removal) puts the caret at its start"},
        {REDO, 0, 0, 3, "redoing it"},
        {REMOVE, 13, 3, 13, "a removal inside the second block"},
        {UNDO, 0, 0, 16, "undoing the removal puts the caret at the restored text's end"},
        {REMOVE, 9, 4, 9, "a removal across a block border"},
        {UNDO, 0, 0, 13, "undoing it"},
        {TYPE, 36, 1, 37, "typing at the end of the document"},
        {TYPE, 2, 4, 6, "lines typed into the first block: the caret ends the last one",
         kastr(u"y") + PAR_SIGN + u"zz"},
        {UNDO, 0, 0, 2, "undoing the lines"},
        {TYPE, 2, 2, 4, "a line and its sign: the caret starts the block after it",
         kastr(u"w") + PAR_SIGN},
        {UNDO, 0, 0, 2, "undoing the line"},
    };
    for (const Step& s : steps) {
        // Taken anew before each step, so a step that disturbs B is reported at that step and not
        // at a later one.
        const std::string bBefore = describeDoc(b.get());
        switch (s.op) {
        case TYPE:
            // The paragraph starts are relative to the typed text, not to A; a typed paragraph
            // sign has to be announced this way for the block to be split.
            execute(DocumentCommand::createInsertTextCommand(a, s.pos, s.typed,
                                                             Document::computeParaStarts(s.typed)));
            break;
        case REMOVE:
            execute(DocumentCommand::createDeleteContentCommand(a, Range(s.pos, s.length)));
            break;
        case UNDO:
            stack->undo();
            break;
        case REDO:
            stack->redo();
            break;
        }
        // The blocks were adjusted in place by the event, and must end up exactly as if A and B
        // had been filled anew. A border that is off by one, a block left over or one too few all
        // show up here.
        EXPECT_EQ(describe(model->getStartBlock()), freshBoth()) << s.what;
        EXPECT_EQ(caret(), s.caretAfter) << s.what;
        EXPECT_EQ(describeDoc(b.get()), bBefore) << s.what << ": the other document's blocks stay";
        EXPECT_FALSE(model->isDirty()) << s.what << ": the dirty-only render ran";
    }
}

TEST_F(EditorModelTest, EventsOfDocumentsNotShownChangeNothing) {
    model->setData({DocRange(b, Range(0, 0))});
    model->renderAll(false, kastr());
    // Both edits hit A while B alone is shown. The render count is the sharper check of the two:
    // unchanged blocks could also result from a needless render.
    const int renders = model->getRenderCount();
    execute(DocumentCommand::createInsertTextCommand(a, 2, u"x", {}));
    execute(DocumentCommand::createDeleteContentCommand(a, Range(0, 3)));
    EXPECT_EQ(model->getRenderCount(), renders);
    EXPECT_EQ(describe(model->getStartBlock()), "B[0,3)B[4,7)");
}

TEST_F(EditorModelTest, DeletingTheOnlyShownDocumentLeavesANullDocumentBlock) {
    model->setData({DocRange(b, Range(0, 0))});
    model->renderAll(false, kastr());
    // The chain does not become empty. One block with the null document takes the place of B's
    // two, so code that walks from the start block still finds something.
    execute(DocumentCommand::createDeleteDocumentCommand(b));
    ASSERT_NE(model->getStartBlock(), nullptr);
    EXPECT_EQ(model->getStartBlock()->getNextBlock(), nullptr);
    EXPECT_TRUE(isNullDocument(model->getStartBlock()->getDocument().get()));
}

// --- contexts ----------------------------------------------------------------------------------

TEST_F(EditorModelTest, DirtyRendersInsideAContextRunOnceAtItsEnd) {
    showBoth();
    const int renders = model->getRenderCount();
    // Opening the context holds back the renders that edits would otherwise trigger one by one.
    execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
    execute(DocumentCommand::createInsertTextCommand(a, 2, u"x", {}));
    // Position 14 already counts the "x" typed before it: A's second block is [12,23) by now, so
    // this edit dirties a different block than the first one.
    execute(DocumentCommand::createInsertTextCommand(a, 14, u"y", {}));
    execute(DocumentCommand::createDeleteContentCommand(b, Range(0, 1)));
    EXPECT_EQ(model->getRenderCount(), renders);
    EXPECT_TRUE(model->isDirty());
    // The model remembers which context it is waiting for, so that the end of that context can
    // trigger the held-back render. The value -1 afterwards stands for no context.
    EXPECT_EQ(model->getDeferredRenderContext(), UNDO_CONTEXT_CODE_MULTI_SELECTION);
    execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
    // Three edits in two documents cost one render in total.
    EXPECT_EQ(model->getRenderCount(), renders + 1);
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(model->getDeferredRenderContext(), -1);
}

TEST_F(EditorModelTest, SpeakerAndReplaceAllContextsKeepTheCaret) {
    for (int context : {UNDO_CONTEXT_CHANGE_PERSON, UNDO_CONTEXT_REPLACE_SEARCH_RESULTS}) {
        // Refilled in each round, because the text stays shortened: A has 35 characters in the
        // first round, 32 in the second and 29 at the end. Position 20 exists in both rounds.
        showBoth();
        model->setCaretPositionAndScroll(20, a.get(), 0);
        const int top = model->getScrollPosition();
        execute(ContextCommand::createStartCommand(context, project));
        execute(DocumentCommand::createDeleteContentCommand(a, Range(2, 3)));
        execute(ContextCommand::createEndCommand(context, project));
        // Removing [2,5) takes three characters in front of the caret, so it moves from 20 to 17.
        // Under the ordinary rule for removals it would have jumped to 2.
        EXPECT_EQ(caret(), 17) << context << ": the caret moved with its text, not to the removal";
        EXPECT_EQ(model->getScrollPosition(), top) << context;
    }
}

TEST_F(EditorModelTest, ChangesDirtyExactlyTheirBlocks) {
    // All cases work on the same A one after another, and the changes stay. The end of each
    // context renders, so a case starts with no dirty block and its marks are its own.
    showBoth();
    // Inside a context the dirty-only render waits, so the marks can be read.
    const struct {
        const char* what;
        std::function<void()> change;
        // Index 0 is [0,10), 1 is [11,22) and 2 is [23,35) at the start. Range(13, 3) lies wholly
        // in the second; Range(8, 5) runs to 13 and so touches the first two.
        std::vector<bool> dirtyA; // A's three blocks
    } cases[] = {
        {"styling inside the second paragraph",
         [&] { execute(StylingCommand::createAddCommand(a, Range(13, 3), STYLE_BOLD)); },
         {false, true, false}},
        {"styling across the first border",
         [&] { execute(StylingCommand::createAddCommand(a, Range(8, 5), STYLE_ITALIC)); },
         {true, true, false}},
        {"a timestamp inserted in the third paragraph",
         [&] { execute(TimestampCommand::createNewTimestampCommand(a, 26, Timestamp(4000))); },
         {false, false, true}},
        {"a changed time offset",
         [&] { execute(DocumentCommand::createSetTimeOffsetCommand(a, 1500)); },
         {true, true, true}},
        {"the whole list of timestamps replaced",
         [&] {
             // A replaced list says nothing about which stamps differ, so the whole document is
             // marked, even though the single entry lies in the third paragraph.
             execute(
                 std::make_unique<TimestampCommand>(a, Text::TimestampList{{26, Timestamp(9000)}}));
         },
         {true, true, true}},
        {"timestamps moved by a stretch of the second paragraph",
         [&] { execute(TimestampCommand::createExpandCommand(a, Range(13, 2))); },
         {false, true, false}},
        {"a bulk replacement inside the second paragraph (the third block only moves)",
         [&] {
             // Three characters give way to one stamp sign, which moves the third block two
             // positions to the front. What it shows stays the same, so it needs new borders but
             // no new layout.
             auto command = BulkTimestampReplacementCommand::create(a, {{Range(13, 3), 2000}});
             // ASSERT returns from this lambda alone, not from the test; the loop goes on to the
             // comparison of the marks, which then fails too.
             ASSERT_TRUE(command);
             execute(std::move(command));
         },
         {false, true, false}},
    };
    for (const auto& c : cases) {
        execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
        c.change();
        std::vector<bool> dirty;
        // Walks A's blocks in document order, so the index in this vector is the paragraph number
        // expected by dirtyA. A missing or surplus block also fails, by the vector's length.
        for (Block* blk = Block::findFirstBlockForDoc(model->getStartBlock(), a.get()); blk;
             blk = blk->getNextBlockForSameDoc())
            dirty.push_back(blk->isDirty());
        EXPECT_EQ(dirty, c.dirtyA) << c.what;
        for (Block* blk = Block::findFirstBlockForDoc(model->getStartBlock(), b.get()); blk;
             blk = blk->getNextBlockForSameDoc())
            EXPECT_FALSE(blk->isDirty()) << c.what << ": the other document";
        // Has to come after the marks are read, since the render at the context's end clears them.
        execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
        EXPECT_FALSE(model->isDirty()) << c.what;
    }
}

/// What each block of the document shows, token by token (a timestamp as its time), with
/// "|" between the blocks.
std::string shownTokens(Block* first, const Document* d) {
    std::string out;
    for (Block* blk = Block::findFirstBlockForDoc(first, d); blk;
         blk = blk->getNextBlockForSameDoc()) {
        // A text with one shown stamp reads "alpha beta|gamma delta|eps zeta[7000]|". Two chains
        // compare equal here if they show the same words and times with the same borders, even if
        // their words are cut into tokens differently.
        for (const auto& token : blk->getStyledText().getTokens()) {
            // A stamp is written by its time and not by its sign, since the sign looks the same
            // whichever time belongs to it. A stamp moved to the wrong sign is noticed only this
            // way.
            if (const auto* ts = dynamic_cast<const TimestampToken*>(token.get()))
                out += "[" + std::to_string(ts->getTimestamp().getMillis()) + "]";
            else
                out += Converter::kastr2str(token->getText());
        }
        out += "|";
    }
    return out;
}

/// Notes, right after the model followed an insertion (it listens first), the tokens each of
/// the document's blocks was laid out with.
class LayoutAfterInsertion : public DocumentRegistryObserver {
public:
    LayoutAfterInsertion(EditorModel& model, const Document* document)
        : model_(model), document_(document) {
        registration_ = DocumentRegistry::enregisterObserver(this, true);
    }
    void afterUpdateDocument(const DocumentChangeEvent& event) override {
        // Other properties are passed over on purpose. Notices about stamps that come after the
        // insertion must leave the snapshot alone, or the second layout they may cause would be
        // recorded as the first.
        if (event.getDocument() != document_ || event.getProperty() != DocumentProperty::CONTENT)
            return;
        tokens.clear();
        // The address of the first token serves as the mark of a layout, because laying a block
        // out builds new tokens. A block without tokens is stored as null, so it can be told from
        // a block that is missing in the map.
        for (Block* blk = Block::findFirstBlockForDoc(model_.getStartBlock(), document_); blk;
             blk = blk->getNextBlockForSameDoc())
            tokens[blk] = blk->getStyledText().getTokens().empty()
                              ? nullptr
                              : blk->getStyledText().getTokens().front().get();
    }
    /// The blocks laid out anew since the insertion, as their indices in the document.
    std::vector<int> laidOutAgain() const {
        // A block counts if it is unknown to the snapshot or if its first token is another object
        // now. The index is counted over the document's blocks in order, starting at 0.
        std::vector<int> out;
        int index = 0;
        for (Block* blk = Block::findFirstBlockForDoc(model_.getStartBlock(), document_); blk;
             blk = blk->getNextBlockForSameDoc(), ++index) {
            const auto known = tokens.find(blk);
            const StyledToken* now = blk->getStyledText().getTokens().empty()
                                         ? nullptr
                                         : blk->getStyledText().getTokens().front().get();
            if (known == tokens.end() || known->second != now)
                out.push_back(index);
        }
        return out;
    }
    // Keyed by the block itself, as positions change with each edit. The pointers are for
    // comparing only and may outlive the tokens they came from.
    std::map<Block*, const StyledToken*> tokens;

private:
    EditorModel& model_;
    const Document* document_;
    ObserverRegistration registration_;
};

TEST_F(EditorModelTest, AnInsertionIsLaidOutOnceUnlessTheStampsMovingOverItChangeWhatItShows) {
    // The stamps behind an insertion move over the inserted stretch after the model laid it
    // out: its blocks are laid out again only where a stamp sign in it shows another time then.
    const kastr ts(TS_STRING);
    // Both insertions have three lines, so they split the second paragraph the same way; they
    // differ in the stamp sign. The expected index 2 is the block starting with that sign: 0 is
    // "alpha beta", 1 is "gaone", 2 the sign and "two", 3 "threemma delta", 4 "eps zeta".
    const struct {
        const char* what;
        kastr inserted;
        std::vector<int> laidOutAgain;
    } cases[] = {
        {"lines without stamps (another program's text)",
         paragraphs({u"one", u"two", u"three"}),
         {}},
        {"a stamp sign in the second line, where a hidden stamp stood before the move",
         kastr(u"one") + PAR_CHAR + ts + u"two" + PAR_CHAR + u"three",
         {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A stamp shown in the last paragraph and one kept at a position without a sign.
        auto d = makeText(u"D", paragraphs({u"alpha beta", u"gamma delta", u"eps zeta"}) + ts);
        // The content is 10 + 1 + 11 + 1 + 8 characters and a stamp sign at 31, so the stamp of
        // 7000 has a sign to show. The one of 3000 at 17 stands on a letter of "delta" and shows
        // nowhere.
        execute(TimestampCommand::createInsertTimestampCommand(d, 31, Timestamp(7000)));
        execute(TimestampCommand::createInsertTimestampCommand(d, 17, Timestamp(3000)));
        model->setData({DocRange(d, Range(0, 0))});
        model->renderAll(false, kastr());
        // Created after the fill and the first render, so the snapshot it holds later comes from
        // the insertion below.
        LayoutAfterInsertion layout(*model, d.get());
        // In "gamma delta": the stretch's stamp sign falls on the hidden stamp's position.
        execute(DocumentCommand::createInsertTextCommand(d, 13, c.inserted,
                                                         Document::computeParaStarts(c.inserted)));
        // Makes sure the observer was called at all; with an empty snapshot each block would count
        // as laid out again.
        ASSERT_FALSE(layout.tokens.empty());
        EXPECT_FALSE(model->isDirty());
        EXPECT_EQ(layout.laidOutAgain(), c.laidOutAgain);
        FakeView other;
        EditorModel fresh(other);
        fresh.setData({DocRange(d, Range(0, 0))});
        fresh.renderAll(false, kastr());
        EXPECT_EQ(shownTokens(model->getStartBlock(), d.get()),
                  shownTokens(fresh.getStartBlock(), d.get()))
            << "the blocks show what a fresh fill shows";
        // The visible stamp has to travel with its sign in both cases. The comparison with the
        // fresh model would not notice a stamp lost from the document itself, as both models read
        // the same document.
        EXPECT_NE(shownTokens(model->getStartBlock(), d.get()).find("[7000]"), std::string::npos);
        stack->undo();
        // Undo has to bring back the borders and the stamp behind them. The hidden stamp does not
        // appear, since no sign stands at its position.
        EXPECT_EQ(shownTokens(model->getStartBlock(), d.get()),
                  "alpha beta|gamma delta|eps zeta[7000]|");
        // Lets go of this round's text before the next one is made under the same title.
        model->setData({});
    }
}

// The stamps behind an edit move after the model followed it; the blocks behind keep their
// tokens then (their stamps moved as far as they did). After every one of 300 random edits,
// undos and redos, some inside a command context, the blocks show what a fresh fill shows:
// every stamp at its time.
TEST_F(EditorModelTest, RandomEditsAmongStampsShowWhatAFreshFillShows) {
    const kastr ts(TS_STRING);
    kastr content;
    // Thirty paragraphs with three stamp signs each. The paragraph sign is left out before the
    // first one, so the content does not begin with an empty paragraph.
    for (int i = 0; i < 30; ++i)
        content += kastr(i ? 1 : 0, PAR_CHAR) + ts + u"first words " + ts + u"then more " + ts +
                   u"and the end";
    auto d = makeText(u"D", content);
    {
        long time = 1000;
        // Each sign gets its own time in steps of 700: 1700 for the first, 64000 for the
        // ninetieth. As no two are alike, a stamp that slips to its neighbour's sign changes what
        // is shown. The signs are in the content already, so the positions found here stay valid
        // while the stamps are added.
        for (int pos = 0; pos < static_cast<int>(content.size()); ++pos)
            if (content[pos] == TS_CHAR)
                execute(
                    TimestampCommand::createInsertTimestampCommand(d, pos, Timestamp(time += 700)));
    }
    model->setData({DocRange(d, Range(0, 0))});
    model->renderAll(false, kastr());

    // The fixed seed makes a failure repeatable. The engine's numbers are laid down by the C++
    // standard, but those of uniform_int_distribution are not, so another standard library may run
    // through other edits.
    std::mt19937 random(1163);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // The content's length is included, because the end of the text is a proper place to insert.
    // The removals below have to handle that value themselves.
    const auto position = [&] { return pick(0, d->getContentLength()); };
    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    // The order matters to the picks further down: the six edits have the indices 0 to 5, undo and
    // redo are 6 and 7. A new edit belongs in front of the undo, with the bounds 5 and 7 raised
    // along with it.
    const std::vector<Edit> edits = {
        {"a word typed",
         [&] { execute(DocumentCommand::createInsertTextCommand(d, position(), u"w", {})); }},
        {"a new stamp",
         [&] {
             execute(TimestampCommand::createNewTimestampCommand(d, position(),
                                                                 Timestamp(pick(0, 90000))));
         }},
        {"a paragraph break",
         [&] { execute(DocumentCommand::createInsertLineBreakCommand(d, position())); }},
        {"lines with a stamp sign",
         [&] {
             const kastr lines = kastr(u"x") + PAR_CHAR + ts + u"y";
             execute(DocumentCommand::createInsertTextCommand(d, position(), lines,
                                                              Document::computeParaStarts(lines)));
         }},
        {"a stretch removed (stamps and breaks in it)",
         [&] {
             const int from = position();
             // Cuts the stretch at the end of the text. A start at the very end gives a length of
             // 0, and the edit is then skipped.
             const int length = std::min(pick(1, 40), d->getContentLength() - from);
             if (length > 0)
                 execute(DocumentCommand::createDeleteContentCommand(d, Range(from, length)));
         }},
        {"a letter removed",
         [&] {
             const int from = position();
             if (from < d->getContentLength())
                 execute(DocumentCommand::createDeleteContentCommand(d, Range(from, 1)));
         }},
        {"an undo", [&] { stack->undo(); }},
        {"a redo", [&] { stack->redo(); }},
    };
    // One view serves all the fresh models; it is kept apart from the fixture's so that their
    // repaints do not mix with those of the model under test.
    FakeView other;
    for (int i = 0; i < 300; ++i) {
        // Undo and redo first; then edits, some in pairs inside a context (whose commands are
        // not bundled into one undo step here, so no undo follows them).
        const bool late = i >= 150;
        // From the 151st edit on, about one edit in three opens a context. Before that the second
        // condition is not evaluated, so no random number is spent on it.
        const bool context = late && pick(0, 2) == 0;
        if (context)
            execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CHANGE_PERSON, project));
        // The upper bound shuts undo and redo out of the second half, as they sit at the end of
        // the list.
        const Edit& first = edits[static_cast<std::size_t>(pick(0, late ? 5 : 7))];
        SCOPED_TRACE(testing::Message() << "edit " << i << ": " << first.what);
        first.run();
        if (context) {
            // The second edit of a pair falls on a model that has not rendered the first yet:
            // inside the context, blocks are dirty while their borders and stamps move again.
            edits[static_cast<std::size_t>(pick(0, 5))].run();
            execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CHANGE_PERSON, project));
        }
        // A new model per edit, so nothing of an earlier state can leak into the expected side.
        // The ASSERT ends the run at the first difference, where the trace names the edit that
        // caused it; later differences would merely be its consequences.
        EditorModel fresh(other);
        fresh.setData({DocRange(d, Range(0, 0))});
        fresh.renderAll(false, kastr());
        ASSERT_EQ(shownTokens(model->getStartBlock(), d.get()),
                  shownTokens(fresh.getStartBlock(), d.get()));
        ASSERT_FALSE(model->isDirty());
    }
    // Guards the test against running dry: if the removals had taken nearly all the stamps, the
    // comparisons above would hold without saying anything about stamps.
    EXPECT_GT(d->getTimestamps().size(), 20u);
}

// An edit at the caret asks for its block's lines; when it changed the content's height the rows
// below that block move by the height added or taken (from where they were), and a paragraph
// more or less repaints the paragraph numbers' column below; a letter moves nothing.
TEST_F(EditorModelTest, AnEditChangingTheHeightMovesTheRowsBelowItsBlock) {
    // Splits the view's requests into rectangles to repaint and rows to shift. Requests for the
    // whole window are still counted by FakeView in repaints.
    struct RecordingView : FakeView {
        std::vector<CoreRect> rects;
        std::vector<std::pair<int, int>> moves;
        void repaintRect(const CoreRect& rect) override { rects.push_back(rect); }
        void moveRows(int top, int shift) override { moves.emplace_back(top, shift); }
    };
    struct Case {
        const char* name;
        // The paragraph and the offset in it give the caret's place before the edit. The break
        // splits the second paragraph behind "sec", while Backspace at offset 0 of the third
        // removes the paragraph sign in front of it.
        int paragraph;
        int offset;
        std::function<void(EditorModel&)> edit;
        bool heightChanges;
        bool paragraphsChange;
    };
    const std::vector<Case> cases = {
        {"a line break", 1, 3, [](EditorModel& m) { m.insertLineBreak(); }, true, true},
        {"a join by Backspace", 2, 0,
         [](EditorModel& m) { m.deleteCharacter(false, false, false); }, true, true},
        {"a letter", 1, 3,
         [](EditorModel& m) {
             // Typed text waits in the model's buffer until writeBuffer() puts it into the
             // document, so both calls are needed for one visible letter.
             m.appendToBuffer(u"x");
             m.writeBuffer();
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new text for each case, since the edits really change it and the next case counts its
        // paragraphs from the original.
        auto text = makeText(u"T", paragraphs({u"first words", u"second words", u"third words",
                                               u"fourth words", u"fifth words"}));
        RecordingView recording;
        recording.size = {800, 400};
        EditorModel edited(recording);
        edited.resetViewRect();
        edited.setEditorStyle(0);
        edited.setData({DocRange(text, Range(0, 0))});
        edited.renderAll(false, kastr());
        edited.setCaretPosition(text->getParaStartPosition(c.paragraph) + c.offset, text.get(),
                                false);
        const int heightBefore = edited.getContentSize().height;
        const int paragraphsBefore = text->getParagraphCount();
        // The fill, the render and the caret made requests of their own; these are dropped so that
        // the first recorded rectangle belongs to the edit.
        recording.rects.clear();
        recording.moves.clear();
        // Repaints are compared with this count, not with zero, because the counter keeps running
        // from the setup.
        const int repaints = recording.repaints;
        c.edit(edited);
        EXPECT_EQ(recording.repaints, repaints) << "no repaint of the whole window";
        ASSERT_FALSE(recording.rects.empty());
        // Positive when rows were added, negative after a join. The sign is used as the shift
        // below.
        const int grown = edited.getContentSize().height - heightBefore;
        EXPECT_EQ(grown != 0, c.heightChanges);
        // The bottom of the block holding the caret: the edit ends there.
        const Block* holder = Block::getBlockWithCaret(edited.getStartBlock());
        ASSERT_NE(holder, nullptr);
        // In window coordinates: the block's top in the content, less the scroll position, plus
        // the block's height after the edit.
        const int bottom =
            edited.getBlockTop(holder) - edited.getScrollPosition() + holder->getSize().height;
        // The first rectangle is the band of changed lines. It spans the window's width and ends
        // where the caret's block ends; what lies below it is moved, not painted.
        const CoreRect& band = recording.rects.front();
        EXPECT_EQ(band.y + band.height, bottom);
        EXPECT_EQ(band.width, recording.size.width);
        // The rows are named by where they stood before the edit. If the block ends at 120 now and
        // the content grew by 30, the rows from 90 on move by 30; if it ends at 60 after losing
        // 30, the rows from 90 on move by -30.
        if (c.heightChanges)
            EXPECT_EQ(recording.moves, (std::vector<std::pair<int, int>>{{bottom - grown, grown}}));
        else
            EXPECT_TRUE(recording.moves.empty());
        const bool columnAsked =
            std::any_of(recording.rects.begin(), recording.rects.end(), [&](const CoreRect& r) {
                return r.x == 0 && r.y == bottom && r.width == edited.getMargins().left &&
                       r.y + r.height == recording.size.height;
            });
        // Checks the table itself, so that a case marked wrongly does not pass the next line by
        // accident.
        EXPECT_EQ(text->getParagraphCount() != paragraphsBefore, c.paragraphsChange);
        EXPECT_EQ(columnAsked, c.paragraphsChange);
    }
}

// A paragraph's space below it follows whether the next one is empty: an edit that empties a
// paragraph or fills an empty one changes the height of the block above it too. The rows above
// the edit's band keep their pixels, so each block there stands where and as tall as before,
// and every block stands as a fresh layout of the text places it.
TEST_F(EditorModelTest, AnEditThatEmptiesOrFillsAParagraphRepaintsTheBlockAboveIt) {
    struct RecordingView : FakeView {
        std::vector<CoreRect> rects;
        std::vector<std::pair<int, int>> moves;
        void repaintRect(const CoreRect& rect) override { rects.push_back(rect); }
        void moveRows(int top, int shift) override { moves.emplace_back(top, shift); }
    };
    // The same two steps as a typed letter takes: into the buffer, then into the document.
    const auto type = [](EditorModel& m) {
        m.appendToBuffer(u"x");
        m.writeBuffer();
    };
    const auto backspace = [](EditorModel& m) { m.deleteCharacter(false, false, false); };
    struct Case {
        const char* name;
        kastr content;
        int paragraph;
        int offset;
        std::function<void(EditorModel&)> edit;
    };
    // In the last case the first paragraph ends at 11, the empty one stands at 12 and "third"
    // starts at 13. Backspace there removes the sign at 12, "third" moves up to 12, and the
    // paragraph below "first words" is no longer empty.
    const std::vector<Case> cases = {
        {"a letter typed into an empty paragraph", paragraphs({u"first words", u"", u"third"}), 1,
         0, type},
        {"the only letter of a paragraph deleted", paragraphs({u"first words", u"x", u"third"}), 1,
         1, backspace},
        {"a letter typed into the second of two empty paragraphs",
         paragraphs({u"first words", u"", u"", u"fourth"}), 2, 0, type},
        {"a letter typed into the last paragraph, empty", paragraphs({u"first words", u""}), 1, 0,
         type},
        {"an empty paragraph joined to the next by Backspace",
         paragraphs({u"first words", u"", u"third"}), 2, 0, backspace},
    };
    // Each block's start, length, top in the window and height.
    using Row = std::tuple<int, int, int, int>;
    // The top is taken in the window and not in the content, since it is the pixels on the screen
    // that must still be right after the edit. Being a tuple, a row compares equal only if all
    // four values agree.
    const auto rows = [](EditorModel& m) {
        std::vector<Row> out;
        for (Block* b = m.getStartBlock(); b; b = b->getNextBlock())
            out.emplace_back(b->getStart(), b->getLength(),
                             m.getBlockTop(b) - m.getScrollPosition(), b->getSize().height);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = makeText(u"T", c.content);
        RecordingView recording;
        recording.size = {800, 400};
        EditorModel edited(recording);
        edited.resetViewRect();
        edited.setEditorStyle(0);
        edited.setData({DocRange(text, Range(0, 0))});
        edited.renderAll(false, kastr());
        // Read before the edit, like the rows in before, so the two can be compared further down.
        const int paragraphStart = text->getParaStartPosition(c.paragraph);
        edited.setCaretPosition(paragraphStart + c.offset, text.get(), false);
        const std::vector<Row> before = rows(edited);
        recording.rects.clear();
        recording.moves.clear();
        const int repaints = recording.repaints;
        c.edit(edited);
        // The rows can be trusted only after the layout has run; with a dirty block left, its
        // height would be the old one.
        ASSERT_FALSE(edited.isDirty());

        // Built on the fixture's view, so that its repaints do not add to the count of the
        // recording view, which is read below.
        EditorModel fresh(view);
        fresh.resetViewRect();
        fresh.setEditorStyle(0);
        fresh.setData({DocRange(text, Range(0, 0))});
        fresh.renderAll(false, kastr());
        const std::vector<Row> after = rows(edited);
        EXPECT_EQ(after, rows(fresh)) << "laid out as a fresh layout";
        // With the whole window drawn anew no old pixels remain, and there is nothing left to
        // check for this case.
        if (recording.repaints != repaints)
            continue; // the whole window is drawn anew
        ASSERT_FALSE(recording.rects.empty());
        const int bandTop = recording.rects.front().y;
        // Takes the blocks that stood above the band before the edit and looks each up unchanged
        // among the rows after it. One that grew or moved without lying in the band would keep a
        // stale picture.
        for (const Row& row : before) {
            const auto [start, length, top, height] = row;
            // Left out are the rows the band covers from its top on, and the edited paragraph with
            // all that follows it, whose starts and heights may change.
            if (top >= bandTop || start >= paragraphStart)
                continue;
            EXPECT_TRUE(std::find(after.begin(), after.end(), row) != after.end())
                << "the block at " << start << " (rows " << top << " to " << top + height
                << ") changed above the band from " << bandTop;
        }
    }
}

TEST_F(EditorModelTest, ABulkReplacementMapsBlocksAndCaret) {
    // Both lines are 16 characters long, the paragraph sign is at 16, and the second bracketed
    // time is [17,27).
    auto d = makeText(u"D", paragraphs({u"[00:00:01] hello", u"[00:00:05] world"}));
    model->setData({DocRange(d, Range(0, 0))});
    model->renderAll(false, kastr());
    model->setCaretPositionAndScroll(30, d.get(), 0);
    // Each bracketed time of ten characters shrinks to one stamp sign. The first block becomes 16
    // - 9 = 7 long, the sign after it moves to 7, and the second block is [8,15).
    auto command =
        BulkTimestampReplacementCommand::create(d, {{Range(0, 10), 1000}, {Range(17, 10), 5000}});
    ASSERT_TRUE(command);
    execute(std::move(command));
    EXPECT_EQ(describeDoc(d.get()), "[0,7)[8,15)");
    // The caret stood at 30, behind both replaced stretches, so it loses 9 positions for each of
    // them: 30 - 18 = 12. It is in front of the "r" of "world" before and after.
    EXPECT_EQ(caret(), 12) << "the caret kept its place in the text";
    EXPECT_FALSE(model->isDirty());
    stack->undo();
    EXPECT_EQ(describeDoc(d.get()), "[0,16)[17,33)");

    // Lists out of order or overlapping are refused before anything changes.
    const std::vector<BulkTimestampReplacementCommand::Replacement> refused[] = {
        {{Range(17, 10), 5000}, {Range(0, 10), 1000}},
        {{Range(0, 10), 1000}, {Range(5, 10), 5000}},
    };
    for (const auto& list : refused)
        EXPECT_EQ(BulkTimestampReplacementCommand::create(d, list), nullptr);
    EXPECT_EQ(describeDoc(d.get()), "[0,16)[17,33)");
    EXPECT_EQ(d->getContentLength(), 33);
}

// A bulk deletion whose stretches hold a paragraph's end joins paragraphs (a speaker key on an
// empty paragraph replaces its separator and marker by a blank): the blocks follow as a fresh
// fill lays the text out, one per paragraph, none left over the joining blank; undo brings the
// paragraphs' blocks back, redo joins them again.
TEST_F(EditorModelTest, ABulkDeletionJoiningParagraphsAndItsUndoLeaveTheBlocksOfAFreshFill) {
    // A: "alpha beta" [0,10), "gamma delta" [11,22), "epsilon zeta" [23,35); B: "one", "two".
    const struct Case {
        const char* what;
        // Serves to tell which of the two texts is meant. The command needs shared ownership,
        // which is fetched further down.
        const Document* document;
        std::vector<Range> stretches;
        std::vector<kastr> replacements;
    } cases[] = {
        {"a separator replaced by a blank", a.get(), {Range(10, 1)}, {u" "}},
        {"a separator and the next paragraph's first letter", a.get(), {Range(10, 2)}, {u" "}},
        {"the separators of all three paragraphs",
         a.get(),
         {Range(10, 1), Range(22, 1)},
         {u" ", u" "}},
        {"the last paragraph with its separator", b.get(), {Range(3, 4)}, {u""}},
        {"the last paragraph's letters but one, and its separator", b.get(), {Range(3, 3)}, {u" "}},
    };
    // Filled once for all the cases. Each case ends with an undo, so the next starts from the
    // blocks and the content it expects, and a block left over by one case would trip the check at
    // the start of the next.
    showBoth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<Document> document =
            c.document == a.get() ? std::shared_ptr<Document>(a) : std::shared_ptr<Document>(b);
        const kastr before = document->getContent();
        const std::string blocksBefore = describe(model->getStartBlock());
        ASSERT_EQ(blocksBefore, freshBoth());
        execute(
            std::make_unique<BulkContentDeletionCommand>(document, c.stretches, c.replacements));
        // The command must have changed something, or the comparisons below would hold trivially.
        ASSERT_NE(document->getContent(), before);
        EXPECT_EQ(describe(model->getStartBlock()), freshBoth()) << "joined";
        EXPECT_FALSE(model->isDirty());
        stack->undo();
        ASSERT_EQ(document->getContent(), before);
        EXPECT_EQ(describe(model->getStartBlock()), blocksBefore) << "undone";
        // Redo runs on blocks that the undo had to split again, a different starting point from
        // the first execution, and must arrive at the same chain.
        stack->redo();
        EXPECT_EQ(describe(model->getStartBlock()), freshBoth()) << "redone";
        stack->undo();
        EXPECT_EQ(describe(model->getStartBlock()), blocksBefore) << "undone again";
    }
}

TEST_F(EditorModelTest, TheTypingBufferIsCommittedBeforeTheContentIsReplaced) {
    // Each of setData, flushBuffer and clear first commits what was typed into the document.
    const std::vector<std::pair<std::string, std::function<void()>>> replacements{
        {"setData", [&] { model->setData({DocRange(b, Range(0, 0))}); }},
        {"flushBuffer",
         [&] {
             // Adds B to the buffer chain while A is still shown, so the typed text is still
             // pending when flushBuffer() swaps the chains.
             model->addText(b, 0, 0, true);
             model->flushBuffer(kastr());
         }},
        {"clear", [&] { model->clear(); }},
    };
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        model->setData({DocRange(a, Range(0, 0))});
        model->renderAll(false, kastr());
        // The typed text goes to the caret's place, here the very start of A, so the result is
        // simply "xy" in front of the old content.
        model->setCaretPosition(0, a.get(), false);
        const kastr before = a->getContent();
        // The letters sit in the model's typing buffer for now; the document does not have them
        // yet.
        model->appendToBuffer(u"xy");
        replace();
        // A is no longer what the model shows at this point, but the letters must have reached it
        // and not been dropped with its blocks.
        EXPECT_EQ(a->getContent(), u"xy" + before);
        EXPECT_TRUE(model->getTypingBuffer().empty());
        // One undo takes back both letters, which also restores A for the next round.
        stack->undo();
        EXPECT_EQ(a->getContent(), before);
    }
}

TEST_F(EditorModelTest, TheProjectMergeContextKeepsTheAnchor) {
    kastr content;
    // Thirty paragraphs of five characters, each with its own last character, running from "a"
    // past "z" up to "~". Together they are tall enough to scroll in.
    for (int p = 0; p < 30; ++p)
        content += (p ? kastr(1, PAR_CHAR) : kastr()) + u"row " + kastr(1, u'a' + kachar(p));
    auto e = makeText(u"E", content);
    auto f = makeText(u"F", content);
    model->setData({DocRange(e, Range(0, 0)), DocRange(f, Range(0, 0))});
    model->renderAll(false, kastr());
    // The merge changes the document shown above the anchor's (and moves the caret there).
    const bool eFirst = model->getStartBlock()->getDocument() == e;
    const std::shared_ptr<Text> anchorText = eFirst ? f : e;
    const std::shared_ptr<Text> changed = eFirst ? e : f;
    // The third paragraph of the lower text, so that the whole upper text lies above the top of
    // the window.
    Block* top = Block::findFirstBlockForDoc(model->getStartBlock(), anchorText.get())
                     ->getNextBlock()
                     ->getNextBlock();
    model->scrollTo(model->getBlockTop(top) + 4, 1);
    const ScrollPos before = model->getScrollPos();
    // Were the anchor in the changed text, its position could shift with the edits and the
    // comparison would mean something else.
    ASSERT_EQ(before.document, anchorText.get());
    execute(ContextCommand::createStartCommand(UNDO_CONTEXT_PROJECT_MERGE, project));
    // 21 characters go in and the first 7, "merged ", come out again. The changed text stays
    // longer than before, so what lies below it may move down.
    execute(DocumentCommand::createInsertTextCommand(changed, 0, u"merged text in front ", {}));
    execute(DocumentCommand::createDeleteContentCommand(changed, Range(0, 7)));
    execute(ContextCommand::createEndCommand(UNDO_CONTEXT_PROJECT_MERGE, project));
    const ScrollPos after = model->getScrollPos();
    // Document, position and pixel offset must all survive: the reader sees the same line at the
    // same height, although the caret went with the merge's edits.
    EXPECT_EQ(after.document, before.document);
    EXPECT_EQ(after.pos, before.pos);
    EXPECT_EQ(after.offset, before.offset);
}

TEST_F(EditorModelTest, TextStreamingIntoAnImpulseKeepsCaretAndView) {
    const kastr content = u"question so far";
    auto impulse = DocumentRegistry::createImpuls(a, content, Document::computeParaStarts(content));
    // The impulse hangs on A as a memo and is shown next to it as a document of its own.
    a->addMemo(impulse);
    model->setData({DocRange(a, Range(0, 0)), DocRange(impulse, Range(0, 0))});
    model->renderAll(false, kastr());
    model->setCaretPositionAndScroll(3, impulse.get(), 0);
    const int top = model->getScrollPosition();
    const struct {
        bool insert;
        Range range;
        int caret;
    } steps[] = {{true, Range(0, 4), 7},
                 {true, Range(19, 6), 7},
                 {false, Range(0, 2), 5},
                 {false, Range(10, 5), 5}};
    for (const auto& step : steps) {
        if (step.insert)
            execute(DocumentCommand::createInsertTextCommand(
                impulse, step.range.getStart(), kastr(std::size_t(step.range.getLength()), u'w'),
                {}));
        else
            execute(DocumentCommand::createDeleteContentCommand(impulse, step.range));
        EXPECT_EQ(caret(), step.caret) << step.range.toString();
        // Besides its number, the caret's block matters: position 5 exists in A as well.
        EXPECT_EQ(Block::getBlockWithCaret(model->getStartBlock())->getDocument(), impulse);
        EXPECT_EQ(model->getScrollPosition(), top);
        // No step contains a paragraph sign, so the impulse stays one block, which grows and
        // shrinks with the length: 19, 25, 23, then 18.
        EXPECT_EQ(describeDoc(impulse.get()),
                  "[0," + std::to_string(impulse->getContentLength()) + ")");
    }
}

/// Shows a quote line under every block and asks for a refresh only for blocks of one text.
class RefreshingQuotes : public QuotePolicy {
public:
    // Not owned; the test's text has to outlive the policy's use of it. As long as it is null, no
    // block with a document matches.
    const Document* refreshFor = nullptr;
    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block*) override { return {}; }
    bool shouldShowQuote(const Block&) override { return true; }
    kastr generateLabel(const Block&) override { return u"source"; }
    // Looks at the block and ignores the document that changed. In this way a change in a text
    // that is not shown can still ask for a refresh.
    bool needsRefreshForDocumentChange(const Block& block, const Document&) override {
        return block.getDocument().get() == refreshFor;
    }
};

TEST_F(EditorModelTest, ATitleChangeRefreshesOnlyTheQuotesThatAsk) {
    auto quotes = std::make_shared<RefreshingQuotes>();
    quotes->refreshFor = b.get();
    // The policy and the style come before the fill: blocks take their style when they are made,
    // so quotes switched on later would not reach them.
    model->setQuotePolicy(quotes);
    model->setEditorStyle(EDITOR_STYLE_SHOW_QUOTES);
    showBoth();
    int withQuote = 0;
    for (Block* blk = model->getStartBlock(); blk; blk = blk->getNextBlock()) {
        withQuote += blk->getQouteRect() != NULL_RECT ? 1 : 0;
        EXPECT_FALSE(blk->isQuoteRefresh());
    }
    // Without a single quote line on show, the loop below would expect no refresh anywhere and
    // prove nothing.
    ASSERT_GT(withQuote, 0);
    // A title change of a text that is not shown still reaches the quotes.
    auto hidden = makeText(u"H", u"hidden");
    // Inside a context the re-render waits, so the refresh marks can be read.
    execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
    execute(DocumentCommand::createSetTitleCommand(hidden, u"Renamed"));
    // A block is expected to be marked if it is B's and really has a quote rectangle. A's blocks,
    // and blocks of B without one, must stay unmarked.
    for (Block* blk = model->getStartBlock(); blk; blk = blk->getNextBlock())
        EXPECT_EQ(blk->isQuoteRefresh(),
                  blk->getDocument() == b && blk->getQouteRect() != NULL_RECT)
            << letter(blk->getDocument().get());
    execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
    EXPECT_FALSE(model->isDirty());
}

TEST_F(EditorModelTest, BadInputChangesNothing) {
    showBoth();
    const std::string before = describe(model->getStartBlock());
    // 9999 lies far behind A's end. The request is dropped and not cut down to the last position,
    // as the caret check below shows.
    model->setCaretPositionAndScroll(9999, a.get(), 9);
    model->setCaretPositionAndScroll(2, nullptr, 9);
    model->scrollToCaret(5, nullptr, 0, 1);
    EXPECT_EQ(caret(), -1) << "a position in no block places no caret";
    model->beforeDeleteDocument(nullptr);
    auto gone = makeText(u"G", u"gone");
    model->beforeDeleteDocument(gone.get());
    // The notice is handed to the model directly, for a registered text that has no block in the
    // chain; there is nothing to adjust, and the borders of A and B must not move by its two
    // characters.
    model->afterUpdateDocument(
        DocumentChangeEvent(gone.get(), Range(0, 2), EditMode::DELETE, DocumentProperty::CONTENT));
    EXPECT_EQ(describe(model->getStartBlock()), before);
}

// --- buffer chain ------------------------------------------------------------------------------

TEST_F(EditorModelTest, FlushingUnchangedContentReusesEveryBlock) {
    showBoth();
    std::vector<Block*> old;
    for (Block* blk = model->getStartBlock(); blk; blk = blk->getNextBlock())
        old.push_back(blk);
    // Makes the first shown block a group leader, so that there is leadership on both sides when
    // the chains are merged.
    old.front()->setAsGroupLeader();
    // Resets the counts of the first layout, so that the zero expected below speaks of the flush
    // alone.
    view.measurer.reset();
    // The last argument sends the text to the buffer chain; the shown chain stays as it is until
    // flushBuffer() takes the buffer over.
    model->addText(a, 0, 0, true);
    model->addText(b, 0, 0, true);
    model->getBufferStartBlock()->setAsGroupLeader();
    model->flushBuffer(kastr());
    std::vector<Block*> now;
    for (Block* blk = model->getStartBlock(); blk; blk = blk->getNextBlock())
        now.push_back(blk);
    // Compares the block objects and not their borders. Equal borders in new blocks would look
    // right but would have thrown away the layout already there.
    EXPECT_EQ(now, old) << "every old block took its twin's place";
    EXPECT_EQ(model->getBufferStartBlock(), nullptr);
    EXPECT_EQ(view.measurer.extentCalls, 0) << "nothing measured anew";

    // The leadership was set on the buffer's block, which is gone by now. The second block must
    // point to the old block standing in its place and not to the vanished one.
    EXPECT_EQ(now[1]->getGroupLeader(), now[0]) << "group leadership moved to the old block";
}

// Filling many ranges at once gives the chain that adding them one by one gives, into either
// chain: ranges of both texts in any order, touching ones that merge (also with a block behind
// them), whole documents, ranges split at paragraph signs, and the memo of a comment that ends
// at a paragraph end and the memo of a text among them (placed by their owners).
TEST_F(EditorModelTest, FillingManyRangesAtOnceGivesTheChainOfSingleAdds) {
    // The commented passage is [4,10), so it ends exactly where A's first paragraph does, the edge
    // case for finding the place of its memo.
    auto comment = std::make_shared<Comment>(a, Range(4, 6));
    const kastr note = kastr(u"note") + PAR_CHAR + u"more";
    auto commentMemo =
        DocumentRegistry::createMemo(comment, note, Document::computeParaStarts(note));
    comment->addMemo(commentMemo);
    auto textMemo = DocumentRegistry::createMemo(b, note, Document::computeParaStarts(note));
    b->addMemo(textMemo);
    // A is listed three times and B twice to be drawn more often than the memos, which makes
    // touching and overlapping ranges likely.
    const std::shared_ptr<Document> documents[] = {a, a, a, b, b, commentMemo, textMemo};
    const auto name = [&](const Document* d) {
        return d == commentMemo.get() ? std::string("C")
               : d == textMemo.get()  ? std::string("M")
                                      : letter(d);
    };
    const auto describeAll = [&](Block* first) {
        std::string out;
        for (Block* blk = first; blk; blk = blk->getNextBlock())
            out += name(blk->getDocument().get()) + "[" + std::to_string(blk->getStart()) + "," +
                   std::to_string(blk->getEnd()) + ")";
        return out;
    };
    // Here the engine's numbers are used directly with a modulo, so the rounds are the same with
    // any standard library.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        EditorData entries;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const std::shared_ptr<Document>& document = documents[random() % 7];
            const int length = document->getContentLength();
            const int start = static_cast<int>(random() % static_cast<unsigned>(length));
            // About one range in three gets the length 0, the others 1 to 9 characters. The next
            // line cuts them at the document's end, so none reaches beyond it.
            const int size = static_cast<int>(random() % 3 == 0 ? 0 : 1 + random() % 9);
            entries.emplace_back(document, Range(start, std::min(size, length - start)));
        }
        for (const bool intoBuffer : {false, true}) {
            FakeView singleView;
            EditorModel single(singleView);
            FakeView batchView;
            EditorModel batch(batchView);
            // A block already in the chain, which the first entries may merge with.
            single.addText(a, 4, 3, intoBuffer);
            batch.addText(a, 4, 3, intoBuffer);
            for (const DocRange& entry : entries)
                single.addText(entry.getDocument(), entry.getStart(), entry.getLength(),
                               intoBuffer);
            batch.addTexts(entries, intoBuffer);
            const auto first = [&](EditorModel& m) {
                return intoBuffer ? m.getBufferStartBlock() : m.getStartBlock();
            };
            const std::string expected = describeAll(first(single));
            EXPECT_EQ(describeAll(first(batch)), expected);
            // The chain stays whole backwards too.
            std::string backwards;
            // The links to the previous blocks are stored separately from the forward ones.
            // Walking from the last block and putting each piece in front rebuilds the same string
            // if the two directions agree.
            for (Block* blk = Block::getLastBlock(first(batch)); blk; blk = blk->getPrevBlock())
                backwards = name(blk->getDocument().get()) + "[" + std::to_string(blk->getStart()) +
                            "," + std::to_string(blk->getEnd()) + ")" + backwards;
            EXPECT_EQ(backwards, expected);
        }
    }
}

// A passage from outside may begin or end between the halves of a surrogate pair: its block
// shows the whole character, at either end of a paragraph too.
TEST_F(EditorModelTest, ARangeCutInsideASurrogatePairShowsTheWholeCharacter) {
    // a0 pair1-2 b3 blank4 c5 PAR6 pair7-8 d9
    const kastr E = u"\U0001F600";
    auto text = makeText(u"E", u"a" + E + u"b c" + PAR_SIGN + E + u"d");
    // Given as start and length. [2,4) starts on the second half of a pair and is widened to
    // [1,4); [0,2) ends inside the same pair and becomes [0,3). [3,5) and [1,3) already lie on
    // whole characters and stay. [0,8) is split at the paragraph sign, and its second part [7,8)
    // grows to [7,9).
    const std::vector<std::tuple<int, int, std::string>> cases{
        {2, 2, "[1,4)"}, {0, 2, "[0,3)"},  {3, 2, "[3,5)"},
        {1, 2, "[1,3)"}, {8, 2, "[7,10)"}, {0, 8, "[0,6)[7,9)"},
    };
    for (const auto& [start, length, expected] : cases) {
        SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
        // Both ways of filling must widen the range in the same manner, so the cases run through
        // each of them.
        for (const bool batch : {false, true}) {
            FakeView fillView;
            EditorModel fill(fillView);
            if (batch)
                fill.addTexts({DocRange(text, Range(start, length))}, false);
            else
                fill.addText(text, start, length);
            std::string shown;
            for (Block* blk = fill.getStartBlock(); blk; blk = blk->getNextBlock())
                shown += "[" + std::to_string(blk->getStart()) + "," +
                         std::to_string(blk->getEnd()) + ")";
            EXPECT_EQ(shown, expected);
        }
    }
}

TEST_F(EditorModelTest, AnOverlappingBlockLendsItsMeasurements) {
    model->setData({DocRange(a, Range(0, 10))});
    model->renderAll(false, kastr());
    view.measurer.reset();
    // [0,6) is "alpha " and a part of the shown [0,10). The blocks differ, so the old one cannot
    // simply take the new one's place as in the flush of unchanged content; its measured words can
    // still be used.
    model->addText(a, 0, 6, true);
    model->flushBuffer(kastr());
    EXPECT_EQ(describe(model->getStartBlock()), "A[0,6)");
    EXPECT_EQ(view.measurer.extentCalls, 0) << "the words came from the old block's text";
}

// However a fill of the shown chain ends, the window is asked to repaint after the render that
// laid out the chain it holds, so that a window keeping its last picture shows the chain: a
// buffer whose blocks were all taken over from the shown ones (none dirty, one text's blocks
// gone), a buffer swapped in while the render timer ran, blocks added after a clear and rendered
// when the timer fired, a dirty-only render after a clear, the first layout of a long text, and
// a document's blocks removed.
TEST_F(EditorModelTest, EveryFillEndsWithARepaintAfterItsRender) {
    const struct {
        const char* name;
        std::function<void()> fill;
        const char* shown;
    } cases[] = {
        {"a buffer of blocks all taken over",
         [&] {
             showBoth();
             model->addText(a, 0, 0, true);
             model->flushBuffer(kastr());
         },
         "A[0,10)A[11,22)A[23,35)"},
        {"a buffer swapped in while the render timer runs",
         [&] {
             showBoth();
             // Starts the timer for the chain that is about to be replaced. When it fires, the
             // shown chain is B's, and the render and repaint have to be for that one.
             model->delayedRenderAll(true, kastr());
             model->addText(b, 0, 0, true);
             model->flushBuffer(kastr());
             model->onRenderTimer();
         },
         "B[0,3)B[4,7)"},
        {"blocks added after a clear and rendered by the timer",
         [&] {
             showBoth();
             model->clear();
             // The first request is made while nothing is shown, the second after B's blocks came
             // in. The timer runs once for both.
             model->delayedRenderAll(true, kastr());
             model->addText(b, 0, 0);
             model->delayedRenderAll(true, kastr());
             model->onRenderTimer();
         },
         "B[0,3)B[4,7)"},
        {"a dirty-only render after a clear",
         [&] {
             showBoth();
             model->clear();
             // The range [4,7) is B's second paragraph, so a single block is expected and not the
             // whole text.
             model->addText(b, 4, 3);
             model->renderAll(true, kastr());
         },
         "B[4,7)"},
        {"the first layout of a text",
         [&] {
             model->setData({DocRange(b, Range(0, 0))});
             model->renderVisibleFirst();
         },
         "B[0,3)B[4,7)"},
        {"a document's blocks removed",
         [&] {
             showBoth();
             // Calls the notice directly, without deleting A from the registry; B's blocks are
             // what must remain.
             model->beforeDeleteDocument(a.get());
         },
         "B[0,3)B[4,7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so the render count starts at zero and no pending timer is
        // carried over.
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        int renderAtRepaint = -1;
        // Notes how many renders had run at each repaint; the last repaint's number is the one
        // that stays.
        view.onRepaint = [&] { renderAtRepaint = model->getRenderCount(); };
        c.fill();
        // The callback refers to variables of this round and must not be called once the round is
        // over.
        view.onRepaint = nullptr;
        EXPECT_EQ(describe(model->getStartBlock()), c.shown);
        EXPECT_FALSE(model->isDirty());
        EXPECT_FALSE(model->isRenderPending());
        // Rules out an agreement of 0 with 0: a repaint without any render would otherwise satisfy
        // the last check.
        EXPECT_GT(model->getRenderCount(), 0);
        // If the last repaint came at 2 and a third render followed, the window would keep a
        // picture of the older layout. The two numbers agree only if nothing was rendered after
        // the last repaint.
        EXPECT_EQ(renderAtRepaint, model->getRenderCount()) << "a repaint after the last render";
    }
}

// --- zoom and scrolling ------------------------------------------------------------------------

TEST_F(EditorModelTest, ZoomClampsAndCombinesWithTheGlobalFactor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int style;
        double global; // < -1: leave
        double set;    // < -1: leave
        double zoom;
        double local;
        double factor;
    } cases[] = {
        {0, -2, 3.0, 2.5, 1.5, 1.0}, {0, -2, 0.5, 1.0, 0.0, 1.0},      {0, 1.8, 2.5, 2.5, 0.7, 1.8},
        {0, 0.0, -2, 1.4, 0.4, 1.0}, {0x800, 1.8, 1.2, 1.2, 0.2, 1.8},
    };
    for (const auto& c : cases) {
        EditorModel m(view);
        m.setEditorStyle(c.style);
        // The marker -2 means that the setter is not called, so the fourth case shows the default
        // zoom of 1.4.
        if (c.global > -1)
            m.setGlobalZoomFactor(c.global, false);
        if (c.set > -1)
            m.setZoom(c.set);
        EXPECT_NEAR(m.getZoom(), c.zoom, 1e-9) << c.set;
        EXPECT_NEAR(m.getLocalZoom(), c.local, 1e-9) << c.set;
        EXPECT_NEAR(m.getGlobalZoomFactor(), c.factor, 1e-9) << c.set;
    }
    EditorModel m(view);
    m.setZoom(2.0);
    // A plain clamp would not catch the first of these, since NaN compares false with both bounds.
    // All three are ignored by each setter, and the last good values stay.
    for (double bad : {nan, inf, -inf}) {
        m.setZoom(bad);
        m.doZoom(bad);
        m.setGlobalZoomFactor(bad, true);
        EXPECT_DOUBLE_EQ(m.getZoom(), 2.0);
        EXPECT_DOUBLE_EQ(m.getGlobalZoomFactor(), 1.0);
    }
}

TEST_F(EditorModelTest, AZoomChangeRendersEverythingOnce) {
    showBoth();
    const int renders = model->getRenderCount();
    model->setZoom(2.0);
    // The zoom changes from its default of 1.4, which dirties the layout of both texts but must
    // cost one render for all blocks together.
    EXPECT_EQ(model->getRenderCount(), renders + 1);
    model->setZoom(2.0);
    EXPECT_EQ(model->getRenderCount(), renders + 1) << "an unchanged zoom renders nothing";
}

// --- scrolling ---------------------------------------------------------------------------------

class EditorScrollTest : public EditorModelTest {
protected:
    void SetUp() override {
        // Runs first because the text below needs the project and the model needs its view size; A
        // and B exist as well but are not shown in these tests.
        EditorModelTest::SetUp();
        kastr content;
        // Each paragraph is six characters long, so with its sign paragraph p starts at 7 * p: the
        // twentieth index at 140. The letters repeat after 26, so paragraphs are told apart by
        // position.
        for (int p = 0; p < 40; ++p) {
            if (p > 0)
                content += PAR_CHAR;
            content += u"line " + kastr(1, u'a' + kachar(p % 26));
        }
        c = makeText(u"C", content);
        model->setData({DocRange(c, Range(0, 0))});
        model->renderAll(false, kastr());
    }
    // The chain holds one block per paragraph as long as C alone is shown, so counting links gives
    // the paragraph. Past the end the result is null.
    Block* paragraph(int index) const {
        Block* blk = model->getStartBlock();
        for (int i = 0; i < index && blk; ++i)
            blk = blk->getNextBlock();
        return blk;
    }
    std::shared_ptr<Text> c;
};

TEST_F(EditorScrollTest, ScrollForwardToCaretFlags) {
    const int height = model->getViewRect().height;
    const int bottomMargin = model->getMargins().bottom;
    Block* target = paragraph(20);
    const int pos = target->getStart() + 2;
    // The rectangle is relative to its block, hence the block's top is added to get the place in
    // the content.
    const CoreRect caret = target->getCaretRectOn(pos);
    const int caretTop = model->getBlockTop(target) + caret.y;
    const int caretBottom = caretTop + caret.height;
    const struct {
        int flags;
        int from;
        int expected;
        const char* what;
    } cases[] = {
        {1, 0, caretTop, "the caret line at the top"},
        {2, 0, caretTop + caret.height / 2 - height / 2, "the caret line centred"},
        {4, 0, caretBottom + bottomMargin - 1 - height + 1, "the caret line at the bottom"},
        {9, caretTop - 20, caretTop - 20, "already visible: stays"},
        {9, 0, caretTop, "below the view: flag 8 is dropped"},
        {0x10, 0, caretBottom + bottomMargin - 1 - height + 1, "the block made visible"},
        {0x10, caretTop + 5, caretTop + 5 - (caretTop + 5 - model->getBlockTop(target)),
         "a block starting above the view: its top"},
    };
    for (const auto& t : cases) {
        model->scrollTo(t.from, 1);
        // The start must be reached exactly; if scrolling had stopped earlier, an expected value
        // could be met for the wrong reason.
        ASSERT_EQ(model->getScrollPosition(), t.from) << t.what;
        model->scrollForwardToCaret(model->getStartBlock(), pos, c.get(), 0, t.flags);
        EXPECT_EQ(model->getScrollPosition(), t.expected) << t.what;
    }
    model->scrollTo(0, 1);
    model->scrollForwardToCaret(model->getStartBlock(), 9999, c.get(), 0, 1);
    EXPECT_EQ(model->getScrollPosition(), 0) << "a position in no block moves nothing";
    // The position lies in the paragraph with index 20, one before the start block given here, so
    // the search does not find it although the model shows it.
    model->scrollForwardToCaret(paragraph(21), pos, c.get(), 0, 1);
    EXPECT_EQ(model->getScrollPosition(), 0) << "only blocks from the start block on count";
}

TEST_F(EditorScrollTest, TheAnchorLeavesUnderlineLanes) {
    Block* next = paragraph(11);
    const int nextTop = model->getBlockTop(next);
    // The window's top is placed five rows above the next paragraph. That falls into the space
    // below the previous paragraph's line only if that space is larger than 5.
    ASSERT_GT(model->getLineSpace(), 5);
    for (bool keep : {false, true}) {
        model->scrollTo(nextTop - 5, 1);
        const ScrollPos plain = model->getScrollPos();
        EXPECT_EQ(plain.block, paragraph(10));
        const ScrollPos anchor = model->getScrollPos(keep);
        // The plain reading names the block that covers the row, paragraph 10. As an anchor the
        // next paragraph is better, since the space between them may change its height in a
        // render; the negative offset says that its start lies five rows below the window's top.
        EXPECT_EQ(anchor.block, next) << keep;
        EXPECT_EQ(anchor.pos, next->getStart()) << keep;
        EXPECT_EQ(anchor.offset, -5) << keep;
    }
    // Two rows inside the paragraph there is nothing to leave: the block itself is the anchor,
    // with a positive offset.
    model->scrollTo(nextTop + 2, 1);
    const ScrollPos inside = model->getScrollPos(false);
    EXPECT_EQ(inside.block, next);
    EXPECT_EQ(inside.pos, next->getStart());
    EXPECT_EQ(inside.offset, 2);
}

TEST_F(EditorScrollTest, ARenderThatChangesTheHeightKeepsTheTopLine) {
    Block* top = paragraph(15);
    model->scrollTo(model->getBlockTop(top) + 3, 1);
    const ScrollPos before = model->getScrollPos();
    const int height = model->getContentSize().height;
    kastr longText;
    // 150 characters, enough to make the first paragraph wrap into more lines and push all that
    // follows down.
    for (int i = 0; i < 30; ++i)
        longText += u"word ";
    // In a speaker change the caret and view stay; the render at its end keeps the anchor.
    execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CHANGE_PERSON, project));
    execute(DocumentCommand::createInsertTextCommand(c, 2, longText, {}));
    execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CHANGE_PERSON, project));
    EXPECT_GT(model->getContentSize().height, height);
    const ScrollPos after = model->getScrollPos();
    EXPECT_EQ(after.block, top);
    // The paragraph started at 15 * 7 = 105 and starts at 255 after the insertion, so the anchor's
    // position moves by 150 too. The offset of rows stays the same, and so does the line at the
    // window's top.
    EXPECT_EQ(after.pos, before.pos + int(longText.size()));
    EXPECT_EQ(after.offset, before.offset);
}

TEST_F(EditorScrollTest, AnAnchorInAMemoMovesToTheEndOfItsPassageUnlessKept) {
    // Paragraph 10 starts at 70, so the passage is [70,74).
    const Range commented(c->getParaStarts()[10], 4);
    auto comment = std::make_shared<Comment>(c, commented);
    kastr memoContent;
    for (int p = 0; p < 12; ++p)
        memoContent += (p ? kastr(1, PAR_CHAR) : kastr()) + u"note " + kastr(1, u'a' + kachar(p));
    auto memo = DocumentRegistry::createMemo(comment, memoContent,
                                             Document::computeParaStarts(memoContent));
    comment->addMemo(memo);
    // The memo is added after C was filled and laid out; its place in the chain comes from its
    // comment, not from the order of adding.
    model->addText(memo, 0, 0);
    model->renderAll(false, kastr());
    Block* memoBlock =
        Block::findFirstBlockForDoc(model->getStartBlock(), memo.get())->getNextBlock();
    model->scrollTo(model->getBlockTop(memoBlock) + 3, 1);
    const ScrollPos kept = model->getScrollPos(true);
    EXPECT_EQ(kept.document, memo.get());
    // The memo's second paragraph starts at 7, behind the six characters of the first and its
    // sign.
    EXPECT_EQ(kept.pos, memoBlock->getStart());
    EXPECT_EQ(kept.offset, 3);
    const ScrollPos moved = model->getScrollPos(false);
    EXPECT_EQ(moved.document, c.get());
    // Without keeping, the anchor leaves the memo for the text it belongs to: position 74 in C,
    // the end of the commented passage. The rows scrolled into the memo mean nothing there, so the
    // offset is 0.
    EXPECT_EQ(moved.pos, commented.getEnd());
    EXPECT_EQ(moved.offset, 0);
}

TEST_F(EditorScrollTest, AMergeThatReplacedTheMemoAtTheTopKeepsTheView) {
    const Range commented(c->getParaStarts()[10], 4);
    kastr memoContent;
    for (int p = 0; p < 12; ++p)
        memoContent += (p ? kastr(1, PAR_CHAR) : kastr()) + u"note " + kastr(1, u'a' + kachar(p));
    // Called twice with the same passage and the same memo text, so old and new agree in
    // everything but their identity. The comment is registered after the memo hangs on it.
    const auto commentWithMemo = [&] {
        auto comment = std::make_shared<Comment>(c, commented);
        auto memo = DocumentRegistry::createMemo(comment, memoContent,
                                                 Document::computeParaStarts(memoContent));
        comment->addMemo(memo);
        PassageRegistry::insert(comment);
        return std::make_pair(comment, memo);
    };
    auto [oldComment, oldMemo] = commentWithMemo();
    model->addText(oldMemo, 0, 0);
    model->renderAll(false, kastr());
    Block* top = Block::findFirstBlockForDoc(model->getStartBlock(), oldMemo.get())->getNextBlock();
    model->scrollTo(model->getBlockTop(top) + 3, 1);
    const ScrollPos before = model->getScrollPos(true);
    ASSERT_EQ(before.document, oldMemo.get());

    execute(ContextCommand::createStartCommand(UNDO_CONTEXT_PROJECT_MERGE, project));
    // The merge replaces the comment by its own copy, which comes with a memo of its own.
    PassageRegistry::remove(oldComment);
    // The names are new, but passage and content equal those of the removed pair; these are what
    // the anchor can be carried over by.
    auto [newComment, newMemo] = commentWithMemo();
    model->addText(newMemo, 0, 0);
    model->renderAll(false, kastr());
    // Moves the view away on purpose, so that the position found afterwards must have been
    // restored at the end of the context.
    model->scrollTo(0, 1);
    execute(ContextCommand::createEndCommand(UNDO_CONTEXT_PROJECT_MERGE, project));
    const ScrollPos after = model->getScrollPos(true);
    // The anchor taken at the start named a document that has been replaced. It has to land in the
    // new memo at the same position and offset, and not fall back to the commented passage in C.
    EXPECT_EQ(after.document, newMemo.get());
    EXPECT_EQ(after.pos, before.pos);
    EXPECT_EQ(after.offset, before.offset);
}

} // namespace

// Passages removed outside a command (as a bulk removal or the registries' clearing sends their
// notices, one per passage) each cost the editor a request to repaint its window: no band of
// lines is looked for among the blocks.
TEST_F(EditorModelTest, APassageRemovedOutsideACommandAsksTheWindowForARepaint) {
    struct RecordingView : FakeView {
        std::vector<CoreRect> rects;
        void repaintRect(const CoreRect& rect) override { rects.push_back(rect); }
    };
    auto text = makeText(u"T", paragraphs({u"first words here", u"second words", u"third"}));
    auto code = std::make_shared<Code>(u"C", project);
    std::vector<std::shared_ptr<Coding>> codings;
    // One passage in each paragraph: the paragraphs start at 0, 17 and 30.
    for (const Range& range : {Range(0, 5), Range(17, 6), Range(30, 5)}) {
        // The vector keeps the codings alive after their removal, so the test sees the effect of
        // the notices and not of objects being destroyed.
        codings.push_back(std::make_shared<Coding>(text, range, code));
        PassageRegistry::insert(codings.back(), false);
    }
    RecordingView recording;
    recording.size = {800, 400};
    EditorModel shown(recording);
    shown.resetViewRect();
    shown.setData({DocRange(text, Range(0, 0))});
    shown.renderAll(false, kastr());
    // Taken after the fill and the render, whose own repaints must not count towards the three
    // expected.
    const int repaints = recording.repaints;
    recording.rects.clear();
    PassageRegistry::removeAll(text.get());
    ASSERT_TRUE(PassageRegistry::getCodings(text.get()).empty());
    EXPECT_EQ(recording.repaints, repaints + 3) << "one request per removed passage";
    EXPECT_TRUE(recording.rects.empty()) << "no band of lines painted at once";
}

// The clearing of the shown project's registries notices every passage it removes after the
// editor has let its blocks go: none of them is shown, so the repaints the editor asks for do
// not grow with the passages, and no handle keeps a removed coding.
TEST_F(EditorModelTest, ClearingTheRegistriesAsksForNoRepaintPerPassage) {
    // Runs a complete life of an editor with the given number of codings and returns the repaints
    // that the clearing alone caused. It is called with 0 first to learn the cost of emptying the
    // window itself.
    const auto clearingRepaints = [this](int codings) {
        auto text = makeText(u"T", paragraphs({u"first words here", u"second words", u"third"}));
        auto code = std::make_shared<Code>(u"C", project);
        std::shared_ptr<Coding> picked;
        for (int n = 0; n < codings; ++n) {
            // The starts repeat from 0 to 29, and the last range is [29,32) in a text of 35
            // characters, so each passage fits however many are asked for.
            auto coding = std::make_shared<Coding>(text, Range(n % 30, 3), code);
            PassageRegistry::insert(coding, false);
            picked = picked ? picked : coding;
        }
        FakeView shownView;
        shownView.size = {800, 400};
        EditorModel shown(shownView);
        shown.resetViewRect();
        shown.setData({DocRange(text, Range(0, 0))});
        shown.renderAll(false, kastr());
        // Puts the handles on the first coding, so that something in the editor may hold it when
        // the registries are cleared.
        if (picked)
            shown.getPassageHandler()->setPassage(picked);
        const std::weak_ptr<Coding> gone = picked;
        // The test gives up its own reference; from here on the weak pointer tells whether anybody
        // else still keeps the coding. In the round without codings it is empty and counts as
        // expired from the start.
        picked.reset();
        const int before = shownView.repaints;
        ProjectRegistry::clearRegistries(project);
        EXPECT_TRUE(gone.expired()) << "no handle keeps a removed coding";
        // The editor goes on as after the deletion of the last shown document.
        EXPECT_TRUE(shown.getStartBlock() && shown.getStartBlock()->hasNoDocument());
        // Read before the next text is shown, so that fill's repaints are not added to those of
        // the clearing.
        const int repaints = shownView.repaints - before;
        // The editor must still be usable after losing its last document: a new text replaces the
        // block without a document.
        auto next = makeText(u"U", u"after the clearing");
        shown.setData({DocRange(next, Range(0, 0))});
        shown.renderAll(false, kastr());
        EXPECT_EQ(shown.getStartBlock()->getDocument(), next);
        // Takes the second text away again, so the next round starts with empty registries like
        // this one.
        ProjectRegistry::clearRegistries(project);
        return repaints;
    };
    const int withoutPassages = clearingRepaints(0);
    EXPECT_GE(withoutPassages, 1) << "the emptied window is repainted";
    // With 40 codings the clearing may cost no more than with one or none. A repaint per passage
    // would show up here as a difference of 1 or 40.
    for (int codings : {1, 40})
        EXPECT_EQ(clearingRepaints(codings), withoutPassages) << codings << " codings";
}
