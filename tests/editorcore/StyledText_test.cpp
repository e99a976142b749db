/*
 * Checks how document text is cut into tokens, how style layers split and colour them, and how
 * they are measured, rendered and laid out in lines. A StyledText is built from a range of a
 * document and may get layers through addStyle. Another StyledText then takes it in with
 * setContent, which measures the tokens and takes over results from matching tokens it held
 * before. Lines are read from that one with a cursor. FakeMeasurer and FakeRenderer record the
 * calls made to them, so a test can tell what was measured or drawn anew and what was kept.
 */
#include "editorcore/StyledText.h"

#include "EditorTestSupport.h"
#include "common/tokenizer_cases.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/PersonToken.h"
#include "editorcore/TimestampToken.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/Tokenizer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The tests count each marker as one code unit, also where its token shows many characters, such
// as "#00:00:06#".
const kastr TS = TS_STRING;
const kastr P = PERSON_STRING;
const kastr PAR = PAR_SIGN;

std::vector<kastr> texts(const StyledText& styled) {
    std::vector<kastr> out;
    for (const auto& t : styled.getTokens())
        out.push_back(t->getText());
    return out;
}

// The token list has no random access, so this walks from the front. The index must be below the
// number of tokens, as the result is dereferenced unchecked.
std::shared_ptr<StyledToken> tokenAt(const StyledText& styled, std::size_t index) {
    return *std::next(styled.getTokens().begin(), static_cast<long>(index));
}

std::shared_ptr<Document> plainDocument(const kastr& content) {
    auto doc = std::make_shared<Document>();
    doc->setContent(content, Document::computeParaStarts(content));
    return doc;
}

// Covers the whole document. The measurer may be null as long as the result is used for its tokens
// and layers alone; setContent takes nothing over from such a source.
StyledText build(const std::shared_ptr<Document>& doc, EditorTextMeasurer* measurer,
                 bool fixedWidth = false, double zoom = 1.0) {
    return StyledText(doc.get(), Range(0, doc->getContentLength()), measurer, fixedWidth, zoom);
}

TEST(TokenizerTest, CutsTextIntoWordSizedTokens) {
    for (const auto& c : tokenizerCases()) {
        std::vector<kastr> got;
        Tokenizer tokenizer(c.text);
        while (tokenizer.hasMoreTokens())
            got.push_back(tokenizer.getNextToken());
        EXPECT_EQ(got, c.expected) << "text: " << Converter::kastr2str(c.text);
    }
}

/// A project with a text holding two speakers, timestamps and a speaker marker no range covers.
class StyledTextBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = std::make_shared<Text>(u"T", project);
        // P@0 "Hi there"@1 TS@9 " ok"@10 PAR@13 P@14 "Yes"@15 TS@18 PAR@19 P@20 "end"@21
        content = P + u"Hi there" + TS + u" ok" + PAR + P + u"Yes" + TS + PAR + P + u"end";
        text->setContent(content, Document::computeParaStarts(content));
        text->setTimeOffset(1000);
        // Times are keyed by the marker's position in the content, so 9 and 18 must follow any
        // change to the string above. With the offset of 1000 ms, 5000 shows as 6 seconds and
        // 65000 as 1 minute 6.
        text->getTimestampsRef() = {{9, Timestamp(5000)}, {18, Timestamp(65000)}};
        anna = std::make_shared<Person>(u"Anna", text, project);
        bert = std::make_shared<Person>(u"Bert", text, project);
        PersonRegistry::insert(anna, text, -1, false);
        PersonRegistry::insert(bert, text, -1, false);
        auto infoA = MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project);
        auto infoB = MetaInfoRegistry::createAndInsertPersonMetaInfo(bert, project);
        // Anna's range covers 0 to 13 and Bert's 14 to 19, each with its paragraph sign. The
        // marker at 20 is left without a speaker on purpose.
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(0, 14), infoA),
                                false);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(14, 6), infoB),
                                false);
    }
    void TearDown() override {
        // The reader is static and one test sets it. Without this reset its notation would carry
        // over into later tests.
        Timestamp::setFormatPreferenceReader({});
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Person> anna;
    std::shared_ptr<Person> bert;
    kastr content;
    FakeMeasurer measurer;
};

