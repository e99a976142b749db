/*
 * Checks how the editor model lays out quote labels and follow-up links below its blocks, and how
 * it answers clicks on them. A quote policy held by the model decides what a block shows; the
 * tests swap policies, render, and then read the resulting rects and labels from the blocks.
 * Changes to documents and passages enter through the registries and commands, and their effect is
 * seen in dirty flags, rects and the fake view's repaint count. Clicks on a quote end as pin
 * requests, recorded by a hook that a test installs for its own scope.
 */
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "common/recording_pins.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/QuotePolicies.h"
#include "prefs/Inits.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using katest::RecordingPins;

CorePoint centre(const CoreRect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Builds a chain from a text to an AI comment on its first five characters, to an impulse hanging
// on that comment, to meta information covering the impulse's answer. A second text, unrelated to
// the chain, serves as the document that must stay unaffected or must not be hit.
class EditorQuotesTest : public ::testing::Test {
protected:
    // The text tables and the language come first because the expected labels contain interface
    // words such as "Paragraph". The project is active before documents are created in it, and the
    // model comes last, so it starts with the registries already filled.
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = makeText(u"Interview", paragraphs({u"first words", u"second words"}));
        other = makeText(u"Other", u"other words");
        comment = std::make_shared<AIComment>(text, Range(0, 5));
        PassageRegistry::insert(std::static_pointer_cast<Comment>(comment), false);
        impulse = std::make_shared<AIImpuls>(comment, project);
        const kastr answer = paragraphs({u"an answer", u"more"});
        impulse->setContent(answer, Document::computeParaStarts(answer));
        comment->addMemo(impulse);
        DocumentRegistry::insert(impulse, -1, project, false);
        // The third field, "m-7", is the part of the model's data that reappears at the start of
        // the impulse's quote label.
        info = MetaInfoRegistry::createAndInsertAIMetaInfo(
            std::make_shared<LLM>(LLM{1, "Model", "m-7", "1", "0"}), project);
        // The range spans the whole answer: 9 characters, one paragraph separator and 4 more, so
        // Range(0, 14).
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(impulse, Range(0, answer.size()), info), false);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
    }
    // Takes things down in reverse: the model goes while the documents it shows still exist, and
    // the project stops being the active one before it is removed from its registry.
    void TearDown() override {
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> makeText(const kastr& title, const kastr& content) {
        auto t = DocumentRegistry::createText(title, content, Document::computeParaStarts(content),
                                              project);
        DocumentRegistry::insert(t, -1, project, false);
        return t;
    }
    // Replaces style and content together. The style defaults to 0, so a call without one also
    // drops the quote flags of an earlier call. A DocRange with Range(0, 0) stands for the whole
    // document, and rendering must follow before rects can be read.
    void show(std::vector<DocRange> data, int style = 0) {
        model->setEditorStyle(style);
        model->setData(std::move(data));
        model->renderAll(false, kastr());
    }
    Block* last() const { return Block::getLastBlock(model->getStartBlock()); }
    // Turns a rect relative to its block into a window point at the rect's centre. Scrolling is
    // vertical, so it is subtracted from y alone. With the block at (10, 200), a rect {4, 6, 20,
    // 10} and a scroll position of 50, the centre is (14, 11) and the result (24, 161).
    CorePoint onWindow(const Block* block, const CoreRect& rect) const {
        const CorePoint origin = model->getBlockOrigin(block);
        const CorePoint at = centre(rect);
        return {origin.x + at.x, origin.y + at.y - model->getScrollPosition()};
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Text> other;
    std::shared_ptr<AIComment> comment;
    std::shared_ptr<AIImpuls> impulse;
    std::shared_ptr<AIMetaInfo> info;
    FakeView view;
    // Declared after the view it refers to, so that it is also destroyed before it.
    std::unique_ptr<EditorModel> model;
};

TEST_F(EditorQuotesTest, TheStandardPoliciesAtAnImpulse) {
    // Must be declared before the hook that refers to it: locals are destroyed in reverse order,
    // so the hook is uninstalled while the recorder still lives.
    RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    // A new editor: the follow-up, but no quote of the impulse.
    show({DocRange(impulse, Range(0, 0))});
    ASSERT_TRUE(model->getQuotePolicy());
    EXPECT_EQ(last()->getQouteRect(), NULL_RECT);
    EXPECT_NE(last()->getFollowUpRect(), NULL_RECT);
    // The text view's policy shows both; with the quote flag both members quote the group's
    // last block, and the impulse member's label wins.
    model->setQuotePolicy(EditorModel::createTextViewQuotePolicy(true));
    show({DocRange(impulse, Range(0, 0))}, EDITOR_STYLE_SHOW_QUOTES);
    EXPECT_NE(last()->getQouteRect(), NULL_RECT);
    EXPECT_NE(last()->getFollowUpRect(), NULL_RECT);
    EXPECT_EQ(model->getQuotePolicy()->generateLabel(*last()), u"m-7 System prompt");
    model->setQuotePolicy(EditorModel::createTextViewQuotePolicy(false));
    // Setting a policy marks the shown blocks dirty without laying them out, so a rendering has to
    // come before the rect is read.
    model->renderAll(false, kastr());
    EXPECT_EQ(last()->getFollowUpRect(), NULL_RECT) << "follow-ups off";
    // An empty pointer keeps the policy: painting and clicks call it without testing.
    const auto kept = model->getQuotePolicy();
    model->setQuotePolicy(nullptr);
    EXPECT_EQ(model->getQuotePolicy(), kept);
}

TEST_F(EditorQuotesTest, ANewPolicyReachesShownBlocksAtOnceAndBufferedOnesWhenShown) {
    show({DocRange(text, Range(0, 0))});
    // The last argument puts the text into the buffer, a separate chain of blocks that joins the
    // shown one at flushBuffer.
    model->addText(other, 0, 0, true);
    Block* buffered = model->getBufferStartBlock();
    ASSERT_TRUE(buffered);
    QuotePolicy* before = buffered->getQuotePolicy();
    // Precondition for the loop below: with nothing dirty beforehand, the dirty flags found there
    // can come from the new policy alone.
    ASSERT_FALSE(model->isDirty());
    const auto policy = std::make_shared<DefaultQuotePolicy>();
    model->setQuotePolicy(policy);
    for (Block* b = model->getStartBlock(); b; b = b->getNextBlock()) {
        EXPECT_EQ(b->getQuotePolicy(), policy.get());
        EXPECT_TRUE(b->isDirty());
    }
    EXPECT_EQ(buffered->getQuotePolicy(), before) << "not shown yet";
    model->flushBuffer(kastr());
    for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
        EXPECT_EQ(b->getQuotePolicy(), policy.get());
    Block* fresh = nullptr;
    model->addText(text, 0, 0);
    fresh = last();
    EXPECT_EQ(fresh->getQuotePolicy(), policy.get()) << "new blocks get the current policy";
}

TEST_F(EditorQuotesTest, QuoteInvalidationLaysOutOnlyForListedBlocks) {
    show({DocRange(text, Range(0, 0)), DocRange(other, Range(0, 0))});
    Block* first = model->getStartBlock();
    first->setDirty();
    model->applyQuoteInvalidation({});
    EXPECT_TRUE(first->isDirty()) << "an empty list renders nothing";
    // The null entry is skipped. The listed block is the last one while the dirty one is the
    // first, so one listed block is enough to have the whole model laid out.
    model->applyQuoteInvalidation({nullptr, last()});
    EXPECT_FALSE(model->isDirty());
}

TEST_F(EditorQuotesTest, AnInsertedAIRangeRedrawsTheQuotesItAffects) {
    // The fixture's range has to go first, or the quote would already be there and the later
    // insertion would prove nothing.
    for (const auto& range : PassageRegistry::getMetaInfoRanges(impulse.get()))
        PassageRegistry::remove(range);
    model->setQuotePolicy(EditorModel::createTextViewQuotePolicy(true));
    show({DocRange(other, Range(0, 0)), DocRange(impulse, Range(0, 0))});
    Block* answer = Block::findLastBlockForDoc(model->getStartBlock(), impulse.get(), false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->getQouteRect(), NULL_RECT) << "no AI meta information yet";
    // The answer's meta information arrives: the impulse's quote is laid out at once.
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(impulse, Range(0, impulse->getContentLength()), info));
    // Nothing renders between the insertion and this check, so the rect can come only from the
    // model's own reaction to the insertion.
    EXPECT_NE(answer->getQouteRect(), NULL_RECT);
    EXPECT_FALSE(model->isDirty());
    // A range of other meta information asks for nothing.
    model->getStartBlock()->setDirty();
    auto anchor = std::make_shared<AnchorMetaInfo>(u"ref", project);
    MetaInfoRegistry::insert(anchor);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(other, Range(0, 4), anchor));
    // The dirty flag set by hand works as a probe: a layout would have cleared it.
    EXPECT_TRUE(model->getStartBlock()->isDirty());
}

