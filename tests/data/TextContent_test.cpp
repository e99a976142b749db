/*
 * Checks what a text derives from its raw content, where single marker characters stand for
 * speakers and timestamps: plain text, reference lines, tokens, word times and copies of passages.
 * The content alone does not name a speaker or a time. Persons come from meta information ranges
 * and times from a separate list of positions, so edits have to keep those in step with the
 * characters. The fixture sets up one text with two speakers, and later parts cover media records,
 * paragraph lists, code comments and the conversion of line breaks.
 */
#include "data/Text.h"

#include "ModelFixture.h"
#include "common/test_env.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Comment.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentPositionTracker.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/DocumentTokenizer.h"
#include "data/DocumentUtils.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/Paragraph.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/TextPassageCopy.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/TextReplacementMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace {

// Positions: the speaker markers 0 and 10, the paragraph separators 9, 19 and 20, the
// timestamp marker 15; paragraphs start at 0, 10, 20 and 21 (the third is empty).
const kastr CONTENT = u"\uF476Hi there\u2029\uF476Yes \uF475and\u2029\u2029end";

// Keeps a copy of every event, so that a test can look at the number, range and mode of
// notifications after the change has returned.
struct EventLog : DocumentRegistryObserver {
    std::vector<DocumentChangeEvent> events;
    void afterUpdateDocument(const DocumentChangeEvent& e) override { events.push_back(e); }
};

} // namespace

// The tests share one small text and rely on its exact positions. Changing CONTENT, the two ranges
// or the two timestamps shifts the expected values in nearly all of them.
class TextContentTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        text = DocumentRegistry::createText(u"Interview", CONTENT,
                                            Document::computeParaStarts(CONTENT), project);
        DocumentRegistry::insert(text, -1, project, false);
        // The ranges cover the first two paragraphs including marker and separator, 0 to 9 and 10
        // to 19. The empty paragraph and "end" belong to no speaker.
        a = addPerson(u"Anna", Range(0, 10));
        b = addPerson(u"Ben", Range(10, 10));
        // Written straight into the list. Position 15 holds a timestamp marker, position 12 is the
        // letter "e" of "Yes", so the list has one visible and one invisible entry.
        text->getTimestampsRef() = {{12, Timestamp(5000)}, {15, Timestamp(61000)}};
    }
    // The steps depend on each other: the range needs the meta information item, and the item
    // needs the person.
    std::shared_ptr<Person> addPerson(const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
        return person;
    }

    std::shared_ptr<Text> text;
    std::shared_ptr<Person> a, b;
};

TEST_F(TextContentTest, PlainContentWritesSpeakersAndVisibleTimestamps) {
    // The entry at 12 has no marker, so it is not visible and writes nothing.
    EXPECT_EQ(text->getPlainContent(),
              u"Anna: Hi there\u2029Ben: Yes 00:01:01,000and\u2029\u2029end");
    EXPECT_EQ(text->getPlainContent(Range(10, 10)), u"Ben: Yes 00:01:01,000and\u2029");
    EXPECT_EQ(text->getPlainContent(Range(14, 3)), u" 00:01:01,000a");

    // A memo writes speakers it knows and keeps other markers; it has no timestamps.
    auto memo = DocumentRegistry::createMemo(text, u"\uF476see \uF475 here", {0});
    EXPECT_EQ(memo->getPlainContent(), u"\uF476see \uF475 here");
    kastr line = u"\uF476x\uF476";
    // The last argument is the position in the text at which the line is taken to start. The first
    // marker counts as position 19, still in Ben's range, and the second as 21, which no speaker
    // covers, so it stays a marker.
    Document::replacePersonChars(line, *text, 19);
    EXPECT_EQ(line, u"Ben: x\uF476");
}

