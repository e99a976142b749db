/*
 * Checks how passages (codings, comments and meta-information ranges) follow edits of their text,
 * merge with partners, and return on undo. Two small commands change the text and run the passage
 * command nested inside their own step, which stands in for real typing and deleting. The fixture
 * registers passages directly, then tests execute commands and compare the whole registered state
 * before, after, and after undo or redo. Ids are part of that state, so a test can tell a restored
 * passage from a fresh one of the same shape. Later tests cover the chains that merge passages as
 * one step, refused arguments, and the repair of loaded data.
 */
#include "commands/PassageCommand.h"

#include "CommandTestSupport.h"
#include "commands/CommandChain.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Person.h"
#include "data/Text.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

/// One registered passage as the tests compare it: id, kind, range, code id or memo ids.
struct Seen {
    int id;
    std::string kind;
    // Start and length as in Range; the printed form below shows the exclusive end instead.
    int start;
    int length;
    // One code id for a coding, the memo ids in order for a comment, or the meta information's id
    // for a meta-information range.
    std::vector<int> extra;
    bool operator==(const Seen& o) const {
        // std::tie compares member by member, so each new member has to be added on both sides.
        return std::tie(id, kind, start, length, extra) ==
               std::tie(o.id, o.kind, o.start, o.length, o.extra);
    }
};

// Lets googletest print readable values when a comparison fails: start 5 and length 4 appear as
// [5,9).
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << s.kind << "#" << s.id << "[" << s.start << "," << s.start + s.length << ")";
    for (int e : s.extra)
        out << " " << e;
    return out;
}

/// Typing as the content command does it: the text changes, then, nested in the same undo
/// step, the passages follow. The inverse removes the text only (the nested inverses restore
/// the passages).
class TypeText : public Command {
public:
    TypeText(std::shared_ptr<Document> document, int pos, kastr text)
        : document_(std::move(document)), pos_(pos), text_(std::move(text)) {
        setProject(document_->getProject());
    }
    // Defined further down, because it creates a DeleteText and needs that class to be complete.
    std::unique_ptr<Command> doStuff() override;

private:
    std::shared_ptr<Document> document_;
    int pos_;
    kastr text_;
};

/// Removing text: content first, then the passages follow (nested). The inverse puts the text
/// back without touching passages.
class DeleteText : public Command {
public:
    // With follow set to false, the command removes text and leaves the passages alone. That is
    // the form used as an inverse, where the nested passage commands have inverses of their own;
    // narrowing here too would change the ranges twice.
    DeleteText(std::shared_ptr<Document> document, Range range, bool follow = true)
        : document_(std::move(document)), range_(range), follow_(follow) {
        setProject(document_->getProject());
    }
    std::unique_ptr<Command> doStuff() override {
        // The text has to be read before it is removed, since the inverse needs it.
        const kastr removed = document_->getSubcontent(range_);
        document_->removeContent(range_);
        if (follow_)
            Command::execute(PassageCommand::createNarrowCommand(document_, range_));
        return std::make_unique<DeleteText::Restore>(document_, range_.getStart(), removed);
    }

private:
    // Undoes a DeleteText on the side of the text. Its own inverse removes the same stretch again,
    // also without following.
    class Restore : public Command {
    public:
        Restore(std::shared_ptr<Document> document, int pos, kastr text)
            : document_(std::move(document)), pos_(pos), text_(std::move(text)) {
            setProject(document_->getProject());
        }
        std::unique_ptr<Command> doStuff() override {
            document_->insertTextWithParStarts(pos_, text_, {});
            // The range is rebuilt from the position and the text's size: u"567" put back at 5
            // gives Range(5, 3).
            return std::make_unique<DeleteText>(document_,
                                                Range(pos_, static_cast<int>(text_.size())), false);
        }

    private:
        std::shared_ptr<Document> document_;
        int pos_;
        kastr text_;
    };

    std::shared_ptr<Document> document_;
    Range range_;
    bool follow_;
};

std::unique_ptr<Command> TypeText::doStuff() {
    // The text goes in first, so the passages are widened or shifted to fit content that already
    // exists.
    document_->insertTextWithParStarts(pos_, text_, {});
    // Typing u"x" at 5 gives Range(5, 1), which serves both the expand command and the inverse.
    const Range inserted(pos_, static_cast<int>(text_.size()));
    Command::execute(PassageCommand::createExpandCommand(document_, inserted));
    return std::make_unique<DeleteText>(document_, inserted, false);
}

