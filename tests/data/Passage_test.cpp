/*
 * Checks passages on two levels: the rules a single passage applies to its own range (append,
 * merge, trim, compare), and the registry that lists passages per document, answers queries by
 * position, finds merge candidates, shifts ranges in bulk and notifies observers. The small tests
 * work on a short fixed text whose offsets matter, so expected ranges can be read off it. The
 * later tests drive the registry with seeded random operations and compare it with a simple
 * reference: a plain sort, a fresh count, or a twin document handled one call at a time. The
 * registry is reached through static calls, so observers registered in one test must be gone
 * before they are destroyed.
 */
#include "data/Passage.h"

#include "ModelFixture.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"
#include "data/Person.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

class PassageTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        doc = std::make_shared<Document>(project);
        // Offsets used by the tests: "ab cd" is 0 to 4, "ef gh" 6 to 10, two blanks 12 and 13,
        // "ij" 15 and 16, with paragraph signs at 5, 11 and 14. The length is 17, so changing this
        // text shifts most expected ranges below.
        setText(u"ab cd\u2029ef gh\u2029  \u2029ij");
    }
    void setText(const kastr& content) {
        // The paragraph starts are computed from the same string that is set, so the two cannot
        // disagree.
        doc->setContent(content, Document::computeParaStarts(content));
    }
    // Each call makes a new Person, so two ranges built here never share one, even though the name
    // is the same. The range is not listed in the registry; a test that needs that inserts it
    // itself.
    std::shared_ptr<MetaInfoRange> personRange(const Range& r) {
        auto person = std::make_shared<Person>(u"P", doc, project);
        return std::make_shared<MetaInfoRange>(doc, r,
                                               std::make_shared<PersonMetaInfo>(person, project));
    }

    std::shared_ptr<Document> doc;
};

TEST_F(PassageTest, AppendPolicies) {
    struct Case {
        int insertAt;
        bool byDefault;
        bool byPerson;
    };
    // Passage (2, 4): start 2, end 6.
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, true, true},
                          {5, true, true},   {6, false, true},  {7, false, false}};
    Passage plain(doc, Range(2, 4));
    auto person = personRange(Range(2, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insertAt);
        EXPECT_EQ(plain.appendPolicyMet(Range(c.insertAt, 3)), c.byDefault);
        EXPECT_EQ(person->appendPolicyMet(Range(c.insertAt, 3)), c.byPerson);
    }
}

