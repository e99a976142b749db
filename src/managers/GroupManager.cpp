/*
 * Shows the active project's groups as rows on a painted canvas, each followed by the rows of its
 * members, and turns clicks and drops on them into commands. Handlers that change the model do not
 * edit rows themselves: the registry notifications that follow do, at once or, inside a command
 * context, in one deferred rebuild. Selection and expansion are stored by group, apart from the
 * rows, so that a rebuild can apply them to new rows. Requests for new groups are raised as a
 * signal after the creator id is set; GroupCreatorController carries them out and calls back to
 * open the edit dialog.
 */
#include "managers/GroupManager.h"

#include "analysis/FilterManagerControllers.h"
#include "analysis/Pinable.h"
#include "commands/Command.h"
#include "commands/CommandBundle.h"
#include "commands/CommandRegistry.h"
#include "commands/GroupCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DataItem.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DnDController.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropPosition.h"
#include "dnd/DropSourceBase.h"
#include "dnd/DropTarget.h"
#include "dnd/InternalDropDataValidator.h"
#include "editdialogs/GroupEditDlg.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "managers/GroupCreatorController.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

#include <algorithm>
#include <unordered_set>

namespace {

/// The registered group of that business id; null for anything else.
std::shared_ptr<Group> findGroup(int id) {
    // The cast pointer serves as a key for the registry, which hands back the shared pointer that
    // callers may keep.
    return GroupRegistry::getGroup(dynamic_cast<Group*>(DataItem::findById(id)));
}

std::shared_ptr<Memoable> draggedItem(const std::any& dragged) {
    // The pointer form of any_cast gives null instead of throwing when the drag carries another
    // type or nothing. An item destroyed during the drag ends as null too, through the lock.
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragged);
    return weak ? weak->lock() : nullptr;
}

/// A text or AI dialog that its registry still lists, as a group member; null otherwise.
std::shared_ptr<Groupable> registeredMember(const std::shared_ptr<Memoable>& item) {
    // A shared pointer proves that the object is alive, not that the project still lists it, hence
    // the registry lookup for both kinds.
    if (auto text = std::dynamic_pointer_cast<Text>(item))
        return DocumentRegistry::getDocument(text.get()) ? text : nullptr;
    if (auto dialog = std::dynamic_pointer_cast<AIDialog>(item))
        return AIDialogRegistry::getItem(dialog.get()) ? dialog : nullptr;
    return nullptr;
}

/// The registered text or AI dialog of that business id; null for anything else.
std::shared_ptr<Groupable> findMember(int id) {
    DataItem* item = DataItem::findById(id);
    if (auto* text = dynamic_cast<Text*>(item))
        return std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(text));
    if (auto* dialog = dynamic_cast<AIDialog*>(item))
        return AIDialogRegistry::getItem(dialog);
    return nullptr;
}

// Members follow their group's row directly, so a run of rows for which this holds is the block of
// one group.
bool isMemberRow(const LayoutSupport* element) {
    return dynamic_cast<const PaintedText*>(element) ||
           dynamic_cast<const PaintedAIDialog*>(element);
}

} // namespace

GroupManager* GroupManager::create(wxWindow* parent, int id, const wxPoint& position,
                                   const wxSize& size) {
    return initialise(new GroupManager(parent, id, position, size));
}

// The set-up runs after the constructor has returned, because virtual functions called from a base
// constructor would not reach this class. The order matters: connectComponents uses the canvas and
// the buttons that createComponents makes.
GroupManager* GroupManager::initialise(GroupManager* manager) {
    // Set before any row exists, since addGroupRows passes this colour on to the member rows.
    manager->SetBackgroundColour(GROUP_MANAGER_BG_CLR);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

GroupManager::GroupManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : Manager(parent, id, DROP_SOURCE_ID, PREFID_LINES_GROUPS, position, size,
              uiText("GROUP_MANAGER_LABEL")) {}

GroupManager::~GroupManager() {
    // The registrations first, so nothing reaches a half-destroyed manager.
    connections.clear();
    registrations.clear();
    GroupCreatorController& creator = GroupCreatorController::getInstance();
    // Another manager may have taken this one's place in the controller; then its registration
    // must stay. The filter controller below is asked in the same way.
    if (creator.getGroupManager() == this)
        creator.setGroupManager(nullptr);
    GroupFilterManagerController& filters = GroupFilterManagerController::getInstance();
    if (filters.getManager() == this)
        filters.setGroupManager(nullptr);
    // Mirrors the Bind calls of connectComponents; an id added there has to be added here as well.
    for (int id : {ID_EMPTY_GROUP, ID_GROUP_FROM_A, ID_GROUP_FROM_B})
        Unbind(wxEVT_BUTTON, &GroupManager::onNewGroupButton, this, id);
    // The popup was given the parent found by resolveDialogParent, not this panel, as its first
    // argument, so its end is requested here explicitly.
    if (menuPopup) {
        menuPopup->removeTrigger();
        menuPopup->Destroy();
    }
}

// --- Composition ---

void GroupManager::createComponents() {
    // Comes first because the canvas and the canvas panel used below come from it.
    createManagerComponents();
    // ROW_SCOPE is not in this list: onClickOnEntity reads the click count of a row to tell
    // selecting from opening.
    for (ScopeId scope :
         {COLLAPSE_SCOPE, DELETE_SCOPE, EDIT_SCOPE, PIN_SCOPE, REMOVE_FROM_GROUP_SCOPE})
        canvas->addOneClickScope(scope);
    // The distance at the top is the sum of the top padding, the margin below the head and the
    // height of the plus button.
    canvasPanel->getVScrollBar()->setAutoScrollMaxDistanceTop(MANAGER_PADDING_TOP_BOTTOM_BASE +
                                                              MANAGER_HEAD_MARGIN_BOTTOM_BASE +
                                                              getY(MANAGER_PLUS_BUTTON_SIZE_BASE));
}

// Registry observers go into registrations, signal slots into connections; the destructor clears
// both. The casts pick the one observer interface that each registry takes, as this class
// implements several.
void GroupManager::connectComponents() {
    registrations +=
        GroupRegistry::enregisterObserver(static_cast<GroupRegistryObserver*>(this), true);
    registrations +=
        DocumentRegistry::enregisterObserver(static_cast<DocumentRegistryObserver*>(this), true);
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    connections += AIDialogRegistry::actions().connect(
        AIDialogAction::MODIFIED, &GroupManager::afterUpdateAIDialog, this, Subscription(true));
    // The button is made in useAddHeadButtons and may be missing, in which case there is nothing
    // to listen to.
    if (expandAllButton)
        connections += expandAllButton->connectKaButtonAction(
            KaButtonAction::PRESSED, &GroupManager::onExpandAllToggle, this);
    // The menu items were created with the same three ids, so one handler serves them all and
    // tells them apart by the event's id.
    for (int id : {ID_EMPTY_GROUP, ID_GROUP_FROM_A, ID_GROUP_FROM_B})
        Bind(wxEVT_BUTTON, &GroupManager::onNewGroupButton, this, id);
    // From here on the controller hears NEW_GROUP of this manager and lets go of one it held
    // before.
    GroupCreatorController::getInstance().setGroupManager(this);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                 &GroupManager::onClickOnEntity, this);
    connections += DnDController::getInstance()->connectDnDAction(
        DnDAction::INTERNAL_DRAGGING_STOPPED, &GroupManager::onInternalDraggingStopped, this);
}

