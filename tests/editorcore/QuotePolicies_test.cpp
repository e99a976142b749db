/*
 * Tests the quote policies, which decide for a block whether a quote or follow-up appears under
 * it, what it says, and what a click pins. A test registers documents, passages and meta
 * information through the fixture, lines up blocks over them in a Chain, then asks a policy about
 * single blocks. Clicks are observed through a RecordingPins recorder that must be installed as
 * the PinRequests hook first. Blocks see their neighbours through their links and group leaders,
 * so the order and grouping of a chain matter as much as the ranges. FixedPolicy stands in for
 * real members where only the delegation of the composite is under test.
 */
#include "editorcore/QuotePolicies.h"

#include "EditorTestSupport.h"
#include "common/recording_pins.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "prefs/Inits.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using katest::RecordingPins;

/// A policy answering from its fields; counts the quote questions it was asked.
class FixedPolicy : public QuotePolicy {
public:
    bool quote = false;
    bool followUp = false;
    bool refresh = false;
    kastr label;
    // Returned by both determineAffectedBlocks methods whatever block or passage they get, so a
    // test can tell the members of a composite apart by their lists.
    std::vector<Block*> affected;
    // Raised by onQuoteClick alone, so it shows which member of a composite received a click.
    int clicks = 0;

    bool shouldShowQuote(const Block&) override { return quote; }
    kastr generateLabel(const Block&) override { return label; }
    // True even while quote is false. A composite that answers false for this member has therefore
    // decided by shouldShowQuote and not by asking here.
    bool isQuoteClickable(const Block&) override { return true; }
    void onQuoteClick(const Block&, const kastr&, int) override { ++clicks; }
    bool shouldShowFollowUp(const Block&) override { return followUp; }
    // The suffixes keep link and text distinct: with the label "second" they give "second link"
    // and "second text", so a mix-up of the two calls would show.
    kastr generateFollowUpLink(const Block&) override { return label + u" link"; }
    kastr generateFollowUpText(const Block&) override { return label + u" text"; }
    bool needsRefreshForDocumentChange(const Block&, const Document&) override { return refresh; }
    // Three different margins, so a swapped field is noticed: the composite test expects 3 as the
    // bottom margin.
    QuoteStyles getQuoteStyles(const Block&) override { return QuoteStyles(0, {1, 2, 3}); }
    Placement getQuotePlacement(const Block&) override { return INSIDE; }
    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block*) override {
        return affected;
    }
    std::vector<Block*> determineAffectedBlocksAfterInsertPassage(const Passage&, Block*) override {
        return affected;
    }
};

/// A block list built by hand: each block with the quote style, groups as given.
struct Chain {
    std::vector<Block*> blocks;
    // The chain owns its blocks and frees them from the front one. It is a local of the test body,
    // so the blocks are gone before TearDown removes the project.
    ~Chain() {
        if (!blocks.empty())
            Block::deleteAllBlock(blocks.front());
    }
    /// Appends a block; a new group starts at it when lead is set.
    Block* add(const std::shared_ptr<Document>& doc, int start, int length, bool lead = false) {
        auto* block = new Block(doc, start, length, 10, nullptr, false, 0, 2, 0, 0);
        // Style 2 carries the quote flag that the policies look for; tests switch a block to style
        // 0 to take the flag away.
        block->setStyle(2);
        if (!blocks.empty()) {
            blocks.back()->setNextBlock(block);
            block->setPrevBlock(blocks.back());
            // Without lead the block takes the leader its predecessor has at this moment. Changing
            // a leader by hand therefore also affects blocks appended afterwards, unless they
            // start a group of their own.
            block->setGroupLeader(lead ? block : blocks.back()->getGroupLeader());
        } else {
            block->setGroupLeader(block);
        }
        blocks.push_back(block);
        return block;
    }
    // Uses at(), so a wrong index in a test throws instead of reading past the vector.
    Block* operator[](std::size_t i) const { return blocks.at(i); }
};

// Writes a range as start+length, not start and end: Range(6, 8) becomes "6+8" and covers [6,14).
// Comparing these strings makes a failed expectation readable.
std::string show(const Range& range) {
    return std::to_string(range.getStart()) + "+" + std::to_string(range.getLength());
}

std::string show(const DocRange& range) {
    return show(range.getRange());
}

