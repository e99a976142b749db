// The analysis table's window layout, the painted design of its six canvases, the visibility of
// hints and labels, scrolling in lockstep, hover synchronisation and the reorder fast path.
#include "views/Table.h"

#include "analysis/TableData.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaVerticalLabel.h"
#include "controls/Validators.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DataItem.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "dnd/DropTarget.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedEntity.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/VisibilitySwitcher.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedCell.h"
#include "pgf/PaintedExpandableSizer.h"
#include "utils/PointerUtils.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstddef>
#include <set>
#include <vector>

namespace {

// Given to the painted codes of both headers; the painted texts, groups and AI dialogs are built
// without it.
constexpr int TOOL_TIP_MAX_CHARS = 60;

/// The white beside a value or a total in its cell, on either side.
const BaseSize<int> TOTAL_PADDING_BASE = BaseSize<int>(6).xsmall(4);

/// The sizer at an item of a sizer; null for another element or an index out of range.
PaintedSizer* sizerAt(const PaintedSizer* sizer, std::size_t index) {
    // Accepting a null sizer and any index lets callers look up the two parts of the cell canvas's
    // root without first asking whether a design exists; an empty canvas simply gives null.
    if (!sizer || index >= sizer->size())
        return nullptr;
    return sizer->getSizerItems()[index].getReference().getSizer();
}

/// The registered code behind an item, the active project's two pseudo-codes (the memos and the
/// AI impulses, which the code registry does not list) included; null for anything else and
/// for the null code.
std::shared_ptr<Code> resolveCode(Code* code) {
    // Callers pass the result of a dynamic_cast straight in, so null stands for "not a code" as
    // well as for "not found".
    if (!code)
        return nullptr;
    // The pseudo-codes are matched by address before the registry is asked, because the registry
    // would not find them. Without an active project this step is skipped and only registered
    // codes resolve.
    if (const auto project = Project::getActiveProject()) {
        if (code == project->getMemoCode().get())
            return project->getMemoCode();
        if (code == project->getAIMemoCode().get())
            return project->getAIMemoCode();
    }
    // The registry's null code is turned into a null pointer, so that one test at the caller
    // covers every kind of miss.
    auto shared = CodeRegistry::getCode(code);
    return shared == CodeRegistry::getNullCode() ? nullptr : shared;
}

/// The area of the cell canvas's scene that holds the items first..last of the sizer at item
/// `rootIndex` of the root sizer, stretched over the scene's whole other axis; empty when the
/// structure is not there or nothing of it is placed.
wxRect spanOfItems(const PaintedSizer* root, std::size_t rootIndex, std::size_t first,
                   std::size_t last, bool columns) {
    // The range is inclusive at both ends, so `last` must be a valid index. A range beyond the
    // sizer gives an empty area, which reLayoutVisualOrderChange answers with a layout of the
    // whole cell canvas.
    const PaintedSizer* inner = sizerAt(root, rootIndex);
    if (!inner || first > last || last >= inner->size())
        return wxRect();
    // Scope rectangles are relative to their item, and items to the inner sizer. Adding the inner
    // sizer's own position and its inner boundary once, and each item's position in the loop,
    // brings them all into scene coordinates.
    const LayoutResult& innerResult = root->getSizerItems()[rootIndex].getLayoutResult();
    const wxPoint offset =
        innerResult.getPosition() + innerResult.getInnerBoundaries().GetPosition();
    wxRect span;
    for (std::size_t i = first; i <= last; ++i) {
        const LayoutResult& result = inner->getSizerItems()[i].getLayoutResult();
        for (const PaintedScope& scope : result.getScopes()) {
            const wxRect& r = scope.getRect();
            // Scopes with a coordinate of -1 or without extent have no place in the scene; joining
            // them would pull the area towards the origin.
            if (r.x == -1 || r.y == -1 || r.width <= 0 || r.height <= 0)
                continue;
            const wxRect placed(r.GetPosition() + offset + result.getPosition(), r.GetSize());
            span = span.IsEmpty() ? placed : span.Union(placed);
        }
    }
    if (span.IsEmpty())
        return span;
    // The other axis is covered by a length far beyond a usual scene, yet small enough that adding
    // it to a position stays well inside the range of an int.
    constexpr int WHOLE = 1 << 28;
    return columns ? wxRect(span.x, 0, span.width, WHOLE) : wxRect(0, span.y, WHOLE, span.height);
}

/// The item range that a move from `from` to the insertion index `to` changes.
std::pair<std::uint64_t, std::uint64_t> movedRange(std::uint64_t from, std::uint64_t to) {
    // Moving item 1 to insertion index 4 shifts items 1 to 3, because the item ends up at index 3;
    // moving item 3 to index 1 also touches 1 to 3. Both ends of the result are inclusive.
    return to > from ? std::make_pair(from, to - 1) : std::make_pair(to, from);
}

} // namespace