TEST_F(PassageTest, MergePolicies) {
    // Content "ab cd¶ef gh¶  ¶ij": paragraph signs at 5, 11 and 14.
    struct Case {
        const char* name;
        Range candidate;
        Range partner;
        bool byPerson;
    };
    // For person ranges, overlap is accepted and a gap refused; when the two just touch, the
    // character before the contact point decides. Ranges (0, 6) and (6, 3) meet at 6, behind the
    // sign at 5, and are refused in either order. Ranges (0, 3) and (3, 2) meet behind a blank and
    // are accepted. At position 0 there is no character before, so nothing refuses.
    const Case cases[] = {
        {"overlapping", Range(0, 4), Range(2, 4), true},
        {"touching inside a paragraph", Range(0, 3), Range(3, 2), true},
        {"touching after a paragraph sign", Range(0, 6), Range(6, 3), false},
        {"touching before, partner first", Range(6, 3), Range(0, 6), false},
        {"touching at position 0", Range(0, 2), Range(0, 0), true},
        {"apart", Range(0, 2), Range(4, 2), false},
    };
    Passage plain(doc, Range(0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Candidate and partner belong to different persons, so this policy looks at positions
        // only. Matching the person is left to the registry's candidate search.
        auto candidate = personRange(c.candidate);
        auto partner = personRange(c.partner);
        EXPECT_EQ(candidate->mergePolicyMet(*partner, c.partner), c.byPerson);
        Passage defaultCandidate(doc, c.candidate);
        // The default policy accepts each pair, even the one that lies apart.
        EXPECT_TRUE(defaultCandidate.mergePolicyMet(plain, c.partner));
    }
}

TEST_F(PassageTest, TrimAndExtend) {
    struct Case {
        const char* name;
        Range before;
        bool extend;
        Range after;
    };
    // "ab cd¶ef gh¶  ¶ij": blanks at 2, 8, 12, 13.
    const Case cases[] = {
        {"trims blanks and signs", Range(2, 4), false, Range(3, 2)},
        {"white space only", Range(11, 4), false, Range(15, 0)},
        {"start beyond the content", Range(20, 2), false, Range(20, 2)},
        {"nothing to trim", Range(0, 2), false, Range(0, 2)},
        {"extends to the next visible", Range(12, 0), true, Range(15, 1)},
        {"extends backwards at the end", Range(17, 0), true, Range(16, 1)},
        {"non-empty stays", Range(0, 2), true, Range(0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Passage p(doc, c.before);
        if (c.extend)
            p.extendEmptyPassage();
        else
            p.trim();
        EXPECT_EQ(p.getRange(), c.after);
    }
    Passage blanks(doc, Range(12, 3));
    EXPECT_TRUE(blanks.isInvisible());
    // The range covers 5 to 11, with a paragraph sign at each end. Both go and "ef gh" remains,
    // including its inner blank.
    Passage signs(doc, Range(5, 7));
    signs.trimParSign();
    EXPECT_EQ(signs.getRange(), Range(6, 5));
}

TEST_F(PassageTest, RegistryKeepsPassagesSortedAndQueriesByPosition) {
    auto code1 = CodeRegistry::create(project->getRootCode(), u"c1", -1, false);
    auto code2 = CodeRegistry::create(project->getRootCode(), u"c2", -1, false);
    // Created and inserted out of order on purpose, with c1 and c2 on the same range, so that the
    // code has to break the tie.
    auto c3 = PassageRegistry::create(doc, Range(6, 2), code1);
    auto c1 = PassageRegistry::create(doc, Range(0, 2), code2);
    auto c2 = PassageRegistry::create(doc, Range(0, 2), code1);
    auto c0 = PassageRegistry::create(doc, Range(0, 1), code2);
    for (const auto& c : {c3, c1, c2, c0})
        PassageRegistry::insert(c, false);
    PassageRegistry::insert(c1, false); // listed: nothing
    // Sorted by start, then length, then code: c0 is shorter than the two codings on (0, 2), and
    // of these the one with code1 comes first.
    EXPECT_EQ(PassageRegistry::getCodings(doc.get()),
              (std::vector<std::shared_ptr<Coding>>{c0, c2, c1, c3}));
    // The window covers 5 and 6. The codings at the front end at 2 or before, and c3 starts at 6,
    // so one shared character is enough to match.
    EXPECT_EQ(PassageRegistry::getCodings(doc.get(), Range(5, 2)),
              (std::vector<std::shared_ptr<Coding>>{c3}));
    EXPECT_EQ(PassageRegistry::getCodings(code1.get()),
              (std::vector<std::shared_ptr<Coding>>{c2, c3}));
    EXPECT_EQ(PassageRegistry::getCodingCount(code2.get()), 2);

    // A range change keeps the order.
    c0->setRange(Range(10, 1));
    // c0 moves from the front to the back, behind c3 at 6. The position query that follows relies
    // on the list being in order again.
    EXPECT_EQ(PassageRegistry::getCodings(doc.get()),
              (std::vector<std::shared_ptr<Coding>>{c2, c1, c3, c0}));
    EXPECT_EQ(PassageRegistry::getCodings(doc.get(), Range(9, 2)),
              (std::vector<std::shared_ptr<Coding>>{c0}));

    auto comment = PassageRegistry::create(doc, Range(1, 4));
    PassageRegistry::insert(comment, false);
    // c0 now starts at 10, so the codings on (0, 2) and the comment on (1, 4) are what covers
    // offset 1.
    auto all = PassageRegistry::getPassages(doc.get(), Range(1, 1));
    EXPECT_EQ(all, (std::vector<std::shared_ptr<Passage>>{c2, c1, comment}));
    auto onlyComments = PassageRegistry::getPassages(
        doc.get(), Range(0, 20), TypeFilter<PassageType>::exact(PassageType::Comment));
    EXPECT_EQ(onlyComments, (std::vector<std::shared_ptr<Passage>>{comment}));
    EXPECT_EQ(PassageRegistry::getComments(project).size(), 1u);

    // Removed passages stay alive and come back as the same object.
    const int id = c1->getId();
    PassageRegistry::remove(c1);
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(c1.get()));
    PassageRegistry::remove(c1); // unlisted: nothing
    PassageRegistry::insert(c1, false);
    EXPECT_EQ(PassageRegistry::getPassage(c1.get()), c1);
    EXPECT_EQ(c1->getId(), id);
}

TEST_F(PassageTest, CodingMergeCandidates) {
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    auto other = CodeRegistry::create(project->getRootCode(), u"o", -1, false);
    auto a = PassageRegistry::create(doc, Range(0, 2), code);
    auto touching = PassageRegistry::create(doc, Range(4, 2), code);
    auto far = PassageRegistry::create(doc, Range(9, 2), code);
    auto otherCode = PassageRegistry::create(doc, Range(2, 3), other);
    for (const auto& c : {a, touching, far, otherCode})
        PassageRegistry::insert(c, false);
    // The probe is not inserted. It spans 2 up to 4, so it touches a at its start and the second
    // coding at its end, while the one at 9 is out of reach. The coding with the other code
    // overlaps it but does not count.
    auto probe = PassageRegistry::create(doc, Range(2, 2), code);
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*probe),
              (std::vector<std::shared_ptr<Coding>>{a, touching}));
    // An explicit range and code replace those of the probe, so the same probe now finds the
    // coding of the other code.
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*probe, Range(2, 2), other.get()),
              (std::vector<std::shared_ptr<Coding>>{otherCode}));
    // A listed passage is not its own candidate, and the coding that touches it at 2 has another
    // code.
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*a), (std::vector<std::shared_ptr<Coding>>{}));
}

TEST_F(PassageTest, CommentMergeCandidatesFollowChains) {
    auto first = PassageRegistry::create(doc, Range(0, 2));
    auto second = PassageRegistry::create(doc, Range(2, 2)); // touches first
    auto third = PassageRegistry::create(doc, Range(4, 2));  // touches second
    auto ai = PassageRegistry::createAIComment(doc, Range(1, 2));
    auto apart = PassageRegistry::create(doc, Range(10, 2));
    for (const auto& c : {first, second, third, ai, apart})
        PassageRegistry::insert(c, false);
    // The probe overlaps only the comment on (4, 2). That one touches (2, 2), which in turn
    // touches (0, 2), so the search has to go on from each hit to reach the first comment. The AI
    // comment lies in the middle of this chain but is of the other kind and is left out.
    auto probe = PassageRegistry::create(doc, Range(5, 1));
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*probe),
              (std::vector<std::shared_ptr<Comment>>{first, second, third}));
    // The AI probe overlaps the plain comment on (2, 2) as well, yet finds just the AI comment:
    // the separation works in both directions.
    auto aiProbe = PassageRegistry::createAIComment(doc, Range(2, 1));
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*aiProbe),
              (std::vector<std::shared_ptr<Comment>>{ai}));
}

