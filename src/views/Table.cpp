/*
 * Shows values calculated for codes against texts, groups and AI dialogs, or for codes against
 * codes, and lets the user change the filter and the calculation behind them. createComponents has
 * to run before connectComponents and initComponents, which use its windows. applyFilter
 * recalculates the model and redesigns the canvases, while a switch of calculation or aggregation
 * recalculates and lays out anew only where the design is stale. Deletions and renames reported by
 * the registries are collected first, and update() works them off once the table is active and no
 * command context is open. A click on a value becomes a TableCell for the pin board, and a click
 * on a heading's close mark takes the item out of the filter.
 */
#include "views/Table.h"

#include "analysis/Pinable.h"
#include "analysis/TableCell.h"
#include "analysis/TableData.h"
#include "commands/CommandRegistry.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaVerticalLabel.h"
#include "controls/Validators.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/CodeRegistry.h"
#include "data/DataItem.h"
#include "data/DocRange.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "dnd/EntityDropSourceFactory.h"
#include "dnd/InternalDropDataValidator.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedEntity.h"
#include "gui/DropDownOption.h"
#include "gui/ElementStyleAwareness.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/StyleSets.h"
#include "gui/VisibilitySwitcher.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedCell.h"
#include "prefs/FeatureController.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"

#include <wx/sizer.h>

Table::Table(wxWindow* parent, const Type& type)
    : wxPanel(parent, wxID_ANY), PPISupport(wxWeakRef<wxWindow>(this)), type(type),
      model(type, false) {
    codesHintId = VisibilitySwitcher::createId();
    codesShownId = VisibilitySwitcher::createId();
    textsHintId = VisibilitySwitcher::createId();
    textsShownId = VisibilitySwitcher::createId();
    // The label maps are filled here because initComponents and switchCalculation read them with
    // at(), which throws for a missing calculation.
    createI18NLabelKeys();
    // One owned connection per calculation object, made by the model: a later switch of the
    // calculation connects nothing again.
    model.setDataChangeListener([this] { onDataChange(); });
}

Table::~Table() {
    // Nothing may reach the table any more, and the windows whose painted elements use the
    // table's styles go before the styles do.
    registrations.clear();
    connections.clear();
    // The listener captures this, so it is taken off before the table's parts go.
    model.setDataChangeListener(nullptr);
    // The base class would destroy the children only after the members of this class are gone,
    // which is too late for windows that use those members.
    DestroyChildren();
}

// Resolves the aggregation labels of the five calculations once, so that a later switch just picks
// a finished label. A calculation added to the enumeration needs an entry in this list as well.
void Table::createI18NLabelKeys() {
    for (Calculation calculation :
         {Calculation::FREQUENCY_ABSOLUTE, Calculation::PERCENTAGES_PER_TEXT,
          Calculation::PERCENTAGES_PER_CODE, Calculation::OCCURRENCE_PER_TEXT,
          Calculation::INTERSECTIONS}) {
        const TableCalculationTexts& texts = TableModel::calculationTexts(calculation);
        aggregationRowLabels[calculation] = BaseSize<wxString>(uiText(texts.aggregationRowKey));
        BaseSize<wxString> col(uiText(texts.aggregationColKey));
        // An empty short key leaves the column label without a narrower variant. The key must
        // point to a string, since its first character is read.
        if (*texts.aggregationColShortKey)
            col.xsmall(uiText(texts.aggregationColShortKey));
        aggregationColLabels[calculation] = col;
    }
}

// The wording depends on whether reading AI dialogs is enabled at the time of the call, so
// onFeature can call this again to get the text that fits the new state.
wxString Table::textsHintText() {
    return uiText(FeatureController::getInstance()->isFeatureEnabled(FeatureId::AI_DIALOG_READ)
                      ? "FILTER_TEXTS_AND_GROUPS_OR_WITH_AI"
                      : "FILTER_TEXTS_AND_GROUPS_OR");
}

KaCanvas* Table::createCanvas(const wxString& suffix) {
    return new KaCanvas(this, wxID_ANY, 0, GetName() + suffix, true);
}