TEST_F(TextContentTest, ReferenceLinesOfTextsMemosAndCommentMemos) {
    EXPECT_EQ(text->getReferenceString(Range(1, 3)), u"Interview, Paragraph 1");
    // The range runs from 5 to 15 and touches two paragraphs, which gives "1 - 2", whereas a range
    // within one paragraph gives a single number.
    EXPECT_EQ(text->getReferenceString(Range(5, 10)), u"Interview, Paragraph 1 - 2");
    // The empty third paragraph is not counted.
    EXPECT_EQ(text->getReferenceString(Range(21, 2)), u"Interview, Paragraph 3");
    EXPECT_EQ(text->getReferenceString(Range(0, 21)), u"Interview, Paragraph 1 - 2");
    EXPECT_EQ(text->getReferenceString(Range::NULL_RANGE), u"");
    // This index counts from 0, unlike the printed number. Position 20 is the empty paragraph and
    // takes the index of the one before it, 1; "end" gets 2 and is printed as Paragraph 3.
    EXPECT_EQ(text->getNonemptyParagraphByPosition(20), 1);
    EXPECT_EQ(text->getNonemptyParagraphByPosition(22), 2);

    auto comment = PassageRegistry::create(text, Range(11, 3));
    PassageRegistry::insert(comment, false);
    auto commentMemo = DocumentRegistry::createMemo(comment, u"a note", {0});
    comment->insertMemo(commentMemo, -1);
    // The wording depends on how much is selected: all 6 characters of "a note" give "Memo in:", a
    // part gives "from memo in:". The paragraph named is that of the comment's passage, not one in
    // the memo.
    EXPECT_EQ(commentMemo->getReferenceString(Range(0, 6)), u"Memo in: Interview, Paragraph 2");
    EXPECT_EQ(commentMemo->getReferenceString(Range(0, 2)),
              u"from memo in: Interview, Paragraph 2");
    auto impulse = DocumentRegistry::createImpuls(comment, u"an impulse", {0});
    comment->insertMemo(impulse, -1);
    EXPECT_EQ(impulse->getReferenceString(Range(0, 10)), u"AI Impulse in: Interview, Paragraph 2");
    EXPECT_EQ(commentMemo->getPlainContent(), u"a note");

    // For a memo on a text, a code or the AI memo code the line names the owner and no paragraph.
    // A memo without an owner yields an empty line, and so does the null range.
    auto textMemo = DocumentRegistry::createMemo(text, u"about the text", {0});
    EXPECT_EQ(textMemo->getReferenceString(Range(0, 3)), u"Comment on Text: Interview");
    auto code = CodeRegistry::create(project->getRootCode(), u"Motive", -1, false);
    auto codeMemo = DocumentRegistry::createMemo(code, u"about the code", {0});
    EXPECT_EQ(codeMemo->getReferenceString(Range(0, 3)), u"Comment on Code: Motive");
    auto aiMemo = DocumentRegistry::createMemo(project->getAIMemoCode(), u"x", {0});
    EXPECT_EQ(aiMemo->getReferenceString(Range(0, 1)), u"Comment on all AI impulses");
    EXPECT_EQ(textMemo->getReferenceString(Range::NULL_RANGE), u"");
    EXPECT_EQ(DocumentRegistry::createMemo({}, u"x", {0})->getReferenceString(Range(0, 1)), u"");

    // An AI dialog's chat has no title: its lines name the dialog, and follow its new name.
    auto dialog = AIDialogRegistry::create(u"Dialog on motives", project, -1, false);
    // A plain pointer into the dialog's chat, valid only as long as dialog keeps that text alive.
    AIDialogText* chat = dialog->getDialogText().get();
    chat->setContent(u"Question\u2029Answer", Document::computeParaStarts(u"Question\u2029Answer"));
    // "Question" takes 0 to 7 and the separator 8, so position 9 opens the second paragraph.
    EXPECT_EQ(chat->getReferenceString(Range(9, 3)), u"Dialog on motives, Paragraph 2");
    EXPECT_EQ(chat->getReferenceString(Range(0, 12)), u"Dialog on motives, Paragraph 1 - 2");
    dialog->setName(u"Renamed dialog");
    EXPECT_EQ(chat->getReferenceString(Range(0, 3)), u"Renamed dialog, Paragraph 1");
    EXPECT_EQ(chat->getReferenceString(Range::NULL_RANGE), u"");

    // A plain document numbers paragraphs only.
    Document plain;
    // "three" starts at 5, behind two separators. The range up to 8 spans three paragraphs, but
    // the empty one is not counted, hence "1 - 2".
    plain.setContent(std::vector<kastr>{u"one", u"", u"three"});
    EXPECT_EQ(plain.getReferenceString(Range(0, 8)), u"Paragraph 1 - 2");
}

TEST_F(TextContentTest, TimestampQueriesChangesAndEvents) {
    EventLog log;
    const ObserverRegistration logRegistration = DocumentRegistry::enregisterObserver(&log, false);
    // Position 15 now has two entries, and the lookup returns the one in front, 2500 rather than
    // 61000.
    text->insertTimestamp(15, 2500); // before the entry already at 15
    EXPECT_EQ(text->getTimeStampOn(15).getMillis(), 2500);
    // A missing entry is reported as -1 milliseconds. The searches further down use the same value
    // for a missing position.
    EXPECT_EQ(text->getTimeStampOn(14).getMillis(), -1);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].getRange(), Range(15, 1));
    EXPECT_EQ(log.events[0].getMode(), EditMode::CHANGE);
    EXPECT_EQ(log.events[0].getProperty(), DocumentProperty::TIMESTAMPS);

    // Both searches leave out the position they start from: before 15 comes 12, and before 12
    // nothing, though 12 itself has an entry.
    EXPECT_EQ(text->getPrevTimestampFrom(15).first, 12);
    EXPECT_EQ(text->getPrevTimestampFrom(12).first, -1);
    EXPECT_EQ(text->getNextTimestampFrom(12).first, 15);
    EXPECT_EQ(text->getNextTimestampFrom(15).first, -1);
    // Both entries at 15 count as visible since they share the marker there; the one at 12 stays
    // out.
    EXPECT_EQ(text->getVisibleTimestamps().size(), 2u);
    // The range covers 12 to 14. Its end is exclusive, so the entries at 15 are not part of it.
    EXPECT_EQ(text->getTimestampsInRange(Range(12, 3)).size(), 1u);
    EXPECT_TRUE(text->isTimestamp(15));
    EXPECT_TRUE(text->isPersonChar(10));
    EXPECT_TRUE(text->isWhiteSpace(14));
    // Position 24 is just behind the last character; the query answers false there instead of
    // failing.
    EXPECT_FALSE(text->isWhiteSpace(24));

    const auto before = text->getTimestamps();
    text->replaceTimestamps(before); // unchanged: no event
    EXPECT_EQ(log.events.size(), 1u);
    text->removeTimestamp(15);
    text->changeTimestamp(15, Timestamp(7000));
    EXPECT_EQ(text->getTimeStampOn(15).getMillis(), 7000);
    // Entries from position 13 on move by 2, which takes the one at 15 to 17. This is reported
    // with mode MOVE, not as a changed value.
    text->moveTimestamps(13, 2);
    EXPECT_EQ(text->getTimestamps().back().first, 17);
    EXPECT_EQ(log.events.back().getMode(), EditMode::MOVE);
    DocumentRegistry::deregisterObserver(&log);

    text->setTimeOffset(-2000);
    // 1000 - 2000 would be -1000, and a shown time is cut to 0. The null timestamp keeps its -1
    // and is not shifted by the offset, while the way back adds the 2000 again.
    EXPECT_EQ(text->toShownTime(1000), 0);
    EXPECT_EQ(text->toDisplayTimestamp(Timestamp(5000)).getMillis(), 3000);
    EXPECT_EQ(text->toDisplayTimestamp(Timestamp::NULL_TIMESTAMP).getMillis(), -1);
    EXPECT_EQ(text->toMediaTime(3000), 5000);
}