TEST_F(PassageTest, MetaInfoMergeCandidates) {
    auto person = std::make_shared<Person>(u"P", doc, project);
    auto info = std::make_shared<PersonMetaInfo>(person, project);
    auto otherInfo =
        std::make_shared<PersonMetaInfo>(std::make_shared<Person>(u"Q", doc, project), project);
    // Paragraph signs at 5 and 11.
    auto before = PassageRegistry::createMetaInfoRange(doc, Range(0, 6), info);
    auto inPara = PassageRegistry::createMetaInfoRange(doc, Range(6, 2), info);
    auto foreign = PassageRegistry::createMetaInfoRange(doc, Range(8, 2), otherInfo);
    for (const auto& r : {before, inPara, foreign})
        PassageRegistry::insert(r, false);
    // The range with the other person's info overlaps this probe at 8 and 9 but is skipped.
    auto probe = PassageRegistry::createMetaInfoRange(doc, Range(8, 4), info);
    // inPara touches at 8 (after 'f', no paragraph sign): accepted by its policy.
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*probe),
              (std::vector<std::shared_ptr<MetaInfoRange>>{inPara}));
    // A range touching `before` right after its paragraph sign is refused by the policy,
    // unless the intent accepts candidates before it.
    auto next = PassageRegistry::createMetaInfoRange(doc, Range(6, 1), info);
    // The empty search range at 6 touches both the range ending there and the one starting there.
    // The sign at 5 lies just before the contact point, so the policy refuses both.
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*next, Range(6, 0), MergeIntent{0, 2}),
              (std::vector<std::shared_ptr<MetaInfoRange>>{}));
    // The changed intent lets in the range before the contact point; the one that starts at 6 is
    // still refused.
    EXPECT_EQ(PassageRegistry::findMergeCandidates(*next, Range(6, 0), MergeIntent{1, 2}),
              (std::vector<std::shared_ptr<MetaInfoRange>>{before}));
}

namespace {
// Writes the notices down as text, so that a test can compare kind and order in one step.
struct PassageEvents : PassageRegistryObserver {
    std::vector<std::string> log;
    void afterInsertPassage(Passage*) override { log.push_back("insert"); }
    void beforeUpdatePassage(const PassageEvent& e) override {
        log.push_back("before update " + std::to_string(e.getProperty()));
    }
    void afterUpdatePassage(const PassageEvent& e) override {
        log.push_back("after update " + std::to_string(e.getProperty()));
    }
    void beforeDeletePassage(Passage* p) override {
        // Asks the registry during the notice itself. This proves that the notice comes while the
        // passage is still listed, which an observer needs if it wants to look the passage up one
        // last time.
        log.push_back(PassageRegistry::isPassageRegisteredAndRelevant(p) ? "before delete listed"
                                                                         : "before delete gone");
    }
    void afterDeletePassage(const void*) override { log.push_back("after delete"); }
};
} // namespace

TEST_F(PassageTest, NoticesAndDocumentSwitch) {
    PassageEvents events;
    // Declared after the observer, so it is destroyed before it. The same order is kept in the
    // other tests that register observers.
    const ObserverRegistration eventsRegistration =
        PassageRegistry::enregisterObserver(&events, true);
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    auto other = CodeRegistry::create(project->getRootCode(), u"o", -1, false);
    auto coding = PassageRegistry::create(doc, Range(0, 2), code);
    PassageRegistry::insert(coding, true);
    // Setting the code it already has must leave no trace in the log, so the single update pair
    // expected below belongs to the next call.
    coding->setCode(code); // same code: nothing
    coding->setCode(other);
    PassageRegistry::remove(coding);
    // From here on the document suppresses notices: listing and removing the next coding adds
    // nothing to the log, although insert is called with the same flag as before.
    doc->setInfoOnUpdate(false);
    auto silent = PassageRegistry::create(doc, Range(0, 2), code);
    PassageRegistry::insert(silent, true);
    PassageRegistry::remove(silent);
    PassageRegistry::deregisterObserver(&events);
    EXPECT_EQ(events.log, (std::vector<std::string>{"insert", "before update 4", "after update 4",
                                                    "before delete listed", "after delete"}));
    // The recent coding is tracked independently of notices, and the passage stays the recent one
    // even after it was removed.
    EXPECT_EQ(PassageRegistry::getRecentCoding(), silent);
}

namespace {
/// Hears the passages of a move one by one (the observer's default) with their starts.
struct SingleMoves : PassageRegistryObserver {
    std::vector<std::pair<const Passage*, int>> before, after;
    void beforeUpdatePassage(const PassageEvent& e) override { record(e, before); }
    void afterUpdatePassage(const PassageEvent& e) override { record(e, after); }
    // Stores the start as it is at the moment of the notice, so comparing the two lists shows
    // whether the shift really happened between them.
    static void record(const PassageEvent& e, std::vector<std::pair<const Passage*, int>>& log) {
        EXPECT_EQ(e.getMode(), EditMode::MOVE);
        EXPECT_EQ(e.getProperty(), PassageEvent::RANGE);
        log.emplace_back(e.getPassage().get(), e.getPassage()->getStart());
    }
};
/// Hears a move as a whole; asks for its passages only after it (as a table may).
struct WholeMoves : PassageRegistryObserver {
    std::vector<std::string> log;
    std::vector<const Passage*> movedAfter;
    // Records the move's origin and offset only, and does not ask for the passages before the
    // shift. They are first requested in the later notice, which must still name the right ones
    // although their starts have changed by then.
    void beforeMovePassages(const PassageMove& m) override {
        log.push_back("before " + std::to_string(m.getFrom()) + " " +
                      std::to_string(m.getOffset()));
    }
    void afterMovePassages(const PassageMove& m) override {
        log.push_back("after " + std::to_string(m.getFrom()) + " " + std::to_string(m.getOffset()));
        // Keeps the passages of the latest move only, so a move without passages leaves the list
        // empty.
        movedAfter.clear();
        for (const auto& p : m.getPassages())
            movedAfter.push_back(p.get());
    }
};
} // namespace

