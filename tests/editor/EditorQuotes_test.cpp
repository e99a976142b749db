// Quote lines in a real editor window under the real pointer: the hand over a clickable quote
// and over a play button, the hover colour of a follow-up link, a quote click that reaches the
// pin board at its release, and screenshots of a quote line and of an AI impulse's quotes.
#include "EditorFixture.h"
#include "common/recording_pins.h"
#include "common/window_pixels.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorColours.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "gui/GuiConverter.h"
#include "prefs/Inits.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "uitexts/UiTexts.h"
#include "utils/Markers.h"

#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using katest::RecordingPins;

// The follow-up test swaps this for the bare 0x434, which drops both quote flags while the rest of
// the style stays the same.
constexpr int QUOTE_STYLE = 0x434 | EDITOR_STYLE_SHOW_QUOTES | EDITOR_STYLE_QUOTE_PLAY_BUTTON;

// Blocks report their rectangles in block coordinates. The helpers below add the block's origin
// and take off the scroll position, so a rectangle has to be read again after a refill or a
// scroll. Tests that move the real pointer use screen points, and tests that count pixels in a
// drawn image use client rectangles.
class EditorQuotesTest : public katest::EditorFixture {
protected:
    // The UI texts and the language are in place before the editor is made, and a window that
    // fails to show ends the setup at the assertion.
    void SetUp() override {
        EditorFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        editor = makeEditor(QUOTE_STYLE);
        ASSERT_TRUE(show());
    }
    void TearDown() override {
        // A failed assertion can end a test while the button is down. The button state belongs to
        // the display and not to the fixture, so without this release it would carry over into the
        // next test.
        wxUIActionSimulator().MouseUp();
        EditorFixture::TearDown();
    }
    std::shared_ptr<Text> showText() {
        auto text =
            makeText(u"Interview",
                     katest::paragraphs({u"The first words of it.", u"The second words of it."}));
        fill(editor, text);
        return text;
    }
    /// The screen point in the middle of a rectangle of the block.
    wxPoint screenOf(const Block* block, const CoreRect& rect) const {
        // Goes from block to document coordinates through the origin, then to client coordinates
        // through the scroll position, and last to the screen, which is what the simulator
        // expects.
        const EditorModel& model = editor->getModel();
        const CorePoint origin = model.getBlockOrigin(block);
        return editor->ClientToScreen(
            wxPoint(origin.x + rect.x + rect.width / 2,
                    origin.y + rect.y + rect.height / 2 - model.getScrollPosition()));
    }
    // Same conversion as in screenOf without the last step: images drawn from the editor are
    // indexed by client pixels.
    wxRect clientRect(const Block* block, const CoreRect& rect) const {
        const EditorModel& model = editor->getModel();
        const CorePoint origin = model.getBlockOrigin(block);
        return wxRect(origin.x + rect.x, origin.y + rect.y - model.getScrollPosition(), rect.width,
                      rect.height);
    }
    /// Moves there from a point beside it, so that the window sees a move even when the
    /// pointer already stood there.
    void moveTo(const wxPoint& screen) {
        sim.MouseMove(screen + wxPoint(0, 3));
        // The simulated move takes effect asynchronously, so each of the two moves is awaited
        // before the next one. An assertion that fails here leaves only this helper; the calling
        // test goes on and fails at its own checks.
        ASSERT_TRUE(
            katest::waitFor([&] { return wxGetMousePosition() == screen + wxPoint(0, 3); }));
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
    }
    /// What the display shows of the editor, read from the X server, into the artifacts.
    void saveScreen(const std::string& name) {
        // Pending paints are handled first, as the picture is read from the display and would
        // otherwise show the state before them.
        katest::processEvents();
        const auto file = katest::artifactDir() / (name + ".png");
        EXPECT_TRUE(katest::screenImage(editor).SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    }
    // Asks the model for its start block on each call, so a call after fill() finds the block of
    // the new document.
    Block* lastBlock() const { return Block::getLastBlock(editor->getModel().getStartBlock()); }
    /// An AI comment on the text whose impulse holds two answers, one after the other.
    std::shared_ptr<AIImpuls> impulseWithTwoAnswers(const std::shared_ptr<Text>& text) {
        // Range takes a start and a length: 4 and 5 cover the word "first" in "The first words of
        // it."
        comment = std::make_shared<AIComment>(text, Range(4, 5));
        PassageRegistry::insert(std::static_pointer_cast<Comment>(comment), false);
        auto impulse = std::make_shared<AIImpuls>(comment, project);
        const kastr answers = katest::paragraphs(
            {u"The first answer reads the passage closely.", u"The second answer disagrees."});
        impulse->setContent(answers, Document::computeParaStarts(answers));
        comment->addMemo(impulse);
        DocumentRegistry::insert(impulse, -1, project, false);
        // The paragraph mark is counted to the first answer. When the mark follows the 43
        // characters of that answer, split is 44 and the second answer starts on its own first
        // letter.
        const int split = static_cast<int>(answers.find(PAR_CHAR)) + 1;
        // Two models with different ids and names give each answer a meta info of its own; the
        // quote test below expects one quote for each.
        const auto first = MetaInfoRegistry::createAndInsertAIMetaInfo(
            std::make_shared<LLM>(LLM{1, "Reader", "reader-2", "1", "0.2"}), project);
        const auto second = MetaInfoRegistry::createAndInsertAIMetaInfo(
            std::make_shared<LLM>(LLM{2, "Critic", "critic-1", "1", "0.2"}), project);
        // The two ranges meet at split and together cover the whole content, with no gap and no
        // overlap.
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(impulse, Range(0, split), first), false);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                    impulse, Range(split, int(answers.size()) - split), second),
                                false);
        return impulse;
    }

    Editor* editor = nullptr;
    // Set by impulseWithTwoAnswers() and null in the tests that don't call it. It is kept here so
    // that a test can look at the comment's memos after a click.
    std::shared_ptr<AIComment> comment;
    wxUIActionSimulator sim;
};

