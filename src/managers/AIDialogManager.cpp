/*
 * Shows the AI dialogs of the active project as painted rows and lets the user create, select,
 * pin, edit, delete and reorder them. Creating, deleting and moving run commands; the rows change
 * in the registry handlers, not in those operations. `dialogs` and the rows in `sizer` should
 * match index by index: the handlers that add, move or remove a single row check this first and
 * otherwise rebuild the list. Inside a command context these three handlers only ask for one
 * deferred rebuild.
 */
#include "managers/AIDialogManager.h"

#include "analysis/FilterManagerControllers.h"
#include "analysis/Pinable.h"
#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DataItem.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropPosition.h"
#include "dnd/DropTarget.h"
#include "dnd/ListDropPositionFinders.h"
#include "editdialogs/AIDialogEditDlg.h"
#include "editorcore/OnlineServiceFacts.h"
#include "entityrows/PaintedAIDialog.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/FeatureController.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <utility>

namespace {

/// The registered dialog of that business id; null for anything else.
std::shared_ptr<AIDialog> findDialog(int id) {
    return AIDialogRegistry::getItem(dynamic_cast<AIDialog*>(DataItem::findById(id)));
}

// The payload must hold exactly a `std::weak_ptr<Memoable>`: `any_cast` compares the stored type,
// so even a `std::weak_ptr<AIDialog>` yields null here. The lock comes back empty if the dialog
// died during the drag, and the registry lookup then drops one that is no longer registered.
std::shared_ptr<AIDialog> draggedDialog(const std::any& dragged) {
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragged);
    if (!weak)
        return nullptr;
    return AIDialogRegistry::getItem(std::dynamic_pointer_cast<AIDialog>(weak->lock()).get());
}

} // namespace

AIDialogManager* AIDialogManager::create(wxWindow* parent, int id, const wxPoint& position,
                                         const wxSize& size) {
    return initialise(new AIDialogManager(parent, id, position, size));
}

// These steps run after the constructor, so virtual calls reach the final class. Their order is
// fixed: `connectComponents` needs the canvas, and `initComponents` the head button, both of which
// must exist once `createComponents` is done. `initialized` is set before `updatePPI` runs.
AIDialogManager* AIDialogManager::initialise(AIDialogManager* manager) {
    manager->SetBackgroundColour(AIDIALOG_MANAGER_BG_CLR);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

AIDialogManager::AIDialogManager(wxWindow* parent, int id, const wxPoint& position,
                                 const wxSize& size)
    : Manager(parent, id, DROP_SOURCE_ID, PREFID_LINES_DIALOGS, position, size,
              uiText("AI_DIALOGS")) {}

AIDialogManager::~AIDialogManager() {
    // The registrations first, so nothing reaches a half-destroyed panel; a status update still
    // queued finds the panel gone and is dropped.
    statusConnection.disconnect();
    connections.clear();
    registrations.clear();
    AIDialogFilterManagerController& filters = AIDialogFilterManagerController::getInstance();
    // Another manager may have registered with the shared controller in the meantime; its pointer
    // must stay, so the entry is cleared only while it still names this panel.
    if (filters.getManager() == this)
        filters.setAIDialogManager(nullptr);
    for (int id : {ID_DELETE, ID_EDIT, ID_EXPORT, ID_COMMENT})
        Unbind(wxEVT_BUTTON, &AIDialogManager::onMenuButton, this, id);
    if (headButton)
        headButton->Unbind(wxEVT_UPDATE_UI, &AIDialogManager::onHeadButtonUpdateUI, this);
    // The popup's parent is whatever `resolveDialogParent` returned, not necessarily this panel,
    // so it is destroyed explicitly instead of relying on the panel's children being deleted.
    if (dialogMenu)
        dialogMenu->Destroy();
    lastClickedDialog.reset();
}

// --- Composition ---

void AIDialogManager::createComponents() {
    createManagerComponents();
    headButton->Bind(wxEVT_UPDATE_UI, &AIDialogManager::onHeadButtonUpdateUI, this);
    for (ScopeId scope : {DELETE_SCOPE, EDIT_SCOPE, MENU_SCOPE, PIN_SCOPE})
        canvas->addOneClickScope(scope);
    // The "AI" of the heading in the light AI blue: the AI blue of the light views reads
    // badly on the dark panel.
    if (Styles* emphasis = headLabel->getEmphasisStyles())
        emphasis->setForegroundColor(AI_WORD_ON_DARK_CLR);
}

void AIDialogManager::connectComponents() {
    connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                 &AIDialogManager::onClickOnEntity, this);
    // Brings `onCommandEvent` the events by which the start and end of a command context are
    // followed; without them the handlers could not tell a single change from a bulk one.
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    const Subscription activeReady(true);
    auto& registry = AIDialogRegistry::actions();
    connections += registry.connect(AIDialogAction::CREATED, &AIDialogManager::afterCreateAIDialog,
                                    this, activeReady);
    connections += registry.connect(AIDialogAction::BEFORE_DELETE,
                                    &AIDialogManager::beforeDeleteAIDialog, this, activeReady);
    connections += registry.connect(AIDialogAction::MODIFIED, &AIDialogManager::afterUpdateAIDialog,
                                    this, activeReady);
    connections += registry.connect(AIDialogAction::MOVED, &AIDialogManager::afterMoveAIDialog,
                                    this, activeReady);
    // The destructor unbinds the same four ids. A new menu entry therefore needs its id in both
    // loops, and a case in `onMenuButton`.
    for (int id : {ID_DELETE, ID_EDIT, ID_EXPORT, ID_COMMENT})
        Bind(wxEVT_BUTTON, &AIDialogManager::onMenuButton, this, id);
    FeatureController* features = FeatureController::getInstance();
    connections += features->connectFeatureAction(FeatureAction::FEATURE_ENABLED,
                                                  &AIDialogManager::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &AIDialogManager::onFeature, this);
    // The target is made here, on the GUI thread; the listener may run on any thread and
    // touches nothing of the panel but the queued call. A burst of changes queues one update:
    // while one waits, further changes are seen by it anyway.
    selfTarget = CallAfterTarget<AIDialogManager>(this);
    statusConnection =
        OnlineServiceFacts::connectChanged([target = selfTarget, pending = statusUpdatePending] {
            queueStatusUpdate(target, pending);
        });
}