// Fixture with one text of 40 characters and two codes. Its helpers register passages without a
// command, so the history holds just what the test itself executes, and state() reads back what is
// registered.
class PassageCommandTest : public cmdtest::CommandFixture {
protected:
    void SetUp() override {
        // The base comes first because the text and the codes below are created in its project.
        CommandFixture::SetUp();
        text = DocumentRegistry::createText(u"Interview", project);
        setContent(u"0123456789abcdefghij0123456789abcdefghij");
        DocumentRegistry::insert(text, -1, project, false);
        codeX = CodeRegistry::create(project->getRootCode(), u"X", -1, false);
        codeY = CodeRegistry::create(project->getRootCode(), u"Y", -1, false);
    }
    void TearDown() override {
        // The passages are taken out while the text and project still exist, before the base
        // fixture takes its part down.
        PassageRegistry::removeAll(text.get());
        CommandFixture::TearDown();
    }

    void setContent(const kastr& content) {
        // Paragraph starts are computed from the same content, so the two cannot disagree after a
        // test replaces the text.
        text->setContent(content, Document::computeParaStarts(content));
    }

    /// A coding registered directly, as a loaded project has it.
    std::shared_ptr<Coding> coding(const std::shared_ptr<Code>& code, int start, int end) {
        // The helper takes an exclusive end while Range takes a length: coding(codeX, 11, 20)
        // registers Range(11, 9).
        auto c = PassageRegistry::create(text, Range(start, end - start), code);
        PassageRegistry::insert(c, false);
        return c;
    }

    /// A comment registered directly with one registered memo per given memo content.
    std::shared_ptr<Comment> comment(int start, int end, int memos = 1, bool ai = false) {
        auto c = ai ? PassageRegistry::createAIComment(text, Range(start, end - start))
                    : PassageRegistry::create(text, Range(start, end - start));
        for (int i = 0; i < memos; ++i) {
            // Comment and memo are linked both ways: the memo holds its owner weakly, and the
            // comment lists the memo.
            auto memo = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(c));
            c->addMemo(memo);
            DocumentRegistry::insert(memo, -1, project, false);
        }
        PassageRegistry::insert(c, false);
        return c;
    }

    // Keeps the order in which the registry returns the passages, so comparing two states also
    // compares their order.
    std::vector<Seen> state() const {
        std::vector<Seen> out;
        for (const auto& p : PassageRegistry::getPassages(text.get())) {
            // The kind "?" remains if none of the casts below fits, which makes an unexpected
            // passage stand out in a comparison.
            Seen s{p->getId(), "?", p->getStart(), p->getLength(), {}};
            if (auto c = std::dynamic_pointer_cast<Coding>(p)) {
                s.kind = "coding";
                s.extra.push_back(c->getCode()->getId());
            } else if (auto m = std::dynamic_pointer_cast<Comment>(p)) {
                // An AI comment also passes the cast to Comment, so the narrower type is asked for
                // inside this branch.
                s.kind = std::dynamic_pointer_cast<AIComment>(p) ? "ai" : "comment";
                for (const auto& memo : m->getMemos(Memoable::memosAndImpulses()))
                    s.extra.push_back(memo->getId());
            } else if (auto r = std::dynamic_pointer_cast<MetaInfoRange>(p)) {
                s.kind = "meta";
                s.extra.push_back(r->getMetaInfo()->getId());
            }
            out.push_back(s);
        }
        return out;
    }

    /// The state without ids, for steps that create fresh passages again when redone.
    static std::vector<Seen> shape(std::vector<Seen> list) {
        // The list was passed by value, so clearing the ids leaves the caller's state as it was.
        for (Seen& s : list)
            s.id = 0;
        return list;
    }

    // Describes the coding by its current range. It checks which codings are registered; where the
    // range itself is in question, seenAt states the expected numbers.
    static Seen seen(const std::shared_ptr<Coding>& c) {
        return {c->getId(), "coding", c->getStart(), c->getLength(), {c->getCode()->getId()}};
    }
    // Takes id and code from the coding but start and exclusive end from the test.
    Seen seenAt(const std::shared_ptr<Coding>& c, int start, int end) const {
        return {c->getId(), "coding", start, end - start, {c->getCode()->getId()}};
    }

    std::vector<int> memoIds(const std::shared_ptr<Comment>& c) const {
        std::vector<int> ids;
        for (const auto& m : c->getMemos(Memoable::memosAndImpulses()))
            ids.push_back(m->getId());
        return ids;
    }
    // Asks the registry by address, so it tells whether this very object is registered, not one
    // like it.
    bool registered(const std::shared_ptr<Document>& d) const {
        return DocumentRegistry::getDocument(d.get()) != nullptr;
    }

    void undo() { CommandRegistry::undo(project); }
    void redo() { CommandRegistry::redo(project); }

    std::shared_ptr<Text> text;
    std::shared_ptr<Code> codeX;
    std::shared_ptr<Code> codeY;
};

