// The group manager and the group creator on projects made with commands: the selection modes
// and their signals, the rows of groups and members, the new-group menu and the creation of
// groups from the selection filters, removing members and deleting groups, drag and drop through
// the real finder and the scripted drag loop, odd names and vanished items, and the drawn rows.

#include "ManagerTestSupport.h"

#include "analysis/FilterBase.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/CommandStack.h"
#include "commands/GroupCommand.h"
#include "commands/UndoContexts.h"
#include "common/recording_pins.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DnDController.h"
#include "dnd/DropPosition.h"
#include "dnd/ListDropPositionFinders.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiColours.h"
#include "managers/GroupCreatorController.h"
#include "managers/GroupManager.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedToolBar.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"

#include <wx/image.h>

#include <functional>
#include <string>

using namespace mgrtest;

namespace {

/// S(elect), C(lick), O(pen), N(ew group).
struct GroupManagerSignals : ActionLog<GroupManagerActionSlotData> {
    explicit GroupManagerSignals(GroupManager* m) {
        const std::pair<GroupManagerAction, const char*> actions[] = {
            {GroupManagerAction::SELECT_GROUP, "S"},
            {GroupManagerAction::CLICK_GROUP, "C"},
            {GroupManagerAction::OPEN_GROUP, "O"},
            {GroupManagerAction::NEW_GROUP, "N"}};
        for (const auto& [action, letter] : actions)
            add([m, action = action](
                    One* one) { return m->connectGroupManagerAction(action, &One::onAction, one); },
                letter);
    }
};

/// The manager with the test's edit dialog.
class TestGroupManager : public GroupManager {
public:
    static TestGroupManager* make(wxWindow* parent) {
        return static_cast<TestGroupManager*>(initialise(new TestGroupManager(parent)));
    }
    CountingEditDialog* dialog() const { return static_cast<CountingEditDialog*>(editDlg); }

private:
    explicit TestGroupManager(wxWindow* parent)
        : GroupManager(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize) {}
    void useCreateEditDlg() override {
        editDlg = new CountingEditDialog(KaDialogBase::resolveDialogParent(this));
    }
};

/// A selection filter with a settable record.
class TestFilter : public FilterBase<FilterData, FilterState>, public FilterDataInterface {
public:
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    void setData(FilterData value) override {
        data = std::move(value);
        notifyFilterAction(FilterAction::FILTER_CHANGED);
    }
    void setFilterData(FilterData value) override { setData(std::move(value)); }
    FilterData getFilterData() const override { return data; }
};

class GroupManagerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        manager = TestGroupManager::make(frame);
        manager->getCanvas()->setClickInterval(150);
        signals = std::make_unique<GroupManagerSignals>(manager);
    }
    void TearDown() override {
        signals.reset();
        ManagerFixture::TearDown();
    }

    std::shared_ptr<Group> group(const kastr& name,
                                 const std::vector<std::shared_ptr<Groupable>>& members = {}) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        auto made = GroupRegistry::getRecent(project);
        for (const auto& member : members)
            Command::execute(GroupCommand::createInsertToGroupCommand(made, member));
        return made;
    }
    std::shared_ptr<AIDialog> dialog(const kastr& name) {
        AIDialogCommand::executeNewAIDialog(name, project, -1);
        return AIDialogRegistry::getRecent(project);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& g : GroupRegistry::getAllGroups(project))
            out.push_back(Converter::kastr2str(g->getName()));
        return out;
    }
    std::string selected() const {
        std::string out;
        for (const auto& entry : manager->getSelections())
            if (auto g = entry.lock())
                out += Converter::kastr2str(g->getName());
        return out;
    }
    /// The rows in order: "G:A(2)" for a group with its count, "T:x" a text, "D:x" a dialog;
    /// hidden rows in brackets.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const PaintedSizerItem& item : *manager->getSizer()) {
            auto* entity = dynamic_cast<PaintedEntity*>(item.getElement());
            if (!entity)
                continue;
            std::string kind = dynamic_cast<PaintedGroup*>(entity)  ? "G:"
                               : dynamic_cast<PaintedText*>(entity) ? "T:"
                                                                    : "D:";
            std::string row = kind + entity->getLabel().ToStdString(wxConvUTF8);
            if (dynamic_cast<PaintedGroup*>(entity))
                row += "(" + std::to_string(entity->getItemCount()) + ")";
            out.push_back(entity->isDisplayed() ? row : "[" + row + "]");
        }
        return out;
    }
    PaintedEntity* rowOf(int businessId) const {
        const int index = manager->findIndexInLayout(businessId);
        if (index < 0)
            return nullptr;
        return dynamic_cast<PaintedEntity*>(
            manager->getSizer()->getSizerItems()[static_cast<std::size_t>(index)].getElement());
    }
    void clickGroup(const std::shared_ptr<Group>& g, int count = 1) {
        const auto scope = scopeOf(manager->getCanvas(), g->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope) << "no row for the group";
        clickScope(manager->getCanvas(), *scope, count);
    }
    std::size_t undoCount() const {
        return CommandRegistry::findCommandStack(project).value()->getUndoCount();
    }
    bool menuItemEnabled(int id) const {
        for (LayoutSupport* entry : manager->getMenuPopup()->getEntries())
            if (entry->getBusinessId() == id)
                return entry->isEnabled();
        return false;
    }
    static std::any drag(const std::shared_ptr<Memoable>& item) {
        return std::any(std::weak_ptr<Memoable>(item));
    }
    /// A drop between rows beside the row of the business id (the first such row).
    DropPosition beside(int businessId, RelativePosition relation) const {
        const auto row = scopeOf(manager->getCanvas(), businessId, Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        return DropPosition(row->getRect().GetPosition(), *row, *row, relation,
                            row->getRect().GetPosition());
    }
    /// A drop on the button of the bar, which stands over the group's row.
    static DropPosition onButton(PaintedToolBar* bar, ScopeId scopeId) {
        auto* button = dynamic_cast<Painted*>(bar->getButtonSizer()->back().getElement());
        EXPECT_NE(button, nullptr);
        const PaintedScope area(button, wxRect(0, 0, 40, 20), scopeId);
        return DropPosition(wxPoint(), area, PaintedScope(), RelativePosition::NONE, wxPoint());
    }
    /// Whether the bar stands over the group's row after the item was dragged over it.
    bool barShownOver(PaintedToolBar* bar, const std::shared_ptr<Memoable>& dragged,
                      const std::shared_ptr<Group>& over) {
        const auto row = scopeOf(manager->getCanvas(), over->getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        manager->showToolBarsAt(drag(dragged), row->getRect().GetPosition() + wxPoint(5, 5));
        return bar->isEnabled() && bar->getBusinessId() == over->getId();
    }
    std::vector<std::string> memberNames(const std::shared_ptr<Group>& g) const {
        std::vector<std::string> out;
        for (const auto& entry : g->getMember())
            if (auto m = std::dynamic_pointer_cast<Memoable>(entry.lock()))
                out.push_back(Converter::kastr2str(m->getName()));
        return out;
    }

    TestGroupManager* manager = nullptr;
    std::unique_ptr<GroupManagerSignals> signals;
};

/// A small scope at the right end of the row's scope: where the last button of the row's hover
/// tool bar stands.
PaintedScope lastBarButtonOver(const PaintedScope& row) {
    const wxRect r = row.getRect();
    return PaintedScope(row.getReference().getPainted(),
                        wxRect(r.GetRight() - 14, r.y + r.height / 2 - 2, 4, 4),
                        Manager::FULL_ELEMENT_SCOPE);
}

using Rows = std::vector<std::string>;
using GroupManagerNames = std::vector<std::string>;

TEST_F(GroupManagerTest, SelectionFollowsTheModeAndRaisesItsSignals) {
    const auto a = group(u"A");
    const auto b = group(u"B");
    manager->initManager();
    show(manager);
    auto mode = [this](GroupManagerMode on) {
        return [this, on] {
            manager->doDeselectAll();
            manager->disableMode(GroupManagerMode::SINGLE_SELECTION |
                                 GroupManagerMode::MULTI_SELECTION);
            manager->enableMode(on, true);
        };
    };
    struct Step {
        const char* label;
        std::function<void()> setUp;
        std::shared_ptr<Group> group;
        int count;
        std::string selection;
        std::string signalLog;
    };
    const std::vector<Step> steps = {
        {"neither mode, nothing selected: no signal", [] {}, a, 1, "", ""},
        {"neither mode clears a selection",
         [this, a] {
             GroupManagerData d;
             d.selection = {a};
             manager->setData(d);
         },
         b, 1, "", "S"},
        {"multi adds", mode(GroupManagerMode::MULTI_SELECTION), a, 1, "A", "S"},
        {"multi adds a second", [] {}, b, 1, "AB", "S"},
        {"multi removes one", [] {}, a, 1, "B", "S"},
        {"multi double click on a selected group only opens", [] {}, b, 2, "B", "O"},
        {"multi double click on another opens, then it alone", [] {}, a, 2, "A", "OS"},
        {"single selects", mode(GroupManagerMode::SINGLE_SELECTION), a, 1, "A", "S"},
        {"single replaces", [] {}, b, 1, "B", "S"},
        {"single deselects", [] {}, b, 1, "", "S"},
        {"no selection flag selects nothing",
         [this] { manager->enableMode(GroupManagerMode::NO_SELECTION, true); }, a, 1, "", ""},
    };
    for (const Step& step : steps) {
        step.setUp();
        signals->take();
        clickGroup(step.group, step.count);
        EXPECT_EQ(selected(), step.selection) << step.label;
        EXPECT_EQ(signals->take(), step.signalLog) << step.label;
        EXPECT_EQ(rowOf(a->getId())->isSelected(), manager->isSelected(a.get())) << step.label;
        EXPECT_EQ(rowOf(b->getId())->isSelected(), manager->isSelected(b.get())) << step.label;
    }

    // setData: the same groups in another order are silent.
    manager->disableMode(GroupManagerMode::NO_SELECTION);
    GroupManagerData both;
    both.selection = {a, b};
    manager->setData(both);
    EXPECT_EQ(signals->take(), "S");
    GroupManagerData reordered;
    reordered.selection = {b, a};
    manager->setData(reordered);
    EXPECT_EQ(signals->take(), "");
    EXPECT_EQ(selected(), "AB");
    GroupManagerData twice;
    twice.selection = {a, a};
    manager->setData(twice);
    EXPECT_EQ(signals->take(), "S");
}

TEST_F(GroupManagerTest, RowsShowGroupsWithTheirMembersAndKeepExpansionAndSelection) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto d1 = dialog(u"D1");
    Command::execute(CodeCommand::createNewCodeCommand(u"C1", project->getRootCode(), -1));
    const auto c1 = CodeRegistry::getRecent();
    const auto empty = group(u"Empty");
    const auto codes = group(u"Codes", {c1});
    const auto mixed = group(u"Mixed", {t1, d1});
    manager->initManager();
    show(manager);
    EXPECT_EQ(rows(), (Rows{"G:Empty(0)", "G:Codes(1)", "G:Mixed(2)", "[T:T1]", "[D:D1]"}));
    EXPECT_FALSE(rowOf(empty->getId())->isCollapsible());
    EXPECT_TRUE(rowOf(codes->getId())->isCollapsible());

    // Expand-all leaves the empty group out; the codes-only group expands to nothing.
    KaButton* toggle = manager->getExpandAllButton();
    EXPECT_TRUE(toggle->isSelected());
    manager->setAllGroupsExpanded(true);
    EXPECT_FALSE(manager->isExpanded(empty.get()));
    EXPECT_TRUE(manager->isExpanded(codes.get()));
    EXPECT_EQ(rows(), (Rows{"G:Empty(0)", "G:Codes(1)", "G:Mixed(2)", "T:T1", "D:D1"}));
    EXPECT_FALSE(toggle->isSelected());
    manager->setAllGroupsExpanded(false);
    EXPECT_TRUE(toggle->isSelected());

    // A rename lays out without a rebuild; a member change rebuilds with expansion and
    // selection kept.
    manager->expand(mixed, true);
    manager->enableMode(GroupManagerMode::MULTI_SELECTION, true);
    manager->selectGroupByMode(mixed, false);
    const int rebuilds = manager->getRebuildCount();
    Command::execute(GroupCommand::createRenameGroupCommand(mixed, u"Renamed"));
    EXPECT_EQ(manager->getRebuildCount(), rebuilds);
    EXPECT_EQ(rows().at(2), "G:Renamed(2)");
    Command::execute(GroupCommand::createInsertToGroupCommand(mixed, t2));
    EXPECT_EQ(manager->getRebuildCount(), rebuilds + 1);
    EXPECT_EQ(rows(), (Rows{"G:Empty(0)", "G:Codes(1)", "G:Renamed(3)", "T:T1", "D:D1", "T:T2"}));
    EXPECT_TRUE(rowOf(mixed->getId())->isSelected());
    // A text's title change shows on its member row.
    Command::execute(DocumentCommand::createSetTitleCommand(t1, u"Titled"));
    EXPECT_EQ(rows().at(3), "T:Titled");
    undo();
    undo();
    EXPECT_EQ(rows(), (Rows{"G:Empty(0)", "G:Codes(1)", "G:Renamed(2)", "T:T1", "D:D1"}));

    // The empty group's toggle stays selected after a press when only empty groups are left.
    Command::execute(GroupCommand::createDeleteGroupCommand(codes));
    Command::execute(GroupCommand::createDeleteGroupCommand(mixed));
    EXPECT_EQ(rows(), (Rows{"G:Empty(0)"}));
    wxUIActionSimulator sim;
    manager->setHeadButtonsVisible(true);
    katest::processEvents();
    katest::clickAt(sim, toggle->GetScreenRect().GetPosition() +
                             wxPoint(toggle->GetSize().x / 2, toggle->GetSize().y / 2));
    katest::processEvents();
    EXPECT_TRUE(toggle->isSelected());
    EXPECT_FALSE(manager->isExpanded(empty.get()));
}