void GroupManager::initComponents() {
    setHeadHotkey(KEYID_NEW_GROUP);
    setHeadHotkeyToolTip(uiText("NEW_GROUP"));
}

// The base version has to run first, because the styles recoloured here are used without being
// created here.
void GroupManager::defineStyles() {
    Manager::defineStyles();
    const auto adaptColors = [](Styles* styles) {
        styles->setBackgroundColor(GROUP_MANAGER_BG_CLR)
            .setBackgroundColorSelected(GROUP_MANAGER_GROUPLABEL_SELECTED_BG_CLR)
            .setBackgroundColorDragging(BUTTON_INNER_CLR_ON_DARK_BG)
            .setForegroundColor(GROUP_MANAGER_GROUPLABEL_TEXT_CLR)
            .setForegroundColorSelected(GROUP_MANAGER_GROUPLABEL_SELECTED_TEXT_CLR);
    };
    entityStyles->setScaledIndent(INDENT_BASE);
    adaptColors(entityStyles);
    adaptColors(toolBarBackgroundStyles);
    adaptColors(toolBarButtonStyles);
    const auto memberStyles = [this]() {
        // The unique pointer is moved into addStyles, so the pointers kept in textRowStyles and
        // aiDialogRowStyles do not own their styles. One style object serves all member rows of
        // its kind.
        Styles* styles = addStyles(std::make_unique<Styles>());
        styles->setExpand(true);
        styles->setScaledStandardHeight(BaseSize<int>(32));
        styles->setScaledPaddingLeftRight(MANAGER_ENTITY_PADDING_LEFT_RIGHT);
        styles->setFont(FontName::ENTITY);
        styles->setScaledIndent(INDENT_BASE);
        styles->setBackgroundColorDragging(BUTTON_INNER_CLR_ON_DARK_BG);
        styles->setDragHandleType(StylesDragHandleType::DEFAULT_MOVE);
        styles->setShared(true);
        return styles;
    };
    textRowStyles = memberStyles();
    // Text rows take the colours of the text manager, while AI dialog rows get the group colours
    // through adaptColors, which also replaces the dragging colour set above.
    textRowStyles->setBackgroundColor(TEXT_MANAGER_BG_CLR)
        .setBackgroundColorSelected(TEXT_MANAGER_TEXTLABEL_SELECTED_BG_CLR)
        .setForegroundColor(TEXT_MANAGER_TEXTLABEL_TEXT_CLR)
        .setForegroundColorSelected(TEXT_MANAGER_TEXTLABEL_SELECTED_TEXT_CLR)
        .setForegroundColorDisabled(TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR);
    aiDialogRowStyles = memberStyles();
    adaptColors(aiDialogRowStyles);
}

void GroupManager::useAddHeadButtons(wxBoxSizer* head) {
    expandAllButton =
        addExpandAllHeadButton(head, uiText("COLLAPSE_ALL_GROUPS"), uiText("EXPAND_ALL_GROUPS"));
}

void GroupManager::useCreateMenuPopup() {
    // The item ids do double duty: they arrive as button events in onNewGroupButton and become the
    // creator id that GroupCreatorController compares.
    menuPopup = new KaMenuPopup(KaDialogBase::resolveDialogParent(this), this);
    menuPopup->addMenuItem(uiText("GROUP_EMPTY"), ID_EMPTY_GROUP, wxString());
    menuPopup->addMenuItem(uiText("GROUP_FROM_A"), ID_GROUP_FROM_A, wxString());
    menuPopup->addMenuItem(uiText("GROUP_FROM_B"), ID_GROUP_FROM_B, wxString());
    menuPopup->setTrigger(headButton, true, wxALIGN_CENTER, wxDOWN);
    // Both filter items start disabled; the controller enables them through enableGroupFromA and
    // enableGroupFromB once a filter reports texts.
    menuPopup->enableItem(ID_GROUP_FROM_A, false);
    menuPopup->enableItem(ID_GROUP_FROM_B, false);
}