// --- following content edits --------------------------------------------------------------------

TEST_F(PassageCommandTest, TypingInsideACodingKeepsTheNextCodingOfTheSameCodeApart) {
    // One free character, at 10, separates the two codings. Typing at 5 makes them [0, 11) and
    // [12, 21), and the gap must survive: were the first widened before the second moved, they
    // would touch at 11.
    auto a = coding(codeX, 0, 10);
    auto b = coding(codeX, 11, 20);
    const auto before = state();

    Command::execute(std::make_unique<TypeText>(text, 5, u"x"));
    EXPECT_EQ(state(), (std::vector<Seen>{seenAt(a, 0, 11), seenAt(b, 12, 21)}));

    undo();
    EXPECT_EQ(state(), before);
    redo();
    EXPECT_EQ(state(), (std::vector<Seen>{seenAt(a, 0, 11), seenAt(b, 12, 21)}));
}

TEST_F(PassageCommandTest, TypingFollowsTheAppendRules) {
    // Typing at a coding's start shifts it, strictly inside grows it, at its end leaves it.
    struct Case {
        // The typing position, followed by the range expected for a coding that starts as [5, 10).
        int at;
        int start;
        int end;
    };
    // Before the coding, at its start, strictly inside, at its end, and behind it. At 5 the coding
    // moves to [6, 11); at 7 it grows to [5, 11); at 10 it stays.
    const Case cases[] = {{4, 6, 11}, {5, 6, 11}, {7, 5, 11}, {10, 5, 10}, {12, 5, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto x = coding(codeX, 5, 10);
        Command::execute(std::make_unique<TypeText>(text, c.at, u"x"));
        EXPECT_EQ(state(), (std::vector<Seen>{seenAt(x, c.start, c.end)}));
        undo();
        EXPECT_EQ(state(), (std::vector<Seen>{seenAt(x, 5, 10)}));
        // Undo has restored the text but the coding was registered directly, so it must be removed
        // by hand before the next case.
        PassageRegistry::remove(x);
    }
}

TEST_F(PassageCommandTest, PersonRangesOfConsecutiveParagraphsStayApartWhenTypingInTheFirst) {
    // Marker, "hello", paragraph sign at 6; marker at 7, "world".
    setContent(u"\uF476hello\u2029\uF476world");
    // Both ranges carry the same information and touch at 7, which would make them candidates for
    // merging; the paragraph boundary is what keeps them two.
    auto person = std::make_shared<Person>(u"Ann", text, project);
    auto info = std::make_shared<PersonMetaInfo>(person, project);
    auto first = PassageRegistry::createMetaInfoRange(text, Range(0, 7), info);
    auto second = PassageRegistry::createMetaInfoRange(text, Range(7, 6), info);
    PassageRegistry::insert(first, false);
    PassageRegistry::insert(second, false);

    Command::execute(std::make_unique<TypeText>(text, 3, u"x"));
    const auto after = state();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].id, first->getId());
    EXPECT_EQ(after[1].id, second->getId());
    // The typed character widens the first range from 7 to 8 characters and shifts the second from
    // 7 to 8, so they still meet without overlapping.
    EXPECT_EQ(first->getRange(), Range(0, 8));
    EXPECT_EQ(second->getRange(), Range(8, 6));

    // Typing at the end of a person range extends it.
    Command::execute(std::make_unique<TypeText>(text, 14, u"!"));
    // The text has 14 characters by now, so 14 is the end of the second range. A coding would have
    // stayed as it was, as the append rules above show.
    EXPECT_EQ(second->getRange(), Range(8, 7));
}

// Deleting [5, 8) moves the second coding from [8, 12) to [5, 9), where it touches [0, 5), and the
// two become [0, 9). The coding of the other code, [6, 9), loses two characters and ends as [5,
// 6).
TEST_F(PassageCommandTest, DeletingTheGapBetweenTwoCodingsMergesThemAndUndoRestoresBoth) {
    auto a = coding(codeX, 0, 5);
    auto b = coding(codeX, 8, 12);
    auto other = coding(codeY, 6, 9);
    const auto before = state();

    Command::execute(std::make_unique<DeleteText>(text, Range(5, 3)));
    const auto after = state();
    ASSERT_EQ(after.size(), 2u);
    // Y lost its part inside the gap and moved to the deletion point.
    EXPECT_EQ(after[0].kind, "coding");
    // Looked up by code, because the merged coding has a new id that the test cannot know
    // beforehand.
    const auto merged = std::find_if(after.begin(), after.end(),
                                     [&](const Seen& s) { return s.extra[0] == codeX->getId(); });
    ASSERT_NE(merged, after.end());
    EXPECT_EQ(merged->start, 0);
    EXPECT_EQ(merged->length, 9);
    // The merge yields a fresh coding instead of widening one of the old ones.
    EXPECT_NE(merged->id, a->getId());
    EXPECT_NE(merged->id, b->getId());
    EXPECT_EQ(other->getRange(), Range(5, 1));
    EXPECT_EQ(PassageRegistry::getRecentCoding()->getId(), merged->id);

    undo();
    // Ids count here: the two original codings have to return, not copies with the same ranges.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(a->getRange(), Range(0, 5));
    EXPECT_EQ(b->getRange(), Range(8, 4));
    // Redo runs the edit again, which merges into another fresh coding.
    redo();
    // Compared without ids, as the fresh coding of the second run has another id than that of the
    // first.
    EXPECT_EQ(shape(state()), shape(after));
}