TEST_F(EditorQuotesTest, TheHandOverAQuoteAndItsClickAtTheRelease) {
    RecordingPins pins;
    // Declared after the recorder, so it is destroyed first and the hook never outlives the object
    // it points to.
    ScopedUiHook<PinRequests> installed(pins);
    auto text = showText();
    // The search text and the mode 0 set here have to come back in the recorded pin below.
    editor->getModel().setSearchString(u"words", 0);
    editor->Refresh();
    Block* block = lastBlock();
    // Without these two checks a missing rectangle would send the pointer to a meaningless point,
    // and the failure would show up later as a wrong cursor.
    ASSERT_NE(block->getQouteRect(), NULL_RECT);
    ASSERT_NE(block->getPlayButtonRect(), NULL_RECT);
    moveTo(screenOf(block, block->getQouteRect()));
    ASSERT_TRUE(katest::waitFor([&] { return editor->isHandCursorShown(); }));
    saveScreen("editor-quote-line-with-play-button-and-pin");
    // The release reports the click at once: no wait for a second click.
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([&] { return !pins.pins.empty(); }));
    // The wait above ends as soon as there is a pin; this makes sure there is exactly one before
    // its fields are read.
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_EQ(pins.pins[0].target.getDocument(), text);
    // The quote stands at the last block, yet its target is the whole text with both paragraphs.
    EXPECT_EQ(pins.pins[0].target.getRange(), Range(0, text->getContentLength()));
    EXPECT_EQ(pins.pins[0].search, u"words");
    EXPECT_EQ(pins.pins[0].mode, 0);
    // The middle of this rectangle is 10, 7 in the block, away from both targets. The hand has to
    // go here first, or the check on the play button would pass with the hand left over from the
    // quote.
    moveTo(screenOf(block, CoreRect{0, 2, 20, 10}));
    EXPECT_TRUE(katest::waitFor([&] { return !editor->isHandCursorShown(); }));
    moveTo(screenOf(block, block->getPlayButtonRect()));
    EXPECT_TRUE(katest::waitFor([&] { return editor->isHandCursorShown(); }));
}

// No PinRequests hook is installed here. The quote still has its rectangle, so the difference to
// the test above lies in its link mode and in how it answers the pointer.
TEST_F(EditorQuotesTest, WithoutAPinBoardOnlyThePlayButtonIsATarget) {
    showText();
    editor->Refresh();
    katest::processEvents();
    Block* block = lastBlock();
    ASSERT_NE(block->getQouteRect(), NULL_RECT);
    // The link mode is set by painting, hence the wait after the refresh instead of a plain
    // comparison.
    EXPECT_TRUE(katest::waitFor([&] { return block->getQuoteLinkMode() == Block::PLAIN_QUOTE; }))
        << "painted as a plain label";
    const wxPoint quote = screenOf(block, block->getQouteRect());
    // The model is asked in client coordinates, while the pointer is moved in screen coordinates;
    // both describe the same point.
    const wxPoint local = editor->ScreenToClient(quote);
    EXPECT_FALSE(editor->getModel().isImmediateQuoteClickTarget({local.x, local.y}));
    moveTo(quote);
    EXPECT_TRUE(katest::waitFor([&] { return editor->isTextCursorShown(); }));
    EXPECT_FALSE(editor->isHandCursorShown());
    moveTo(screenOf(block, block->getPlayButtonRect()));
    EXPECT_TRUE(katest::waitFor([&] { return editor->isHandCursorShown(); }));
}