// A bulk move is one notice before and one after for an observer that takes moves as a whole;
// an observer that does not still hears every moved passage, in the registry's order (codings,
// comments, meta-information ranges), before and after the shift.
TEST_F(PassageTest, BulkMovesTellObserversOncePerMove) {
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    // Reaches from 0 up to 4 and so covers offset 3, from where the first move works. It must
    // stay, because the start of a passage decides whether it moves, not its extent.
    auto stays = PassageRegistry::create(doc, Range(0, 4), code);
    auto first = PassageRegistry::create(doc, Range(3, 2), code);
    auto second = PassageRegistry::create(doc, Range(6, 3), code);
    auto comment = PassageRegistry::create(doc, Range(4, 1));
    auto meta = personRange(Range(7, 2));
    for (const auto& c : {stays, first, second})
        PassageRegistry::insert(c, false);
    // Everything is listed before the observers are registered, so their logs hold notices of the
    // moves alone.
    PassageRegistry::insert(comment, false);
    PassageRegistry::insert(meta, false);

    SingleMoves single;
    WholeMoves whole;
    const ObserverRegistration singleRegistration =
        PassageRegistry::enregisterObserver(&single, true);
    const ObserverRegistration wholeRegistration =
        PassageRegistry::enregisterObserver(&whole, true);

    // Moves the passages starting at 3 or later by 2: the codings at 3 and 6, the comment at 4 and
    // the person range at 7. The result is the number moved.
    EXPECT_EQ(PassageRegistry::movePassages(doc, 3, 2), 4u);
    using Starts = std::vector<std::pair<const Passage*, int>>;
    EXPECT_EQ(single.before,
              (Starts{{first.get(), 3}, {second.get(), 6}, {comment.get(), 4}, {meta.get(), 7}}));
    EXPECT_EQ(single.after,
              (Starts{{first.get(), 5}, {second.get(), 8}, {comment.get(), 6}, {meta.get(), 9}}));
    EXPECT_EQ(whole.log, (std::vector<std::string>{"before 3 2", "after 3 2"}));
    EXPECT_EQ(whole.movedAfter,
              (std::vector<const Passage*>{first.get(), second.get(), comment.get(), meta.get()}));
    EXPECT_EQ(stays->getStart(), 0);

    // Backwards, and a move with nothing behind it: the pair still comes, no single notice.
    single.before.clear();
    single.after.clear();
    // Works on the starts left by the first move. The coding now at 5 lies before 6 and stays; 8,
    // 6 and 9 become 7, 5 and 8.
    EXPECT_EQ(PassageRegistry::movePassages(doc, 6, -1), 3u);
    EXPECT_EQ(single.after, (Starts{{second.get(), 7}, {comment.get(), 5}, {meta.get(), 8}}));
    single.after.clear();
    EXPECT_EQ(PassageRegistry::movePassages(doc, 50, 1), 0u);
    // The three entries in the before list are still those of the backward move, since just the
    // after list was cleared in between.
    EXPECT_TRUE(single.before.size() == 3 && single.after.empty());
    // Three moves with two notices each, the empty one included.
    EXPECT_EQ(whole.log.size(), 6u);
    EXPECT_TRUE(whole.movedAfter.empty());

    // A document that tells nothing of updates sends no move notice either.
    doc->setInfoOnUpdate(false);
    // All five passages are shifted and counted as usual; suppressing notices does not suppress
    // the move.
    EXPECT_EQ(PassageRegistry::movePassages(doc, 0, 1), 5u);
    EXPECT_EQ(whole.log.size(), 6u);
    EXPECT_TRUE(single.after.empty());
}

TEST_F(PassageTest, OrderingAndComparisons) {
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    // Start decides first, then length: (3, 5) comes before (3, 6), and both come before the empty
    // range at 4.
    Passage a(doc, Range(3, 5)), b(doc, Range(3, 6)), c(doc, Range(4, 0));
    EXPECT_TRUE(a.isLessThen(b));
    EXPECT_TRUE(b.isLessThen(c));
    EXPECT_FALSE(c.isLessThen(a));
    EXPECT_TRUE(a == Passage(doc, Range(3, 5)));
    // The same numbers in another document are a different passage.
    EXPECT_FALSE(a == Passage(std::make_shared<Document>(project), Range(3, 5)));
    Passage p1(doc, Range(0, 2)), p2(doc, Range(7, 1));
    // Between the end at 2 and the start at 7 lies visible text. In the second pair only offset 5,
    // a paragraph sign, lies between them.
    EXPECT_FALSE(Passage::onlyBlockSeparatorsBetweenPassages(p1, p2));
    Passage p3(doc, Range(0, 5)), p4(doc, Range(6, 1));
    EXPECT_TRUE(Passage::onlyBlockSeparatorsBetweenPassages(p3, p4));
    // Comments display by end, then the later creation first, then plain before AI.
    Comment early(doc, Range(0, 3)), late(doc, Range(0, 3));
    // Both comments end at 3, so creation time has to decide. Two comments made in a row could
    // carry nearly the same time, hence the explicit distance.
    late.setCreationTime(early.getCreationTime() + std::chrono::seconds(2));
    EXPECT_TRUE(Comment::displayBefore(late, early));
    AIComment ai(doc, Range(0, 3));
    // With end and creation time made equal, the kind is the one thing left to decide.
    ai.setCreationTime(early.getCreationTime());
    EXPECT_TRUE(Comment::displayBefore(early, ai));
    Comment shorter(doc, Range(0, 2));
    // Ends at 2 instead of 3. The end outranks creation time, so it comes first whatever its age.
    EXPECT_TRUE(Comment::displayBefore(shorter, late));
    (void)code;
}