void Table::layoutComponents() {
    // Painted items are added one by one in layoutDesign, and layoutCanvas then lays out each
    // canvas with an explicit call.
    for (KaCanvas* canvas : {headerRowCanvas, headerColCanvas, cellCanvas, aggregationColCanvas,
                             aggregationRowCanvas, globalAggregationCanvas})
        canvas->setAutoLayout(false);
    // The shared styles must exist before the sizers below are created, since these take
    // axisSizerStyles as a pointer.
    defineStyles();
    headerColCanvas->setVirtualToClientWidth(true);
    headerRowCanvas->setVirtualToClientHeight(true);

    headerRowCanvas->setSizer(PaintedBoxSizer::create(axisSizerStyles, 0, wxHORIZONTAL, true));
    headerColCanvas->setSizer(PaintedBoxSizer::create(axisSizerStyles, 0, wxVERTICAL, true));
    // The two items of this sizer are filled by buildCells: item 0 holds the rows, item 1 the
    // column highlights. The reorder code finds both by these indexes, so their order must not
    // change.
    cellCanvas->setSizer(PaintedExpandableSizer::create(2));
    aggregationColCanvas->setSizer(PaintedBoxSizer::create(axisSizerStyles, 0, wxVERTICAL, false));
    aggregationRowCanvas->setSizer(
        PaintedBoxSizer::create(axisSizerStyles, 0, wxHORIZONTAL, false));
    globalAggregationCanvas->setSizer(
        PaintedBoxSizer::create(axisSizerStyles, 0, wxHORIZONTAL, false));

    // Stands for a width or height that is left without a size of its own in the calls below.
    const BaseSize<int>& unset = DEFAULT_INT_BASE_SIZE;
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Adds one horizontal strip to the window. The order of the calls to this helper is the order
    // of the strips from top to bottom; only the body strip asks for a share of the spare height.
    const auto row = [&](int proportion) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        column->Add(sizer, proportion, wxEXPAND);
        return sizer;
    };
    // A window with a scalable size (also its minimum size) in a row.
    const auto place = [this](wxBoxSizer* sizer, wxWindow* window, int proportion, int flags,
                              const BaseSize<int>& width, const BaseSize<int>& height) {
        sizer->Add(window, proportion, flags);
        addScalablePanel(window, toWxBaseSize(width, height));
    };
    const auto whitePanel = [this](int proportion, int flags, const BaseSize<int>& width,
                                   const BaseSize<int>& height, wxBoxSizer* sizer, bool scalable) {
        auto* panel = new NoKeyPanel(this);
        panel->SetBackgroundColour(*wxWHITE);
        if (scalable)
            addScalablePanel(panel, toWxBaseSize(width, height));
        sizer->Add(panel, proportion, flags);
    };

    // 1 top margin.
    wxBoxSizer* top = row(0);
    top->AddStretchSpacer(1);
    addScalableWhitePanel(top,
                          toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE, VIEW_AREA_PADDING_TOP_BASE));

    // 2 header.
    wxBoxSizer* header = row(0);
    addScalableSpacer(header, FILTER_PADDING_LEFT_RIGHT_BASE);
    place(header, optionsPanel, 0, wxEXPAND, TABLE_BASE_WITH, TABLE_BASE_HEIGHT);
    addScalableSpacer(header, FILTER_AREA_SPACE_BASE);
    // The header canvas and the hint sizer further on both have proportion 1. The axis switcher
    // shows one of them at a time, so whichever is visible gets the whole stretch.
    place(header, headerRowCanvas, 1, 0, unset, TABLE_BASE_HEIGHT);
    // The spacer's item is kept because the gap has no window of its own and still has to vanish
    // together with the header canvas.
    wxSizerItem* headerGap = addScalableSpacer(header, FILTER_ITEM_SPACE_BASE);
    place(header, aggregationColLabelPanel, 0, wxEXPAND, aggregationColWidth, unset);
    codesHintSizer = new wxBoxSizer(wxVERTICAL);
    header->Add(codesHintSizer, 1, 0);
    addScalableSpacer(header, FILTER_PADDING_LEFT_RIGHT_BASE);
    addScalableWhitePanel(header, toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE, unset));

    // 3 header gap.
    wxBoxSizer* headerGapRow = row(0);
    headerGapRow->AddStretchSpacer(1);
    addScalableWhitePanel(headerGapRow,
                          toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE, FILTER_AREA_SPACE_BASE));

    // 4 body.
    wxBoxSizer* body = row(1);
    addScalableSpacer(body, FILTER_PADDING_LEFT_RIGHT_BASE);
    // The row headers and the text hint share one width and are shown in turn, so the cell canvas
    // keeps its left edge when the filter gains or loses its rows.
    place(body, headerColCanvas, 0, wxEXPAND, TABLE_BASE_WITH, unset);
    place(body, textsHintPanel, 0, wxEXPAND, TABLE_BASE_WITH, unset);
    addScalableSpacer(body, FILTER_AREA_SPACE_BASE);
    body->Add(cellCanvas, 1, wxEXPAND);
    addScalableWhitePanel(body, toWxBaseSize(FILTER_ITEM_SPACE_BASE, unset));
    place(body, aggregationColCanvas, 0, wxEXPAND, aggregationColWidth, unset);
    addScalableWhitePanel(body, toWxBaseSize(FILTER_PADDING_LEFT_RIGHT_BASE, unset));
    body->Add(vScrollBar, 0, wxEXPAND);
    // The default scroll bar width is taken off the right margin, because the bar stands inside
    // that margin in this strip. The bottom margin is shortened in the same way for the horizontal
    // bar.
    addScalableWhitePanel(
        body, toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE - SCROLLBAR_DEFAULT_WIDTH, unset));

    // 5 aggregation gap.
    wxBoxSizer* aggregationGap = row(0);
    addScalableSpacer(aggregationGap, FILTER_PADDING_LEFT_RIGHT_BASE);
    addScalableSpacer(aggregationGap, TABLE_BASE_WITH);
    addScalableSpacer(aggregationGap, FILTER_AREA_SPACE_BASE);
    whitePanel(1, 0, unset, FILTER_ITEM_SPACE_BASE, aggregationGap, true);

    // 6 aggregation row.
    wxBoxSizer* aggregation = row(0);
    addScalableSpacer(aggregation, FILTER_PADDING_LEFT_RIGHT_BASE);
    place(aggregation, aggregationRowLabelPanel, 0, wxEXPAND, TABLE_BASE_WITH, ITEM_HEIGHT_BASE);
    addScalableSpacer(aggregation, FILTER_AREA_SPACE_BASE);
    place(aggregation, aggregationRowCanvas, 1, wxEXPAND, unset, ITEM_HEIGHT_BASE);
    addScalableWhitePanel(aggregation, toWxBaseSize(FILTER_ITEM_SPACE_BASE, unset));
    place(aggregation, globalAggregationCanvas, 0, wxEXPAND, aggregationColWidth, ITEM_HEIGHT_BASE);
    addScalableWhitePanel(aggregation,
                          toWxBaseSize(FILTER_PADDING_LEFT_RIGHT_BASE, ITEM_HEIGHT_BASE));
    addScalableWhitePanel(aggregation, toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE, unset));

    // 7 scroll-bar gap.
    wxBoxSizer* barGap = row(0);
    addScalableSpacer(barGap, FILTER_PADDING_LEFT_RIGHT_BASE);
    addScalableSpacer(barGap, TABLE_BASE_WITH);
    addScalableSpacer(barGap, FILTER_AREA_SPACE_BASE);
    whitePanel(1, wxEXPAND, unset, unset, barGap, false);
    addScalableWhitePanel(barGap, toWxBaseSize(FILTER_ITEM_SPACE_BASE, unset));
    // This panel and the corner beside the horizontal bar are kept by name because they lie below
    // the aggregation column and must follow its width; they are entered in aggregationColWindows
    // for that.
    NoKeyPanel* barGapCorner = addScalableWhitePanel(
        barGap, toWxBaseSize(aggregationColWidth, FILTER_PADDING_TOP_BOTTOM_BASE));
    addScalableWhitePanel(
        barGap, toWxBaseSize(FILTER_PADDING_LEFT_RIGHT_BASE, FILTER_PADDING_TOP_BOTTOM_BASE));
    addScalableWhitePanel(barGap, toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE, unset));

    // 8 horizontal scroll bar.
    wxBoxSizer* bar = row(0);
    addScalableWhitePanel(bar, toWxBaseSize(FILTER_PADDING_LEFT_RIGHT_BASE, unset));
    addScalableWhitePanel(bar, toWxBaseSize(TABLE_BASE_WITH, unset));
    addScalableWhitePanel(bar, toWxBaseSize(FILTER_AREA_SPACE_BASE, unset));
    bar->Add(hScrollBar, 1, wxEXPAND);
    addScalableWhitePanel(bar, toWxBaseSize(FILTER_ITEM_SPACE_BASE, unset));
    NoKeyPanel* barCorner = addScalableWhitePanel(bar, toWxBaseSize(aggregationColWidth, unset));
    addScalableWhitePanel(bar, toWxBaseSize(FILTER_PADDING_LEFT_RIGHT_BASE, unset));
    addScalableWhitePanel(bar, toWxBaseSize(VIEW_AREA_PADDING_RIGHT_BASE, unset));

    // 9 bottom margin.
    wxBoxSizer* bottom = row(0);
    whitePanel(1, 0, unset, VIEW_AREA_PADDING_BOTTOM_BASE - SCROLLBAR_DEFAULT_WIDTH, bottom, true);

    // From here on the table owns the whole sizer tree, which holds the nested strips as well.
    SetSizer(column);
    // Every window of the aggregation column's width, with its height.
    aggregationColWindows = {{aggregationColLabelPanel, unset},
                             {aggregationColCanvas, unset},
                             {globalAggregationCanvas, ITEM_HEIGHT_BASE},
                             {barGapCorner, FILTER_PADDING_TOP_BOTTOM_BASE},
                             {barCorner, unset}};

    // Inner sizers.
    auto* options = new wxBoxSizer(wxVERTICAL);
    options->Add(calculationDropDown, 0, wxEXPAND);
    addScalableSpacer(options, BUTTON_SPACE_BASE);
    options->Add(aggregationDropDown, 0, wxEXPAND);
    addScalableSpacer(options, BUTTON_SPACE_BASE);
    options->Add(resetPanel, 0, wxEXPAND);
    addScalableSpacer(options, FILTER_AREA_SPACE_BASE);
    options->AddStretchSpacer(1);
    optionsPanel->SetSizer(options);

    auto* reset = new wxBoxSizer(wxHORIZONTAL);
    reset->AddStretchSpacer(1);
    // The hidden button keeps its space, so showing or hiding it does not change the height of the
    // panel around it.
    reset->Add(resetButton, 0, wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    resetButton->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    resetPanel->SetSizer(reset);

    auto* colLabel = new wxBoxSizer(wxHORIZONTAL);
    colLabel->Add(aggregationColLabel, 1, wxEXPAND);
    aggregationColLabel->setFont(FontName::ENTITY);
    aggregationColLabelPanel->SetSizer(colLabel);

    codesHintLabel->setHeightBase(ITEM_HEIGHT_BASE);
    codesHintSizer->Add(codesHintLabel, 0, wxALIGN_CENTER_HORIZONTAL);
    addScalableSpacer(codesHintSizer, BUTTON_SPACE_BASE);
    codesHintSizer->Add(allCodesButton, 0, wxALIGN_CENTER_HORIZONTAL);
    allCodesButton->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);

    auto* textsHint = new wxBoxSizer(wxVERTICAL);
    textsHint->Add(textsHintLabel, 0, wxEXPAND);
    textsHintLabel->getStyles()->setScaledStandardHeight(ITEM_HEIGHT_BASE);
    textsHintLabel->getStyles()->setContentAlignment(wxALIGN_CENTER_HORIZONTAL);
    addScalableSpacer(textsHint, BUTTON_SPACE_BASE);
    textsHint->Add(allTextsButton, 0, wxALIGN_CENTER_HORIZONTAL);
    allTextsButton->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    textsHintPanel->SetSizer(textsHint);

    auto* rowLabel = new wxBoxSizer(wxVERTICAL);
    rowLabel->Add(aggregationRowLabel, 0, wxEXPAND);
    aggregationRowLabel->setHeightBase(ITEM_HEIGHT_BASE);
    aggregationRowLabel->setFont(FontName::ENTITY);
    aggregationRowLabelPanel->SetSizer(rowLabel);

    // An axis is switched by id: showOnly shows what was added under one id and hides the rest.
    // The two ids of an axis must therefore differ before this point, although all four fields
    // start at 0.
    colAxisSwitcher = std::make_unique<VisibilitySwitcher>();
    rowAxisSwitcher = std::make_unique<VisibilitySwitcher>();
    colAxisSwitcher->addWindow(codesShownId, headerRowCanvas);
    colAxisSwitcher->addSizerItem(codesShownId, headerGap);
    colAxisSwitcher->addWindow(codesShownId, aggregationColLabelPanel);
    colAxisSwitcher->addSizer(codesHintId, codesHintSizer);
    rowAxisSwitcher->addWindow(textsShownId, headerColCanvas);
    rowAxisSwitcher->addWindow(textsHintId, textsHintPanel);
}

