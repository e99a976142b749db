// The visible-first layout of a long text: the window's blocks laid out at once, the rest with
// estimated heights until the idle layout or a use of their lines lays them out; compared with
// a model over the same text laid out whole.
#include "EditorTestSupport.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/ProjectRegistry.h"
#include "data/SearchMode.h"
#include "editorcore/Block.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

/// Paragraphs of different lengths (most wrap into several lines at 800 px), each with its
/// own mark "P<n>." to search for.
kastr longContent(int paragraphs) {
    kastr out;
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            out += PAR_CHAR;
        out += u"P" + Converter::str2kastr(std::to_string(i)) + u".";
        const int words = 3 + (i * 37) % 140;
        for (int w = 0; w < words; ++w)
            out += w % 5 == 4 ? u" paragraph" : u" word";
    }
    return out;
}

/// What a layout left in one block.
using BlockLayoutRecord =
    std::tuple<int, int, int, int, std::map<int, CoreRect>, std::map<int, CoreRect>>;

std::vector<BlockLayoutRecord> layoutOf(const EditorModel& model) {
    std::vector<BlockLayoutRecord> out;
    for (Block* b = model.getStartBlock(); b; b = b->getNextBlock())
        out.emplace_back(b->getStart(), b->getLength(), b->getSize().width, b->getSize().height,
                         b->getLineStarts(), b->getLineEnds());
    return out;
}

int estimatedCount(const EditorModel& model) {
    int n = 0;
    for (Block* b = model.getStartBlock(); b; b = b->getNextBlock())
        n += b->isEstimated() ? 1 : 0;
    return n;
}

/// The caret rectangle of the position in content coordinates.
CoreRect contentCaret(EditorModel& model, const Document* document, int pos) {
    Block* block = Block::getBlockOnPos(pos, document, model.getStartBlock());
    if (!block)
        return NULL_RECT;
    CoreRect rect = block->getCaretRectOn(pos);
    rect.y += model.getBlockTop(block);
    return rect;
}

} // namespace

class EditorEstimatedLayoutTest : public EditorModelFixture {
protected:
    void SetUp() override {
        EditorModelFixture::SetUp();
        text = makeText(u"long", longContent(400));
    }
    void TearDown() override {
        whole.reset();
        EditorModelFixture::TearDown();
    }
    void fillVisibleFirst() {
        model->setData({DocRange(text, Range(0, 0))});
        model->renderVisibleFirst();
    }
    /// The same text in a second model, laid out whole.
    EditorModel& wholeModel() {
        whole = std::make_unique<EditorModel>(wholeView);
        whole->resetViewRect();
        whole->setData({DocRange(text, Range(0, 0))});
        whole->renderAll(false, kastr());
        return *whole;
    }
    /// Runs the idle layout to its end (a slice lays out at least one block).
    void finishIdleLayout() {
        for (int i = 0; i < 10000 && model->layOutEstimatedSlice(0.5); ++i) {
        }
        ASSERT_FALSE(model->hasEstimatedBlocks());
    }

    std::shared_ptr<Text> text;
    FakeView wholeView;
    std::unique_ptr<EditorModel> whole;
};