// A list inserted at once lands as its entries inserted one by one after the entries at the
// same position: handed over or copied, into a text with or without entries, in order or not.
TEST(TextTimestamps, BulkInsertionKeepsEveryEntryInPlace) {
    using List = Text::TimestampList;
    // Writes a list as "position:milliseconds " for each entry. The blank follows every entry, the
    // last one too, which is why the expected strings end with one.
    const auto show = [](const List& list) {
        std::string out;
        for (const auto& [pos, stamp] : list)
            out += std::to_string(pos) + ":" + std::to_string(stamp.getMillis()) + " ";
        return out;
    };
    // The result is ordered by position, and entries at the same position keep their order:
    // existing ones first, then the added ones as given. In the second row the two entries at 4
    // come out as 1 and then 3, behind the entry at 1 that was given between them.
    const struct {
        const char* name;
        List existing;
        List added;
        std::string expected;
    } rows[] = {
        {"in order into none",
         {},
         {{1, Timestamp(1)}, {1, Timestamp(2)}, {4, Timestamp(3)}},
         "1:1 1:2 4:3 "},
        {"out of order into none",
         {},
         {{4, Timestamp(1)}, {1, Timestamp(2)}, {4, Timestamp(3)}},
         "1:2 4:1 4:3 "},
        {"after the last, one at its position",
         {{0, Timestamp(0)}, {2, Timestamp(5)}},
         {{2, Timestamp(6)}, {3, Timestamp(7)}},
         "0:0 2:5 2:6 3:7 "},
        {"between the existing",
         {{0, Timestamp(0)}, {5, Timestamp(5)}},
         {{1, Timestamp(1)}, {5, Timestamp(6)}, {7, Timestamp(7)}},
         "0:0 1:1 5:5 5:6 7:7 "},
        {"before the first", {{5, Timestamp(5)}}, {{1, Timestamp(1)}}, "1:1 5:5 "},
        {"nothing", {{5, Timestamp(5)}}, {}, "5:5 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Two texts with the same start, one given a constant list and one a list to move from,
        // because both ways of passing it must lead to the same entries.
        Text copied(u"a", nullptr);
        Text handed(u"b", nullptr);
        copied.getTimestampsRef() = row.existing;
        handed.getTimestampsRef() = row.existing;
        copied.bulkInsertTimestamps(row.added);
        List list = row.added;
        handed.bulkInsertTimestamps(std::move(list));
        EXPECT_EQ(show(copied.getTimestampsRef()), row.expected);
        EXPECT_EQ(show(handed.getTimestampsRef()), row.expected);
    }
}

TEST(TextTimestamps, DisplayTimesKeepNegativeValuesAndAreCutOnlyWhenShown) {
    struct Case {
        int offset;
        long media;
        long display;
        long shown;
    };
    // The media time plus the offset gives the display time, which may be negative, and the shown
    // time is that value cut at 0. With -5000 and 2000 the display time is -3000 and the shown
    // time 0.
    const Case cases[] = {
        {-5000, 2000, -3000, 0}, {-5000, 0, -5000, 0},     {-5000, 9000, 4000, 4000},
        {0, 2000, 2000, 2000},   {5000, 2000, 7000, 7000}, {5000, 0, 5000, 5000},
    };
    auto project = ProjectRegistry::create();
    auto text = std::make_shared<Text>(u"T", project);
    for (const Case& c : cases) {
        text->setTimeOffset(c.offset);
        EXPECT_EQ(text->toDisplayTime(c.media), c.display) << c.offset << " " << c.media;
        EXPECT_EQ(text->toShownTime(c.media), c.shown) << c.offset << " " << c.media;
        // A converted timestamp carries the cut value, so unlike the plain display time it cannot
        // lead back to a media time below the offset.
        EXPECT_EQ(text->toDisplayTimestamp(Timestamp(c.media)).getMillis(), c.shown);
        // Back from the display time gives the stored time, also below the offset.
        EXPECT_EQ(text->toMediaTime(text->toDisplayTime(c.media)), c.media);
    }
    ProjectRegistry::remove(project);
}

TEST(TextTimestamps, ShiftOnInsertAndGoWithRemovedText) {
    // range is the inserted or the removed part, depending on insert. positions lists where the
    // entries must stand afterwards, and removed is the number of entries that went with the text.
    struct Case {
        const char* name;
        bool insert;
        Range range;
        std::vector<int> positions;
        size_t removed;
    };
    // Markers at 1, 3 and 5 of "a<TS>b<TS>c<TS>d".
    const Case cases[] = {
        {"insert before a marker moves it and the later ones", true, {3, 2}, {1, 5, 7}, 0},
        {"insert at the start moves all", true, {0, 1}, {2, 4, 6}, 0},
        {"insert after the last leaves all", true, {6, 3}, {1, 3, 5}, 0},
        {"remove over a marker takes it", false, {2, 2}, {1, 3}, 1},
        {"remove before the markers moves them back", false, {0, 1}, {0, 2, 4}, 0},
        {"remove everything takes all", false, {0, 7}, {}, 3},
        {"remove ending at a marker keeps it", false, {1, 2}, {1, 3}, 1},
    };
    for (const Case& c : cases) {
        Text text(u"t", nullptr);
        const kastr content = u"a\uF475b\uF475c\uF475d";
        text.setContent(content, {0});
        text.getTimestampsRef() = {
            {1, Timestamp(1000)}, {3, Timestamp(2000)}, {5, Timestamp(3000)}};
        size_t removed = 0;
        if (c.insert) {
            // Content and timestamp list are changed by two calls that need the same range. An
            // insertion exactly at a marker pushes it back: two characters at 3 turn the positions
            // 1, 3, 5 into 1, 5, 7.
            text.insertTextWithParStarts(c.range.getStart(), kastr(c.range.getLength(), u'x'), {});
            text.expandTimestamps(c.range);
        } else {
            text.removeContent(c.range);
            // Returns the entries it took out. Removing 1 to 2 takes the marker at 1, while the
            // one at 3, where the range ends, survives and moves to 1.
            removed = text.narrowTimestamps(c.range).size();
        }
        std::vector<int> positions;
        for (const auto& [pos, ts] : text.getTimestamps())
            positions.push_back(pos);
        EXPECT_EQ(positions, c.positions) << c.name;
        EXPECT_EQ(removed, c.removed) << c.name;
        // Every remaining entry still stands on its marker.
        EXPECT_EQ(text.getVisibleTimestamps().size(), positions.size()) << c.name;
    }
}

TEST(TextTimestamps, WordTimesAreInterpolatedBetweenVisibleTimestamps) {
    auto text = std::make_shared<Text>(u"t", nullptr);
    // "<TS>one two <TS>three": stamps at 0 (0 ms) and 9 (9000 ms).
    const kastr content = u"\uF475one two \uF475three";
    text->setContent(content, {0});
    // The stamps lie 9 positions and 9000 ms apart, so a position is worth 1000 ms. "one" at 1
    // gets 1000 and "two" at 5 gets 5000. "three" stands behind the last stamp, has nothing to
    // interpolate towards and keeps 9000.
    text->getTimestampsRef() = {{0, Timestamp(0)}, {9, Timestamp(9000)}};
    const auto words = Text::getWordTimes(text, 0, -1);
    const std::vector<Text::WordTime> expected{
        {1000, Range(1, 3)}, {5000, Range(5, 3)}, {9000, Range(10, 5)}};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(Text::getWordTimes(0, 0, content, text->getTimestamps()), expected);
    EXPECT_EQ(Text::getWordTimes(text, 6, 12).size(), 2u); // "two" cut by the start counts
    // Position 4 is the blank after "one" and gets that word's time rather than an interpolated
    // 4000. A position far behind the text has no time at all.
    EXPECT_EQ(Text::getTimeInMillis(4, text), std::optional<int32_t>(1000));
    EXPECT_EQ(Text::getTimeInMillis(99, text), std::nullopt);
    EXPECT_TRUE(text->isAutomaticTranscript());
    // With no stamps left the text is no longer an automatic transcript, although its words and
    // markers are unchanged.
    text->getTimestampsRef().clear();
    EXPECT_FALSE(text->isAutomaticTranscript());
}

TEST(TextTimestamps, AnAutomaticTranscriptHasFewerThanFiveWordsPerTimestamp) {
    struct Case {
        const char16_t* content;
        int stamps;
        bool automatic;
    };
    // The limit is an average over the text: 9 words on 2 stamps are 4.5 each and pass, 10 words
    // are exactly 5 and do not. Text made only of white space is refused although it has fewer
    // than five words.
    const Case cases[] = {
        {u"a b c d", 1, true},
        {u"a b c d e", 1, false},
        {u"a b c d e f g h i", 2, true},
        {u"a b c d e f g h i j", 2, false},
        {u"a b c d e f g h i j k", 2, false},
        {u" \t\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.content, c.content + std::char_traits<char16_t>::length(c.content)));
        auto text = std::make_shared<Text>(u"t", nullptr);
        // The stamps stand at the front, each at its own sign.
        text->setContent(kastr(static_cast<std::size_t>(c.stamps), TS_CHAR) + c.content, {0});
        Text::TimestampList stamps;
        // Entry i stands at position i, where the i-th leading sign is, so every stamp has its
        // marker.
        for (int i = 0; i < c.stamps; ++i)
            stamps.emplace_back(i, Timestamp(1000 * i));
        text->getTimestampsRef() = stamps;
        EXPECT_EQ(text->isAutomaticTranscript(), c.automatic);
    }
}

TEST_F(TextContentTest, TokensOfATextWithMarkersStylesAndComments) {
    // The style covers "Hi" only and forces a token border in the middle of the first paragraph;
    // the comment on "Yes" does the same in the second.
    text->getStyles().addStyle(Range(1, 2), STYLE_BOLD);
    auto comment = PassageRegistry::create(text, Range(11, 3));
    PassageRegistry::insert(comment, false);
    DocumentTokenizer tokenizer(text, TimestampStyle::ISO, false);
    struct Expected {
        Range range;
        DocumentToken::Kind kind;
        const char16_t* content;
        bool paraStart;
        int style;
        bool comment;
    };
    using K = DocumentToken::Kind;
    // Text is split wherever style, comment or kind changes: "Hi there" becomes a bold token of 2
    // characters and a plain one of 6, and the blank after "Yes" is a token of its own. Markers
    // and separators take one position each, whatever the length of their content. The timestamp
    // entry without a marker leaves no token.
    const Expected expected[] = {
        {{0, 1}, K::SPEAKER, u"Anna: ", true, 0, false},
        {{1, 2}, K::TEXT, u"Hi", false, STYLE_BOLD, false},
        {{3, 6}, K::TEXT, u" there", false, 0, false},
        {{9, 1}, K::PARAGRAPH, u"", false, 0, false},
        {{10, 1}, K::SPEAKER, u"Ben: ", true, 0, false},
        {{11, 3}, K::TEXT, u"Yes", false, 0, true},
        {{14, 1}, K::TEXT, u" ", false, 0, false},
        {{15, 1}, K::TIMESTAMP, u"00:01:01,000", false, 0, false},
        {{16, 3}, K::TEXT, u"and", false, 0, false},
        {{19, 1}, K::PARAGRAPH, u"", false, 0, false},
        {{20, 1}, K::PARAGRAPH, u"", true, 0, false},
        {{21, 3}, K::TEXT, u"end", true, 0, false},
    };
    const auto& tokens = tokenizer.getAllTokens();
    // Asserted before the loop, which uses the same index for both arrays.
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].getRange(), expected[i].range) << i;
        EXPECT_EQ(tokens[i].getKind(), expected[i].kind) << i;
        EXPECT_EQ(tokens[i].getContent(), expected[i].content) << i;
        EXPECT_EQ(tokens[i].isParaStart(), expected[i].paraStart) << i;
        EXPECT_EQ(tokens[i].getStylings(), expected[i].style) << i;
        EXPECT_EQ(tokens[i].hasComment(), expected[i].comment) << i;
    }
    EXPECT_EQ(tokens[5].getComment(), comment);
    EXPECT_FALSE(tokenizer.withWarnings());

    // Cut to a passage: the first and last tokens are relocated and read again.
    const auto cut = tokenizer.getTokens(std::make_shared<DocRange>(text, Range(12, 5)));
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0].getContent(), u"es");
    EXPECT_EQ(cut[3].getRange(), Range(16, 1));
    EXPECT_EQ(cut[3].getContent(), u"a");
    // A range in another document gives no tokens, even though its positions would fit this one.
    auto other = std::make_shared<Document>(project);
    EXPECT_TRUE(tokenizer.getTokens(std::make_shared<DocRange>(other, Range(0, 1))).empty());

    // Without timestamp text the blank before the timestamp goes too; display times add the
    // offset.
    DocumentTokenizer none(text, TimestampStyle::NONE, false);
    for (const auto& t : none.getAllTokens()) {
        EXPECT_NE(t.getRange(), Range(14, 1));
        if (t.getKind() == K::TIMESTAMP) {
            EXPECT_TRUE(t.getContent().empty());
        }
    }
    // The stored 61 seconds become 62, but only because the third argument of the next tokenizer
    // asks for display times.
    text->setTimeOffset(1000);
    DocumentTokenizer shown(text, TimestampStyle::ISO, true);
    EXPECT_EQ(shown.getAllTokens()[7].getContent(), u"00:01:02,000");

    // Inconsistent paragraph starts are reported.
    auto broken = std::make_shared<Document>(project);
    // The content has a second paragraph at 2 that the given list of starts leaves out.
    broken->setContent(u"a\u2029b", {0});
    DocumentTokenizer warned(broken, TimestampStyle::ISO, false);
    EXPECT_TRUE(warned.withWarnings());
}