TEST_F(PassageCommandTest, NarrowCommandMergesCodingsThatNowTouch) {
    // The same as above through the narrow command alone (content left as it is).
    auto a = coding(codeX, 0, 5);
    auto b = coding(codeX, 8, 12);
    const auto before = state();
    // Range(5, 3) describes a deletion that the content never went through, so the result shows
    // the passage side alone.
    Command::execute(PassageCommand::createNarrowCommand(text, Range(5, 3)));
    const auto after = state();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].start, 0);
    EXPECT_EQ(after[0].length, 9);
    // The old codings leave the registry, although the test's pointers keep the objects alive.
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(a.get()));
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(b.get()));
    undo();
    EXPECT_EQ(state(), before);
}

// A passage is deleted when it had characters and lost them all. One that was empty before lost
// nothing, so it stays and is merely moved to the deletion point if it lay inside.
TEST_F(PassageCommandTest, NarrowingDeletesOnlyWhatTheDeletionShrankAway) {
    struct Case {
        const char* name;
        int start;
        int end;
        // When this is false the two numbers that follow are not looked at.
        bool kept;
        int newStart;
        int newEnd;
    };
    // Deletion [10, 15).
    const Case cases[] = {
        {"covered", 10, 15, false, 0, 0},
        {"one character inside", 12, 13, false, 0, 0},
        {"empty, behind", 20, 20, true, 15, 15},
        {"empty, before", 3, 3, true, 3, 3},
        {"empty, inside", 12, 12, true, 10, 10},
        {"empty, at the end", 15, 15, true, 10, 10},
        {"overlapping start", 8, 12, true, 8, 10},
        {"overlapping end", 13, 18, true, 10, 13},
        {"around", 5, 20, true, 5, 15},
        {"touching before", 6, 10, true, 6, 10},
    };
    // To trace one case: "overlapping end" starts as [13, 18), loses the characters 13 and 14, and
    // keeps three characters from the deletion point on, which gives [10, 13).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto x = coding(codeX, c.start, c.end);
        Command::execute(std::make_unique<DeleteText>(text, Range(10, 5)));
        if (c.kept)
            EXPECT_EQ(state(), (std::vector<Seen>{seenAt(x, c.newStart, c.newEnd)}));
        else
            EXPECT_TRUE(state().empty());
        undo();
        // Holds for the deleted passages too: they come back with their old id and range.
        EXPECT_EQ(state(), (std::vector<Seen>{seenAt(x, c.start, c.end)}));
        PassageRegistry::remove(x);
    }
}

TEST_F(PassageCommandTest, ACommentRemovedByADeletionTakesItsMemosAndComesBackWithThem) {
    // The deletion of [8, 18) below covers the comment's [10, 14) completely.
    auto c = comment(10, 14, 2);
    // Holds the memo objects through the deletion, so they can still be looked up once they are no
    // longer registered.
    const auto memos = c->getMemos(Memoable::memosAndImpulses());
    const auto ids = memoIds(c);
    Command::execute(std::make_unique<DeleteText>(text, Range(8, 10)));
    EXPECT_TRUE(state().empty());
    for (const auto& m : memos)
        EXPECT_FALSE(registered(m));
    undo();
    ASSERT_EQ(state().size(), 1u);
    EXPECT_EQ(state()[0].id, c->getId());
    // The comment gets its memos back in their former order.
    EXPECT_EQ(memoIds(c), ids);
    for (const auto& m : memos)
        EXPECT_TRUE(registered(m));
}

// --- single commands
// ------------------------------------------------------------------------------