// Adds the row headers in the order in which the calculation lists its rows. The painted entities
// take shared pointers, so each raw item is first looked up in the registry of its kind; an item
// its registry no longer knows gets no header.
void Table::buildRowHeaders(const TableData& data) {
    PaintedSizer* root = headerColCanvas->getSizer();
    const int rows = data.getRowCount();
    headerColCanvas->setExpectedItemCount(rows);
    root->setExpectedItemCount(rows, false);
    for (const auto& [index, id] : data.getRowToItems()) {
        // The calculation keeps ids, not pointers. An id without an item gives null, every
        // dynamic_cast below then gives null too, and the loop goes on.
        DataItem* item = DataItem::findById(id);
        if (auto* text = dynamic_cast<Text*>(item)) {
            if (auto shared = std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(text)))
                root->addPainted(new PaintedText(rowEntityStyles, shared, true));
        } else if (auto* group = dynamic_cast<Group*>(item)) {
            if (auto shared = GroupRegistry::getGroup(group))
                root->addPainted(new PaintedGroup(rowGroupStyles, shared, true));
        } else if (auto* code = dynamic_cast<Code*>(item)) {
            // Rows are codes in a table of codes by codes. These go through resolveCode so that
            // the memo and AI pseudo-codes get a header as well.
            if (auto shared = resolveCode(code)) {
                auto* painted = new PaintedCode(rowEntityStyles, shared, true);
                painted->setToolTipMaxChars(TOOL_TIP_MAX_CHARS);
                root->addPainted(painted);
            }
        } else if (auto* dialog = dynamic_cast<AIDialog*>(item)) {
            if (auto shared = AIDialogRegistry::getItem(dialog))
                root->addPainted(new PaintedAIDialog(rowEntityStyles, shared, true));
        }
    }
}

// Columns are codes whatever the type of the table, so one lookup serves them all; an id that
// belongs to something else, or to a code no longer registered, is skipped.
void Table::buildColHeaders(const TableData& data) {
    PaintedSizer* root = headerRowCanvas->getSizer();
    const int cols = data.getColCount();
    headerRowCanvas->setExpectedItemCount(cols);
    root->setExpectedItemCount(cols, false);
    const auto project = Project::getActiveProject();
    const std::shared_ptr<Code> aiMemoCode = project ? project->getAIMemoCode() : nullptr;
    for (const auto& [index, id] : data.getColToItems()) {
        const auto shared = resolveCode(dynamic_cast<Code*>(DataItem::findById(id)));
        // Leaving here on null also protects the comparison below: without an active project
        // aiMemoCode is null, and a null code would then be taken for the AI pseudo-code.
        if (!shared)
            continue;
        PaintedCode* painted = nullptr;
        if (shared == aiMemoCode) {
            painted = new PaintedAIMemoCode(colEntityStyles, shared, true);
            painted->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
        } else {
            painted = new PaintedCode(colEntityStyles, shared, true);
        }
        painted->setToolTipMaxChars(TOOL_TIP_MAX_CHARS);
        root->addPainted(painted);
    }
}

