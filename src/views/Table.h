#pragma once

#include "analysis/TableFilter.h"
#include "analysis/TableModel.h"
#include "commands/CommandEvent.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "gui/GuiSizes.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBar.h"
#include "gui/scaling/BaseSize.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"
#include "views/TableAction.h"

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class DropDownCtrl;
class DropTarget;
class KaButton;
class KaCanvas;
class KaExtendedLabel;
class KaVerticalLabel;
class NoKeyPanel;
class PaintedSizer;
class Styles;
class TableCell;
class TableData;
class VisibilitySwitcher;
class wxBoxSizer;
class wxCommandEvent;
class wxSizer;
class wxSizerItem;
struct AIDialogActionData;
class AIDialog;
class DocumentChangeEvent;
struct DropTargetActionSlotData;
struct FeatureActionSlotData;
struct KaCanvasActionSlotData;
class KaCanvasActionObserveable;

/// The analysis table: one calculation of the code table as a grid of painted cells spread
/// over six canvases (header row, header column, cells, aggregation row and column, grand
/// total) that are kept aligned, scrolled in lockstep and hover-highlighted together, with the
/// calculation and aggregation drop-downs and the reset button above them and a hint with an
/// "all items" button for each empty axis. The table is the filter of its own axes.
///
/// Made in five steps by its host: the constructor, setting the window name, then
/// `createComponents`, `layoutComponents`, `connectComponents` and `initComponents`. The
/// calculation objects belong to the table's model; every connection and registry
/// registration is owned and ends with the table, so no notification reaches a destroyed
/// table. GUI thread only.
class Table : public wxPanel,
              public DocumentRegistryObserver,
              public TableFilter,
              public PPISupport,
              public Scrollable,
              public TableActionObserveable,
              public CodeRegistryObserver,
              public CommandObserver,
              public GroupRegistryObserver {
public:
    using Type = TableType;

    static constexpr int AGGREGATION_DROPDOWN_ID = 104;
    static constexpr int ALL_CODES_BUTTON_ID = 115;
    static constexpr int ALL_TEXTS_BUTTON_ID = 116;
    static constexpr int CALCULATION_DROPDOWN_ID = 126;
    static constexpr int HSCROLLBAR_ID = 128;
    static constexpr int VSCROLLBAR_ID = 129;
    static constexpr int RESET_BUTTON_ID = 211;
    /// The drag sources of the header row and of the header column.
    static constexpr int HEADER_ROW_DROP_SOURCE = 5;
    static constexpr int HEADER_COL_DROP_SOURCE = 6;

    Table(wxWindow* parent, const Type& type);
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Scrollable: the range is that of the header canvases.
    wxSize getScrollViewSize() override;
    wxSize getScrollSize() override;
    /// Sets the vertical bar; the canvases follow through its event.
    void scroll(int position) override;

    void createComponents() override;
    /// Builds the window layout once, after createComponents and before connectComponents.
    void layoutComponents();
    void connectComponents() override;
    void initComponents() override;

    /// The rebuild: visibilities, the calculation, the design of the six canvases and the
    /// scroll position chosen from the change records of the last filter change.
    void applyFilter() override;
    /// Re-lays out the canvases after a change of scale or element style, keeping the anchors
    /// of the header canvases in place.
    void updateSizes() override;
    /// Announces ACTIVATE or DEACTIVATE only on a change, but always passes the flag to the
    /// shown calculation object; activation then brings the table and the object up to date.
    void setActive(bool active) override;
    /// Holds updates back while command contexts (other than -1) are open; the end of the
    /// outermost one resumes them.
    void onCommandEvent(CommandEvent* event) override;
    bool Show(bool show = true) override;

    // Deletions announced by the registries join the pending removals, applied by `update`.
    void beforeDeleteCode(Code* code) override;
    void beforeDeleteGroup(Group* group) override;
    void beforeDeleteDocument(Document* document) override;
    // Renames and recolourings repaint the headers that show the item; `update` runs always.
    void afterUpdateCode(Code* code, Code::Property property) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;

    void createI18NLabelKeys();
    /// Makes the eight shared styles; returns the last one made.
    Styles* defineStyles();
    /// Appends a white, focus-refusing panel of a scalable size to the sizer.
    NoKeyPanel* addScalableWhitePanel(wxBoxSizer* sizer, const BaseSize<wxSize>& size);
    /// The calculation object shown; null when the table holds none for it.
    TableData* getTableData() const { return model.getTableData(); }
    TableData* getTableData(Calculation calculation) const {
        return model.getTableData(calculation);
    }
    const TableModel& getModel() const { return model; }
    Type getType() const { return type; }
    Calculation getCalculation() const { return model.getCalculation(); }

    /// Computes the shown calculation's cells from the held filter data.
    void calculateCells();

    // Completing filter data from the active project.
    /// Sets all texts (and, with the flag, all groups; else none) of the active project; AI
    /// dialogs and codes stay.
    void enrichWithTexts(TableFilterData& filter, bool withGroups) const;
    /// Sets all AI dialogs of the active project.
    void enrichWithDialogs(TableFilterData& filter) const;
    /// Fills a filter without left items with all texts and AI dialogs.
    void enrichLeftItems(TableFilterData& filter) const;

    /// Switches to the calculation selected in the drop-down; nothing without a selection, for
    /// an option of another kind or for the calculation already shown.
    void switchCalculation();
    /// Shows the calculation: a calculation computed since the last rebuild is only brought
    /// up to date, another one is computed; the painted cells stay and read the new providers.
    void switchCalculation(Calculation calculation);
    /// Applies the aggregation selected in the drop-down to every calculation object and
    /// recomputes the shown one; nothing when the value is already in force.
    void updateAggregation();
    /// Diagnostics: rebuilds run since construction.
    int getRebuildCount() const { return rebuildCount; }

    /// The cell a pin of the value cell at (row, column) of the shown calculation stands for:
    /// the calculation, the row item and the column code, scoped by a copy of the held filter
    /// with the subcode flag of the aggregation setting, memo comparison on and only the
    /// column's code (an intersection cell: the column's code in the row place, the row's code
    /// in the column place, over all texts and AI dialogs when the filter names no left items).
    /// None when an item is missing, not registered any more or of another kind.
    std::optional<TableCell> cellAt(int row, int column) const;

    // Design and layout.
    void layoutDesign();
    void layoutCanvas();
    void clearCanvas();
    /// Shows hints or axis canvases, aggregation labels and the reset button from the filter
    /// content; lays out only when something changed.
    void updateVisibilities();

    // Scrolling.
    void hscroll(const int& position);
    void scroll(const wxPoint& point);
    wxPoint getScrollPos() const;
    void updateScrollPosition();

    // Hover synchronisation between the cell canvas and the aggregation canvases.
    void syncHovers(const KaCanvasActionObserveable* source);
    void syncHovers();
    void refreshValueAndAggCanvas();

    // Reordering without a rebuild. Each returns whether something moved; false can follow
    // partial moves, after which the caller rebuilds.
    bool moveSizerRange(PaintedSizer* sizer, std::uint64_t from, std::uint64_t count,
                        std::uint64_t to);
    bool moveLeftItemVisualItems(std::uint64_t from, std::uint64_t to);
    bool moveCodeVisualItems(std::uint64_t from, std::uint64_t to);
    void reLayoutVisualOrderChange(bool rowsMoved, bool colsMoved);
    /// Moves the entry at `from` of the held codes (without subcodes) or left items to the
    /// insertion index `to`, counted in the order before the move, stores the new order in the
    /// held filter without a filter notification and moves the painted items (a rebuild when
    /// they cannot move); the scroll position stays. Returns whether the order changed. The
    /// other calculations and the next full computation of the shown one follow the new order.
    bool reorderItems(bool codes, std::uint64_t from, std::uint64_t to);
    /// Reorders after a drop on a header canvas: the dragged item moves before or after the
    /// row or column it was dropped beside, within its axis (codes with codes, texts, groups
    /// and AI dialogs among each other). Returns whether the order changed; drag data of
    /// another kind, a dead item, a drop without neighbour or a mix of axes change nothing, and
    /// so does a place found before the headers were rebuilt (an item deleted during the drag).
    bool handleDropData(const DropTarget* target);
    DropTarget* getHeaderRowDropTarget() const { return headerRowDropTarget; }
    DropTarget* getHeaderColDropTarget() const { return headerColDropTarget; }

    /// Marks a canvas for the next refresh of marked canvases.
    void markForUpdate(KaCanvas* canvas);
    const std::set<KaCanvas*>& getCanvasesToRefresh() const { return canvasesToRefresh; }
    /// Repaints the canvases marked for refresh and takes the items announced for deletion
    /// out of the filter (one rebuild), unless updates wait (inactive table or a command
    /// context running).
    void update();

    // Windows, for the host and for tests.
    KaCanvas* getHeaderRowCanvas() const { return headerRowCanvas; }
    KaCanvas* getHeaderColCanvas() const { return headerColCanvas; }
    KaCanvas* getCellCanvas() const { return cellCanvas; }
    KaCanvas* getAggregationRowCanvas() const { return aggregationRowCanvas; }
    KaCanvas* getAggregationColCanvas() const { return aggregationColCanvas; }
    KaCanvas* getGlobalAggregationCanvas() const { return globalAggregationCanvas; }
    ScrollBar* getHScrollBar() const { return hScrollBar; }
    ScrollBar* getVScrollBar() const { return vScrollBar; }
    DropDownCtrl* getCalculationDropDown() const { return calculationDropDown; }
    DropDownCtrl* getAggregationDropDown() const { return aggregationDropDown; }
    KaButton* getResetButton() const { return resetButton; }
    KaButton* getAllCodesButton() const { return allCodesButton; }
    KaButton* getAllTextsButton() const { return allTextsButton; }
    KaExtendedLabel* getCodesHintLabel() const { return codesHintLabel; }
    KaExtendedLabel* getTextsHintLabel() const { return textsHintLabel; }
    wxPanel* getTextsHintPanel() const { return textsHintPanel; }
    wxPanel* getOptionsPanel() const { return optionsPanel; }
    KaVerticalLabel* getAggregationColLabel() const { return aggregationColLabel; }
    KaExtendedLabel* getAggregationRowLabel() const { return aggregationRowLabel; }
    wxPanel* getAggregationColLabelPanel() const { return aggregationColLabelPanel; }
    wxPanel* getAggregationRowLabelPanel() const { return aggregationRowLabelPanel; }
    const std::map<Calculation, BaseSize<wxString>>& getAggregationRowLabels() const {
        return aggregationRowLabels;
    }
    const std::map<Calculation, BaseSize<wxString>>& getAggregationColLabels() const {
        return aggregationColLabels;
    }

    /// Diagnostics: the sizer layouts run by updateVisibilities, and the repaints of the cell
    /// and aggregation canvases, since construction.
    int getVisibilityLayoutCount() const { return visibilityLayoutCount; }
    int getValueAndAggRefreshCount() const { return valueAndAggRefreshCount; }

protected:
    /// The buttons and drop-downs by id; events of other ids travel on.
    void onButton(wxCommandEvent& event);
    void onHScrollEvent(wxCommandEvent& event);
    void onVScrollEvent(wxCommandEvent& event);
    SlotResult onMouseMoved(KaCanvasActionSlotData data);
    SlotResult onCanvasLeft(KaCanvasActionSlotData data);
    SlotResult onFeature(FeatureActionSlotData data);
    /// A click on a value cell hands its cell to the pin request and then raises
    /// CLICKED_ON_CELL; totals, highlights and cells without a cell pin nothing, and so does
    /// every click while no pin request is installed.
    SlotResult onCell(KaCanvasActionSlotData data);
    /// A click on the close icon of a header row or column takes its item out of the filter
    /// (a rebuild that keeps the scroll position); other clicks and dead items do nothing.
    SlotResult onFilterItem(KaCanvasActionSlotData data);
    /// The shown calculation changed its values: the whole table is repainted.
    void onDataChange();
    /// A dialog of the active project joins the pending removals.
    SlotResult beforeAIDialogDelete(AIDialogActionData data);
    /// A changed dialog of the active project repaints the row headers.
    SlotResult afterAIDialogModified(AIDialogActionData data);
    SlotResult onInternalDropFinishedOnRowCanvas(DropTargetActionSlotData data);
    SlotResult onInternalDropFinishedOnColCanvas(DropTargetActionSlotData data);
    /// A drag over a header canvas is about to look for its place: the place found belongs to
    /// the scene now shown.
    SlotResult onDropPlaceSought(DropTargetActionSlotData data);

private:
    KaCanvas* createCanvas(const wxString& suffix);
    DropTarget* createHeaderCanvasDropTarget(KaCanvas* canvas, int dropSourceId);
    void buildRowHeaders(const TableData& data);
    void buildColHeaders(const TableData& data);
    void buildCells(int rows, int cols);
    /// The design of the six canvases for the held filter (none for an empty one).
    void redesign();
    /// Widens or narrows the aggregation column (its label, the row totals, the grand total and
    /// the white panels below them) to the widest total now shown, never below one cell's
    /// width, so that every total is drawn whole; lays out only when the width changes.
    void fitAggregationColumn();
    /// Widens or narrows the value columns (the code headers, the value cells, their highlights
    /// and the column totals, which share one width) to the widest value or column total now
    /// shown, never below one cell's width, so that every one is drawn whole; lays out only when
    /// the width changes.
    void fitValueColumns();
    /// Both of the above, after anything that may have changed a shown label.
    void fitColumnsToLabels();
    /// After a full computation: a new design in place of a stale one, scroll position kept.
    void layoutDesignIfStale();
    /// The text of the row hint for the current state of feature 4.
    static wxString textsHintText();

    bool aggregationByCodes = false;
    Type type;
    /// The calculation objects, the shown calculation, what was computed since the last
    /// rebuild and the providers of the painted cells.
    TableModel model;
    std::map<Calculation, BaseSize<wxString>> aggregationRowLabels;
    std::map<Calculation, BaseSize<wxString>> aggregationColLabels;

    KaExtendedLabel* codesHintLabel = nullptr;
    wxSizer* codesHintSizer = nullptr;
    KaButton* allCodesButton = nullptr;
    int codesHintId = 0;
    int codesShownId = 0;
    std::unique_ptr<VisibilitySwitcher> colAxisSwitcher;
    KaExtendedLabel* textsHintLabel = nullptr;
    wxPanel* textsHintPanel = nullptr;
    KaButton* allTextsButton = nullptr;
    int textsHintId = 0;
    int textsShownId = 0;
    std::unique_ptr<VisibilitySwitcher> rowAxisSwitcher;
    wxPanel* optionsPanel = nullptr;
    wxPanel* resetPanel = nullptr;
    KaVerticalLabel* aggregationColLabel = nullptr;
    wxPanel* aggregationColLabelPanel = nullptr;
    KaExtendedLabel* aggregationRowLabel = nullptr;
    wxPanel* aggregationRowLabelPanel = nullptr;
    KaCanvas* headerRowCanvas = nullptr;
    KaCanvas* headerColCanvas = nullptr;
    KaCanvas* cellCanvas = nullptr;
    KaCanvas* aggregationRowCanvas = nullptr;
    KaCanvas* aggregationColCanvas = nullptr;
    KaCanvas* globalAggregationCanvas = nullptr;
    ScrollBar* hScrollBar = nullptr;
    ScrollBar* vScrollBar = nullptr;
    DropDownCtrl* calculationDropDown = nullptr;
    DropDownCtrl* aggregationDropDown = nullptr;
    KaButton* resetButton = nullptr;
    DropTarget* headerRowDropTarget = nullptr;
    DropTarget* headerColDropTarget = nullptr;
    std::set<KaCanvas*> canvasesToRefresh;
    std::set<std::weak_ptr<Code>, std::owner_less<std::weak_ptr<Code>>> codesToRemove;
    std::set<std::weak_ptr<Text>, std::owner_less<std::weak_ptr<Text>>> textsToRemove;
    std::set<std::weak_ptr<Group>, std::owner_less<std::weak_ptr<Group>>> groupsToRemove;
    std::set<std::weak_ptr<AIDialog>, std::owner_less<std::weak_ptr<AIDialog>>> dialogsToRemove;
    /// Open command contexts (other than -1): updates wait until the outermost one ends.
    int commandContextDepth = 0;
    /// Counts the scenes replaced (each clearing of the canvases), and the scene on which each
    /// header canvas's drop target last looked for a place: a place found on an earlier scene
    /// refers to headers that are gone, and its drop moves nothing.
    int sceneGeneration = 0;
    int rowDropPlaceScene = -1;
    int colDropPlaceScene = -1;
    /// Set by a reorder without a rebuild: the painted cells keep the numbers of the order of
    /// the last design, so the next full computation is followed by a new design.
    bool designStale = false;
    /// Where a move since the last re-layout changed the cell canvas (scene coordinates): none
    /// for no move, an empty area when it is not known (a second move before the re-layout).
    struct MovedBand {
        wxRect area;
        std::size_t first = 0;
        std::size_t last = 0;
    };
    std::optional<MovedBand> movedColumns;
    std::optional<MovedBand> movedRows;

    Styles* aggregationHighlightStyles = nullptr;
    Styles* cellStyles = nullptr;
    // The totals of the aggregation column and their highlights: as wide as the column.
    Styles* aggregationColStyles = nullptr;
    Styles* aggregationColHighlightStyles = nullptr;
    /// The width of the aggregation column and the windows that take it, each with its height.
    BaseSize<int> aggregationColWidth = ITEM_HEIGHT_BASE;
    std::vector<std::pair<wxWindow*, BaseSize<int>>> aggregationColWindows;
    /// The width every value column takes, from its header down to its total.
    BaseSize<int> valueColWidth = ITEM_HEIGHT_BASE;
    Styles* rowHighlightStyles = nullptr;
    Styles* colHighlightStyles = nullptr;
    Styles* rowEntityStyles = nullptr;
    Styles* rowGroupStyles = nullptr;
    Styles* colEntityStyles = nullptr;
    Styles* axisSizerStyles = nullptr;

    int visibilityLayoutCount = 0;
    int rebuildCount = 0;
    int valueAndAggRefreshCount = 0;

    ScopedConnections connections;
    ObserverRegistrations registrations;
};