TEST_F(PassageCommandTest, InversesOfTheSingleCommands) {
    auto x = coding(codeX, 5, 10);
    // The set-range inverse restores the range at execution time, not at creation time.
    auto set = PassageCommand::createSetRangeOnlyCommand(x, Range(1, 2));
    // Changes the range between creating and executing the command, from (5, 5) to (6, 3). An
    // inverse that remembered the range at creation would bring back (5, 5).
    x->setRange(Range(6, 3));
    Command::execute(std::move(set));
    EXPECT_EQ(x->getRange(), Range(1, 2));
    undo();
    EXPECT_EQ(x->getRange(), Range(6, 3));

    // The argument is an offset, not a position: start 6 becomes 13 and the length stays 3.
    Command::execute(PassageCommand::createMoveCommand(x, 7));
    EXPECT_EQ(x->getRange(), Range(13, 3));
    undo();
    EXPECT_EQ(x->getRange(), Range(6, 3));

    Command::execute(PassageCommand::createSetCodeOnlyCommand(x, codeY));
    EXPECT_EQ(x->getCode(), codeY);
    undo();
    EXPECT_EQ(x->getCode(), codeX);

    Command::execute(PassageCommand::createDeletePassageCommand(x));
    EXPECT_TRUE(state().empty());
    undo();
    // The same coding is registered again, with its id, code and range.
    EXPECT_EQ(state(), (std::vector<Seen>{seen(x)}));

    // This command is not executed; the test just reads its mode.
    auto expand = PassageCommand::createExpandCommand(text, Range(0, 1));
    EXPECT_EQ(expand->getMode(), EditMode::EXPAND);
}

TEST_F(PassageCommandTest, PlainInsertAbsorbsOverlappingPartnersAndUndoRestoresThem) {
    auto old = coding(codeX, 0, 20);
    auto touching = coding(codeX, 30, 35);
    auto foreign = coding(codeY, 0, 40);
    const auto before = state();
    // The new range is [5, 30): it overlaps [0, 20) and touches [30, 35), so the union is [0, 35).
    // The coding is not registered yet; the command does that.
    auto added = std::make_shared<Coding>(text, Range(5, 25), codeX);
    Command::execute(PassageCommand::createInsertPassageCommand(added));
    // What remains is the added coding and the one of the other code.
    EXPECT_EQ(state().size(), 2u);
    EXPECT_EQ(added->getRange(), Range(0, 35)); // nothing that was coded loses its code
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(foreign.get()));
    undo();
    EXPECT_EQ(state(), before);
    // The absorbing widened the object itself, so undo must also give it back its own range, from
    // which redo then grows it again.
    EXPECT_EQ(added->getRange(), Range(5, 25));
    redo();
    EXPECT_EQ(added->getRange(), Range(0, 35));
}

TEST_F(PassageCommandTest, DeletingTheDestinationOfAnAnchorKeepsItsReference) {
    auto anchor = std::make_shared<AnchorMetaInfo>(u"old", project);
    auto src = PassageRegistry::createMetaInfoRange(text, Range(0, 3), anchor);
    auto dst = PassageRegistry::createMetaInfoRange(text, Range(5, 3), anchor);
    anchor->setSrcMetaInfoRange(src);
    anchor->setDstMetaInfoRange(dst);
    PassageRegistry::insert(src, false);
    PassageRegistry::insert(dst, false);

    // Deleting the source leaves the reference text alone; the destination is what the reference
    // depends on.
    Command::execute(PassageCommand::createDeletePassageCommand(src));
    EXPECT_EQ(anchor->getInitialRefString(), u"old");
    Command::execute(PassageCommand::createDeletePassageCommand(dst));
    // Without a destination, the reference text becomes the name of the document the range lay in.
    EXPECT_EQ(anchor->getInitialRefString(), u"Interview");
    // One undo takes back the deletion of the destination alone; the source stays deleted.
    undo();
    EXPECT_EQ(anchor->getInitialRefString(), u"old");
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(dst.get()));
}

// --- coding chains
// --------------------------------------------------------------------------------

TEST_F(PassageCommandTest, CodingARangeThatOverlapsOneCodingAndTouchesAnotherGivesOneCoding) {
    auto left = coding(codeX, 0, 5);
    auto right = coding(codeX, 10, 15);
    auto foreign = coding(codeY, 4, 11);
    const auto before = state();

    // Range(3, 7) is [3, 10): it overlaps [0, 5) and merely touches [10, 15), and both count as
    // partners. The coding of the other code overlaps as well but stays out of it.
    auto result = PassageCommand::executeNewCoding(text, Range(3, 7), codeX);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRange(), Range(0, 15));
    EXPECT_NE(result->getId(), left->getId());
    EXPECT_NE(result->getId(), right->getId());
    EXPECT_EQ(state(), (std::vector<Seen>{seen(result), seen(foreign)}));
    EXPECT_EQ(PassageRegistry::getRecentCoding(), result);

    undo();
    EXPECT_EQ(state(), before);
    redo();
    // Redo brings back the very coding that was returned, with the same id, unlike the redo of a
    // text deletion, which merges anew.
    EXPECT_EQ(state(), (std::vector<Seen>{seen(result), seen(foreign)}));
}