TEST_F(StyledTextBuildTest, MarkersOfATextBecomeTimestampAndPersonTokens) {
    const StyledText styled = build(text, &measurer);
    EXPECT_EQ(styled.getText(), content);
    EXPECT_EQ(styled.getLength(), text->getContentLength());

    struct Seen {
        int pos;
        char kind; // 't' timestamp, 'p' person, 'm' plain marker
    };
    std::vector<Seen> seen;
    std::vector<kastr> shown;
    std::vector<std::shared_ptr<Person>> persons;
    int pos = 0;
    for (const auto& token : styled.getTokens()) {
        if (token->hasTimeStamp()) {
            seen.push_back({pos, 't'});
            shown.push_back(static_cast<TimestampToken&>(*token).getDisplayString());
        } else if (token->hasPerson()) {
            seen.push_back({pos, 'p'});
            persons.push_back(static_cast<PersonToken&>(*token).getPerson());
        } else if (token->getText().find_first_of(TS + P) != kastr::npos) {
            // A speaker marker that no range covers stays plain text but must still stand in a
            // token of its own, not joined to "end".
            EXPECT_EQ(token->getLength(), 1);
            seen.push_back({pos, 'm'});
        }
        // Adds document units, not shown characters, so pos stays comparable with the marker
        // positions in the content.
        pos += token->getLength();
    }
    // Must stop the test on a mismatch, because the loop runs to seen.size() and indexes the five
    // expected entries with it.
    ASSERT_EQ(seen.size(), 5u);
    const Seen expected[] = {{0, 'p'}, {9, 't'}, {14, 'p'}, {18, 't'}, {20, 'm'}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].pos, expected[i].pos) << i;
        EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
    }
    // The display time carries the text's offset of one second.
    EXPECT_EQ(shown, (std::vector<kastr>{u"#00:00:06#", u"#00:01:06#"}));
    EXPECT_EQ(persons, (std::vector<std::shared_ptr<Person>>{anna, bert}));
}

// A range is cut at the content's 24 units: (10, 100) gives the 14 units from 10 on. One that
// starts past the end, is empty or is the null range gives no text.
TEST_F(StyledTextBuildTest, RangesAreCutAtTheContentAndTokensJoinToThem) {
    const struct {
        Range range;
        kastr shown;
    } cases[] = {
        {Range(0, 24), content},
        {Range(3, 9), content.substr(3, 9)},
        {Range(10, 100), content.substr(10)},
        {Range(30, 5), u""},
        {Range(5, 0), u""},
        {Range::NULL_RANGE, u""},
    };
    for (const auto& c : cases) {
        const StyledText styled(text.get(), c.range, &measurer, false, 1.0);
        EXPECT_EQ(styled.getText(), c.shown) << c.range.toString();
    }
    // A timestamp marker cut off from its left neighbour keeps its document position.
    const StyledText part(text.get(), Range(9, 4), &measurer, false, 1.0);
    ASSERT_FALSE(part.empty());
    EXPECT_TRUE(part.getTokens().front()->hasTimeStamp());
}

// Uses the same content as the text, markers included. Timestamp and person tokens belong to
// texts; in a memo the markers stay ordinary characters. A null document gives an empty result.
TEST_F(StyledTextBuildTest, EveryTokenOfAMemoIsPlain) {
    auto memo = std::make_shared<Memo>();
    memo->setContent(content, Document::computeParaStarts(content));
    const StyledText styled = build(memo, &measurer);
    EXPECT_EQ(styled.getText(), content);
    for (const auto& token : styled.getTokens()) {
        EXPECT_FALSE(token->hasTimeStamp());
        EXPECT_FALSE(token->hasPerson());
    }
    const StyledText none(nullptr, Range(0, 5), &measurer, false, 1.0);
    EXPECT_TRUE(none.empty());
}

// The document has neither stored times nor speaker ranges. A timestamp marker becomes a timestamp
// token all the same, while a person token needs a range that covers the marker.
TEST_F(StyledTextBuildTest, MarkersOnlyAndUncoveredMarkers) {
    auto doc = std::make_shared<Text>(u"M", project);
    const kastr markers = TS + TS + P;
    doc->setContent(markers, Document::computeParaStarts(markers));
    const StyledText styled = build(doc, &measurer);
    ASSERT_EQ(styled.getTokens().size(), 3u);
    EXPECT_TRUE(tokenAt(styled, 0)->hasTimeStamp());
    EXPECT_TRUE(tokenAt(styled, 1)->hasTimeStamp());
    EXPECT_FALSE(tokenAt(styled, 2)->hasPerson());
    EXPECT_EQ(tokenAt(styled, 2)->getText(), P);
    // No time stored at a marker: the token shows nothing and counts 12 shown characters.
    EXPECT_EQ(static_cast<TimestampToken&>(*tokenAt(styled, 0)).getDisplayString(), u"");
    int shown = 0;
    // The return value counts document units, here 1 for the marker, and the last argument
    // receives the number of shown characters.
    EXPECT_EQ(StyledText::getCharCountForTokens(styled.getTokens().begin(),
                                                std::next(styled.getTokens().begin()), shown),
              1);
    EXPECT_EQ(shown, 12);
}