TEST_F(GroupManagerTest, MenuItemsAskForNewGroupsAndTheCreatorMakesThem) {
    GroupCreatorController& creator = GroupCreatorController::getInstance();
    ASSERT_EQ(creator.getGroupManager(), manager);
    manager->initManager();
    show(manager);
    TestFilter filterA;
    TestFilter filterB;
    TestFilter other;
    creator.setFilterA(&filterA);
    creator.setFilterB(&filterB);

    // The three items store their id and raise NEW_GROUP; the hotkey's call is 217.
    for (int id : {GroupManager::ID_EMPTY_GROUP, GroupManager::ID_GROUP_FROM_A,
                   GroupManager::ID_GROUP_FROM_B}) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        manager->ProcessWindowEvent(event);
        EXPECT_EQ(manager->getCreatorId(), id);
        EXPECT_EQ(signals->take(), "N");
    }
    const int opened = manager->dialog()->opened;
    manager->newGroup();
    EXPECT_EQ(manager->getCreatorId(), GroupManager::ID_EMPTY_GROUP);
    EXPECT_EQ(signals->take(), "N");
    // Each request above made a group (the filters were empty): four unique names.
    EXPECT_EQ(names(),
              (GroupManagerNames{"New group", "New group_1", "New group_2", "New group_3"}));
    EXPECT_EQ(manager->dialog()->opened, opened + 1);
    const auto first = GroupRegistry::getAllGroups(project).front();
    EXPECT_TRUE(first->getMember().empty());
    ASSERT_EQ(first->getMemos().size(), 1u);

    // Items 218 and 219 follow their filter; another filter changes nothing.
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_A));
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto t3 = newText(u"T3");
    const auto t4 = newText(u"T4");
    const auto t5 = newText(u"T5");
    const auto three = group(u"Three", {t3, t4, t5});
    FilterData onlyGroup;
    onlyGroup.setGroups(std::vector<std::shared_ptr<Group>>{three});
    filterA.setData(onlyGroup);
    EXPECT_TRUE(menuItemEnabled(GroupManager::ID_GROUP_FROM_A)) << "a text reached through a group";
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    other.setData(onlyGroup);
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    filterA.setData(FilterData());
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_A));
    FilterData b;
    b.setTexts(std::vector<std::shared_ptr<Text>>{t1, t2});
    b.setGroups(std::vector<std::shared_ptr<Group>>{three});
    filterB.setData(b);
    EXPECT_TRUE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));

    // B's two texts and the group's three: five members, one rebuild, one undo step.
    const int rebuilds = manager->getRebuildCount();
    ContextRecorder contexts;
    wxCommandEvent fromB(wxEVT_BUTTON, GroupManager::ID_GROUP_FROM_B);
    manager->ProcessWindowEvent(fromB);
    EXPECT_EQ(contexts.opened, (std::vector<int>{UNDO_CONTEXT_GROUP_CREATE}));
    const auto made = GroupRegistry::getRecent(project);
    EXPECT_EQ(Converter::kastr2str(made->getName()), "New group_4");
    EXPECT_EQ(memberNames(made), (GroupManagerNames{"T1", "T2", "T3", "T4", "T5"}));
    EXPECT_EQ(made->getMemos().size(), 1u);
    EXPECT_EQ(manager->getRebuildCount(), rebuilds + 1);
    undo();
    EXPECT_EQ(names().size(), 5u);
    EXPECT_EQ(names().back(), "Three");
    EXPECT_EQ(made->getMemos().size(), 0u);

    creator.setFilterA(nullptr);
    creator.setFilterB(nullptr);
}

