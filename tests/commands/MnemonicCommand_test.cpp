/*
 * Checks that each change to the one shared list of mnemonics can be executed, undone and in
 * places redone through the command history. The fixture fills the list with five entries before
 * each test and empties it afterwards, because the list is reached through a singleton that
 * outlives a test. Tests compare the list as a sequence of ids, so a wrong place fails as well as
 * a wrong entry. Commands run through Command::execute, and undo and redo then act on the steps of
 * the fixture's project.
 */
#include "CommandTestSupport.h"

#include "commands/MnemonicCommand.h"
#include "data/Mnemonics.h"

using namespace cmdtest;

namespace {

class MnemonicCommandTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // The abbreviation doubles as the start of the text, so u"cc" gets u"cc text" and a
        // mixed-up entry shows in either field.
        for (const char16_t* name : {u"aa", u"bb", u"cc", u"dd", u"ee"})
            five.emplace_back(name, kastr(name) + u" text");
        Mnemonics::getInstance().setMnemonics(five);
    }
    void TearDown() override {
        Mnemonics::getInstance().clear();
        CommandFixture::TearDown();
    }

    // Reads the ids in list order, so comparing two results also compares the order.
    static std::vector<int> ids() {
        std::vector<int> out;
        for (const Mnemonic& m : Mnemonics::getInstance().getMnemonics())
            out.push_back(m.getId());
        return out;
    }
    // Turns positions in the starting list into ids: {0, 1, 3, 4} stands for the list without
    // u"cc". The indexes must lie in 0 to 4, since operator[] does not check them.
    std::vector<int> idsOf(std::initializer_list<int> indexes) const {
        std::vector<int> out;
        for (int i : indexes)
            out.push_back(five[static_cast<std::size_t>(i)].getId());
        return out;
    }

    // The starting entries, kept apart from the shared list, so their ids stay at hand after a
    // command has removed or moved them there.
    std::vector<Mnemonic> five;
};

TEST_F(MnemonicCommandTest, RemoveThirdAndUndoPutsItBackInPlace) {
    Command::execute(MnemonicCommand::createRemoveMnemonicCommand(five[2].getId()));
    EXPECT_EQ(ids(), idsOf({0, 1, 3, 4}));
    CommandRegistry::undo(project);
    ASSERT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));
    // Same id at the same place is not enough: the entry that came back must also carry its old
    // abbreviation and text.
    const Mnemonic back = Mnemonics::getInstance().getMnemonics()[2];
    EXPECT_EQ(back.getAbbreviation(), u"cc");
    EXPECT_EQ(back.getText(), u"cc text");
    CommandRegistry::redo(project);
    EXPECT_EQ(ids(), idsOf({0, 1, 3, 4}));
    EXPECT_TRUE(project->isDirty());
}

TEST_F(MnemonicCommandTest, MovesAreUndoneToTheFormerPlace) {
    struct Case {
        int move, target;
        RelativePosition position;
        // The expected order, given as positions in the starting list: {4, 0, 1, 2, 3} means that
        // u"ee" now leads.
        std::initializer_list<int> after;
    };
    const Case cases[] = {
        {4, 0, RelativePosition::BEFORE, {4, 0, 1, 2, 3}}, // last before first
        {0, 4, RelativePosition::AFTER, {1, 2, 3, 4, 0}},  // first after last
        {2, 0, RelativePosition::BEFORE, {2, 0, 1, 3, 4}}, // a middle one
    };
    for (const Case& c : cases) {
        Command::execute(MnemonicCommand::createMoveMnemonicCommand(
            five[c.move].getId(), five[c.target].getId(), c.position));
        EXPECT_EQ(ids(), idsOf(c.after));
        CommandRegistry::undo(project);
        // The full order is checked after each undo, which also gives the next case its starting
        // list.
        EXPECT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));
    }
}