TEST_F(EditorEstimatedLayoutTest, TheWindowIsLaidOutFirstAndTheIdleLayoutEndsAsAWholeLayout) {
    fillVisibleFirst();
    EditorModel& reference = wholeModel();
    EXPECT_FALSE(model->isDirty()) << "estimated blocks do not hold up the paint";
    EXPECT_TRUE(model->hasEstimatedBlocks());
    EXPECT_EQ(view.idleLayoutRequests, 1);
    const int blocks = static_cast<int>(layoutOf(reference).size());
    const int estimated = estimatedCount(*model);
    EXPECT_GT(estimated, blocks - 10) << "only what the 200 px window shows is laid out";
    // The blocks reaching into the window have their real layout.
    int top = 0;
    Block* b = model->getStartBlock();
    Block* r = reference.getStartBlock();
    for (; b && r && top < view.size.height; b = b->getNextBlock(), r = r->getNextBlock()) {
        ASSERT_FALSE(b->isEstimated()) << "at " << top;
        EXPECT_EQ(b->getSize().height, r->getSize().height);
        top += b->getSize().height;
    }
    // The estimate is in the layout's range, not a placeholder.
    const int content = reference.getContentSize().height;
    EXPECT_GT(model->getContentSize().height, content / 2);
    EXPECT_LT(model->getContentSize().height, content * 2);

    finishIdleLayout();
    EXPECT_EQ(estimatedCount(*model), 0);
    EXPECT_EQ(layoutOf(*model), layoutOf(reference));
    EXPECT_EQ(model->getContentSize().height, content);
    EXPECT_EQ(model->getScrollPosition(), 0);
}

TEST_F(EditorEstimatedLayoutTest, AScrollAmongEstimatesShowsWhatAWholeLayoutShowsThere) {
    struct Case {
        const char* name;
        double where; // of the whole layout's content height
        int flags;
    };
    for (const Case& c : {Case{"a quarter down", 0.25, 1}, Case{"the middle, centred", 0.5, 2},
                          Case{"near the end, at the bottom", 0.85, 4}}) {
        SCOPED_TRACE(c.name);
        EditorModel& reference = wholeModel();
        const int target = static_cast<int>(reference.getContentSize().height * c.where);
        reference.scrollTo(target, c.flags);
        fillVisibleFirst();
        model->scrollTo(target, c.flags);
        EXPECT_EQ(model->getScrollPosition(), reference.getScrollPosition());
        const ScrollPos anchor = model->getScrollPos();
        const ScrollPos wholeAnchor = reference.getScrollPos();
        EXPECT_EQ(anchor.pos, wholeAnchor.pos);
        EXPECT_EQ(anchor.offset, wholeAnchor.offset);
        ASSERT_GT(estimatedCount(*model), 0) << "the rest is still estimated";
        // The view's text stays in place while the rest lands.
        int slices = 0;
        while (model->layOutEstimatedSlice(0.2)) {
            const ScrollPos now = model->getScrollPos();
            ASSERT_EQ(now.pos, anchor.pos) << "after slice " << slices;
            ASSERT_EQ(now.offset, anchor.offset) << "after slice " << slices;
            ++slices;
        }
        EXPECT_GT(slices, 0);
        EXPECT_EQ(layoutOf(*model), layoutOf(reference));
        EXPECT_EQ(model->getScrollPosition(), reference.getScrollPosition());
    }
}

// The scroll bar's places: its end shows the whole layout's end at once and stays there while
// the rest lands, with the position at the content's end; a place on the way there lays out
// only what the view shows.
TEST_F(EditorEstimatedLayoutTest, TheBarsEndShowsTheEndAtOnceAndKeepsItWhileTheRestLands) {
    EditorModel& reference = wholeModel();
    reference.scrollTo(reference.getContentSize().height, 1);
    const ScrollPos wholeEnd = reference.getScrollPos();
    fillVisibleFirst();
    const int estimatedBefore = estimatedCount(*model);
    model->scrollToBarPosition(model->getContentSize().height / 2);
    EXPECT_GT(estimatedCount(*model), estimatedBefore - 10) << "only the view is laid out";
    ASSERT_TRUE(model->getScrollPos().document);
    model->scrollToBarPosition(model->getContentSize().height);
    ASSERT_GT(estimatedCount(*model), 0) << "the rest is still estimated";
    int slices = 0;
    for (bool more = true; more; ++slices) {
        SCOPED_TRACE(slices);
        const ScrollPos now = model->getScrollPos();
        ASSERT_EQ(now.pos, wholeEnd.pos);
        ASSERT_EQ(now.offset, wholeEnd.offset);
        ASSERT_EQ(model->getScrollPosition(),
                  model->getContentSize().height - model->getViewRect().height);
        more = model->layOutEstimatedSlice(0.2);
    }
    EXPECT_GT(slices, 1);
    EXPECT_EQ(layoutOf(*model), layoutOf(reference));
    EXPECT_EQ(model->getScrollPosition(), reference.getScrollPosition());
}