TEST_F(GroupManagerTest, TheCreatorWorksWithoutAManagerAndWithFiltersThatWentAway) {
    GroupCreatorController& creator = GroupCreatorController::getInstance();
    creator.setGroupManager(nullptr);
    const auto t1 = newText(u"T1");
    const auto made = creator.createGroup({t1});
    ASSERT_TRUE(made);
    EXPECT_EQ(memberNames(made), (GroupManagerNames{"T1"}));
    {
        TestFilter gone;
        creator.setFilterA(&gone);
    }
    // The filter died: its requests give no texts and its (former) address is not read.
    creator.setGroupManager(manager);
    wxCommandEvent fromA(wxEVT_BUTTON, GroupManager::ID_GROUP_FROM_A);
    manager->ProcessWindowEvent(fromA);
    EXPECT_TRUE(GroupRegistry::getRecent(project)->getMember().empty());
    creator.setFilterA(nullptr);
    // Without an active project nothing is made.
    Project::setActiveProject(nullptr);
    EXPECT_FALSE(creator.createGroup({t1}));
    Project::setActiveProject(project);
}

TEST_F(GroupManagerTest, RemoveTakesTheMemberFromTheHoveredGroupAndDeleteIsOneUndoStep) {
    const auto t = newText(u"T");
    const auto a = group(u"A", {t});
    const auto b = group(u"B", {t});
    manager->initManager();
    manager->setAllGroupsExpanded(true);
    show(manager);
    // The member row under B.
    const int bIndex = manager->findIndexInLayout(b->getId());
    auto* memberRow =
        manager->getSizer()->getSizerItems()[static_cast<std::size_t>(bIndex + 1)].getElement();
    EXPECT_EQ(manager->findGroupBusinessIdInLayout(memberRow->getId()), b->getId());
    EXPECT_EQ(manager->findParentGroupInLayout(memberRow->getId()), b->getId());
    EXPECT_EQ(manager->findParentGroupInLayout(-12345), -1);
    EXPECT_EQ(manager->findGroupBusinessIdInLayout(-12345), b->getId());
    wxUIActionSimulator sim;
    PaintedScope rowScope;
    for (const PaintedScope& scope : manager->getCanvas()->getPaintedPanel()->getTreeScopes())
        if (scope.getReference().getPainted() == memberRow &&
            scope.getId() == Manager::FULL_ELEMENT_SCOPE)
            rowScope = scope;
    ASSERT_FALSE(rowScope.isEmpty());
    sim.MouseMove(screenCentre(manager->getCanvas(), rowScope.getRect()));
    ASSERT_TRUE(katest::waitFor([this] { return manager->getMemberToolBar()->isEnabled(); }));
    EXPECT_EQ(manager->getLastHoveredGroupId(), b->getId());
    clickScope(manager->getCanvas(), lastBarButtonOver(rowScope));
    EXPECT_TRUE(a->contains(t.get()));
    EXPECT_FALSE(b->contains(t.get()));

    // Delete: no question, one undo step in the group-deletion context.
    const auto aRow = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(aRow);
    sim.MouseMove(screenCentre(manager->getCanvas(), aRow->getRect()));
    ASSERT_TRUE(katest::waitFor([this, a] {
        return manager->getToolBar()->isEnabled() &&
               manager->getToolBar()->getBusinessId() == a->getId();
    }));
    ContextRecorder contexts;
    clickScope(manager->getCanvas(), lastBarButtonOver(*aRow));
    EXPECT_EQ(names(), (GroupManagerNames{"B"}));
    EXPECT_EQ(contexts.opened, (std::vector<int>{UNDO_CONTEXT_GROUP_DELETE}));
    undo();
    EXPECT_EQ(names(), (GroupManagerNames{"A", "B"}));
    EXPECT_TRUE(a->contains(t.get()));
}