// Makes a header canvas both source and target of drags. The same id is given to the source and to
// the allowed sources of the target, which is how an item dragged from a header is accepted back
// on that header; the two headers use different ids.
DropTarget* Table::createHeaderCanvasDropTarget(KaCanvas* canvas, int dropSourceId) {
    canvas->setDropSourceFactory(std::make_unique<EntityDropSourceFactory>(dropSourceId));
    auto target = std::make_unique<DropTarget>(canvas);
    target->addAllowedDropSource(dropSourceId);
    target->addInternalValidator(
        std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
    target->setDropIndicator(std::make_unique<LineDropIndicator>(canvas));
    // The plain pointer is taken before release() empties the unique_ptr. The canvas owns the
    // target from SetDropTarget on, so the returned pointer is valid only as long as the canvas
    // keeps that target.
    DropTarget* held = target.get();
    canvas->SetDropTarget(target.release());
    canvas->setAcceptFocus(true);
    return held;
}

void Table::createComponents() {
    SetBackgroundColour(EDITOR_FILTER_BG);
    optionsPanel = new wxPanel(this);
    resetPanel = new wxPanel(optionsPanel);
    resetPanel->SetBackgroundColour(GetBackgroundColour());

    codesHintLabel = new KaExtendedLabel(this, uiText("FILTER_CODES_OR"));
    allCodesButton = KaButton::createLabelButton(this, ALL_CODES_BUTTON_ID,
                                                 uiText("FILTER_ALL_CODES"), Theme::LIGHT_BUTTON);

    textsHintPanel = new wxPanel(this);
    textsHintPanel->SetBackgroundColour(GetBackgroundColour());
    textsHintLabel = new KaExtendedLabel(textsHintPanel, textsHintText());
    textsHintLabel->setMultiline(true);
    textsHintLabel->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    allTextsButton = KaButton::createLabelButton(textsHintPanel, ALL_TEXTS_BUTTON_ID,
                                                 uiText("FILTER_ALL_TEXTS"), Theme::LIGHT_BUTTON);

    DropDownCtrl::Options calculations;
    for (Calculation calculation : TableModel::offeredCalculations(type)) {
        const TableCalculationTexts& texts = TableModel::calculationTexts(calculation);
        calculations.push_back(std::make_unique<TypedDropDownOption<Calculation>>(
            uiText(texts.optionKey), uiText(texts.detailsKey), calculation));
    }
    // The options live on the heap, so this pointer stays valid when the vector is moved into the
    // drop-down below. front() needs at least one calculation offered for the type.
    DropDownOption* firstCalculation = calculations.front().get();
    calculationDropDown =
        new DropDownCtrl(optionsPanel, CALCULATION_DROPDOWN_ID, std::move(calculations),
                         firstCalculation, ITEM_HEIGHT_BASE);
    calculationDropDown->createComponents();
    calculationDropDown->connectComponents();
    calculationDropDown->initComponents();
    calculationDropDown->setFont(FontName::ENTITY);

    DropDownCtrl::Options aggregations;
    aggregations.push_back(std::make_unique<TypedDropDownOption<bool>>(
        uiText("CALCULATION_AGGREGATION_OFF"), uiText("CALCULATION_AGGREGATION_OFF_DETAILS"),
        false));
    aggregations.push_back(std::make_unique<TypedDropDownOption<bool>>(
        uiText("CALCULATION_AGGREGATION_ON"), uiText("CALCULATION_AGGREGATION_ON_DETAILS"), true));
    // The index follows the order of the two push_back calls: off is element 0, on is element 1.
    // The pointer is fetched before the vector is moved away.
    DropDownOption* selectedAggregation = aggregations[aggregationByCodes ? 1 : 0].get();
    aggregationDropDown =
        new DropDownCtrl(optionsPanel, AGGREGATION_DROPDOWN_ID, std::move(aggregations),
                         selectedAggregation, ITEM_HEIGHT_BASE);
    aggregationDropDown->createComponents();
    aggregationDropDown->connectComponents();
    aggregationDropDown->initComponents();

    resetButton = KaButton::createLabelButton(resetPanel, RESET_BUTTON_ID, uiText("RESET_FILTER"),
                                              Theme::LIGHT_BUTTON);

    aggregationColLabelPanel = new wxPanel(this);
    aggregationColLabelPanel->SetBackgroundColour(GetBackgroundColour());
    // Both aggregation labels start empty; initComponents gives them the text of the model's
    // calculation.
    aggregationColLabel = new KaVerticalLabel(aggregationColLabelPanel, wxString());
    aggregationRowLabelPanel = new wxPanel(this);
    aggregationRowLabelPanel->SetBackgroundColour(GetBackgroundColour());
    aggregationRowLabel = new KaExtendedLabel(aggregationRowLabelPanel, wxString());

    headerRowCanvas = createCanvas(" - Horizontal canvas with vertical entities");
    headerRowDropTarget = createHeaderCanvasDropTarget(headerRowCanvas, HEADER_ROW_DROP_SOURCE);
    headerColCanvas = createCanvas(" - Vertical canvas with horizontal entities");
    headerColDropTarget = createHeaderCanvasDropTarget(headerColCanvas, HEADER_COL_DROP_SOURCE);
    cellCanvas = createCanvas(" - Cell canvas with values");
    aggregationRowCanvas = createCanvas(" - Horizontal aggregation row");
    aggregationColCanvas = createCanvas(" - Vertical aggregation col");
    for (KaCanvas* canvas : {cellCanvas, aggregationRowCanvas, aggregationColCanvas})
        canvas->setSkipRefresh(true);
    globalAggregationCanvas = createCanvas(" - Global aggregation cell");

    hScrollBar = new ScrollBar(this, HSCROLLBAR_ID);
    vScrollBar = new ScrollBar(this, VSCROLLBAR_ID);
    // Each bar scrolls the table along one axis and takes as its reference the header canvas that
    // runs along the same axis: the header row for the horizontal bar, the header column for the
    // vertical one.
    hScrollBar->setScrollObject(this, false);
    hScrollBar->setAutoScrollReference(headerRowCanvas);
    hScrollBar->setUseSynchronousScrollEvents(true);
    vScrollBar->setScrollObject(this, true);
    vScrollBar->setAutoScrollReference(headerColCanvas);
    vScrollBar->setUseSynchronousScrollEvents(true);

    for (KaExtendedLabel* label : {codesHintLabel, textsHintLabel}) {
        label->SetBackgroundColour(EDITOR_FILTER_BG);
        label->setFont(FontName::FILTER_TEXT);
    }
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (wxWindow* window :
         {static_cast<wxWindow*>(optionsPanel), static_cast<wxWindow*>(headerRowCanvas),
          static_cast<wxWindow*>(headerColCanvas)})
        window->SetBackgroundColour(EDITOR_FILTER_BG);
    for (wxWindow* window :
         {static_cast<wxWindow*>(cellCanvas), static_cast<wxWindow*>(aggregationColCanvas),
          static_cast<wxWindow*>(vScrollBar), static_cast<wxWindow*>(aggregationRowCanvas),
          static_cast<wxWindow*>(globalAggregationCanvas), static_cast<wxWindow*>(hScrollBar)})
        window->SetBackgroundColour(*wxWHITE);
}

// Creates the styles that the painted elements share and returns those of the axis sizers. Sizes
// are set as base values through the scaled setters, not as pixels.
Styles* Table::defineStyles() {
    aggregationHighlightStyles = createStyles();
    aggregationHighlightStyles->setScaledHeight(ITEM_HEIGHT_BASE);
    aggregationHighlightStyles->setScaledWidth(ITEM_HEIGHT_BASE);
    aggregationHighlightStyles->setPosition(1).setZIndex(-1);

    cellStyles = createStyles();
    cellStyles->setScaledHeight(ITEM_HEIGHT_BASE);
    cellStyles->setScaledWidth(ITEM_HEIGHT_BASE);

    // The aggregation column has its own width, aggregationColWidth, whereas value cells are
    // squares of ITEM_HEIGHT_BASE. Highlight and cell styles must use the same width, or the
    // highlight would not cover its cell.
    aggregationColHighlightStyles = createStyles();
    aggregationColHighlightStyles->setScaledHeight(ITEM_HEIGHT_BASE);
    aggregationColHighlightStyles->setScaledWidth(aggregationColWidth);
    aggregationColHighlightStyles->setPosition(1).setZIndex(-1);

    aggregationColStyles = createStyles();
    aggregationColStyles->setScaledHeight(ITEM_HEIGHT_BASE);
    aggregationColStyles->setScaledWidth(aggregationColWidth);

    // A row highlight fixes the height and a column highlight the width; each expands in the other
    // direction. With z-indices of -1 and -2 the row highlight lies above the column highlight
    // where they cross.
    rowHighlightStyles = createStyles();
    rowHighlightStyles->setScaledHeight(ITEM_HEIGHT_BASE);
    rowHighlightStyles->setExpand(true).setZIndex(-1).setPosition(1);

    colHighlightStyles = createStyles();
    colHighlightStyles->setScaledWidth(ITEM_HEIGHT_BASE);
    colHighlightStyles->setExpand(true).setZIndex(-2);

    // Applies what row, group and column headings have in common. addStyles takes over the object
    // and hands back a plain pointer, so the more special settings can still be made afterwards.
    const auto entityStyles = [this](std::unique_ptr<Styles> made) {
        Styles* styles = addStyles(std::move(made));
        styles->setExpand(true);
        styles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
        styles->setDragHandleType(StylesDragHandleType::DEFAULT_MOVE);
        return styles;
    };
    rowEntityStyles = entityStyles(std::make_unique<EntityStyles>(Theme::ENTITY_DARK));
    rowGroupStyles = entityStyles(std::make_unique<GroupStyles>(Theme::ENTITY_DARK));
    colEntityStyles = entityStyles(std::make_unique<EntityStyles>(Theme::ENTITY_DARK));
    // Only the column headings are turned, so that long names fit above narrow columns.
    colEntityStyles->setRotate(-90);

    axisSizerStyles = createStyles();
    axisSizerStyles->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    axisSizerStyles->setDropMoveAllowed(true);
    return axisSizerStyles;
}

NoKeyPanel* Table::addScalableWhitePanel(wxBoxSizer* sizer, const BaseSize<wxSize>& size) {
    auto* panel = new NoKeyPanel(this);
    panel->SetBackgroundColour(*wxWHITE);
    addScalablePanel(panel, size);
    // Proportion 0 keeps the panel at its own size along the sizer's direction, while wxEXPAND
    // stretches it across.
    sizer->Add(panel, 0, wxEXPAND);
    return panel;
}

// Wires the finished windows to the handlers and the table to the registries. What is stored in
// registrations and connections ends when the destructor clears them, so a new subscription
// belongs in one of the two.
void Table::connectComponents() {
    hScrollBar->Bind(wxEVT_SCROLLBAR, &Table::onHScrollEvent, this, HSCROLLBAR_ID);
    vScrollBar->Bind(wxEVT_SCROLLBAR, &Table::onVScrollEvent, this, VSCROLLBAR_ID);
    // Command events travel up to parent windows, so this also catches the buttons nested in the
    // options, reset and hint panels. onButton tells the senders apart by id, which lets one
    // handler serve both event types.
    Bind(wxEVT_BUTTON, &Table::onButton, this);
    Bind(wxEVT_TEXT, &Table::onButton, this);
    for (KaCanvas* canvas : {aggregationRowCanvas, aggregationColCanvas, cellCanvas}) {
        connections += canvas->connectKaCanvasAction(KaCanvasAction::MOUSE_MOVED_ON_CANVAS,
                                                     &Table::onMouseMoved, this);
        connections += canvas->connectKaCanvasAction(KaCanvasAction::MOUSE_LEFT_CANVAS,
                                                     &Table::onCanvasLeft, this);
    }
    // Among the canvases that follow the mouse, only the value cells take a click; the aggregation
    // canvases do not.
    connections +=
        cellCanvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &Table::onCell, this);
    for (KaCanvas* canvas : {headerRowCanvas, headerColCanvas})
        connections +=
            canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &Table::onFilterItem, this);
    connections += headerRowDropTarget->connectDropTargetAction(
        DropTargetAction::INTERNAL_DROP_FINISHED, &Table::onInternalDropFinishedOnRowCanvas, this);
    connections += headerColDropTarget->connectDropTargetAction(
        DropTargetAction::INTERNAL_DROP_FINISHED, &Table::onInternalDropFinishedOnColCanvas, this);
    for (DropTarget* target : {headerRowDropTarget, headerColDropTarget})
        connections += target->connectDropTargetAction(DropTargetAction::INTERNAL_DATA_ACCEPTED,
                                                       &Table::onDropPlaceSought, this);
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    registrations += DocumentRegistry::enregisterObserver(this, true);
    registrations += CodeRegistry::enregisterObserver(this, true);
    registrations += GroupRegistry::enregisterObserver(this, true);
    connections += AIDialogRegistry::actions().connect(
        AIDialogAction::BEFORE_DELETE, &Table::beforeAIDialogDelete, this, Subscription(true));
    connections += AIDialogRegistry::actions().connect(
        AIDialogAction::MODIFIED, &Table::afterAIDialogModified, this, Subscription(true));
    FeatureController* features = FeatureController::getInstance();
    // Enabling and disabling lead to the same handler, which asks for the current state instead of
    // relying on the kind of event.
    connections +=
        features->connectFeatureAction(FeatureAction::FEATURE_ENABLED, &Table::onFeature, this);
    connections +=
        features->connectFeatureAction(FeatureAction::FEATURE_DISABLED, &Table::onFeature, this);
}

