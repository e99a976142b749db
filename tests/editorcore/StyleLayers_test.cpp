/*
 * Checks which colours and underline lanes a block's tokens show once codings, comments, speakers,
 * search hits, selections and highlights are laid over its text. A test fills a StyleLayerState,
 * has StyleLayers build the styled text for a block and compares single tokens through look, which
 * turns a token into a short string. Passages reach StyleLayers either as a list from the test or,
 * in the overload without a list, through PassageRegistry. The fixture's text, ranges and colours
 * are shared, so the expected positions and strings depend on them.
 */
#include "editorcore/StyleLayers.h"

#include "EditorTestSupport.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/SearchMode.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorColours.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace corecolours;

namespace {

/// What a token shows: background, text colour and its set underline lanes ("-" for unset).
std::string look(const StyledText& text, int pos) {
    int start = 0;
    const auto token = text.getTokenOnCaret(pos, start);
    // getTokenOnCaret gives the last token for a position past the end, so "none" means that the
    // styled text is empty, not that pos was out of range.
    if (!token)
        return "none";
    const auto hex = [](const CoreColour& c) { return c.isSet() ? c.toHex() : std::string("-"); };
    std::string out =
        "bg " + hex(token->getBgColour()) + " fg " + hex(token->getTextColour()) + " ul";
    // Unset lanes are skipped, so the string keeps the order of the lanes but not their numbers:
    // colours in lanes 0 and 2 read the same as colours in 0 and 1.
    for (const auto& lane : token->getUlColours())
        if (lane.isSet())
            out += " " + lane.toHex();
    return out;
}

std::string hexOf(const CoreColour& c) {
    return c.toHex();
}

// Holds a text with a dark coding, a comment that overlaps it and a light coding that touches
// neither. The passages are not put into PassageRegistry; tests hand them to StyleLayers
// themselves. Changing a range here means going through the whole case table.
class StyleLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        // "aaaa bbbb cccc dddd": words at 0, 5, 10, 15; the block shows 0..19.
        const kastr content = u"aaaa bbbb cccc dddd";
        text = std::make_shared<Text>(u"T", project);
        text->setContent(content, Document::computeParaStarts(content));
        // Same content in a second document, so a position cannot tell the two apart. Input meant
        // for this one would show up in the block if StyleLayers did not compare documents.
        other = std::make_shared<Text>(u"O", project);
        other->setContent(content, Document::computeParaStarts(content));
        dark = std::make_shared<Code>(u"dark", project);
        dark->setColour(CoreColour(128, 0, 0));
        light = std::make_shared<Code>(u"light", project);
        light->setColour(CoreColour(250, 240, 200));
        // A Range is a start and a length: (5, 4) covers units 5 to 8, and (5, 9) covers 5 to 13.
        coding = std::make_shared<Coding>(text, Range(5, 4), dark); // "bbbb"
        comment = std::make_shared<Comment>(text, Range(5, 9));     // "bbbb cccc"
        lightCoding = std::make_shared<Coding>(text, Range(15, 4), light);
        block = new Block(text, 0, 19, 10, &measurer, false, 0, 2, 0, 0);
    }
    void TearDown() override {
        // The block is a plain pointer made with new. deleteAllBlock frees it, along with blocks
        // chained after it, before the project goes.
        Block::deleteAllBlock(block);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    StyledText layers(const StyleLayerState& state,
                      const std::vector<std::shared_ptr<Passage>>& passages) {
        return StyleLayers::getStyledTextForBlock(*block, passages, -1, state);
    }
    std::vector<std::shared_ptr<Passage>> passages() const {
        return {coding, comment, lightCoding};
    }

    FakeMeasurer measurer;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Text> other;
    std::shared_ptr<Code> dark;
    std::shared_ptr<Code> light;
    std::shared_ptr<Coding> coding;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<Coding> lightCoding;
    Block* block = nullptr;
};