TEST_F(EditorQuotesTest, ThePinShowsAtTheEndOfALinkedQuoteUnderThePointerOnly) {
    showText();
    Block* block = lastBlock();
    const wxColour background = editor->determineBackgroundColor();
    // Pixels of the right end of the quote (where the pin goes, right of the label) that are
    // not the background, as painted with the pointer at the point.
    const auto pinInk = [&](const wxPoint& pointer) {
        // The editor takes this client point for the pointer, so the result does not depend on
        // where the real one stands.
        editor->overridePointer(pointer);
        katest::drawToImage(editor); // the first paint sets the quote's link mode
        const wxImage image = katest::drawToImage(editor);
        const wxRect quote = clientRect(block, block->getQouteRect());
        // A quarter of the quote's width, kept between 4 and 12 pixels: a width of 100 gives 12,
        // 20 gives 5 and 8 gives 4.
        const int strip = std::max(4, std::min(12, quote.width / 4));
        // GetRight() is the last column inside the rectangle, hence the + 1. A quote at x 10 with
        // width 40 has its right at 49; a strip of 10 starts at 40 and ends at 49.
        const wxRect end(quote.GetRight() + 1 - strip, quote.y, strip, quote.height);
        return end.width * end.height - katest::countNear(image, end, background, 12);
    };
    const auto quoteCentre = [&] {
        const wxRect quote = clientRect(block, block->getQouteRect());
        return wxPoint(quote.x + quote.width / 2, quote.y + quote.height / 2);
    };
    ASSERT_NE(block->getQouteRect(), NULL_RECT);
    {
        // The scope matters: at its closing brace the hook is taken out, and the checks after it
        // run without a pin board.
        RecordingPins pins;
        ScopedUiHook<PinRequests> installed(pins);
        EXPECT_GT(pinInk(quoteCentre()), 8) << "linked and hovered: the pin";
        EXPECT_EQ(block->getQuoteLinkMode(), Block::LINKED_QUOTE);
        EXPECT_EQ(pinInk(wxPoint(2, 2)), 0) << "linked, pointer elsewhere";
        EXPECT_EQ(pinInk(wxPoint(-1, -1)), 0) << "linked, pointer outside the window";
    }
    // The pointer is over the quote again as in the first check, so only the absent pin board can
    // account for the difference.
    EXPECT_EQ(pinInk(quoteCentre()), 0) << "without a pin board the quote is plain";
    EXPECT_EQ(block->getQuoteLinkMode(), Block::PLAIN_QUOTE);
    editor->overridePointer(std::nullopt);
}

TEST_F(EditorQuotesTest, AFollowUpLinkUnderThePointerTakesItsHoverColour) {
    // Set before the texts are filled in, so that the impulse is laid out without the quote flags.
    editor->setEditorStyle(0x434);
    auto text = showText();
    auto impulse = impulseWithTwoAnswers(text);
    fill(editor, impulse);
    // Read after the second fill(), when the model holds the impulse and no longer the interview.
    Block* end = lastBlock();
    ASSERT_NE(end->getFollowUpRect(), NULL_RECT) << "the default policy offers the follow-up";
    ASSERT_GT(end->getFollowUpRect().width, 0);
    EXPECT_EQ(end->getQouteRect(), NULL_RECT) << "but no impulse quotes";
    const wxRect link = clientRect(end, end->getFollowUpRect());
    const wxColour hover =
        GuiConverter::toWxColour(corecolours::AI_IMPULS_FOLLOW_UP_LINK_HOVER_CLR);
    // Starts 40 pixels below the link and waits for a screen without any hover colour, so that the
    // pixels counted later can only come from the pointer on the link.
    moveTo(editor->ClientToScreen(wxPoint(link.x, link.GetBottom() + 40)));
    EXPECT_TRUE(katest::waitForScreen(editor, [&](const wxImage& image) {
        return katest::countNear(image, link, hover, 30) == 0;
    }));
    moveTo(screenOf(end, end->getFollowUpRect()));
    EXPECT_TRUE(katest::waitForScreen(editor, [&](const wxImage& image) {
        return katest::countNear(image, link, hover, 30) > 3;
    }));
    // Its release writes a memo right behind the impulse, at once.
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor(
        [&] { return comment->getMemos(Memoable::memosAndImpulses()).size() == 2; }));
    // The order counts: the impulse stays first and the new entry follows it. The exact type match
    // rules out a second impulse.
    const auto memos = comment->getMemos(Memoable::memosAndImpulses());
    EXPECT_EQ(memos[0], impulse);
    EXPECT_TRUE(memos[1]->matchesExactType(DataItemType::Memo));
}

TEST_F(EditorQuotesTest, AScreenshotOfAnImpulseWithTwoAnswersInTheTextView) {
    // The policy is set before the impulse is filled in, so its blocks are laid out under it.
    editor->setQuotePolicy(EditorModel::createTextViewQuotePolicy(true));
    auto text = showText();
    auto impulse = impulseWithTwoAnswers(text);
    fill(editor, impulse);
    int quotes = 0;
    for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock())
        quotes += b->getQouteRect() != NULL_RECT ? 1 : 0;
    EXPECT_EQ(quotes, 2) << "one quote per answer";
    EXPECT_NE(lastBlock()->getFollowUpRect(), NULL_RECT);
    // The display shows the impulse once the follow-up's line is drawn.
    const wxColour line = GuiConverter::toWxColour(corecolours::AI_IMPULS_FOLLOW_UP_LINE_CLR);
    editor->Refresh();
    EXPECT_TRUE(katest::waitForScreen(editor, [&](const wxImage& image) {
        return katest::countNear(image, wxRect(wxPoint(0, 0), image.GetSize()), line, 8) > 50;
    }));
    saveScreen("editor-ai-impulse-two-answers-and-follow-up");
}

} // namespace