void GroupManager::useCreateToolBars() {
    PaintedPanel* overlay = canvas->getOverlayPanel();
    // Two bars serve hovering, one for group rows and one for member rows, and two more serve
    // drags. PIN_SCOPE occurs in both hover bars, so a click handler needs more than the scope to
    // know what is being pinned.
    toolBar = new PaintedToolBar(overlay, toolBarBackgroundStyles, toolBarButtonSizerStyles);
    toolBar->setImageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE);
    toolBar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(EDIT_SCOPE, ImageResources::PENCIL_WHITE, uiText("EDIT"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(DELETE_SCOPE, ImageResources::DELETE_WHITE, uiText("DELETE"),
                              toolBarButtonStyles);
    addToolBarToOverlay(toolBar);

    // Members can be taken out of their group here but neither edited nor deleted, so a click on
    // this bar leaves the text or dialog itself in the project.
    memberToolBar = new PaintedToolBar(overlay, toolBarBackgroundStyles, toolBarButtonSizerStyles);
    memberToolBar->setImageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE);
    memberToolBar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                                    toolBarButtonStyles);
    memberToolBar->addToolBarButton(REMOVE_FROM_GROUP_SCOPE, ImageResources::CLOSE_WHITE,
                                    uiText("REMOVE_FROM_GROUP"), toolBarButtonStyles);
    addToolBarToOverlay(memberToolBar);

    // The merge bar appears over groups while a group is dragged, the add bar over groups while a
    // text or AI dialog is dragged; showToolBarsAt chooses between them.
    mergeToolBar = createFusionToolBar();
    addToolBar = createDropToolBar(ADD_SCOPE, uiText("ADD"));
    // No bar has a row to stand over yet. Hovering and dragging enable them later.
    for (PaintedToolBar* bar : {toolBar, memberToolBar, mergeToolBar, addToolBar})
        bar->setEnabled(false);
    canvas->updateOverlay();
}

void GroupManager::useCreateDropTarget() {
    auto target = std::make_unique<DropTarget>(
        canvas, std::make_unique<GroupManagerDropPositionFinder>(canvas, this));
    for (DropSourceId source : {DROP_SOURCE_ID, AI_DIALOG_SOURCE_ID, TEXT_SOURCE_ID})
        target->addAllowedDropSource(source);
    // The accepted payload type has to be the one that draggedItem casts to; with another type a
    // drag would pass here and then be dropped as null.
    target->addInternalValidator(
        std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
    target->setDropIndicator(std::make_unique<GroupManagerDropIndicator>(canvas, target.get()));
    target->setAutoScrollBar(canvasPanel->getVScrollBar());
    // The raw pointer is kept before ownership goes to the canvas: wxWidgets deletes a window's
    // drop target together with the window. The connections below therefore go through dropTarget,
    // as the local pointer is empty by then.
    dropTarget = target.get();
    canvas->SetDropTarget(target.release());
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                       &GroupManager::onDropFinished, this);
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DATA_ACCEPTED,
                                                       &GroupManager::onInternalDataAccepted, this);
    connections += dropTarget->connectDropTargetAction(DropTargetAction::LEFT,
                                                       &GroupManager::onDropTargetLeft, this);
}

// --- New groups ---

void GroupManager::newGroup() {
    // Set before the signal is raised, because the receiving controller reads it with getCreatorId
    // inside its slot.
    state.creatorId = ID_EMPTY_GROUP;
    raise(GroupManagerAction::NEW_GROUP);
}

void GroupManager::onNewGroupButton(wxCommandEvent& event) {
    state.creatorId = event.GetId();
    raise(GroupManagerAction::NEW_GROUP);
}

void GroupManager::enableGroupFromA(bool enable) {
    if (menuPopup)
        menuPopup->enableItem(ID_GROUP_FROM_A, enable);
}

void GroupManager::enableGroupFromB(bool enable) {
    if (menuPopup)
        menuPopup->enableItem(ID_GROUP_FROM_B, enable);
}

void GroupManager::useCreateEditDlg() {
    editDlg = GroupEditDlg::create(KaDialogBase::resolveDialogParent(this));
}

void GroupManager::showGroupEditDlg(const std::shared_ptr<Group>& group, const wxPoint& point) {
    if (!editDlg || !group)
        return;
    // Hidden without a close, so no hook runs; `setGroup` drops what was typed before.
    editDlg->Show(false);
    // The dialog gets its group while it is hidden, so it appears with the new content already in
    // place.
    if (auto* dialog = dynamic_cast<GroupEditDlg*>(editDlg))
        dialog->setGroup(group);
    showEditDlg(point);
}

// --- Rows ---

std::vector<std::shared_ptr<Group>> GroupManager::getGroups() const {
    // A copy, so a caller can run commands in a loop over it although the notifications change the
    // list meanwhile.
    return groups;
}

// Reads the rows, not the list. The two can differ inside a command context, where a deleted group
// has left the list while its row still stands.
std::vector<std::weak_ptr<Group>> GroupManager::getGroupsInLayout() const {
    std::vector<std::weak_ptr<Group>> result;
    for (const PaintedSizerItem& item : *sizer)
        if (auto* row = dynamic_cast<PaintedGroup*>(item.getElement()))
            result.push_back(row->getGroup());
    return result;
}

// Walks down the rows and remembers the last group passed. With group 7 and its member x, then
// group 9 and its member y, the layout id of x gives 7 and that of y gives 9. An id that is not
// found gives 9 with lastWhenAbsent and -1 without. Group rows are not compared with layoutId, so
// the id of a group's row counts as not found.
int GroupManager::groupAboveInLayout(int layoutId, bool lastWhenAbsent) const {
    int last = -1;
    for (const PaintedSizerItem& item : *sizer) {
        const LayoutSupport* element = item.getElement();
        if (!element)
            continue;
        if (dynamic_cast<const PaintedGroup*>(element))
            last = element->getBusinessId();
        else if (element->getId() == layoutId)
            return last;
    }
    return lastWhenAbsent ? last : -1;
}

int GroupManager::findGroupBusinessIdInLayout(int layoutId) const {
    return groupAboveInLayout(layoutId, true);
}

int GroupManager::findParentGroupInLayout(int layoutId) const {
    // A drop must not land in the last group because its row has vanished, so an unknown row gives
    // -1 here.
    return groupAboveInLayout(layoutId, false);
}

void GroupManager::updateModelAndLayout() {
    FreezeScope frozen(canvasPanel);
    // The position is read before the rebuild empties the canvas and is restored after it, so the
    // list does not jump.
    const wxPoint scroll = canvasPanel->getScrollPos();
    groups = GroupRegistry::getAllGroups(Project::getActiveProject());
    // An estimate from the number of groups, not a count of rows: 20 groups give 160, however many
    // members they have.
    setExpectedItemCount(static_cast<int>(groups.size()) * 3 + 100);
    layoutCanvas();
    canvasPanel->scroll(scroll);
}