// Each row fills a fresh state and checks the token at pos. Background and text colour hold one
// value each, so a row shows which layer wins; underlines have lanes, so several can show at once.
TEST_F(StyleLayersTest, RecordsToTokenLooks) {
    const std::string commentBg = hexOf(EDITOR_MEMO_COMMENT_BG_CLR);
    const std::string commentUl = hexOf(EDITOR_MEMO_COMMENT_UNDERLINE_CLR);
    const std::string emphasis = hexOf(EDITOR_MEMO_COMMENT_SELECTED_BG_CLR);
    const std::string darkHex = dark->getColour().toHex();
    const struct {
        const char* what;
        // An empty function stands for the default state. The loop tests for it, since calling an
        // empty std::function throws.
        std::function<void(StyleLayerState&)> fill;
        int pos;
        std::string look;
    } cases[] = {
        {"a coding over a comment: lanes 0 and 1, the comment's background",
         {},
         6,
         "bg " + commentBg + " fg - ul " + darkHex + " " + commentUl},
        {"the comment alone", {}, 11, "bg " + commentBg + " fg - ul " + commentUl},
        {"plain text", {}, 1, "bg - fg - ul"},
        {"a hovered coding takes its hover colour",
         [&](StyleLayerState& s) { s.hoveredPassages = {coding}; }, 6,
         "bg " + commentBg + " fg - ul " + hoverColour(dark->getColour()).toHex() + " " +
             commentUl},
        {"a hovered coding leaves other tokens",
         [&](StyleLayerState& s) { s.hoveredPassages = {coding}; }, 16,
         "bg - fg - ul " + light->getColour().toHex()},
        {"a selection over a search hit wins",
         [&](StyleLayerState& s) {
             // Hit and selection both cover 10 to 13. The selection sets background and text
             // colour, while the comment's underline stays because neither layer touches the
             // lanes.
             s.searchTerm = u"cccc";
             // Nothing else holds this Selection, so the state has to own it for it to last until
             // layers runs.
             s.selections = {std::make_shared<Selection>(text, Range(10, 4))};
         },
         11,
         "bg " + hexOf(EDITOR_SEL_CLR) + " fg " + hexOf(EDITOR_SEL_CLR_FG) + " ul " + commentUl},
        {"a search hit", [&](StyleLayerState& s) { s.searchTerm = u"dddd"; }, 16,
         "bg " + hexOf(SEARCH_HIT_CLR) + " fg - ul " + light->getColour().toHex()},
        {"the handled comment: emphasised underline and background",
         [&](StyleLayerState& s) { s.handledPassage = comment; }, 11,
         "bg " + emphasis + " fg - ul " + emphasis},
        {"the handled comment's live range",
         [&](StyleLayerState& s) {
             // The handled range takes the place of the comment's own 5 to 13. With (10, 2) the
             // comment covers 10 and 11, so position 6 loses its background and underline and
             // keeps the coding's.
             s.handledPassage = comment;
             s.handledRange = Range(10, 2);
         },
         6, "bg - fg - ul " + darkHex},
        {"the highlight target's comment", [&](StyleLayerState& s) { s.highlightTarget = comment; },
         11, "bg " + commentBg + " fg - ul " + emphasis},
        {"a dark code emphasised through the popup: white text",
         [&](StyleLayerState& s) { s.popupPassage = coding; }, 6,
         "bg " + darkHex + " fg #FFFFFF ul " + darkHex + " " + commentUl},
        {"a light code emphasised: its text colour stays",
         [&](StyleLayerState& s) { s.popupPassage = lightCoding; }, 16,
         "bg " + light->getColour().toHex() + " fg - ul " + light->getColour().toHex()},
        {"an invalid search term adds nothing",
         [&](StyleLayerState& s) {
             s.searchTerm = u"(cc";
             s.searchMode = SEARCH_REGEX;
         },
         11, "bg " + commentBg + " fg - ul " + commentUl},
        {"a regular expression finds",
         [&](StyleLayerState& s) {
             s.searchTerm = u"a+";
             s.searchMode = SEARCH_REGEX;
         },
         2, "bg " + hexOf(SEARCH_HIT_CLR) + " fg - ul"},
        {"the highlight ranges",
         [&](StyleLayerState& s) {
             // Each range is paired with a raw document pointer. The outer one covers 0 and 1, the
             // core one just 1, so position 0 keeps the outer colour.
             s.highlightRange = {text.get(), Range(0, 2)};
             s.coreHighlightRange = {text.get(), Range(1, 1)};
         },
         0, "bg " + hexOf(HIGHLIGHT_RANGE_CLR) + " fg - ul"},
        {"the core highlight range over the highlight range",
         [&](StyleLayerState& s) {
             s.highlightRange = {text.get(), Range(0, 2)};
             s.coreHighlightRange = {text.get(), Range(1, 1)};
         },
         1, "bg " + hexOf(CORE_HIGHLIGHT_RANGE_CLR) + " fg - ul"},
        {"a highlight range of another document",
         [&](StyleLayerState& s) {
             s.highlightRange = {other.get(), Range(0, 4)};
         },
         1, "bg - fg - ul"},
        {"a selection in another document",
         [&](StyleLayerState& s) {
             s.selections = {std::make_shared<Selection>(other, Range(0, 4)), nullptr};
         },
         1, "bg - fg - ul"},
        {"the comments of the hovered memo marker",
         [&](StyleLayerState& s) { s.markerComments = {comment}; }, 11,
         "bg " + emphasis + " fg - ul " + commentUl},
    };
    for (const auto& c : cases) {
        StyleLayerState state;
        if (c.fill)
            c.fill(state);
        EXPECT_EQ(look(layers(state, passages()), c.pos), c.look) << c.what;
    }
}