// --- layers --------------------------------------------------------------------------------

const CoreColour RED(255, 0, 0);
const CoreColour BLUE(0, 0, 255);

TEST(StyledTextLayerTest, ARangeInsideOneTokenSplitsItInThree) {
    auto doc = plainDocument(u"abcdefgh");
    StyledText styled = build(doc, nullptr);
    // The arguments are start, length, style and the colours for background, text and underline.
    // Start 2 and length 3 cover "cde", so the token is cut before 2 and after 4.
    styled.addStyle(2, 3, 1, clrStyle{RED, {}, {}});
    ASSERT_EQ(texts(styled), (std::vector<kastr>{u"ab", u"cde", u"fgh"}));
    EXPECT_EQ(tokenAt(styled, 0)->getStyle(), 0);
    EXPECT_EQ(tokenAt(styled, 1)->getStyle(), 1);
    EXPECT_EQ(tokenAt(styled, 1)->getBgColour(), RED);
    EXPECT_FALSE(tokenAt(styled, 2)->getBgColour().isSet());
    // The bounds already lie between tokens, so nothing is cut again. Style 2 joins the 1 that is
    // there and gives 3 instead of replacing it.
    styled.addStyle(2, 3, 2, clrStyle{{}, BLUE, {}});
    EXPECT_EQ(texts(styled), (std::vector<kastr>{u"ab", u"cde", u"fgh"}));
    EXPECT_EQ(tokenAt(styled, 1)->getStyle(), 3);
    EXPECT_EQ(tokenAt(styled, 1)->getBgColour(), RED); // an unset colour leaves it alone
    EXPECT_EQ(tokenAt(styled, 1)->getTextColour(), BLUE);
}

// A length of zero or less leaves style and colours alone. The test compares the joined text and
// not the token list, because such a call may still cut a token at its bound.
TEST(StyledTextLayerTest, ZeroLengthPaintsNothing) {
    auto doc = plainDocument(u"abcdefgh");
    StyledText styled = build(doc, nullptr);
    styled.addStyle(3, 0, 1, clrStyle{RED, RED, RED});
    styled.addStyle(5, -4, 1, clrStyle{RED, RED, RED});
    EXPECT_EQ(styled.getText(), u"abcdefgh");
    for (const auto& token : styled.getTokens()) {
        EXPECT_EQ(token->getStyle(), 0);
        EXPECT_FALSE(token->getBgColour().isSet());
        EXPECT_FALSE(token->getUlColours()[0].isSet());
    }
}

TEST(StyledTextLayerTest, UnderlineLanes) {
    auto doc = plainDocument(u"word");
    StyledText styled = build(doc, nullptr);
    // There are ten lanes, 0 to 9. Each call takes the first free one, and getFreeUlLine answers
    // 10 once all are taken, so the eleventh colour is dropped. The first colour is black, (0, 0,
    // 0), and still counts as set.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(styled.getFreeUlLine(0, 4), std::min(i, 10)) << i;
        styled.addStyle(0, 4, 0, clrStyle{{}, {}, CoreColour(std::uint8_t(i), 0, 0)});
    }
    ASSERT_EQ(styled.getTokens().size(), 1u);
    const auto& lanes = styled.getTokens().front()->getUlColours();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lanes[std::size_t(i)], CoreColour(std::uint8_t(i), 0, 0)) << i;

    // A coding over three tokens, the middle one with lane 0 taken, keeps lane 1 on all three.
    auto three = plainDocument(u"aaa bbb ccc");
    StyledText coded = build(three, nullptr);
    // Takes lane 0 on "bbb " alone. The whole range is then free from lane 1 on, while "aaa " by
    // itself still has lane 0 free. One lane is chosen for a whole range, so an underline does not
    // jump between tokens.
    coded.addStyle(4, 4, 0, clrStyle{{}, {}, RED});
    EXPECT_EQ(coded.getFreeUlLine(0, 11), 1);
    EXPECT_EQ(coded.getFreeUlLine(0, 4), 0);
    coded.addStyle(0, 11, 0, clrStyle{{}, {}, BLUE});
    ASSERT_EQ(texts(coded), (std::vector<kastr>{u"aaa ", u"bbb ", u"ccc"}));
    for (const auto& token : coded.getTokens())
        EXPECT_EQ(token->getUlColours()[1], BLUE) << Converter::kastr2str(token->getText());
    EXPECT_FALSE(tokenAt(coded, 0)->getUlColours()[0].isSet());
    EXPECT_EQ(tokenAt(coded, 1)->getUlColours()[0], RED);

    StyledText empty;
    EXPECT_EQ(empty.getFreeUlLine(0, 5), 0);
}

