// The analysis table following the project: renames and title changes repaint the headers that
// show the item, and deleted AI dialogs leave the filter at the next update.
#include "TableTestSupport.h"

#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"

#include <functional>
#include <set>

using namespace tabletest;

namespace {

// Runs real commands on a project and checks what an analysis table does in answer, seen through
// three things: the canvases it has marked for repaint, its filter and its rebuild counter. The
// tests switch the table inactive before a change so that the marks or the pending removal can be
// read, since activation works them off. Each expectation is an exact set or count, so a needless
// repaint or rebuild fails just as a missing one does. The last test adds a second project and
// shows that its dialogs have no effect, whether the table is active or waiting.
class TableHooksTest : public TableFixture {};

} // namespace

// While the table waits (inactive), each change leaves its repaint marks; activation repaints
// them and empties the marks.
TEST_F(TableHooksTest, ChangesMarkTheHeadersThatShowTheItem) {
    fill(2, 3);
    const auto group = newGroup(u"group");
    Command::execute(AIDialogCommand::createNewAIDialogCommand(project, -1));
    const std::shared_ptr<AIDialog> dialog = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(dialog);
    // The project's items live through both passes. Where marks are expected again in the second
    // pass, the change takes another name than in the first (codes[0] becomes "renamed", then
    // "again"), so it is a real rename each time.
    for (Table::Type type : {Table::Type::TEXTS_CODES, Table::Type::CODES_CODES}) {
        SCOPED_TRACE(static_cast<int>(type));
        // This local hides the fixture's list of the same name, which is why the texts are reached
        // through this-> below.
        const bool texts = type == Table::Type::TEXTS_CODES;
        Table* table = makeTable(type);
        // Only part of the filled items goes in: texts[1] and codes[2] stay out and serve as the
        // items whose change must leave no mark.
        TableFilterData filter = filterOf(texts ? std::vector<std::shared_ptr<Text>>{this->texts[0]}
                                                : std::vector<std::shared_ptr<Text>>{},
                                          {codes[0], codes[1]});
        if (texts)
            filter.setGroups(std::vector<std::shared_ptr<Group>>{group});
        table->setData(filter);
        katest::processEvents();
        // The names cross over: the header column holds the titles of the rows, the header row
        // those of the columns.
        KaCanvas* rowHeaders = table->getHeaderColCanvas();
        KaCanvas* colHeaders = table->getHeaderRowCanvas();
        struct Case {
            const char* name;
            std::function<void()> change;
            std::set<KaCanvas*> marked;
        };
        const std::set<KaCanvas*> none;
        const std::set<KaCanvas*> rows = {rowHeaders};
        const std::vector<Case> cases = {
            {"a column code renamed",
             [&] {
                 // Both headers are expected for both types, although codes[0] stands only in the
                 // columns of the text table.
                 Command::execute(
                     CodeCommand::createRenameCodeCommand(codes[0], texts ? u"renamed" : u"again"));
             },
             {rowHeaders, colHeaders}},
            {"a code outside the table renamed",
             [&] { Command::execute(CodeCommand::createRenameCodeCommand(codes[2], u"other")); },
             none},
            {"a row group renamed",
             [&] { Command::execute(GroupCommand::createRenameGroupCommand(group, u"team")); },
             texts ? rows : none},
            {"a row text's title changed",
             [&] {
                 Command::execute(DocumentCommand::createSetTitleCommand(this->texts[0], u"first"));
             },
             texts ? rows : none},
            {"another text's title changed",
             [&] {
                 Command::execute(
                     DocumentCommand::createSetTitleCommand(this->texts[1], u"second"));
             },
             none},
            {"an AI dialog of the project renamed",
             [&] {
                 // The dialog was never put into the filter, and still the row headers are
                 // expected to be marked, for both table types.
                 Command::execute(AIDialogCommand::createRenameAIDialogCommand(
                     dialog, texts ? u"chat" : u"talk"));
             },
             rows},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The order matters: deactivate, change, read the marks, activate. Activation must
            // empty the set, or the marks of one case would be counted in the next.
            table->setActive(false);
            c.change();
            EXPECT_EQ(table->getCanvasesToRefresh(), c.marked);
            table->setActive(true);
            EXPECT_TRUE(table->getCanvasesToRefresh().empty());
        }
        table->Destroy();
        katest::processEvents();
    }
}