TEST_F(StyleLayersTest, AiCommentsAndOtherPassages) {
    auto ai = std::make_shared<AIComment>(text, Range(0, 4));
    auto plain = std::make_shared<Passage>(text, Range(16, 2));
    StyleLayerState state;
    StyledText styled = layers(state, {ai, plain});
    EXPECT_EQ(look(styled, 1), "bg " + hexOf(AI_COMMENT_BG_CLR) + " fg - ul " +
                                   hexOf(EDITOR_AIMEMO_COMMENT_UNDERLINE_CLR));
    // Another passage only splits the tokens at its bounds.
    EXPECT_EQ(look(styled, 16), "bg - fg - ul");
    int start = 0;
    // The range (16, 2) lies inside the word at 15 to 18, which is cut into "d", "dd" and "d".
    EXPECT_EQ(styled.getTokenOnCaret(16, start)->getText(), u"dd");
    state.handledPassage = ai;
    EXPECT_EQ(look(layers(state, {ai}), 1), "bg " + hexOf(EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR) +
                                                " fg - ul " +
                                                hexOf(EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR));
    // The highlight target plays no part for AI comments.
    state = {};
    state.highlightTarget = ai;
    EXPECT_EQ(look(layers(state, {ai}), 1), "bg " + hexOf(AI_COMMENT_BG_CLR) + " fg - ul " +
                                                hexOf(EDITOR_AIMEMO_COMMENT_UNDERLINE_CLR));
}

// The passage list is empty, so the background at 11 can come only from the comment that owns the
// hovered memo. No underline appears, because that belongs to comments in the list.
TEST_F(StyleLayersTest, HoveredMemoOfAComment) {
    auto memo = std::make_shared<Memo>(comment, project);
    StyleLayerState state;
    state.hoveredMemo = memo;
    EXPECT_EQ(look(layers(state, {}), 11),
              "bg " + hexOf(EDITOR_MEMO_COMMENT_SELECTED_BG_CLR) + " fg - ul");
    auto codeMemo = std::make_shared<Memo>(dark, project);
    state.hoveredMemo = codeMemo; // not owned by a comment
    EXPECT_EQ(look(layers(state, {}), 11), "bg - fg - ul");
}

TEST_F(StyleLayersTest, NothingAppliesForStaleOrForeignInput) {
    auto foreign = std::make_shared<Coding>(other, Range(0, 10), dark);
    auto foreignComment = std::make_shared<Comment>(other, Range(0, 10));
    std::vector<std::shared_ptr<Passage>> list{foreign, nullptr,
                                               std::make_shared<Comment>(text, Range(30, 5))};
    StyleLayerState state;
    {
        // After this scope the test holds no owner of these passages. The state must not keep them
        // alive: one still reachable could colour units 0 to 3.
        auto gone = std::make_shared<Coding>(text, Range(0, 4), dark);
        state.handledPassage = gone;
        state.popupPassage = gone;
        state.hoveredPassages = {gone};
        state.markerComments = {std::make_shared<Comment>(text, Range(0, 4))};
    }
    state.highlightRange = {text.get(), Range(3, 0)};        // empty
    state.coreHighlightRange = {text.get(), Range(40, 100)}; // beyond the block
    state.selections = {std::make_shared<Selection>(text, Range(100, 5))};
    const StyledText styled = layers(state, list);
    for (int pos = 0; pos < 19; ++pos)
        EXPECT_EQ(look(styled, pos), "bg - fg - ul") << pos;
    EXPECT_EQ(styled.getTokens().size(), 4u); // no token split: "aaaa ", "bbbb ", ... as tokenized

    // The emphasis of a passage of another document adds nothing.
    StyledText direct = block->createStyledText(1.0, -1);
    StyleLayers::addBGColorStyle(direct, *block, *foreignComment, Range(0, 10));
    EXPECT_EQ(look(direct, 1), "bg - fg - ul");
    // A reversed range is taken as the span it names; an overlong one is cut to the block.
    StyleLayers::addBGColorStyle(direct, *block, *comment, Range(4, -3));
    // Start 4 and length -3 name units 1 to 3, so position 2 is inside.
    EXPECT_EQ(look(direct, 2), "bg " + hexOf(EDITOR_MEMO_COMMENT_SELECTED_BG_CLR) + " fg - ul");
    StyleLayers::addBGColorStyle(direct, *block, *coding, Range(10, 1000));
    EXPECT_EQ(look(direct, 18), "bg " + dark->getColour().toHex() + " fg #FFFFFF ul");

    // A block without document.
    Block none(std::make_shared<Document>(), 0, 0, 10, &measurer, false, 0, 2, 0, 0);
    EXPECT_TRUE(StyleLayers::getStyledTextForBlock(none, -1, state).empty());
}