TEST_F(PassageCommandTest, CodingInsideOrBesideExistingCodings) {
    auto outer = coding(codeX, 5, 15);
    // Inside: a new coding with the same range replaces the old one.
    auto inside = PassageCommand::executeNewCoding(text, Range(7, 2), codeX);
    EXPECT_NE(inside->getId(), outer->getId());
    EXPECT_EQ(state(), (std::vector<Seen>{seenAt(inside, 5, 15)}));
    // Another code never merges.
    auto other = PassageCommand::executeNewCoding(text, Range(7, 2), codeY);
    EXPECT_EQ(state().size(), 2u);
    // An empty range at a coding's end is absorbed.
    auto empty = PassageCommand::executeNewCoding(text, Range(15, 0), codeX);
    // The empty range at 15 touches the end of [5, 15), so it adds nothing to the union and leaves
    // no empty coding behind.
    EXPECT_EQ(empty->getRange(), Range(5, 10));
    EXPECT_EQ(state().size(), 2u);
    (void)other;
}

TEST_F(PassageCommandTest, ModifyAndSetCodeMergeAndKeepTheCreationTime) {
    auto a = coding(codeX, 0, 5);
    auto b = coding(codeY, 8, 12);
    auto c = coding(codeY, 20, 25);
    // A fixed time far from the present, so the comparison below cannot succeed by a fresh coding
    // having been made at about the same moment.
    a->setCreationTime(LifeCycle::TimePoint(std::chrono::microseconds(1000)));
    // Without partners: the same coding gets the new range.
    EXPECT_EQ(PassageCommand::executeModifyCoding(a, Range(0, 6)), a);
    EXPECT_EQ(a->getRange(), Range(0, 6));
    // Re-coded onto an overlapping coding of the new code: one fresh coding.
    auto moved = PassageCommand::executeModifyCoding(a, Range(4, 5));
    EXPECT_EQ(moved, a);
    // The coding stands at [4, 9) and the other code already has [8, 12), so the change of code
    // joins them to [4, 12), which is Range(4, 8). The coding at 20 has no contact and stays.
    auto recoded = PassageCommand::executeSetCode(a, codeY);
    EXPECT_NE(recoded, a);
    EXPECT_EQ(recoded->getCode(), codeY);
    EXPECT_EQ(recoded->getRange(), Range(4, 8));
    EXPECT_EQ(recoded->getCreationTime(), a->getCreationTime());
    EXPECT_EQ(state(), (std::vector<Seen>{seen(recoded), seen(c)}));
    undo();
    // A single undo reverses the whole merge: the old coding returns with its former code, and its
    // partner is registered again.
    EXPECT_EQ(state(), (std::vector<Seen>{seenAt(a, 4, 9), seen(b), seen(c)}));
    EXPECT_EQ(a->getCode(), codeX);
}

// --- meta-information ranges
// ----------------------------------------------------------------------

TEST_F(PassageCommandTest, MergeIntentDecidesAcrossParagraphs) {
    setContent(u"\uF476hello\u2029\uF476world");
    auto person = std::make_shared<Person>(u"Ann", text, project);
    auto info = std::make_shared<PersonMetaInfo>(person, project);
    auto first = PassageCommand::executeNewMetaInfoRange(info, text, Range(0, 7));

    // A chain collects commands first and runs them on execute(), after which one undo takes them
    // back together. The new range comes out through the reference argument.
    CommandChain byPolicy(project, -1);
    std::shared_ptr<MetaInfoRange> kept;
    PassageCommand::chainNewMetaInfoRange(byPolicy, info, text, Range(7, 6), kept,
                                          MergeIntent{0, 0});
    byPolicy.execute();
    // With {0, 0} the ranges stay apart, although they carry the same information and meet at 7.
    EXPECT_EQ(state().size(), 2u);
    EXPECT_EQ(kept->getRange(), Range(7, 6));
    // Removes the second range again, so the next chain also starts with the first range alone.
    undo();

    CommandChain always(project, -1);
    std::shared_ptr<MetaInfoRange> joined;
    PassageCommand::chainNewMetaInfoRange(always, info, text, Range(7, 6), joined,
                                          MergeIntent{1, 1});
    always.execute();
    ASSERT_EQ(state().size(), 1u);
    // With {1, 1} the ranges [0, 7) and [7, 13) are joined across the paragraph sign.
    EXPECT_EQ(joined->getRange(), Range(0, 13));
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(first.get()));
}