// Builds the cells, their highlights and all totals. In the coordinates of a painted cell, -1
// stands for "the whole axis": (c, -1) is the total of column c, (-1, r) the total of row r and
// (-1, -1) the grand total. The fit functions ask the label provider with the same pairs. It
// expects empty canvases, because it only adds.
void Table::buildCells(int rows, int cols) {
    // The cells receive the address of the model's provider pointer instead of the provider
    // itself. After a switch of calculation they read the new provider through it, without being
    // built again.
    TableCellLabelProvider** labels = model.getLabelProviderRef();
    TableCellToolTipProvider** tips = model.getToolTipProviderRef();
    PaintedSizer* root = cellCanvas->getSizer();
    // Each row takes two items: its highlight at index 2r and the sizer with its cells at 2r + 1.
    // Row 3, for instance, is items 6 and 7. The reorder functions and the hit-test update count
    // on this pairing.
    auto* rowsSizer = PaintedBoxSizer::create(axisSizerStyles, 2 * rows, wxVERTICAL, false);
    root->addSizer(rowsSizer);
    cellCanvas->setExpectedItemCount(rows * cols + 2);
    aggregationColCanvas->setExpectedItemCount(rows);
    aggregationColCanvas->getSizer()->setExpectedItemCount(2 * rows, false);
    aggregationRowCanvas->setExpectedItemCount(cols);
    aggregationRowCanvas->getSizer()->setExpectedItemCount(2 * cols, false);
    globalAggregationCanvas->setExpectedItemCount(1);
    globalAggregationCanvas->getSizer()->setExpectedItemCount(1, false);

    auto* colHighlights = PaintedBoxSizer::create(cols, wxHORIZONTAL);
    // The highlights lie in a layer of their own behind the cells. The same -2 is passed by
    // syncHovers when it highlights a column of this canvas, while a row is highlighted with -1,
    // so the numbers have to change together.
    colHighlights->getStyles()->setExpand(true).setZIndex(-2).setPosition(1);
    colHighlights->getStyles()->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    root->addSizer(colHighlights);
    // A highlight has no label and no tool tip, hence the null providers. One per column spans all
    // rows, so the index in this sizer is the column number itself, without doubling.
    for (int c = 0; c < cols; ++c)
        colHighlights->addPainted(new PaintedCell(colHighlightStyles, c, -1, nullptr, nullptr,
                                                  PaintedCell::Type::COLUMN_HEADER));

    PaintedSizer* aggregationCol = aggregationColCanvas->getSizer();
    for (int r = 0; r < rows; ++r) {
        rowsSizer->addPainted(new PaintedCell(rowHighlightStyles, -1, r, nullptr, nullptr,
                                              PaintedCell::Type::ROW_HEADER));
        auto* cells = PaintedBoxSizer::create(axisSizerStyles, cols, wxHORIZONTAL, false);
        for (int c = 0; c < cols; ++c)
            cells->addPainted(
                new PaintedCell(cellStyles, c, r, labels, tips, PaintedCell::Type::CELL));
        rowsSizer->addSizer(cells);
        // The totals follow the pairing of the rows: a highlight at 2r, the total at 2r + 1. A row
        // move can therefore use the same doubled indexes here as on the cell canvas. The
        // aggregation row below is built alike for columns.
        aggregationCol->addPainted(new PaintedCell(aggregationColHighlightStyles, -1, -1, nullptr,
                                                   nullptr, PaintedCell::Type::CORNER));
        aggregationCol->addPainted(
            new PaintedCell(aggregationColStyles, -1, r, labels, tips, PaintedCell::Type::MARGIN));
    }
    PaintedSizer* aggregationRow = aggregationRowCanvas->getSizer();
    for (int c = 0; c < cols; ++c) {
        aggregationRow->addPainted(new PaintedCell(aggregationHighlightStyles, -1, -1, nullptr,
                                                   nullptr, PaintedCell::Type::CORNER));
        aggregationRow->addPainted(
            new PaintedCell(cellStyles, c, -1, labels, tips, PaintedCell::Type::MARGIN));
    }
    globalAggregationCanvas->getSizer()->addPainted(
        new PaintedCell(aggregationColStyles, -1, -1, labels, tips, PaintedCell::Type::MARGIN));
}

// Builds as much as the two axes allow: rows without columns give row headers alone, columns
// without rows give column headers alone, and cells and totals need both. Nothing is removed
// first, so the canvases must have been cleared, as redesign does.
void Table::layoutDesign() {
    const TableData* data = getTableData();
    if (!data)
        return;
    const int rows = data->getRowCount();
    const int cols = data->getColCount();
    if (rows > 0)
        buildRowHeaders(*data);
    if (cols == 0)
        return;
    buildColHeaders(*data);
    if (rows == 0)
        return;
    buildCells(rows, cols);
}

namespace {

/// The width of a column that draws the widest of the labels whole in the cells' font, with
/// `padding` pixels of white on both sides, in base units of both element styles; never below
/// one cell's width, and one cell's width without labels.
BaseSize<int> widthForLabels(const std::set<wxString>& labels, wxWindow* window, double scale,
                             int padding) {
    // Stays 0 without labels, and also when every label is empty text; both end in the minimum
    // width.
    int widest = 0;
    if (!labels.empty()) {
        wxClientDC dc(window);
        // The extent depends on the font, so the measuring must use the one the cells are painted
        // with. A measurement made before a change of scale or style no longer holds, which is why
        // updateSizes measures again.
        dc.SetFont(*Fonts::getFont(FontName::TABLE_CELL));
        for (const wxString& label : labels)
            widest = std::max(widest, dc.GetTextExtent(label).x);
    }
    // A scale of zero or less would make the division below meaningless; such a scale counts as 1.
    const double factor = scale > 0 ? scale : 1.0;
    // Text and padding are in pixels, the result is in base units and is scaled up again later.
    // With a widest label of 50 pixels, a padding of 12 and a scale of 2 this gives (50 + 24) / 2
    // = 37. Rounding up keeps the last pixel of the label inside the cell.
    const int needed =
        widest > 0 ? static_cast<int>(std::ceil((widest + 2 * padding) / factor)) : 0;
    // The need measured now is written for both element styles, but each style has its own lower
    // limit.
    BaseSize<int> width(std::max(ITEM_HEIGHT_BASE.get(ElementStyle::normal), needed));
    width.xsmall(std::max(ITEM_HEIGHT_BASE.get(ElementStyle::xsmall), needed));
    return width;
}

bool sameWidth(const BaseSize<int>& a, const BaseSize<int>& b) {
    return a.get(ElementStyle::normal) == b.get(ElementStyle::normal) &&
           a.get(ElementStyle::xsmall) == b.get(ElementStyle::xsmall);
}

} // namespace