// The tokens of a passage are those of the whole list that meet its range, the outer ones cut:
// compared for every range over a text (with and without its dropped blanks) and over a document
// whose empty last paragraph gives an empty token at the end.
TEST_F(TextContentTest, PassageTokensAreTheMeetingTokensOfTheWholeList) {
    text->getStyles().addStyle(Range(1, 2), STYLE_BOLD);
    PassageRegistry::insert(PassageRegistry::create(text, Range(11, 3)), false);
    auto memo = std::make_shared<Document>(project);
    // The last paragraph start, 4, equals the length of the content, so this paragraph has no
    // characters at all.
    memo->setContent(u"ab\u2029\u2029", {0, 3, 4});
    const std::pair<std::shared_ptr<Document>, TimestampStyle> documents[] = {
        {text, TimestampStyle::ISO}, {text, TimestampStyle::NONE}, {memo, TimestampStyle::OWN}};
    for (const auto& [document, style] : documents) {
        DocumentTokenizer tokenizer(document, style, false);
        const auto all = tokenizer.getAllTokens();
        const int size = document->getContentLength();
        // The ranges run up to one position behind the end of the content, so empty and
        // overhanging ranges at the end are covered too.
        for (int start = 0; start <= size + 1; ++start)
            for (int length = 0; start + length <= size + 1; ++length) {
                const Range range(start, length);
                std::vector<DocumentToken> expected;
                for (const auto& token : all) {
                    // A token with characters must overlap the range, with exclusive ends, while
                    // an empty token only has to lie in it or on one of its borders. The empty
                    // token at 4 therefore meets the range 2 to 4, but a one-character token at 4
                    // would not. An empty range inside a longer token meets that token.
                    const bool meets =
                        token.getLength() == 0
                            ? token.getStart() >= start && token.getStart() <= range.getEnd()
                            : token.getStart() < range.getEnd() && token.getEnd() > start;
                    if (meets)
                        expected.push_back(DocumentToken::relocate(token, range));
                }
                const auto got = tokenizer.getTokens(std::make_shared<DocRange>(document, range));
                ASSERT_EQ(got.size(), expected.size()) << start << "+" << length;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].getRange(), expected[i].getRange()) << start << "+" << length;
                    EXPECT_EQ(got[i].getContent(), expected[i].getContent())
                        << start << "+" << length;
                    EXPECT_EQ(got[i].isParaStart(), expected[i].isParaStart())
                        << start << "+" << length;
                }
            }
    }
}