TEST_F(PassageCommandTest, FiredMetaInfoRangeLeavesNoUndoEntry) {
    auto info =
        std::make_shared<PersonMetaInfo>(std::make_shared<Person>(u"B", text, project), project);
    // Cleared first, so that a dirty stack at the end can be put down to the fired command.
    stack()->setDirty(false);
    const bool couldUndo = stack()->canUndo();
    auto r = PassageCommand::fireNewMetaInfoRange(info, text, Range(2, 3), MergeIntent{0, 0});
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(r.get()));
    // Compared with the earlier value instead of false, so the test does not depend on what the
    // setup recorded. The change still has to mark the stack as dirty.
    EXPECT_EQ(stack()->canUndo(), couldUndo);
    EXPECT_TRUE(stack()->isDirty());
}

// --- comment chains
// -------------------------------------------------------------------------------

TEST_F(PassageCommandTest, ANewCommentThatAbsorbsTwoCommentsGetsItsMemoFirstThenTheirsInTextOrder) {
    // The later comment is created first, so an order by creation or id would differ from the
    // order in the text that the test expects.
    auto late = comment(10, 15, 1);
    auto early = comment(0, 5, 2);
    auto ai = comment(5, 8, 1, true);
    early->setCreationTime(LifeCycle::TimePoint(std::chrono::microseconds(5)));
    const auto lateMemos = memoIds(late);
    const auto earlyMemos = memoIds(early);
    const auto before = state();

    // Range(4, 7) is [4, 11): it overlaps [0, 5) and [10, 15), which gives [0, 15). The AI comment
    // at [5, 8) lies inside and is left out.
    auto result = PassageCommand::executeNewComment(text, Range(4, 7));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRange(), Range(0, 15));
    EXPECT_EQ(result->getCreationTime(), early->getCreationTime());
    const auto memos = result->getMemos(Memoable::memosAndImpulses());
    // One fresh memo for the new comment, two from the early comment and one from the late one.
    ASSERT_EQ(memos.size(), 4u);
    EXPECT_TRUE(registered(memos[0]));
    EXPECT_EQ(memos[0]->getOwner().lock(), std::shared_ptr<Memoable>(result));
    EXPECT_EQ(memoIds(result),
              (std::vector<int>{memos[0]->getId(), earlyMemos[0], earlyMemos[1], lateMemos[0]}));
    // The AI comment does not merge with plain ones.
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(ai.get()));
    EXPECT_EQ(state().size(), 2u);

    undo();
    EXPECT_EQ(state(), before);
    // The fresh memo goes with its comment, while the absorbed memos return to their former
    // owners.
    EXPECT_FALSE(registered(memos[0]));
    EXPECT_EQ(memoIds(early), earlyMemos);
    EXPECT_EQ(memoIds(late), lateMemos);
}

TEST_F(PassageCommandTest, ModifyingACommentOntoAnotherMovesTheMemosInTextOrder) {
    auto moving = comment(20, 25, 1);
    auto target = comment(2, 6, 1);
    const auto movingMemos = memoIds(moving);
    const auto targetMemos = memoIds(target);
    // The new range [5, 8) overlaps the target's [2, 6), so the result spans [2, 8), which is
    // Range(2, 6).
    auto result = PassageCommand::executeModifyComment(moving, Range(5, 3));
    ASSERT_NE(result, moving);
    EXPECT_EQ(result->getRange(), Range(2, 6));
    // The changed comment's memos count at its current start (20), after the target's.
    EXPECT_EQ(memoIds(result), (std::vector<int>{targetMemos[0], movingMemos[0]}));
    undo();
    // Undo has to part the memos again as well as restore the range.
    EXPECT_EQ(memoIds(moving), movingMemos);
    EXPECT_EQ(moving->getRange(), Range(20, 5));
}

TEST_F(PassageCommandTest, CommentsNeedADocumentThatAllowsMemos) {
    // A bare Document, in contrast to the fixture's Text, on which comments work.
    auto plain = std::make_shared<Document>(project);
    plain->setContent(u"abc", {0});
    const bool couldUndo = stack()->canUndo();
    EXPECT_EQ(PassageCommand::executeNewComment(plain, Range(0, 2)), nullptr);
    EXPECT_EQ(stack()->canUndo(), couldUndo);
    CommandChain chain(project, -1);
    // Starts out non-null, so the check below proves that the refused call resets it instead of
    // leaving an old comment in the caller's hands.
    std::shared_ptr<Comment> out = PassageRegistry::create(text, Range(0, 1));
    PassageCommand::chainNewComment(chain, plain, Range(0, 2), out);
    EXPECT_EQ(out, nullptr);
}