void Table::initComponents() {
    updateVisibilities();
    aggregationColLabel->setLabel(aggregationColLabels.at(model.getCalculation()));
    aggregationRowLabel->setLabel(aggregationRowLabels.at(model.getCalculation()), true);
    enableElementStyleAutoUpdate(false);
    updatePPI();
}

bool Table::Show(bool show) {
    return wxPanel::Show(show);
}

void Table::calculateCells() {
    model.calculateCells(getData());
}

// Brings the whole table in line with the filter. Values come before the design, which lays out
// what was calculated, and the scroll position is set last, when the new extents are known.
void Table::applyFilter() {
    ++rebuildCount;
    // The guard thaws the window on every way out, an exception included. Being declared early it
    // is destroyed late, so scroll() below still runs frozen and the steps between are not painted
    // one by one.
    Freeze();
    struct Thaw {
        wxWindow* window;
        ~Thaw() { window->Thaw(); }
    } thaw{this};
    // Read before redesign(), which can change the extents that the old position referred to.
    const wxPoint remembered = getScrollPos();
    updateVisibilities();
    calculateCells();
    redesign();
    // The spans are references read after redesign(), so they describe the new layout. The last
    // position on an axis is start plus extent minus one: a span starting at 0 with a width of 300
    // ends at 299.
    const wxRect& colSpan = headerRowCanvas->getSpanningRect();
    const wxRect& rowSpan = headerColCanvas->getSpanningRect();
    const TableScrollPosition chosen = TableModel::chooseScrollPosition(
        type, getCodesChange(), getLeftItemsChange(), {remembered.x, remembered.y},
        colSpan.x + colSpan.width - 1, rowSpan.y + rowSpan.height - 1);
    scroll(wxPoint(chosen.x, chosen.y));
}