// Gives each test a fresh project with two registered texts. The labels and ranges expected below
// depend on the paragraph positions of the first text, so changing its content shifts nearly every
// expectation.
class QuotePoliciesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected labels contain interface words such as "Paragraph" and "System prompt", so
        // the text tables and the language have to be set before a policy builds a label.
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        // Paragraphs p1 [0,2), p2 [3,5), p3 [6,8), p4 [9,11), p5 [12,14), p6 [15,17).
        text = makeText(u"Title", paragraphs({u"p1", u"p2", u"p3", u"p4", u"p5", u"p6"}));
        other = makeText(u"Other", u"other text");
    }
    void TearDown() override { ProjectRegistry::remove(project); }

    std::shared_ptr<Text> makeText(const kastr& title, const kastr& content) {
        // The paragraph starts are computed from the same content that is stored, because labels
        // turn character positions into paragraph numbers.
        auto t = DocumentRegistry::createText(title, content, Document::computeParaStarts(content),
                                              project);
        DocumentRegistry::insert(t, -1, project, false);
        return t;
    }
    // Creates and registers a memo of type T, which needs a constructor taking owner and project.
    // A null owner is allowed and gives a registered memo that hangs on no comment; a test can
    // attach it later with insertMemo.
    template <class T>
    std::shared_ptr<T> memoOf(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        auto memo = std::make_shared<T>(owner, project);
        memo->setContent(content, Document::computeParaStarts(content));
        if (owner)
            owner->addMemo(memo);
        DocumentRegistry::insert(memo, -1, project, false);
        return memo;
    }
    std::shared_ptr<AIMetaInfo> aiInfo(int id, const std::string& name, const std::string& model) {
        return MetaInfoRegistry::createAndInsertAIMetaInfo(
            std::make_shared<LLM>(LLM{id, name, model, "1", "0.2"}), project);
    }
    std::shared_ptr<MetaInfoRange> addRange(const std::shared_ptr<Document>& doc,
                                            const Range& range,
                                            const std::shared_ptr<MetaInfo>& info) {
        // The passage is returned as well as registered, so a test can still pass it to a policy
        // after its meta information has been removed.
        auto passage = PassageRegistry::createMetaInfoRange(doc, range, info);
        PassageRegistry::insert(passage, false);
        return passage;
    }
    // Registers the comment, so the registry is a second holder besides the caller. To make it
    // disappear, a test has to remove the passage and also reset its own pointer.
    std::shared_ptr<AIComment> aiComment() {
        auto comment = std::make_shared<AIComment>(text, Range(0, 2));
        PassageRegistry::insert(std::static_pointer_cast<Comment>(comment), false);
        return comment;
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Text> other;
};

// --- default policy ----------------------------------------------------------------------------

