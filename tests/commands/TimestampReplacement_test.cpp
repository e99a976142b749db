#include "ContentTestSupport.h"

#include "commands/BulkTimestampReplacementCommand.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/PassageRegistry.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

using namespace cmdtest;

namespace {

using TimestampReplacementStamps = std::vector<std::pair<int, int>>;

class TimestampReplacementTest : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        hook = std::make_unique<ScopedUiHook<UserMessages>>(messages);
    }
    void TearDown() override {
        hook.reset();
        TextFixture::TearDown();
    }

    FakeUserMessages messages;
    std::unique_ptr<ScopedUiHook<UserMessages>> hook;
};

const kastr TS(TS_STRING);

// Written stamps in one format are replaced by markers with the parsed time after one yes; one
// undo gives the written text back.
TEST_F(TimestampReplacementTest, WrittenTimestampsBecomeMarkersAfterYes) {
    text = makeText(u"#00:01:02# Hello there. #00:01:10# More words\u2029#00:02:00# End");
    text->getStyles().addStyle(Range(11, 5), STYLE_BOLD);
    const TextState before = state();

    auto* command = Command::execute(
        DocumentCommand::createFindAndReplaceTimestampsCommand(text, Range::NULL_RANGE));

    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].hintKey, wxString(PREFID_REPLACE_TIMESTAMPS_HINT));
    EXPECT_EQ(messages.asked[0].buttons, MessageButtons::YES_NO);
    ASSERT_EQ(messages.asked[0].lines.size(), 3u);
    EXPECT_EQ(messages.asked[0].lines[1].text, wxString("#HH:MM:SS#"));
    EXPECT_EQ(text->getContent(),
              TS + u" Hello there. " + TS + u" More words\u2029" + TS + u" End");
    EXPECT_EQ(state().timestamps,
              (TimestampReplacementStamps{{0, 62000}, {15, 70000}, {28, 120000}}));
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 28}));
    EXPECT_EQ(text->getStyles().getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(2, 5)}));
    EXPECT_EQ(command->getTimestampFormat(), u"#HH:MM:SS#");

    stack()->undo();
    EXPECT_EQ(state(), before);
    // Redo replaces again without asking.
    stack()->redo();
    EXPECT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(state().timestamps,
              (TimestampReplacementStamps{{0, 62000}, {15, 70000}, {28, 120000}}));
}

TEST_F(TimestampReplacementTest, AnswerNoChangesNothing) {
    text = makeText(u"#00:01:02# Hello #00:01:10# there #00:01:20#");
    const TextState before = state();
    messages.answer = wxID_NO;
    Command::execute(
        DocumentCommand::createFindAndReplaceTimestampsCommand(text, Range::NULL_RANGE));
    EXPECT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(state(), before);
}

// The "do not ask again" memory answers without a question: yes replaces, no never does.
TEST_F(TimestampReplacementTest, SilencedQuestionUsesRememberedAnswer) {
    for (int remembered : {wxID_YES, wxID_NO}) {
        SCOPED_TRACE(remembered);
        text = makeText(u"#00:01:02# Hello #00:01:10# there #00:01:20#");
        // As the message box leaves them after "Do not show again".
        messages.prefs.Add(PREFID_REPLACE_TIMESTAMPS_HINT, true, false);
        messages.prefs.Add(wxString(PREFID_REPLACE_TIMESTAMPS_HINT) + "_ACTION", remembered, false);
        Command::execute(
            DocumentCommand::createFindAndReplaceTimestampsCommand(text, Range::NULL_RANGE));
        EXPECT_TRUE(messages.asked.empty());
        EXPECT_EQ(text->getTimestampsRef().size(), remembered == wxID_YES ? 3u : 0u);
    }
}

// Texts of one import share the answers: one question per format.
TEST_F(TimestampReplacementTest, SharedContextAsksOncePerFormat) {
    auto context = std::make_shared<DocumentCommand::TimestampContext>();
    const kastr contents[] = {u"#00:01:02# a #00:01:05# b #00:01:09#",
                              u"#00:02:02# c #00:02:05# d #00:02:09#",
                              u"(00:01:02) e (00:01:05) f (00:01:09)"};
    for (const kastr& content : contents) {
        auto t = makeText(content);
        auto ownedCommand =
            DocumentCommand::createFindAndReplaceTimestampsCommand(t, Range::NULL_RANGE);
        auto* command = ownedCommand.get();
        command->setTimestampContext(context);
        Command::execute(std::move(ownedCommand));
        EXPECT_EQ(t->getTimestampsRef().size(), 3u);
    }
    EXPECT_EQ(messages.asked.size(), 2u);
    EXPECT_EQ(context->size(), 2u);
}

TEST_F(TimestampReplacementTest, GivenFormatNeitherDetectsNorAsks) {
    text = makeText(u"[01:02] a [01:05] b");
    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE, u"[MM:SS]"));
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_EQ(text->getContent(), TS + u" a " + TS + u" b");
    EXPECT_EQ(state().timestamps, (TimestampReplacementStamps{{0, 62000}, {4, 65000}}));
}

TEST_F(TimestampReplacementTest, NothingFoundOrNotATextChangesNothing) {
    text = makeText(u"no stamps here at all");
    const TextState before = state();
    Command::execute(
        DocumentCommand::createFindAndReplaceTimestampsCommand(text, Range::NULL_RANGE));
    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE, u"#HH:MM:SS#"));
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_EQ(state(), before);
}

// Only the range is searched.
TEST_F(TimestampReplacementTest, SearchStaysInsideRange) {
    text = makeText(u"#00:00:01# a #00:00:02# b #00:00:03#");
    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range(11, 14), u"#HH:MM:SS#"));
    EXPECT_EQ(text->getContent(), u"#00:00:01# a " + TS + u" b #00:00:03#");
    EXPECT_EQ(state().timestamps, (TimestampReplacementStamps{{13, 2000}}));
}

