#include "ContentTestSupport.h"

#include "commands/DocumentCommand.h"
#include "commands/StylingCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "utils/Markers.h"

#include <functional>

using namespace cmdtest;

namespace {

/// A registered passage as a test sees it: its object, its id and its range.
struct TypingPassagesSeen {
    const Passage* passage;
    int id;
    int start;
    int end;
    bool operator==(const TypingPassagesSeen&) const = default;
};

class TypingPassagesTest : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        code = std::make_shared<Code>(u"X", project);
        CodeRegistry::insert(code);
        other = std::make_shared<Code>(u"Y", project);
        CodeRegistry::insert(other);
    }

    std::shared_ptr<Coding> coding(int start, int end, const std::shared_ptr<Code>& c) {
        auto made = PassageRegistry::create(text, Range(start, end - start), c);
        PassageRegistry::insert(made, false);
        return made;
    }
    std::shared_ptr<MetaInfoRange> personRange(const std::shared_ptr<Person>& person, int start,
                                               int end) {
        auto meta = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        auto made = PassageRegistry::createMetaInfoRange(text, Range(start, end - start), meta);
        PassageRegistry::insert(made, false);
        return made;
    }
    std::shared_ptr<Person> person(const kastr& name) {
        auto made = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(made, text, -1, false);
        return made;
    }
    std::vector<TypingPassagesSeen> passages() const {
        std::vector<TypingPassagesSeen> out;
        for (const auto& p : PassageRegistry::getPassages(text.get()))
            out.push_back({p.get(), p->getId(), p->getStart(), p->getEnd()});
        return out;
    }
    std::vector<std::pair<int, int>> rangesOf(const std::shared_ptr<Code>& c) const {
        std::vector<std::pair<int, int>> out;
        for (const auto& p : PassageRegistry::getCodings(text.get(), c.get()))
            out.emplace_back(p->getStart(), p->getEnd());
        return out;
    }

    std::shared_ptr<Code> code;
    std::shared_ptr<Code> other;
};

using Spans = std::vector<std::pair<int, int>>;

// Codings of X at [0,10) and [11,20), one character typed at 5: the first grows, the second
// only moves; they never swallow each other.
TEST_F(TypingPassagesTest, GrowingCodingDoesNotSwallowTheNextOne) {
    coding(0, 10, code);
    coding(11, 20, code);
    const auto before = passages();
    const TextState textBefore = state();

    Command::execute(DocumentCommand::createInsertTextCommand(text, 5, u"x", {}));
    EXPECT_EQ(rangesOf(code), (Spans{{0, 11}, {12, 21}}));

    stack()->undo();
    EXPECT_EQ(passages(), before);
    EXPECT_EQ(state(), textBefore);
    stack()->redo();
    EXPECT_EQ(rangesOf(code), (Spans{{0, 11}, {12, 21}}));
}

// One character typed inside a bold range that carries a coding, before a comment and a
// timestamp: one undo puts back content, styles, passages (the same objects and ids) and
// timestamps exactly.
TEST_F(TypingPassagesTest, OneUndoRestoresEverything) {
    coding(2, 12, code);
    coding(8, 14, other);
    auto comment = PassageRegistry::create(text, Range(15, 3));
    PassageRegistry::insert(comment, false);
    text->getStyles().addStyle(Range(3, 6), STYLE_BOLD);
    text->getTimestampsRef() = {{4, Timestamp(100)}, {16, Timestamp(200)}};
    const auto before = passages();
    const TextState textBefore = state();

    Command::execute(DocumentCommand::createInsertTextCommand(text, 6, u"ab", {}));
    EXPECT_EQ(rangesOf(code), (Spans{{2, 14}}));
    EXPECT_EQ(rangesOf(other), (Spans{{10, 16}}));
    EXPECT_EQ(comment->getRange(), Range(17, 3));
    EXPECT_EQ(text->getStyles().getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(3, 8)}));

    stack()->undo();
    EXPECT_EQ(passages(), before);
    EXPECT_EQ(state(), textBefore);
}

// Deleting exactly the gap between two codings of one code merges them into a new coding;
// undo brings back both with their old ids.
TEST_F(TypingPassagesTest, DeletingGapMergesCodingsAndUndoRestoresThem) {
    auto first = coding(2, 6, code);
    auto second = coding(9, 14, code);
    const auto before = passages();

    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(6, 3)));
    const auto merged = PassageRegistry::getCodings(text.get(), code.get());
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->getRange(), Range(2, 9));
    EXPECT_NE(merged[0]->getId(), first->getId());
    EXPECT_NE(merged[0]->getId(), second->getId());

    stack()->undo();
    EXPECT_EQ(passages(), before);
}

// Two ranges of one person in consecutive paragraphs stay apart after typing inside the first.
TEST_F(TypingPassagesTest, PersonRangesOfConsecutiveParagraphsStayApart) {
    const kastr P(PERSON_STRING);
    text = makeText(P + u"first\u2029" + P + u"second");
    auto anna = person(u"Anna");
    auto a1 = personRange(anna, 0, 7);
    auto a2 = personRange(anna, 7, 14);
    const auto before = passages();

    Command::execute(DocumentCommand::createInsertTextCommand(text, 3, u"z", {}));
    EXPECT_EQ(a1->getRange(), Range(0, 8));
    EXPECT_EQ(a2->getRange(), Range(8, 7));
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(a1.get()));
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(a2.get()));
    stack()->undo();
    EXPECT_EQ(passages(), before);
}