// A deleted AI dialog that is a row waits while the table is inactive and goes with the
// activation, in one rebuild.
TEST_F(TableHooksTest, ADeletedAIDialogLeavesTheFilterWhenTheTableIsActivated) {
    fill(1, 2);
    Command::execute(AIDialogCommand::createNewAIDialogCommand(project, -1));
    const std::shared_ptr<AIDialog> dialog = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(dialog);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    TableFilterData filter = filterOf(texts, codes);
    filter.setAIDialogs(std::vector<std::shared_ptr<AIDialog>>{dialog});
    table->setData(filter);
    katest::processEvents();
    ASSERT_EQ(table->getData().getAIDialogs().size(), 1u);
    table->setActive(false);
    // Read after the deactivation and before the deletion, so the difference of one at the end
    // comes from the deletion and the activation alone.
    const int rebuilds = table->getRebuildCount();
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog));
    EXPECT_EQ(table->getData().getAIDialogs().size(), 1u) << "an inactive table waits";
    EXPECT_EQ(table->getRebuildCount(), rebuilds);
    table->setActive(true);
    EXPECT_TRUE(table->getData().getAIDialogs().empty());
    EXPECT_EQ(table->getData().getTexts().size(), texts.size());
    EXPECT_EQ(table->getRebuildCount(), rebuilds + 1);
    table->Destroy();
}

// A dialog of another project, renamed or deleted, touches nothing: no header is marked, no
// update runs (a mark left for the next update stays), the filter keeps its dialog and nothing
// is rebuilt.
TEST_F(TableHooksTest, AnAIDialogOfAnotherProjectTouchesNothing) {
    fill(1, 2);
    Command::execute(AIDialogCommand::createNewAIDialogCommand(project, -1));
    const std::shared_ptr<AIDialog> own = AIDialogRegistry::getRecent(project);
    // This second project is registered by the test itself and has to be removed again at its end.
    const std::shared_ptr<Project> other = ProjectRegistry::create();
    Command::execute(AIDialogCommand::createNewAIDialogCommand(other, -1));
    const std::shared_ptr<AIDialog> foreign = AIDialogRegistry::getRecent(other);
    ASSERT_TRUE(own);
    ASSERT_TRUE(foreign);
    // If both lookups gave the same dialog, the changes below would hit a row of the table and the
    // test would prove nothing.
    ASSERT_NE(own, foreign);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    TableFilterData filter = filterOf(texts, codes);
    filter.setAIDialogs(std::vector<std::shared_ptr<AIDialog>>{own});
    table->setData(filter);
    katest::processEvents();
    const int rebuilds = table->getRebuildCount();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"renamed",
         [&] { Command::execute(AIDialogCommand::createRenameAIDialogCommand(foreign, u"x")); }},
        {"deleted",
         [&] { Command::execute(AIDialogCommand::createDeleteAIDialogCommand(foreign)); }},
    };
    // The waiting pass comes first and really renames and deletes the foreign dialog. The shared
    // pointer keeps the object alive, so the active pass can still send notifications about it.
    for (const bool active : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (active ? ", table active" : ", table waiting"));
            table->setActive(active);
            if (!active) {
                c.change();
                EXPECT_TRUE(table->getCanvasesToRefresh().empty());
                table->setActive(true);
            } else {
                // The hooks are called outside a command, as the registry calls them.
                table->markForUpdate(table->getCellCanvas());
                // Both notifications are sent by hand in each active case, in place of the case's
                // command. The cell canvas marked beforehand is the probe: an update would have
                // emptied the set, and a header marked by a hook would have enlarged it.
                AIDialogActionData data;
                data.item = foreign;
                AIDialogRegistry::actions().notify(AIDialogAction::MODIFIED, data);
                AIDialogRegistry::actions().notify(AIDialogAction::BEFORE_DELETE, data);
                EXPECT_EQ(table->getCanvasesToRefresh(),
                          std::set<KaCanvas*>{table->getCellCanvas()})
                    << "no update ran";
                // Works off the probe mark before the next case. The filter and the rebuild count
                // are checked after it, so a removal left waiting would show here.
                table->update();
            }
            EXPECT_EQ(table->getData().getAIDialogs().size(), 1u);
            EXPECT_EQ(table->getRebuildCount(), rebuilds);
        }
    }
    table->Destroy();
    katest::processEvents();
    ProjectRegistry::remove(other);
}