TEST_F(GroupManagerTest, DropsMoveGroupsAndMembersMergeAndAdd) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto t3 = newText(u"T3");
    const auto d1 = dialog(u"D1");
    const auto a = group(u"A", {t1, t2});
    const auto b = group(u"B", {t3});
    const auto c = group(u"C");
    manager->initManager();
    manager->setAllGroupsExpanded(true);
    show(manager);
    GroupManagerDropPositionFinder finder(manager->getCanvas(), manager);

    // A group after the last group goes to the end (the finder's position).
    const auto last = scopeOf(manager->getCanvas(), c->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(last);
    const wxRect r = last->getRect();
    const auto found =
        finder.findDropPositionFor(drag(a), r.x + 10, r.y + r.height * 4 / 5, wxDragMove);
    ASSERT_TRUE(found);
    EXPECT_TRUE(manager->handleDrop(drag(a), *found));
    EXPECT_EQ(names(), (GroupManagerNames{"B", "C", "A"}));
    // Before another; onto itself nothing.
    EXPECT_TRUE(manager->handleDrop(drag(a), beside(b->getId(), RelativePosition::BEFORE)));
    EXPECT_EQ(names(), (GroupManagerNames{"A", "B", "C"}));
    const std::size_t depth = undoCount();
    EXPECT_FALSE(manager->handleDrop(drag(a), beside(a->getId(), RelativePosition::AFTER)));
    EXPECT_FALSE(manager->handleDrop(drag(b), beside(a->getId(), RelativePosition::AFTER)))
        << "already right after it";
    EXPECT_EQ(undoCount(), depth);

    // Members within their group; across groups refused; foreign data nothing.
    EXPECT_TRUE(manager->handleDrop(drag(t1), beside(t2->getId(), RelativePosition::AFTER)));
    EXPECT_EQ(memberNames(a), (GroupManagerNames{"T2", "T1"}));
    EXPECT_FALSE(manager->handleDrop(drag(t1), beside(t3->getId(), RelativePosition::AFTER)));
    EXPECT_FALSE(manager->handleDrop(drag(t3), beside(t1->getId(), RelativePosition::BEFORE)));
    EXPECT_FALSE(manager->handleDrop(std::any(std::string("x")), DropPosition()));
    EXPECT_FALSE(manager->handleDrop(std::any(std::weak_ptr<Memoable>()),
                                     beside(t1->getId(), RelativePosition::AFTER)));
    EXPECT_EQ(undoCount(), depth + 1);

    // The drop bars: FUSION for another group only, ADD for a group without the item.
    EXPECT_TRUE(barShownOver(manager->getMergeToolBar(), b, a));
    EXPECT_FALSE(barShownOver(manager->getMergeToolBar(), a, a)) << "its own row";
    EXPECT_TRUE(barShownOver(manager->getAddToolBar(), t1, b));
    EXPECT_FALSE(barShownOver(manager->getAddToolBar(), t1, a)) << "already a member";
    EXPECT_TRUE(barShownOver(manager->getAddToolBar(), d1, c));
    EXPECT_FALSE(barShownOver(manager->getMergeToolBar(), t1, b)) << "no FUSION for a text";

    // A text and an AI dialog on ADD: added, and still in the old group.
    ASSERT_TRUE(barShownOver(manager->getAddToolBar(), t1, b));
    EXPECT_TRUE(
        manager->handleDrop(drag(t1), onButton(manager->getAddToolBar(), GroupManager::ADD_SCOPE)));
    EXPECT_TRUE(b->contains(t1.get()));
    EXPECT_TRUE(a->contains(t1.get()));
    EXPECT_FALSE(manager->getAddToolBar()->isEnabled());
    ASSERT_TRUE(barShownOver(manager->getAddToolBar(), d1, c));
    const DropPosition addOnC = onButton(manager->getAddToolBar(), GroupManager::ADD_SCOPE);
    // An AI dialog anywhere but ADD adds nothing.
    ASSERT_TRUE(barShownOver(manager->getMergeToolBar(), b, c));
    EXPECT_FALSE(
        manager->handleDrop(drag(d1), onButton(manager->getMergeToolBar(), Manager::FUSION_SCOPE)));
    EXPECT_FALSE(manager->handleDrop(drag(d1), beside(c->getId(), RelativePosition::AFTER)));
    EXPECT_TRUE(c->getMember().empty());
    EXPECT_TRUE(manager->handleDrop(drag(d1), addOnC));
    EXPECT_TRUE(c->contains(d1.get()));

    // B on A's FUSION: "A/B" with the members of both, the dialog opened, one undo restores.
    ASSERT_TRUE(barShownOver(manager->getMergeToolBar(), b, a));
    const DropPosition fusionOnA = onButton(manager->getMergeToolBar(), Manager::FUSION_SCOPE);
    // A stale FUSION area over the dragged group's own row merges nothing.
    EXPECT_FALSE(manager->handleDrop(drag(a), fusionOnA));
    EXPECT_EQ(names().size(), 3u);
    const int opened = manager->dialog()->opened;
    EXPECT_TRUE(manager->handleDrop(drag(b), fusionOnA));
    EXPECT_EQ(names(), (GroupManagerNames{"A/B", "C"}));
    EXPECT_EQ(memberNames(GroupRegistry::getAllGroups(project).front()),
              (GroupManagerNames{"T2", "T1", "T3"}));
    EXPECT_EQ(manager->dialog()->opened, opened + 1);
    undo();
    EXPECT_EQ(names(), (GroupManagerNames{"A", "B", "C"}));
    EXPECT_EQ(memberNames(b), (GroupManagerNames{"T3", "T1"}));
}