void AIDialogManager::queueStatusUpdate(const CallAfterTarget<AIDialogManager>& target,
                                        const std::shared_ptr<std::atomic<bool>>& pending) {
    // `exchange` sets the flag and returns its former value in one atomic step, so of several
    // threads arriving together just one goes on. With three changes in a row, the first finds
    // false and queues the call, while the other two find true and return.
    if (pending->exchange(true))
        return;
    SafeCallAfter(target, [pending](AIDialogManager& panel) {
        // Cleared before the state is read, so a change arriving during the update queues another
        // one. Cleared afterwards, such a change could be swallowed and the button would keep an
        // outdated state.
        pending->store(false);
        panel.updateDialogFromSelectionButtonState();
    });
}

void AIDialogManager::initComponents() {
    // The text comes before the state update, because that update ends in `updateHeadHotkey`,
    // which may append the maintenance note to the tip.
    setHeadHotkeyToolTip(uiText("AI_DIALOG_FROM_SELECTION"));
    updateDialogFromSelectionButtonState();
    updateHeadButtonShown();
}

void AIDialogManager::defineStyles() {
    Manager::defineStyles();
    // Rows, the overlay tool bar and its buttons share one set of colours, so the tool bar blends
    // into the row beneath it. The indent set after the loop belongs to the rows alone.
    for (Styles* styles : {entityStyles, toolBarBackgroundStyles, toolBarButtonStyles})
        styles->setBackgroundColor(GROUP_MANAGER_BG_CLR)
            .setBackgroundColorSelected(GROUP_MANAGER_GROUPLABEL_SELECTED_BG_CLR)
            .setBackgroundColorDragging(BUTTON_INNER_CLR_ON_DARK_BG)
            .setForegroundColor(GROUP_MANAGER_GROUPLABEL_TEXT_CLR)
            .setForegroundColorSelected(GROUP_MANAGER_GROUPLABEL_SELECTED_TEXT_CLR);
    entityStyles->setScaledIndent(INDENT_BASE);
}

void AIDialogManager::useCreateMenuPopup() {
    connections += headButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                     &AIDialogManager::onClickOnNewDialog, this);
    dialogMenu = new KaMenuPopup(KaDialogBase::resolveDialogParent(this), this);
    dialogMenu->addMenuItem(uiText("EDIT"), ImageResources::PENCIL_DARK, ID_EDIT, uiText("EDIT"));
    dialogMenu->addMenuItem(uiText("COMMENT"), ImageResources::PIN_DARK, ID_COMMENT,
                            uiText("AI_DIALOG_COMMENT"));
    dialogMenu->addMenuItem(uiText("EXPORT"), ImageResources::EXPORT_DARK, ID_EXPORT,
                            uiText("EXPORT"));
    dialogMenu->addSeparator(ID_SEPARATOR);
    dialogMenu
        ->addMenuItem(uiText("DELETE"), ImageResources::DELETE_RED, ID_DELETE, uiText("DELETE"))
        ->setTheme(Theme::MENU_OPTION_ALERT);
}

