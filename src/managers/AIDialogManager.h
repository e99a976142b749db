#pragma once

#include "analysis/ManagerData.h"
#include "commands/CommandEvent.h"
#include "managers/Manager.h"
#include "utils/Component.h"
#include "utils/Range.h"
#include "utils/SafeCallAfter.h"
#include "utils/kastr.h"

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AIDialog;
class PaintedAIDialog;
class DropPosition;
class DropTarget;
class Text;
class wxCommandEvent;
class wxUpdateUIEvent;
struct AIDialogActionData;
struct DropTargetActionSlotData;
struct FeatureActionSlotData;
struct KaButtonActionSlotData;

/// The selection policy flags of the AI dialog manager.
enum class AIDialogManagerMode : int {
    NONE = 0,
    SELECTION_DISABLED = 1,
    SINGLE_SELECTION = 2,
    MULTI_SELECTION = 4,
    CLICK_SELECTS = 8,
    DOUBLE_CLICK_OPENS = 16,
    DESELECT_ALLOWED = 32,
};
constexpr AIDialogManagerMode operator|(AIDialogManagerMode a, AIDialogManagerMode b) {
    return static_cast<AIDialogManagerMode>(static_cast<int>(a) | static_cast<int>(b));
}

/// How the AI dialog manager selects.
struct AIDialogManagerState {
    AIDialogManagerMode modes =
        AIDialogManagerMode::CLICK_SELECTS | AIDialogManagerMode::DOUBLE_CLICK_OPENS;
};

