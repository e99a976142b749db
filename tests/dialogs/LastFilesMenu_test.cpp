/*
 * Checks a menu that mixes its owner's entries with a block of recently used files. The menu reads
 * a history that belongs to the fixture, and a change there rebuilds the block without the menu
 * being reopened. Picking a file posts the owner's command with the full path, an own entry posts
 * its own id, and the clear row is dealt with by the menu itself. The tests read the order from
 * the business ids and the posted commands from the recorder.
 */
#include "dialogs/KaLastFilesMenuPopup.h"
#include "dialogs/TrimPath.h"
#include "gui/DropDownOption.h"
#include "pgf/PaintedOption.h"
#include "utils/PrefIds.h"

#include "MenuTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int OWN_OPEN = 1;
constexpr int OWN_IMPORT = 2;
// File rows carry the id 253 in the menu, but the owner receives this id, whichever file was
// picked.
constexpr int FILE_COMMAND = 4711;

/// A load menu with two entries of its own over a history of its own (the program's history is
/// left alone).
class LastFilesMenuTest : public menutest::MenuFixture {
protected:
    KaLastFilesMenuPopup* makeMenu(bool withClearRow, bool filesFirst = true) {
        auto* files = KaLastFilesMenuPopup::create(
            mainFrame, &recorder, FILE_COMMAND, PREFID_LAST_PROJECT_PREFIX, withClearRow, &history);
        setMenu(files);
        files->setFilesAtFirst(filesFirst);
        files->addMenuItem("Open project", OWN_OPEN, "");
        files->addMenuItem("Import", OWN_IMPORT, "");
        // Called after the own entries are in, and after the side of the file block has been
        // chosen.
        files->updatePaths();
        return files;
    }
    /// The business ids of the entries in menu order.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const LayoutSupport* entry : menu->getEntries())
            out.push_back(entry->getBusinessId());
        return out;
    }
    /// The entry with the id and, for file rows, the path.
    Painted* entry(int id, const wxString& path = wxString()) const {
        // Without a path the first row with the id is returned. With one, the row's option must
        // also hold that path as its value, which tells several rows with the id 253 apart.
        for (LayoutSupport* e : menu->getEntries()) {
            auto* row = dynamic_cast<PaintedOption*>(e);
            if (!row || row->getBusinessId() != id)
                continue;
            auto* typed = dynamic_cast<TypedDropDownOption<wxString>*>(row->getOption());
            if (path.empty() || (typed && typed->getValue() == path))
                return row;
        }
        return nullptr;
    }
    static wxString longPath() {
        return "/home/researcher/projects/2026/interviews with the night shift nurses/"
               "wave two/transcribed interviews of the second wave.kaproject";
    }

    FileHistory history;
};

TEST_F(LastFilesMenuTest, TheBlockFollowsTheHistoryWithoutReopening) {
    history.clear();
    KaLastFilesMenuPopup* files = makeMenu(true);
    EXPECT_EQ(ids(), (std::vector<int>{OWN_OPEN, OWN_IMPORT})) << "no separators, no clear row";

    history.add("/home/u/first.kaproject");
    // 253 is a file row and 254 the clear row, with the separator 255 before it and 256 after it.
    // The first file thus brings four entries, a second one just another 253.
    EXPECT_EQ(ids(), (std::vector<int>{253, 255, 254, 256, OWN_OPEN, OWN_IMPORT}));
    history.add(longPath());
    EXPECT_EQ(ids(), (std::vector<int>{253, 253, 255, 254, 256, OWN_OPEN, OWN_IMPORT}));
    EXPECT_EQ(files->getPaths(), (std::vector<wxString>{longPath(), "/home/u/first.kaproject"}));

    // The rows show the shortened path, most recent first.
    auto* top = dynamic_cast<PaintedOption*>(files->getEntries()[0]);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getOption()->getTitle(), trimPath(longPath()));
    // Guards the line above: if trimPath() gave the path back unchanged, the title would prove
    // nothing about shortening.
    EXPECT_NE(top->getOption()->getTitle(), longPath());
    EXPECT_TRUE(top->getOption()->getDetails().empty());

    openMenu();
    // Two files, two separators, the clear row and the two own entries make seven.
    EXPECT_EQ(files->getOptionPanel()->getOptions().size(), 7u);

    // A path with a line feed is refused by the history and never reaches the menu.
    history.add("/home/u/evil\nLAST_PROJECT_01=x.kaproject");
    EXPECT_EQ(files->getPaths().size(), 2u);
}