// Speaker tokens name the person whose range holds the marker, as the person registry answers:
// ranges that leave markers out, nest, overlap, start on the marker or lie empty on it.
TEST_F(TextContentTest, SpeakerTokensNameThePersonTheRegistryFindsForEachMarker) {
    // Speaker markers at 0, 4, 8, ..., 28.
    kastr content;
    for (int i = 0; i < 8; ++i)
        content += u"\uF476abc";
    // named is the number of the eight markers that lie in at least one range. It is worked out by
    // hand, so the test does not depend on the registry alone.
    struct Layout {
        const char* name;
        std::vector<Range> ranges;
        int named;
    };
    // In the second layout 1 to 6 holds the marker at 4, 8 to 9 the one at 8, and 20 to 31 the
    // three at 20, 24 and 28: five in all. In the layout with empty ranges only those of length 3
    // and 1 contain their marker, since a range of length 0 contains no position.
    const Layout layouts[] = {
        {"one range per marker", {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 4}, {24, 8}}, 8},
        {"markers without a range", {{1, 6}, {8, 2}, {20, 12}}, 5},
        {"a long range with nested ones", {{0, 32}, {4, 2}, {12, 9}, {14, 1}}, 8},
        {"overlapping ranges", {{2, 10}, {6, 10}, {10, 12}, {26, 1}, {27, 5}}, 6},
        {"empty ranges on markers", {{4, 0}, {8, 0}, {8, 3}, {16, 0}, {24, 1}}, 2},
        {"no range at all", {}, 0},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Each layout gets a new text, so the persons and ranges of the previous one cannot answer
        // for its markers.
        auto doc = DocumentRegistry::createText(u"Speakers", content,
                                                Document::computeParaStarts(content), project);
        DocumentRegistry::insert(doc, -1, project, false);
        int n = 0;
        for (const Range& range : layout.ranges) {
            auto person =
                std::make_shared<Person>(u"P" + kastr(1, u'A' + kachar(n++)), doc, project);
            PersonRegistry::insert(person, doc, -1, false);
            auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
            PassageRegistry::insert(PassageRegistry::createMetaInfoRange(doc, range, info), false);
        }
        DocumentTokenizer tokenizer(doc, TimestampStyle::OWN, false);
        int speakers = 0;
        int named = 0;
        for (const auto& token : tokenizer.getAllTokens()) {
            if (token.getKind() != DocumentToken::Kind::SPEAKER)
                continue;
            ++speakers;
            const auto person = PersonRegistry::getPerson(doc.get(), token.getStart());
            named += person ? 1 : 0;
            // A marker that no range covers still gives a speaker token, but one with empty
            // content. This is why all eight are counted as speakers even when none is named.
            EXPECT_EQ(token.getContent(), person ? person->getName() + u": " : kastr())
                << "marker at " << token.getStart();
        }
        EXPECT_EQ(speakers, 8);
        EXPECT_EQ(named, layout.named);
    }
}