// A text or AI dialog let go anywhere on the row of a group that does not hold it joins that
// group, as on the row's ADD button; on its own group's row, or for a dragged group, nothing
// joins anything.
TEST_F(GroupManagerTest, ATextOrDialogDroppedOnAGroupsRowJoinsThatGroup) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto d1 = dialog(u"D1");
    const auto a = group(u"A", {t1});
    const auto b = group(u"B");
    manager->initManager();
    manager->setAllGroupsExpanded(true);
    show(manager);
    GroupManagerDropPositionFinder finder(manager->getCanvas(), manager);
    const auto onRow = [&](const std::shared_ptr<Memoable>& dragged,
                           const std::shared_ptr<Group>& over, int xPart) {
        const auto row = scopeOf(manager->getCanvas(), over->getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        const wxRect r = row ? row->getRect() : wxRect();
        return finder.findDropPositionFor(drag(dragged), r.x + r.width * xPart / 10,
                                          r.y + r.height / 2, wxDragMove);
    };
    const std::size_t depth = undoCount();

    struct Case {
        const char* what;
        std::shared_ptr<Memoable> dragged;
        std::shared_ptr<Group> over;
        int xPart; // where along the row, in tenths
    };
    const Case joins[] = {
        {"a text on the left of another group's row", t1, b, 2},
        {"a text from no group, in the middle", t2, a, 5},
        {"an AI dialog near the right end", d1, a, 8},
    };
    for (const Case& c : joins) {
        SCOPED_TRACE(c.what);
        const auto position = onRow(c.dragged, c.over, c.xPart);
        ASSERT_TRUE(position && position->isValid());
        EXPECT_EQ(position->getDropArea().getReference().getPainted()->getBusinessId(),
                  c.over->getId());
        EXPECT_TRUE(manager->handleDrop(drag(c.dragged), *position));
        EXPECT_TRUE(c.over->contains(std::dynamic_pointer_cast<Groupable>(c.dragged).get()));
    }
    EXPECT_EQ(undoCount(), depth + 3) << "one command per drop";
    EXPECT_TRUE(a->contains(t1.get())) << "the text stays in its first group too";
    EXPECT_EQ(memberNames(b), (GroupManagerNames{"T1"}));
    EXPECT_EQ(memberNames(a), (GroupManagerNames{"T1", "T2", "D1"}));

    // Over the row of a group that holds it already: no position on the row, nothing added.
    const auto own = onRow(t1, a, 5);
    EXPECT_FALSE(own && own->getDropArea().getReference().getPainted());
    if (own) {
        EXPECT_FALSE(manager->handleDrop(drag(t1), *own));
    }
    // A group over another group's row is no member: it is moved or merged, never added.
    const auto groupOver = onRow(b, a, 5);
    EXPECT_FALSE(groupOver && groupOver->getDropArea().getReference().getPainted());
    const auto rowOfA = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(rowOfA);
    const DropPosition staleOnA(wxPoint(), *rowOfA, PaintedScope(), RelativePosition::NONE,
                                wxPoint());
    EXPECT_FALSE(manager->handleDrop(drag(b), staleOnA));
    EXPECT_FALSE(manager->handleDrop(drag(t1), staleOnA)) << "already a member";
    EXPECT_EQ(undoCount(), depth + 3);
    EXPECT_EQ(memberNames(a), (GroupManagerNames{"T1", "T2", "D1"}));

    undo();
    EXPECT_FALSE(a->contains(d1.get()));
}