// Range changes put the passage in its place at once, and bulk moves re-sort nothing unless the
// shift broke the order: after random range changes and moves, the registry's lists and its
// position queries agree with a plain sort and a plain scan.
TEST_F(PassageTest, RangeChangesAndBulkMovesKeepTheListsInOrder) {
    std::vector<std::shared_ptr<Code>> codes;
    for (const char16_t* name : {u"a", u"b", u"c"})
        codes.push_back(CodeRegistry::create(project->getRootCode(), name, -1, false));
    // The fixed seed makes each run repeat the same sequence, so a failing step number can be
    // reproduced.
    std::mt19937 random(11);
    // Gives 0 to n - 1; n must be positive, since 0 would divide by zero.
    const auto below = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    std::vector<std::shared_ptr<Coding>> codings;
    for (int i = 0; i < 60; ++i) {
        codings.push_back(
            PassageRegistry::create(doc, Range(below(100), 1 + below(8)), codes[size_t(below(3))]));
        PassageRegistry::insert(codings.back(), false);
    }
    using Key = std::tuple<int, int, int>;
    // Turns codings into start, length and code id. Codings equal in all three give the same key,
    // so the comparison with an unstable sort does not depend on which of them comes first.
    const auto keysOf = [](const std::vector<std::shared_ptr<Coding>>& list) {
        std::vector<Key> keys;
        for (const auto& c : list)
            keys.emplace_back(c->getStart(), c->getLength(), c->getCode()->getId());
        return keys;
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        if (step % 3 == 0) {
            // At least 10, while the offset is at least -10, so a moved passage ends at 0 or
            // later. A backward move can break the order: with from 20 and offset -5, a coding at
            // 20 lands on 15, in front of one that stayed at 17.
            const int from = 10 + below(110); // nothing moves below 0
            const int offset = (step % 2 ? -1 : 1) * (1 + below(10));
            std::size_t expected = 0;
            // Counted before the call, because the move changes the very starts that are compared.
            for (const auto& c : codings)
                expected += c->getStart() >= from ? 1 : 0;
            EXPECT_EQ(PassageRegistry::movePassages(doc, from, offset), expected);
        } else {
            codings[size_t(below(60))]->setRange(Range(below(100), 1 + below(8)));
        }
        std::vector<Key> sorted = keysOf(codings);
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(keysOf(PassageRegistry::getCodings(doc.get())), sorted);
        // A new random window per step, so the position query is checked soon after both kinds of
        // change.
        const Range window(below(100), 1 + below(10));
        std::vector<Key> inside;
        // The plain scan tests each coding, so it does not depend on the registry's list being
        // sorted.
        for (const auto& c : codings)
            if (c->getRange().intersects(window))
                inside.emplace_back(c->getStart(), c->getLength(), c->getCode()->getId());
        std::sort(inside.begin(), inside.end());
        ASSERT_EQ(keysOf(PassageRegistry::getCodings(doc.get(), window)), inside);
    }
}

