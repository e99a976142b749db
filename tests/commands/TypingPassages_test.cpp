#include "ContentTestSupport.h"

#include "commands/DocumentCommand.h"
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

using namespace cmdtest;

namespace {

/// A registered passage as a test sees it: its object, its id and its range.
struct Seen {
    const Passage* passage;
    int id;
    int start;
    int end;
    bool operator==(const Seen&) const = default;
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
    std::vector<Seen> passages() const {
        std::vector<Seen> out;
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

} // namespace