TEST(StyledTokenTest, AddUlClrLanes) {
    StyledToken token(u"x");
    // A lane past the last one is handed back unchanged, but no colour is stored.
    EXPECT_EQ(token.addUlClr(12, RED), 12);
    EXPECT_FALSE(token.getUlColours()[9].isSet());
    EXPECT_EQ(token.addUlClr(3, RED), 3);
    // -1 asks for the first free lane. Lane 3 is taken, so it is skipped, and the tenth call finds
    // none left and returns -1.
    for (int expected : {0, 1, 2, 4, 5, 6, 7, 8, 9, -1})
        EXPECT_EQ(token.addUlClr(-1, BLUE), expected);
    EXPECT_EQ(token.getUlColours()[3], RED);
}

TEST(StyledTextLayerTest, ALayerBoundInsideASurrogatePairTakesInTheWholeCharacter) {
    // A coding from outside may begin or end between the halves of a character outside the
    // basic plane: the layer must neither leave a half in a token of its own nor miss it.
    const kastr E = u"\U0001F600";
    struct Case {
        const char* name;
        kastr text;
        int start;
        int length;
        // The tokens after the layer, in order; styles holds one entry for each of them.
        std::vector<kastr> tokens;
        std::vector<int> styles;
    };
    // In "a", pair, "b c" the pair takes units 1 and 2. Start 2 with length 2 is moved back to 1
    // and paints the pair and "b"; start 0 with length 2 ends inside the pair and is widened to 3.
    // An empty range at 2 moves its cut to 1 and paints nothing.
    const std::vector<Case> cases{
        {"before the pair", u"a" + E + u"b c", 1, 2, {u"a", E, u"b ", u"c"}, {0, 1, 0, 0}},
        {"start inside, one unit", u"a" + E + u"b c", 2, 1, {u"a", E, u"b ", u"c"}, {0, 1, 0, 0}},
        {"start inside", u"a" + E + u"b c", 2, 2, {u"a", E + u"b", u" ", u"c"}, {0, 1, 0, 0}},
        {"end inside", u"a" + E + u"b c", 0, 2, {u"a" + E, u"b ", u"c"}, {1, 0, 0}},
        {"after the pair", u"a" + E + u"b c", 3, 1, {u"a" + E, u"b", u" ", u"c"}, {0, 1, 0, 0}},
        {"empty inside", u"a" + E + u"b c", 2, 0, {u"a", E + u"b ", u"c"}, {0, 0, 0}},
        {"pair starts a token", u"a " + E + u" b", 3, 3, {u"a ", E + u" ", u"b"}, {0, 1, 1}},
        {"pair at the start", E + u"xy", 1, 2, {E + u"x", u"y"}, {1, 0}},
        {"pair at the start, end after", E + u"xy", 1, 1, {E, u"xy"}, {1, 0}},
        {"pair at the end", u"xy" + E, 0, 3, {u"xy" + E}, {1}},
        {"pair at the end, start inside", u"xy" + E, 3, 1, {u"xy", E}, {0, 1}},
        {"two pairs", E + E, 1, 2, {E + E}, {1}},
    };
    FakeMeasurer measurer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = plainDocument(c.text);
        StyledText source = build(doc, &measurer);
        source.addStyle(c.start, c.length, 1, clrStyle{RED, {}, RED});
        EXPECT_EQ(source.getText(), c.text);
        ASSERT_EQ(texts(source), c.tokens);
        std::vector<int> styles;
        for (const auto& token : source.getTokens()) {
            styles.push_back(token->getStyle());
            EXPECT_EQ(token->getBgColour().isSet(), token->getStyle() == 1);
            EXPECT_EQ(token->getUlColours()[0].isSet(), token->getStyle() == 1);
        }
        EXPECT_EQ(styles, c.styles);
        StyledText shown;
        shown.setContent(source);
        for (const auto& token : shown.getTokens())
            EXPECT_GT(token->getWidth(), 0);
    }
}

// --- measuring -----------------------------------------------------------------------------

