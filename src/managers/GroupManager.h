#pragma once

#include "analysis/ManagerData.h"
#include "commands/CommandEvent.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "dnd/ListDropPositionFinders.h"
#include "managers/Manager.h"
#include "utils/Component.h"

#include <any>
#include <memory>
#include <vector>

class DropPosition;
class DropTarget;
class Group;
class Groupable;
class Memoable;
class Pinable;
class wxCommandEvent;
struct AIDialogActionData;
struct DropTargetActionSlotData;
struct KaButtonActionSlotData;

/// The selection policy flags of the group manager.
enum class GroupManagerMode : int {
    NONE = 0,
    NO_SELECTION = 1,
    SINGLE_SELECTION = 2,
    MULTI_SELECTION = 4,
    SELECT_ON_CLICK = 8,
    OPEN_ON_DOUBLE_CLICK = 16,
};
constexpr GroupManagerMode operator|(GroupManagerMode a, GroupManagerMode b) {
    return static_cast<GroupManagerMode>(static_cast<int>(a) | static_cast<int>(b));
}

/// How the group manager shows its rows and selects.
struct GroupManagerState {
    /// Groups whose member rows are shown, in the order they were expanded.
    std::vector<std::weak_ptr<Group>> expandedGroups;
    GroupManagerMode modes =
        GroupManagerMode::SELECT_ON_CLICK | GroupManagerMode::OPEN_ON_DOUBLE_CLICK;
    /// The menu item (or caller) that asked for the last new group; -1 before the first.
    int creatorId = -1;
};