// Collects the totals through the label provider, turns the widest into a width and, if that
// differs from the current one, hands it to the styles, the windows and the layouts in this order.
void Table::fitAggregationColumn() {
    // The list of windows is filled at the end of layoutComponents. A call that comes earlier has
    // nothing to resize and leaves the width at its initial value.
    if (aggregationColWindows.empty() || !aggregationColStyles)
        return;
    // The distinct totals shown; an empty column keeps one cell's width.
    std::set<wxString> totals;
    TableCellLabelProvider* labels = *model.getLabelProviderRef();
    const TableData* data = getTableData();
    // An empty grand total canvas means that buildCells has not run for the present filter. The
    // provider is then not asked, and the column falls back to one cell's width.
    if (labels && data && !globalAggregationCanvas->getSizer()->isEmpty()) {
        totals.insert(labels->getLabel(-1, -1));
        for (int row = 0; row < data->getRowCount(); ++row)
            totals.insert(labels->getLabel(-1, row));
    }
    const BaseSize<int> width = widthForLabels(totals, globalAggregationCanvas, determineScale(),
                                               ScalingSizes<int>::scale(TOTAL_PADDING_BASE));
    // Most calls end here. Without this test each rebuild would cause a forced layout of two
    // canvases and of the whole table.
    if (sameWidth(width, aggregationColWidth))
        return;
    aggregationColWidth = width;
    aggregationColStyles->setScaledWidth(width);
    aggregationColHighlightStyles->setScaledWidth(width);
    // Updating a panel sets width and height together, so the height stored with each window has
    // to be passed again or it would be lost.
    for (const auto& [window, height] : aggregationColWindows)
        updateScalablePanel(window, toWxBaseSize(width, height));
    // The painted totals are laid out with the new styles before the windows are arranged, and the
    // repaint comes last, when both agree.
    for (KaCanvas* canvas : {aggregationColCanvas, globalAggregationCanvas})
        canvas->reLayout(LayoutMode::Force);
    Layout();
    for (KaCanvas* canvas : {aggregationColCanvas, globalAggregationCanvas})
        canvas->Refresh(true);
}

void Table::fitValueColumns() {
    if (!cellStyles || !colEntityStyles)
        return;
    // The distinct values and column totals shown; a table without cells keeps one cell's
    // width.
    std::set<wxString> shown;
    // Same scheme as for the aggregation column, but over all values and column totals. One width
    // is used for all columns, so a single long value widens every one of them.
    TableCellLabelProvider* labels = *model.getLabelProviderRef();
    const TableData* data = getTableData();
    if (labels && data && !aggregationRowCanvas->getSizer()->isEmpty()) {
        for (int col = 0; col < data->getColCount(); ++col) {
            shown.insert(labels->getLabel(col, -1));
            // Reads rows times columns labels. Collecting them in a set first means that a label
            // shown in many cells is measured once.
            for (int row = 0; row < data->getRowCount(); ++row)
                shown.insert(labels->getLabel(col, row));
        }
    }
    const BaseSize<int> width = widthForLabels(shown, cellCanvas, determineScale(),
                                               ScalingSizes<int>::scale(TOTAL_PADDING_BASE));
    if (sameWidth(width, valueColWidth))
        return;
    valueColWidth = width;
    // The turned code headers take the width as their height.
    colEntityStyles->setScaledStandardHeight(width);
    // Header, highlight, cell and total of a column are separate painted items on three canvases
    // and line up only because they have the same width. These styles must change together;
    // cellStyles also covers the column totals.
    colHighlightStyles->setScaledWidth(width);
    cellStyles->setScaledWidth(width);
    aggregationHighlightStyles->setScaledWidth(width);
    for (KaCanvas* canvas : {headerRowCanvas, cellCanvas, aggregationRowCanvas})
        canvas->reLayout(LayoutMode::Force);
    Layout();
    // The column at the left edge stays there.
    hscroll(headerRowCanvas->getRecommendedScrollPos().x);
    for (KaCanvas* canvas : {headerRowCanvas, cellCanvas, aggregationRowCanvas})
        canvas->Refresh(true);
}

// Run after a new design and after a change of scale or style. Both parts return early when their
// width is unchanged, so a repeated call costs the measuring but no layout.
void Table::fitColumnsToLabels() {
    fitValueColumns();
    fitAggregationColumn();
}

// The forced layout of everything, for a design that has just been built. After a mere change of
// order reLayoutVisualOrderChange uses the cheaper DirtyOnly mode.
void Table::layoutCanvas() {
    for (KaCanvas* canvas : {headerColCanvas, headerRowCanvas, cellCanvas, aggregationColCanvas,
                             aggregationRowCanvas, globalAggregationCanvas})
        canvas->layout(false, LayoutMode::Force);
}

void Table::clearCanvas() {
    // Makes every drop place found so far outdated: handleDropData compares the number recorded at
    // the last search with this one and refuses the drop when they differ.
    ++sceneGeneration;
    for (KaCanvas* canvas : {headerColCanvas, headerRowCanvas, cellCanvas, aggregationColCanvas,
                             aggregationRowCanvas, globalAggregationCanvas})
        canvas->clear();
}

// Each step reports whether it really switched something, and the results are joined, so that a
// filter change which leaves hints, labels and button as they are costs no layout.
void Table::updateVisibilities() {
    // Read in place: the record holds every code, text, group and dialog of the filter.
    const TableFilterData& filter = data;
    const bool hasCodes = !filter.codesEmpty();
    bool changed = colAxisSwitcher->showOnly(hasCodes ? codesShownId : codesHintId);
    // The call stands to the left of `||` here and below. In the other order a change found
    // earlier would skip the call, and the window would keep its old visibility.
    changed = resetButton->Show(!filter.empty()) || changed;
    bool labelsShown = hasCodes;
    // Only a table with texts in the rows has an axis that can be empty while codes are present.
    // With codes on both axes the hint for missing codes covers the two of them, and the row
    // canvas stays on.
    if (type == Type::TEXTS_CODES) {
        const bool hasRows =
            !filter.textsEmpty() || !filter.groupsEmpty() || !filter.aidialogsEmpty();
        changed = rowAxisSwitcher->showOnly(hasRows ? textsShownId : textsHintId) || changed;
        labelsShown = hasCodes && hasRows;
    } else {
        changed = rowAxisSwitcher->showOnly(textsShownId) || changed;
    }
    changed = aggregationRowLabel->Show(labelsShown) || changed;
    changed = aggregationColLabel->Show(labelsShown) || changed;
    if (!changed)
        return;
    ++visibilityLayoutCount;
    // The options panel is laid out by itself because its size may stay the same, in which case
    // the layout of the table does not reach the button inside it.
    optionsPanel->Layout();
    Layout();
}

wxSize Table::getScrollViewSize() {
    return wxSize(headerRowCanvas->getScrollViewSize().x, headerColCanvas->getScrollViewSize().y);
}

wxSize Table::getScrollSize() {
    return wxSize(headerRowCanvas->getScrollSize().x, headerColCanvas->getScrollSize().y);
}

void Table::scroll(int position) {
    vScrollBar->setScrollPosition(position, ScrollBar::SCROLL_PLAIN);
}

void Table::hscroll(const int& position) {
    hScrollBar->setScrollPosition(position, ScrollBar::SCROLL_PLAIN);
}

void Table::scroll(const wxPoint& point) {
    hscroll(point.x);
    scroll(point.y);
}

wxPoint Table::getScrollPos() const {
    return wxPoint(hScrollBar->getScrollPosition(), vScrollBar->getScrollPosition());
}

// The positions come from the two header canvases, which hold the anchors; the other canvases have
// no say and follow the bars.
void Table::updateScrollPosition() {
    scroll(wxPoint(headerRowCanvas->getRecommendedScrollPos().x,
                   headerColCanvas->getRecommendedScrollPos().y));
}