TEST_F(TextContentTest, PlainTextExtractionGoesThroughTheTokens) {
    auto doc = std::make_shared<Document>(project);
    // The second paragraph contains a line feed of its own. It is kept, and the separator between
    // paragraphs is written as a line feed too, so the two cannot be told apart in the result.
    doc->setContent(std::vector<kastr>{u"x", u"y\nz"});
    EXPECT_EQ(DocumentUtils::extractPlainText(doc, false), "x\ny\nz");
    const std::string plain = DocumentUtils::extractPlainText(text, false);
    EXPECT_EQ(plain.substr(0, 17), "Anna: Hi there\nBe");
    // The empty paragraph shows up as two line feeds in a row.
    EXPECT_NE(plain.find("and\n\nend"), std::string::npos);
}

TEST_F(TextContentTest, PositionTrackerFollowsInsertsRemovalsAndReplacementMaps) {
    DocumentPositionTracker tracker(text, {0, 5, 12, 20});
    // A position at the place of insertion moves with the text behind it: 5 becomes 7, while 0
    // stays.
    text->insertTextWithParStarts(5, u"XX", {});
    EXPECT_EQ(tracker.getPositions(), (std::vector<int>{0, 7, 14, 22}));
    // Removes 6 to 15. The positions 7 and 14 lie inside and both fall to 6, and 22 moves back by
    // 10 to 12. Positions may therefore coincide, but none is dropped and their indices stay the
    // same.
    text->removeContent(Range(6, 10));
    EXPECT_EQ(tracker.getPositions(), (std::vector<int>{0, 6, 6, 12}));
    // A style change is not a content change.
    text->addStyling(Range(0, 3), STYLE_BOLD);
    EXPECT_EQ(tracker.get(3), 12);
    // A bulk replacement maps every position through its map.
    std::vector<TextReplacementMap::Edit> edits{{Range(0, 1), 3}};
    // The edit replaces one character at the start by three, so every position behind it grows by
    // 2 and 0 stays.
    auto map = std::make_shared<const TextReplacementMap>(std::move(edits));
    // Only the notification is sent and the content stays as it is, which shows that the tracker
    // takes its shift from the event's map.
    DocumentRegistry::updateNotification(DocumentChangeEvent(text.get(), map));
    EXPECT_EQ(tracker.getPositions(), (std::vector<int>{0, 8, 8, 14}));
    // Four positions are tracked, so index 4 is the first invalid one.
    EXPECT_THROW(tracker.get(4), std::out_of_range);
    // Another document's changes do not move the positions.
    auto other = DocumentRegistry::createText(u"other", project);
    DocumentRegistry::insert(other, -1, project, false);
    other->insertTextWithParStarts(0, u"abc", {});
    EXPECT_EQ(tracker.get(1), 8);
}