// The scope given to each button is what `onClickOnEntity` switches on after a click, so a button
// added here needs a case there, and its scope belongs in the one-click list of
// `createComponents`.
void AIDialogManager::useCreateToolBars() {
    toolBar = new PaintedToolBar(canvas->getOverlayPanel(), toolBarBackgroundStyles,
                                 toolBarButtonSizerStyles);
    toolBar->setEnabled(false);
    toolBar->setImageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE);
    toolBar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(EDIT_SCOPE, ImageResources::PENCIL_WHITE, uiText("EDIT"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(MENU_SCOPE, ImageResources::DOTS_WHITE, wxString(),
                              toolBarButtonStyles);
    addToolBarToOverlay(toolBar);
    canvas->updateOverlay();
}

void AIDialogManager::useCreateDropTarget() {
    dropTarget = installDropTarget(std::make_unique<AIDialogManagerDropPositionFinder>(canvas),
                                   std::make_unique<TextManagerLineDropIndicator>(canvas));
    // Connects finished internal drops alone; the position finder and the indicator act during the
    // drag, and the order of the dialogs changes only once this notice arrives.
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                       &AIDialogManager::onDropFinished, this);
}

// --- Head button ---

bool AIDialogManager::isAIDialogMaintenance() {
    return OnlineServiceFacts::isAIDialogMaintenance();
}

void AIDialogManager::setSelectionRule(std::function<bool()> rule) {
    selectionRule = std::move(rule);
    // Has the head button evaluated again at once instead of waiting for its next update event.
    updateDialogFromSelectionButtonState();
}

void AIDialogManager::updateDialogFromSelectionButtonState() {
    wxASSERT_MSG(wxIsMainThread(), "the head button is updated on the GUI thread only");
    headButton->Enable(canCreateDialogFromSelection());
    updateHeadHotkey();
}

// wxWidgets sends this event repeatedly in idle time. It is answered with the same test as in
// `updateDialogFromSelectionButtonState`; two different tests would switch the button back and
// forth. The test has to stay cheap, because it runs so often.
void AIDialogManager::onHeadButtonUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(canCreateDialogFromSelection());
}

void AIDialogManager::updateHeadHotkey() {
    // The base goes first, since the note below is added to whatever tip it leaves behind.
    Manager::updateHeadHotkey();
    if (!isAIDialogMaintenance())
        return;
    wxToolTip* tip = headButton->GetToolTip();
    const wxString current = tip ? tip->GetTip() : wxString();
    const wxString suffix = uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE");
    // The tip is read back and extended, so without this test each call during maintenance could
    // add the note once more. A tip "T" with the note "S" becomes "T (S)", and a second call
    // leaves it at that.
    if (!current.Contains(suffix))
        headButton->SetToolTip(current + " (" + suffix + ")");
}

void AIDialogManager::updateHeadButtonShown() {
    headButton->Show(
        FeatureController::getInstance()->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE));
    // Showing or hiding a window does not rearrange its siblings in wxWidgets; the panel must be
    // laid out again to close or open the gap.
    headPanel->Layout();
}

// Serves both the enabled and the disabled notice. It does not look at which one came, but asks
// the controller for the current state, and ignores changes to other features.
SlotResult AIDialogManager::onFeature(FeatureActionSlotData) {
    if (FeatureController::getInstance()->getLastUsedFeature() != FeatureId::AI_DIALOG_CREATE)
        return SlotResult::NEXT_SLOT;
    updateHeadButtonShown();
    updateDialogFromSelectionButtonState();
    return SlotResult::NEXT_SLOT;
}

void AIDialogManager::onServiceStatusChanged() {
    // Shares the flag with the status listener, so a call from here and a report from there that
    // wait at the same time lead to one update.
    queueStatusUpdate(selfTarget, statusUpdatePending);
}

SlotResult AIDialogManager::onClickOnNewDialog(KaButtonActionSlotData) {
    notifyAIDialogManagerAction(AIDialogManagerAction::NEW_AIDIALOG);
    return SlotResult::NEXT_SLOT;
}

// --- Rows ---

