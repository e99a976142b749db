// Many deletions as one step: the passages behind the last stretch move as one block (one move
// notice, as typing moves them), the others one by one with their own notices; undo and redo
// put every passage back in place and in order.
#include "ContentTestSupport.h"

#include "commands/BulkContentDeletionCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cmdtest;

namespace {

/// What the registry tells of moved and changed ranges, by passage name.
class RangeNotices : public PassageRegistryObserver {
public:
    // Members are initialised in declaration order, so the names are in place before the
    // registration lets notices arrive; on destruction the registration goes first.
    explicit RangeNotices(
        const std::vector<std::pair<std::string, std::shared_ptr<Passage>>>& named)
        : named_(named), registration_(PassageRegistry::enregisterObserver(this, false)) {}

    // Each block move adds one entry, offset first and then the names in the order the move lists
    // them, so the size of `moves` counts the blocks.
    void beforeMovePassages(const PassageMove& move) override {
        std::string moved;
        for (const auto& p : move.getPassages())
            moved += name(p.get()) + " ";
        moves.push_back(std::to_string(move.getOffset()) + ": " + moved);
    }
    void afterMovePassages(const PassageMove&) override {}
    // Names are appended without a check for repeats, so a passage announced twice would show up
    // twice in the string.
    void beforeUpdatePassage(const PassageEvent& event) override {
        before += name(event.getPassage().get()) + " ";
    }
    void afterUpdatePassage(const PassageEvent& event) override {
        after += name(event.getPassage().get()) + " ";
    }

    std::vector<std::string> moves;
    std::string before;
    std::string after;

private:
    std::string name(const Passage* passage) const {
        for (const auto& [n, p] : named_)
            if (p.get() == passage)
                return n;
        // A passage that is not in the list, such as one newly made by a merge, shows as "?" and
        // makes the comparison with the expected text fail.
        return "?";
    }

    // The shared pointers keep the passages alive, so the address comparison in `name` cannot
    // match a new object at a reused address.
    std::vector<std::pair<std::string, std::shared_ptr<Passage>>> named_;
    ObserverRegistration registration_;
};

class BulkContentDeletionTest : public CommandFixture {};

} // namespace

// The stretches cover 4 to 5 and 10 to 11. The passages lie before both, around the second,
// between them, right at the end of the last (12) and beyond it (13 and 15).
TEST_F(BulkContentDeletionTest, MovesThePassagesBehindTheLastStretchAsOneBlock) {
    const auto text = DocumentRegistry::createText(u"T", u"abcdefghijklmnopqrst", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    std::vector<std::pair<std::string, std::shared_ptr<Passage>>> named;
    // One code each, so that passages meeting at a stretch do not merge.
    const auto coding = [&](const char* name, const Range& range) {
        const auto code = CodeRegistry::create(project->getRootCode(), u"K", -1, false);
        const auto passage = PassageRegistry::create(text, range, code);
        PassageRegistry::insert(passage, false);
        named.emplace_back(name, std::static_pointer_cast<Passage>(passage));
    };
    coding("front", Range(0, 3));
    coding("across", Range(6, 6));
    coding("between", Range(7, 2));
    coding("atEnd", Range(12, 3));
    coding("behind", Range(13, 2));
    const auto comment = PassageRegistry::create(text, Range(15, 4));
    PassageRegistry::insert(comment, false);
    named.emplace_back("comment", std::static_pointer_cast<Passage>(comment));
    // Reads the registry anew at each call and keeps its order. Names are found by object
    // identity, so a replaced passage would lose its name in the output.
    const auto ranges = [&] {
        std::string out;
        for (const auto& p : PassageRegistry::getPassages(text.get())) {
            for (const auto& [n, q] : named)
                if (q == p)
                    out += n;
            out +=
                "[" + std::to_string(p->getStart()) + "," + std::to_string(p->getLength()) + "] ";
        }
        return out;
    };
    const std::string before = ranges();
    const TextState beforeState = TextState::of(*text);

    // Created only after the insertions, so that the notices come from the command alone.
    RangeNotices notices(named);
    // Both ranges count in the undeleted text: the second removes "kl", although the first has
    // already taken two units before it.
    Command::execute(std::make_unique<BulkContentDeletionCommand>(
        text, std::vector<Range>{Range(4, 2), Range(10, 2)}));
    EXPECT_EQ(text->getContent(), u"abcdghijmnopqrst");
    // "across" starts two units earlier and loses two of its own: [6,6] becomes [4,4]. "atEnd" has
    // both stretches before it, so 12 becomes 8.
    EXPECT_EQ(ranges(),
              "front[0,3] across[4,4] between[5,2] atEnd[8,3] behind[9,2] comment[11,4] ");
    ASSERT_EQ(notices.moves.size(), 1u);
    // The offset is the sum of both stretches. "atEnd" moves by -4 too, but it starts exactly
    // where the last stretch ends and is therefore announced singly.
    EXPECT_EQ(notices.moves[0], "-4: behind comment ");
    EXPECT_EQ(notices.before, "across between atEnd ");
    EXPECT_EQ(notices.after, "across between atEnd ");
    const std::string deleted = ranges();
    const TextState deletedState = TextState::of(*text);

    // Back: the inverse inserts, and again the passages behind its last insertion move together.
    notices.moves.clear();
    CommandRegistry::undo(project);
    EXPECT_EQ(TextState::of(*text), beforeState);
    // Equal strings also mean that undo kept the same passage objects, since names depend on
    // identity.
    EXPECT_EQ(ranges(), before);
    ASSERT_EQ(notices.moves.size(), 1u);
    EXPECT_EQ(notices.moves[0], "4: behind comment ");
    CommandRegistry::redo(project);
    EXPECT_EQ(TextState::of(*text), deletedState);
    EXPECT_EQ(ranges(), deleted);
}