TEST_F(PassageTest, CodingCountsOfAllCodesAndTheListedVersion) {
    // A second document, so that counts per code have to add up over documents and clearing one of
    // them can be told from clearing all.
    auto other = std::make_shared<Document>(project);
    other->setContent(u"one two three", Document::computeParaStarts(u"one two three"));
    auto a = CodeRegistry::create(project->getRootCode(), u"a", -1, false);
    auto b = CodeRegistry::create(project->getRootCode(), u"b", -1, false);
    auto c = CodeRegistry::create(b, u"c", -1, false);
    const std::vector<std::shared_ptr<Code>> codes{a, b, c};
    // The kept counts against the codings listed now, counted afresh.
    const auto agree = [&](const char* step) {
        std::map<const Code*, int> listed;
        for (const auto& d : {doc, other})
            for (const auto& coding : PassageRegistry::getCodings(d.get()))
                ++listed[coding->getCode().get()];
        const auto counts = PassageRegistry::getCodingCounts();
        for (const auto& code : codes) {
            const auto it = counts.find(code.get());
            // A code without codings may be absent from the map, which counts as 0. Looking it up
            // in the recount also yields 0, because operator[] creates a missing entry with that
            // value.
            EXPECT_EQ(it == counts.end() ? 0 : it->second, listed[code.get()])
                << step << ", code " << code->getId();
            EXPECT_EQ(PassageRegistry::getCodingCount(code.get()), listed[code.get()])
                << step << ", code " << code->getId();
        }
    };
    std::vector<std::shared_ptr<Coding>> codings;
    std::mt19937 random(3);
    for (int i = 0; i < 40; ++i) {
        // Indices divisible by 3 go to the second document. Of those handled singly below, 6 is
        // there, while 1, 2, 4 and 5 are in the fixture's document.
        auto target = i % 3 == 0 ? other : doc;
        codings.push_back(PassageRegistry::create(
            target, Range(static_cast<int>(random() % 8), 1 + static_cast<int>(random() % 3)),
            codes[random() % codes.size()]));
    }

    std::uint64_t version = PassageRegistry::getListedVersion();
    // Expects the version to differ from the last one noted, notes the new one, and then recounts.
    // Steps must run in sequence, since each is measured against the one before.
    const auto changed = [&](const char* step) {
        const std::uint64_t now = PassageRegistry::getListedVersion();
        EXPECT_NE(now, version) << step;
        version = now;
        agree(step);
    };
    for (const auto& coding : codings)
        PassageRegistry::insert(coding, false);
    changed("inserted");
    // Reading, sorting and moving ranges lists nothing new.
    PassageRegistry::getCodings(doc.get(), a.get());
    PassageRegistry::movePassages(doc, 2, 1);
    EXPECT_EQ(PassageRegistry::getListedVersion(), version);
    agree("moved");
    // Picks a code that surely differs from the present one: a becomes b, while b or c becomes a.
    // Setting the same code would be no change and leave the version as it was.
    codings[1]->setCode(codings[1]->getCode() == a ? b : a);
    changed("code changed");
    PassageRegistry::remove(codings[2]);
    changed("removed");
    PassageRegistry::remove(codings[2]);
    // Checks the counts alone: removing an unlisted coding must not subtract it a second time.
    agree("removed twice");
    // The last entry was removed above, so the bulk call has to cope with passages that are not
    // listed.
    PassageRegistry::bulkRemove({codings[4], codings[5], codings[6], codings[2]});
    changed("removed in bulk");
    // Two of the three come back. The coding with index 6 stays unlisted, and the recount must
    // reflect that.
    PassageRegistry::bulkInsert({codings[4], codings[5]});
    changed("inserted in bulk");
    // The coding stays listed without a code, so its old code must lose one although nothing was
    // removed.
    codings[5]->setCode(nullptr);
    changed("code taken away");
    codings[5]->setCode(c);
    changed("code given back");
    // The version covers more than codings: a comment changes it while the counts per code stay
    // the same.
    auto comment = PassageRegistry::create(doc, Range(0, 2));
    PassageRegistry::insert(comment, false);
    changed("comment inserted");
    PassageRegistry::removeAll(other.get());
    changed("document cleared");
    // The spell without a code must leave no entry behind under a null key.
    EXPECT_EQ(PassageRegistry::getCodingCounts().count(nullptr), 0u);
}

TEST_F(PassageTest, ProjectCommentsComeInTheOrderOfAllPassages) {
    auto other = std::make_shared<Document>(project);
    other->setContent(u"one two three", Document::computeParaStarts(u"one two three"));
    auto code = CodeRegistry::create(project->getRootCode(), u"a", -1, false);
    std::mt19937 random(5);
    for (int i = 0; i < 60; ++i) {
        auto target = i % 2 ? other : doc;
        // Starts from 0 to 7 and lengths from 0 to 3 over 60 passages give many equal and some
        // empty ranges, so the order among equals is tested too.
        const Range range(static_cast<int>(random() % 8), static_cast<int>(random() % 4));
        switch (random() % 3) {
        case 0:
            PassageRegistry::insert(PassageRegistry::create(target, range, code), false);
            break;
        case 1:
            PassageRegistry::insert(PassageRegistry::create(target, range), false);
            break;
        default:
            PassageRegistry::insert(PassageRegistry::createAIComment(target, range), false);
        }
    }
    // Ranges changed after listing leave the lists to be sorted before the next read.
    PassageRegistry::movePassages(doc, 3, 2);
    // No restriction, a filter by type bits, and each comment type exactly.
    const TypeFilter<PassageType> filters[] = {
        TypeFilter<PassageType>(),
        TypeFilter<PassageType>::of(typeBits(PassageType::Comment)),
        TypeFilter<PassageType>::exact(PassageType::AIComment),
        TypeFilter<PassageType>::exact(PassageType::Comment),
    };
    for (const auto& filter : filters) {
        std::vector<std::shared_ptr<Passage>> expected;
        // The reference is the list of all passages under the same filter with everything that is
        // no comment dropped. The cast also keeps AI comments, which derive from Comment.
        for (const auto& p : PassageRegistry::getPassages(project, filter))
            if (std::dynamic_pointer_cast<Comment>(p))
                expected.push_back(p);
        const auto comments = PassageRegistry::getComments(project, filter);
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(comments.size(), expected.size());
        // Guards against a filter that matches nothing, for which the comparison would pass
        // without checking anything.
        EXPECT_FALSE(comments.empty());
        for (std::size_t i = 0; i < comments.size(); ++i)
            EXPECT_EQ(comments[i].get(), expected[i].get()) << i;
    }
}

namespace {
/// The deletion notices of the passages whose numbers it knows, as "before n" and "after n".
struct DeletionLog : PassageRegistryObserver {
    // Keyed by address. Both observers hear the removals in both documents, and this map limits
    // each log to the passages of its own document.
    std::map<const void*, int> numbers;
    std::vector<std::string> log;
    // Marks a passage that is already unlisted when its notice comes. As the two logs are compared
    // as text, a bulk removal that unlists too early would show up as a difference.
    void beforeDeletePassage(Passage* p) override {
        if (numbers.count(p))
            log.push_back("before " + std::to_string(numbers.at(p)) +
                          (PassageRegistry::isPassageRegisteredAndRelevant(p) ? "" : " gone"));
    }
    // Uses the pointer as a key only and never follows it.
    void afterDeletePassage(const void* p) override {
        if (numbers.count(p))
            log.push_back("after " + std::to_string(numbers.at(p)));
    }
};
} // namespace