// Inserts the group's row at the given index and its members behind it, and returns the index
// after the last one. Starting at 5 with two living members, the rows go to 5, 6 and 7 and the
// result is 8. The rows start collapsed, so a caller has to run updateExpandInLayout afterwards.
std::size_t GroupManager::addGroupRows(const std::shared_ptr<Group>& group, std::size_t at) {
    auto* row = new PaintedGroup(entityStyles, group, false);
    row->setBusinessId(group->getId());
    row->setMaxLines(static_cast<unsigned>(maxLines));
    row->setWithCount(true);
    row->setWithCollapsible(true);
    row->updateItemCount();
    const std::vector<std::weak_ptr<Groupable>> members = group->getMember();
    // A group without members does not become collapsible, which later keeps updateExpandInLayout
    // from showing it as expanded.
    if (!members.empty()) {
        row->setCollapsible(true);
        row->setCollapsed(true);
    }
    at = sizer->insertPainted(at, row) + 1;
    for (const std::weak_ptr<Groupable>& entry : members) {
        const std::shared_ptr<Groupable> member = entry.lock();
        PaintedEntity* memberRow = nullptr;
        int id = -1;
        if (auto text = std::dynamic_pointer_cast<Text>(member)) {
            memberRow = new PaintedText(textRowStyles, text, false);
            id = text->getId();
        } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member)) {
            memberRow = new PaintedAIDialog(aiDialogRowStyles, dialog, false);
            id = dialog->getId();
        }
        // A member that no longer exists, or is of another kind, gets no row and does not advance
        // the position.
        if (!memberRow)
            continue;
        // This id leads a click or a drop back to the model object; the layout id identifies the
        // row itself.
        memberRow->setBusinessId(id);
        memberRow->setMaxLines(1);
        memberRow->setParentColour(GetBackgroundColour());
        memberRow->setWithLevelIndent(true);
        memberRow->setWithCollapsible(true);
        memberRow->setLevel(1);
        // Hidden to match the collapsed state of the group's row above.
        memberRow->setDisplay(false);
        at = sizer->insertPainted(at, memberRow) + 1;
    }
    return at;
}

namespace {

bool isGroupRow(const LayoutSupport* row) {
    return dynamic_cast<const PaintedGroup*>(row) != nullptr;
}

} // namespace

int GroupManager::findGroupRow(const Group* group) const {
    return findRow([group](const LayoutSupport* row) {
        const auto* groupRow = dynamic_cast<const PaintedGroup*>(row);
        // Compared by object, not by id. The row holds its group weakly, so this finds the row
        // only while the group is alive.
        return groupRow && groupRow->getGroup().lock().get() == group;
    });
}

// Adds the rows of one new group without rebuilding the others. The place found has two parts: the
// index in the list of groups and the index among the rows, which differ as soon as a group above
// has members. Without a place, the whole layout is rebuilt from the registry.
void GroupManager::insertGroupRows(const std::shared_ptr<Group>& group) {
    const auto place =
        placeNewItem<Group>(GroupRegistry::getAllGroups(Project::getActiveProject()), groups, group,
                            [this](const Group* g) { return findGroupRow(g); });
    if (!place) {
        updateModelAndLayout();
        return;
    }
    FreezeScope frozen(canvasPanel);
    disableToolBars();
    // Inserted after the place was computed, since placeNewItem compares the project's groups with
    // the list as it was before.
    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(place->first), group);
    addGroupRows(group, place->second);
    // The new rows were added collapsed; this brings them in line with the stored expansion.
    updateExpandInLayout();
    updateExpandAllToggle();
    relayoutChangedRows();
}

void GroupManager::layoutCanvas() {
    FreezeScope frozen(canvasPanel);
    countRebuild();
    // The bars stand over rows that the next step removes, so they go first.
    disableToolBars();
    canvas->clear();
    for (const std::shared_ptr<Group>& group : groups)
        addGroupRows(group, sizer->size());
    // Comes before the layout, so that the layout already knows which member rows are hidden.
    updateExpandInLayout();
    updateExpandAllToggle();
    canvas->layout(false, LayoutMode::Force);
    // The new rows know nothing of the selection, which outlives the rebuild in data.selection.
    updateSelectInLayout();
    // The row under a resting pointer may now be another one; the pushed event lets hovering be
    // worked out again without a real movement.
    canvas->pushMouseMotionEvent();
    canvas->refresh();
}

void GroupManager::clear() {
    canvas->clear();
    // The selection is emptied without raising SELECT_GROUP, so observers of the selection do not
    // hear of it from here.
    data.selection.clear();
    groups.clear();
    state.expandedGroups.clear();
    forgetCommandContext();
}

// --- Expansion ---

bool GroupManager::isExpanded(const Group* group) const {
    return listContains(state.expandedGroups, group);
}

// Changes the rows alone and leaves state.expandedGroups as it is. The |= evaluates its right side
// for each row, which a short-circuiting || would stop doing after the first change.
bool GroupManager::expandInLayout(bool expanded) {
    bool changed = false;
    for (const PaintedSizerItem& item : *sizer) {
        LayoutSupport* element = item.getElement();
        if (auto* row = dynamic_cast<PaintedGroup*>(element))
            changed |= row->setCollapsed(!expanded);
        else if (isMemberRow(element))
            changed |= element->setDisplay(expanded);
    }
    return changed;
}

bool GroupManager::expandInLayout(int id, bool expanded) {
    const int index = findIndexInLayout(id);
    if (index < 0)
        return false;
    const auto& items = sizer->getSizerItems();
    auto* row = dynamic_cast<PaintedGroup*>(items[static_cast<std::size_t>(index)].getElement());
    // The last condition is true when the row already has the wanted state: a collapsed row asked
    // to collapse, or an open one asked to expand.
    if (!row || !row->isCollapsible() || row->isCollapsed() == !expanded)
        return false;
    bool changed = row->setCollapsed(!expanded);
    // The members are the rows up to the next one that is not a member's, normally the next
    // group's row. The loop therefore depends on members standing directly below their group.
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < items.size(); ++i) {
        LayoutSupport* element = items[i].getElement();
        if (!isMemberRow(element))
            break;
        changed |= element->setDisplay(expanded);
    }
    return changed;
}