// Passes the state on to the current data object. On activation the table also catches up on what
// it put off while hidden.
void Table::setActive(bool active) {
    TableFilter::setActive(active);
    TableData* data = getTableData();
    if (data)
        data->setActive(active);
    if (!active)
        return;
    // Pending removals and repaints go first, then the values are brought up to date; the other
    // way round they would be updated for items about to leave the filter.
    update();
    if (data)
        data->update();
}

// Puts the project's texts into the filter, and its groups too if asked. Groups already there are
// dropped in either case, even when no project is active; the texts then stay as they were.
void Table::enrichWithTexts(TableFilterData& filter, bool withGroups) const {
    filter.clearGroups();
    const auto project = Project::getActiveProject();
    if (!project)
        return;
    filter.setTexts(DocumentRegistry::getAllTexts(project));
    if (withGroups)
        filter.setGroups(GroupRegistry::getAllGroups(project));
}

// Replaces the filter's AI dialogs by those of the active project. Without a project the filter
// ends up with none.
void Table::enrichWithDialogs(TableFilterData& filter) const {
    filter.clearAIDialogs();
    if (const auto project = Project::getActiveProject())
        filter.setAIDialogs(AIDialogRegistry::registeredItems(project));
}

// A filter without texts, groups and dialogs is filled with the project's texts and dialogs; one
// single item of any of the three kinds is enough to leave it as it is. Groups are not added.
void Table::enrichLeftItems(TableFilterData& filter) const {
    if (!filter.textsEmpty() || !filter.groupsEmpty() || !filter.aidialogsEmpty())
        return;
    enrichWithTexts(filter, false);
    enrichWithDialogs(filter);
}

