#include "ContentTestSupport.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "utils/Markers.h"

#include <algorithm>
#include <tuple>

using namespace cmdtest;

namespace {

/// A person range as the tests compare it: the speaker's name and the range.
using Turn = std::tuple<std::string, int, int>;
using PersonRangeChainsTurns = std::vector<Turn>;

const kastr P(PERSON_STRING);
const kastr PAR(PAR_SIGN);

class PersonRangeChainsTest : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        text = makeText(kastr(40, u'a'));
        anna = person(u"Anna");
        ben = person(u"Ben");
    }

    std::shared_ptr<Person> person(const kastr& name) {
        auto made = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(made, text, -1, false);
        return made;
    }
    std::shared_ptr<MetaInfoRange> turn(const std::shared_ptr<Person>& who, int start, int end) {
        auto meta = MetaInfoRegistry::createAndInsertPersonMetaInfo(who, project);
        auto made = PassageRegistry::createMetaInfoRange(text, Range(start, end - start), meta);
        PassageRegistry::insert(made, false);
        return made;
    }
    PersonRangeChainsTurns turns() const {
        PersonRangeChainsTurns out;
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange)) {
            const auto* meta = dynamic_cast<const PersonMetaInfo*>(r->getMetaInfo().get());
            out.emplace_back(narrow(meta->getPerson()->getName()), r->getStart(), r->getEnd());
        }
        std::sort(out.begin(), out.end(),
                  [](const Turn& a, const Turn& b) { return std::get<1>(a) < std::get<1>(b); });
        return out;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& r : PassageRegistry::getPassages(text.get()))
            out.push_back(r->getId());
        return out;
    }

    std::shared_ptr<Person> anna;
    std::shared_ptr<Person> ben;
    const MergeIntent byPolicy{0, 0};
};

// A person marked inside another's range: the other keeps the head, gets a new range for the
// tail with its meta information, and the marked person the middle. Undo restores the ranges
// with their ids.
TEST_F(PersonRangeChainsTest, MarkingInsideAnotherRangeSplitsIt) {
    auto a = turn(anna, 0, 30);
    const auto idsBefore = ids();
    PassageCommand::executeInsertPersonRange(ben, text, Range(10, 10), byPolicy);
    EXPECT_EQ(turns(),
              (PersonRangeChainsTurns{{"Anna", 0, 10}, {"Ben", 10, 20}, {"Anna", 20, 30}}));
    EXPECT_EQ(a->getRange(), Range(0, 10));
    const auto ranges =
        PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange);
    for (const auto& r : ranges) {
        if (r->getStart() == 20) {
            EXPECT_EQ(r->getMetaInfo(), a->getMetaInfo());
        }
    }

    stack()->undo();
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 30}}));
    EXPECT_EQ(ids(), idsBefore);
}

// The new range reaches up to the next person range, or to the end of the text.
TEST_F(PersonRangeChainsTest, ExtensionReachesNextRangeOrEnd) {
    struct Case {
        const char* name;
        bool withLater;
        PersonRangeChainsTurns expected;
    };
    const Case cases[] = {
        {"next range", true, {{"Ben", 5, 40}, {"Anna", 40, 50}}},
        {"end", false, {{"Ben", 5, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text = makeText(kastr(50, u'a'));
        anna = person(u"Anna");
        ben = person(u"Ben");
        if (c.withLater)
            turn(anna, 40, 50);
        PassageCommand::executeInsertPersonRange(ben, text, Range(5, 10), byPolicy);
        EXPECT_EQ(turns(), c.expected);
    }
}

// Another person's range inside the marked one goes; one that only touches it stays.
TEST_F(PersonRangeChainsTest, InsideRangeDeletedTouchingRangeKept) {
    turn(anna, 0, 10);
    turn(anna, 12, 18);
    turn(anna, 20, 40);
    PassageCommand::executeInsertPersonRange(ben, text, Range(10, 10), byPolicy);
    EXPECT_EQ(turns(),
              (PersonRangeChainsTurns{{"Anna", 0, 10}, {"Ben", 10, 20}, {"Anna", 20, 40}}));
}

// Deleting a range hands its text to the range that ends where it starts; without one the
// text stays without speaker.
TEST_F(PersonRangeChainsTest, DeletingRangeGivesTextToPrecedingRange) {
    turn(anna, 0, 10);
    auto b = turn(ben, 10, 25);
    auto a2 = turn(anna, 30, 40);
    PassageCommand::executeDeletePersonRange(b);
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 25}, {"Anna", 30, 40}}));
    stack()->undo();
    EXPECT_EQ(turns(),
              (PersonRangeChainsTurns{{"Anna", 0, 10}, {"Ben", 10, 25}, {"Anna", 30, 40}}));
    PassageCommand::executeDeletePersonRange(a2);
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 10}, {"Ben", 10, 25}}));
}

