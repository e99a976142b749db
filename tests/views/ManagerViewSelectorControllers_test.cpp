// The text, AI dialog, group and code managers following the shown view, and opening an item
// selecting its view: real managers on a project made with commands, a real view selector over test
// views.
#include "views/ManagerViewSelectorControllers.h"

#include "ViewTestSupport.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace katest;

// Drives four controllers, one each for the text, code, group and AI dialog managers, all joined
// to one view selector. Control is tested both ways: a switch of the selected view must give each
// manager the mode of that view, and opening an item in a manager must move the selector, or leave
// it alone. The mode tests first put the managers into states that differ from the expected ones,
// so a controller that does nothing fails. The last test destroys the managers and then the
// selector while the controllers live on.
constexpr int UNKNOWN = 999;

// The controllers are held by unique_ptr and the managers by raw pointer, because the managers are
// windows created under the frame. A test that destroys a manager itself must not use its pointer,
// or helpers such as textMode() that read it, afterwards.
class ManagerViewSelectorTest : public ViewFrameFixture {
public:
    void SetUp() override {
        project = ProjectRegistry::create();
        // The project is made active before any manager is created, and TearDown clears it again
        // before removing the project from the registry.
        Project::setActiveProject(project);
        build({TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE, SEARCH});
        textManager = TextManager::create(frame, 347);
        codeManager = CodeManager::create(frame);
        textController = std::make_unique<TextManagerViewSelectorController>();
        textController->setTextManager(textManager);
        textController->setViewSelector(selector);
        codeController = std::make_unique<CodeManagerViewSelectorController>();
        codeController->setCodeManager(codeManager);
        codeController->setViewSelector(selector);
        groupManager = GroupManager::create(frame, wxID_ANY);
        groupController = std::make_unique<GroupManagerViewSelectorController>();
        groupController->setGroupManager(groupManager);
        groupController->setViewSelector(selector);
        dialogManager = AIDialogManager::create(frame, wxID_ANY);
        dialogController = std::make_unique<AIDialogManagerViewSelectorController>();
        dialogController->setDialogManager(dialogManager);
        dialogController->setViewSelector(selector);
        // The selector gets its data only after all four controllers are attached to it.
        selector->setData(selectorData(area->getViews()));
        // The texts exist before initManager() runs. OpeningAnItemSelectsItsView later finds the
        // first one by its title "A".
        for (const char16_t* title : {u"A", u"B"})
            Command::execute(DocumentCommand::createNewTextCommand(title, project));
        textManager->initManager();
        show();
    }
    void TearDown() override {
        // The controllers go before the base class tears down its part, so none of them outlives
        // the frame and the selector that the fixture provides.
        textController.reset();
        codeController.reset();
        groupController.reset();
        dialogController.reset();
        ViewFrameFixture::TearDown();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// "none", "single" or "multi".
    std::string textMode() const {
        // The flags are tested in a fixed order, so the first one set decides if several are on.
        // With none of the three set the result is "?", which no case expects; that is how a
        // switch that changed nothing shows up.
        if (textManager->isInMode(TextManagerMode::NO_SELECTION))
            return "none";
        if (textManager->isInMode(TextManagerMode::MULTI_SELECTION))
            return "multi";
        return textManager->isInMode(TextManagerMode::SINGLE_SELECTION) ? "single" : "?";
    }
    /// "none", "single" or "multi".
    std::string dialogMode() const {
        if (dialogManager->isInMode(AIDialogManagerMode::SELECTION_DISABLED))
            return "none";
        if (dialogManager->isInMode(AIDialogManagerMode::MULTI_SELECTION))
            return "multi";
        return dialogManager->isInMode(AIDialogManagerMode::SINGLE_SELECTION) ? "single" : "?";
    }
    /// The group manager's single and multi-selection flags (2 and 4).
    int groupSelectionFlags() const {
        // The numbers match SINGLE and MULTI below, so results compare directly with those
        // constants. Both flags on give 6, a value that no case expects.
        return (groupManager->isInMode(GroupManagerMode::SINGLE_SELECTION) ? 2 : 0) |
               (groupManager->isInMode(GroupManagerMode::MULTI_SELECTION) ? 4 : 0);
    }
    /// Puts the AI dialog and group managers into a state that no view's row gives.
    void scrambleDialogAndGroupModes(bool dialogDeselect) {
        dialogManager->enableMode(AIDialogManagerMode::SELECTION_DISABLED |
                                      AIDialogManagerMode::SINGLE_SELECTION |
                                      AIDialogManagerMode::MULTI_SELECTION,
                                  false);
        // No case expects three clicks, so a count left untouched is noticed.
        dialogManager->getCanvas()->setMaxClickCount(3);
        dialogManager->setDeselectAllowed(dialogDeselect);
        // With both flags on, a row for single selection has to clear the multi flag as well as
        // set its own, and a row expecting 0 has to clear both.
        groupManager->enableMode(
            GroupManagerMode::SINGLE_SELECTION | GroupManagerMode::MULTI_SELECTION, true);
    }
    /// Switches to the view through the selector, from another one so that it raises
    /// VIEW_SELECTED.
    void switchTo(int id) {
        // The detour goes through SEARCH, or through TEXT when SEARCH is the target. It is a
        // selection too, so callers that count events must zero selectedCount after this call.
        selector->setSelectedView(id == SEARCH ? TEXT : SEARCH);
        selector->setSelectedView(id);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(selector->getSelectedViewId(), id);
    }

    std::shared_ptr<Project> project;
    TextManager* textManager = nullptr;
    CodeManager* codeManager = nullptr;
    std::unique_ptr<TextManagerViewSelectorController> textController;
    std::unique_ptr<CodeManagerViewSelectorController> codeController;
    GroupManager* groupManager = nullptr;
    AIDialogManager* dialogManager = nullptr;
    std::unique_ptr<GroupManagerViewSelectorController> groupController;
    std::unique_ptr<AIDialogManagerViewSelectorController> dialogController;
};

// Bits of the code manager's mode as plain integers, cast to CodeManagerMode when set and compared
// with getMode().
constexpr int CLICK = 1, SINGLE = 2, MULTI = 4, SELECT = 8, OPEN = 16, MEMO = 32;

TEST_F(ManagerViewSelectorTest, ManagersTakeTheRowOfTheShownView) {
    struct Case {
        int id;
        const char* textMode;
        int textClicks;
        bool textDeselect;
        // For example, SEARCH starts from 1 + 16 + 32 + 2 = 51 and must end at 1 + 16 + 4 + 8 =
        // 29: MEMO and SINGLE go, MULTI and SELECT come, CLICK and OPEN stay.
        int codeMode; // from the flags CLICK | OPEN | MEMO | SINGLE before the switch
        const char* dialogMode;
        int dialogClicks;
        bool dialogDeselect;
        int groupFlags; // from SINGLE | MULTI before the switch
    };
    const Case cases[] = {
        {TEXT, "single", 1, false, CLICK | OPEN | SINGLE, "none", 2, true, 0},
        {AI_DIALOG, "none", 2, true, CLICK | OPEN | SINGLE, "single", 1, false, 0},
        {SUMMARY, "single", 2, true, CLICK | OPEN | SINGLE | SELECT, "single", 2, true, SINGLE},
        {SEARCH, "multi", 2, true, CLICK | OPEN | MULTI | SELECT, "multi", 2, true, MULTI},
        {SELECTION, "multi", 2, true, CLICK | OPEN | MULTI | SELECT, "multi", 2, true, MULTI},
        {TABLE, "multi", 2, true, CLICK | OPEN | MEMO | MULTI | SELECT, "multi", 2, true, MULTI},
    };
    for (const Case& c : cases) {
        // Moving away first makes the later selection a real change. It has to come before the
        // modes are scrambled, because this switch also applies a row to the managers and would
        // overwrite them.
        selector->setSelectedView(c.id == SUMMARY ? TEXT : SUMMARY);
        textManager->enableMode(TextManagerMode::NO_SELECTION | TextManagerMode::SINGLE_SELECTION |
                                    TextManagerMode::MULTI_SELECTION,
                                false);
        textManager->getCanvas()->setMaxClickCount(3);
        // Starting from the opposite value proves that the row sets deselecting, whichever way it
        // goes.
        textManager->setDeselectAllowed(!c.textDeselect);
        codeManager->setMode(static_cast<CodeManagerMode>(CLICK | OPEN | MEMO | SINGLE));
        scrambleDialogAndGroupModes(!c.dialogDeselect);
        selector->setSelectedView(c.id);
        EXPECT_EQ(textMode(), c.textMode) << c.id;
        EXPECT_EQ(textManager->getCanvas()->getMaxClickCount(), c.textClicks) << c.id;
        EXPECT_EQ(textManager->isDeselectAllowed(), c.textDeselect) << c.id;
        EXPECT_EQ(codeManager->getMode(), c.codeMode) << c.id;
        EXPECT_EQ(dialogMode(), c.dialogMode) << c.id;
        EXPECT_EQ(dialogManager->getCanvas()->getMaxClickCount(), c.dialogClicks) << c.id;
        EXPECT_EQ(dialogManager->isInMode(AIDialogManagerMode::DESELECT_ALLOWED), c.dialogDeselect)
            << c.id;
        EXPECT_EQ(groupSelectionFlags(), c.groupFlags) << c.id;
        EXPECT_TRUE(groupManager->isInMode(GroupManagerMode::SELECT_ON_CLICK))
            << "a flag of no row keeps its value: " << c.id;
    }

    // An unknown view leaves the text manager's selection as it is (only deselecting becomes
    // allowed) and gives the code manager several codes.
    textManager->enableSingleSelection();
    textManager->getCanvas()->setMaxClickCount(1);
    textManager->setDeselectAllowed(false);
    // CLICK is left out here and must stay out: 16 + 32 + 2 = 50 becomes 16 + 4 + 8 = 28.
    codeManager->setMode(static_cast<CodeManagerMode>(OPEN | MEMO | SINGLE));
    // The controllers are called directly, so the id does not have to be one that the selector
    // knows.
    textController->applyView(UNKNOWN);
    codeController->applyView(UNKNOWN);
    EXPECT_EQ(textMode(), "single");
    EXPECT_EQ(textManager->getCanvas()->getMaxClickCount(), 1);
    EXPECT_TRUE(textManager->isDeselectAllowed());
    EXPECT_EQ(codeManager->getMode(), OPEN | MULTI | SELECT);

    // The AI dialog manager likewise keeps its selection and click count; the group manager
    // keeps its flags.
    scrambleDialogAndGroupModes(false);
    dialogManager->enableMutliSelection();
    // Scrambling left both group flags on. Dropping one gives 2, a state that would show either
    // flag being changed.
    groupManager->disableMode(GroupManagerMode::MULTI_SELECTION);
    dialogController->applyView(UNKNOWN);
    groupController->applyView(UNKNOWN);
    EXPECT_EQ(dialogMode(), "multi");
    EXPECT_EQ(dialogManager->getCanvas()->getMaxClickCount(), 3);
    EXPECT_TRUE(dialogManager->isInMode(AIDialogManagerMode::DESELECT_ALLOWED));
    EXPECT_EQ(groupSelectionFlags(), SINGLE);
}

TEST_F(ManagerViewSelectorTest, TheMemoCodeFlagStaysOnlyInTheTableView) {
    switchTo(TABLE);
    // Set by hand while the table view is shown (as its tab controller does), it survives a
    // further table row and goes with the next view.
    codeManager->setMode(static_cast<CodeManagerMode>(codeManager->getMode() | MEMO));
    // Applying the row again without a view change shows that the table row leaves MEMO alone
    // instead of clearing it.
    codeController->applyView(TABLE);
    EXPECT_TRUE(codeManager->getMode() & MEMO);
    selector->setSelectedView(TEXT);
    EXPECT_FALSE(codeManager->getMode() & MEMO);
    // This test never sets OPEN itself, so the check relies on the mode that the code manager was
    // created with.
    EXPECT_EQ(codeManager->getMode() & OPEN, OPEN) << "flags of no row keep their values";
}

TEST_F(ManagerViewSelectorTest, OpeningAnItemSelectsItsView) {
    const std::shared_ptr<Text> a = DocumentRegistry::getText(project, u"A");
    ASSERT_TRUE(a);
    struct Case {
        const char* name;
        int from;
        std::function<void()> open;
        int expected;
        // Number of selection events after opening. It is 0 both when the right view is already
        // shown and when the item, such as a group, selects no view.
        int raised;
    };
    const std::shared_ptr<AIDialog> dialog = AIDialogRegistry::create(u"D", project);
    const std::shared_ptr<Group> group = GroupRegistry::create(u"G", project);
    const auto openDialog = [&] { dialogManager->selectDialogByMode(dialog, true); };
    const auto openGroup = [&] { groupManager->selectGroupByMode(group, true); };
    const std::vector<Case> cases{
        {"a dialog from the text view", TEXT, openDialog, AI_DIALOG, 1},
        {"a dialog from the table view", TABLE, openDialog, AI_DIALOG, 1},
        {"a dialog in the AI dialog view", AI_DIALOG, openDialog, AI_DIALOG, 0},
        {"a group from the text view", TEXT, openGroup, TEXT, 0},
        {"a group from the summary", SUMMARY, openGroup, SUMMARY, 0},
        {"a text from the summary", SUMMARY, [&] { textManager->select(a); }, TEXT, 1},
        {"a text in the text view", TEXT, [&] { textManager->select(a); }, TEXT, 0},
        {"a code from the text view", TEXT,
         [&] { codeManager->notifyCodeManagerAction(CodeManagerAction::OPEN_CODE); }, SELECTION, 1},
        {"a code in the selection view", SELECTION,
         [&] { codeManager->notifyCodeManagerAction(CodeManagerAction::OPEN_CODE); }, SELECTION, 0},
    };
    for (const Case& c : cases) {
        switchTo(c.from);
        // Reset after switchTo(), whose own selections would otherwise be counted.
        selectedCount = 0;
        c.open();
        EXPECT_EQ(selector->getSelectedViewId(), c.expected) << c.name;
        EXPECT_EQ(selectedCount, c.raised) << c.name;
    }

    // Without a selection view in the record, opening a code selects nothing.
    ViewSelectorData data = selectorData(area->getViews());
    // The id is taken out of both the view map and the tab list, so that the record no longer
    // mentions the view at all.
    data.views.erase(SELECTION);
    std::erase(data.tabIds, SELECTION);
    selector->setData(data);
    selector->setSelectedView(TEXT);
    selectedCount = 0;
    codeManager->notifyCodeManagerAction(CodeManagerAction::OPEN_CODE);
    EXPECT_EQ(selector->getSelectedViewId(), TEXT);
    EXPECT_EQ(selectedCount, 0);

    // A disabled AI dialog view is not selected by opening a dialog.
    selector->setData(selectorData(area->getViews()));
    selector->setEnabledViews({TEXT, SELECTION, SUMMARY, TABLE, SEARCH});
    selector->setSelectedView(TEXT);
    selectedCount = 0;
    // The same call from the same view selected AI_DIALOG and raised one event in the first case
    // above.
    openDialog();
    EXPECT_EQ(selector->getSelectedViewId(), TEXT);
    EXPECT_EQ(selectedCount, 0);
}

TEST_F(ManagerViewSelectorTest, ManagersOrSelectorDestroyedFirstAreForgotten) {
    switchTo(TEXT);
    // The controllers still exist and were attached to these managers, so they have to notice the
    // destruction themselves.
    textManager->Destroy();
    codeManager->Destroy();
    groupManager->Destroy();
    dialogManager->Destroy();
    processEvents();
    // The switch reaches no destroyed manager.
    selector->setSelectedView(SUMMARY);
    EXPECT_EQ(selector->getSelectedViewId(), SUMMARY);
    // Slot data of another hub changes nothing.
    textController->onViewChange(ViewSelectorActionSlotData{nullptr});
    codeController->onViewChange(ViewSelectorActionSlotData{nullptr});
    groupController->onViewChange(ViewSelectorActionSlotData{nullptr});
    dialogController->onViewChange(ViewSelectorActionSlotData{nullptr});
    selector->Destroy();
    processEvents();
    // From here neither managers nor selector exist. The remaining calls have no expectations; the
    // test passes by getting through them, and TearDown then resets the controllers as usual.
    textController->onOpenText(TextManagerActionSlotData{nullptr});
    codeController->onOpenCode(CodeManagerActionSlotData{nullptr});
    groupController->onOpenGroup(GroupManagerActionSlotData{nullptr});
    dialogController->onOpenDialog(AIDialogManagerActionSlotData{nullptr});
    textController->applyView(TEXT);
    codeController->applyView(TEXT);
    groupController->applyView(TEXT);
    dialogController->applyView(AI_DIALOG);
}

} // namespace