void AIDialogManager::updateModelAndLayout() {
    // The slow path: the list is read anew from the registry and each row is made again. The other
    // handlers fall back on it when they cannot prove that one row is enough.
    FreezeScope frozen(canvasPanel);
    // Taken before the canvas is emptied and put back after the layout, so the user keeps their
    // place in the list.
    const wxPoint scroll = canvasPanel->getScrollPos();
    dialogs = AIDialogRegistry::registeredItems(Project::getActiveProject());
    layoutCanvas();
    canvasPanel->scroll(scroll);
}

PaintedAIDialog* AIDialogManager::makeDialogRow(const std::shared_ptr<AIDialog>& dialog) {
    auto* row = new PaintedAIDialog(entityStyles, dialog, false);
    // The id ties the row to its dialog: clicks are resolved through it, and `findIndexInLayout`
    // finds the row of a given dialog by it.
    row->setBusinessId(dialog->getId());
    row->setMaxLines(1);
    row->setWithCollapsible(true);
    return row;
}

// Adds a single row if the registry's list is exactly the present rows plus the new dialog. With
// rows A, C and a registry list A, B, C, the new B has index 1; A is compared with row 0 and C
// with row 1, and the row goes in at 1. If A and C had also changed places, the comparison would
// fail and everything would be rebuilt.
void AIDialogManager::insertDialogRow(const std::shared_ptr<AIDialog>& dialog) {
    const std::vector<std::shared_ptr<AIDialog>> all =
        AIDialogRegistry::registeredItems(Project::getActiveProject());
    const auto at = std::find(all.begin(), all.end(), dialog);
    // The dialogs without the new one must be the rows as they are.
    bool follows = at != all.end() && all.size() == dialogs.size() + 1 &&
                   sizer->size() == dialogs.size() &&
                   std::find(dialogs.begin(), dialogs.end(), dialog) == dialogs.end();
    // `i` walks the registry's list and `j` the present rows; `j` stands still at the new dialog.
    // The size tests above keep `j` inside both `dialogs` and the sizer, and `follows` in the
    // condition ends the walk at the first difference.
    for (std::size_t i = 0, j = 0; follows && i < all.size(); ++i) {
        if (all[i] == dialog)
            continue;
        const LayoutSupport* row = sizer->getSizerItems()[j].getElement();
        follows = dialogs[j] == all[i] && row && row->getBusinessId() == all[i]->getId();
        ++j;
    }
    if (!follows) {
        updateModelAndLayout();
        return;
    }
    const auto index = static_cast<std::size_t>(at - all.begin());
    FreezeScope frozen(canvasPanel);
    disableToolBars();
    // List and rows grow at the same index, which keeps them matched for the next single-row
    // change.
    dialogs.insert(dialogs.begin() + static_cast<std::ptrdiff_t>(index), dialog);
    insertEntityRow(index, makeDialogRow(dialog));
}

// Rebuilds the rows from `dialogs` as it stands and does not ask the registry; a caller that needs
// fresh contents has to update `dialogs` beforehand.
void AIDialogManager::layoutCanvas() {
    FreezeScope frozen(canvasPanel);
    countRebuild();
    disableToolBars();
    canvas->clear();
    for (const std::shared_ptr<AIDialog>& dialog : dialogs)
        Manager::addEntityLabel(makeDialogRow(dialog));
    canvas->layout(false, LayoutMode::Force);
    // The rows are new objects, so the marks have to be set again from `data.selection`, which
    // outlives the rebuild.
    updateSelectInLayout();
    canvas->pushMouseMotionEvent();
    canvas->refresh();
}

void AIDialogManager::clear() {
    canvas->clear();
    // Emptied directly, without a `SELECT_AIDIALOG` notice; a caller whose listeners depend on the
    // selection has to tell them itself.
    data.selection.clear();
    dialogs.clear();
    forgetCommandContext();
}

// --- Selection ---

bool AIDialogManager::isInMode(AIDialogManagerMode mode) const {
    return hasModes(state.modes, mode);
}

void AIDialogManager::enableMode(AIDialogManagerMode mode, bool on) {
    state.modes = withModes(state.modes, mode, on);
}

// The three selection modes exclude each other, so this method and the next two each clear the
// other two modes before setting their own. Modes such as `DESELECT_ALLOWED` or `CLICK_SELECTS`
// stay as they are, and so does the current selection: several selected dialogs remain selected
// after switching to single selection until a later click replaces them.
void AIDialogManager::enableSingleSelection() {
    enableMode(AIDialogManagerMode::MULTI_SELECTION | AIDialogManagerMode::SELECTION_DISABLED,
               false);
    enableMode(AIDialogManagerMode::SINGLE_SELECTION, true);
}