void Table::updateSizes() {
    // A size change can arrive before createComponents has made the windows; there is nothing to
    // lay out then.
    if (!aggregationColLabel)
        return;
    aggregationColLabel->SetMaxSize(wxSize(-1, ScalingSizes<int>::scale(TABLE_BASE_HEIGHT)));
    // The cells' font changed with the scale or the style: the labels are measured again.
    fitColumnsToLabels();
    // All six are laid out again even if the fitting above has just done so for some: that happens
    // only when a width changed, whereas a new scale affects every painted size.
    for (KaCanvas* canvas : {headerColCanvas, headerRowCanvas, cellCanvas, aggregationColCanvas,
                             aggregationRowCanvas, globalAggregationCanvas})
        canvas->reLayout(LayoutMode::Force);
    // Must come last, because the recommended positions are read from the header canvases in their
    // new layout.
    updateScrollPosition();
}

// The header canvas follows the pointer itself; the cell canvas and the aggregation canvas
// leave it to syncHovers, which looks at the pointer once for the three.
void Table::onHScrollEvent(wxCommandEvent& event) {
    const int position = event.GetInt();
    headerRowCanvas->hscroll(position);
    // Only the horizontal position is replaced; each canvas keeps its own vertical one.
    for (KaCanvas* canvas : {cellCanvas, aggregationRowCanvas})
        canvas->scrollWithoutPointer(wxPoint(position, canvas->getScrollPos().y));
    syncHovers();
    // Needed in addition to syncHovers, which repaints only when the pointer is over one of its
    // three canvases.
    refreshValueAndAggCanvas();
}

void Table::onVScrollEvent(wxCommandEvent& event) {
    const int position = event.GetInt();
    headerColCanvas->scroll(position);
    // The mirror image of the horizontal case: the aggregation column scrolls with the rows, the
    // aggregation row and the grand total stay.
    for (KaCanvas* canvas : {cellCanvas, aggregationColCanvas})
        canvas->scrollWithoutPointer(wxPoint(canvas->getScrollPos().x, position));
    syncHovers();
    refreshValueAndAggCanvas();
}

// Carries the highlight under the pointer from the source canvas to the other two. For a source
// that is none of the three, such as a header canvas, the call merely repaints.
void Table::syncHovers(const KaCanvasActionObserveable* source) {
    const auto cellOf = [](const PaintedScope& scope) {
        return dynamic_cast<PaintedCell*>(scope.getReference().getPainted());
    };
    if (source == cellCanvas) {
        // The old highlights are removed first. Otherwise, moving from one row to the next would
        // leave the previous total highlighted, and a pointer between the cells would never clear
        // it.
        aggregationRowCanvas->unsetHover();
        aggregationColCanvas->unsetHover();
        for (const PaintedScope& scope : cellCanvas->getHoveredScopes()) {
            const PaintedCell* cell = cellOf(scope);
            if (!cell)
                continue;
            // A hovered cell reports the column and the row highlight behind it. The column's x is
            // looked up on the aggregation row: a column at x = 120 highlights the total at (120,
            // 0). This works because both canvases place their columns alike.
            if (cell->getCellType() == PaintedCell::Type::COLUMN_HEADER)
                aggregationRowCanvas->setHover(wxPoint(scope.getRect().x, 0), FULL_SCOPE_ID, -1);
            else if (cell->getCellType() == PaintedCell::Type::ROW_HEADER)
                aggregationColCanvas->setHover(wxPoint(0, scope.getRect().y), FULL_SCOPE_ID, -1);
        }
    } else if (source == aggregationRowCanvas) {
        // Over the totals of the columns no single row is meant, so the aggregation column loses
        // its highlight and the cell canvas gets the column alone.
        aggregationColCanvas->unsetHover();
        cellCanvas->unsetHover();
        for (const PaintedScope& scope : aggregationRowCanvas->getHoveredScopes()) {
            const PaintedCell* cell = cellOf(scope);
            if (cell && cell->getCellType() == PaintedCell::Type::CORNER)
                cellCanvas->setHover(wxPoint(scope.getRect().x, 0), FULL_SCOPE_ID, -2);
        }
    } else if (source == aggregationColCanvas) {
        // The counterpart for the totals of the rows: the y of the hovered highlight selects the
        // row on the cell canvas.
        aggregationRowCanvas->unsetHover();
        cellCanvas->unsetHover();
        for (const PaintedScope& scope : aggregationColCanvas->getHoveredScopes()) {
            const PaintedCell* cell = cellOf(scope);
            if (cell && cell->getCellType() == PaintedCell::Type::CORNER)
                cellCanvas->setHover(wxPoint(0, scope.getRect().y), FULL_SCOPE_ID, -1);
        }
    }
    refreshValueAndAggCanvas();
}

void Table::syncHovers() {
    // The pointer is in screen coordinates, hence the comparison with the screen rectangle and the
    // conversion before the canvas is asked. The canvases do not overlap, so the first hit ends
    // the search.
    const wxPoint mouse = wxGetMousePosition();
    for (KaCanvas* canvas : {cellCanvas, aggregationColCanvas, aggregationRowCanvas}) {
        if (canvas->IsShownOnScreen() && canvas->GetScreenRect().Contains(mouse)) {
            // The canvas finds what now lies under the resting pointer first.
            canvas->handleMove(canvas->ScreenToClient(mouse));
            syncHovers(canvas);
            return;
        }
    }
}

SlotResult Table::onMouseMoved(KaCanvasActionSlotData data) {
    syncHovers(data.sender);
    return SlotResult::NEXT_SLOT;
}

SlotResult Table::onCanvasLeft(KaCanvasActionSlotData) {
    // The highlight was mirrored to the neighbours, so leaving one canvas has to clear all three.
    for (KaCanvas* canvas : {cellCanvas, aggregationColCanvas, aggregationRowCanvas})
        canvas->unsetHover();
    refreshValueAndAggCanvas();
    return SlotResult::NEXT_SLOT;
}

void Table::refreshValueAndAggCanvas() {
    // Refresh only marks the windows for painting; several calls in one event therefore end in a
    // common repaint, although the counter counts each call.
    ++valueAndAggRefreshCount;
    for (KaCanvas* canvas : {cellCanvas, aggregationRowCanvas, aggregationColCanvas})
        canvas->Refresh(true);
}

bool Table::moveSizerRange(PaintedSizer* sizer, std::uint64_t from, std::uint64_t count,
                           std::uint64_t to) {
    if (!sizer || count == 0)
        return false;
    // `from` and `count` must name existing items, while `to` is an insertion index and may equal
    // the size, meaning "behind the last". Indexes that do not fit give false and leave the sizer
    // as it was.
    const std::uint64_t size = sizer->size();
    if (from >= size || from + count > size || to > size)
        return false;
    // A sizer whose layout still holds places the moved items itself: only the stretch they
    // pass through changes, and nothing needs laying out again.
    return sizer->moveRangeInPlace(from, count, to) || sizer->moveRange(from, count, to);
}