bool GroupManager::updateExpandInLayout() {
    // One walk over the rows with the same result as collapsing all and expanding each
    // expanded group, without a search of the row per group.
    std::unordered_set<int> expandedIds;
    // Groups that have gone since they were expanded fail the lock and are skipped.
    for (const std::weak_ptr<Group>& entry : state.expandedGroups)
        if (auto group = entry.lock())
            expandedIds.insert(group->getId());
    bool changed = false;
    bool showMembers = false;
    for (const PaintedSizerItem& item : *sizer) {
        LayoutSupport* element = item.getElement();
        if (auto* row = dynamic_cast<PaintedGroup*>(element)) {
            // Holds for the member rows that follow until the next group's row sets it again. A
            // listed group that has lost its members stays collapsed, because its row is not
            // collapsible.
            showMembers = expandedIds.count(row->getBusinessId()) > 0 && row->isCollapsible();
            changed |= row->setCollapsed(!showMembers);
        } else if (isMemberRow(element)) {
            changed |= element->setDisplay(showMembers);
        }
    }
    return changed;
}

bool GroupManager::doExpand(const std::shared_ptr<Group>& group, bool expanded) {
    // The stored list decides: if it does not change, the rows are left alone and nothing is
    // reported as changed.
    if (!expandInList(state.expandedGroups, group, expanded))
        return false;
    return expandInLayout(group->getId(), expanded);
}

void GroupManager::expand(const std::shared_ptr<Group>& group, bool expanded) {
    // A layout of the changed rows is enough here, since no row is added or removed.
    if (doExpand(group, expanded))
        canvas->reLayout(LayoutMode::DirtyOnly);
    updateExpandAllToggle();
}

void GroupManager::setAllGroupsExpanded(bool expanded) {
    FreezeScope frozen(canvasPanel);
    // The list is built anew, so collapsing all simply leaves it empty. Groups without members are
    // left out, in line with what anyRowExpanded counts.
    state.expandedGroups.clear();
    if (expanded)
        for (const std::shared_ptr<Group>& group : groups)
            if (!group->getMember().empty())
                state.expandedGroups.push_back(group);
    // The rows are updated while the arguments are evaluated, so followExpandAll receives whether
    // any of them changed.
    followExpandAll(expanded, updateExpandInLayout());
}

bool GroupManager::anyRowExpanded() const {
    // Asks the stored state, not the rows. A group that was expanded and then lost its last member
    // may still be listed but does not count as expanded.
    return std::any_of(groups.begin(), groups.end(), [this](const std::shared_ptr<Group>& group) {
        return !group->getMember().empty() && isExpanded(group.get());
    });
}

SlotResult GroupManager::onExpandAllToggle(KaButtonActionSlotData) {
    // A selected button asks for collapsing, an unselected one for expanding.
    setAllGroupsExpanded(!expandAllButton->isSelected());
    return SlotResult::NEXT_SLOT;
}

// --- Selection ---

bool GroupManager::isInMode(GroupManagerMode mode) const {
    return hasModes(state.modes, mode);
}

void GroupManager::enableMode(GroupManagerMode mode, bool on) {
    // The modes are flags of one value, so several can be on together, such as a selection mode
    // with SELECT_ON_CLICK.
    state.modes = withModes(state.modes, mode, on);
}

bool GroupManager::isSelected(const Group* group) const {
    return listContains(data.selection, group);
}

bool GroupManager::doSelect(const std::shared_ptr<Group>& group, bool select) {
    return selectInList(data.selection, group, select);
}

bool GroupManager::deselect(const std::shared_ptr<Group>& group) {
    // Accepts null, which beforeDeleteGroup passes on when the registry does not know the group.
    return group && doSelect(group, false);
}

bool GroupManager::doDeselectAll() {
    return deselectAllInList(data.selection);
}

bool GroupManager::updateSelectInLayout() {
    return markSelectedInLayout(data.selection);
}

// Applies a click (open false) or a double click (open true) according to the modes. In
// multi-selection with A and B selected, a click on C gives A, B and C, and a further click on C
// takes it out again. A double click on an unselected C raises OPEN_GROUP first and then leaves C
// alone selected. SELECT_GROUP is raised only if the selection changed.
void GroupManager::selectGroupByMode(const std::weak_ptr<Group>& weakGroup, bool open) {
    if (open)
        raise(GroupManagerAction::OPEN_GROUP);
    const std::shared_ptr<Group> group = weakGroup.lock();
    if (!group)
        return;
    const bool multi = isInMode(GroupManagerMode::MULTI_SELECTION);
    const bool single = isInMode(GroupManagerMode::SINGLE_SELECTION);
    const bool none = isInMode(GroupManagerMode::NO_SELECTION);
    if (isSelected(group.get())) {
        // Opening a group that is already selected leaves the whole selection as it is, even when
        // other groups are selected too.
        if ((multi || single) && !open && doSelect(group, false))
            raise(GroupManagerAction::SELECT_GROUP);
        return;
    }
    if (multi && !open) {
        if (!none && doSelect(group, true))
            raise(GroupManagerAction::SELECT_GROUP);
        return;
    }
    // Everything else replaces the selection. In NO_SELECTION nothing is chosen afterwards, so
    // what was selected before is merely cleared.
    bool changed = doDeselectAll();
    // doSelect stands on the left so that it runs even when the deselection has already set
    // changed.
    if (!none && (single || multi))
        changed = doSelect(group, true) || changed;
    if (changed)
        raise(GroupManagerAction::SELECT_GROUP);
}

void GroupManager::setData(GroupManagerData newData) {
    // The order of the groups does not matter. An observer that hands the same selection back gets
    // no further signal, so two parties that follow each other come to rest.
    if (sameMultiset(newData.selection, data.selection))
        return;
    data.selection = std::move(newData.selection);
    const bool changed = updateSelectInLayout();
    raise(GroupManagerAction::SELECT_GROUP);
    if (changed)
        canvas->refresh();
}

