/*
 * Tests the commands that insert, delete and change meta information, and the chain that creates
 * an anchor between a passage of a source and one of a destination document. Results are read from
 * the registry's ordered list, from a recorder of the registry's signals and from the inverse
 * command on the undo stack. One rule runs through the simple commands: where nothing changed, no
 * signal is sent and the inverse is empty, so an undo cannot reverse what never happened. The
 * anchor tests add the passage ranges at both ends, which must come and go together with the
 * anchor.
 */
#include "DocumentTestSupport.h"

#include "commands/CommandChain.h"
#include "commands/MetaInfoCommand.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/Person.h"

#include <string>

using namespace cmdtest;

namespace {

/// Records the meta-information actions while it lives (connections are scoped).
struct MetaInfoEvents {
    // Each connection stores this, so a recorder must stay where it was built; a copy or a moved
    // object would not receive the signals.
    MetaInfoEvents() {
        auto& hub = MetaInfoRegistry::actions();
        connections.emplace_back(
            hub.connect(MetaInfoAction::CREATED, &MetaInfoEvents::onCreated, this));
        connections.emplace_back(
            hub.connect(MetaInfoAction::MODIFIED, &MetaInfoEvents::onModified, this));
        connections.emplace_back(
            hub.connect(MetaInfoAction::BEFORE_DELETE, &MetaInfoEvents::onBefore, this));
        connections.emplace_back(
            hub.connect(MetaInfoAction::DELETED, &MetaInfoEvents::onDeleted, this));
    }
    SlotResult onCreated(MetaInfoActionData d) { return record("created", d); }
    SlotResult onModified(MetaInfoActionData d) { return record("modified", d); }
    SlotResult onBefore(MetaInfoActionData d) { return record("before", d); }
    SlotResult onDeleted(MetaInfoActionData d) { return record("deleted", d); }
    SlotResult record(const std::string& what, const MetaInfoActionData& d) {
        log.push_back(what);
        items.push_back(d.item.get());
        return SlotResult::NEXT_SLOT;
    }
    std::vector<std::string> log;
    // Raw pointers, used just to compare identity; they do not keep the items alive.
    std::vector<MetaInfo*> items;
    // Declared last and therefore destroyed first, so the slots are disconnected before the
    // vectors they write to are gone.
    std::vector<ScopedHubConnection> connections;
};

class MetaInfoCommandTest : public DocumentFixture {
protected:
    // Gives the registered items in list order as plain pointers, so a comparison checks both
    // identity and order.
    std::vector<MetaInfo*> listed() const {
        std::vector<MetaInfo*> out;
        for (const auto& m : MetaInfoRegistry::registeredItems(project))
            out.push_back(m.get());
        return out;
    }
    // Looks at the newest undo entry, whose second part is the inverse. An empty stack gives
    // false, so a command that left no entry at all is not mistaken for one with an empty inverse.
    bool lastInverseIsEmpty() const {
        const auto& undo = stack()->getUndoList();
        return !undo.empty() && dynamic_cast<EmptyCommand*>(undo.back().second) != nullptr;
    }
};

TEST_F(MetaInfoCommandTest, InitialReferenceOfAListedAnchorSignalsOnceAndUndoes) {
    auto anchor = MetaInfoRegistry::createAnchor(u"old", project);
    MetaInfoRegistry::insert(anchor, -1, false);
    MetaInfoEvents events;

    Command::execute(MetaInfoCommand::createSetAnchorInitialRefCommand(anchor, u"new"));
    EXPECT_EQ(anchor->getInitialRefString(), u"new");
    EXPECT_EQ(events.log, (std::vector<std::string>{"modified"}));
    EXPECT_EQ(events.items, (std::vector<MetaInfo*>{anchor.get()}));

    CommandRegistry::undo(project);
    EXPECT_EQ(anchor->getInitialRefString(), u"old");
    // The undo changes the listed anchor again and so adds exactly one more signal.
    EXPECT_EQ(events.log.size(), 2u);
    CommandRegistry::redo(project);
    EXPECT_EQ(anchor->getInitialRefString(), u"new");
}

TEST_F(MetaInfoCommandTest, UnchangedTextUnlistedAnchorAndOtherKindsSendNothing) {
    auto anchor = MetaInfoRegistry::createAnchor(u"same", project);
    MetaInfoRegistry::insert(anchor, -1, false);
    MetaInfoEvents events;

    // The text it already has: no signal, an empty inverse.
    Command::execute(MetaInfoCommand::createSetAnchorInitialRefCommand(anchor, u"same"));
    EXPECT_TRUE(events.log.empty());
    EXPECT_TRUE(lastInverseIsEmpty());

    // An unlisted anchor changes without a signal.
    auto loose = MetaInfoRegistry::createAnchor(u"a", project);
    Command::execute(MetaInfoCommand::createSetAnchorInitialRefCommand(loose, u"b"));
    EXPECT_EQ(loose->getInitialRefString(), u"b");
    EXPECT_TRUE(events.log.empty());
    // Being unlisted silences the signal but not the change: the text did become "b", so a real
    // inverse is needed.
    EXPECT_FALSE(lastInverseIsEmpty());

    // A CHANGE of a person's meta information and a command without meta info do nothing.
    auto text = listedText(u"T");
    auto person = std::make_shared<Person>(u"Ann", text, project);
    auto personInfo = std::make_shared<PersonMetaInfo>(person, project);
    // The command is built directly here, to combine CHANGE with an item that is not an anchor.
    Command::execute(std::make_unique<MetaInfoCommand>(personInfo, EditMode::CHANGE));
    EXPECT_TRUE(lastInverseIsEmpty());
    Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(nullptr));
    EXPECT_TRUE(lastInverseIsEmpty());
    EXPECT_TRUE(events.log.empty());
}