TEST_F(LastFilesMenuTest, FilesLastAndWithoutClearRow) {
    history.clear();
    history.add("/home/u/a.kaproject");
    history.add("/home/u/b.kaproject");
    makeMenu(false, false);
    // Without a clear row its separator 255 is missing too, and 256 alone parts the own entries
    // from the files.
    EXPECT_EQ(ids(), (std::vector<int>{OWN_OPEN, OWN_IMPORT, 256, 253, 253}));
    EXPECT_NE(entry(253, "/home/u/b.kaproject"), nullptr);
    // Index 3 follows two own entries and a separator. The file added last comes first there, so
    // putting the block at the end does not turn its order round.
    EXPECT_EQ(menu->getEntries()[3], entry(253, "/home/u/b.kaproject")) << "history order";
}

TEST_F(LastFilesMenuTest, FilesLastWithClearRow) {
    history.clear();
    history.add("/home/u/a.kaproject");
    makeMenu(true, false);
    EXPECT_EQ(ids(), (std::vector<int>{OWN_OPEN, OWN_IMPORT, 255, 254, 256, 253}));
}

TEST_F(LastFilesMenuTest, AFileRowPostsOneCommandWithTheFullPath) {
    history.clear();
    history.add("/home/u/other.kaproject");
    history.add(longPath());
    makeMenu(true);
    openMenu();
    clickOn(entry(253, longPath()));
    ASSERT_TRUE(waitForCommands());
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(recorder.ids, std::vector<int>{FILE_COMMAND});
    EXPECT_EQ(recorder.strings, std::vector<wxString>{longPath()});
    // The menu was already hidden when the owner got the command, so a handler that opens a dialog
    // does not find it in the way.
    EXPECT_EQ(recorder.menuShownWhenHandled, std::vector<bool>{false});

    // By the keys: the second file row.
    recorder.ids.clear();
    recorder.strings.clear();
    openMenu();
    // The first Down reaches the newest file, the second the older one.
    press(WXK_DOWN);
    press(WXK_DOWN);
    press(WXK_RETURN);
    ASSERT_TRUE(waitForCommands());
    EXPECT_EQ(recorder.ids, std::vector<int>{FILE_COMMAND});
    EXPECT_EQ(recorder.strings, std::vector<wxString>{"/home/u/other.kaproject"});

    // The owner's rows post their own ids.
    recorder.ids.clear();
    openMenu();
    clickOn(entry(OWN_IMPORT));
    ASSERT_TRUE(waitForCommands());
    EXPECT_EQ(recorder.ids, std::vector<int>{OWN_IMPORT});
}

TEST_F(LastFilesMenuTest, ClearListEmptiesTheHistoryAndRemovesTheBlock) {
    history.clear();
    history.add("/home/u/a.kaproject");
    history.add("/home/u/b.kaproject");
    makeMenu(true);
    openMenu();
    clickOn(entry(254));
    EXPECT_FALSE(menu->IsShown());
    // The menu hides at once, but the history may be emptied a little later, hence the wait.
    ASSERT_TRUE(katest::waitFor([this] { return history.getFiles().empty(); }))
        << "the menu clears the history itself";
    EXPECT_EQ(ids(), (std::vector<int>{OWN_OPEN, OWN_IMPORT}));
    // Lets a late command arrive before the recorder is found empty.
    katest::processEvents();
    EXPECT_TRUE(recorder.ids.empty()) << "the owner need not handle the clear row";

    // Again by the keys, and by a clear command that reaches the menu itself.
    history.add("/home/u/a.kaproject");
    openMenu();
    // With one file, two steps reach the clear row: the keys pass over the separator between them.
    press(WXK_DOWN);
    press(WXK_DOWN);
    ASSERT_EQ(focused(), entry(254));
    press(WXK_RETURN);
    ASSERT_TRUE(katest::waitFor([this] { return history.getFiles().empty(); }));
    EXPECT_EQ(ids(), (std::vector<int>{OWN_OPEN, OWN_IMPORT}));

    history.add("/home/u/a.kaproject");
    wxCommandEvent clearCommand(wxEVT_BUTTON, KaLastFilesMenuPopup::CLEAR_ROW_ID);
    // Handled before the call returns, so no wait is needed here.
    menu->ProcessWindowEvent(clearCommand);
    EXPECT_TRUE(history.getFiles().empty());
    EXPECT_EQ(ids(), (std::vector<int>{OWN_OPEN, OWN_IMPORT}));
}

} // namespace