TEST(StyledTextMeasureTest, TheSameTextAgainMeasuresNothing) {
    FakeMeasurer measurer;
    auto doc = plainDocument(u"alpha beta gamma, delta");
    StyledText shown;
    shown.setContent(build(doc, &measurer));
    EXPECT_EQ(texts(shown), (std::vector<kastr>{u"alpha ", u"beta ", u"gamma,", u" ", u"delta"}));
    EXPECT_EQ(measurer.extentCalls, 5);
    for (const auto& token : shown.getTokens())
        EXPECT_GT(token->getWidth(), 0);
    measurer.reset();
    shown.setContent(build(doc, &measurer));
    // The rebuilt tokens are new objects, yet setContent finds their equals among the old ones and
    // takes over the widths.
    EXPECT_EQ(measurer.extentCalls, 0);
    for (const auto& token : shown.getTokens())
        EXPECT_EQ(token->getWidth(), 10 * token->getLength());
}

TEST(StyledTextMeasureTest, ATypedCharacterMeasuresOnlyTheChangedTokensAndTheirNeighbours) {
    FakeMeasurer measurer;
    StyledText shown;
    shown.setContent(build(plainDocument(u"alpha beta gamma"), &measurer));
    measurer.reset();
    shown.setContent(build(plainDocument(u"alpha betta gamma"), &measurer));
    // Tokens equal at the front and at the back are matched, which leaves the one in the middle to
    // measure.
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"betta "}));

    // A bold layer inside a word: the part before the change measures its kerning again.
    auto layered = [&](const kastr& content) {
        // The temporary document is gone after this statement, so what follows has to work from
        // the tokens alone.
        StyledText styled = build(plainDocument(content), &measurer);
        styled.addStyle(6, 3, 1, clrStyle{});
        return styled;
    };
    shown.setContent(layered(u"alpha beta gamma"));
    measurer.reset();
    shown.setContent(layered(u"alpha betaa gamma"));
    EXPECT_EQ(texts(shown), (std::vector<kastr>{u"alpha ", u"bet", u"aa ", u"gamma"}));
    // The new "aa " is measured for its own width. "bet" is unchanged, but its kerning depends on
    // what follows in the word, so the joined "betaa " and the following "aa " are measured again
    // for it. "alpha " and "gamma" are taken over.
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"aa ", u"betaa ", u"aa "}));
}

TEST(StyledTextMeasureTest, TheHalvesOfASplitWordAreAsWideAsTheWord) {
    FakeMeasurer measurer;
    auto doc = plainDocument(u"xAVy");
    StyledText whole;
    whole.setContent(build(doc, &measurer));
    ASSERT_EQ(whole.getTokens().size(), 1u);
    // Four units of 10 px, less 3 px because the fake measurer draws A and V closer together.
    EXPECT_EQ(whole.getTokens().front()->getWidth(), 37);

    StyledText split = build(doc, &measurer);
    split.addStyle(2, 0, 0, clrStyle{}); // splits at the bound, paints nothing
    ASSERT_EQ(split.getTokens().size(), 2u);
    for (const auto& token : split.getTokens())
        EXPECT_EQ(token->getWidth(), 0);
    StyledText shown;
    shown.setContent(split);
    // The halves "xA" and "Vy" measure 20 px each, which is 3 more than the whole word. The first
    // half keeps that difference as its kerning, and getDimensionOfTokens takes it off: 20 + 20 -
    // 3 = 37.
    EXPECT_EQ(tokenAt(shown, 0)->getKerning(), 3);
    const auto [width, height] =
        StyledToken::getDimensionOfTokens(shown.getTokens().begin(), shown.getTokens().end(), 0);
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 20);
}

TEST(StyledTextMeasureTest, AnotherZoomMeasurerOrWidthModeMeasuresEverything) {
    FakeMeasurer measurer;
    FakeMeasurer other;
    auto doc = plainDocument(u"one two three");
    StyledText shown;
    shown.setContent(build(doc, &measurer));

    measurer.reset();
    shown.setContent(build(doc, &measurer, false, 2.0));
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"one ", u"two ", u"three"}));
    EXPECT_EQ(tokenAt(shown, 0)->getWidth(), 80);

    measurer.reset();
    shown.setContent(build(doc, &other, false, 2.0));
    // Zoom and text are unchanged here, so it is the other measurer object alone that makes the
    // old widths unusable.
    EXPECT_EQ(measurer.extentCalls, 0);
    EXPECT_EQ(other.extentCalls, 3);

    other.reset();
    shown.setContent(build(doc, &other, true, 2.0));
    // Fixed width needs no text extents: one character width is asked for each token and
    // multiplied, 5 units of 20 px for "three" at zoom 2. Kerning does not apply.
    EXPECT_EQ(other.extentCalls, 0);
    EXPECT_EQ(other.charWidthCalls, 3);
    EXPECT_EQ(tokenAt(shown, 2)->getWidth(), 5 * 20);
    EXPECT_EQ(shown.getTokens().front()->getKerning(), 0);

    // Without a measurer nothing is taken over.
    StyledText unmeasured;
    unmeasured.setContent(build(doc, nullptr));
    EXPECT_TRUE(unmeasured.empty());
}