// --- Clicks ---

SlotResult GroupManager::onClickOnEntity(KaCanvasActionSlotData slotData) {
    // Sorts a click by scope and by what the id stands for. Pinning is settled first, then
    // everything that belongs to a group, and what remains can be a removal from a group.
    const auto [scope, element] = clickedElement(slotData, canvas);
    if (!element)
        return SlotResult::NEXT_SLOT;
    const int id = element->getBusinessId();
    // Both bars have a pin button and carry the id of the row they stand over: the bar tells
    // a member's id from a group's.
    if (scope.getId() == PIN_SCOPE) {
        if (barHolds(memberToolBar, element))
            pinMember(findMember(id));
        else if (const std::shared_ptr<Group> group = findGroup(id))
            addAsPin(Pinable(group));
        return SlotResult::NEXT_SLOT;
    }
    // A click on a row whose group has already left the registry finds no group here and ends
    // without effect.
    if (const std::shared_ptr<Group> group = findGroup(id)) {
        // The buttons of the bar resolve to the same group as the row below them, so selecting and
        // opening also require that the row itself was hit.
        const bool groupRow = dynamic_cast<PaintedGroup*>(element) != nullptr;
        const int count = canvas->getLastClickCount();
        switch (scope.getId()) {
        case ROW_SCOPE:
            if (groupRow && count == 1 && isInMode(GroupManagerMode::SELECT_ON_CLICK))
                selectGroupByMode(group, false);
            else if (groupRow && count == 2 && isInMode(GroupManagerMode::OPEN_ON_DOUBLE_CLICK))
                selectGroupByMode(group, true);
            break;
        case COLLAPSE_SCOPE:
            if (auto* row = dynamic_cast<PaintedGroup*>(element))
                expand(group, row->isCollapsed());
            break;
        case DELETE_SCOPE:
            deleteGroup(group);
            break;
        case EDIT_SCOPE:
            if (editDlg)
                showGroupEditDlg(group, editDialogPositionBeside(scope.getRect(), editDlg));
            break;
        default:
            break;
        }
        return SlotResult::NEXT_SLOT;
    }
    // The element is the member's row or a button of the bar over it: both carry its id.
    if (scope.getId() == REMOVE_FROM_GROUP_SCOPE)
        if (const std::shared_ptr<Groupable> member = findMember(id))
            removeMember(member);
    return SlotResult::NEXT_SLOT;
}

bool GroupManager::barHolds(const PaintedToolBar* bar, const Painted* element) {
    if (!bar || !element)
        return false;
    // Identity is compared through Painted because the sizer hands out its items as LayoutSupport,
    // which may be another base part of the same object with a different address.
    for (const PaintedSizerItem& item : *bar->getButtonSizer())
        if (dynamic_cast<const Painted*>(item.getElement()) == element)
            return true;
    return false;
}

void GroupManager::pinMember(const std::shared_ptr<Groupable>& member) {
    // A null member, as findMember gives for an item that is gone, fails both casts and pins
    // nothing.
    if (auto text = std::dynamic_pointer_cast<Text>(member))
        addAsPin(Pinable(text));
    else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member))
        addAsPin(Pinable(dialog));
}

void GroupManager::addAsPin(const Pinable& item) {
    // The manager pins without a view state: no origin, no search text.
    if (!PinRequests::isInstalled())
        return;
    PinRequests::get().addPinable(item, DocRange(), kastr(), 0);
}

void GroupManager::deleteGroup(const std::shared_ptr<Group>& group) {
    // The group must not be null, as its project is read at once. The rows are not touched here;
    // beforeDeleteGroup takes care of them.
    CommandBundle bundle(UNDO_CONTEXT_GROUP_DELETE, group->getProject());
    bundle.addCommand(GroupCommand::createDeleteGroupCommand(group));
    bundle.executeCommands();
}

void GroupManager::removeMember(const std::shared_ptr<Groupable>& member) {
    // A text can belong to several groups, so its id does not say which one is meant. The group
    // last hovered decides, and the membership test below refuses it if that no longer fits.
    const std::shared_ptr<Group> group = findGroup(lastHoveredGroupId);
    if (!group || !group->contains(member.get()))
        return;
    Command::execute(GroupCommand::createRemoveFromGroupCommand(group, member));
}

// --- Hover tool bars ---

void GroupManager::useOnPaintedEntered(const PaintedScope& scope) {
    Painted* element = scope.getReference().getPainted();
    if (!element)
        return;
    // The pin board may come or go: asked on every hover, the button disabled without one.
    const bool pinnable = PinRequests::isInstalled();
    if (dynamic_cast<PaintedGroup*>(element)) {
        // Remembered for removeMember. Entering an element that is neither kind of row leaves the
        // value alone, so it still holds when the pointer moves on to a button.
        lastHoveredGroupId = element->getBusinessId();
        Manager::useOnPaintedEntered(scope);
        if (toolBar)
            toolBar->enableToolBarButton(PIN_SCOPE, pinnable);
        canvas->refresh();
    } else if (isEntity(element)) {
        // The business id of a member would be the same under each of its groups, so the group is
        // looked up through the layout id of this very row.
        lastHoveredGroupId = findGroupBusinessIdInLayout(element->getId());
        enableToolBar(scope, memberToolBar, canvas);
        if (memberToolBar)
            memberToolBar->enableToolBarButton(PIN_SCOPE, pinnable);
        canvas->refresh();
    }
}

bool GroupManager::useDisableToolBars() {
    bool changed = false;
    for (PaintedToolBar* bar : {memberToolBar, mergeToolBar, addToolBar})
        if (bar)
            changed |= bar->setEnabled(false);
    // The base call stands on the left of the || because on the right it would be skipped once one
    // of the bars above had changed.
    return Manager::useDisableToolBars() || changed;
}

// --- Model notifications ---