// A stamp written with a line feed makes the bulk replacement refuse; the slower path still
// replaces every stamp, from the last to the first, in one undo step.
TEST_F(TimestampReplacementTest, LineFeedFallsBackToOneReplacementPerStamp) {
    text = makeText(u"x 01\n02 y 03\n04 z");
    const TextState before = state();
    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE, u"MM\nSS"));
    EXPECT_EQ(text->getContent(), u"x " + TS + u" y " + TS + u" z");
    EXPECT_EQ(state().timestamps,
              (TimestampReplacementStamps{{2, Timestamp::stringToMillis(u"01\n02")},
                                          {6, Timestamp::stringToMillis(u"03\n04")}}));
    stack()->undo();
    EXPECT_EQ(state(), before);
}

// A stamp written across a paragraph break or a speaker marker is left alone: replacing it
// would join paragraphs or delete a speaker change. The other stamps are replaced.
TEST_F(TimestampReplacementTest, StampsAcrossStructureAreSkipped) {
    const kastr P(PERSON_STRING);
    text = makeText(u"a 01\u202902 b 03" + P + u"04 c 05-06 d");
    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE, u"MM\u2029SS"));
    Command::execute(DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE,
                                                                     u"MM" + P + u"SS"));
    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE, u"MM-SS"));
    EXPECT_EQ(text->getContent(), u"a 01\u202902 b 03" + P + u"04 c " + TS + u" d");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 5}));
    EXPECT_EQ(state().timestamps, (TimestampReplacementStamps{{18, 306000}}));
}

TEST_F(TimestampReplacementTest, BulkCommandMovesTimestampsAndRefusesBadLists) {
    text = makeText(u"ab #00:00:05# cd" + TS + u"ef #00:00:09#");
    text->getTimestampsRef() = {{5, Timestamp(1)}, {16, Timestamp(7000)}};
    const TextState before = state();

    EXPECT_EQ(BulkTimestampReplacementCommand::create(text, {}), nullptr);
    EXPECT_EQ(
        BulkTimestampReplacementCommand::create(text, {{Range(3, 10), 5000}, {Range(5, 2), 1}}),
        nullptr); // overlapping
    EXPECT_EQ(BulkTimestampReplacementCommand::create(text, {{Range(25, 10), 1}}), nullptr);

    auto ownedBulk = BulkTimestampReplacementCommand::create(
        text, {{Range(3, 10), 5000}, {Range(20, 10), 9000}});
    auto* bulk = ownedBulk.get();
    ASSERT_NE(bulk, nullptr);
    Command::execute(std::move(ownedBulk));
    EXPECT_EQ(text->getContent(), u"ab " + TS + u" cd" + TS + u"ef " + TS);
    // The old entry inside a replaced stretch is dropped; the one after it keeps its time.
    EXPECT_EQ(state().timestamps, (TimestampReplacementStamps{{3, 5000}, {7, 7000}, {11, 9000}}));
    stack()->undo();
    EXPECT_EQ(state(), before);
}

} // namespace

namespace {

class BulkWithPassagesTest : public TimestampReplacementTest {
protected:
    /// A coding with a code of its own (codings of one code would merge).
    std::shared_ptr<Coding> coding(int start, int end) {
        auto code = std::make_shared<Code>(u"X", project);
        CodeRegistry::insert(code);
        auto made = PassageRegistry::create(text, Range(start, end - start), code);
        PassageRegistry::insert(made, false);
        return made;
    }
};

// "ab " stamp " cd " stamp " ef " stamp " gh": a comment over all three stamps spans the three
// markers afterwards; a coding ending exactly at a stamp's start leaves the marker outside; a
// style range ending there takes the marker in. One undo restores all of it. (Two codings that
// overlap, of any codes, would make the bulk command refuse.)
TEST_F(BulkWithPassagesTest, PassagesAndStylesFollowTheReplacement) {
    text = makeText(u"ab #00:00:01# cd #00:00:02# ef #00:00:03# gh");
    auto spanning = PassageRegistry::create(text, Range(1, 41));
    PassageRegistry::insert(spanning, false);
    auto before = coding(14, 17);
    text->getStyles().addStyle(Range(14, 3), STYLE_ITALIC);
    const TextState textBefore = state();

    Command::execute(
        DocumentCommand::createReplaceTimestampsCommand(text, Range::NULL_RANGE, u"#HH:MM:SS#"));
    EXPECT_EQ(text->getContent(), u"ab " + TS + u" cd " + TS + u" ef " + TS + u" gh");
    EXPECT_EQ(spanning->getRange(), Range(1, 14));
    EXPECT_EQ(before->getRange(), Range(5, 3));
    EXPECT_EQ(text->getStyles().getStyleRanges(STYLE_ITALIC), (std::vector<Range>{Range(5, 4)}));

    stack()->undo();
    EXPECT_EQ(state(), textBefore);
    EXPECT_EQ(spanning->getRange(), Range(1, 41));
    EXPECT_EQ(before->getRange(), Range(14, 3));
}

// A coding that covers nothing but a written stamp would shrink to nothing: the bulk command
// refuses and the replacement takes the slower path.
TEST_F(BulkWithPassagesTest, CodingOfOnlyAStampMakesBulkRefuse) {
    text = makeText(u"ab #00:00:01# cd");
    coding(3, 13);
    EXPECT_EQ(BulkTimestampReplacementCommand::create(text, {{Range(3, 10), 1000}}), nullptr);
}

} // namespace