TEST_F(GroupManagerTest, TheEndOfAnyInternalDragTakesTheDropBarsAway) {
    const auto t1 = newText(u"T1");
    const auto a = group(u"A");
    manager->initManager();
    show(manager);
    // A drag over ADD that ends without a drop (cancelled): no button stays.
    ASSERT_TRUE(barShownOver(manager->getAddToolBar(), t1, a));
    manager->onInternalDraggingStopped(DnDActionSlotData{});
    EXPECT_FALSE(manager->getAddToolBar()->isEnabled());

    // Through the scripted loop: a group dragged onto its own row and dropped there changes
    // nothing; the bars are gone afterwards.
    const auto b = group(u"B");
    const auto from = scopeOf(manager->getCanvas(), a->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), b->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect r = onto->getRect();
    dragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
              wxPoint(r.x + 20, r.y + r.height * 4 / 5));
    EXPECT_EQ(names(), (GroupManagerNames{"B", "A"}));
    EXPECT_FALSE(manager->getMergeToolBar()->isEnabled());
    EXPECT_FALSE(manager->getAddToolBar()->isEnabled());
}

TEST_F(GroupManagerTest, OddNamesLayOutWithinTheirLineLimitAndVanishedItemsDoNothing) {
    const kastr odd[] = {u"tab\there", u"line\nfeed", u"para\u2029graph", u"emoji \U0001F600",
                         kastr(10000, u'x')};
    for (const kastr& name : odd)
        group(name);
    const auto t = newText(u"T");
    const auto holder = group(u"Holder", {t});
    manager->initManager();
    manager->setAllGroupsExpanded(true);
    show(manager);
    for (const PaintedSizerItem& item : *manager->getSizer()) {
        auto* row = dynamic_cast<PaintedEntity*>(item.getElement());
        ASSERT_TRUE(row);
        EXPECT_LE(row->getLines(), static_cast<int>(row->getMaxLines()));
        EXPECT_LE(item.getLayoutResult().getOuterBoundaries().width,
                  manager->getCanvas()->GetClientSize().x);
    }
    // A member whose text was deleted after the layout: a drop beside its row does nothing.
    const auto holderRow = scopeOf(manager->getCanvas(), holder->getId(), Manager::ROW_SCOPE);
    const auto memberRow = scopeOf(manager->getCanvas(), t->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(holderRow && memberRow);
    const DropPosition besideMember(memberRow->getRect().GetPosition(), *memberRow, *memberRow,
                                    RelativePosition::AFTER, memberRow->getRect().GetPosition());
    manager->enableToolBar(*memberRow, manager->getMemberToolBar(), nullptr);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(t));
    EXPECT_FALSE(manager->handleDrop(drag(t), besideMember));
    undo();
    // A group deleted during a drag (and a hovered group id of a deleted group): its drag data
    // no longer names a registered group, so no bar and no drop.
    Command::execute(GroupCommand::createDeleteGroupCommand(holder));
    EXPECT_FALSE(manager->handleDrop(drag(holder), besideMember));
    manager->showToolBarsAt(drag(holder), holderRow->getRect().GetPosition() + wxPoint(5, 5));
    EXPECT_FALSE(manager->getMergeToolBar()->isEnabled());
    EXPECT_FALSE(manager->handleDrop(drag(t), besideMember));
    EXPECT_EQ(names().size(), 5u);
}