// The keys to the editor's ends and pages near them, pressed while most blocks still stand
// with estimated heights: the end is laid out from the last block up, as the bar's end shows
// it, and a page near the view needs nothing above it; the view shows what a whole layout
// shows after the same keys, and keeps showing it while the rest lands.
TEST_F(EditorEstimatedLayoutTest, KeysToTheEndAndPagesThereLayOutOnlyTheEnd) {
    using Key = void (EditorModel::*)();
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool atTheEnd;
    };
    const Key end = &EditorModel::moveCaretToEndOfEditor;
    const std::vector<Case> cases = {
        {"Ctrl+End", {end}, true},
        {"Ctrl+End, then Page Down", {end, &EditorModel::moveCaretPageDown}, true},
        {"Ctrl+End, then Page Up twice",
         {end, &EditorModel::moveCaretPageUp, &EditorModel::moveCaretPageUp},
         false},
        {"Ctrl+End, then Up three times",
         {end, &EditorModel::moveCaretUp, &EditorModel::moveCaretUp, &EditorModel::moveCaretUp},
         true},
        {"Ctrl+End, then Ctrl+Home", {end, &EditorModel::moveCaretToBeginOfEditor}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorModel& reference = wholeModel();
        for (Key key : c.keys)
            (reference.*key)();
        const ScrollPos wholeAnchor = reference.getScrollPos();
        const DocPos wholeCaret = reference.getCaretPosition();
        fillVisibleFirst();
        const int blocks = estimatedCount(*model);
        for (Key key : c.keys)
            (model.get()->*key)();
        EXPECT_GT(estimatedCount(*model), blocks / 2) << "only the end is laid out";
        EXPECT_EQ(model->getCaretPosition().getPos(), wholeCaret.getPos());
        int slices = 0;
        for (bool more = true; more; ++slices) {
            SCOPED_TRACE(slices);
            const ScrollPos now = model->getScrollPos();
            ASSERT_EQ(now.pos, wholeAnchor.pos);
            ASSERT_EQ(now.offset, wholeAnchor.offset);
            if (c.atTheEnd) {
                // The last line in the view.
                const CoreRect last =
                    contentCaret(*model, text.get(), static_cast<int>(text->getContent().size()));
                ASSERT_NE(last, NULL_RECT);
                ASSERT_GE(last.y, model->getScrollPosition());
                ASSERT_LE(last.y + last.height,
                          model->getScrollPosition() + model->getViewRect().height);
            }
            more = model->layOutEstimatedSlice(0.2);
        }
        EXPECT_GT(slices, 1);
        EXPECT_EQ(layoutOf(*model), layoutOf(reference));
        EXPECT_EQ(model->getScrollPosition(), reference.getScrollPosition());
    }
}