TEST(StyledTextMeasureTest, ImagesAreSharedOnlyWhenBothColoursAreEqual) {
    FakeMeasurer measurer;
    FakeRenderer renderer;
    auto doc = plainDocument(u"aa bb cc dd");
    StyledText shown;
    shown.setContent(build(doc, &measurer), &renderer);
    EXPECT_EQ(renderer.renders, 4);
    std::vector<std::shared_ptr<TokenImage>> before;
    for (const auto& token : shown.getTokens())
        before.push_back(token->getCache());
    // Makes the image of "dd" unusable, so that token has to be drawn again although its colours
    // stay the same.
    static_cast<FakeImage&>(*before[3]).valid = false;

    StyledText next = build(doc, &measurer);
    next.addStyle(3, 3, 0, clrStyle{RED, {}, {}}); // "bb " background
    next.addStyle(6, 3, 0, clrStyle{{}, RED, {}}); // "cc " text colour
    next.addStyle(0, 3, 0, clrStyle{{}, {}, RED}); // "aa " underline only
    renderer.renders = 0;
    measurer.reset();
    shown.setContent(next, &renderer);
    EXPECT_EQ(measurer.extentCalls, 0);
    // An underline does not affect the token's image, so "aa " shares the old one. "bb " and "cc "
    // each differ in one colour and "dd" lost its image, which makes three renders. None of this
    // calls for measuring.
    EXPECT_EQ(tokenAt(shown, 0)->getCache(), before[0]);
    EXPECT_NE(tokenAt(shown, 1)->getCache(), before[1]);
    EXPECT_NE(tokenAt(shown, 2)->getCache(), before[2]);
    EXPECT_NE(tokenAt(shown, 3)->getCache(), before[3]); // the old one is no longer valid
    EXPECT_EQ(renderer.renders, 3);
}

// --- lines and positions -------------------------------------------------------------------