// Listing and removing many passages at once gives what one call per passage gives: two
// documents get the same random passages (codings, comments, person ranges, some moved after
// listing), one document through the one-by-one calls, the other through the bulk calls; after
// every round both list the same passages in the same order, the same one is the recent range,
// and every passage is told of once before and once after its removal, in the given order.
TEST_F(PassageTest, BulkListingAndRemovalAgreeWithOneByOne) {
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    auto person = std::make_shared<Person>(u"P", doc, project);
    auto info = std::make_shared<PersonMetaInfo>(person, project);
    auto single = std::make_shared<Document>(project);
    auto bulk = std::make_shared<Document>(project);
    DeletionLog singleLog, bulkLog;
    const ObserverRegistration singleRegistration =
        PassageRegistry::enregisterObserver(&singleLog, true);
    const ObserverRegistration bulkRegistration =
        PassageRegistry::enregisterObserver(&bulkLog, true);

    std::mt19937 random(20261218);
    const auto below = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    // Twins: entry n of one list has the same kind and range as entry n of the other. The
    // comparisons rest on this, so whatever is done to one must be done to its twin.
    std::vector<std::shared_ptr<Passage>> singles, bulks; // same number, same range
    // Describes a document's list by number, start and length: passage 7 on range (3, 2) reads
    // "7@3+2". The number makes the order among equal ranges visible and is comparable between the
    // two documents, unlike the pointers.
    const auto keysOf = [&](const Document* d, const std::vector<std::shared_ptr<Passage>>& all) {
        std::vector<std::string> keys;
        for (const auto& p : PassageRegistry::getPassages(d)) {
            const auto at = std::find(all.begin(), all.end(), p);
            keys.push_back(std::to_string(at - all.begin()) + "@" + std::to_string(p->getStart()) +
                           "+" + std::to_string(p->getLength()));
        }
        return keys;
    };
    std::size_t told = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // New passages: ranges often equal, listed out of order; some never listed.
        std::vector<std::shared_ptr<MetaInfoRange>> newRanges;
        std::vector<std::shared_ptr<Coding>> newCodings;
        const int count = 1 + below(40);
        for (int i = 0; i < count; ++i) {
            const Range r(below(30), below(6));
            const int kind = below(3);
            // About one passage in eight is never listed, but still gets a number, so that it can
            // turn up among the removals.
            const bool listed = below(8) != 0;
            for (const auto& d : {single, bulk}) {
                std::shared_ptr<Passage> p;
                if (kind == 0)
                    p = PassageRegistry::create(d, r, code);
                else if (kind == 1)
                    p = PassageRegistry::create(d, r);
                else
                    p = PassageRegistry::createMetaInfoRange(d, r, info);
                // The size before the push is the index the passage is about to get.
                auto& all = d == single ? singles : bulks;
                (d == single ? singleLog : bulkLog).numbers[p.get()] = int(all.size());
                all.push_back(p);
                if (!listed)
                    continue;
                // Comments are listed singly in both documents; codings and person ranges of the
                // bulk document are collected for the calls after the loop.
                if (d == single || kind == 1)
                    PassageRegistry::insert(p, false);
                else if (kind == 0)
                    newCodings.push_back(std::static_pointer_cast<Coding>(p));
                else
                    newRanges.push_back(std::static_pointer_cast<MetaInfoRange>(p));
            }
        }
        // A passage listed twice in one call is listed once; the last one listed is the recent
        // range.
        if (!newRanges.empty())
            newRanges.push_back(newRanges.front());
        PassageRegistry::bulkInsert(newCodings);
        PassageRegistry::bulkInsert(newRanges);
        if (!newRanges.empty()) {
            // The last entry is the repeat of the first, so the one before it is the last to be
            // newly listed. With a single new range the list is that range twice, and index 0 is
            // still right. The other document's ranges were listed earlier, so they cannot be the
            // recent one.
            EXPECT_EQ(PassageRegistry::getRecentMetaInfoRange(), newRanges[newRanges.size() - 2]);
        }
        // Some listed passages move, which may leave a list waiting for its sort.
        for (int i = 0; i < 3; ++i) {
            // At least one passage is made per round, so the list is never empty here. The choice
            // may hit an unlisted passage, whose range then changes as well.
            const size_t n = size_t(below(int(singles.size())));
            const Range r(below(30), below(6));
            singles[n]->setRange(r);
            bulks[n]->setRange(r);
        }
        ASSERT_EQ(keysOf(single.get(), singles), keysOf(bulk.get(), bulks));

        // Removal of a random choice, with repeats and passages never or no longer listed.
        std::vector<std::shared_ptr<Passage>> goneSingles, goneBulks;
        const int removals = below(int(singles.size()) + 1);
        for (int i = 0; i < removals; ++i) {
            const size_t n = size_t(below(int(singles.size())));
            goneSingles.push_back(singles[n]);
            goneBulks.push_back(bulks[n]);
        }
        // In the other rounds no such extra read precedes the removal.
        if (round % 4 == 1) { // read first, so that the lists are in order
            PassageRegistry::getPassages(single.get());
            PassageRegistry::getPassages(bulk.get());
        }
        // Cleared right before the removals, so the logs cover this round alone.
        singleLog.log.clear();
        bulkLog.log.clear();
        for (const auto& p : goneSingles)
            PassageRegistry::remove(p);
        PassageRegistry::bulkRemove(goneBulks);
        ASSERT_EQ(keysOf(single.get(), singles), keysOf(bulk.get(), bulks));
        std::vector<std::string> befores, afters;
        // Splits the one-by-one log by its prefix, keeping the order within each part.
        for (const std::string& line : singleLog.log)
            (line.rfind("before", 0) == 0 ? befores : afters).push_back(line);
        // One-by-one removal of 4 and 9 logs before 4, after 4, before 9, after 9. The bulk call
        // is expected to tell before 4, before 9, after 4, after 9. Repeats and unlisted passages
        // bring no notice in the one-by-one log, so none is allowed in the other either.
        std::vector<std::string> expected = befores;
        expected.insert(expected.end(), afters.begin(), afters.end());
        EXPECT_EQ(bulkLog.log, expected);
        told += bulkLog.log.size();
        // Covers passages that were never listed too, which the lists compared above cannot show.
        for (size_t n = 0; n < singles.size(); ++n)
            EXPECT_EQ(PassageRegistry::isPassageRegisteredAndRelevant(singles[n].get()),
                      PassageRegistry::isPassageRegisteredAndRelevant(bulks[n].get()));
    }
    EXPECT_GT(told, 40u); // the rounds removed passages
    // Removing all leaves nothing listed.
    PassageRegistry::bulkRemove(bulks);
    EXPECT_TRUE(PassageRegistry::getPassages(bulk.get()).empty());
    PassageRegistry::deregisterObserver(&singleLog);
    PassageRegistry::deregisterObserver(&bulkLog);
}