void GroupManager::afterCreateGroup(Group* raw) {
    if (isInCommandContext()) {
        // Many groups at once (a merge, an undo): the rows follow once, at the context's end.
        deferRebuild();
        return;
    }
    // The notification brings a raw pointer; the list needs shared ownership, which the registry
    // supplies. If it does not know the group, the rows are rebuilt instead.
    if (const std::shared_ptr<Group> group = GroupRegistry::getGroup(raw))
        insertGroupRows(group);
    else
        updateModelAndLayout();
}

// New members change the set of rows and need a rebuild, while a new name keeps the rows and needs
// only a fresh layout, since its length can change the lines a group's row takes.
void GroupManager::afterUpdateGroup(const std::weak_ptr<Group>& weakGroup,
                                    Group::Property property) {
    const std::shared_ptr<Group> group = weakGroup.lock();
    if (!group)
        return;
    if (property == Group::MEMBERS) {
        // The count is updated at once because the old row can stay visible until the end of a
        // command context.
        const int index = findIndexInLayout(group->getId());
        if (index >= 0)
            if (auto* row = dynamic_cast<PaintedGroup*>(
                    sizer->getSizerItems()[static_cast<std::size_t>(index)].getElement()))
                row->updateItemCount();
        rebuildOrDefer();
    } else if (property == Group::NAME) {
        canvas->reLayout(LayoutMode::Force);
    }
}

// Removes each trace of the group while it still exists: selection, expansion, list and rows, in
// that order. The selection goes first so that observers of SELECT_GROUP no longer find the group
// in it.
void GroupManager::beforeDeleteGroup(Group* group) {
    if (!group)
        return;
    if (deselect(GroupRegistry::getGroup(group)))
        raise(GroupManagerAction::SELECT_GROUP);
    eraseFromList(state.expandedGroups, group);
    const auto at =
        std::find_if(groups.begin(), groups.end(),
                     [group](const std::shared_ptr<Group>& g) { return g.get() == group; });
    // A group that is not in the list has no rows to remove, as with one of another project.
    if (at == groups.end())
        return;
    groups.erase(at);
    if (isInCommandContext()) {
        // The rows of the group stay until the context ends; a click on them finds no group.
        deferRebuild();
        return;
    }
    // Erases the group's row and the rows behind it, with isGroupRow telling where the next group
    // begins.
    eraseItemRows(findGroupRow(group), isGroupRow);
    updateExpandAllToggle();
}

void GroupManager::afterMoveGroup(Group* raw) {
    const std::shared_ptr<Group> group = GroupRegistry::getGroup(raw);
    if (!group)
        return;
    if (isInCommandContext()) {
        deferRebuild();
        return;
    }
    // One group moved: its rows (the group's and its members') move, nothing is rebuilt.
    const std::vector<std::shared_ptr<Group>> all =
        GroupRegistry::getAllGroups(Project::getActiveProject());
    FreezeScope frozen(canvasPanel);
    if (moveItemRows<Group>(
            all, groups, group, [this](const Group* g) { return findGroupRow(g); }, isGroupRow))
        groups = all;
    else
        updateModelAndLayout();
}

void GroupManager::afterUpdateDocument(const DocumentChangeEvent& event) {
    // Text rows are limited to one line, so a new title needs repainting but no new layout.
    if (event.getProperty() == DocumentProperty::TITLE)
        canvas->refresh();
}

SlotResult GroupManager::afterUpdateAIDialog(AIDialogActionData slotData) {
    if (slotData.item && slotData.item->getProject() == Project::getActiveProject())
        canvas->refresh();
    return SlotResult::NEXT_SLOT;
}

void GroupManager::onCommandEvent(CommandEvent* event) {
    // Keeps track of the contexts that isInCommandContext asks about and on which the deferred
    // rebuilds depend.
    followCommandContext(event);
}

// --- Drag and drop ---

SlotResult GroupManager::onInternalDataAccepted(DropTargetActionSlotData slotData) {
    if (auto* target = dynamic_cast<DropTarget*>(slotData.sender))
        showToolBars(target);
    return SlotResult::NEXT_SLOT;
}

SlotResult GroupManager::onDropFinished(DropTargetActionSlotData slotData) {
    if (auto* target = dynamic_cast<DropTarget*>(slotData.sender))
        handleDropData(target);
    return SlotResult::NEXT_SLOT;
}

SlotResult GroupManager::onDropTargetLeft(DropTargetActionSlotData slotData) {
    if (dynamic_cast<DropTarget*>(slotData.sender))
        disableToolBars();
    return SlotResult::NEXT_SLOT;
}

SlotResult GroupManager::onInternalDraggingStopped(DnDActionSlotData) {
    // Every internal drag that this panel takes ends with the drop bars gone, also one from the
    // AI dialog manager, so that a cancelled drag leaves no ADD button standing.
    const std::optional<DropSourceBase*> source =
        DnDController::getInstance()->getActiveInternalDropSource();
    // The optional may be empty or hold a null pointer. In both cases the origin of the drag is
    // unknown and the bars are taken away as well; a known source that this panel does not accept
    // leaves them alone.
    if (source && *source) {
        const DropSourceId id = (*source)->getId();
        if (id == DROP_SOURCE_ID || id == TEXT_SOURCE_ID || id == AI_DIALOG_SOURCE_ID)
            disableToolBars();
    } else {
        disableToolBars();
    }
    return SlotResult::NEXT_SLOT;
}

void GroupManager::showToolBars(const DropTarget* target) {
    if (!target)
        return;
    // The mouse position is given for the screen, but rows are found in canvas coordinates that
    // include scrolling.
    showToolBarsAt(target->getInternalData(), canvas->screenToVirtualPos(wxGetMousePosition()));
}