void Table::onButton(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == AGGREGATION_DROPDOWN_ID) {
        updateAggregation();
        return;
    }
    if (id == CALCULATION_DROPDOWN_ID) {
        switchCalculation();
        return;
    }
    // Events of other controls are skipped, so that handlers further up still get them.
    if (id != ALL_CODES_BUTTON_ID && id != ALL_TEXTS_BUTTON_ID && id != RESET_BUTTON_ID) {
        event.Skip();
        return;
    }
    // The buttons change a copy of the filter, and setFilterData hands it over as a whole. "All
    // codes" leaves the left items alone, "all texts" leaves codes and dialogs alone, and reset
    // empties everything.
    TableFilterData filter = getData();
    if (id == ALL_CODES_BUTTON_ID) {
        filter.clearCodes();
        if (const auto project = Project::getActiveProject())
            filter.setCodes(project->getCodes());
    } else if (id == ALL_TEXTS_BUTTON_ID) {
        enrichWithTexts(filter, true);
    } else {
        filter.clear();
    }
    setFilterData(filter);
    updateVisibilities();
}

// Reads the choice from the drop-down. Picking the current calculation again does nothing, which
// spares a needless repaint.
void Table::switchCalculation() {
    const auto* option = dynamic_cast<const TypedDropDownOption<Calculation>*>(
        calculationDropDown->getSelectedOption());
    if (!option || option->getValue() == model.getCalculation())
        return;
    switchCalculation(option->getValue());
}