TEST_F(GroupManagerTest, ExpandedAndCollapsedGroupsAreDrawnForTheScreenshot) {
    const auto t1 = newText(u"Interview one");
    const auto t2 = newText(u"Interview two");
    const auto d1 = dialog(u"Summary dialog");
    const auto a = group(u"Expanded group", {t1, d1});
    const auto b = group(u"Collapsed group", {t2});
    manager->initManager();
    manager->expand(a, true);
    manager->enableMode(GroupManagerMode::SINGLE_SELECTION, true);
    manager->selectGroupByMode(b, false);
    show(manager);
    const auto member = scopeOf(manager->getCanvas(), t1->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(member);
    manager->enableToolBar(*member, manager->getMemberToolBar(), nullptr);
    katest::processEvents();
    const wxImage image = katest::drawToImage(manager->getCanvas());
    image.SaveFile((katest::artifactDir() / "group_manager.png").string(), wxBITMAP_TYPE_PNG);
    const auto selectedRow = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(selectedRow);
    const wxRect sr = selectedRow->getRect();
    const wxPoint scroll = manager->getCanvas()->getScrollPos();
    EXPECT_EQ(katest::pixelOf(image, sr.x + 3 - scroll.x, sr.y + sr.height / 2 - scroll.y),
              GROUP_MANAGER_GROUPLABEL_SELECTED_BG_CLR);
    EXPECT_EQ(rows(), (Rows{"G:Expanded group(2)", "T:Interview one", "D:Summary dialog",
                            "G:Collapsed group(1)", "[T:Interview two]"}));
}

TEST_F(GroupManagerTest, AfterTheManagerIsGoneModelChangesReachNothingOfIt) {
    const auto t = newText(u"T");
    const auto g = group(u"G", {t});
    manager->initManager();
    signals.reset();
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    EXPECT_EQ(GroupCreatorController::getInstance().getGroupManager(), nullptr);
    // Each of these notifies the registries, hubs and undo contexts the manager had joined.
    Command::execute(GroupCommand::createRenameGroupCommand(g, u"H"));
    Command::execute(GroupCommand::createRemoveFromGroupCommand(g, t));
    GroupCreatorController::getInstance().createGroup({t});
    Command::execute(DocumentCommand::createSetTitleCommand(t, u"U"));
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    undo();
    EXPECT_EQ(names(), (GroupManagerNames{"H", "New group"}));
}

TEST_F(GroupManagerTest, PinButtonsPinGroupsAndMembersOnlyWhileAPinBoardIsThere) {
    const auto t = newText(u"T");
    const auto d = dialog(u"D");
    const auto g = group(u"G", {t, d});
    manager->initManager();
    manager->setAllGroupsExpanded(true);
    show(manager);
    KaCanvas* canvas = manager->getCanvas();
    const auto rowOf = [canvas](int businessId) {
        const auto row = scopeOf(canvas, businessId, Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row) << "no row for " << businessId;
        return row.value_or(PaintedScope());
    };
    struct Case {
        const char* label;
        int row;
        PaintedToolBar* bar;
        Pinable pinned;
    };
    const std::vector<Case> cases = {
        {"group row", g->getId(), manager->getToolBar(), Pinable(g)},
        {"text member", t->getId(), manager->getMemberToolBar(), Pinable(t)},
        {"dialog member", d->getId(), manager->getMemberToolBar(), Pinable(d)},
    };
    ASSERT_FALSE(PinRequests::isInstalled());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        (void)hoverBarButton(canvas, rowOf(c.row), c.bar, Manager::PIN_SCOPE);
        ASSERT_TRUE(c.bar->isEnabled() && c.bar->getBusinessId() == c.row) << "the bar shows";
        EXPECT_FALSE(barButtonEnabled(c.bar, Manager::PIN_SCOPE)) << "no board, disabled";
    }
    katest::RecordingPins pins;
    ScopedUiHook<PinRequests> installed(pins);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pins.pins.clear();
        const auto button = hoverBarButton(canvas, rowOf(c.row), c.bar, Manager::PIN_SCOPE);
        ASSERT_TRUE(button);
        EXPECT_TRUE(barButtonEnabled(c.bar, Manager::PIN_SCOPE)) << "from the next hover on";
        clickScope(canvas, *button);
        ASSERT_EQ(pins.pins.size(), 1u);
        EXPECT_EQ(pins.pins.front().item, c.pinned);
        EXPECT_TRUE(isNullDocument(pins.pins.front().origin.getDocument().get())) << "no origin";
        EXPECT_TRUE(pins.pins.front().search.empty());
        EXPECT_EQ(pins.pins.front().mode, 0);
    }
}

} // namespace
