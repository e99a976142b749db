#pragma once

#include "data/ProjectRegistryObserver.h"
#include "dnd/DropSourceBase.h"
#include "gui/PPISupport.h"
#include "pgf/PaintedScope.h"
#include "prefs/PreferenceObserver.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class DropIndicator;
class DropPositionFinder;
class DropTarget;
class KaButton;
class KaCanvas;
class KaCanvasPanel;
class KaExtendedLabel;
class KaManagerDialog;
class KaMenuPopup;
class LayoutSupport;
class Painted;
class PaintedSizer;
class PaintedToolBar;
class CommandEvent;
class Styles;
class wxBoxSizer;
class wxMouseEvent;
struct DnDActionSlotData;
struct KaCanvasActionSlotData;

/// The base of the side-panel list managers: a head (title, hover head buttons, one head
/// button), optional content above and below, and a scrolling canvas whose root sizer holds one
/// painted row per entity. The base lays these parts out, scales them, shows a hover tool bar
/// over the row under the mouse, places the edit dialog, follows the line-count preference of
/// the rows and the head hotkey, and clears the rows before a project's registries are cleared.
/// What rows exist and what a click does come from the subclass through the `use...` hooks and
/// the pure operations.
///
/// Many changes at once follow one rule in every list manager: inside a command context (a
/// merge, an import, a bulk deletion, the undo or redo of one) the manager notes what changed
/// and updates once, when the outermost context ends (`followCommandContext`, `rebuildOrDefer`,
/// `afterCommandContext`); outside contexts it inserts, removes or moves the one row it concerns
/// (`insertEntityRow`, `eraseEntityRows`) and keeps the scroll position.
///
/// Every registration the base makes (preferences, hotkeys, project registry, canvas and
/// drag-and-drop signals) ends with the manager, so a change after its death calls nothing.
/// GUI thread only.
class Manager : public wxPanel,
                public PPISupport,
                public PreferenceObserver,
                public ProjectRegistryObserver {
public:
    /// Scope ids of the rows and their hover tool bars.
    static constexpr ScopeId FULL_ELEMENT_SCOPE = -10;
    static constexpr ScopeId ROW_SCOPE = 5000;
    static constexpr ScopeId COLLAPSE_SCOPE = 5002;
    static constexpr ScopeId TAKE_OVER_SCOPE = 5003;
    static constexpr ScopeId COLOR_BAR_SCOPE = 5005;
    static constexpr ScopeId DELETE_SCOPE = 5006;
    static constexpr ScopeId EDIT_SCOPE = 5008;
    static constexpr ScopeId FUSION_SCOPE = 5009;
    static constexpr ScopeId NEW_SUBCODE_SCOPE = 5016;
    static constexpr ScopeId MENU_SCOPE = 5017;
    static constexpr ScopeId NEW_PERSON_SCOPE = 5018;
    static constexpr ScopeId PIN_SCOPE = 5019;

    /// The panel (styles wxTAB_TRAVERSAL | wxNO_BORDER) named `name`, the manager's title. Calls
    /// no hook; `maxLines` comes from the preference.
    Manager(wxWindow* parent, int id, DropSourceId dropSourceId, const wxString& linesPrefId,
            const wxPoint& position, const wxSize& size, const wxString& name);
    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    /// The composition step every subclass calls from its `createComponents`.
    void createManagerComponents();
    /// After a project was loaded: `updateModelAndLayout`, then the panel's layout.
    virtual void initManager();

    // Settings applied before the component steps run.
    void setAlignment(int flags) { alignment = flags; }
    void setDlgAlignment(int flags) { dlgAlignment = flags; }
    void setClearForNewProject(bool value) { clearForNewProject = value; }
    int getAlignment() const { return alignment; }
    int getDlgAlignment() const { return dlgAlignment; }

    // Head.
    KaButton* getHeadButton() const { return headButton; }
    KaExtendedLabel* getHeadLabel() const { return headLabel; }
    wxPanel* getHeadPanel() const { return headPanel; }
    KaCanvas* getCanvas() const { return canvas; }
    KaCanvasPanel* getCanvasPanel() const { return canvasPanel; }
    PaintedSizer* getSizer() const { return sizer; }
    PaintedToolBar* getToolBar() const { return toolBar; }
    KaManagerDialog* getEditDlg() const { return editDlg; }
    KaMenuPopup* getMenuPopup() const { return menuPopup; }
    DropSourceId getDropSourceId() const { return dropSourceId; }
    /// Records the button with its five image opacities; it is shown only while the mouse is
    /// over the head.
    void addHoverHeadButton(KaButton* button);
    bool areHeadButtonsVisible() const { return headButtonsVisible; }
    void setHeadButtonsVisible(bool visible);
    /// Observes the hotkey id (a changed key arrives as a preference event with the id as key)
    /// and renews the head tooltip.
    void setHeadHotkey(const wxString& hotkeyId);
    void setHeadHotkeyToolTip(const wxString& text);
    /// Sets the head tooltip on the window; nothing while the tooltip text is empty.
    void setHeadHotkeyToolTip(wxWindow* window);
    /// Whether the mouse is over the shown head panel.
    bool isMouseOverHeadPanel() const;

    // Rows.
    void addEntityLabel(Painted* row);
    void setExpectedItemCount(int count);
    /// Index of the first row carrying the business id; -1 when none does. An index of the
    /// rows by id is kept while the root sizer's items stay as they are, so a look-up walks the
    /// rows only after rows came, went or moved.
    int findIndexInLayout(int businessId) const;
    /// The lines preference as an int, at least 1 (an empty or missing key gives 1).
    int determineMaxLines() const;
    /// Applies a changed line count to every row and lays the canvas out again; nothing when
    /// the count did not change.
    void updateLines();
    int getMaxLines() const { return maxLines; }

    // Hover tool bar.
    /// Shows the bar at the right end of the scope's row, vertically centred; null canvas: the
    /// manager's own. False when the row is no entity or the bar is not in a sizer.
    bool enableToolBar(const PaintedScope& scope, PaintedToolBar* bar, KaCanvas* onCanvas);
    /// `useDisableToolBars`, then, when something changed, clears the overlay's hit-testing.
    bool disableToolBars();

    // Edit dialog.
    /// The screen x at which the dialog opens: over the manager's right edge with
    /// `wxALIGN_RIGHT` in `dlgAlignment`, else ending over its left edge.
    int getEditDialogX(const KaManagerDialog* dialog) const;
    /// Positions and opens the dialog; a point with a -1 coordinate means the default position
    /// beside the head button. Nothing while the manager is not shown on the screen.
    void showEditDlg(KaManagerDialog* dialog, wxPoint point);
    void showEditDlg(wxPoint point);
    /// The default position of the dialog: x from `getEditDialogX`, y the head button's middle
    /// minus the dialog's offset.
    wxPoint defaultEditDialogPosition(const KaManagerDialog* dialog) const;
    /// Where the dialog opens beside a row: x from `getEditDialogX`, y the screen middle of the
    /// row (scene rectangle) minus the dialog's offset.
    wxPoint editDialogPositionBeside(const wxRect& row, const KaManagerDialog* dialog) const;

    // Selection helpers.
    virtual bool updateSelectInLayout(bool selected);
    virtual bool updateSelectInLayout() = 0;
    virtual bool updateSelectInLayout(int businessId, bool selected);
    virtual bool doDeselectAll() = 0;

    // Model.
    virtual void clear() = 0;
    virtual void updateModelAndLayout() = 0;
    virtual void layoutCanvas() = 0;

    /// How many times the rows were rebuilt from the model (for diagnostics and tests).
    int getRebuildCount() const { return rebuildCount; }
    /// Whether changes wait for one update: a command context is open (between its start and
    /// the end of the outermost one), or the project's registries are being cleared (whose end
    /// counts as the end of a context).
    bool isInCommandContext() const { return contextDepth > 0 || clearingRegistries; }

    // Observers.
    void beforeClearRegistries(Project* project) override;
    void afterClearRegistries(Project* project) override;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    // Slots.
    SlotResult onPaintedEntered(KaCanvasActionSlotData data);
    SlotResult onPaintedLeft(KaCanvasActionSlotData data);
    SlotResult onInternalDraggingStarted(DnDActionSlotData data);

protected:
    virtual void useCreateToolBars() {}
    virtual bool useDisableToolBars();
    virtual void useCreateEditDlg() {}
    virtual void useCreateMenuPopup() {}
    virtual void useCreateDropTarget() {}
    virtual void useSetDropSourceFactory();
    virtual void useAddHeadButtons(wxBoxSizer*) {}
    virtual void useAddContentAboveCanvas(wxBoxSizer*) {}
    virtual void useAddContentBelowCanvas(wxBoxSizer*) {}
    virtual void defineStyles();
    virtual void useOnPaintedEntered(const PaintedScope& scope);
    virtual bool isEntity(Painted* element) const;
    virtual void updateHeadHotkey();

    Styles* getEntityStyles() const { return entityStyles; }
    /// The tool bar's row in the overlay: the bars of the hover tool bars live there.
    void addToolBarToOverlay(PaintedToolBar* bar);
    /// The FUSION (merge) bar of the overlay: one text button that takes move drops.
    PaintedToolBar* createFusionToolBar();
    /// A drop bar of the overlay: one text button (label and tool tip `text`) that takes move
    /// drops.
    PaintedToolBar* createDropToolBar(ScopeId scopeId, const wxString& text);
    /// The head toggle that expands or collapses every row, visible only over the head; added
    /// to the head row before the head button.
    KaButton* addExpandAllHeadButton(wxBoxSizer* head, const wxString& collapseText,
                                     const wxString& expandText);
    /// The canvas's drop target for the manager's own rows (weak pointers to memoables) with
    /// the finder and indicator; the canvas owns it.
    DropTarget* installDropTarget(std::unique_ptr<DropPositionFinder> finder,
                                  std::unique_ptr<DropIndicator> indicator);
    /// Shows the bar over the first row under the point (scene coordinates) that `accepts`,
    /// after hiding every tool bar; nothing changes while it already stands over that row.
    void showToolBarOverRowsAt(const wxPoint& point, PaintedToolBar* bar,
                               const std::function<bool(Painted*)>& accepts);
    /// Opens the menu below the scope's button (scene rectangle), right edges flush.
    void openMenuAt(KaMenuPopup* menu, const PaintedScope& button);

    /// A left click's scope and the painted element it lies on.
    struct ClickedElement {
        PaintedScope scope;
        Painted* element = nullptr;
        explicit operator bool() const { return element != nullptr; }
    };
    /// The last left click on `on` when the click signal came from that canvas and hit a scope
    /// with an element; else an empty result, and the click slot passes the signal on.
    static ClickedElement clickedElement(const KaCanvasActionSlotData& data, KaCanvas* on);

    // The selection list of a subclass (weak pointers in selection order; gone entries count
    // as absent) kept in step with the rows' marks, refreshing the canvas when a mark changed.
    /// Appends (select) or erases the item; whether the list changed.
    template <class T>
    bool selectInList(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item,
                      bool select);
    /// Empties the list and unmarks every row; false when it was empty.
    template <class T> bool deselectAllInList(std::vector<std::weak_ptr<T>>& list);
    /// Unmarks every row, then marks the rows of the living items; whether a mark changed.
    template <class T> bool markSelectedInLayout(const std::vector<std::weak_ptr<T>>& list);
    template <class T>
    static bool listContains(const std::vector<std::weak_ptr<T>>& list, const T* item);

    /// Whether all bits of `mode` are set in `modes` (flag enumerations over int).
    template <class E> static bool hasModes(E modes, E mode) {
        const int m = static_cast<int>(mode);
        return (static_cast<int>(modes) & m) == m;
    }
    /// `modes` with the bits of `mode` set (on) or cleared.
    template <class E> static E withModes(E modes, E mode, bool on) {
        const int m = static_cast<int>(mode);
        const int all = static_cast<int>(modes);
        return static_cast<E>(on ? (all | m) : (all & ~m));
    }

    /// Freezes a window for the scope (thawed also when the scope ends by an exception).
    struct FreezeScope {
        explicit FreezeScope(wxWindow* w) : window(w) { window->Freeze(); }
        ~FreezeScope() { window->Thaw(); }
        FreezeScope(const FreezeScope&) = delete;
        FreezeScope& operator=(const FreezeScope&) = delete;
        wxWindow* window;
    };

    /// Repaints the canvas (for the templates above, which see the canvas only declared); a
    /// manager with more canvases repaints them too.
    virtual void refreshCanvas();

    // Rows with rows below them (a code's sub-codes, a text's persons, a group's members) that
    // the user expands and collapses, alike in every manager that has them.
    /// Whether any row with rows below it is expanded.
    virtual bool anyRowExpanded() const { return false; }
    /// The head toggle (`addExpandAllHeadButton`) offers "expand all" while no row is expanded.
    void updateExpandAllToggle();
    /// After the expansion of every row was set (`rowsChanged`: a row's mark or visibility
    /// changed): lays out what changed, scrolls back to the top after collapsing all, and the
    /// head toggle and the paint follow.
    void followExpandAll(bool expanded, bool rowsChanged);
    /// Adds (expanded) or erases the item in a list of expanded items; whether it changed.
    template <class T>
    static bool expandInList(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item,
                             bool expanded);
    /// Erases the item's entries and every gone one; whether the item was there.
    template <class T>
    static bool eraseFromList(std::vector<std::weak_ptr<T>>& list, const T* item);

    // Many changes at once.
    /// Follows the start and end events of command contexts (other events are ignored); when the
    /// outermost context ends, `afterCommandContext` runs. A subclass calls it from its
    /// `onCommandEvent`.
    void followCommandContext(const CommandEvent* event);
    /// At the end of the outermost context: the rebuild that was deferred, if any. Overrides
    /// that add their own deferred work call it (or rebuild themselves).
    virtual void afterCommandContext();
    /// Rebuilds now (`updateModelAndLayout`), or once when the outermost context ends.
    void rebuildOrDefer();
    void deferRebuild() { rebuildPending = true; }
    bool isRebuildPending() const { return rebuildPending; }
    /// Counts one rebuild of the rows and drops a deferred one; every `layoutCanvas` calls it.
    void countRebuild();
    /// Forgets open contexts and deferred work (the project's registries are cleared).
    void forgetCommandContext();

    // One row at a time.
    /// Inserts the row into the root sizer at `index` (at the end when beyond it) and lays out
    /// only what changed, keeping the scroll position.
    void insertEntityRow(std::size_t index, Painted* row);
    /// Removes `count` rows from `first` and lays out what follows them, keeping the scroll
    /// position; rows beyond the end are ignored.
    void eraseEntityRows(std::size_t first, std::size_t count);
    /// Lays out only the rows that changed (and moves the others), keeping the scroll position.
    void relayoutChangedRows();
    /// Moves `count` rows from `first` before the row at `dest` in the root sizer, in place
    /// when their layout still holds; false when the range is not one the sizer can move.
    bool movePaintedRows(std::size_t first, std::size_t count, std::size_t dest);

    // One item's rows: its own row and the rows below it up to the next item's row (a text's
    // persons, a group's members).
    using RowTest = std::function<bool(const LayoutSupport*)>;
    /// The sizer index of the first row that passes the test; -1 when none does.
    int findRow(const RowTest& test) const;
    /// The number of rows in the root sizer.
    std::size_t rowCount() const;
    /// The number of rows from the item row at `index` to the next row that `isItemRow`.
    std::size_t itemRowSpan(std::size_t index, const RowTest& isItemRow) const;
    /// Where the rows of `item`, new in `all` (the registry's order), go while `shown` lists the
    /// shown items: its place in `shown` and the sizer index its rows go in at (`rowOf` gives an
    /// item's row, -1 for none). None when `shown` is not `all` without the item, in order, or
    /// the item has rows already: the rows then follow anew.
    template <class T>
    std::optional<std::pair<std::size_t, std::size_t>>
    placeNewItem(const std::vector<std::shared_ptr<T>>& all,
                 const std::vector<std::shared_ptr<T>>& shown, const std::shared_ptr<T>& item,
                 const std::function<int(const T*)>& rowOf) const;
    /// Removes the rows of the item whose row is at `index` (see `itemRowSpan`) and lays out
    /// what follows; an item without rows (`index` < 0) lays the canvas out anew. Both keep the
    /// scroll position.
    void eraseItemRows(int index, const RowTest& isItemRow);
    /// Moves the rows of `item`, moved in `all` (the registry's order), to its new place while
    /// `shown` lists the shown items in their former order, and lays out only what changed,
    /// keeping the scroll position; the caller's list then becomes `all`. False, and nothing
    /// changed, when `shown` is not `all` with the item elsewhere or a row is missing: the rows
    /// then follow anew.
    template <class T>
    bool moveItemRows(const std::vector<std::shared_ptr<T>>& all,
                      const std::vector<std::shared_ptr<T>>& shown, const std::shared_ptr<T>& item,
                      const std::function<int(const T*)>& rowOf, const RowTest& isItemRow);

    bool clearForNewProject = true;
    /// Between the start and the end of a clearing of the registries: every removal it notices
    /// waits for one update at its end.
    bool clearingRegistries = false;
    KaManagerDialog* editDlg = nullptr;
    wxPanel* headPanel = nullptr;
    KaButton* headButton = nullptr;
    /// The head toggle that expands or collapses every row, when the manager has one.
    KaButton* expandAllButton = nullptr;
    KaExtendedLabel* headLabel = nullptr;
    KaMenuPopup* menuPopup = nullptr;
    PaintedToolBar* toolBar = nullptr;
    KaCanvasPanel* canvasPanel = nullptr;
    KaCanvas* canvas = nullptr;
    PaintedSizer* sizer = nullptr;
    Styles* entityStyles = nullptr;
    Styles* toolBarButtonSizerStyles = nullptr;
    Styles* toolBarBackgroundStyles = nullptr;
    Styles* toolBarButtonStyles = nullptr;
    DropSourceId dropSourceId;
    wxString linesPrefId;
    wxString headHotkeyToolTip;
    wxString headHotkey;
    int maxLines = 1;
    int alignment = 0;
    int dlgAlignment = wxALIGN_RIGHT;
    /// Connections to the canvases, hubs and registries of the subclasses as well.
    ScopedConnections connections;
    ObserverRegistrations registrations;

private:
    struct HeadButtonOpacity {
        KaButton* button = nullptr;
        std::array<int, 5> opacities{};
    };

    void createHead();
    void createCanvasPanel();
    void createToolBars() { useCreateToolBars(); }
    void layoutComponents();
    void initHeadHoverButtons() { setHeadButtonsVisible(false); }
    void bindHeadHover(wxWindow* window);
    void onHeadEnter(wxMouseEvent& event);
    void onHeadLeave(wxMouseEvent& event);

    bool headButtonsVisible = true;
    std::vector<HeadButtonOpacity> hoverHeadButtons;
    bool hotkeyObserved = false;
    /// The first row index of each business id, and the sizer and items revision it holds for.
    mutable std::unordered_map<int, int> rowIndexById;
    mutable const PaintedSizer* rowIndexSizer = nullptr;
    mutable std::uint64_t rowIndexRevision = 0;
    /// Open command contexts (start events not yet matched by an end).
    int contextDepth = 0;
    bool rebuildPending = false;
    int rebuildCount = 0;
};