// Makes another calculation current. One without a data object is ignored, so the table stays as
// it was. The drop-down is not changed here; a caller that does not come from it has to do that
// itself.
void Table::switchCalculation(Calculation calculation) {
    if (!model.getTableData(calculation))
        return;
    // The old object is switched off before the model changes, because getTableData() is asked for
    // the current one and would no longer return it afterwards.
    if (TableData* current = getTableData())
        current->setActive(false);
    model.setCalculation(calculation);
    aggregationColLabel->setLabel(aggregationColLabels.at(calculation));
    aggregationRowLabel->setLabel(aggregationRowLabels.at(calculation), true);
    // The cells read the providers through their addresses, and the model holds one CHANGED
    // connection per object: nothing is connected or rebuilt here.
    TableData* data = getTableData();
    data->setActive(true);
    // A calculation already done is merely updated. One chosen for the first time is calculated
    // with the current filter, then marked, so that going back and forth between two calculations
    // fills each of them once.
    if (model.getCalculatedCalculations().count(calculation)) {
        data->update();
    } else {
        data->calculateCells(getData());
        model.markCalculated(calculation);
        layoutDesignIfStale();
    }
    fitColumnsToLabels();
    Refresh(true);
}

// Takes over the choice between values with and without subcodes. It compares with the current
// data object first, so an unchanged choice costs no recalculation.
void Table::updateAggregation() {
    const auto* option =
        dynamic_cast<const TypedDropDownOption<bool>*>(aggregationDropDown->getSelectedOption());
    TableData* data = getTableData();
    if (!option || !data || option->getValue() == data->isAggregationByCodes())
        return;
    // The setting goes to the model, not just to the current data object, and has to be in place
    // before calculateCells() reads it.
    model.setAggregationByCodes(option->getValue());
    calculateCells();
    layoutDesignIfStale();
    fitColumnsToLabels();
    Refresh(true);
}

// Switches the data object off while a command context is open, so that it does not follow each
// single change. Contexts can nest: start, start, end, end takes the depth to 1, 2, 1, 0, with the
// object off from the first start to the last end. Events with context -1 are ignored.
void Table::onCommandEvent(CommandEvent* event) {
    if (!event || event->getContext() == -1)
        return;
    TableData* data = getTableData();
    if (event->getEventType() == CommandEventType::CONTEXT_START) {
        // The increment happens even when there is no data object; only the first start finds the
        // depth at 0. An end without a counted start is ignored by the check for a depth above 0,
        // so the count cannot turn negative.
        if (commandContextDepth++ == 0 && data)
            data->setActive(false);
    } else if (event->getEventType() == CommandEventType::CONTEXT_END && commandContextDepth > 0) {
        if (--commandContextDepth > 0)
            return;
        // Only a shown (active) table's object counts while the project changes; a hidden
        // one stays off until the table is activated.
        if (data && isActive())
            data->setActive(true);
        // Has to follow the decrement, as update() returns at once while the depth is above 0.
        update();
    }
}

// Works off the marked canvases and the collected deletions. While the table is hidden or a
// command runs it does nothing and the sets keep growing; setActive and the end of the context
// call it again.
void Table::update() {
    if (!isActive() || commandContextDepth > 0)
        return;
    // The marks are taken out before the repaints, so a mark made meanwhile goes into a fresh set.
    // A set that was moved from has no specified content, hence the clear() that follows.
    const std::set<KaCanvas*> marked = std::move(canvasesToRefresh);
    canvasesToRefresh.clear();
    for (KaCanvas* canvas : marked)
        canvas->Refresh(true);
    if (groupsToRemove.empty() && textsToRemove.empty() && codesToRemove.empty() &&
        dialogsToRemove.empty())
        return;
    TableFilterData filter = getData();
    bool removed = false;
    // The removal stands left of the ||, so it runs for every item. With the operands swapped, the
    // first success would stop all later removals.
    for (const auto& group : groupsToRemove)
        removed = filter.removeGroup(group) || removed;
    for (const auto& text : textsToRemove)
        removed = filter.removeText(text) || removed;
    for (const auto& code : codesToRemove)
        removed = filter.removeCode(code) || removed;
    for (const auto& dialog : dialogsToRemove)
        removed = filter.removeAIDialog(dialog) || removed;
    // Emptied before the filter is set, so that an update() called from there finds nothing to do.
    // This also gives up the shared pointers to the deleted items.
    dialogsToRemove.clear();
    groupsToRemove.clear();
    textsToRemove.clear();
    codesToRemove.clear();
    // When no deleted item was part of the filter, the table is not rebuilt.
    if (!removed)
        return;
    setFilterData(filter);
    updateVisibilities();
}

void Table::beforeDeleteCode(Code* code) {
    // The set holds a shared pointer, which keeps the code alive until update() has taken it out
    // of the filter, possibly much later for a hidden table. The registry's null code is no real
    // item and is left out.
    if (auto shared = CodeRegistry::getCode(code); shared && shared != CodeRegistry::getNullCode())
        codesToRemove.insert(shared);
    update();
}

void Table::beforeDeleteGroup(Group* group) {
    if (auto shared = GroupRegistry::getGroup(group))
        groupsToRemove.insert(shared);
    update();
}

