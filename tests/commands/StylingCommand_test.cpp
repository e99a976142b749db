/*
 * Runs styling and content commands on the fixture's text and compares the resulting style list
 * with the expected one. The first group is table-driven: a case gives the styles before, a
 * factory for the command and the styles after, and one test body executes, undoes and redoes it.
 * The second group inserts or deletes characters and checks that the style ranges follow the
 * content. Starting styles are assigned before the state snapshot is taken, because undo is
 * compared with that snapshot.
 */
#include "ContentTestSupport.h"

#include "commands/DocumentCommand.h"
#include "commands/StylingCommand.h"

#include <functional>
#include <ostream>

using namespace cmdtest;

namespace {

// One flag over a half-open span: end is the first position not covered. Range takes a length
// instead, so a run from 2 to 6 becomes Range(2, 4).
struct StyleRun {
    int flag;
    int start;
    int end;
};

StyleList stylesOf(std::initializer_list<StyleRun> runs) {
    StyleList list;
    for (const StyleRun& run : runs)
        list.addStyle(Range(run.start, run.end - run.start), run.flag);
    return list;
}

struct StylingCase {
    const char* name;
    std::vector<StyleRun> before;
    // Called inside the test body, because the command needs the fixture's text, which by then
    // already carries the before styles.
    std::function<std::unique_ptr<Command>(const std::shared_ptr<Document>&)> make;
    std::vector<StyleRun> after;
};

// Test output names the case instead of dumping its bytes (which hold addresses).
void PrintTo(const StylingCase& c, std::ostream* out) {
    *out << c.name;
}

class StylingCommandTest : public TextFixture, public ::testing::WithParamInterface<StylingCase> {};

TEST_P(StylingCommandTest, ChangesStylesAndUndoRestoresThemExactly) {
    const StylingCase& c = GetParam();
    StyleList initial;
    for (const StyleRun& run : c.before)
        initial.addStyle(Range(run.start, run.end - run.start), run.flag);
    // Set directly on the text and not by a command, so the first undo below reverts the command
    // under test.
    text->getStyles() = initial;
    const TextState before = state();

    Command::execute(c.make(text));
    StyleList expected;
    for (const StyleRun& run : c.after)
        expected.addStyle(Range(run.start, run.end - run.start), run.flag);
    EXPECT_EQ(text->getStyles(), expected);
    const TextState after = state();

    stack()->undo();
    EXPECT_EQ(state(), before);
    stack()->redo();
    EXPECT_EQ(state(), after);
    // Undoing again after the redo shows that a redone command can still be reverted.
    stack()->undo();
    EXPECT_EQ(state(), before);
}

// Runs give start and end, Range gives start and length. Range(4, 6) covers 4 to 10, bold only up
// to 6, so the insert fills the rest; Range(3, 4) is bold throughout, so the same command removes
// it. The add command never toggles: 3 to 13 bridges the gap between 10 and 12.
const StylingCase kStylingCases[] = {
    {"InsertOnPartlyBold",
     {{STYLE_BOLD, 2, 6}},
     [](auto d) { return StylingCommand::createInsertCommand(d, Range(4, 6), STYLE_BOLD); },
     {{STYLE_BOLD, 2, 10}}},
    {"InsertInsideBoldTogglesOff",
     {{STYLE_BOLD, 0, 10}},
     [](auto d) { return StylingCommand::createInsertCommand(d, Range(3, 4), STYLE_BOLD); },
     {{STYLE_BOLD, 0, 3}, {STYLE_BOLD, 7, 10}}},
    {"AddOnStyledKeepsAndMerges",
     {{STYLE_BOLD, 0, 10}, {STYLE_BOLD, 12, 14}},
     [](auto d) { return StylingCommand::createAddCommand(d, Range(3, 10), STYLE_BOLD); },
     {{STYLE_BOLD, 0, 14}}},
    {"DeleteItalicFromMixed",
     {{STYLE_ITALIC, 0, 8}, {STYLE_BOLD, 2, 12}, {STYLE_ITALIC, 10, 15}},
     [](auto d) { return StylingCommand::createDeleteCommand(d, Range(4, 8), STYLE_ITALIC); },
     {{STYLE_ITALIC, 0, 4}, {STYLE_BOLD, 2, 12}, {STYLE_ITALIC, 12, 15}}},
    // Inside the range exactly the list's stylings (clipped to it); outside nothing changes,
    // and a range that ends at a kept one joins it.
    {"ReplaceInsideKeepsOutside",
     {{STYLE_BOLD, 0, 10}, {STYLE_ITALIC, 12, 15}},
     [](auto d) {
         // The range covers 4 to 8, so the bold run 7 to 9 is cut to 7 to 8 and then joins the
         // kept bold from 8 to 10.
         return StylingCommand::createReplaceCommand(
             d, Range(4, 4), stylesOf({{STYLE_ITALIC, 5, 6}, {STYLE_BOLD, 7, 9}}));
     },
     {{STYLE_BOLD, 0, 4}, {STYLE_ITALIC, 5, 6}, {STYLE_BOLD, 7, 10}, {STYLE_ITALIC, 12, 15}}},
    {"ReplaceWithNothingClearsTheRange",
     {{STYLE_BOLD, 0, 10}},
     [](auto d) { return StylingCommand::createReplaceCommand(d, Range(2, 3), StyleList()); },
     {{STYLE_BOLD, 0, 2}, {STYLE_BOLD, 5, 10}}},
    {"ReplaceOnPlainText",
     {},
     [](auto d) {
         // Bold is cut at the range's end, 10, and overlaps italic from 3 to 4: different flags
         // may share positions.
         return StylingCommand::createReplaceCommand(
             d, Range(0, 10), stylesOf({{STYLE_ITALIC, 2, 4}, {STYLE_BOLD, 3, 12}}));
     },
     {{STYLE_ITALIC, 2, 4}, {STYLE_BOLD, 3, 10}}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Explicit, StylingCommandTest, ::testing::ValuesIn(kStylingCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ContentStylingTest = TextFixture;

// The content commands run the nested styling commands; a styled insert widens the bold range
// over the new character, a plain one keeps it out, and one undo leaves everything as before.
TEST_F(ContentStylingTest, TypingInsideBoldWidensOnlyForStyledInsert) {
    struct Case {
        bool plain;
        StyleList expected;
    };
    const Case cases[] = {
        {false, stylesOf({{STYLE_BOLD, 2, 9}, {STYLE_UNDERLINE, 11, 13}})},
        {true, stylesOf({{STYLE_BOLD, 2, 5}, {STYLE_BOLD, 6, 9}, {STYLE_UNDERLINE, 11, 13}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain ? "plain" : "styled");
        text->getStyles() = stylesOf({{STYLE_BOLD, 2, 8}, {STYLE_UNDERLINE, 10, 12}});
        // The entry at 5 sits exactly at the insert position and is expected at 6, behind the new
        // character.
        text->getTimestampsRef() = {
            {1, Timestamp(1000)}, {5, Timestamp(2000)}, {15, Timestamp(3000)}};
        const TextState before = state();
        const std::size_t undoBefore = undoSize();

        Command::execute(c.plain ? DocumentCommand::createInsertPlainTextCommand(text, 5, u"X", {})
                                 : DocumentCommand::createInsertTextCommand(text, 5, u"X", {}));
        EXPECT_EQ(text->getContent(), u"01234X56789abcdefghij");
        EXPECT_EQ(text->getStyles(), c.expected);
        EXPECT_EQ(state().timestamps,
                  (std::vector<std::pair<int, int>>{{1, 1000}, {6, 2000}, {16, 3000}}));

        stack()->undo();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(undoSize(), undoBefore);
    }
}

// Removing text over styled ranges: the removed stylings go, later ones move back and touching
// ones join; undo brings the stylings inside the removed text back with it.
TEST_F(ContentStylingTest, RemovalNarrowsAndUndoRestoresStylingsOfRemovedText) {
    text->getStyles() = stylesOf(
        {{STYLE_BOLD, 1, 4}, {STYLE_ITALIC, 5, 7}, {STYLE_BOLD, 8, 12}, {STYLE_EMPHASIS, 15, 18}});
    const TextState before = state();

    // Removes 4 to 8: italic 5 to 7 vanishes, bold 8 to 12 moves to 4 to 8 and joins bold 1 to 4.
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(4, 4)));
    EXPECT_EQ(text->getContent(), u"012389abcdefghij");
    EXPECT_EQ(text->getStyles(), stylesOf({{STYLE_BOLD, 1, 8}, {STYLE_EMPHASIS, 11, 14}}));

    stack()->undo();
    EXPECT_EQ(state(), before);
    stack()->redo();
    EXPECT_EQ(text->getStyles(), stylesOf({{STYLE_BOLD, 1, 8}, {STYLE_EMPHASIS, 11, 14}}));
}

} // namespace