void GroupManager::showToolBarsAt(const std::any& dragged, const wxPoint& point) {
    const std::shared_ptr<Memoable> item = draggedItem(dragged);
    const std::shared_ptr<Group> draggedGroup = std::dynamic_pointer_cast<Group>(item);
    // A dragged group is not looked up as a member, so at most one of the two pointers is set and
    // one bar at most is shown.
    const std::shared_ptr<Groupable> member = draggedGroup ? nullptr : registeredMember(item);
    if (!draggedGroup && !member) {
        disableToolBars();
        return;
    }
    if (draggedGroup) {
        showToolBarOverRowsAt(point, mergeToolBar, [&draggedGroup](Painted* element) {
            // A group can be merged with any other shown group, but not with itself, so its own
            // row offers no button.
            return dynamic_cast<PaintedGroup*>(element) &&
                   element->getBusinessId() != draggedGroup->getId();
        });
        return;
    }
    showToolBarOverRowsAt(point, addToolBar, [&member](Painted* element) {
        auto* row = dynamic_cast<PaintedGroup*>(element);
        const std::shared_ptr<Group> group =
            row ? GroupRegistry::getGroup(row->getGroup().lock().get()) : nullptr;
        // A group that already contains the item offers no ADD button, in line with handleDrop,
        // which would refuse the insertion.
        return group && !group->contains(member.get());
    });
}

bool GroupManager::handleDropData(const DropTarget* target) {
    if (!target)
        return false;
    const DropPosition position = target->getDropPosition();
    return handleDrop(target->getInternalData(), position);
}

// Decides by where the drop landed: on a merge or add button, on a group's row, or between two
// rows. The result tells whether the drop was taken up; a refused drop runs no command.
bool GroupManager::handleDrop(const std::any& dragged, const DropPosition& position) {
    const std::shared_ptr<Memoable> item = draggedItem(dragged);
    if (!item || !position.isValid())
        return false;
    // A dragged group that was deleted meanwhile becomes null here and is not a member either, so
    // each of the branches below refuses it.
    const std::shared_ptr<Group> draggedGroup =
        GroupRegistry::getGroup(std::dynamic_pointer_cast<Group>(item).get());
    const PaintedScope& area = position.getDropArea();
    Painted* areaElement = area.getReference().getPainted();

    // On a drop button.
    if (areaElement && (area.getId() == FUSION_SCOPE || area.getId() == ADD_SCOPE)) {
        disableToolBars();
        const std::shared_ptr<Group> target = findGroup(areaElement->getBusinessId());
        if (!target)
            return false;
        if (area.getId() == FUSION_SCOPE) {
            // A stale drop area over the dragged group's own row never merges it with itself.
            if (!draggedGroup || draggedGroup == target)
                return false;
            // Dropping "Notes" on "Interviews" gives the name "Interviews/Notes": the target comes
            // first.
            const kastr name = target->getName() + u"/" + draggedGroup->getName();
            Command::execute(GroupCommand::createMergeGroupsCommand(name, target, draggedGroup));
            // The merged group is fetched as the project's most recent one, so this must directly
            // follow the command. The shared pointer keeps target usable even though the merge may
            // have taken it out of the project.
            const std::shared_ptr<Group> merged = GroupRegistry::getRecent(target->getProject());
            if (merged && editDlg)
                showGroupEditDlg(merged, editDialogPositionBeside(area.getRect(), editDlg));
            return merged != nullptr;
        }
        const std::shared_ptr<Groupable> member = registeredMember(item);
        if (!member || target->contains(member.get()))
            return false;
        Command::execute(GroupCommand::createInsertToGroupCommand(target, member));
        return true;
    }

    // On a group's row (a position without a neighbour): a text or AI dialog goes into that
    // group, as on the row's ADD button.
    if (auto* groupRow = dynamic_cast<PaintedGroup*>(areaElement);
        groupRow && !position.getNeighbor().getReference().getPainted()) {
        disableToolBars();
        const std::shared_ptr<Group> target = findGroup(groupRow->getBusinessId());
        // A dragged group is refused on a plain row; merging takes the button.
        const std::shared_ptr<Groupable> member = draggedGroup ? nullptr : registeredMember(item);
        if (!target || !member || target->contains(member.get()))
            return false;
        Command::execute(GroupCommand::createInsertToGroupCommand(target, member));
        return true;
    }

    // Between rows.
    auto* neighborRow =
        dynamic_cast<PaintedEntity*>(position.getNeighbor().getReference().getPainted());
    if (!neighborRow)
        return false;
    const std::shared_ptr<Memoable> neighbor = neighborRow->getMemoableShPtr();
    if (!neighbor)
        return false;
    const std::shared_ptr<Group> neighborGroup =
        GroupRegistry::getGroup(std::dynamic_pointer_cast<Group>(neighbor).get());
    if (draggedGroup || neighborGroup) {
        // Groups can be placed only beside groups and members only beside members. A mixed pair is
        // refused, as is a group dropped beside itself.
        if (!draggedGroup || !neighborGroup || draggedGroup == neighborGroup)
            return false;
        // The command takes the group that will follow, with null for the end. With A, B and C,
        // dropping A after B gives C and the order B, A, C; dropping A after C gives null.
        std::shared_ptr<Group> before = neighborGroup;
        if (position.getRelativeToNeighbor() == RelativePosition::AFTER) {
            before = nullptr;
            const auto at = std::find(groups.begin(), groups.end(), neighborGroup);
            if (at != groups.end() && std::next(at) != groups.end())
                before = *std::next(at);
        }
        // Dropping B after A names B itself as the group to follow: it already stands there, and
        // no command is run.
        if (before == draggedGroup)
            return false;
        Command::execute(GroupCommand::createMoveGroupCommand(draggedGroup, before));
        return true;
    }
    const std::shared_ptr<Groupable> member = registeredMember(item);
    const std::shared_ptr<Groupable> other = registeredMember(neighbor);
    if (!member || !other || member == other)
        return false;
    // The group under which the neighbour row stands (the finder offers only rows of the
    // dragged member's own group); the last hovered group can be stale during a drag.
    const std::shared_ptr<Group> group = findGroup(findParentGroupInLayout(neighborRow->getId()));
    // Reordering stays within one group, so both items must belong to it. A text dragged in from
    // elsewhere is refused between the rows of a group that does not contain it.
    if (!group || !group->contains(member.get()) || !group->contains(other.get()))
        return false;
    Command::execute(GroupCommand::createMoveMemberCommand(group, member, other,
                                                           position.getRelativeToNeighbor()));
    return true;
}