TEST_F(PersonRangeChainsTest, NullPersonChangesNothingAndLeavesNoUndoStep) {
    turn(anna, 0, 10);
    PassageCommand::executeInsertPersonRange(nullptr, text, Range(2, 3), byPolicy);
    EXPECT_FALSE(stack()->canUndo());
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 10}}));
}

// Joining two paragraphs of different speakers by deleting the paragraph sign: the second
// range no longer starts a paragraph, so it goes and the first speaker takes its text. One
// undo restores both.
TEST_F(PersonRangeChainsTest, JoiningParagraphsRepairsRangesThroughContentRemoval) {
    text = makeText(P + u"aaa" + PAR + P + u"bbb");
    turn(anna, 0, 5);
    turn(ben, 5, 9);
    const auto idsBefore = ids();
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(4, 1)));
    EXPECT_EQ(text->getContent(), P + u"aaa" + P + u"bbb");
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 8}}));
    stack()->undo();
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 5}, {"Ben", 5, 9}}));
    EXPECT_EQ(ids(), idsBefore);
}

// A removal across a speaker change inside a range that spans two paragraphs of one speaker:
// the range gives its text away, and its speaker gets a range again from the marker of its
// later paragraph to its old end (found in the raw content, in document positions).
TEST_F(PersonRangeChainsTest, RepairReinsertsRangeAtLaterSpeakerMarker) {
    text = makeText(P + u"aaa" + PAR + P + u"bbb" + PAR + P + u"ccc");
    turn(anna, 0, 5);
    turn(ben, 5, 14);
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(2, 5)));
    EXPECT_EQ(text->getContent(), P + u"abb" + PAR + P + u"ccc");
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 5}, {"Ben", 5, 9}}));
    stack()->undo();
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 5}, {"Ben", 5, 14}}));
}

// The marked person's own ranges are never trimmed: an overlapping one is absorbed, a touching
// one across a paragraph only with the intent both ALWAYS.
TEST_F(PersonRangeChainsTest, OwnRangesAreAbsorbedNotTrimmed) {
    struct Case {
        const char* name;
        int ownStart;
        MergeIntent intent;
        PersonRangeChainsTurns expected;
    };
    const Case cases[] = {
        {"touching by policy", 0, {0, 0}, {{"Anna", 0, 5}, {"Anna", 5, 9}}},
        {"touching always", 0, {1, 1}, {{"Anna", 0, 9}}},
        {"overlapping by policy", 2, {0, 0}, {{"Anna", 0, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text = makeText(P + u"aaa" + PAR + P + u"bbb");
        anna = person(u"Anna");
        if (c.ownStart == 0)
            turn(anna, 0, 5);
        else
            turn(anna, 0, 7);
        PassageCommand::executeInsertPersonRange(anna, text, Range(5, 4), c.intent);
        EXPECT_EQ(turns(), c.expected);
    }
}

// Ranges in order are left alone by the repair.
TEST_F(PersonRangeChainsTest, RepairLeavesRangesInOrderAlone) {
    text = makeText(P + u"aaa" + PAR + P + u"bbb" + PAR + P + u"ccc");
    turn(anna, 0, 5);
    turn(ben, 5, 10);
    turn(anna, 10, 14);
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(6, 2)));
    EXPECT_EQ(turns(), (PersonRangeChainsTurns{{"Anna", 0, 5}, {"Ben", 5, 8}, {"Anna", 8, 12}}));
}

} // namespace