template <class T>
bool Manager::listContains(const std::vector<std::weak_ptr<T>>& list, const T* item) {
    return item && std::any_of(list.begin(), list.end(), [item](const std::weak_ptr<T>& entry) {
               return entry.lock().get() == item;
           });
}

template <class T>
bool Manager::selectInList(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item,
                           bool select) {
    if (!item)
        return false;
    bool changed = false;
    const bool present = listContains(list, item.get());
    if (select && !present) {
        list.push_back(item);
        changed = true;
    } else if (!select && present) {
        changed = eraseFromList(list, item.get());
    }
    if (Manager::updateSelectInLayout(item->getId(), select))
        refreshCanvas();
    return changed;
}

template <class T> bool Manager::eraseFromList(std::vector<std::weak_ptr<T>>& list, const T* item) {
    const bool found = listContains(list, item);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [item](const std::weak_ptr<T>& entry) {
                                  const auto alive = entry.lock();
                                  return !alive || alive.get() == item;
                              }),
               list.end());
    return found;
}

template <class T>
bool Manager::expandInList(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item,
                           bool expanded) {
    if (!item || expanded == listContains(list, item.get()))
        return false;
    if (expanded)
        list.push_back(item);
    else
        eraseFromList(list, item.get());
    return true;
}

template <class T> bool Manager::deselectAllInList(std::vector<std::weak_ptr<T>>& list) {
    if (list.empty())
        return false;
    list.clear();
    if (Manager::updateSelectInLayout(false))
        refreshCanvas();
    return true;
}