TEST_F(EditorEstimatedLayoutTest, UsesBeforeTheIdleLayoutEndsSeeTheRealLines) {
    const Document* document = text.get();
    const kastr& content = text->getContent();
    const auto markAt = [&](int paragraph) {
        const kastr mark = u"P" + Converter::str2kastr(std::to_string(paragraph)) + u".";
        return static_cast<int>(content.find(mark));
    };
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> use;
        /// Whether the caret is then shown in the view.
        bool shown;
    };
    const int far = markAt(300) + 12;
    const std::vector<Case> cases = {
        {"a caret placed far down",
         [&](EditorModel& m) { m.setCaretPositionAndScroll(far, document, 0); }, false},
        {"a scroll to a far caret, centred",
         [&](EditorModel& m) { m.setCaretPositionAndScroll(far, document, 2); }, true},
        {"a search hit far down",
         [&](EditorModel& m) {
             m.setSearchString(u"P333.", SEARCH_DEFAULT);
             ASSERT_TRUE(m.gotoNextSearchResult(false));
         },
         true},
        {"a scroll far down, then a hit test in the view",
         [&](EditorModel& m) {
             m.scrollTo(m.getContentSize().height * 3 / 4, 1);
             int top = 0;
             Block* hit = m.getBlockAt(m.getScrollPosition() + 90, top);
             ASSERT_NE(hit, nullptr);
             hit->setCaret(CorePoint{130, m.getScrollPosition() + 90 - top});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillVisibleFirst();
        c.use(*model);
        ASSERT_TRUE(model->hasEstimatedBlocks()) << "the idle layout has not ended";
        Block* holder = model->getBlockWithCaret();
        ASSERT_NE(holder, nullptr);
        const int caret = holder->getCaretPos();
        const CoreRect rect = contentCaret(*model, document, caret);
        ASSERT_NE(rect, NULL_RECT);
        EditorModel& reference = wholeModel();
        if (c.shown) {
            EXPECT_GE(rect.y, model->getScrollPosition());
            EXPECT_LE(rect.y + rect.height, model->getScrollPosition() + view.size.height);
        }
        // The caret stands where the whole layout has it in its block, and in the view where
        // the whole layout shows it after the same use.
        Block* twin = Block::getBlockOnPos(caret, document, reference.getStartBlock());
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(holder->getCaretRectOn(caret), twin->getCaretRectOn(caret));
        EXPECT_EQ(holder->getLineStarts(), twin->getLineStarts());
        if (c.shown && std::string(c.name).rfind("a scroll far", 0) != 0) {
            c.use(reference);
            const CoreRect wholeRect = contentCaret(reference, document, caret);
            EXPECT_EQ(rect.y - model->getScrollPosition(),
                      wholeRect.y - reference.getScrollPosition());
        }
        finishIdleLayout();
        EXPECT_EQ(layoutOf(*model), layoutOf(reference));
        model->clearSelections();
        model->setSearchString(kastr(), SEARCH_DEFAULT);
    }
}

TEST_F(EditorEstimatedLayoutTest, EditsDuringTheIdleLayoutEndInTheLayoutOfTheEditedText) {
    fillVisibleFirst();
    ASSERT_TRUE(model->layOutEstimatedSlice(0.2));
    const kastr& content = text->getContent();
    // Into a block still estimated far down, into one laid out in the window, a paragraph
    // joined far down and one split near the top.
    const int far = static_cast<int>(content.find(u"P250.")) + 8;
    Command::execute(DocumentCommand::createInsertTextCommand(
        text, far, u" inserted words that make the paragraph longer than it was", {}));
    Command::execute(DocumentCommand::createInsertTextCommand(text, 10, u"shown ", {}));
    const int join = static_cast<int>(text->getContent().find(u"P320.")) - 1;
    ASSERT_EQ(text->getContent()[std::size_t(join)], PAR_CHAR);
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(join, 1)));
    Command::execute(DocumentCommand::createInsertLineBreakCommand(text, 30));
    EXPECT_FALSE(model->isDirty());
    EXPECT_TRUE(model->hasEstimatedBlocks());
    finishIdleLayout();
    EditorModel& reference = wholeModel();
    EXPECT_EQ(layoutOf(*model), layoutOf(reference));
    EXPECT_EQ(model->getContentSize().height, reference.getContentSize().height);
}