TEST_F(PassageCommandTest, DeletingACommentDeletesItsMemosAndUndoBringsThemBack) {
    auto c = comment(3, 9, 2);
    const auto memos = c->getMemos(Memoable::memosAndImpulses());
    PassageCommand::executeDeleteComment(c);
    EXPECT_TRUE(state().empty());
    for (const auto& m : memos)
        EXPECT_FALSE(registered(m));
    undo();
    // Compares the pointers and their order: the same memo objects come back, not new ones.
    EXPECT_EQ(c->getMemos(Memoable::memosAndImpulses()), memos);
    for (const auto& m : memos)
        EXPECT_TRUE(registered(m));
    // Comment and memos return with a single undo, so their deletion was one step.
    EXPECT_EQ(state().size(), 1u);
}

// Each call must return null, or simply return, and must leave no step behind that the user could
// undo.
TEST_F(PassageCommandTest, NullArgumentsAreRefusedSilently) {
    const bool couldUndo = stack()->canUndo();
    EXPECT_EQ(PassageCommand::executeModifyCoding(nullptr, Range(0, 1)), nullptr);
    EXPECT_EQ(PassageCommand::executeSetCode(nullptr, codeX), nullptr);
    EXPECT_EQ(PassageCommand::executeModifyComment(nullptr, Range(0, 1)), nullptr);
    EXPECT_EQ(PassageCommand::executeModifyMetaInfoRange(nullptr, Range(0, 1)), nullptr);
    PassageCommand::executeDeleteComment(nullptr);
    EXPECT_EQ(PassageCommand::executeNewCoding(nullptr, Range(0, 1), codeX), nullptr);
    EXPECT_EQ(PassageCommand::executeNewAIComment(nullptr, Range(0, 1)), nullptr);
    EXPECT_EQ(stack()->canUndo(), couldUndo);
    CommandChain chain(project, -1);
    // A real coding, for the same reason as in the comment test above: the refused chain call has
    // to set it to null.
    std::shared_ptr<Coding> out = coding(codeX, 0, 1);
    PassageCommand::chainNewCoding(chain, nullptr, Range(0, 1), codeX, out);
    EXPECT_EQ(out, nullptr);
}

// --- repairing loaded data
// ------------------------------------------------------------------------

TEST_F(PassageCommandTest, FixPassagesMergesOverlappingCodingsAndComments) {
    // The first coding [0, 5) overlaps [3, 8), and the two together touch [8, 10), so a merge has
    // to go on from the grown range to reach [0, 10). The coding at 20 is out of reach.
    auto x1 = coding(codeX, 0, 5);
    auto x2 = coding(codeX, 3, 8);
    auto x3 = coding(codeX, 8, 10);
    auto x4 = coding(codeX, 20, 25);
    auto y = coding(codeY, 4, 6);
    // The comments form a chain of the same kind: [0, 5), [3, 9) and [9, 12) become [0, 12). The
    // AI comment at [11, 13) overlaps the result but keeps to itself.
    auto c1 = comment(0, 5, 1);
    auto c2 = comment(3, 9, 2);
    auto c3 = comment(9, 12, 1);
    auto aiA = comment(11, 13, 1, true);
    // Collected before the repair, in text order, because the absorbed comments may no longer list
    // their memos afterwards.
    std::vector<int> expectedMemos = memoIds(c1);
    for (const auto& c : {c2, c3})
        for (int id : memoIds(c))
            expectedMemos.push_back(id);
    const auto aiMemos = memoIds(aiA);

    PassageRegistry::fixPassages(project);

    // Here the first passage survives and is widened, where the commands above would create a
    // fresh one.
    EXPECT_EQ(x1->getRange(), Range(0, 10));
    EXPECT_EQ(y->getRange(), Range(4, 2));
    EXPECT_EQ(x4->getRange(), Range(20, 5));
    for (const auto& gone : std::vector<std::shared_ptr<Passage>>{x2, x3, c2, c3})
        EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(gone.get()));
    EXPECT_EQ(c1->getRange(), Range(0, 12));
    EXPECT_EQ(memoIds(c1), expectedMemos);
    // Moving a memo takes more than listing it: its owner must point to the surviving comment too.
    for (const auto& memo : c1->getMemos(Memoable::memosAndImpulses()))
        EXPECT_EQ(memo->getOwner().lock(), std::shared_ptr<Memoable>(c1));
    EXPECT_EQ(memoIds(aiA), aiMemos);
    EXPECT_EQ(state().size(), 5u); // x1, y, x4, c1, the AI comment

    // Consistent data is left alone.
    const auto fixed = state();
    // A second run checks that the repair settles: it must find nothing left to merge, and ids,
    // ranges and memo order stay equal.
    PassageRegistry::fixPassages(project);
    EXPECT_EQ(state(), fixed);
}

} // namespace
