/*
 * Moves memos from one owner to another, within an owner and to no owner at all, and checks the
 * result after execute, undo and redo. A memo and its owner refer to each other, so the tests look
 * at the owners' lists as well as at the memo's own reference. The command works out the real
 * target place when it runs and remembers it for a redo, while the undo uses the place the memo
 * came from. A further test records model events, because moves are announced just for owners that
 * are comments.
 */
#include "DocumentTestSupport.h"

#include "commands/MemoOwnershipCommand.h"
#include "data/Comment.h"

using namespace cmdtest;

namespace {

class MemoOwnershipTest : public DocumentFixture {};

TEST_F(MemoOwnershipTest, MoveToAnotherOwnerReturnsToItsPlaceOnUndoAndRedoRepeatsIt) {
    auto text = listedText(u"A");
    auto m1 = listedMemo(text, u"one");
    auto m2 = listedMemo(text, u"two");
    auto m3 = listedMemo(text, u"three");
    auto codeB = code(u"B");
    auto other = listedMemo(codeB, u"b");

    // m2 is taken from the middle, so the undo has to know its old index 1; appending it would
    // give one, three, two.
    auto ownedCommand = MemoOwnershipCommand::createMoveMemoCommand(m2, codeB, 0);
    auto* command = ownedCommand.get();
    EXPECT_EQ(command->getProject(), project);
    Command::execute(std::move(ownedCommand));
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m3.get()}));
    EXPECT_EQ(memosOf(*codeB), (std::vector<Memo*>{m2.get(), other.get()}));
    // The list and the memo's back reference must agree, since other code may follow the link from
    // either end.
    EXPECT_EQ(m2->getOwner().lock(), std::static_pointer_cast<Memoable>(codeB));

    CommandRegistry::undo(project);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m2.get(), m3.get()}));
    EXPECT_EQ(memosOf(*codeB), (std::vector<Memo*>{other.get()}));
    EXPECT_EQ(m2->getOwner().lock(), std::static_pointer_cast<Memoable>(text));

    CommandRegistry::redo(project);
    EXPECT_EQ(memosOf(*codeB), (std::vector<Memo*>{m2.get(), other.get()}));
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m3.get()}));
}

TEST_F(MemoOwnershipTest, IndexOutsideTheListAppendsAndTheRealPlaceIsRemembered) {
    // The target list holds two memos, so 2 is one past its end. Together with the negative and
    // the far too large index it must lead to an append.
    for (int index : {-1, 2, 99}) {
        SCOPED_TRACE(index);
        auto text = listedText(u"T");
        auto a = listedMemo(text, u"a");
        auto b = listedMemo(text, u"b");
        auto codeB = code(u"B");
        auto x = listedMemo(codeB, u"x");
        auto y = listedMemo(codeB, u"y");

        auto* command =
            Command::execute(MemoOwnershipCommand::createMoveMemoCommand(a, codeB, index));
        EXPECT_EQ(memosOf(*codeB), (std::vector<Memo*>{x.get(), y.get(), a.get()}));
        // After the run the command reports the place the memo really got, not the index that was
        // asked for.
        EXPECT_EQ(command->getIndex(), 2);
        CommandRegistry::undo(project);
        EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{a.get(), b.get()}));
        // The redo uses the remembered place, even after the target list has changed.
        codeB->insertMemo(x, -1); // x, y -> y, x
        CommandRegistry::redo(project);
        EXPECT_EQ(memosOf(*codeB), (std::vector<Memo*>{y.get(), x.get(), a.get()}));
    }
}

TEST_F(MemoOwnershipTest, NullOwnerDetachesAndUndoRestoresOwnerAndPlace) {
    auto text = listedText(u"T");
    auto a = listedMemo(text, u"a");
    auto b = listedMemo(text, u"b");
    Command::execute(MemoOwnershipCommand::createMoveMemoCommand(a, nullptr, 0));
    // The memo holds its owner weakly, so having no owner shows as an expired reference.
    EXPECT_TRUE(a->getOwner().expired());
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{b.get()}));
    CommandRegistry::undo(project);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{a.get(), b.get()}));
    EXPECT_EQ(a->getOwner().lock(), std::static_pointer_cast<Memoable>(text));
}

