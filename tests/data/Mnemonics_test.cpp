/*
 * Exercises the list of abbreviations and their texts: JSON import and export, editing by id, and
 * saving to and loading from the current directory. Most tests work on the one shared instance,
 * which the fixture clears after each of them, while the import functions are static and fill a
 * list passed in. Files go to temporary directories.
 */
#include "data/Mnemonics.h"

#include "common/test_env.h"
#include "files/FileUtils.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <jansson.h>

namespace {
// Counts notifications. Both slots return NEXT_SLOT so that other connected slots still get their
// turn.
struct MnemonicEvents {
    int added = 0;
    int moved = 0;
    SlotResult onAdded(MnemonicsActionSlotData) {
        ++added;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onMoved(MnemonicsActionSlotData) {
        ++moved;
        return SlotResult::NEXT_SLOT;
    }
};
} // namespace

class MnemonicsTest : public ::testing::Test {
protected:
    // The instance outlives the test, so entries left in it would show up in the next one.
    void TearDown() override { Mnemonics::getInstance().clear(); }
};

TEST_F(MnemonicsTest, ImportRefusesNonJsonAndNonArraysAndSkipsElementsWithoutText) {
    std::vector<Mnemonic> list{Mnemonic(u"x", u"keep")};
    // A refused import leaves the given list as it was; a successful one appends to it, which is
    // why "keep" stays at index 0 below.
    EXPECT_FALSE(Mnemonics::importJsonPresetFromString("not json", list));
    EXPECT_FALSE(Mnemonics::importJsonPresetFromString("{\"text\": \"a\"}", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(Mnemonics::importJsonPresetFromString(
        "[{\"text\": \"Hello\", \"mnemonic\": \"hi\"}, {\"mnemonic\": \"no text\"}, 7,"
        " {\"text\": \"Gr\\u00fc\\u00dfe \\ud83d\\ude00\"}]",
        list));
    // Of the four elements two are taken: the object without text and the number 7 are skipped
    // without failing the import. With "keep" that makes three.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].getAbbreviation(), u"hi");
    EXPECT_EQ(list[1].getText(), u"Hello");
    EXPECT_EQ(list[2].getAbbreviation(), u"");
    EXPECT_EQ(list[2].getText(), u"Gr\u00fc\u00dfe \U0001F600");
    EXPECT_NE(list[1].getId(), list[2].getId());
    std::vector<Mnemonic> empty;
    EXPECT_TRUE(Mnemonics::importJsonPresetFromString("[]", empty));
}

TEST_F(MnemonicsTest, ExportWritesValidJsonThatImportsBack) {
    auto& m = Mnemonics::getInstance();
    m.setMnemonics({Mnemonic(u"mfg", u"Mit freundlichen Gr\u00fc\u00dfen%enter%"),
                    Mnemonic(u"", u"say \"quoted\"\\")});
    katest::TempDir dir;
    ASSERT_TRUE(m.exportPreset(dir / "preset.json"));
    json_error_t error;
    // The file is parsed with jansson directly, so the check of the format does not depend on the
    // importer.
    json_t* root = FileUtils::readJsonFromFile(dir / "preset.json", &error);
    ASSERT_NE(root, nullptr) << error.text;
    ASSERT_TRUE(json_is_array(root));
    ASSERT_EQ(json_array_size(root), 2u);
    EXPECT_TRUE(json_object_get(json_array_get(root, 0), "mnemonic"));
    EXPECT_FALSE(json_object_get(json_array_get(root, 1), "mnemonic")); // empty: left out
    // json_object_get and json_array_get return borrowed references, so releasing the root is
    // enough.
    json_decref(root);

    std::vector<Mnemonic> back;
    ASSERT_TRUE(Mnemonics::importJsonPresetFromFile(dir / "preset.json", back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].getText(), u"Mit freundlichen Gr\u00fc\u00dfen%enter%");
    EXPECT_EQ(back[1].getText(), u"say \"quoted\"\\");
}

TEST_F(MnemonicsTest, ListOperations) {
    auto& m = Mnemonics::getInstance();
    MnemonicEvents events;
    // Declared after events and therefore destroyed before it, which matters because the slots are
    // bound to its address.
    ScopedConnections connections;
    connections += m.connectMnemonicsAction(MnemonicsAction::MNEMONIC_ADDED,
                                            &MnemonicEvents::onAdded, &events);
    connections += m.connectMnemonicsAction(MnemonicsAction::MNEMONIC_MOVED,
                                            &MnemonicEvents::onMoved, &events);
    Mnemonic a(u"a", u"A"), b(u"b", u"B"), c(u"c", u"C");
    EXPECT_TRUE(m.addNewMnemonic(a));
    // The same object carries the same id, and a second add of it is refused.
    EXPECT_FALSE(m.addNewMnemonic(a));
    EXPECT_TRUE(m.addNewMnemonic(c));
    // The list is [a, c], so index 3 lies past its end and is refused; index 1 then gives [a, b,
    // c].
    EXPECT_FALSE(m.insertMnemonic(b, 3));
    EXPECT_TRUE(m.insertMnemonic(b, 1));
    EXPECT_EQ(m.getLastMnemonicId(), b.getId());
    EXPECT_EQ(m.getText(u"b"), u"B");
    EXPECT_EQ(m.getText(c.getId()), u"C");
    EXPECT_EQ(m.getMnemonic(c.getId()), u"c");
    EXPECT_EQ(m.getText(999999), u"");
    EXPECT_TRUE(m.changeMnemonic(b.getId(), u"bb", u"BB"));
    EXPECT_FALSE(m.changeMnemonic(999999, u"x", u"y"));
    // The failed change just before must not overwrite the id of the last successful one.
    EXPECT_EQ(m.getLastChangedId(), b.getId());
    // Turns [a, b, c] into [b, c, a].
    EXPECT_TRUE(m.move(a.getId(), c.getId(), RelativePosition::AFTER));
    auto list = m.getMnemonics();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].equalsById(b));
    EXPECT_TRUE(list[2].equalsById(a));
    EXPECT_FALSE(m.move(a.getId(), 999999, RelativePosition::BEFORE));
    EXPECT_EQ(m.removeMnemonic(c.getId()), 1);
    EXPECT_EQ(m.removeMnemonic(c.getId()), -1);
    EXPECT_FALSE(m.findMnemonic(c.getId()).has_value());
    EXPECT_EQ(events.added, 3); // successful adds and inserts only
    EXPECT_EQ(events.moved, 1);
}

TEST_F(MnemonicsTest, SaveAndLoadTheCurrentList) {
    auto& m = Mnemonics::getInstance();
    katest::TempDir dir;
    m.setCurPath(dir.path());
    m.setMnemonics({Mnemonic(u"x", u"X")});
    ASSERT_TRUE(m.save());
    m.clear();
    ASSERT_TRUE(m.load());
    ASSERT_EQ(m.getMnemonics().size(), 1u);
    EXPECT_EQ(m.getText(u"x"), u"X");
    // Overwrites the file that save() wrote. A failed load must keep the list in memory rather
    // than empty it first.
    katest::writeFile(dir / "last.kasubstitutions", "garbage");
    EXPECT_FALSE(m.load());
    EXPECT_EQ(m.getMnemonics().size(), 1u); // unchanged
}

TEST_F(MnemonicsTest, SavedListIsPrivateAndExportsKeepTheirMode) {
    namespace fs = std::filesystem;
    // Masks out everything but the read, write and execute bits, so the comparison with an octal
    // mode is exact.
    auto modeOf = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    auto& m = Mnemonics::getInstance();
    katest::TempDir dir;
    m.setCurPath(dir.path());
    m.setMnemonics({Mnemonic(u"x", u"X")});
    const fs::path list = dir / "last.kasubstitutions";
    ASSERT_TRUE(m.save());
    EXPECT_EQ(modeOf(list), fs::perms(0600));
    // A list left readable by an older version becomes private at the next save.
    fs::permissions(list, fs::perms(0644));
    ASSERT_TRUE(m.save());
    EXPECT_EQ(modeOf(list), fs::perms(0600));

    // An exported preset is the user's file to share: its mode stays as it was.
    const fs::path preset = dir / "shared.kaSubstitutions";
    katest::writeFile(preset, "[]");
    fs::permissions(preset, fs::perms(0644));
    ASSERT_TRUE(m.exportPreset(preset));
    EXPECT_EQ(modeOf(preset), fs::perms(0644));
}