TEST(StyledTextLinesTest, WordsFillLinesAndAWideWordIsCutAtCharacters) {
    FakeMeasurer measurer;
    StyledText source = build(plainDocument(u"aa bbbbbbbbbb cc"), &measurer);
    source.addStyle(3, 11, 1, clrStyle{}); // the long word in bold: 11 px a unit, 24 high
    StyledText shown;
    shown.setContent(source);

    std::vector<std::pair<kastr, CoreSize>> lines;
    while (shown.hasMoreTokens()) {
        CoreSize size;
        // The limit is 50 px. "aa " takes 30 and the 121 px word does not fit behind it. Cut by
        // itself it gives four units, as 4 * 11 = 44 fits and 55 does not. Its rest "bb " takes
        // 33, and the 20 px of "cc" would make 53, so "cc" gets a line of its own.
        const auto [first, end] = shown.getLineAsIteratorPair(50, size);
        kastr line;
        for (auto it = first; it != end; ++it)
            line += (*it)->getText();
        lines.emplace_back(line, size);
    }
    // The bold word (121 px) is wider than the line: it is cut after four characters (44 px)
    // twice, and its rest keeps the word's blank.
    const std::vector<std::pair<kastr, CoreSize>> expected{
        {u"aa ", {30, 24}}, // the bold word put back counts
        {u"bbbb", {44, 24}}, {u"bbbb", {44, 24}}, {u"bb ", {33, 24}}, {u"cc", {20, 20}},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(shown.getText(), u"aa bbbbbbbbbb cc");
    // The source's tokens are shared and stay whole.
    EXPECT_EQ(source.getTokens().size(), 3u);
}

TEST(StyledTextLinesTest, ATabReachesTheNextTabStop) {
    // Tab stops lie 60 px apart and the last argument is where the tab begins. From 59 it needs 1
    // px, from 60 it runs on to 120, and from 0 it takes the full 60.
    StyledToken::TokenList list{std::make_shared<StyledToken>(u"\t")};
    EXPECT_EQ(StyledToken::getDimensionOfTokens(list.begin(), list.end(), 59).first, 1);
    EXPECT_EQ(StyledToken::getDimensionOfTokens(list.begin(), list.end(), 60).first, 60);
    EXPECT_EQ(StyledToken::getDimensionOfTokens(list.begin(), list.end(), 0).first, 60);
    FakeMeasurer measurer;
    StyledText shown;
    shown.setContent(build(plainDocument(u" \tx"), &measurer));
    ASSERT_EQ(texts(shown), (std::vector<kastr>{u" ", u"\t", u"x"}));
    // A tab's width depends on where it stands in the line, so the token stores -1 and
    // getDimensionOfTokens works the width out.
    EXPECT_EQ(tokenAt(shown, 1)->getWidth(), -1);
    EXPECT_TRUE(tokenAt(shown, 1)->isTab());
    EXPECT_EQ(tokenAt(shown, 1)->getWidthOnLength(measurer, 1, TextFont{}, false), 0);
}

TEST(StyledTextLinesTest, TokenOnCaret) {
    auto doc = plainDocument(u"ab cd");
    const StyledText styled = build(doc, nullptr);
    const struct {
        // "cd" covers 3 and 4. The end of the text, positions past it and -1 all give this last
        // token, with its start 3.
        int pos;
        kastr token;
        int start;
    } cases[] = {
        {0, u"ab ", 0}, {1, u"ab ", 0}, {3, u"cd", 3},  {4, u"cd", 3},
        {5, u"cd", 3},  {9, u"cd", 3},  {-1, u"cd", 3},
    };
    for (const auto& c : cases) {
        int start = -7;
        const auto token = styled.getTokenOnCaret(c.pos, start);
        ASSERT_TRUE(token) << c.pos;
        EXPECT_EQ(token->getText(), c.token) << c.pos;
        EXPECT_EQ(start, c.start) << c.pos;
    }
    // With no token to give, the result is null and start is left as the caller set it, unlike in
    // the cases above.
    int untouched = 77;
    EXPECT_EQ(StyledText().getTokenOnCaret(0, untouched), nullptr);
    EXPECT_EQ(untouched, 77);
}

// A marker token counts as one document unit but as many shown characters as its label: "Anna: "
// is 6, an empty name leaves ": ", and a token without a person shows "?: ". A timestamp token
// without a time shows nothing yet counts 12.
TEST_F(StyledTextBuildTest, CharCountsOfMarkerTokens) {
    auto nameless = std::make_shared<Person>(u"", text, project);
    const struct {
        std::shared_ptr<StyledToken> token;
        int shown;
    } cases[] = {
        {std::make_shared<TimestampToken>(), 12},
        {std::make_shared<TimestampToken>(Timestamp(5000)), 10}, // "#00:00:05#"
        {std::make_shared<PersonToken>(anna), 6},                // "Anna: "
        {std::make_shared<PersonToken>(nameless), 2},            // ": "
        {std::make_shared<PersonToken>(), 3},                    // "?: "
        {std::make_shared<StyledToken>(u"abc "), 4},
    };
    for (const auto& c : cases) {
        StyledToken::TokenList list{c.token};
        int shown = -1;
        EXPECT_EQ(StyledText::getCharCountForTokens(list.begin(), list.end(), shown),
                  c.token->getLength());
        EXPECT_EQ(shown, c.shown) << Converter::kastr2str(c.token->getText());
    }
    StyledToken::TokenList none;
    int shown = -1;
    EXPECT_EQ(StyledText::getCharCountForTokens(none.begin(), none.end(), shown), 0);
    EXPECT_EQ(shown, 0);
    // These casts rely on the order of the table: entries 3 and 4 must remain the person tokens
    // with an empty name and with no person.
    EXPECT_EQ(static_cast<PersonToken&>(*cases[3].token).getDisplayString(), u": ");
    EXPECT_EQ(static_cast<PersonToken&>(*cases[4].token).getDisplayString(), u"?: ");
}

TEST_F(StyledTextBuildTest, InnerLineStartsInFixedWidthCountShownCharacters) {
    // "Anna: " shows six characters for one document character.
    auto doc = std::make_shared<Text>(u"F", project);
    const kastr fixed = P + u"one two three";
    doc->setContent(fixed, Document::computeParaStarts(fixed));
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, Range(0, 14), info), false);
    StyledText styled(doc.get(), Range(0, 14), &measurer, true, 1.0);
    ASSERT_TRUE(styled.getTokens().front()->hasPerson());
    // Shown: "Anna: one " (10) | "two " (4) ... lines of 12 cells: [0,10) [10,19)
    const struct {
        // The position counts document units and the result counts shown characters. With 12
        // cells, "Anna: one " takes 10 and "two " would make 14, so the second line starts at 10.
        // "two " begins at document position 5, hence 5 gives 10 while 4 still gives 0.
        int pos;
        int lineStart;
    } cases[] = {{0, 0}, {2, 0}, {4, 0}, {5, 10}, {8, 10}, {9, 10}, {13, 10}, {30, 10}};
    for (const auto& c : cases) {
        // The lookup moves the cursor through the tokens, so each case has to start from the front
        // again.
        styled.resetCursor();
        EXPECT_EQ(styled.getInnerLineStartForInnerPos(c.pos, 12), c.lineStart) << c.pos;
    }
    styled.resetCursor();
    // Lines of 8 cells: "Anna: " | "one two " | "three": "three" starts at 6 + 8.
    EXPECT_EQ(styled.getInnerLineStartForInnerPos(9, 8), 14);
    // With the cursor at the end there are no tokens left to walk, and the answer is 0.
    styled.setCursor(styled.getTokens().end());
    EXPECT_EQ(styled.getInnerLineStartForInnerPos(3, 8), 0);
}