TEST_F(MemoOwnershipTest, OnlyCommentOwnersAreAnnounced) {
    auto text = listedText(u"T", u"some words here");
    auto comment = PassageRegistry::create(text, Range(0, 4));
    PassageRegistry::insert(comment, false);
    auto a = listedMemo(comment, u"a");
    auto b = listedMemo(comment, u"b");
    // Created after the setup, so that inserting the comment and its memos is not counted.
    ModelEvents events;

    // Within the comment: one notice for it.
    Command::execute(MemoOwnershipCommand::createMoveMemoCommand(b, comment, 0));
    EXPECT_EQ(memosOf(*comment), (std::vector<Memo*>{b.get(), a.get()}));
    // The old and the new owner are the same comment, and it must not be announced twice.
    ASSERT_EQ(events.passageUpdates.size(), 1u);
    EXPECT_EQ(events.passageUpdates[0].passage, comment.get());
    EXPECT_EQ(events.passageUpdates[0].property, PassageEvent::MEMOS);

    // From the comment to a text: the comment's notice only.
    events.clear();
    Command::execute(MemoOwnershipCommand::createMoveMemoCommand(a, text, -1));
    ASSERT_EQ(events.passageUpdates.size(), 1u);
    EXPECT_EQ(events.passageUpdates[0].passage, comment.get());
    EXPECT_TRUE(events.updates.empty());

    // Undo brings it back into the comment, announced again.
    events.clear();
    CommandRegistry::undo(project);
    EXPECT_EQ(memosOf(*comment), (std::vector<Memo*>{b.get(), a.get()}));
    EXPECT_EQ(events.passageUpdates.size(), 1u);
}

TEST_F(MemoOwnershipTest, NullCodeRefusesTheMemoAndUndoGivesItBack) {
    auto text = listedText(u"T");
    auto a = listedMemo(text, u"a");
    auto nullCode = std::make_shared<NullCode>();

    auto ownedCommand = MemoOwnershipCommand::createMoveMemoCommand(a, nullCode, 0);
    // Ownership passes to execute, but the plain pointer is still used afterwards to read the
    // index, which works as long as the stack keeps the command.
    auto* command = ownedCommand.get();
    EXPECT_EQ(command->getProject(), project); // the memo's current owner decides
    Command::execute(std::move(ownedCommand));
    // The memo has left the text although the new owner did not take it, so it ends up with no
    // owner at all.
    EXPECT_TRUE(a->getOwner().expired());
    EXPECT_TRUE(text->getMemos(Memoable::memosAndImpulses()).empty());
    // As no list took the memo, there is no place to remember, which -1 expresses.
    EXPECT_EQ(command->getIndex(), -1);
    CommandRegistry::undo(project);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{a.get()}));

    auto loose = DocumentRegistry::createMemo({});
    // The result tells whether the memo ended up where it was sent. A refusal and a null memo give
    // false, while null as the wanted owner counts as reached, even for a memo that had none
    // before.
    EXPECT_FALSE(MemoOwnershipCommand::moveMemo(loose, nullCode, 0));
    EXPECT_TRUE(loose->getOwner().expired());
    EXPECT_TRUE(MemoOwnershipCommand::moveMemo(loose, nullptr, 0));
    EXPECT_TRUE(MemoOwnershipCommand::moveMemo(loose, text, 0));
    EXPECT_FALSE(MemoOwnershipCommand::moveMemo(nullptr, text, 0));
}

TEST_F(MemoOwnershipTest, NullMemoChangesNothing) {
    Command::execute(MemoOwnershipCommand::createMoveMemoCommand(nullptr, nullptr, 0));
    // Neither a memo nor an owner is there to name a project, yet the command still leaves one
    // entry on the stack under test.
    ASSERT_EQ(stack()->getUndoList().size(), 1u);
    // The second part of an undo entry is the inverse command; an EmptyCommand there makes the
    // undo harmless.
    EXPECT_NE(dynamic_cast<EmptyCommand*>(stack()->getUndoList()[0].second), nullptr);
}

} // namespace