// The look-ups by position (`getBlockAt`, `getBlockTop`) answer from an index of the blocks'
// tops: after each change of the list or of a block's height they agree with a walk over the
// list from its first block.
TEST_F(EditorEstimatedLayoutTest, LookUpsByPositionAgreeWithAWalkOverTheBlocks) {
    const auto expectAgreement = [&](const char* when) {
        SCOPED_TRACE(when);
        const int first = model->getMargins().top;
        int top = first;
        Block* last = nullptr;
        int blocks = 0;
        for (Block* b = model->getStartBlock(); b;
             top += b->getSize().height, b = b->getNextBlock()) {
            ++blocks;
            last = b;
            ASSERT_EQ(model->getBlockTop(b), top) << "block " << blocks;
            if (b->getSize().height <= 0)
                continue;
            for (const int y : {top, top + b->getSize().height - 1}) {
                int at = -1;
                ASSERT_EQ(model->getBlockAt(y, at), b) << "y " << y;
                ASSERT_EQ(at, top);
            }
        }
        ASSERT_GT(blocks, 10);
        int at = -1;
        EXPECT_EQ(model->getBlockAt(first - 50, at), model->getStartBlock()) << "above the blocks";
        EXPECT_EQ(at, first);
        EXPECT_EQ(model->getBlockAt(top + 1000, at), last) << "below the blocks";
        EXPECT_EQ(model->getBlockTop(nullptr), -1);
    };
    fillVisibleFirst();
    expectAgreement("after the visible-first fill");
    for (int i = 0; i < 5; ++i)
        model->layOutEstimatedSlice(0.1);
    expectAgreement("during the idle layout");
    const kastr& content = text->getContent();
    // A paragraph split and one joined (blocks made and deleted), and a paragraph grown.
    Command::execute(DocumentCommand::createInsertLineBreakCommand(
        text, static_cast<int>(content.find(u"P120.")) + 9));
    expectAgreement("after a paragraph split");
    const int join = static_cast<int>(text->getContent().find(u"P200.")) - 1;
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(join, 1)));
    expectAgreement("after two paragraphs joined");
    Command::execute(DocumentCommand::createInsertTextCommand(
        text, 12, u" words enough to make the first paragraph wrap into another line", {}));
    expectAgreement("after the first paragraph grew");
    model->scrollTo(model->getContentSize().height / 2, 1);
    expectAgreement("after a scroll among the estimates");
    finishIdleLayout();
    expectAgreement("after the idle layout");
    model->renderAll(false, kastr());
    expectAgreement("after a whole layout");
}

// Closing the project clears its registries, each passage and document with its notice: the
// editor lets its blocks go at the start, so that the notices lay nothing out and find no block
// to follow, however far down the view stands among blocks still estimated.
TEST_F(EditorEstimatedLayoutTest, ClearingTheRegistriesLaysNothingOut) {
    auto second = makeText(u"second", longContent(300));
    model->setData({DocRange(text, Range(0, 0)), DocRange(second, Range(0, 0))});
    model->renderVisibleFirst();
    model->scrollTo(model->getContentSize().height / 2, 1);
    ASSERT_TRUE(model->hasEstimatedBlocks());
    const int measured = view.measurer.extentCalls;
    ProjectRegistry::clearRegistries(project);
    EXPECT_EQ(view.measurer.extentCalls, measured) << "nothing measured during the clearing";
    ASSERT_NE(model->getStartBlock(), nullptr);
    EXPECT_TRUE(model->getStartBlock()->hasNoDocument()) << "only the empty document is shown";
    EXPECT_EQ(model->getStartBlock()->getNextBlock(), nullptr);
    EXPECT_FALSE(model->hasEstimatedBlocks());
    EXPECT_FALSE(model->layOutEstimatedSlice(1.0));
}

TEST_F(EditorEstimatedLayoutTest, AWholeLayoutEndsTheEstimates) {
    fillVisibleFirst();
    ASSERT_TRUE(model->hasEstimatedBlocks());
    model->renderAll(false, kastr());
    EXPECT_FALSE(model->hasEstimatedBlocks());
    EXPECT_EQ(estimatedCount(*model), 0);
    EXPECT_FALSE(model->layOutEstimatedSlice(1.0));
    EXPECT_EQ(layoutOf(*model), layoutOf(wholeModel()));
}
