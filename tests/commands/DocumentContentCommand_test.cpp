#include "ContentTestSupport.h"

#include "commands/DocumentCommand.h"
#include "utils/Markers.h"

#include <algorithm>
#include <stdexcept>

using namespace cmdtest;

namespace {

using DocumentContentTest = TextFixture;

TEST_F(DocumentContentTest, LineBreakAddsParagraphStartAndUndoRemovesBoth) {
    const TextState before = state();
    Command::execute(DocumentCommand::createInsertLineBreakCommand(text, 4));
    EXPECT_EQ(text->getContent(), u"0123\u2029456789abcdefghij");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 5}));
    stack()->undo();
    EXPECT_EQ(state(), before);

    Command::execute(DocumentCommand::createWhiteSpaceCommand(text, 4));
    EXPECT_EQ(text->getContent(), u"0123 456789abcdefghij");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0}));
}

TEST_F(DocumentContentTest, RemovingTwoParagraphSeparatorsAndUndo) {
    text = makeText(u"ab\u2029cd\u2029ef\u2029gh");
    const TextState before = state();
    ASSERT_EQ(before.paraStarts, (std::vector<int>{0, 3, 6, 9}));

    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(1, 6)));
    EXPECT_EQ(text->getContent(), u"af\u2029gh");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 3}));
    stack()->undo();
    EXPECT_EQ(state(), before);
    stack()->redo();
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 3}));
}

TEST_F(DocumentContentTest, NegativeStartWithLengthRemovesFromZero) {
    // The Range constructor clips a negative start itself; set one through the setter.
    Range range(0, 3);
    range.setStart(-5);
    auto ownedCommand = DocumentCommand::createDeleteContentCommand(text, range);
    auto* command = ownedCommand.get();
    EXPECT_EQ(command->getRange(), Range(0, 3));
    Command::execute(std::move(ownedCommand));
    EXPECT_EQ(text->getContent(), u"3456789abcdefghij");
}

TEST_F(DocumentContentTest, EmptyInsertChangesNoContent) {
    const TextState before = state();
    Command::execute(DocumentCommand::createInsertTextCommand(text, 3, u"", {}));
    EXPECT_EQ(state(), before);
    stack()->undo();
    EXPECT_EQ(state(), before);
}

// An insert beyond the content or a removal past its end is refused before anything changes:
// the error reaches the caller, the stack's depth and mode are as before, nothing is recorded,
// and the next command is an undo step of its own.
TEST_F(DocumentContentTest, InvalidPositionsAreRefusedWithoutTrace) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Command>()> make;
    };
    const Case cases[] = {
        {"insert beyond end",
         [&] { return DocumentCommand::createInsertTextCommand(text, 21, u"x", {}); }},
        {"insert before start",
         [&] { return DocumentCommand::createInsertTextCommand(text, -1, u"x", {}); }},
        {"remove past end",
         [&] { return DocumentCommand::createDeleteContentCommand(text, Range(18, 3)); }},
        {"remove beyond end",
         [&] { return DocumentCommand::createDeleteContentCommand(text, Range(25, 0)); }},
    };
    text->getTimestampsRef() = {{15, Timestamp(1000)}};
    text->getStyles().addStyle(Range(16, 4), STYLE_BOLD);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextState before = state();
        const std::size_t undoBefore = undoSize();
        const std::size_t executedBefore = stack()->getExecutedList().size();
        EXPECT_THROW(Command::execute(c.make()), std::out_of_range);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(stack()->getDepth(), -1);
        EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
        EXPECT_EQ(undoSize(), undoBefore);
        EXPECT_EQ(stack()->getExecutedList().size(), executedBefore);
    }
    // The stack still works: one insert is one undo step.
    Command::execute(DocumentCommand::createInsertTextCommand(text, 20, u"!", {}));
    EXPECT_EQ(text->getContent(), u"0123456789abcdefghij!");
    stack()->undo();
    EXPECT_EQ(text->getContent(), u"0123456789abcdefghij");
    EXPECT_FALSE(stack()->canUndo());
}

// A removal inside a larger outer command that fails midway leaves no half step either.
TEST_F(DocumentContentTest, InvalidRemovalInsideOuterCommandLeavesNoHalfStep) {
    const TextState before = state();
    std::unique_ptr<PushValue> outer = push(1);
    outer->nested = [&] {
        Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"ab", {}));
        Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(10, 50)));
    };
    EXPECT_THROW(Command::execute(std::move(outer)), std::out_of_range);
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(stack()->canUndo());
    EXPECT_EQ(stack()->getDepth(), -1);
}

} // namespace

namespace {

TEST_F(DocumentContentTest, TabsBecomeBlanksToTheNextStopOneUndoStepEach) {
    struct Case {
        const char16_t* content;
        int lineWidth;
        const char16_t* expected;
        int tabs;
    };
    const Case cases[] = {
        {u"\tab", 62, u"    ab", 1},               // column 0: a full stop
        {u"a\tb", 62, u"a   b", 1},                // column 1: three blanks
        {u"abcd\te", 62, u"abcd    e", 1},         // on a stop: a full width
        {u"ab\t\tc", 62, u"ab      c", 2},         // two tabs
        {u"ab\u2029\tc", 62, u"ab\u2029    c", 1}, // a paragraph starts at column 0
        {u"abcde\tf", 6, u"abcde f", 1},           // the line's end caps the blanks
        {u"abcdef\tg", 6, u"abcdef    g", 1},      // a full line starts again at 0
        {u"no tabs", 62, u"no tabs", 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << index++);
        text = makeText(c.content);
        const TextState before = state();
        EXPECT_EQ(DocumentCommand::convertTabsInSpaces(text, c.lineWidth, 4), c.tabs);
        EXPECT_EQ(text->getContent(), kastr(c.expected));
        // Each undo step brings back exactly one tab.
        auto tabsIn = [this] {
            const kastr& content = text->getContent();
            return static_cast<int>(std::count(content.begin(), content.end(), u'\t'));
        };
        for (int i = 1; i <= c.tabs; ++i) {
            stack()->undo();
            EXPECT_EQ(tabsIn(), i);
        }
        EXPECT_EQ(state(), before) << "undoing every step gives the content back";
    }
    EXPECT_EQ(DocumentCommand::convertTabsInSpaces(text, 0, 4), 0);
    EXPECT_EQ(DocumentCommand::convertTabsInSpaces(nullptr, 62, 4), 0);
}

} // namespace