void Table::beforeDeleteDocument(Document* document) {
    // Documents that are not texts cannot be in the filter's list of texts and are ignored.
    if (auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(document))) {
        textsToRemove.insert(text);
        update();
    }
}

// Repaints the headings after a change of name or colour, provided the code has a column. Both
// headers are marked because codes also head the rows when codes are compared with codes.
void Table::afterUpdateCode(Code* code, Code::Property property) {
    const TableData* data = getTableData();
    if (code && data && (property == Code::COLOUR || property == Code::NAME) &&
        data->getItemsToCol().count(code->getId())) {
        markForUpdate(headerRowCanvas);
        markForUpdate(headerColCanvas);
    }
    update();
}

// Groups appear as rows only in a table of type TEXTS_CODES, so other types ignore the change. The
// weak pointer is locked first, since the group may be gone by now.
void Table::afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) {
    const std::shared_ptr<Group> alive = group.lock();
    const TableData* data = getTableData();
    if (property != Group::NAME || !alive || !data || type != Type::TEXTS_CODES ||
        !data->getItemsToRow().count(alive->getId()))
        return;
    markForUpdate(headerColCanvas);
    update();
}

void Table::afterUpdateDocument(const DocumentChangeEvent& event) {
    const TableData* data = getTableData();
    const Document* document = event.getDocument();
    // A title is painted in the row heading and does not enter the values, so a repaint of that
    // canvas is enough.
    if (event.getProperty() == DocumentProperty::TITLE && document && data &&
        type == Type::TEXTS_CODES && data->getItemsToRow().count(document->getId()))
        markForUpdate(headerColCanvas);
    update();
}

namespace {

bool ofActiveProject(const AIDialogActionData& data) {
    // The project is checked for null before the comparison; otherwise a dialog without a project
    // would match when no project is active.
    return data.item && data.getProject() && data.getProject() == Project::getActiveProject();
}

} // namespace

// Notes the dialog for removal and passes the action on to the next slot, as further listeners may
// need it. Dialogs of other projects are not considered.
SlotResult Table::beforeAIDialogDelete(AIDialogActionData data) {
    if (!ofActiveProject(data))
        return SlotResult::NEXT_SLOT;
    dialogsToRemove.insert(data.item);
    update();
    return SlotResult::NEXT_SLOT;
}

SlotResult Table::afterAIDialogModified(AIDialogActionData data) {
    if (!ofActiveProject(data))
        return SlotResult::NEXT_SLOT;
    // No check is made whether the dialog has a row, so at worst the canvas is repainted once
    // without need.
    markForUpdate(headerColCanvas);
    update();
    return SlotResult::NEXT_SLOT;
}

void Table::markForUpdate(KaCanvas* canvas) {
    // A set keeps a canvas marked several times from being repainted more than once.
    canvasesToRefresh.insert(canvas);
}

void Table::onDataChange() {
    // A value or a total may have gained or lost a digit.
    fitColumnsToLabels();
    Refresh(true);
}

SlotResult Table::onFeature(FeatureActionSlotData) {
    FeatureController* features = FeatureController::getInstance();
    // The slot's data is not read; the controller names the feature switched last, and changes of
    // other features leave the hint alone.
    if (features->getLastUsedFeature() == FeatureId::AI_DIALOG_READ && textsHintLabel)
        textsHintLabel->setLabel(textsHintText(), true);
    return SlotResult::NEXT_SLOT;
}