// --- marker tokens -------------------------------------------------------------------------

TEST_F(StyledTextBuildTest, TimestampTokensOfEqualTimeShareMeasurements) {
    auto make = [&](const kastr& words, int millis) {
        auto doc = std::make_shared<Text>(u"S", project);
        const kastr c = words + TS;
        doc->setContent(c, Document::computeParaStarts(c));
        // The marker comes right after the words, so its position equals their length.
        doc->getTimestampsRef() = {{static_cast<int>(words.size()), Timestamp(millis)}};
        return doc;
    };
    StyledText shown;
    shown.setContent(build(make(u"a ", 4000), &measurer));
    measurer.reset();
    shown.setContent(build(make(u"other words ", 4000), &measurer));
    // The timestamp has moved and its neighbours differ, but it shows the same time, so its width
    // is taken over.
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"other ", u"words "}));

    // Another notation gives another shown text: measured again.
    Timestamp::setFormatPreferenceReader([] { return std::optional<wxString>("HH:MM:SS"); });
    measurer.reset();
    shown.setContent(build(make(u"other words ", 4000), &measurer));
    // The words are matched again. The label has a new text of 8 characters, measured without the
    // number signs, which gives 80 px.
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"00:00:04"}));
    EXPECT_EQ(shown.getTokens().back()->getWidth(), 80);
}

TEST_F(StyledTextBuildTest, RefreshTimestampsReplacesOnlyChangedTokens) {
    StyledText shown;
    shown.setContent(build(text, &measurer));
    std::vector<std::shared_ptr<StyledToken>> stamps;
    for (const auto& token : shown.getTokens())
        if (token->hasTimeStamp())
            stamps.push_back(token);
    ASSERT_EQ(stamps.size(), 2u);
    // Changes the stored time behind the token at 18. With the text's offset of one second the
    // token should now show one hour and one second.
    text->getTimestampsRef()[1].second = Timestamp(3600000);
    measurer.reset();
    shown.refreshTimestamps(text.get(), 0);
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"#01:00:01#"}));
    EXPECT_EQ(static_cast<TimestampToken&>(*stamps[0]).getDisplayString(), u"#00:00:06#");
    // stamps holds the token objects from before the refresh, so this also shows that the token is
    // updated in place.
    EXPECT_EQ(static_cast<TimestampToken&>(*stamps[1]).getDisplayString(), u"#01:00:01#");
    measurer.reset();
    shown.refreshTimestamps(text.get(), 0);
    shown.refreshTimestamps(nullptr, 0);
    EXPECT_EQ(measurer.extentCalls, 0);
}

TEST_F(StyledTextBuildTest, PersonLabelsAreBoldAndInFixedWidthNotBold) {
    StyledText shown;
    shown.setContent(build(text, &measurer));
    const auto label = shown.getTokens().front();
    ASSERT_TRUE(label->hasPerson());
    // The fake measurer gives 11 px a unit and a height of 24 for bold, against 10 and 20 for
    // regular text, so the size tells which font was used.
    EXPECT_EQ(label->getWidth(), 6 * 11); // "Anna: " in bold
    EXPECT_EQ(label->getHeight(), 24);

    StyledText fixed;
    fixed.setContent(build(text, &measurer, true));
    EXPECT_EQ(fixed.getTokens().front()->getWidth(), 6 * 10);
    EXPECT_EQ(fixed.getTokens().front()->getHeight(), 20);

    // Person tokens are never matched: rebuilding measures them again.
    measurer.reset();
    shown.setContent(build(text, &measurer));
    EXPECT_EQ(measurer.measured, (std::vector<kastr>{u"Anna: ", u"Bert: "}));
}

} // namespace