TEST_F(QuotePoliciesTest, DefaultLabelsShowAtGroupEndsOnly) {
    // This memo has no owner, so it only serves as a block of a foreign document at the end of a
    // group.
    auto memo = memoOf<Memo>(nullptr, u"memo text");
    Chain chain;
    chain.add(text, 6, 3); // p3 and its separator
    chain.add(text, 9, 5); // p4, p5
    chain.add(other, 0, 5, true);
    chain.add(text, 3, 2, true); // p2 alone
    chain.add(text, 6, 2, true); // a group that ends with a memo of another document
    chain.add(memo, 0, 4);
    DefaultQuotePolicy policy;
    struct Case {
        std::size_t block;
        bool shows;
        const char16_t* label;
    };
    // A label runs from the group's leader up to the asked block: block 0 covers [6,9) and gives
    // paragraph 3, block 1 extends this to 14 and gives 3 - 5. Block 5 shows the memo, yet its
    // label still names the leader's text and paragraph 3, since a foreign document adds nothing
    // to the span. Labels are built even for blocks that show no quote.
    const Case cases[] = {
        {0, false, u"Title, Paragraph 3"}, {1, true, u"Title, Paragraph 3 - 5"},
        {2, true, u"Other, Paragraph 1"},  {3, true, u"Title, Paragraph 2"},
        {4, false, u"Title, Paragraph 3"}, {5, true, u"Title, Paragraph 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(policy.shouldShowQuote(*chain[c.block]), c.shows);
        EXPECT_EQ(policy.generateLabel(*chain[c.block]), kastr(c.label));
    }
    // Block 1 still ends its group, so the missing flag alone has to suppress the quote.
    chain[1]->setStyle(0);
    EXPECT_FALSE(policy.shouldShowQuote(*chain[1])) << "without the quote flag";
    EXPECT_EQ(policy.getQuotePlacement(*chain[1]), QuotePolicy::OUTSIDE);
    EXPECT_EQ(policy.getQuoteStyles(*chain[1]).getTheme(), QuoteStyles::DEFAULT_THEME);
}

// Checks two ways of finding the end of a group against each other: the block's own isGroupEnder
// and the lookup that starts from a block and returns the last one of its group. They must agree
// also for blocks whose leader is odd or null.
TEST_F(QuotePoliciesTest, GroupEndersAgreeWithTheLastVisibleBlockOfTheirGroup) {
    Chain chain;
    chain.add(text, 0, 2);
    chain.add(text, 3, 2);
    chain.add(other, 0, 5, true);
    chain.add(text, 6, 2);
    chain.add(text, 9, 2, true);
    // A block that names an earlier group's leader without standing in its run.
    chain.add(text, 12, 2)->setGroupLeader(chain[0]);
    chain.add(text, 15, 2, true)->setGroupLeader(nullptr);
    // Block 4 ends its group because block 5 names another leader. Block 5 names block 0, but that
    // group's run already ended at block 1, so it is no ender. Block 6 has no leader and therefore
    // no group to end.
    const bool enders[] = {false, true, false, true, true, false, false};
    for (std::size_t i = 0; i < chain.blocks.size(); ++i) {
        EXPECT_EQ(chain[i]->isGroupEnder(), enders[i]) << i;
        EXPECT_EQ(chain[i]->isGroupEnder(), Block::getLastVisibleBlockOfGroup(chain[i]) == chain[i])
            << i;
    }
}

TEST_F(QuotePoliciesTest, DefaultTargetsAndClicks) {
    // A memo of a comment stands for the commented passage.
    auto comment = std::make_shared<Comment>(text, Range(9, 5));
    PassageRegistry::insert(comment, false);
    auto commentMemo = memoOf<Memo>(comment, u"my memo");
    // An AI dialog's source copy stands for its anchored source.
    auto original = std::make_shared<AIDialogOriginal>(project, *other, Range(0, 10));
    DocumentRegistry::insert(original, -1, project, false);
    auto firstAnchor = std::make_shared<AnchorMetaInfo>(u"ref", project);
    auto secondAnchor = std::make_shared<AnchorMetaInfo>(u"ref", project);
    MetaInfoRegistry::insert(firstAnchor);
    MetaInfoRegistry::insert(secondAnchor);
    const auto src1 = addRange(original, Range(0, 2), firstAnchor);
    const auto dst1 = addRange(other, Range(0, 5), firstAnchor);
    const auto src2 = addRange(original, Range(6, 4), secondAnchor);
    const auto dst2 = addRange(text, Range(3, 2), secondAnchor);
    // An anchor needs both ends set before a block can be followed from the copy to its source;
    // registering the ranges alone does not link them.
    firstAnchor->setSrcMetaInfoRange(src1);
    firstAnchor->setDstMetaInfoRange(dst1);
    secondAnchor->setSrcMetaInfoRange(src2);
    secondAnchor->setDstMetaInfoRange(dst2);

    Chain chain;
    chain.add(text, 6, 8);              // 0: an ordinary text
    chain.add(commentMemo, 0, 7, true); // 1: the comment's memo
    chain.add(original, 3, 2, true);    // 2: intersects none: the document's first anchor
    chain.add(other, 0, 2, true);       // 3
    chain.add(original, 7, 3, true);    // 4: intersects the second anchor's source
    RecordingPins pins;
    // Locals are destroyed in reverse order, so the hook ends before the recorder it was given.
    ScopedUiHook<PinRequests> installed(pins);
    DefaultQuotePolicy policy;
    struct Case {
        std::size_t block;
        const Document* target;
        Range range;
        Range origin;
    };
    // The origin is what the block itself shows, the target is where the quote leads. For ordinary
    // text both are equal. Block 2 covers [3,5), which lies in the gap between the anchors, and so
    // gets the first destination; block 4 covers [7,10) and hits the second source.
    const Case cases[] = {
        {0, text.get(), Range(6, 8), Range(6, 8)},
        {1, text.get(), Range(9, 5), Range(0, 7)},
        {2, other.get(), Range(0, 5), Range(3, 2)},
        {4, text.get(), Range(3, 2), Range(7, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const auto target = DefaultQuotePolicy::computeTargetRange(chain[c.block]);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->getDocument().get(), c.target);
        EXPECT_EQ(show(*target), show(c.range));
        EXPECT_TRUE(policy.isQuoteClickable(*chain[c.block]));
        // The recorder collects pins across clicks, so it is emptied before each one to let the
        // size check mean exactly one new pin.
        pins.pins.clear();
        policy.onQuoteClick(*chain[c.block], u"find", 3);
        ASSERT_EQ(pins.pins.size(), 1u);
        EXPECT_EQ(pins.pins[0].target.getDocument().get(), c.target);
        EXPECT_EQ(show(pins.pins[0].target), show(c.range));
        EXPECT_EQ(show(pins.pins[0].origin), show(c.origin));
        EXPECT_EQ(pins.pins[0].search, u"find");
        EXPECT_EQ(pins.pins[0].mode, 3);
    }

    // Refreshes: the leader's document and the target's document, nothing else.
    EXPECT_TRUE(policy.needsRefreshForDocumentChange(*chain[1], *commentMemo));
    EXPECT_TRUE(policy.needsRefreshForDocumentChange(*chain[1], *text));
    // The memo's comment sits in the main text, so a change in the other text cannot alter this
    // quote.
    EXPECT_FALSE(policy.needsRefreshForDocumentChange(*chain[1], *other));
    EXPECT_TRUE(policy.needsRefreshForDocumentChange(*chain[2], *other));
    EXPECT_FALSE(policy.needsRefreshForDocumentChange(*chain[0], *other));

    // The anchors' destination document deleted, then no anchor at all: plain labels.
    DocumentRegistry::remove(other);
    // Block 2 resolved to the removed document through the first anchor, so it loses its target,
    // and a click on it must pin nothing.
    EXPECT_FALSE(DefaultQuotePolicy::computeTargetRange(chain[2]));
    EXPECT_FALSE(policy.isQuoteClickable(*chain[2]));
    pins.pins.clear();
    policy.onQuoteClick(*chain[2], u"find", 3);
    EXPECT_TRUE(pins.pins.empty());
    // Block 4 goes through the second anchor into the main text, which is still registered, so it
    // stays a link until the anchors go too.
    EXPECT_TRUE(policy.isQuoteClickable(*chain[4]));
    MetaInfoRegistry::remove(firstAnchor);
    MetaInfoRegistry::remove(secondAnchor);
    EXPECT_FALSE(policy.isQuoteClickable(*chain[4]));
}

TEST_F(QuotePoliciesTest, DefaultPinsAnAIPromptAsItsMetaInformation) {
    auto info = aiInfo(3, "Model", "m-1");
    auto prompt = info->getPromptText();
    ASSERT_TRUE(prompt);
    // The prompt must know its meta information, because the click is expected to pin that object
    // and not a range of the prompt. The search text is still passed on, unlike in the chat
    // policy.
    prompt->setAIMetaInfo(info);
    prompt->setContent(u"be brief", Document::computeParaStarts(u"be brief"));
    Chain chain;
    chain.add(prompt, 0, 8);
    RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    DefaultQuotePolicy policy;
    policy.onQuoteClick(*chain[0], u"x", 1);
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_EQ(pins.pins[0].info, info);
    EXPECT_EQ(pins.pins[0].search, u"x");
}

TEST_F(QuotePoliciesTest, DefaultBadInputGivesPlainLabels) {
    DefaultQuotePolicy policy;
    Chain chain;
    // A block without a document: every question about it has to end in an empty answer.
    chain.add(nullptr, 0, 0);
    auto owner = std::make_shared<Comment>(text, Range(0, 2));
    auto orphan = memoOf<Memo>(owner, u"orphan");
    chain.add(orphan, 0, 6, true);
    // The comment was never put into the registry, so dropping this pointer leaves the memo
    // without its owner.
    owner.reset();
    EXPECT_FALSE(DefaultQuotePolicy::computeTargetRange(nullptr));
    EXPECT_FALSE(DefaultQuotePolicy::computeOriginRange(nullptr));
    EXPECT_FALSE(DefaultQuotePolicy::computeTargetRange(chain[0]));
    EXPECT_FALSE(DefaultQuotePolicy::computeOriginRange(chain[0]));
    EXPECT_EQ(policy.generateLabel(*chain[0]), kastr());
    EXPECT_FALSE(policy.needsRefreshForDocumentChange(*chain[0], *text));
    // A memo whose owner is gone stands for itself.
    const auto target = DefaultQuotePolicy::computeTargetRange(chain[1]);
    // With no commented passage to lead to, the target falls back to the memo's own document.
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getDocument(), orphan);
    // Without a pin board nothing is a link.
    EXPECT_FALSE(PinRequests::isInstalled());
    EXPECT_FALSE(policy.isQuoteClickable(*chain[1]));
    // A block without a group leader shows nothing.
    auto* loose = new Block(text, 0, 2, 10, nullptr, false, 0, 2, 0, 0);
    loose->setStyle(2);
    loose->setGroupLeader(nullptr);
    EXPECT_FALSE(policy.shouldShowQuote(*loose));
    EXPECT_EQ(policy.generateLabel(*loose), kastr());
    EXPECT_FALSE(DefaultQuotePolicy::computeTargetRange(loose));
    delete loose;
}

TEST_F(QuotePoliciesTest, StylesOfTheThemes) {
    struct Case {
        int theme;
        int top, right, bottom;
    };
    // The last theme has no margins of its own and must give zeros like the first. Margins grow
    // with the scale: at 1.5 a bottom of 20 becomes 30 and a right margin of 12 becomes 18.
    const Case cases[] = {{34, 0, 0, 0}, {35, 0, 0, 20}, {36, 0, 12, 0}, {7, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        const QuoteMargins m = QuoteStyles(c.theme).getScaledMargins(1.5);
        EXPECT_EQ(m.top, c.top * 3 / 2);
        EXPECT_EQ(m.right, c.right * 3 / 2);
        EXPECT_EQ(m.bottom, c.bottom * 3 / 2);
    }
    EXPECT_EQ(QuoteStyles(35).getScaledMargins(1.0).bottom, 20);
}

// --- composite and static source ---------------------------------------------------------------

TEST_F(QuotePoliciesTest, CompositeTakesQuoteAndFollowUpFromTheFirstMemberThatShows) {
    Chain chain;
    Block* a = chain.add(text, 0, 2);
    Block* b = chain.add(text, 3, 2);
    auto quoting = std::make_shared<FixedPolicy>();
    quoting->quote = true;
    quoting->label = u"first";
    quoting->affected = {a};
    auto following = std::make_shared<FixedPolicy>();
    following->followUp = true;
    following->label = u"second";
    following->affected = {b, a};
    // The null member must be skipped, here and in the composite below. Quote and follow-up are
    // chosen separately, so one block can take its quote from one member and its follow-up from
    // another.
    CompositeQuotePolicy both({nullptr, quoting, following});
    EXPECT_TRUE(both.shouldShowQuote(*b));
    EXPECT_EQ(both.generateLabel(*b), u"first");
    EXPECT_TRUE(both.isQuoteClickable(*b));
    EXPECT_EQ(both.getQuotePlacement(*b), QuotePolicy::INSIDE);
    EXPECT_EQ(both.getQuoteStyles(*b).getBaseMargins().bottom, 3);
    both.onQuoteClick(*b, u"", 0);
    EXPECT_EQ(quoting->clicks, 1);
    EXPECT_EQ(following->clicks, 0);
    EXPECT_TRUE(both.shouldShowFollowUp(*b));
    EXPECT_EQ(both.generateFollowUpLink(*b), u"second link");
    EXPECT_EQ(both.generateFollowUpText(*b), u"second text");
    EXPECT_EQ(both.selectPolicy(*b), quoting.get());
    EXPECT_EQ(both.selectFollowUpPolicy(*b), following.get());
    // The lists of all members are joined in member order and duplicates stay: {a} followed by {b,
    // a} gives {a, b, a}.
    EXPECT_EQ(both.determineAffectedBlocksAfterInsertBlock(b), (std::vector<Block*>{a, b, a}));
    EXPECT_EQ(both.determineAffectedBlocksAfterInsertPassage(*b, a),
              (std::vector<Block*>{a, b, a}));
    EXPECT_FALSE(both.needsRefreshForDocumentChange(*b, *text));
    following->refresh = true;
    EXPECT_TRUE(both.needsRefreshForDocumentChange(*b, *text)) << "any member asks";

    // No member shows a quote: the neutral answers.
    CompositeQuotePolicy none({nullptr, following});
    EXPECT_FALSE(none.shouldShowQuote(*b));
    // The remaining member has the label "second" and calls itself clickable, but it shows no
    // quote, so the composite must not pass its answers on.
    EXPECT_EQ(none.generateLabel(*b), kastr());
    EXPECT_FALSE(none.isQuoteClickable(*b));
    none.onQuoteClick(*b, u"", 0);
    EXPECT_EQ(following->clicks, 0);
    EXPECT_EQ(none.getQuotePlacement(*b), QuotePolicy::OUTSIDE);
    EXPECT_EQ(none.getQuoteStyles(*b).getTheme(), QuoteStyles::DEFAULT_THEME);
    // Without members the composite still answers everything, with false, empty text or an empty
    // list.
    CompositeQuotePolicy empty({});
    EXPECT_FALSE(empty.shouldShowFollowUp(*b));
    EXPECT_EQ(empty.generateFollowUpLink(*b), kastr());
    EXPECT_TRUE(empty.determineAffectedBlocksAfterInsertBlock(b).empty());
}

TEST_F(QuotePoliciesTest, StaticSourceLabelsWithItsRangeAndNeverLinks) {
    Chain chain;
    chain.add(other, 0, 5);
    RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    // The block shows the other text, while the label comes from the source given here: [6,14)
    // reaches from paragraph 3 to paragraph 5. The block's own document plays no part.
    StaticSourceQuotePolicy withSource(text, Range(6, 8));
    StaticSourceQuotePolicy without(nullptr, Range(6, 8));
    EXPECT_TRUE(withSource.shouldShowQuote(*chain[0]));
    EXPECT_EQ(withSource.generateLabel(*chain[0]), u"Title, Paragraph 3 - 5");
    EXPECT_EQ(without.generateLabel(*chain[0]), kastr());
    // A recorder is installed, so it is the policy itself that refuses the click, not a missing
    // pin board.
    for (StaticSourceQuotePolicy* policy : {&withSource, &without}) {
        EXPECT_FALSE(policy->isQuoteClickable(*chain[0]));
        policy->onQuoteClick(*chain[0], u"x", 1);
        EXPECT_FALSE(policy->needsRefreshForDocumentChange(*chain[0], *text));
        EXPECT_FALSE(policy->needsRefreshForDocumentChange(*chain[0], *other));
        EXPECT_EQ(policy->getQuoteStyles(*chain[0]).getTheme(), QuoteStyles::DEFAULT_THEME);
    }
    EXPECT_TRUE(pins.pins.empty());
}

// --- AI dialog chat ----------------------------------------------------------------------------

TEST_F(QuotePoliciesTest, ChatQuotesCloseAnswersAndSpeakerTurns) {
    // Six paragraphs: Anna, Anna, Ben, an answer in two blocks, Ben.
    auto anna = std::make_shared<Person>(u"Anna", text, project);
    PersonRegistry::insert(anna, text, -1, false);
    auto ben = std::make_shared<Person>(u"Ben", text, project);
    PersonRegistry::insert(ben, text, -1, false);
    // The ranges split the text into turns: Anna [0,6), Ben [6,9), the answer [9,15) and Ben again
    // [15,17). They include the separators, so neighbouring turns touch without a gap.
    addRange(text, Range(0, 6), MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project));
    addRange(text, Range(6, 3), MetaInfoRegistry::createAndInsertPersonMetaInfo(ben, project));
    addRange(text, Range(15, 2), MetaInfoRegistry::createAndInsertPersonMetaInfo(ben, project));
    auto info = aiInfo(1, "Chat model", "cm-2");
    addRange(text, Range(9, 6), info);
    Chain chain;
    for (int start : {0, 3, 6, 9, 12, 15})
        chain.add(text, start, start == 15 ? 2 : 3);
    RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    AIDialogChatQuotePolicy policy;
    // The whole chain is one group, so turns are told apart by the meta information under the
    // blocks. Blocks 0 and 3 are followed by a block of the same speaker or answer and stay
    // without a quote; the others close a turn.
    const bool shows[] = {false, true, true, false, true, true};
    for (std::size_t i = 0; i < chain.blocks.size(); ++i)
        EXPECT_EQ(policy.shouldShowQuote(*chain[i]), shows[i]) << i;
    EXPECT_EQ(policy.generateLabel(*chain[4]), u"Chat model (cm-2)");
    EXPECT_EQ(policy.generateLabel(*chain[1]), kastr()) << "a user turn";
    // A user turn counts as clickable although the click pins nothing, so callers cannot conclude
    // from this answer that a pin will follow.
    EXPECT_TRUE(policy.isQuoteClickable(*chain[1]));
    policy.onQuoteClick(*chain[1], u"x", 1);
    EXPECT_TRUE(pins.pins.empty()) << "a user turn pins nothing";
    policy.onQuoteClick(*chain[4], u"x", 1);
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_EQ(pins.pins[0].info, info);
    EXPECT_EQ(pins.pins[0].search, kastr()) << "no search highlighting";
    // The click passed "x" and mode 1, but the chat pins the meta information with empty search,
    // mode 0 and a default origin.
    EXPECT_EQ(pins.pins[0].mode, 0);
    EXPECT_EQ(pins.pins[0].origin.getRange(), DocRange().getRange());
    EXPECT_EQ(policy.getQuoteStyles(*chain[4]).getScaledMargins(1.0).bottom, 20);
    EXPECT_TRUE(policy.needsRefreshForDocumentChange(*chain[4], *text));
    EXPECT_FALSE(policy.needsRefreshForDocumentChange(*chain[4], *other));
    // Whether a block closes a turn depends on what comes after it, so a new block can change the
    // quote of its predecessor. The first block has none, hence the empty list.
    EXPECT_EQ(policy.determineAffectedBlocksAfterInsertBlock(chain[3]),
              std::vector<Block*>{chain[2]});
    EXPECT_TRUE(policy.determineAffectedBlocksAfterInsertBlock(chain[0]).empty());

    // Labels name the model as far as known.
    const struct {
        const char* name;
        const char* model;
        const char16_t* label;
    } labels[] = {{"", "id-only", u"id-only"}, {"Name only", "", u"Name only"}, {"", "", u""}};
    int id = 10;
    for (const auto& l : labels) {
        // The ranges of the previous round are cleared first, since otherwise several answers
        // would cover [9,15) at once and the label could come from an older one.
        PassageRegistry::removeAll(text.get());
        addRange(text, Range(9, 6), aiInfo(++id, l.name, l.model));
        EXPECT_EQ(policy.generateLabel(*chain[3]), kastr(l.label)) << l.model;
    }
    chain[5]->setStyle(0);
    EXPECT_FALSE(policy.shouldShowQuote(*chain[5])) << "without the quote flag";
}

TEST_F(QuotePoliciesTest, AffectedBlocksAfterInsertingAnAIRange) {
    auto comment = aiComment();
    auto impulse = memoOf<AIImpuls>(comment, paragraphs({u"aaa", u"bbb", u"ccc"}));
    Chain chain;
    // Blocks of the text and of the impulse alternate on purpose: the predecessor in the same
    // document is not always the directly linked block. Block 3 follows block 1 in the text, and
    // block 4 follows block 2 in the impulse.
    chain.add(text, 0, 3);
    chain.add(text, 3, 3);
    chain.add(impulse, 0, 4, true);
    chain.add(text, 6, 3, true);
    chain.add(impulse, 4, 7);
    auto info = aiInfo(2, "M", "m");
    const auto inText = addRange(text, Range(4, 4), info);
    const auto inImpulse = addRange(impulse, Range(5, 2), info);
    const auto person = addRange(text, Range(4, 4),
                                 MetaInfoRegistry::createAndInsertPersonMetaInfo(
                                     std::make_shared<Person>(u"P", text, project), project));
    AIDialogChatQuotePolicy chat;
    AIImpulsQuotePolicy impulses(true);
    DefaultQuotePolicy plain;
    // The impulse policy has its quotes switched off here, yet it still has to report the blocks
    // to redraw.
    CompositeQuotePolicy composite({std::make_shared<AIImpulsQuotePolicy>(true, false),
                                    std::make_shared<DefaultQuotePolicy>()});
    struct Case {
        QuotePolicy* policy;
        const Passage* passage;
        std::vector<Block*> expected;
    };
    // Each block hit by the range is followed by its predecessor in the same document. The text
    // range [4,8) hits blocks 1 and 3, giving 1, 0, 3, 1 with the repeat kept. The impulse range
    // [5,7) hits block 4 and adds block 2. Person ranges, and text ranges for the impulse policy,
    // give nothing.
    const std::vector<Case> cases = {
        {&chat, inText.get(), {chain[1], chain[0], chain[3], chain[1]}},
        {&chat, inImpulse.get(), {chain[4], chain[2]}},
        {&chat, person.get(), {}},
        {&impulses, inText.get(), {}},
        {&impulses, inImpulse.get(), {chain[4], chain[2]}},
        {&plain, inText.get(), {}},
        {&composite, inImpulse.get(), {chain[4], chain[2]}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(
            cases[i].policy->determineAffectedBlocksAfterInsertPassage(*cases[i].passage, chain[0]),
            cases[i].expected)
            << i;
    // The meta information deleted meanwhile: nothing to redraw.
    MetaInfoRegistry::remove(info);
    // The passages are still held by this test, but their meta information can no longer be found,
    // so no AI range is left to react to.
    EXPECT_TRUE(chat.determineAffectedBlocksAfterInsertPassage(*inText, chain[0]).empty());
    EXPECT_TRUE(impulses.determineAffectedBlocksAfterInsertPassage(*inImpulse, chain[0]).empty());
}

// --- AI impulses -------------------------------------------------------------------------------

TEST_F(QuotePoliciesTest, ImpulseQuotesPerAnswerAndTheFollowUpUntilAMemoFollows) {
    auto comment = aiComment();
    // Two answers: [0,8) and [8,15).
    auto impulse = memoOf<AIImpuls>(comment, paragraphs({u"aaa", u"bbb", u"ccc", u"ddd"}));
    auto first = aiInfo(4, "First", "f-1");
    auto second = aiInfo(5, "Second", "");
    addRange(impulse, Range(0, 8), first);
    addRange(impulse, Range(8, 7), second);
    Chain chain;
    chain.add(text, 0, 3);
    chain.add(impulse, 0, 4, true);
    chain.add(impulse, 4, 4);
    chain.add(impulse, 8, 7);
    RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    // The first flag turns follow-ups on, the second turns quotes on and defaults to true.
    AIImpulsQuotePolicy policy(true);
    AIImpulsQuotePolicy noQuotes(true, false);
    AIImpulsQuotePolicy noFollowUps(false, true);
    // Block 1 is continued by block 2 within the first answer, so the quote waits for block 2.
    // Block 3 closes the second answer and the impulse as a whole, which makes it the one place
    // for the follow-up.
    const bool shows[] = {false, false, true, true};
    for (std::size_t i = 0; i < chain.blocks.size(); ++i) {
        EXPECT_EQ(policy.shouldShowQuote(*chain[i]), shows[i]) << i;
        EXPECT_FALSE(noQuotes.shouldShowQuote(*chain[i])) << i;
        EXPECT_EQ(policy.shouldShowFollowUp(*chain[i]), i == 3) << i;
        EXPECT_EQ(noQuotes.shouldShowFollowUp(*chain[i]), i == 3) << i;
        EXPECT_FALSE(noFollowUps.shouldShowFollowUp(*chain[i])) << i;
    }
    EXPECT_EQ(policy.generateLabel(*chain[2]), u"f-1 System prompt");
    // The label prefers the model's identifier, as in "f-1 System prompt", and falls back to the
    // name when the identifier is empty. The chat policy would show both.
    EXPECT_EQ(policy.generateLabel(*chain[3]), u"Second System prompt");
    EXPECT_EQ(policy.generateLabel(*chain[0]), kastr());
    EXPECT_EQ(policy.generateFollowUpText(*chain[3]), u"What do you take from this?");
    EXPECT_EQ(policy.generateFollowUpLink(*chain[3]), u"Write memo");
    EXPECT_EQ(policy.getQuotePlacement(*chain[3]), QuotePolicy::INSIDE);
    EXPECT_EQ(policy.getQuoteStyles(*chain[3]).getScaledMargins(1.0).right, 12);
    EXPECT_TRUE(policy.isQuoteClickable(*chain[2]));
    policy.onQuoteClick(*chain[2], u"x", 2);
    ASSERT_EQ(pins.pins.size(), 1u);
    EXPECT_EQ(pins.pins[0].info, first);
    EXPECT_TRUE(policy.needsRefreshForDocumentChange(*chain[2], *impulse));
    EXPECT_FALSE(policy.needsRefreshForDocumentChange(*chain[2], *text));
    EXPECT_EQ(policy.determineAffectedBlocksAfterInsertBlock(chain[3]),
              std::vector<Block*>{chain[2]});
    EXPECT_TRUE(AIImpulsQuotePolicy::isAISourceDocument(impulse.get()));
    EXPECT_FALSE(AIImpulsQuotePolicy::isAISourceDocument(text.get()));

    // A later impulse in the list still allows a memo; a plain memo right after does not.
    memoOf<AIImpuls>(comment, u"next");
    EXPECT_TRUE(policy.shouldShowFollowUp(*chain[3]));
    // Created without an owner so that the next line can choose its place in the comment's list:
    // position 1, directly behind the impulse and ahead of the later one.
    auto memo = memoOf<Memo>(nullptr, u"mine");
    comment->insertMemo(memo, 1);
    EXPECT_FALSE(AIImpulsQuotePolicy::allowsMemo(impulse.get()));
    EXPECT_FALSE(policy.shouldShowFollowUp(*chain[3]));
    EXPECT_TRUE(policy.shouldShowQuote(*chain[3])) << "the quote stays";
}

TEST_F(QuotePoliciesTest, APartlyShownImpulseOffersNoFollowUp) {
    auto comment = aiComment();
    auto impulse = memoOf<AIImpuls>(comment, paragraphs({u"aaa", u"bbb"}));
    addRange(impulse, Range(0, 7), aiInfo(6, "M", "m"));
    AIImpulsQuotePolicy policy(true);
    struct Case {
        int start, length;
        bool followUp;
    };
    // The impulse is seven characters long and the follow-up needs all of them shown. Starting at
    // 4 misses the beginning and stopping at 3 misses the end. The quote appears in all three
    // cases, even where the answer runs on beyond the last block.
    const Case cases[] = {{0, 7, true}, {4, 3, false}, {0, 3, false}};
    for (const Case& c : cases) {
        Chain chain;
        chain.add(impulse, c.start, c.length);
        EXPECT_EQ(policy.shouldShowFollowUp(*chain[0]), c.followUp) << c.start << "+" << c.length;
        EXPECT_TRUE(policy.shouldShowQuote(*chain[0]));
    }
    // The comment gone, or an impulse that no AI comment owns: no AI source at all.
    auto plainOwner = std::make_shared<Comment>(text, Range(0, 2));
    auto stray = memoOf<AIImpuls>(plainOwner, u"stray");
    Chain chain;
    chain.add(stray, 0, 5);
    EXPECT_FALSE(policy.shouldShowQuote(*chain[0]));
    EXPECT_FALSE(policy.shouldShowFollowUp(*chain[0]));
    // The registry holds the comment too, so both this pointer and the passages of the text have
    // to go before the impulse loses its owner.
    comment.reset();
    PassageRegistry::removeAll(text.get());
    Chain after;
    after.add(impulse, 0, 7);
    EXPECT_FALSE(AIImpulsQuotePolicy::isAISourceDocument(impulse.get()));
    EXPECT_FALSE(policy.shouldShowFollowUp(*after[0]));
    Chain none;
    none.add(nullptr, 0, 0);
    EXPECT_FALSE(policy.shouldShowQuote(*none[0]));
    EXPECT_FALSE(policy.shouldShowFollowUp(*none[0]));
    EXPECT_EQ(policy.generateLabel(*none[0]), kastr());
}

} // namespace