template <class T> bool Manager::markSelectedInLayout(const std::vector<std::weak_ptr<T>>& list) {
    bool changed = Manager::updateSelectInLayout(false);
    for (const std::weak_ptr<T>& entry : list)
        if (auto item = entry.lock())
            changed |= Manager::updateSelectInLayout(item->getId(), true);
    return changed;
}

template <class T>
bool Manager::moveItemRows(const std::vector<std::shared_ptr<T>>& all,
                           const std::vector<std::shared_ptr<T>>& shown,
                           const std::shared_ptr<T>& item,
                           const std::function<int(const T*)>& rowOf, const RowTest& isItemRow) {
    const auto at = std::find(all.begin(), all.end(), item);
    bool follows = at != all.end() && all.size() == shown.size() &&
                   std::count(shown.begin(), shown.end(), item) == 1;
    // Both lists without the item must be the same.
    for (std::size_t i = 0, j = 0; follows;) {
        while (i < all.size() && all[i] == item)
            ++i;
        while (j < shown.size() && shown[j] == item)
            ++j;
        if (i == all.size() || j == shown.size()) {
            follows = i == all.size() && j == shown.size();
            break;
        }
        follows = all[i++] == shown[j++];
    }
    const int from = follows ? rowOf(item.get()) : -1;
    if (from < 0)
        return false;
    const auto first = static_cast<std::size_t>(from);
    const std::size_t count = itemRowSpan(first, isItemRow);
    int dest = static_cast<int>(rowCount());
    if (std::next(at) != all.end())
        dest = rowOf(std::next(at)->get());
    if (dest < 0)
        return false;
    const auto to = static_cast<std::size_t>(dest);
    if (to >= first && to <= first + count)
        return true;
    disableToolBars();
    if (!movePaintedRows(first, count, to))
        return false;
    relayoutChangedRows();
    return true;
}

template <class T>
std::optional<std::pair<std::size_t, std::size_t>>
Manager::placeNewItem(const std::vector<std::shared_ptr<T>>& all,
                      const std::vector<std::shared_ptr<T>>& shown, const std::shared_ptr<T>& item,
                      const std::function<int(const T*)>& rowOf) const {
    const auto at = std::find(all.begin(), all.end(), item);
    bool follows = at != all.end() && all.size() == shown.size() + 1 && rowOf(item.get()) < 0;
    for (std::size_t i = 0, j = 0; follows && i < all.size(); ++i) {
        if (all[i] == item)
            continue;
        follows = shown[j++] == all[i];
    }
    if (!follows)
        return std::nullopt;
    const auto position = static_cast<std::size_t>(at - all.begin());
    int index = static_cast<int>(rowCount());
    if (position + 1 < all.size())
        index = rowOf(all[position + 1].get());
    if (index < 0)
        return std::nullopt;
    return std::make_pair(position, static_cast<std::size_t>(index));
}