// The list's order is part of the saved file, so undo puts the object back in its place.
TEST_F(MetaInfoCommandTest, DeleteAndItsUndoPutTheSameObjectBackInItsPlace) {
    auto a = MetaInfoRegistry::createAnchor(u"a", project);
    auto b = MetaInfoRegistry::createAnchor(u"b", project);
    auto c = MetaInfoRegistry::createAnchor(u"c", project);
    for (const auto& m : {a, b, c})
        MetaInfoRegistry::insert(m, -1, false);
    MetaInfoEvents events;

    // Deleting the first of three makes the place matter: an undo that appended would give b, c,
    // a.
    Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(a));
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{b.get(), c.get()}));
    EXPECT_EQ(events.log, (std::vector<std::string>{"before", "deleted"}));
    CommandRegistry::undo(project);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(events.log.back(), "created");
    // The restored item counts as the recent one even though it stands first in the list.
    EXPECT_EQ(MetaInfoRegistry::getRecent(project), std::shared_ptr<MetaInfo>(a));
    // In the middle too, and redo takes it out again.
    Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(b));
    CommandRegistry::undo(project);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{a.get(), b.get(), c.get()}));
    CommandRegistry::redo(project);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{a.get(), c.get()}));
}

TEST_F(MetaInfoCommandTest, NoOpInsertAndDeleteNeverUndoWhatTheyDidNotDo) {
    auto listedAnchor = MetaInfoRegistry::createAnchor(u"l", project);
    MetaInfoRegistry::insert(listedAnchor, -1, false);
    auto loose = MetaInfoRegistry::createAnchor(u"x", project);

    // The first command inserts what is already listed and the second deletes what is not. Blindly
    // inverted, they would unlist listedAnchor and add loose, so after two undos the list must be
    // the same as before.
    Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(listedAnchor));
    Command::execute(MetaInfoCommand::createDeleteMetaInfoCmd(loose));
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{listedAnchor.get()}));
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{listedAnchor.get()}));

    // A real insert is undone by unregistering.
    Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(loose));
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{listedAnchor.get(), loose.get()}));
    CommandRegistry::undo(project);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{listedAnchor.get()}));
}

} // namespace