void AIDialogManager::enableMutliSelection() {
    enableMode(AIDialogManagerMode::SINGLE_SELECTION | AIDialogManagerMode::SELECTION_DISABLED,
               false);
    enableMode(AIDialogManagerMode::MULTI_SELECTION, true);
}

void AIDialogManager::disableSelection() {
    enableMode(AIDialogManagerMode::SINGLE_SELECTION | AIDialogManagerMode::MULTI_SELECTION, false);
    enableMode(AIDialogManagerMode::SELECTION_DISABLED, true);
}

bool AIDialogManager::isSelected(const AIDialog* dialog) const {
    return listContains(data.selection, dialog);
}

// Sends no notice. Callers do that themselves when the result is true, which lets them combine
// several changes into one notice.
bool AIDialogManager::doSelect(const std::shared_ptr<AIDialog>& dialog, bool select) {
    return selectInList(data.selection, dialog, select);
}

bool AIDialogManager::deselect(const std::shared_ptr<AIDialog>& dialog) {
    return dialog && doSelect(dialog, false);
}

bool AIDialogManager::doDeselectAll() {
    return deselectAllInList(data.selection);
}

bool AIDialogManager::updateSelectInLayout() {
    return markSelectedInLayout(data.selection);
}

void AIDialogManager::selectDialogByMode(const std::weak_ptr<AIDialog>& weakDialog, bool open) {
    // Sent before the selection is touched, so listeners of the opening still see the old
    // selection.
    if (open)
        notifyOpenAIDialog();
    const std::shared_ptr<AIDialog> dialog = weakDialog.lock();
    if (!dialog)
        return;
    const bool multi = isInMode(AIDialogManagerMode::MULTI_SELECTION);
    const bool single = isInMode(AIDialogManagerMode::SINGLE_SELECTION);
    const bool disabled = isInMode(AIDialogManagerMode::SELECTION_DISABLED);
    // A dialog that is already selected is removed only in single or multiple selection, without
    // `open` and with `DESELECT_ALLOWED`. In all other cases the selection stays untouched, and
    // opening a selected dialog never deselects it.
    if (isSelected(dialog.get())) {
        if ((single || multi) && !open && isInMode(AIDialogManagerMode::DESELECT_ALLOWED) &&
            doSelect(dialog, false))
            notifySelection();
        return;
    }
    // In multiple selection a plain click adds to what is selected. Opening passes this branch by
    // and narrows the selection to the one dialog below.
    if (multi && !open) {
        if (!disabled && doSelect(dialog, true))
            notifySelection();
        return;
    }
    // Replaces the selection: with A selected and B clicked, A goes, B comes, and one notice
    // covers both. With selection disabled and no multiple mode set, the old selection is still
    // emptied but nothing is added.
    bool changed = doDeselectAll();
    if (!disabled && (single || multi))
        changed = doSelect(dialog, true) || changed;
    if (changed)
        notifySelection();
}

void AIDialogManager::setData(AIDialogManagerData newData) {
    // The same dialogs in another order count as no change. This also ends a loop in which a
    // listener answers the notice below by handing the same selection back, as `data.selection` is
    // already updated by then.
    if (sameMultiset(newData.selection, data.selection))
        return;
    data.selection = std::move(newData.selection);
    const bool changed = updateSelectInLayout();
    notifySelection();
    if (changed)
        canvas->refresh();
}

void AIDialogManager::notifySelection() {
    notifyAIDialogManagerAction(AIDialogManagerAction::SELECT_AIDIALOG);
}

void AIDialogManager::notifyOpenAIDialog() {
    notifyAIDialogManagerAction(AIDialogManagerAction::OPEN_AIDIALOG);
}

bool AIDialogManager::notifyDialogClick(const std::weak_ptr<AIDialog>& weakDialog) {
    const std::shared_ptr<AIDialog> dialog = weakDialog.lock();
    if (!dialog)
        return true;
    // Stored before the notice goes out, so a listener asking for the last clicked dialog gets
    // this one. The result is false only if a listener answered with something other than
    // `NEXT_SLOT`; an expired dialog sends nothing and gives true.
    lastClickedDialog = dialog;
    lastClickedDialogId = dialog->getId();
    return notifyAIDialogManagerAction(AIDialogManagerAction::CLICK_AIDIALOG) ==
           SlotResult::NEXT_SLOT;
}