// Typing joined into one undo step, one character per insertion as the editor commits at a
// normal pace, each insertion in the first one's undo group: the step keeps one insertion and
// one set of inverses whatever the number of characters, and undo and redo give back exactly
// the states before and after, with the same passage objects.
class TypingJoinTest : public TypingPassagesTest {
protected:
    void SetUp() override {
        TypingPassagesTest::SetUp();
        coding(2, 12, code);
        coding(8, 14, other);
        auto comment = PassageRegistry::create(text, Range(15, 3));
        PassageRegistry::insert(comment, false);
        personRange(person(u"Anna"), 0, 20);
        text->getStyles().addStyle(Range(3, 6), STYLE_BOLD);
        text->getTimestampsRef() = {{4, Timestamp(100)}, {16, Timestamp(200)}};
        stack()->cleanUp();
    }
    /// One insertion at the position in the group (SOLITARY: a group of its own); returns the
    /// insertion's group.
    int insert(int position, const kastr& typed, int group, std::vector<int> starts = {}) {
        EmptyCommand anchor(project);
        anchor.setGroupId(group);
        auto command = DocumentCommand::createInsertTextCommand(text, position, typed, starts);
        anchor.bundleWith(command.get());
        Command::execute(std::move(command));
        return anchor.getGroupId();
    }
};

TEST_F(TypingJoinTest, OneStepHoldsTheTypingAndGivesBackExactlyBeforeAndAfter) {
    struct Case {
        const char* name;
        int position;
    };
    const Case cases[] = {
        {"inside codings, a bold range and a person range", 6},
        {"at a coding's end, inside another", 12},
        {"at the start, everything behind", 0},
        {"at the end, where the person range grows", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = passages();
        const TextState textBefore = state();
        const std::size_t undoBefore = undoSize();
        int group = insert(c.position, u"a", Command::SOLITARY);
        const std::size_t oneCharacter = undoSize();
        std::size_t twoCharacters = 0;
        for (int i = 1; i < 6; ++i) {
            insert(c.position + i, kastr(1, kachar(u'a' + i)), group);
            EXPECT_TRUE(stack()->joinTypedInsertion());
            if (i == 1)
                twoCharacters = undoSize();
        }
        EXPECT_LE(twoCharacters, oneCharacter);
        EXPECT_EQ(undoSize(), twoCharacters) << "the history grew with the typed characters";
        EXPECT_EQ(stack()->getExecutedList().size(), 1u);
        EXPECT_EQ(text->getContent().substr(std::size_t(c.position), 6), u"abcdef");
        const auto after = passages();
        const TextState textAfter = state();
        for (int round = 0; round < 2; ++round) {
            stack()->undo();
            EXPECT_EQ(passages(), before);
            EXPECT_EQ(state(), textBefore);
            EXPECT_FALSE(stack()->canUndo());
            stack()->redo();
            EXPECT_EQ(passages(), after);
            EXPECT_EQ(state(), textAfter);
        }
        stack()->undo();
        stack()->cleanUp();
        EXPECT_EQ(undoSize(), undoBefore);
    }
}

TEST_F(TypingJoinTest, InsertionsThatAreNoTypingOnStayStepsOfTheirOwn) {
    struct Case {
        const char* name;
        std::function<void(int group)> second;
    };
    const Case cases[] = {
        {"typed elsewhere", [this](int group) { insert(10, u"b", group); }},
        {"another undo group", [this](int) { insert(7, u"b", Command::SOLITARY); }},
        {"a paragraph started", [this](int group) { insert(7, u"\u2029", group, {1}); }},
        {"a style toggled between",
         [this](int group) {
             auto toggle = StylingCommand::createInsertCommand(text, Range(6, 1), STYLE_BOLD);
             toggle->setGroupId(group);
             Command::execute(std::move(toggle));
             insert(7, u"b", group);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = passages();
        const TextState textBefore = state();
        const int group = insert(6, u"a", Command::SOLITARY);
        c.second(group);
        const std::size_t steps = stack()->getExecutedList().size();
        EXPECT_FALSE(stack()->joinTypedInsertion());
        EXPECT_EQ(stack()->getExecutedList().size(), steps);
        const auto after = passages();
        const TextState textAfter = state();
        while (stack()->canUndo())
            stack()->undo();
        EXPECT_EQ(passages(), before);
        EXPECT_EQ(state(), textBefore);
        while (stack()->canRedo())
            stack()->redo();
        EXPECT_EQ(passages(), after);
        EXPECT_EQ(state(), textAfter);
        while (stack()->canUndo())
            stack()->undo();
        stack()->cleanUp();
    }
}

// A save between two characters of one step: the joined step is not the saved state, and
// neither is the state before it.
TEST_F(TypingJoinTest, ASaveWithinTheStepLeavesTheProjectChanged) {
    const int group = insert(6, u"a", Command::SOLITARY);
    stack()->setDirty(false);
    EXPECT_FALSE(stack()->isDirty());
    insert(7, u"b", group);
    ASSERT_TRUE(stack()->joinTypedInsertion());
    EXPECT_TRUE(stack()->isDirty());
    stack()->undo();
    EXPECT_TRUE(stack()->isDirty());
    stack()->redo();
    EXPECT_TRUE(stack()->isDirty());
}

} // namespace