TEST_F(EditorQuotesTest, HitTestsAndClicks) {
    show({DocRange(other, Range(0, 0))}, EDITOR_STYLE_SHOW_QUOTES | EDITOR_STYLE_QUOTE_PLAY_BUTTON);
    Block* block = model->getStartBlock();
    ASSERT_NE(block->getQouteRect(), NULL_RECT);
    ASSERT_NE(block->getPlayButtonRect(), NULL_RECT);
    // Both points are computed once from this layout and reused below, even after other content is
    // shown.
    const CorePoint quote = onWindow(block, block->getQouteRect());
    const CorePoint play = onWindow(block, block->getPlayButtonRect());
    // No pin board: a plain label, no target, but the play button is one.
    model->updateQuoteLinkMode(*block);
    EXPECT_EQ(block->getQuoteLinkMode(), Block::PLAIN_QUOTE);
    EXPECT_FALSE(model->isImmediateQuoteClickTarget(quote));
    EXPECT_TRUE(model->isImmediateQuoteClickTarget(play));
    EXPECT_FALSE(model->clickQuoteAt(quote));
    EXPECT_FALSE(model->isImmediateQuoteClickTarget({-5, -5}));
    EXPECT_FALSE(model->getFollowUpBlockOn(quote));

    // Installed only now, so that the checks above run without a pin board and the ones below with
    // it.
    RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    // The link mode is stored on the block, so it is brought up to date after the hook has
    // changed.
    model->updateQuoteLinkMode(*block);
    EXPECT_EQ(block->getQuoteLinkMode(), Block::LINKED_QUOTE);
    EXPECT_TRUE(model->isImmediateQuoteClickTarget(quote));
    model->setSearchString(u"words", 1);
    EXPECT_TRUE(model->clickQuoteAt(quote));
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_EQ(pins.pins[0].target.getDocument(), other);
    // The quote stands for the whole shown text, here the 11 characters of "other words". The
    // search string and its mode set on the model travel with the pin.
    EXPECT_EQ(pins.pins[0].target.getRange(), Range(0, other->getContentLength()));
    EXPECT_EQ(pins.pins[0].search, u"words");
    EXPECT_EQ(pins.pins[0].mode, 1);
    // The play button counts as an immediate target, yet clickQuoteAt answers for quote labels
    // alone and leaves it unhandled.
    EXPECT_FALSE(model->clickQuoteAt(play));
    // The blocks rebuilt between press and release: the release asks the block there now.
    show({DocRange(text, Range(0, 0))}, EDITOR_STYLE_SHOW_QUOTES);
    pins.pins.clear();
    // The result is not checked, since the old point may or may not meet a quote in the new
    // layout. What matters is that a pin, if one is made, targets the text shown now.
    model->clickQuoteAt(quote);
    for (const auto& pin : pins.pins)
        EXPECT_EQ(pin.target.getDocument(), text) << "never the block that was shown before";

    // The follow-up link of an impulse.
    show({DocRange(impulse, Range(0, 0))});
    Block* end = last();
    ASSERT_NE(end->getFollowUpRect(), NULL_RECT);
    EXPECT_EQ(model->getFollowUpBlockOn(onWindow(end, end->getFollowUpRect())), end);
    EXPECT_FALSE(model->getFollowUpBlockOn({1, 1}));
}