// --- Registry notices ---

bool AIDialogManager::ofActiveProject(const AIDialogActionData& slotData) {
    const std::shared_ptr<Project> active = Project::getActiveProject();
    return slotData.item && active && slotData.item->getProject() == active;
}

SlotResult AIDialogManager::afterCreateAIDialog(AIDialogActionData slotData) {
    if (!ofActiveProject(slotData))
        return SlotResult::NEXT_SLOT;
    // Many dialogs at once (a merge, an undo): the rows follow once, at the context's end.
    if (isInCommandContext())
        deferRebuild();
    else
        insertDialogRow(slotData.item);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogManager::afterMoveAIDialog(AIDialogActionData slotData) {
    if (!ofActiveProject(slotData))
        return SlotResult::NEXT_SLOT;
    if (isInCommandContext()) {
        deferRebuild();
        return SlotResult::NEXT_SLOT;
    }
    // One dialog moved: its row moves, nothing is rebuilt.
    const std::vector<std::shared_ptr<AIDialog>> all =
        AIDialogRegistry::registeredItems(Project::getActiveProject());
    FreezeScope frozen(canvasPanel);
    // A row can move alone only if there is one row for each dialog. The first function finds a
    // dialog's row by its id, the second accepts every row, as the list holds nothing but dialogs.
    // `dialogs` takes the new order only after the rows have followed; otherwise both are rebuilt
    // together.
    if (sizer->size() == dialogs.size() &&
        moveItemRows<AIDialog>(
            all, dialogs, slotData.item,
            [this](const AIDialog* d) { return findIndexInLayout(d->getId()); },
            [](const LayoutSupport*) { return true; }))
        dialogs = all;
    else
        updateModelAndLayout();
    return SlotResult::NEXT_SLOT;
}

void AIDialogManager::onCommandEvent(CommandEvent* event) {
    followCommandContext(event);
}

SlotResult AIDialogManager::afterUpdateAIDialog(AIDialogActionData slotData) {
    if (ofActiveProject(slotData))
        canvas->reLayout(LayoutMode::Force);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogManager::beforeDeleteAIDialog(AIDialogActionData slotData) {
    if (!ofActiveProject(slotData))
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<AIDialog>& dialog = slotData.item;
    // Done before the row is looked for, so a deleted dialog leaves the selection even if it has
    // no entry in `dialogs`. Listeners already see the selection without it.
    if (deselect(dialog))
        notifySelection();
    const auto at = std::find(dialogs.begin(), dialogs.end(), dialog);
    if (at == dialogs.end())
        return SlotResult::NEXT_SLOT;
    const auto index = static_cast<std::size_t>(at - dialogs.begin());
    // Has to be worked out before the erase, since both tests compare the rows with the list that
    // still holds the dialog. If the second of three dialogs goes, its index is 1 and its row must
    // be found at 1 as well.
    const bool mirrored = sizer->size() == dialogs.size() &&
                          findIndexInLayout(dialog->getId()) == static_cast<int>(index);
    dialogs.erase(at);
    if (isInCommandContext()) {
        // The row stays until the context ends; a click on it finds no dialog.
        deferRebuild();
    } else if (mirrored) {
        FreezeScope frozen(canvasPanel);
        eraseEntityRows(index, 1);
    } else {
        // Lays out from `dialogs` and not through `updateModelAndLayout`: this notice comes before
        // the deletion, so the registry may still list the dialog and would bring its row back.
        const wxPoint scroll = canvasPanel->getScrollPos();
        layoutCanvas();
        canvasPanel->scroll(scroll);
    }
    return SlotResult::NEXT_SLOT;
}

// --- Clicks and the menu ---

SlotResult AIDialogManager::onClickOnEntity(KaCanvasActionSlotData slotData) {
    const auto [scope, element] = clickedElement(slotData, canvas);
    if (!element)
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<AIDialog> dialog = findDialog(element->getBusinessId());
    if (!dialog)
        return SlotResult::NEXT_SLOT;
    // Kept for later events: a menu entry arrives after this call has ended and finds its dialog
    // through the id, while the rectangle of the scope places the edit dialog.
    lastClickedDialogId = dialog->getId();
    lastClickScope = scope;
    const int count = canvas->getLastClickCount();
    switch (scope.getId()) {
    case ROW_SCOPE:
        if (!dynamic_cast<PaintedAIDialog*>(element))
            break;
        // One click selects and two open, each only if its mode is on. A count of three or more
        // matches neither branch, so fast clicking does not open the dialog again.
        if (count == 1 && isInMode(AIDialogManagerMode::CLICK_SELECTS))
            selectDialogByMode(dialog, false);
        else if (count == 2 && isInMode(AIDialogManagerMode::DOUBLE_CLICK_OPENS))
            selectDialogByMode(dialog, true);
        break;
    case DELETE_SCOPE:
        deleteDialog(dialog);
        break;
    case EDIT_SCOPE:
        editDialog(dialog);
        break;
    case MENU_SCOPE:
        // The pin board may come or go while the program runs: asked each time the menu opens.
        dialogMenu->showItem(ID_COMMENT, PinRequests::isInstalled());
        openMenuAt(dialogMenu, scope);
        break;
    case PIN_SCOPE:
        addAsPin(dialog);
        break;
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}

void AIDialogManager::onMenuButton(wxCommandEvent& event) {
    const std::shared_ptr<AIDialog> dialog = getLastClickedDialog();
    if (!dialog)
        return;
    switch (event.GetId()) {
    case ID_EDIT:
        editDialog(dialog);
        break;
    case ID_COMMENT:
        addAsPin(dialog);
        break;
    case ID_EXPORT:
        // Export is left to the top window. The event is queued and handled after this method has
        // returned; it carries the id of the command, not the dialog. The outer test covers a
        // missing application object as well as a missing top window.
        if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) {
            wxCommandEvent exportEvent(wxEVT_BUTTON, ID_EXPORT);
            top->GetEventHandler()->AddPendingEvent(exportEvent);
        }
        break;
    case ID_DELETE:
        deleteDialog(dialog);
        break;
    default:
        // Ids that are not handled here travel on to other handlers; for the cases above the event
        // ends with this method.
        event.Skip();
        break;
    }
}

std::shared_ptr<AIDialog> AIDialogManager::getLastClickedDialog() const {
    // Goes through the id and the registry, so a dialog deleted since the click gives null instead
    // of an object that is no longer in the project.
    return findDialog(lastClickedDialogId);
}

// --- Operations ---

std::shared_ptr<AIDialog> AIDialogManager::createDialog(const kastr& name,
                                                        const std::shared_ptr<Text>& text,
                                                        const Range& range) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return nullptr;
    // The dialog gets the title returned by `testTitle`, which may differ from the name asked for.
    // An empty name is first replaced by the text for unnamed dialogs, so it goes through the same
    // test.
    const kastr unique = AIDialogRegistry::testTitle(
        name.empty() ? Converter::wxstr2kastr(uiText("AI_DIALOG_UNNAMED")) : name, project);
    std::shared_ptr<AIDialog> dialog;
    // One undo step in the dialog-creation context: the dialog and its memo.
    CommandChain chain(project, UNDO_CONTEXT_AI_DIALOG_CREATE);
    if (text)
        AIDialogCommand::chainNewAIDialog(chain, unique, project, text, range, -1, dialog);
    else
        AIDialogCommand::chainNewAIDialog(chain, unique, project, -1, dialog);
    // Captured by reference, because `dialog` is still null while the chain is being put together
    // and is filled in when the first step runs; a copy would keep the null. Without a dialog no
    // memo command is made. The reference stays valid, as `execute` is called before the variable
    // goes out of scope.
    chain.add([&dialog]() -> std::unique_ptr<Command> {
        return dialog ? DocumentCommand::createNewMemoCommand(dialog, -1) : nullptr;
    });
    chain.execute();
    // Looked up once more, so the caller gets null unless the dialog really is registered after
    // the chain has run.
    return AIDialogRegistry::getItem(dialog.get());
}

std::shared_ptr<AIDialog> AIDialogManager::newDialog(const kastr& name,
                                                     const std::shared_ptr<Text>& text,
                                                     const Range& range, bool quiet) {
    const std::shared_ptr<AIDialog> dialog = createDialog(name, text, range);
    // `quiet` leaves out both the click notice and the edit dialog, and the new dialog is returned
    // either way. The default position is used because there need not be a clicked row to place
    // the window beside.
    if (dialog && !quiet) {
        notifyDialogClick(dialog);
        showDialogEditDlg(dialog, wxDefaultPosition, false);
    }
    return dialog;
}

void AIDialogManager::deleteDialog(const std::shared_ptr<AIDialog>& dialog) {
    // Ignores a dialog that has left the registry since the caller obtained it, so no second
    // delete command ends up in the undo history.
    if (!dialog || !AIDialogRegistry::getItem(dialog.get()))
        return;
    CommandBundle bundle(UNDO_CONTEXT_AI_DIALOG_DELETE, dialog->getProject());
    bundle.addCommand(AIDialogCommand::createDeleteAIDialogCommand(dialog));
    bundle.executeCommands();
}

void AIDialogManager::editDialog(const std::shared_ptr<AIDialog>& dialog) {
    if (!editDlg || !dialog)
        return;
    // Placed beside the scope clicked last, so this method is meant to follow a click in the list.
    showDialogEditDlg(dialog, editDialogPositionBeside(lastClickScope.getRect(), editDlg), false);
}

void AIDialogManager::useCreateEditDlg() {
    editDlg = AIDialogEditDlg::create(KaDialogBase::resolveDialogParent(this));
}

void AIDialogManager::showDialogEditDlg(const std::shared_ptr<AIDialog>& dialog,
                                        const wxPoint& position, bool jump) {
    if (!editDlg || !dialog)
        return;
    // Hidden without a close, so no hook runs; `setDialog` drops what was typed before.
    editDlg->Show(false);
    // Dialog and jump flag are set while the window is hidden, so it appears with the new contents
    // already in place.
    if (auto* editor = dynamic_cast<AIDialogEditDlg*>(editDlg)) {
        editor->setDialog(dialog);
        editor->setJumpToDialog(jump);
    }
    showEditDlg(position);
}

void AIDialogManager::useOnPaintedEntered(const PaintedScope& scope) {
    Manager::useOnPaintedEntered(scope);
    // The pin board may come or go: asked on every hover, the button disabled without one.
    if (toolBar && dynamic_cast<PaintedAIDialog*>(scope.getReference().getPainted())) {
        toolBar->enableToolBarButton(PIN_SCOPE, PinRequests::isInstalled());
        // The button is painted on the canvas and is no window of its own, so its changed state
        // shows only after a repaint.
        canvas->refresh();
    }
}

void AIDialogManager::addAsPin(const std::shared_ptr<AIDialog>& dialog) {
    // The manager pins without a view state: no origin, no search text.
    if (!dialog || !PinRequests::isInstalled())
        return;
    PinRequests::get().addPinable(Pinable(dialog), DocRange(), kastr(), 0);
}

// --- Drag and drop ---

SlotResult AIDialogManager::onDropFinished(DropTargetActionSlotData slotData) {
    if (auto* target = dynamic_cast<DropTarget*>(slotData.sender))
        handleDropData(target);
    return SlotResult::NEXT_SLOT;
}

bool AIDialogManager::handleDropData(const DropTarget* target) {
    if (!target)
        return false;
    const DropPosition position = target->getDropPosition();
    return handleDrop(target->getInternalData(), position);
}

// Returns true only if a move command was run. The dragged dialog and its neighbour must both
// still be registered, and a drop beside itself is refused. The row is not moved here but in
// `afterMoveAIDialog`, when the registry reports the move.
bool AIDialogManager::handleDrop(const std::any& dragged, const DropPosition& position) {
    const std::shared_ptr<AIDialog> dialog = draggedDialog(dragged);
    if (!dialog || !position.isValid())
        return false;
    auto* neighborRow =
        dynamic_cast<PaintedEntity*>(position.getNeighbor().getReference().getPainted());
    if (!neighborRow)
        return false;
    const std::shared_ptr<AIDialog> neighbor = AIDialogRegistry::getItem(
        std::dynamic_pointer_cast<AIDialog>(neighborRow->getMemoableShPtr()).get());
    if (!neighbor || neighbor == dialog)
        return false;
    // The command takes the dialog to insert before, so a drop after the neighbour is turned into
    // one before its successor. In A, B, C, dropping A after B gives C; dropping A after C finds
    // no successor and leaves null, which stands for the end of the list.
    std::shared_ptr<AIDialog> before = neighbor;
    if (position.getRelativeToNeighbor() == RelativePosition::AFTER) {
        before = nullptr;
        const auto at = std::find(dialogs.begin(), dialogs.end(), neighbor);
        if (at != dialogs.end() && std::next(at) != dialogs.end())
            before = *std::next(at);
    }
    // In A, B, C, dropping B after A makes B its own successor: it already stands there, so no
    // command is run and no undo step is added.
    if (before == dialog)
        return false;
    Command::execute(AIDialogCommand::createMoveAIDialogCommand(dialog, before));
    return true;
}