namespace {

class AnchorChainTest : public MetaInfoCommandTest {
protected:
    static std::vector<std::shared_ptr<MetaInfoRange>> rangesOf(const Document& document) {
        return PassageRegistry::getMetaInfoRanges(&document);
    }
};

TEST_F(AnchorChainTest, NewAnchorLinksBothEndsAndASecondOneFromTheSameSourceReusesIt) {
    auto source = listedText(u"Source", u"one two three four");
    auto dst1 = listedText(u"D1", u"quoted");
    auto dst2 = listedText(u"D2", u"quoted again");

    // A Range is a start and a length: (4, 3) covers "two" in the source and (0, 6) covers
    // "quoted" in the destination.
    auto anchor = MetaInfoCommand::executeNewAnchor(source, Range(4, 3), dst1, Range(0, 6));
    ASSERT_TRUE(anchor);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{anchor.get()}));
    EXPECT_EQ(anchor->getInitialRefString(), source->getReferenceString(Range(4, 3)));
    ASSERT_EQ(rangesOf(*source).size(), 1u);
    ASSERT_EQ(rangesOf(*dst1).size(), 1u);
    // The range in the source document leads to the anchor, and the anchor in turn recognises both
    // of its ends by document and range.
    EXPECT_EQ(rangesOf(*source)[0]->getMetaInfo(), std::shared_ptr<MetaInfo>(anchor));
    EXPECT_TRUE(anchor->isFromSrc(source.get(), Range(4, 3)));
    EXPECT_TRUE(anchor->isFromDst(dst1.get(), Range(0, 6)));

    // Source document and range are the same as before, so the existing anchor is returned and
    // gains one more destination.
    auto again = MetaInfoCommand::executeNewAnchor(source, Range(4, 3), dst2, Range(0, 6));
    EXPECT_EQ(again, anchor);
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{anchor.get()}));
    EXPECT_EQ(rangesOf(*source).size(), 1u); // no second source range
    ASSERT_EQ(rangesOf(*dst2).size(), 1u);
    EXPECT_TRUE(anchor->isFromDst(dst2.get(), Range(0, 6)));

    // Undo of the reuse keeps the anchor listed; undo of the creation unlists it.
    CommandRegistry::undo(project);
    EXPECT_TRUE(rangesOf(*dst2).empty());
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{anchor.get()}));
    EXPECT_EQ(rangesOf(*source).size(), 1u);
    // The first call had made the anchor and a range at either end; a single undo must remove all
    // three, or a range would point to an anchor that is no longer listed.
    CommandRegistry::undo(project);
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(rangesOf(*source).empty());
    EXPECT_TRUE(rangesOf(*dst1).empty());

    CommandRegistry::redo(project);
    // The pointer is compared, so the redo has to list the same anchor again and not a new one.
    EXPECT_EQ(listed(), (std::vector<MetaInfo*>{anchor.get()}));
    EXPECT_EQ(rangesOf(*source).size(), 1u);
    EXPECT_EQ(rangesOf(*dst1).size(), 1u);
    // Undoing the creation removed the destination range without rewriting the reference.
    EXPECT_EQ(anchor->getInitialRefString(), source->getReferenceString(Range(4, 3)));
}

TEST_F(AnchorChainTest, ProvidersAreReadWhenTheChainRuns) {
    auto source = listedText(u"Before", u"one two three");
    auto dst = listedText(u"D", u"quoted");
    // Captured by reference like the documents, so the chain sees the value it has at execution.
    // These locals, and anchor as the place for the result, must outlive that call.
    Range srcRange(0, 3);
    std::shared_ptr<AnchorMetaInfo> anchor;
    CommandChain chain(project, -1);
    MetaInfoCommand::chainNewAnchor(
        chain, [&] { return std::shared_ptr<Document>(source); }, [&] { return srcRange; },
        [&] { return std::shared_ptr<Document>(dst); }, [] { return Range(0, 6); }, anchor);
    // Building the chain does nothing yet; the result is filled in when it executes.
    EXPECT_FALSE(anchor);

    // Title and range change between building and running. Values read too early would yield
    // "Before" and the passage "one" instead of "After" and "two".
    source->setTitle(u"After");
    srcRange = Range(4, 3);
    chain.execute();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->getInitialRefString(), source->getReferenceString(Range(4, 3)));
    // The reference string contains the title, which makes this the direct proof that the document
    // was read late.
    EXPECT_NE(anchor->getInitialRefString().find(u"After"), kastr::npos);
    EXPECT_TRUE(anchor->isFromSrc(source.get(), Range(4, 3)));
}

} // namespace