TEST_F(TextContentTest, PassageCopyIsAReadOnlyTextWithItsSpeakers) {
    {
        // Starting just after Ben's marker, the range is widened over it.
        TextPassageCopy copy(text, Range(11, 8));
        ASSERT_NE(copy.getText(), nullptr);
        // The requested range ended at 19, and that end is kept: widening moves only the start,
        // which makes 8 characters into 9.
        EXPECT_EQ(copy.getSourceRange(), Range(10, 9));
        EXPECT_EQ(copy.getSourceDocument(), text);
        const auto& t = copy.getText();
        EXPECT_EQ(t->getContent(), u"\uF476Yes \uF475and");
        EXPECT_EQ(t->getName(), u"Interview");
        EXPECT_FALSE(t->allowsUserTextEditing());
        EXPECT_FALSE(t->allowsUserPersonEditing());
        EXPECT_EQ(t->getProject()->getProjectType(), ProjectType::TEMP);
        // The copy has its own positions, and Ben's marker stands at 0 there. The person is looked
        // up through the copied text, so speaker and range must have been carried over.
        ASSERT_NE(PersonRegistry::getPerson(t.get(), 0), nullptr);
        EXPECT_EQ(PersonRegistry::getPerson(t.get(), 0)->getName(), u"Ben");
        // The written time shows that the timestamp came along as well and moved with its marker,
        // from 15 in the source to 5 in the copy.
        EXPECT_EQ(t->getPlainContent(), u"Ben: Yes 00:01:01,000and");
        // The source is untouched.
        EXPECT_EQ(text->getContent(), CONTENT);
    }
    // An empty range and a missing source both end without a text, so a caller has to check
    // getText() before using it.
    TextPassageCopy empty(text, Range(3, 0));
    EXPECT_EQ(empty.getText(), nullptr);
    TextPassageCopy none(nullptr, Range(0, 3));
    EXPECT_EQ(none.getText(), nullptr);

    // A memo's copy is titled after the memo's owner.
    auto memo = DocumentRegistry::createMemo(text, u"memo text", {0});
    TextPassageCopy memoCopy(memo, Range(0, 4));
    EXPECT_EQ(memoCopy.getText()->getName(), u"Interview");
    EXPECT_EQ(memoCopy.getText()->getContent(), u"memo");
}

