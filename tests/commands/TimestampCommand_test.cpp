#include "ContentTestSupport.h"

#include "commands/DocumentCommand.h"
#include "commands/TimestampCommand.h"
#include "utils/Markers.h"

using namespace cmdtest;

namespace {

using Stamps = std::vector<std::pair<int, int>>;

class TimestampCommandTest : public TextFixture {
protected:
    void setStamps(const Stamps& stamps) {
        text->getTimestampsRef().clear();
        for (const auto& [pos, ms] : stamps)
            text->getTimestampsRef().emplace_back(pos, Timestamp(ms));
    }
    Stamps stamps() const { return state().timestamps; }
};

// A new timestamp puts the marker into the content and the entry into the list; later entries
// move with the inserted marker; one undo removes both.
TEST_F(TimestampCommandTest, NewTimestampInsertsMarkerAndShiftsLaterOnes) {
    setStamps({{2, 100}, {5, 200}, {9, 300}});
    const TextState before = state();

    Command::execute(TimestampCommand::createNewTimestampCommand(text, 5, Timestamp(62000)));
    EXPECT_EQ(text->getContent()[5], TS_CHAR);
    EXPECT_EQ(text->getContentLength(), 21);
    EXPECT_EQ(stamps(), (Stamps{{2, 100}, {5, 62000}, {6, 200}, {10, 300}}));

    stack()->undo();
    EXPECT_EQ(state(), before);
    stack()->redo();
    EXPECT_EQ(stamps(), (Stamps{{2, 100}, {5, 62000}, {6, 200}, {10, 300}}));
}

// Removing content over two timestamps deletes both entries and shifts later ones back; undo
// puts both back at their old positions with their old values.
TEST_F(TimestampCommandTest, RemovalOverTwoTimestampsAndUndo) {
    setStamps({{1, 100}, {4, 200}, {6, 300}, {8, 400}, {12, 500}});
    const TextState before = state();

    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(4, 4)));
    EXPECT_EQ(stamps(), (Stamps{{1, 100}, {4, 400}, {8, 500}}));

    stack()->undo();
    EXPECT_EQ(state(), before);
    stack()->redo();
    EXPECT_EQ(stamps(), (Stamps{{1, 100}, {4, 400}, {8, 500}}));
    stack()->undo();
    EXPECT_EQ(state(), before);
}

TEST_F(TimestampCommandTest, ChangeInsertAndDeleteWithUndo) {
    setStamps({{3, 100}, {7, 200}});
    const TextState before = state();

    Command::execute(TimestampCommand::createModifyTimestampCommand(text, 7, Timestamp(999)));
    EXPECT_EQ(stamps(), (Stamps{{3, 100}, {7, 999}}));
    Command::execute(TimestampCommand::createDeleteTimestampCommand(text, 3));
    EXPECT_EQ(stamps(), (Stamps{{7, 999}}));
    Command::execute(TimestampCommand::createInsertTimestampCommand(text, 5, Timestamp(50)));
    EXPECT_EQ(stamps(), (Stamps{{5, 50}, {7, 999}}));
    EXPECT_EQ(text->getContent(), u"0123456789abcdefghij"); // markers are not touched

    stack()->undo();
    stack()->undo();
    EXPECT_EQ(stamps(), (Stamps{{3, 100}, {7, 999}}));
    stack()->undo();
    EXPECT_EQ(state(), before);
    // A change where there is no timestamp changes nothing.
    Command::execute(TimestampCommand::createModifyTimestampCommand(text, 4, Timestamp(1)));
    EXPECT_EQ(state(), before);
}

TEST_F(TimestampCommandTest, CalculatedTime) {
    struct Case {
        const char* name;
        kastr content;
        Stamps stamps;
        int position;
        int expected;
    };
    const kastr ts(TS_STRING);
    const Case cases[] = {
        // A timestamp with a time at the position gives that time.
        {"existing", u"ab" + ts + u"cd", {{2, 4000}}, 2, 4000},
        // No earlier timestamp and only blanks before the position: unset.
        {"blanks only", u"    word", {}, 3, -1},
        // A visible earlier timestamp: its time text is a word, so the interpolated time
        // counts (words after the last timestamp take its time).
        {"after visible", ts + u"one two three", {{0, 7000}}, 8, 7000},
        // Between two visible timestamps the position's word gets an interpolated time.
        {"between", ts + u"aaaa bbbb cccc dddd" + ts, {{0, 0}, {20, 20000}}, 12, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text = makeText(c.content);
        setStamps(c.stamps);
        const int time = TimestampCommand::calculateTime(text, c.position);
        if (c.expected == -2) {
            EXPECT_GT(time, 0);
            EXPECT_LT(time, 20000);
            EXPECT_EQ(time, *Text::getTimeInMillis(c.position, text));
        } else {
            EXPECT_EQ(time, c.expected);
        }
    }
}

TEST_F(TimestampCommandTest, NewCalculatedTimestampTakesComputedTime) {
    text = makeText(kastr(TS_STRING) + u"one two three");
    setStamps({{0, 7000}});
    Command::execute(TimestampCommand::createNewCalculatedTimestampCommand(text, 9));
    EXPECT_EQ(stamps(), (Stamps{{0, 7000}, {9, 7000}}));
    EXPECT_EQ(text->getContent()[9], TS_CHAR);
}

TEST_F(TimestampCommandTest, MergeUnique) {
    setStamps({{2, 100}, {6, 200}});
    const TextState before = state();

    EXPECT_EQ(TimestampCommand::createMergeUniqueCommand(
                  text, {{2, Timestamp(100)}, {6, Timestamp(200)}}),
              nullptr);

    Command::execute(TimestampCommand::createMergeUniqueCommand(text, {{4, Timestamp(150)}}));
    EXPECT_EQ(stamps(), (Stamps{{2, 100}, {4, 150}, {6, 200}}));
    stack()->undo();
    EXPECT_EQ(state(), before);

    // A given entry replaces the existing one at its position; the first of two given wins.
    Command::execute(TimestampCommand::createMergeUniqueCommand(
        text, {{6, Timestamp(900)}, {6, Timestamp(901)}}));
    EXPECT_EQ(stamps(), (Stamps{{2, 100}, {6, 900}}));
    stack()->undo();
    EXPECT_EQ(state(), before);
}

} // namespace