// Every sizer of the row moves, whatever the earlier moves gave: the results are combined
// afterwards, so that cells and totals never stay behind their header.
bool Table::moveLeftItemVisualItems(std::uint64_t from, std::uint64_t to) {
    // A left item is one header, two items of the rows sizer and two of the aggregation column;
    // all three places have to move by the same distance.
    bool moved = moveSizerRange(headerColCanvas->getSizer(), from, 1, to);
    PaintedSizer* root = cellCanvas->getSizer();
    PaintedSizer* rows = sizerAt(root, 0);
    // The header may have moved already at this point. The false result makes reorderItems rebuild
    // the table, which puts header and cells back in step.
    if (!rows)
        return false;
    // The rows of the range keep their places between them: only that band changes.
    const auto [first, last] = movedRange(from, to);
    // Taken before the move, while indexes and places still belong together. The factor 2 comes
    // from the highlight and cell sizer of each row: moving row 1 to insertion index 4 affects
    // rows 1 to 3, that is items 2 to 7.
    const wxRect band = spanOfItems(root, 0, 2 * first, 2 * last + 1, false);
    const bool cellsMoved = moveSizerRange(rows, 2 * from, 2, 2 * to);
    // One band can describe one move. If an earlier move still waits for its layout, an empty area
    // is stored instead, and the re-layout then covers the whole cell canvas.
    if (cellsMoved)
        movedRows = movedRows ? MovedBand() : MovedBand{band, first, last};
    moved = cellsMoved || moved;
    PaintedSizer* totals = aggregationColCanvas->getSizer();
    if (totals && !totals->isEmpty()) {
        const bool totalsMoved = moveSizerRange(totals, 2 * from, 2, 2 * to);
        moved = totalsMoved || moved;
    }
    return moved;
}

// A column is spread over many sizers: its header, its highlight, one cell in each row and a pair
// in the aggregation row. They are moved one after the other, with doubled indexes only where the
// items come in pairs.
bool Table::moveCodeVisualItems(std::uint64_t from, std::uint64_t to) {
    bool moved = moveSizerRange(headerRowCanvas->getSizer(), from, 1, to);
    PaintedSizer* root = cellCanvas->getSizer();
    PaintedSizer* rows = sizerAt(root, 0);
    PaintedSizer* highlights = sizerAt(root, 1);
    if (!rows || !highlights)
        return false;
    const auto [first, last] = movedRange(from, to);
    // The highlights give the horizontal extent of the columns, one item for each, and must be
    // read before they move.
    const wxRect band = spanOfItems(root, 1, first, last, true);
    const bool highlightsMoved = moveSizerRange(highlights, from, 1, to);
    if (highlightsMoved)
        movedColumns = movedColumns ? MovedBand() : MovedBand{band, first, last};
    moved = highlightsMoved || moved;
    // Odd items are the cell sizers; the even ones between them are row highlights, which a column
    // move does not touch.
    for (std::size_t i = 1; i < rows->size(); i += 2) {
        PaintedSizer* cells = sizerAt(rows, i);
        if (!cells)
            return false;
        const bool cellsMoved = moveSizerRange(cells, from, 1, to);
        moved = cellsMoved || moved;
    }
    PaintedSizer* totals = aggregationRowCanvas->getSizer();
    if (totals && !totals->isEmpty()) {
        const bool totalsMoved = moveSizerRange(totals, 2 * from, 2, 2 * to);
        moved = totalsMoved || moved;
    }
    // With codes on both axes the same list orders rows and columns, so the rows make the same
    // move with the same indexes.
    if (type == Type::CODES_CODES) {
        const bool mirrored = moveLeftItemVisualItems(from, to);
        moved = mirrored || moved;
    }
    return moved;
}

// Brings layout and hit-testing up to date after the painted items have changed places. The caller
// says which axes moved, and the bands left by the move functions say where.
void Table::reLayoutVisualOrderChange(bool rowsMoved, bool colsMoved) {
    if (!rowsMoved && !colsMoved)
        return;
    Freeze();
    // The destructor ends the freeze on every way out of the function, an exception included; a
    // table left frozen would no longer repaint.
    struct Thaw {
        wxWindow* window;
        ~Thaw() { window->Thaw(); }
    } thaw{this};
    if (rowsMoved) {
        headerColCanvas->layout(false, LayoutMode::DirtyOnly);
        aggregationColCanvas->layout(false, LayoutMode::DirtyOnly);
    }
    if (colsMoved) {
        headerRowCanvas->layout(false, LayoutMode::DirtyOnly);
        aggregationRowCanvas->layout(false, LayoutMode::DirtyOnly);
    }
    // A move of rows or of columns alone changed one band of the cell canvas: its hit-test
    // entries are handed to the moved cells there instead of refilling the whole tree.
    const std::optional<MovedBand>& band = rowsMoved ? movedRows : movedColumns;
    PaintedSizer* root = cellCanvas->getSizer();
    PaintedSizer* rows = sizerAt(root, 0);
    PaintedSizer* highlights = sizerAt(root, 1);
    // The short way needs exactly one moved axis and a known band. With codes on both axes a move
    // changes a horizontal and a vertical band at once, and the whole canvas is laid out instead.
    if (rowsMoved != colsMoved && band && !band->area.IsEmpty() && rows && highlights) {
        const MovedBand moved = *band;
        cellCanvas->layoutWithin(moved.area, [&](std::vector<PaintedScope>& out) {
            // The scopes of the moved items, collected as the canvas's tree does.
            const wxPoint rowsOffset = root->getItemInnerOffset(0, wxPoint(0, 0));
            // Moved rows lie side by side in the rows sizer, so one range holds their highlights
            // and cells. Moved columns have to be gathered from the highlights and from each row
            // separately, with the offset of that row added.
            if (rowsMoved) {
                rows->collectItems(out, rowsOffset, 2 * moved.first, 2 * moved.last + 1);
                return;
            }
            highlights->collectItems(out, root->getItemInnerOffset(1, wxPoint(0, 0)), moved.first,
                                     moved.last);
            for (std::size_t i = 1; i < rows->size(); i += 2)
                if (const PaintedSizer* cells = sizerAt(rows, i))
                    cells->collectItems(out, rows->getItemInnerOffset(i, rowsOffset), moved.first,
                                        moved.last);
        });
    } else {
        cellCanvas->layout(false, LayoutMode::DirtyOnly);
    }
    // The bands are used up whichever way was taken. If they stayed, the next single move would be
    // taken for a second one and lose the short way.
    movedColumns.reset();
    movedRows.reset();
    // The pointer has not moved, but another item may now lie under it.
    syncHovers();
    refreshValueAndAggCanvas();
}

void Table::redesign() {
    // The new design is built in the current order, so neither the stale mark nor a band from an
    // earlier move applies to it any more.
    designStale = false;
    movedColumns.reset();
    movedRows.reset();
    clearCanvas();
    if (!data.empty()) {
        layoutDesign();
        layoutCanvas();
    }
    // Also run for an empty filter: the cleared canvases offer no labels, and both widths return
    // to their minimum.
    fitColumnsToLabels();
}

void Table::layoutDesignIfStale() {
    if (!designStale)
        return;
    // Keeps the window frozen until the function returns, so that neither the cleared canvases nor
    // the scroll position before its restoration can be seen.
    wxWindowUpdateLocker frozen(this);
    const wxPoint remembered = getScrollPos();
    redesign();
    scroll(remembered);
}