/// The side panel that lists the AI dialogs of the active project. The filters follow its
/// selection (SELECT_AIDIALOG), the views its "open" requests (OPEN_AIDIALOG); its head button
/// asks for a dialog on the editor's selection (NEW_AIDIALOG) and is shown while the AI dialog
/// feature is on, its tool tip telling while the AI dialog service is in maintenance. It
/// changes the model only through commands and follows the registry's notices of the active,
/// ready project. Service status changes may arrive on any thread; they only queue the button's
/// update for the GUI thread, dropped when the panel is gone. Every registration ends with the
/// panel. GUI thread only otherwise.
class AIDialogManager : public Manager,
                        public AIDialogManagerInterface,
                        public CommandObserver,
                        public DataTransceiver<AIDialogManagerData, AIDialogManagerState> {
public:
    /// Menu item ids.
    static constexpr int ID_DELETE = 106;
    static constexpr int ID_EDIT = 107;
    static constexpr int ID_EXPORT = 110;
    static constexpr int ID_COMMENT = 113;
    static constexpr int ID_SEPARATOR = 259;
    static constexpr DropSourceId DROP_SOURCE_ID = 1;

    /// The full start: construction, background, the component steps, ready flag, scaling.
    static AIDialogManager* create(wxWindow* parent, int id,
                                   const wxPoint& position = wxDefaultPosition,
                                   const wxSize& size = wxDefaultSize);
    ~AIDialogManager() override;

    // Component steps.
    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    // Modes and selection.
    void enableSingleSelection();
    void enableMutliSelection();
    void disableSelection();
    void setDeselectAllowed(bool allowed) {
        enableMode(AIDialogManagerMode::DESELECT_ALLOWED, allowed);
    }
    void enableMode(AIDialogManagerMode mode, bool on);
    void disableMode(AIDialogManagerMode mode) { enableMode(mode, false); }
    bool isInMode(AIDialogManagerMode mode) const;
    bool isSelected(const AIDialog* dialog) const;
    bool deselect(const std::shared_ptr<AIDialog>& dialog);
    /// What a click (open false) or a double click (open true) on the dialog's row does;
    /// OPEN_AIDIALOG comes first when opening, also for a dialog that is gone.
    void selectDialogByMode(const std::weak_ptr<AIDialog>& dialog, bool open);
    std::vector<std::weak_ptr<AIDialog>> getSelections() const { return data.selection; }
    AIDialogManagerData getData() const override { return data; }
    /// Takes over the record's selection unless it holds the same dialogs as the own one (as
    /// multisets); then SELECT_AIDIALOG.
    void setData(AIDialogManagerData newData) override;
    void notifySelection();
    void notifyOpenAIDialog();
    /// Remembers the dialog as the last clicked one and raises CLICK_AIDIALOG; true when the
    /// subscribers let the signal pass (and for a dialog that is gone).
    bool notifyDialogClick(const std::weak_ptr<AIDialog>& dialog);

    // Head button.
    /// Enables the head button by the editor's selection rule and renews its tool tip. GUI
    /// thread only.
    void updateDialogFromSelectionButtonState();
    /// The rule that tells whether a dialog can be made from the editor's selection now (the
    /// editor controller hands it over); without one no selection qualifies. GUI thread only.
    void setSelectionRule(std::function<bool()> rule);
    bool canCreateDialogFromSelection() const { return selectionRule && selectionRule(); }
    /// Whether the AI dialog service was reported unavailable after a test.
    static bool isAIDialogMaintenance();

    // Operations.
    /// A dialog named `name` (empty: "New AI Dialogue"), made unique, with an empty memo, on
    /// the text's range when a text is given: one undo step. Null when none was made.
    std::shared_ptr<AIDialog> createDialog(const kastr& name, const std::shared_ptr<Text>& text,
                                           const Range& range);
    /// `createDialog`; unless quiet, the click is announced and the edit dialog opens.
    std::shared_ptr<AIDialog> newDialog(const kastr& name, const std::shared_ptr<Text>& text,
                                        const Range& range, bool quiet);
    /// Deletes at once (no question), one undo step.
    void deleteDialog(const std::shared_ptr<AIDialog>& dialog);
    void editDialog(const std::shared_ptr<AIDialog>& dialog);
    void showDialogEditDlg(const std::shared_ptr<AIDialog>& dialog, const wxPoint& position,
                           bool jump);
    KaManagerDialog* getDialogEditDlg() const { return editDlg; }
    /// Puts the dialog on the pin board; nothing while no pin board is installed.
    void addAsPin(const std::shared_ptr<AIDialog>& dialog);
    /// The last clicked dialog while the registry holds it.
    std::shared_ptr<AIDialog> getLastClickedDialog() const;
    KaMenuPopup* getDialogMenu() const { return dialogMenu; }
    DropTarget* getDropTarget() const { return dropTarget; }
    /// The registered dialogs of the rows, in order.
    std::vector<std::shared_ptr<AIDialog>> getDialogs() const { return dialogs; }

    // Manager hooks.
    void clear() override;
    void updateModelAndLayout() override;
    void layoutCanvas() override;
    bool updateSelectInLayout() override;
    using Manager::updateSelectInLayout;
    bool doDeselectAll() override;

    // Slots.
    SlotResult onClickOnEntity(KaCanvasActionSlotData data);
    SlotResult afterCreateAIDialog(AIDialogActionData data);
    SlotResult afterUpdateAIDialog(AIDialogActionData data);
    SlotResult beforeDeleteAIDialog(AIDialogActionData data);
    SlotResult afterMoveAIDialog(AIDialogActionData data);
    void onCommandEvent(CommandEvent* event) override;
    SlotResult onFeature(FeatureActionSlotData data);
    /// Any thread: queues the button's update for the GUI thread.
    void onServiceStatusChanged();
    SlotResult onClickOnNewDialog(KaButtonActionSlotData data);
    SlotResult onDropFinished(DropTargetActionSlotData data);
    void onMenuButton(wxCommandEvent& event);

    // Drag and drop.
    bool handleDropData(const DropTarget* target);
    /// The drop of the dragged item at the position (the work of `handleDropData`).
    bool handleDrop(const std::any& dragged, const DropPosition& position);

protected:
    AIDialogManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    /// The component steps of `create` on a constructed panel (also for derived test panels).
    static AIDialogManager* initialise(AIDialogManager* manager);

    void useCreateToolBars() override;
    void useCreateEditDlg() override;
    void useCreateMenuPopup() override;
    void useCreateDropTarget() override;
    void defineStyles() override;
    void updateHeadHotkey() override;
    void useOnPaintedEntered(const PaintedScope& scope) override;

private:
    bool doSelect(const std::shared_ptr<AIDialog>& dialog, bool select);
    /// Whether the dialog's project is the active one.
    static bool ofActiveProject(const AIDialogActionData& data);
    void onHeadButtonUpdateUI(wxUpdateUIEvent& event);
    void updateHeadButtonShown();
    PaintedAIDialog* makeDialogRow(const std::shared_ptr<AIDialog>& dialog);
    /// A dialog created outside a context: its row goes in at its place; a full rebuild only
    /// when the rows no longer follow the model.
    void insertDialogRow(const std::shared_ptr<AIDialog>& dialog);

    std::vector<std::shared_ptr<AIDialog>> dialogs;
    std::function<bool()> selectionRule;
    KaMenuPopup* dialogMenu = nullptr;
    DropTarget* dropTarget = nullptr;
    int lastClickedDialogId = -1;
    std::shared_ptr<AIDialog> lastClickedDialog;
    PaintedScope lastClickScope;
    /// Queues one button update on the GUI thread unless one is waiting already. Any thread.
    static void queueStatusUpdate(const CallAfterTarget<AIDialogManager>& target,
                                  const std::shared_ptr<std::atomic<bool>>& pending);

    CallAfterTarget<AIDialogManager> selfTarget;
    std::shared_ptr<std::atomic<bool>> statusUpdatePending =
        std::make_shared<std::atomic<bool>>(false);
    ScopedHubConnection statusConnection;
};