TEST_F(MnemonicCommandTest, ClearSetAndAddAreUndone) {
    Command::execute(MnemonicCommand::createClearMnemonicsCommand());
    EXPECT_TRUE(ids().empty());
    CommandRegistry::undo(project);
    EXPECT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));
    CommandRegistry::redo(project);
    EXPECT_TRUE(ids().empty());
    // Leaves the five entries in the list again, so that the set command below has something to
    // replace and its undo something to restore.
    CommandRegistry::undo(project);

    std::vector<Mnemonic> imported{Mnemonic(u"zz", u"zz text")};
    Command::execute(MnemonicCommand::createSetMnemonicsCommand(imported));
    EXPECT_EQ(ids(), std::vector{imported[0].getId()});
    CommandRegistry::undo(project);
    EXPECT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));

    Mnemonic added(u"ff", u"ff text");
    Command::execute(MnemonicCommand::createAddMnemonicCommand(added));
    // Index 1 puts u"gg" between u"aa" and u"bb", so u"ff" is still the last of the seven entries.
    Command::execute(MnemonicCommand::createInsertMnemonicCommand(Mnemonic(u"gg", u"gg text"), 1));
    EXPECT_EQ(ids().size(), 7u);
    EXPECT_EQ(ids().back(), added.getId());
    // Two undos for two steps: the insertion of u"gg" goes first, then the addition of u"ff".
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    EXPECT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));
}

TEST_F(MnemonicCommandTest, ChangeIsUndoneAndUnknownIdsChangeNothing) {
    Command::execute(MnemonicCommand::createChangeMnemonicCommand(five[1].getId(), u"b2", u"new"));
    EXPECT_EQ(Mnemonics::getInstance().getText(five[1].getId()), u"new");
    CommandRegistry::undo(project);
    EXPECT_EQ(Mnemonics::getInstance().getText(five[1].getId()), u"bb text");
    EXPECT_EQ(Mnemonics::getInstance().getMnemonic(five[1].getId()), u"bb");

    // The temporary is gone after this statement; what remains is an id that no entry of the list
    // has.
    const int missing = Mnemonic(u"x", u"y").getId(); // never listed
    auto ownedNone = MnemonicCommand::createChangeMnemonicCommand(missing, u"a", u"b");
    // The raw pointer is taken while the command is still owned here, and the type is checked
    // before std::move hands the command over.
    auto* none = ownedNone.get();
    EXPECT_NE(dynamic_cast<EmptyCommand*>(none), nullptr);
    Command::execute(std::move(ownedNone));
    auto ownedNoRemove = MnemonicCommand::createRemoveMnemonicCommand(missing);
    auto* noRemove = ownedNoRemove.get();
    EXPECT_NE(dynamic_cast<EmptyCommand*>(noRemove), nullptr);
    Command::execute(std::move(ownedNoRemove));
    // Refused changes: adding an id that is listed, inserting at a bad index.
    Command::execute(MnemonicCommand::createAddMnemonicCommand(five[0]));
    // Index 9 lies beyond the end of a list of five.
    Command::execute(MnemonicCommand::createInsertMnemonicCommand(Mnemonic(u"q", u"q"), 9));
    EXPECT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));
    // Four undos, as many as the commands executed since the last undo. The list has to stay the
    // same whether or not those commands left steps behind.
    for (int i = 0; i < 4; ++i)
        CommandRegistry::undo(project);
    EXPECT_EQ(ids(), idsOf({0, 1, 2, 3, 4}));
}

// The moved entry is its own target here, the one case a list of one allows.
TEST_F(MnemonicCommandTest, MoveInAListOfOneChangesNothing) {
    Mnemonics::getInstance().setMnemonics({five[0]});
    Command::execute(MnemonicCommand::createMoveMnemonicCommand(five[0].getId(), five[0].getId(),
                                                                RelativePosition::BEFORE));
    EXPECT_EQ(ids(), idsOf({0}));
    CommandRegistry::undo(project);
    EXPECT_EQ(ids(), idsOf({0}));
}

} // namespace