/// The side panel that lists the groups of the active project, each followed by its text and
/// AI dialog members (other members only count). The filters follow its selection through
/// SELECT_GROUP; NEW_GROUP asks the group creator for a group (`getCreatorId` tells which kind).
/// It changes the model only through group commands and follows the group, document and AI
/// dialog notifications; inside an undo context the rebuilds they ask for run once, at the
/// context's end. It takes drops of its own rows (move, merge), of text rows and of AI dialog
/// rows (added to a group). Every registration ends with the manager. GUI thread only.
class GroupManager : public Manager,
                     public GroupManagerInterface,
                     public DataTransceiver<GroupManagerData, GroupManagerState>,
                     public CommandObserver,
                     public DocumentRegistryObserver,
                     public GroupRegistryObserver,
                     public GroupLayoutLookup {
public:
    /// New-group menu item ids (also the creator ids).
    static constexpr int ID_EMPTY_GROUP = 217;
    static constexpr int ID_GROUP_FROM_A = 218;
    static constexpr int ID_GROUP_FROM_B = 219;
    static constexpr ScopeId ADD_SCOPE = 5004;
    static constexpr ScopeId REMOVE_FROM_GROUP_SCOPE = 5021;
    static constexpr DropSourceId DROP_SOURCE_ID = 3;
    static constexpr DropSourceId AI_DIALOG_SOURCE_ID = 1;
    static constexpr DropSourceId TEXT_SOURCE_ID = 7;

    /// The full start: construction, background, the component steps, ready flag, scaling.
    static GroupManager* create(wxWindow* parent, int id,
                                const wxPoint& position = wxDefaultPosition,
                                const wxSize& size = wxDefaultSize);
    ~GroupManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    // New groups.
    /// Creator id 217 and NEW_GROUP (the new-group hotkey).
    void newGroup();
    int getCreatorId() const { return state.creatorId; }
    void enableGroupFromA(bool enable);
    void enableGroupFromB(bool enable);
    /// Opens the edit dialog on the group at the screen point (-1 coordinates: the default
    /// place); nothing without an edit dialog.
    void showGroupEditDlg(const std::shared_ptr<Group>& group, const wxPoint& point);
    KaManagerDialog* getGroupEditDlg() const { return editDlg; }

    // Modes and selection.
    void enableMode(GroupManagerMode mode, bool on);
    void disableMode(GroupManagerMode mode) { enableMode(mode, false); }
    bool isInMode(GroupManagerMode mode) const;
    std::vector<std::weak_ptr<Group>> getSelections() const { return data.selection; }
    bool isSelected(const Group* group) const;
    bool deselect(const std::shared_ptr<Group>& group);
    /// What a click (open false) or a double click (open true) on the group's row does.
    void selectGroupByMode(const std::weak_ptr<Group>& group, bool open);
    GroupManagerData getData() const override { return data; }
    /// Takes over the record's selection unless it holds the same groups as the own one (as
    /// multisets); then SELECT_GROUP. The record's groups are ignored.
    void setData(GroupManagerData newData) override;

    // Expansion.
    void expand(const std::shared_ptr<Group>& group, bool expanded);
    void setAllGroupsExpanded(bool expanded);
    bool isExpanded(const Group* group) const;

    // Rows.
    /// The groups of the group rows in row order.
    std::vector<std::weak_ptr<Group>> getGroupsInLayout() const;
    /// The registered groups the rows were built from, in order.
    std::vector<std::shared_ptr<Group>> getGroups() const;
    int getLastHoveredGroupId() const { return lastHoveredGroupId; }
    int findGroupBusinessIdInLayout(int layoutId) const override;
    int findParentGroupInLayout(int layoutId) const override;
    /// How often the rows were rebuilt (`layoutCanvas`), for tests and benchmarks.
    KaButton* getExpandAllButton() const { return expandAllButton; }
    PaintedToolBar* getMemberToolBar() const { return memberToolBar; }
    PaintedToolBar* getMergeToolBar() const { return mergeToolBar; }
    PaintedToolBar* getAddToolBar() const { return addToolBar; }
    DropTarget* getDropTarget() const { return dropTarget; }

    // Manager hooks.
    void clear() override;
    void updateModelAndLayout() override;
    void layoutCanvas() override;
    bool updateSelectInLayout() override;
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override;

    // Model notifications.
    void afterCreateGroup(Group* group) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void beforeDeleteGroup(Group* group) override;
    void afterMoveGroup(Group* group) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void onCommandEvent(CommandEvent* event) override;

    // Slots.
    SlotResult onClickOnEntity(KaCanvasActionSlotData data);
    SlotResult onExpandAllToggle(KaButtonActionSlotData data);
    SlotResult afterUpdateAIDialog(AIDialogActionData data);
    SlotResult onInternalDataAccepted(DropTargetActionSlotData data);
    SlotResult onDropFinished(DropTargetActionSlotData data);
    SlotResult onDropTargetLeft(DropTargetActionSlotData data);
    SlotResult onInternalDraggingStopped(DnDActionSlotData data);
    void onNewGroupButton(wxCommandEvent& event);

    // Drag and drop.
    void showToolBars(const DropTarget* target);
    /// The drop buttons for the dragged item over the rows under the point (scene coordinates).
    void showToolBarsAt(const std::any& dragged, const wxPoint& point);
    bool handleDropData(const DropTarget* target);
    /// The drop of the dragged item at the position (the work of `handleDropData`).
    bool handleDrop(const std::any& dragged, const DropPosition& position);
    /// Puts the group or member on the pin board; nothing while no pin board is installed.
    void addAsPin(const Pinable& item);
    /// Pins the member text or AI dialog; nothing for another kind or none.
    void pinMember(const std::shared_ptr<Groupable>& member);

protected:
    GroupManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    /// The component steps of `create` on a constructed manager (also for derived test panels).
    static GroupManager* initialise(GroupManager* manager);

    void useCreateToolBars() override;
    void useCreateEditDlg() override;
    bool useDisableToolBars() override;
    void useCreateMenuPopup() override;
    void useCreateDropTarget() override;
    void useAddHeadButtons(wxBoxSizer* head) override;
    void defineStyles() override;
    void useOnPaintedEntered(const PaintedScope& scope) override;

private:
    /// Whether the element is one of the bar's buttons.
    static bool barHolds(const PaintedToolBar* bar, const Painted* element);
    /// The business id of the last group row before the first other row of the layout id; -1
    /// without such a row, or the last group row's id when `lastWhenAbsent`.
    int groupAboveInLayout(int layoutId, bool lastWhenAbsent) const;
    bool doSelect(const std::shared_ptr<Group>& group, bool select);
    bool doExpand(const std::shared_ptr<Group>& group, bool expanded);
    bool expandInLayout(bool expanded);
    bool expandInLayout(int id, bool expanded);
    bool updateExpandInLayout();
    bool anyRowExpanded() const override;
    /// Inserts the group's row and its member rows at `at`; the index after them.
    std::size_t addGroupRows(const std::shared_ptr<Group>& group, std::size_t at);
    /// The sizer index of the group's row; -1 when it has none.
    int findGroupRow(const Group* group) const;
    /// A group created outside a context: its rows go in at its place; a full rebuild only
    /// when the rows no longer follow the model.
    void insertGroupRows(const std::shared_ptr<Group>& group);
    void deleteGroup(const std::shared_ptr<Group>& group);
    void removeMember(const std::shared_ptr<Groupable>& member);
    void raise(GroupManagerAction action) { notifyGroupManagerAction(action); }

    std::vector<std::shared_ptr<Group>> groups;
    PaintedToolBar* mergeToolBar = nullptr;
    PaintedToolBar* addToolBar = nullptr;
    Styles* textRowStyles = nullptr;
    Styles* aiDialogRowStyles = nullptr;
    PaintedToolBar* memberToolBar = nullptr;
    DropTarget* dropTarget = nullptr;
    int lastHoveredGroupId = -1;
};