// Passages listed one by one into a list in order go where a stable sort of the list in the
// order of listing puts them (behind their equals), whether they land at the front (the speaker
// turns of a paste, listed from the last), in the middle or at the back, and removals from any
// place keep the rest in that order. The reference keeps, for each listed passage, when it was
// listed last.
TEST_F(PassageTest, ListingAndRemovalAtEitherEndOrInTheMiddleKeepTheOrder) {
    auto code = CodeRegistry::create(project->getRootCode(), u"c", -1, false);
    std::mt19937 random(20261218);
    const auto below = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    std::vector<std::shared_ptr<Coding>> all;
    // Holds exactly the passages listed at present: an entry is added on listing and erased on
    // removal.
    std::map<const Passage*, int> listedAt; // listed passages and when they were listed
    int clock = 0;
    // Rebuilds the wanted list from scratch. Where neither passage compares less than the other,
    // the later listing goes behind; as no two listings share a clock value, the result is unique
    // and std::sort will do.
    const auto expected = [&] {
        std::vector<std::shared_ptr<Coding>> listed;
        for (const auto& c : all)
            if (listedAt.count(c.get()))
                listed.push_back(c);
        std::sort(listed.begin(), listed.end(), [&](const auto& a, const auto& b) {
            if (PassageRegistry::compare_pos_code(a, b))
                return true;
            if (PassageRegistry::compare_pos_code(b, a))
                return false;
            return listedAt.at(a.get()) < listedAt.at(b.get());
        });
        return listed;
    };
    // Meant for passages that are not listed at the time. Listing a listed one again changes
    // nothing in the registry, while the clock here would still move it behind its equals.
    const auto list = [&](const std::shared_ptr<Coding>& c) {
        PassageRegistry::insert(c, false);
        listedAt[c.get()] = clock++;
    };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const int pattern = round % 3;
        const int count = 1 + below(60);
        for (int i = 0; i < count; ++i) {
            // Descending starts (each new one in front), ascending ones, or anywhere; many
            // equal ranges.
            const int start = pattern == 0   ? 500 - round * 10 - i
                              : pattern == 1 ? 500 + round * 10 + i
                                             : below(600);
            all.push_back(PassageRegistry::create(doc, Range(start, below(3)), code));
            list(all.back());
            // Reads at random moments only, so that insertions happen both right after a read and
            // several in a row.
            if (below(4) == 0) { // a read in between: the list stays in order
                ASSERT_EQ(PassageRegistry::getCodings(doc.get()), expected());
            }
        }
        ASSERT_EQ(PassageRegistry::getCodings(doc.get()), expected());
        // At most as many removals as passages were added in this round, so the list tends to grow
        // over the rounds.
        const int removals = below(count + 1);
        for (int i = 0; i < removals; ++i) {
            // From the front, from the back, or any, listed or not.
            auto listed = expected();
            std::shared_ptr<Coding> gone;
            // About a third of the choices may hit an unlisted passage, for which both the removal
            // and the erase below do nothing.
            if (listed.empty() || below(3) == 0)
                gone = all[size_t(below(int(all.size())))];
            else
                gone = below(2) ? listed.front() : listed.back();
            PassageRegistry::remove(gone);
            listedAt.erase(gone.get());
            if (below(3) == 0) {
                ASSERT_EQ(PassageRegistry::getCodings(doc.get()), expected());
            }
        }
        ASSERT_EQ(PassageRegistry::getCodings(doc.get()), expected());
        // A removed passage listed again goes behind its equals.
        if (!all.empty() && below(2) == 0) {
            const auto again = all[size_t(below(int(all.size())))];
            // The passage may be unlisted already; removing it first makes sure that the listing
            // below is a real one with a new place.
            PassageRegistry::remove(again);
            listedAt.erase(again.get());
            list(again);
            ASSERT_EQ(PassageRegistry::getCodings(doc.get()), expected());
        }
    }
    // Shows that the comparisons ran on a long list and not on one the removals had nearly
    // emptied.
    EXPECT_GT(PassageRegistry::getCodings(doc.get()).size(), 100u);
}