// Describes the cell at a row and column by its items and by a filter narrowed to them. If an id
// no longer leads to a registered item, there is no cell. The registries supply the shared
// pointers, since the lookup by id yields plain ones.
std::optional<TableCell> Table::cellAt(int row, int column) const {
    const TableData* data = getTableData();
    if (!data)
        return std::nullopt;
    const auto* colItem = dynamic_cast<Code*>(DataItem::findById(data->getColItem(column)));
    const std::shared_ptr<Code> code = colItem ? CodeRegistry::getCode(colItem) : nullptr;
    if (!code)
        return std::nullopt;
    DataItem* rowItem = DataItem::findById(data->getRowItem(row));
    if (!rowItem)
        return std::nullopt;
    // Works on a copy of the table's filter, so other settings carry over while the codes shrink
    // to that of the column. Subcodes follow the aggregation actually used for the values.
    TableFilterData scope = getData();
    scope.withSubcodes = data->isAggregationByCodes();
    scope.setConsiderMemosForComparison(true);
    scope.clearCodes();
    scope.addCode(code);
    const Calculation calculation = model.getCalculation();
    // Here the row is a code too, and the cell is about two codes within the filtered texts. With
    // column A, row B and a filter on text T, the scope holds A, B and T; with no left items it
    // spans the project's texts and dialogs.
    if (data->getCalculationType() == 2) {
        const auto* rowCodeItem = dynamic_cast<Code*>(rowItem);
        const std::shared_ptr<Code> rowCode =
            rowCodeItem ? CodeRegistry::getCode(rowCodeItem) : nullptr;
        if (!rowCode)
            return std::nullopt;
        enrichLeftItems(scope);
        scope.addCode(rowCode);
        return TableCell(calculation, code, rowCode, scope);
    }
    // In the other calculations the row itself is the only left item. From a filter with texts T
    // and U and codes A and B, the cell of T and A gets a scope with just T and A.
    scope.clearLeftItems();
    if (auto* text = dynamic_cast<Text*>(rowItem)) {
        const auto registered =
            std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(text));
        if (!registered)
            return std::nullopt;
        scope.setTexts(std::vector<std::shared_ptr<Text>>{registered});
        return TableCell(calculation, registered, code, scope);
    }
    if (auto* group = dynamic_cast<Group*>(rowItem)) {
        const auto registered = GroupRegistry::getGroup(group);
        if (!registered)
            return std::nullopt;
        scope.setGroups(std::vector<std::shared_ptr<Group>>{registered});
        return TableCell(calculation, registered, code, scope);
    }
    if (auto* dialog = dynamic_cast<AIDialog*>(rowItem)) {
        const auto registered = AIDialogRegistry::getItem(dialog);
        if (!registered)
            return std::nullopt;
        scope.setAIDialogs(std::vector<std::shared_ptr<AIDialog>>{registered});
        return TableCell(calculation, registered, code, scope);
    }
    return std::nullopt;
}

// Pins a clicked value cell. Clicks on anything else painted in the canvas, including cells of
// another type, are passed over.
SlotResult Table::onCell(KaCanvasActionSlotData data) {
    if (data.sender != cellCanvas)
        return SlotResult::NEXT_SLOT;
    const auto* painted = dynamic_cast<const PaintedCell*>(
        cellCanvas->getLeftClickScope().getReference().getPainted());
    if (!painted || painted->getCellType() != PaintedCell::Type::CELL)
        return SlotResult::NEXT_SLOT;
    if (!PinRequests::isInstalled()) {
        // Static, so the message is logged once per run and not at each click or for each table.
        static bool told = false;
        if (!told)
            LogManager::getInstance().log("Table: no pin board, a clicked cell is not pinned");
        told = true;
        return SlotResult::NEXT_SLOT;
    }
    const std::optional<TableCell> cell = cellAt(painted->getRow(), painted->getColumn());
    if (!cell)
        return SlotResult::NEXT_SLOT;
    PinRequests::get().addPinable(Pinable(*cell), DocRange(), kastr(), 0);
    // Sent only after the cell was handed to the board, so listeners are not told of clicks that
    // led to nothing.
    notifyTableAction(TableAction::CLICKED_ON_CELL);
    return SlotResult::NEXT_SLOT;
}

// Takes an item out of the filter when its close mark is clicked; clicks elsewhere on the heading
// change nothing. With codes A and B in the filter, closing A leaves B.
SlotResult Table::onFilterItem(KaCanvasActionSlotData data) {
    KaCanvas* canvas = data.sender == headerRowCanvas   ? headerRowCanvas
                       : data.sender == headerColCanvas ? headerColCanvas
                                                        : nullptr;
    if (!canvas)
        return SlotResult::NEXT_SLOT;
    const PaintedScope& scope = canvas->getLeftClickScope();
    if (scope.getId() != PaintedEntity::CLOSE_SCOPE)
        return SlotResult::NEXT_SLOT;
    const auto* entity = dynamic_cast<const PaintedEntity*>(scope.getReference().getPainted());
    const std::shared_ptr<Memoable> item = entity ? entity->getMemoableShPtr() : nullptr;
    if (!item)
        return SlotResult::NEXT_SLOT;
    TableFilterData filter = getData();
    // Codes can be closed in both headers, texts, groups and dialogs only in the header column. An
    // item of another kind ends the handler before the filter is set, so no rebuild is caused.
    if (auto code = std::dynamic_pointer_cast<Code>(item))
        filter.removeCode(code.get());
    else if (canvas != headerColCanvas)
        return SlotResult::NEXT_SLOT;
    else if (auto text = std::dynamic_pointer_cast<Text>(item))
        filter.removeText(text);
    else if (auto group = std::dynamic_pointer_cast<Group>(item))
        filter.removeGroup(group);
    else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(item))
        filter.removeAIDialog(dialog);
    else
        return SlotResult::NEXT_SLOT;
    setFilterData(filter);
    return SlotResult::NEXT_SLOT;
}