TEST(MediaRecords, EqualityByPathAndFileChecks) {
    katest::TempDir dir;
    const auto file = dir.path() / "clip.mp3";
    // The temporary stream is closed at the end of this statement, so the file is written before
    // it is checked.
    std::ofstream(file) << "x";
    const kastr path = Converter::str2kastr(file.string());
    Media media(path);
    Media other(path);
    // Two records with the same path are equal even when their length and video setting differ.
    other.setMediaLengthMillis(5000);
    other.setVideoEnabled(false);
    EXPECT_EQ(media, other);
    kastr upper = path;
    // Only the ending changes case, and that is enough to make the records differ: paths are
    // compared as written.
    upper.replace(upper.size() - 3, 3, u"MP3");
    EXPECT_NE(media, Media(upper));
    EXPECT_TRUE(media.isOk());
    EXPECT_TRUE(media.isVideoEnabled());
    // An existing path is not sufficient; a directory does not count as usable media.
    EXPECT_FALSE(Media(Converter::str2kastr(dir.path().string())).isOk());
    EXPECT_TRUE(Media().isEmpty());
    EXPECT_FALSE(Media().isOk());

    Text text(u"t", nullptr);
    EXPECT_FALSE(text.hasMedia());
    text.setMediaFile(Converter::str2kastr((dir.path() / "gone.wav").string()));
    EXPECT_TRUE(text.hasMedia()); // the file is not looked at
    // Reaches the text through its media interface. Both ways must give the same path, and the
    // cast back shows that the provider really is the text.
    MediaProvider* provider = &text;
    EXPECT_EQ(provider->getMedia().getMediaPath(), text.getMediaFile());
    EXPECT_NE(dynamic_cast<Text*>(provider), nullptr);
}

TEST_F(TextContentTest, ParagraphListAndCodeComments) {
    const auto paragraphs = DocumentRegistry::buildParagraphList(text);
    ASSERT_EQ(paragraphs.size(), 4u);
    EXPECT_EQ(paragraphs[0]->getRange(), Range(0, 10)); // its separator included
    EXPECT_EQ(paragraphs[2]->getRange(), Range(20, 1));
    EXPECT_EQ(paragraphs[3]->getRange(), Range(21, 3)); // the last runs to the end
    EXPECT_TRUE(DocumentRegistry::buildParagraphList(nullptr).empty());

    auto first = CodeRegistry::create(project->getRootCode(), u"A", -1, false);
    auto second = CodeRegistry::create(project->getRootCode(), u"B", -1, false);
    // Created and inserted in reverse, the memo of B before that of A. The list must follow the
    // order of the codes, so m2 comes first.
    auto m1 = DocumentRegistry::createMemo(second, u"b", {0});
    auto m2 = DocumentRegistry::createMemo(first, u"a", {0});
    second->insertMemo(m1, -1);
    first->insertMemo(m2, -1);
    const auto comments = DocumentRegistry::getAllCodeComments(project);
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0], m2);
    EXPECT_EQ(comments[1], m1);
}

TEST(DocumentUtilsNewlines, EveryKindOfLineBreakBecomesOneParagraph) {
    const kastr p(PAR_SIGN);
    // starts holds the paragraphs after the first, so a text without a break has none and 0 does
    // not appear. Positions refer to the converted text: in "a\r\nb" two characters shrink to one
    // and "b" starts at 2, not 3. Only a carriage return directly followed by a line feed counts
    // as one break; the reverse order gives two paragraphs.
    const struct {
        const char16_t* given;
        kastr expected;
        std::vector<int> starts;
    } cases[] = {
        {u"", u"", {}},
        {u"no break", u"no break", {}},
        {u"a\r\nb", u"a" + p + u"b", {2}},
        {u"a\rb\nc", u"a" + p + u"b" + p + u"c", {2, 4}},
        {u"a\r\r\nb", u"a" + p + p + u"b", {2, 3}},
        {u"a\n\rb", u"a" + p + p + u"b", {2, 3}},
        {u"\r\n", p, {1}},
        {u"a\r", u"a" + p, {2}},
        {u"a\u2029b\nc", u"a" + p + u"b" + p + u"c", {2, 4}},
    };
    for (const auto& c : cases) {
        // A copy, because the conversion rewrites its argument in place and returns only the
        // starts.
        kastr text(c.given);
        const std::vector<int> starts = DocumentUtils::convertNewlineToParaStart(text);
        EXPECT_EQ(text, c.expected) << Converter::kastr2str(c.given);
        EXPECT_EQ(starts, c.starts) << Converter::kastr2str(c.given);
    }
}