TEST_F(EditorQuotesTest, RenamingRepaintsOnlyWhenAShownQuoteDependsOnIt) {
    show({DocRange(text, Range(0, 0))}, EDITOR_STYLE_SHOW_QUOTES);
    ASSERT_NE(last()->getQouteRect(), NULL_RECT);
    view.repaints = 0;
    // The renamed text is not on display and the shown quote does not name it, so the repaint
    // count must stay at 0.
    Command::execute(DocumentCommand::createSetTitleCommand(other, u"Renamed other"));
    EXPECT_EQ(view.repaints, 0);
    EXPECT_EQ(model->getQuotePolicy()->generateLabel(*last()), u"Interview, Paragraph 1 - 2");
    Command::execute(DocumentCommand::createSetTitleCommand(text, u"Renamed"));
    EXPECT_GT(view.repaints, 0);
    EXPECT_FALSE(last()->isQuoteRefresh()) << "laid out again";
    EXPECT_EQ(model->getQuotePolicy()->generateLabel(*last()), u"Renamed, Paragraph 1 - 2");
    // Media changes likewise.
    view.repaints = 0;
    Command::execute(DocumentCommand::createSetMediaCommand(other, u"/media/other.wav"));
    EXPECT_EQ(view.repaints, 0);
    Command::execute(DocumentCommand::createSetMediaCommand(text, u"/media/interview.wav"));
    EXPECT_GT(view.repaints, 0);
}

} // namespace