namespace {

/// Moves the entry at `from` to the insertion index `to` (counted before the move); false when
/// either is out of range or the entry would stay in place.
template <class T> bool moveEntry(std::vector<T>& list, std::uint64_t from, std::uint64_t to) {
    // Inserting before the entry itself or right behind it are two names for its present place,
    // and both count as no move.
    if (from >= list.size() || to > list.size() || to == from || to == from + 1)
        return false;
    // Copied first, because the erase shifts everything behind it. In A B C D, moving index 1 to 3
    // removes B, lowers the target to 2 and gives A C B D.
    T entry = list[from];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to > from ? to - 1 : to), entry);
    return true;
}

bool isLeftItem(const std::shared_ptr<Memoable>& item) {
    return std::dynamic_pointer_cast<Text>(item) || std::dynamic_pointer_cast<Group>(item) ||
           std::dynamic_pointer_cast<AIDialog>(item);
}

/// The place of the item in the list, or the list's size when it is not there.
template <class T>
std::uint64_t indexOf(const std::vector<std::shared_ptr<T>>& list, const Memoable* item) {
    // Identity is decided by address, as seen through the common base Memoable. The list's size as
    // the answer for "not found" is caught by the range test in handleDropData.
    const auto found = std::find_if(list.begin(), list.end(), [item](const auto& entry) {
        return static_cast<const Memoable*>(entry.get()) == item;
    });
    return static_cast<std::uint64_t>(found - list.begin());
}

} // namespace

bool Table::handleDropData(const DropTarget* target) {
    if (!target)
        return false;
    // The local copy has to outlive `weak`, which points into it. Given a pointer, any_cast
    // answers another type with null instead of an exception.
    const std::any dragData = target->getInternalData();
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragData);
    if (!weak)
        return false;
    // The drag holds a weak pointer, so the item may have died on the way. From here on the shared
    // pointer keeps it alive until the drop is handled.
    const std::shared_ptr<Memoable> dragged = weak->lock();
    if (!dragged)
        return false;
    const DropPosition& position = target->getDropPosition();
    if (!position.isValid())
        return false;
    // The place refers to painted headers: after a rebuild during the drag (an item deleted
    // meanwhile) they are disposed, and only headers of the shown scene may be looked at.
    const int placeScene = target == headerRowDropTarget   ? rowDropPlaceScene
                           : target == headerColDropTarget ? colDropPlaceScene
                                                           : -1;
    // A target that is neither of the two header targets has scene -1, as has one that never
    // looked for a place. The generation starts at 0 and only rises, so neither can match.
    if (placeScene != sceneGeneration)
        return false;
    // Up to the end of the search below the neighbour is used as an address only. It is looked
    // into after it has been found among the headers now shown.
    Painted* const neighbourElement = position.getNeighbor().getReference().getPainted();
    const PaintedSizer* headers = target->getCanvas() ? target->getCanvas()->getSizer() : nullptr;
    bool shown = false;
    for (std::size_t i = 0; headers && !shown && i < headers->size(); ++i)
        shown = headers->getSizerItems()[i].getReference().getPainted() == neighbourElement;
    if (!shown)
        return false;
    const auto* row = dynamic_cast<PaintedEntity*>(neighbourElement);
    const std::shared_ptr<Memoable> neighbour = row ? row->getMemoableShPtr() : nullptr;
    if (!neighbour || neighbour == dragged)
        return false;
    const RelativePosition relation = position.getRelativeToNeighbor();
    if (relation != RelativePosition::BEFORE && relation != RelativePosition::AFTER)
        return false;

    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint64_t size = 0;
    bool codes = false;
    // The kinds of both items decide the axis, not the canvas. A pair of one code and one left
    // item has no common order and is refused.
    if (std::dynamic_pointer_cast<Code>(dragged) && std::dynamic_pointer_cast<Code>(neighbour)) {
        // Read in the same way as in reorderItems, so the indexes found here mean the same entries
        // there.
        const std::vector<std::shared_ptr<Code>> list =
            PointerUtils::lockList(data.getCodes(false));
        from = indexOf(list, dragged.get());
        to = indexOf(list, neighbour.get());
        size = list.size();
        codes = true;
    } else if (isLeftItem(dragged) && isLeftItem(neighbour)) {
        const std::vector<std::shared_ptr<Memoable>> list =
            PointerUtils::lockList(data.getTextAndGroups());
        from = indexOf(list, dragged.get());
        to = indexOf(list, neighbour.get());
        size = list.size();
    } else {
        return false;
    }
    if (from >= size || to >= size)
        return false;
    // The neighbour's index is the insertion index in front of it, one more is behind it. In A B C
    // D, A dropped before C gives 2 and B A C D; dropped after C it gives 3 and B C A D.
    if (relation == RelativePosition::AFTER)
        ++to;
    // A drop in front of or right behind the item's own place moves nothing.
    return reorderItems(codes, from, to);
}

SlotResult Table::onInternalDropFinishedOnRowCanvas(DropTargetActionSlotData) {
    handleDropData(headerRowDropTarget);
    return SlotResult::NEXT_SLOT;
}

SlotResult Table::onInternalDropFinishedOnColCanvas(DropTargetActionSlotData) {
    handleDropData(headerColDropTarget);
    return SlotResult::NEXT_SLOT;
}

SlotResult Table::onDropPlaceSought(DropTargetActionSlotData data) {
    // The sender is compared through the signal's base class, so the drop targets are cast to it.
    // Inside this function the parameter `data` hides the filter data of the same name.
    if (data.sender == static_cast<DropTargetActionObserveable*>(headerRowDropTarget))
        rowDropPlaceScene = sceneGeneration;
    else if (data.sender == static_cast<DropTargetActionObserveable*>(headerColDropTarget))
        colDropPlaceScene = sceneGeneration;
    return SlotResult::NEXT_SLOT;
}

bool Table::reorderItems(bool codes, std::uint64_t from, std::uint64_t to) {
    if (codes) {
        std::vector<std::shared_ptr<Code>> list = PointerUtils::lockList(data.getCodes(false));
        // A move that changes nothing ends here, before the filter or the painted items are
        // touched.
        if (!moveEntry(list, from, to))
            return false;
        data.setCodes(list);
    } else {
        std::vector<std::shared_ptr<Memoable>> list =
            PointerUtils::lockList(data.getTextAndGroups());
        if (!moveEntry(list, from, to))
            return false;
        data.setLeftItemsOrder(list);
    }
    // Read before anything is moved, since a rebuild through applyFilter chooses a scroll position
    // of its own.
    const wxPoint remembered = getScrollPos();
    const bool moved = codes ? moveCodeVisualItems(from, to) : moveLeftItemVisualItems(from, to);
    if (moved) {
        // Left items move rows, codes move columns, and codes in a table of codes by codes move
        // both.
        reLayoutVisualOrderChange(!codes || type == Type::CODES_CODES, codes);
        // The shown calculation's numbers and the moved cells agree; every other calculation
        // and the next full computation count in the new order.
        designStale = true;
        model.forgetCalculated();
    } else {
        // Reached when nothing could be moved or a part was missing. The new order is already
        // stored in the filter, so the rebuild shows it.
        applyFilter();
    }
    scroll(remembered);
    return true;
}