// Speaker colours come from ranges stored in PassageRegistry, so these tests call the overload
// without a passage list.
class SpeakerLayersTest : public StyleLayersTest {
protected:
    // Works in two steps: the meta info names the person, and the range made from it ties that
    // person to a stretch of the text.
    void addSpeaker(const std::shared_ptr<Person>& person, const Range& range) {
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    }
};

TEST_F(SpeakerLayersTest, SpeakersInTheirPersonsColours) {
    auto anna = std::make_shared<Person>(u"Anna", text, project);
    auto bert = std::make_shared<Person>(u"Bert", text, project);
    PersonRegistry::insert(anna, text, -1, false);
    PersonRegistry::insert(bert, text, -1, false);
    // A person outside its document's list has no palette entry.
    auto stray = std::make_shared<Person>(u"Stray", text, project);
    // Guards the setup: if the constructor alone listed the person, the check at position 11 would
    // not test a missing palette entry.
    ASSERT_EQ(PersonRegistry::getPersonPosition(stray.get()), -1);
    addSpeaker(anna, Range(0, 5));
    addSpeaker(bert, Range(5, 5));
    addSpeaker(stray, Range(10, 9));

    StyleLayerState state;
    StyledText off = StyleLayers::getStyledTextForBlock(*block, -1, state);
    for (int pos : {1, 6, 11})
        EXPECT_EQ(look(off, pos), "bg - fg - ul") << pos;

    state.personHighlight = true;
    StyledText on = StyleLayers::getStyledTextForBlock(*block, -1, state);
    // The person's position in the document's list picks the palette entry: Anna was inserted
    // first and gets 0, Bert gets 1.
    EXPECT_EQ(look(on, 1), "bg " + StyleLayers::personColours()[0].toHex() + " fg - ul");
    EXPECT_EQ(look(on, 6), "bg " + StyleLayers::personColours()[1].toHex() + " fg - ul");
    EXPECT_EQ(look(on, 11), "bg - fg - ul");
    EXPECT_EQ(StyleLayers::personColours().size(), 12u);
}

} // namespace

// A hit that runs over a line feed inside a paragraph, which the editor shows as blocks of
// their own, is marked in every part, before and after the break.
TEST_F(StyleLayersTest, AHitOverALineBreakIsMarkedInEveryBlock) {
    const std::string hit = "bg " + hexOf(SEARCH_HIT_CLR) + " fg - ul";
    const struct {
        kastr content;
        kastr term;
        // Offsets into the whole content, from inclusive and to exclusive. In the first row
        // "Familie" starts at 3, the line feed sits at 10 and "Arb" fills 11 to 13, hence 3 and
        // 14.
        int from, to; // the hit's code units
    } cases[] = {{u"xx Familie\nArbeit yy", u"Fam*Arb", 3, 14},
                 {u"xx a\nb yy", u"a*b", 3, 6},
                 {u"xx a\n\nb yy", u"a*b", 3, 7}};
    for (const auto& c : cases) {
        const std::string term(c.term.begin(), c.term.end());
        auto broken = std::make_shared<Text>(u"B", project);
        broken->setContent(c.content, Document::computeParaStarts(c.content));
        const int length = static_cast<int>(c.content.size());
        Block* first = new Block(broken, 0, length, 10, &measurer, false, 0, 2, 0, 0);
        first->autoSplitBlock();
        // Without a second block the hit would cross no boundary and the loop would prove nothing.
        ASSERT_NE(first->getNextBlock(), nullptr) << term << ": a block per line";
        StyleLayerState state;
        state.searchTerm = c.term;
        int covered = 0;
        for (Block* b = first; b; b = b->getNextBlock()) {
            // Each block is styled on its own. "Arbeit yy" alone does not match "Fam*Arb", so the
            // search has to look beyond the block's own text.
            const StyledText styled = StyleLayers::getStyledTextForBlock(*b, {}, -1, state);
            for (int pos = b->getStart(); pos < b->getEnd(); ++pos) {
                const kachar unit = c.content[std::size_t(pos)];
                if (unit == u'\n' || unit == PAR_CHAR)
                    continue;
                ++covered;
                // Comparing two truth values catches both a unit missed inside the hit and one
                // marked outside it. Styled positions count from the block's start, hence the
                // subtraction.
                EXPECT_EQ(look(styled, pos - b->getStart()) == hit, pos >= c.from && pos < c.to)
                    << term << " at " << pos;
            }
        }
        EXPECT_GT(covered, 0) << term;
        Block::deleteAllBlock(first);
    }
}
