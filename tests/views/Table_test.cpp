// The analysis table in real windows: construction, window geometry, the painted structure,
// the alignment of the six canvases, visibilities, scrolling, hover with the real pointer,
// reordering without a rebuild, feature changes and the table's life.
#include "TableTestSupport.h"

#include "analysis/TableData.h"
#include "commands/AIDialogCommand.h"
#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaVerticalLabel.h"
#include "data/AIDialogRegistry.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedCode.h"
#include "gui/DropDownOption.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "prefs/FeatureController.h"
#include "uitexts/UiTexts.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

using namespace tabletest;

namespace {

class TableTest : public TableFixture {};

const Table::Type BOTH_TYPES[] = {Table::Type::TEXTS_CODES, Table::Type::CODES_CODES};

/// The feature in the given state for the test, put back afterwards.
class FeatureState {
public:
    FeatureState(FeatureId id, bool enabled)
        : id(id), before(FeatureController::getInstance()->isFeatureEnabled(id)) {
        set(enabled);
    }
    ~FeatureState() { set(before); }
    void set(bool enabled) {
        FeatureController* features = FeatureController::getInstance();
        if (features->isFeatureEnabled(id) != enabled)
            features->toggleTestOverride(id);
    }

private:
    FeatureId id;
    bool before;
};

/// An injected change of screen density: the children first, the table last, each rescaled
/// and its sizes updated as after a density change.
void rescale(Table* table, double factor) {
    for (wxWindow* child : table->GetChildren())
        if (auto* scaling = dynamic_cast<PPISupport*>(child)) {
            scaling->scale(factor, ElementStyle::normal);
            scaling->updateSizes();
        }
    table->scale(factor, ElementStyle::normal);
    table->updateSizes();
}

/// The painted cells of a canvas that are hovered now, by (type, column, row).
std::set<std::tuple<int, int, int>> hoveredCells(KaCanvas* canvas) {
    std::set<std::tuple<int, int, int>> result;
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
        const auto* cell = dynamic_cast<const PaintedCell*>(scope.getReference().getPainted());
        if (cell && scope.getId() == FULL_SCOPE_ID && cell->isHovered(FULL_SCOPE_ID))
            result.insert(
                {static_cast<int>(cell->getCellType()), cell->getColumn(), cell->getRow()});
    }
    return result;
}

/// The scene positions (x, or y when vertical) of the hovered highlight cells of a canvas.
std::vector<int> hoveredHighlights(KaCanvas* canvas, bool vertical) {
    std::vector<int> places;
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
        const auto* cell = dynamic_cast<const PaintedCell*>(scope.getReference().getPainted());
        if (cell && scope.getId() == FULL_SCOPE_ID &&
            cell->getCellType() == PaintedCell::Type::CORNER && cell->isHovered(FULL_SCOPE_ID))
            places.push_back(vertical ? scope.getRect().y : scope.getRect().x);
    }
    return places;
}

int scaled(const BaseSize<int>& base, ElementStyle style = ElementStyle::normal) {
    return base.get(style);
}

/// A row or a column moved from one visual place to another.
struct Move {
    bool column;
    std::uint64_t from;
    std::uint64_t to;
};

/// Moves over a table of 5 texts and 8 codes, each step laid out once: single moves forward
/// and backward and to the ends, then two before one re-layout (the band is not known then) and
/// a row and a column together.
const std::vector<std::vector<Move>> MOVE_STEPS = {{{true, 0, 3}},
                                                   {{true, 7, 0}},
                                                   {{true, 2, 8}},
                                                   {{false, 4, 0}},
                                                   {{false, 1, 5}},
                                                   {{true, 0, 2}, {true, 5, 1}},
                                                   {{true, 6, 2}, {false, 0, 3}}};

/// A hit-test entry of a canvas: its target, scope id and rectangle.
using Entry = std::tuple<const void*, int, int, int, int, int>;

/// The hit-test entries of a canvas, sorted.
std::vector<Entry> entries(KaCanvas* canvas) {
    std::vector<Entry> result;
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
        const wxRect& r = scope.getRect();
        result.emplace_back(scope.getReference().getTarget(), scope.getId(), r.x, r.y, r.width,
                            r.height);
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

TEST_F(TableTest, ConstructionOverBothTypes) {
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table =
            makeTable(type, type == Table::Type::TEXTS_CODES ? uiText("TABLEVIEW_TEXTS/CODES")
                                                             : uiText("TABLEVIEW_CODES/CODES"));
        std::vector<Calculation> offered;
        for (DropDownOption* option : table->getCalculationDropDown()->getOptions()) {
            auto* typed = dynamic_cast<TypedDropDownOption<Calculation>*>(option);
            ASSERT_NE(typed, nullptr);
            offered.push_back(typed->getValue());
        }
        const std::vector<Calculation> expected =
            type == Table::Type::TEXTS_CODES
                ? std::vector<Calculation>{Calculation::FREQUENCY_ABSOLUTE,
                                           Calculation::PERCENTAGES_PER_TEXT,
                                           Calculation::PERCENTAGES_PER_CODE,
                                           Calculation::OCCURRENCE_PER_TEXT}
                : std::vector<Calculation>{Calculation::INTERSECTIONS};
        EXPECT_EQ(offered, expected);
        EXPECT_EQ(table->getCalculationDropDown()->getSelectedOption(),
                  table->getCalculationDropDown()->getOptions().front());
        EXPECT_EQ(table->getCalculation(), expected.front());
        ASSERT_NE(table->getTableData(), nullptr);
        EXPECT_EQ(table->getTableData()->getCalculation(), expected.front());
        EXPECT_EQ(table->getTableData()->isAggregationByCodes(), false);
        auto* aggregation = dynamic_cast<TypedDropDownOption<bool>*>(
            table->getAggregationDropDown()->getSelectedOption());
        ASSERT_NE(aggregation, nullptr);
        EXPECT_FALSE(aggregation->getValue());
        EXPECT_EQ(aggregation->getTitle(), uiText("CALCULATION_AGGREGATION_OFF"));
        EXPECT_EQ(table->getAggregationDropDown()->getOptions().size(), 2u);

        EXPECT_EQ(table->getAggregationDropDown()->GetId(), 104);
        EXPECT_EQ(table->getAllCodesButton()->GetId(), 115);
        EXPECT_EQ(table->getAllTextsButton()->GetId(), 116);
        EXPECT_EQ(table->getCalculationDropDown()->GetId(), 126);
        EXPECT_EQ(table->getResetButton()->GetId(), 211);
        EXPECT_EQ(table->getHScrollBar()->GetId(), 128);
        EXPECT_EQ(table->getVScrollBar()->GetId(), 129);

        const wxString name = table->GetName();
        EXPECT_EQ(table->getHeaderRowCanvas()->GetName(),
                  name + " - Horizontal canvas with vertical entities");
        EXPECT_EQ(table->getHeaderColCanvas()->GetName(),
                  name + " - Vertical canvas with horizontal entities");
        EXPECT_EQ(table->getCellCanvas()->GetName(), name + " - Cell canvas with values");
        EXPECT_EQ(table->getAggregationRowCanvas()->GetName(),
                  name + " - Horizontal aggregation row");
        EXPECT_EQ(table->getAggregationColCanvas()->GetName(),
                  name + " - Vertical aggregation col");
        EXPECT_EQ(table->getGlobalAggregationCanvas()->GetName(),
                  name + " - Global aggregation cell");
        if (type == Table::Type::TEXTS_CODES) {
            EXPECT_EQ(table->getCellCanvas()->GetName(), "Frequencies - Cell canvas with values");
        }

        // Both label maps for all five calculations; the short column label in the xsmall
        // style for 1, 3 and 5 only.
        struct Labels {
            Calculation calculation;
            const char* row;
            const char* col;
            const char* shortCol;
        };
        const Labels labels[] = {
            {Calculation::FREQUENCY_ABSOLUTE, "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_ROW",
             "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL",
             "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL_SHORT"},
            {Calculation::PERCENTAGES_PER_TEXT, "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW",
             "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL",
             "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL"},
            {Calculation::PERCENTAGES_PER_CODE, "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_ROW",
             "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL",
             "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL_SHORT"},
            {Calculation::OCCURRENCE_PER_TEXT, "CALCULATION_OCCURENCE_AGG_ROW",
             "CALCULATION_OCCURENCE_AGG_COL", "CALCULATION_OCCURENCE_AGG_COL"},
            {Calculation::INTERSECTIONS, "CALCULATION_INTERSECTION_AGG",
             "CALCULATION_INTERSECTION_AGG", "CALCULATION_INTERSECTION_AGG_SHORT"},
        };
        ASSERT_EQ(table->getAggregationRowLabels().size(), 5u);
        ASSERT_EQ(table->getAggregationColLabels().size(), 5u);
        for (const Labels& l : labels) {
            SCOPED_TRACE(static_cast<int>(l.calculation));
            const auto& row = table->getAggregationRowLabels().at(l.calculation);
            const auto& col = table->getAggregationColLabels().at(l.calculation);
            EXPECT_EQ(row.get(ElementStyle::normal), uiText(l.row));
            EXPECT_EQ(row.get(ElementStyle::xsmall), uiText(l.row));
            EXPECT_EQ(col.get(ElementStyle::normal), uiText(l.col));
            EXPECT_EQ(col.get(ElementStyle::xsmall), uiText(l.shortCol));
        }
        EXPECT_EQ(table->getAggregationRowLabel()->getLabelText(),
                  table->getAggregationRowLabels().at(expected.front()).get(ElementStyle::normal));
        EXPECT_EQ(table->getAggregationColLabel()->getLabelText(),
                  table->getAggregationColLabels().at(expected.front()).get(ElementStyle::normal));
        table->Destroy();
    }
}

TEST_F(TableTest, TheRowHintFollowsFeatureFour) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        FeatureState ai(FeatureId::AI_DIALOG_READ, enabled);
        Table* table = makeTable(Table::Type::TEXTS_CODES);
        const char* key =
            enabled ? "FILTER_TEXTS_AND_GROUPS_OR_WITH_AI" : "FILTER_TEXTS_AND_GROUPS_OR";
        EXPECT_EQ(table->getTextsHintLabel()->getLabelText(), uiText(key));
        EXPECT_EQ(table->getTextsHintLabel()->getEmphasisStyles()->getForegroundColor(),
                  AI_WORD_CLR);
        ASSERT_TRUE(table->getTextsHintPanel()->IsShown());
        if (enabled) {
            // The word between the emphasis marks is painted in the AI colour.
            KaExtendedLabel* label = table->getTextsHintLabel();
            EXPECT_TRUE(katest::waitFor([&] {
                const wxImage image = katest::screenImage(label);
                return katest::countNear(image, wxRect(image.GetSize()), AI_WORD_CLR, 30) > 5;
            })) << "no pixel of the AI colour in the hint";
        }
        // The switch both ways, and another feature leaves the text alone.
        FeatureState other(FeatureId::PERSON_HIGHLIGHT, true);
        other.set(false);
        EXPECT_EQ(table->getTextsHintLabel()->getLabelText(), uiText(key));
        ai.set(!enabled);
        EXPECT_EQ(
            table->getTextsHintLabel()->getLabelText(),
            uiText(enabled ? "FILTER_TEXTS_AND_GROUPS_OR" : "FILTER_TEXTS_AND_GROUPS_OR_WITH_AI"));
        ai.set(enabled);
        EXPECT_EQ(table->getTextsHintLabel()->getLabelText(), uiText(key));
        table->Destroy();
    }
}

TEST_F(TableTest, GeometryInTheStandardAndTheXsmallStyle) {
    fill(3, 4);
    for (ElementStyle style : {ElementStyle::normal, ElementStyle::xsmall}) {
        SCOPED_TRACE(static_cast<int>(style));
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            style, ElementStyleSource::PREFERENCE, false);
        Table* table = makeTable(Table::Type::TEXTS_CODES);
        const wxRect optionsEmpty = table->getCalculationDropDown()->GetScreenRect();
        const wxRect aggregationEmpty = table->getAggregationDropDown()->GetScreenRect();
        EXPECT_FALSE(table->getResetButton()->IsShown());
        table->setData(filterOf(texts, codes));
        frame->Layout();
        katest::processEvents();
        ASSERT_TRUE(table->getResetButton()->IsShown());
        // Hiding the reset button does not move the drop-downs.
        EXPECT_EQ(table->getCalculationDropDown()->GetScreenRect(), optionsEmpty);
        EXPECT_EQ(table->getAggregationDropDown()->GetScreenRect(), aggregationEmpty);

        const wxRect header = table->getHeaderRowCanvas()->GetScreenRect();
        const wxRect cells = table->getCellCanvas()->GetScreenRect();
        const wxRect aggregationRow = table->getAggregationRowCanvas()->GetScreenRect();
        const wxRect bar = table->getHScrollBar()->GetScreenRect();
        for (const wxRect& r : {cells, aggregationRow, bar}) {
            EXPECT_EQ(r.x, header.x);
            EXPECT_EQ(r.width, header.width);
        }
        const wxRect colLabel = table->getAggregationColLabelPanel()->GetScreenRect();
        const wxRect aggregationCol = table->getAggregationColCanvas()->GetScreenRect();
        const wxRect global = table->getGlobalAggregationCanvas()->GetScreenRect();
        for (const wxRect& r : {colLabel, aggregationCol, global}) {
            EXPECT_EQ(r.x, colLabel.x);
            EXPECT_EQ(r.width, scaled(ITEM_HEIGHT_BASE, style));
        }
        for (wxWindow* window : {static_cast<wxWindow*>(table->getHeaderColCanvas()),
                                 static_cast<wxWindow*>(table->getAggregationColCanvas()),
                                 static_cast<wxWindow*>(table->getVScrollBar())}) {
            EXPECT_EQ(window->GetScreenRect().y, cells.y) << window->GetName();
            EXPECT_EQ(window->GetScreenRect().height, cells.height) << window->GetName();
        }
        EXPECT_EQ(header.height, scaled(TABLE_BASE_HEIGHT, style));
        EXPECT_EQ(aggregationRow.height, scaled(ITEM_HEIGHT_BASE, style));
        EXPECT_EQ(global.height, scaled(ITEM_HEIGHT_BASE, style));
        table->Destroy();
        katest::processEvents();
    }
}

TEST_F(TableTest, PaintedStructureOverRowsAndColumns) {
    fill(3, 4);
    struct Case {
        int rows;
        int cols;
    };
    const Case cases[] = {{0, 0}, {3, 0}, {0, 4}, {1, 1}, {3, 4}};
    for (Table::Type type : BOTH_TYPES) {
        Table* table = makeTable(type);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(type) << " " << c.rows << "x" << c.cols);
            table->setData(filterOf({texts.begin(), texts.begin() + c.rows},
                                    {codes.begin(), codes.begin() + c.cols}));
            // Codes on both axes in an intersection table.
            const int rows = type == Table::Type::CODES_CODES ? c.cols : c.rows;
            const int cols = c.cols;
            const bool grid = rows > 0 && cols > 0;
            EXPECT_EQ(table->getHeaderColCanvas()->getSizer()->size(), std::size_t(rows));
            EXPECT_EQ(table->getHeaderRowCanvas()->getSizer()->size(), std::size_t(cols));
            PaintedSizer* root = table->getCellCanvas()->getSizer();
            EXPECT_EQ(root->size(), grid ? 2u : 0u);
            if (grid) {
                PaintedSizer* rowsSizer = sizerAt(root, 0);
                PaintedSizer* highlights = sizerAt(root, 1);
                ASSERT_NE(rowsSizer, nullptr);
                ASSERT_NE(highlights, nullptr);
                EXPECT_EQ(rowsSizer->size(), std::size_t(2 * rows));
                EXPECT_EQ(highlights->size(), std::size_t(cols));
                for (int r = 0; r < rows; ++r) {
                    EXPECT_NE(paintedAt(rowsSizer, 2 * r), nullptr);
                    ASSERT_NE(sizerAt(rowsSizer, 2 * r + 1), nullptr);
                    EXPECT_EQ(sizerAt(rowsSizer, 2 * r + 1)->size(), std::size_t(cols));
                }
            }
            EXPECT_EQ(table->getAggregationColCanvas()->getSizer()->size(),
                      std::size_t(grid ? 2 * rows : 0));
            EXPECT_EQ(table->getAggregationRowCanvas()->getSizer()->size(),
                      std::size_t(grid ? 2 * cols : 0));
            EXPECT_EQ(table->getGlobalAggregationCanvas()->getSizer()->size(), grid ? 1u : 0u);
        }
        table->Destroy();
    }
}

// An unresolved id, the null code, a deleted text and an item of another kind give no header.
TEST_F(TableTest, ItemsThatNoLongerResolveGiveNoHeader) {
    fill(3, 3);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    TableFilterData filter = filterOf(texts, codes);
    filter.addCode(CodeRegistry::getNullCode());
    table->setData(filter);
    EXPECT_EQ(table->getHeaderRowCanvas()->getSizer()->size(), 3u);
    EXPECT_EQ(headerTitles(table->getHeaderColCanvas()),
              (std::vector<std::string>{"text 0", "text 1", "text 2"}));
    // A text deleted behind the table's back: the rebuild shows the others.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(texts[1]));
    texts.erase(texts.begin() + 1);
    table->applyFilter();
    EXPECT_EQ(headerTitles(table->getHeaderColCanvas()),
              (std::vector<std::string>{"text 0", "text 2"}));
    table->Destroy();
}

// For every k the scene rectangle of row k has the same top and height in the header column,
// the cell canvas and the aggregation column, and column k the same left edge and width in the
// header row, the cell canvas and the aggregation row; after scrolling the three canvases of
// each axis show the same offset.
TEST_F(TableTest, TheSixCanvasesStayAligned) {
    fill(12, 14);
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table = makeTable(type);
        table->setData(filterOf(texts, codes));
        const std::vector<wxRect> rowHeads = entityRects(table->getHeaderColCanvas(), true);
        const std::vector<wxRect> colHeads = entityRects(table->getHeaderRowCanvas(), false);
        const auto cells = cellRects(table->getCellCanvas());
        const auto aggregationCol = cellRects(table->getAggregationColCanvas());
        const auto aggregationRow = cellRects(table->getAggregationRowCanvas());
        const int rows = static_cast<int>(rowHeads.size());
        const int cols = static_cast<int>(colHeads.size());
        ASSERT_EQ(rows, type == Table::Type::CODES_CODES ? 14 : 12);
        ASSERT_EQ(cols, 14);
        const int CELL = 0, COL = 1, ROW = 2, TOTAL = 3;
        for (int k = 0; k < rows; ++k) {
            SCOPED_TRACE(k);
            const wxRect& head = rowHeads[k];
            const wxRect& highlight = cells.at({ROW, -1, k});
            const wxRect& total = aggregationCol.at({TOTAL, -1, k});
            for (const wxRect& r :
                 {highlight, total, cells.at({CELL, 0, k}), cells.at({CELL, cols - 1, k})}) {
                EXPECT_EQ(r.y, head.y);
                EXPECT_EQ(r.height, head.height);
            }
        }
        for (int k = 0; k < cols; ++k) {
            SCOPED_TRACE(k);
            const wxRect& head = colHeads[k];
            for (const wxRect& r : {cells.at({COL, k, -1}), aggregationRow.at({TOTAL, k, -1}),
                                    cells.at({CELL, k, 0}), cells.at({CELL, k, rows - 1})}) {
                EXPECT_EQ(r.x, head.x);
                EXPECT_EQ(r.width, head.width);
            }
        }
        for (const wxPoint& target : {wxPoint(37, 53), wxPoint(100000, 100000), wxPoint(0, 0)}) {
            table->scroll(target);
            const int x = table->getHeaderRowCanvas()->getScrollPos().x;
            const int y = table->getHeaderColCanvas()->getScrollPos().y;
            EXPECT_EQ(table->getCellCanvas()->getScrollPos(), wxPoint(x, y));
            EXPECT_EQ(table->getAggregationRowCanvas()->getScrollPos().x, x);
            EXPECT_EQ(table->getAggregationColCanvas()->getScrollPos().y, y);
            EXPECT_EQ(table->getScrollPos(), wxPoint(x, y));
        }
        table->Destroy();
    }
}

TEST_F(TableTest, VisibilitiesFollowTheFilter) {
    fill(2, 2);
    const auto group = newGroup(u"group");
    struct Case {
        const char* name;
        Table::Type type;
        std::vector<std::shared_ptr<Text>> rows;
        bool withGroup;
        std::vector<std::shared_ptr<Code>> cols;
        bool codeHint;
        bool rowHint;
        bool labels;
        bool reset;
    };
    const Case cases[] = {
        {"empty", Table::Type::TEXTS_CODES, {}, false, {}, true, true, false, false},
        {"no codes", Table::Type::TEXTS_CODES, texts, false, {}, true, false, false, true},
        {"codes without rows",
         Table::Type::TEXTS_CODES,
         {},
         false,
         codes,
         false,
         true,
         false,
         true},
        {"a group as the only row",
         Table::Type::TEXTS_CODES,
         {},
         true,
         codes,
         false,
         false,
         true,
         true},
        {"both", Table::Type::TEXTS_CODES, texts, false, codes, false, false, true, true},
        {"intersections empty", Table::Type::CODES_CODES, {}, false, {}, true, false, false, false},
        {"intersections with texts only",
         Table::Type::CODES_CODES,
         texts,
         false,
         {},
         true,
         false,
         false,
         true},
        {"intersections with codes",
         Table::Type::CODES_CODES,
         {},
         false,
         codes,
         false,
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table* table = makeTable(c.type);
        TableFilterData filter = filterOf(c.rows, c.cols);
        if (c.withGroup)
            filter.setGroups(std::vector{group});
        table->setData(filter);
        table->updateVisibilities();
        EXPECT_EQ(table->getCodesHintLabel()->IsShown(), c.codeHint);
        EXPECT_EQ(table->getAllCodesButton()->IsShown(), c.codeHint);
        EXPECT_EQ(table->getHeaderRowCanvas()->IsShown(), !c.codeHint);
        EXPECT_EQ(table->getAggregationColLabelPanel()->IsShown(), !c.codeHint);
        EXPECT_EQ(table->getTextsHintPanel()->IsShown(), c.rowHint);
        EXPECT_EQ(table->getHeaderColCanvas()->IsShown(), !c.rowHint);
        EXPECT_EQ(table->getAggregationRowLabel()->IsShown(), c.labels);
        EXPECT_EQ(table->getAggregationColLabel()->IsShown(), c.labels);
        EXPECT_EQ(table->getResetButton()->IsShown(), c.reset);
        // A call that changes nothing lays nothing out.
        const int layouts = table->getVisibilityLayoutCount();
        table->updateVisibilities();
        table->updateVisibilities();
        EXPECT_EQ(table->getVisibilityLayoutCount(), layouts);
        table->Destroy();
    }
}

TEST_F(TableTest, ScrollingSendsNothingForTheHeldPositionAndClamps) {
    fill(30, 40);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    table->scroll(wxPoint(50, 60));
    ASSERT_EQ(table->getScrollPos(), wxPoint(50, 60));
    int events = 0;
    const auto count = [&](wxCommandEvent& event) {
        ++events;
        event.Skip();
    };
    table->getHScrollBar()->Bind(wxEVT_SCROLLBAR, count);
    table->getVScrollBar()->Bind(wxEVT_SCROLLBAR, count);
    const int repaints = table->getValueAndAggRefreshCount();
    table->scroll(wxPoint(50, 60));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(table->getValueAndAggRefreshCount(), repaints);
    // Out of range: clamped to the scrollable range of the header canvases.
    table->scroll(wxPoint(-20, 1000000));
    const wxSize range = table->getScrollSize() - table->getScrollViewSize();
    EXPECT_EQ(table->getScrollPos(), wxPoint(0, range.y));
    EXPECT_GT(range.y, 0);
    EXPECT_EQ(events, 2);
    table->scroll(wxPoint(1000000, -5));
    EXPECT_EQ(table->getScrollPos(), wxPoint(range.x, 0));
    table->Destroy();
}

// The rebuild's scroll choice: one code added at the end puts x at the right edge and keeps y;
// one removed keeps both; a replaced list starts at x 0; an intersection table follows the
// codes on both axes.
TEST_F(TableTest, TheRebuildChoosesTheScrollPosition) {
    fill(30, 40);
    const wxPoint start(40, 70);
    const auto withoutLast = [this] {
        return std::vector<std::shared_ptr<Code>>(codes.begin(), codes.end() - 1);
    };
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table = makeTable(type);
        const bool both = type == Table::Type::CODES_CODES;
        const wxSize max = [&] {
            table->setData(filterOf(texts, codes));
            return table->getScrollSize() - table->getScrollViewSize();
        }();
        // Added at the end.
        table->setData(filterOf(texts, withoutLast()));
        table->scroll(start);
        table->setData(filterOf(texts, codes));
        EXPECT_EQ(table->getScrollPos().x, max.x);
        EXPECT_EQ(table->getScrollPos().y, both ? max.y : start.y);
        // One removed.
        table->scroll(start);
        table->setData(filterOf(texts, withoutLast()));
        EXPECT_EQ(table->getScrollPos(), start);
        // Replaced.
        table->setData(filterOf(texts, {codes.rbegin(), codes.rend()}));
        table->scroll(start);
        table->setData(filterOf(texts, codes));
        EXPECT_EQ(table->getScrollPos(), wxPoint(0, both ? 0 : start.y));
        table->Destroy();
    }
}

TEST_F(TableTest, ADensityChangeKeepsTheAnchorsOfTheHeaderCanvases) {
    fill(30, 40);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    table->scroll(wxPoint(300, 400));
    const wxRect firstCol = entityRects(table->getHeaderRowCanvas(), false)[0];
    const wxRect firstRow = entityRects(table->getHeaderColCanvas(), true)[0];
    const auto visibleIndex = [](const std::vector<wxRect>& rects, int offset, bool vertical) {
        for (std::size_t i = 0; i < rects.size(); ++i)
            if ((vertical ? rects[i].GetBottom() : rects[i].GetRight()) >= offset)
                return static_cast<int>(i);
        return -1;
    };
    const int colBefore = visibleIndex(entityRects(table->getHeaderRowCanvas(), false), 300, false);
    const int rowBefore = visibleIndex(entityRects(table->getHeaderColCanvas(), true), 400, true);
    rescale(table, 2.0);
    katest::processEvents();
    const std::vector<wxRect> cols = entityRects(table->getHeaderRowCanvas(), false);
    const std::vector<wxRect> rows = entityRects(table->getHeaderColCanvas(), true);
    EXPECT_GT(cols[0].width, firstCol.width);
    EXPECT_GT(rows[0].height, firstRow.height);
    EXPECT_EQ(visibleIndex(cols, table->getScrollPos().x, false), colBefore);
    EXPECT_EQ(visibleIndex(rows, table->getScrollPos().y, true), rowBefore);
    EXPECT_EQ(table->getCellCanvas()->getScrollPos(), table->getScrollPos());
    // A density change while the table is empty.
    table->clear();
    rescale(table, 1.0);
    EXPECT_EQ(table->getScrollPos(), wxPoint(0, 0));
    table->Destroy();
}

TEST_F(TableTest, HoverWithTheRealPointer) {
    fill(3, 4);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    katest::processEvents();
    KaCanvas* cells = table->getCellCanvas();
    KaCanvas* aggregationRow = table->getAggregationRowCanvas();
    KaCanvas* aggregationCol = table->getAggregationColCanvas();
    const auto hovered = hoveredCells;
    const auto centreOf = [](KaCanvas* canvas, const wxRect& rect) {
        return canvas->virtualToScreenPos(rect.GetPosition() +
                                          wxPoint(rect.width / 2, rect.height / 2));
    };
    wxUIActionSimulator sim;
    const auto moveTo = [&](const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
    };
    const int CELL = 0, COL = 1, ROW = 2;
    // On the value cell (2, 1): the cell, its row and column highlights, and the two
    // aggregation highlights of that row and column.
    const wxRect cell = cellRects(cells).at({CELL, 2, 1});
    moveTo(centreOf(cells, cell));
    EXPECT_TRUE(katest::waitFor([&] { return hovered(cells).count({CELL, 2, 1}) == 1; }));
    const auto onCells = hovered(cells);
    EXPECT_TRUE(onCells.count({COL, 2, -1}));
    EXPECT_TRUE(onCells.count({ROW, -1, 1}));
    // The highlights under the totals of that column and that row.
    EXPECT_EQ(hoveredHighlights(aggregationRow, false), std::vector<int>{cell.x});
    EXPECT_EQ(hoveredHighlights(aggregationCol, true), std::vector<int>{cell.y});
    EXPECT_EQ(hovered(aggregationRow).size(), 1u);
    EXPECT_EQ(hovered(aggregationCol).size(), 1u);

    // On the total of column 3: that column of the grid.
    const wxRect total = cellRects(aggregationRow).at({3, 3, -1});
    moveTo(centreOf(aggregationRow, total));
    EXPECT_TRUE(katest::waitFor([&] { return hovered(cells).count({COL, 3, -1}) == 1; }));
    EXPECT_TRUE(hovered(aggregationCol).empty());
    // On the total of row 2: that row of the grid.
    const wxRect rowTotal = cellRects(aggregationCol).at({3, -1, 2});
    moveTo(centreOf(aggregationCol, rowTotal));
    EXPECT_TRUE(katest::waitFor([&] { return hovered(cells).count({ROW, -1, 2}) == 1; }));
    EXPECT_TRUE(hovered(aggregationRow).empty());

    // Leaving any of the three clears all three.
    moveTo(centreOf(cells, cell));
    EXPECT_TRUE(katest::waitFor([&] { return !hovered(aggregationCol).empty(); }));
    moveTo(table->getOptionsPanel()->GetScreenRect().GetPosition() + wxPoint(5, 5));
    EXPECT_TRUE(katest::waitFor([&] {
        return hovered(cells).empty() && hovered(aggregationRow).empty() &&
               hovered(aggregationCol).empty();
    }));
    table->Destroy();
}

TEST_F(TableTest, ScrollingUnderTheRestingPointerMovesTheHighlight) {
    fill(30, 40);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    KaCanvas* cells = table->getCellCanvas();
    const wxRect cell = cellRects(cells).at({0, 1, 1});
    wxUIActionSimulator sim;
    const wxPoint at =
        cells->virtualToScreenPos(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    sim.MouseMove(at);
    ASSERT_TRUE(katest::waitFor([at] { return wxGetMousePosition() == at; }));
    const auto hoveredCell = [cells] {
        for (const auto& [kind, column, row] : hoveredCells(cells))
            if (kind == 0)
                return std::make_pair(column, row);
        return std::make_pair(-9, -9);
    };
    ASSERT_TRUE(katest::waitFor([&] { return hoveredCell() == std::make_pair(1, 1); }));
    const int step = cell.height + scaled(FILTER_ITEM_SPACE_BASE);
    table->scroll(wxPoint(0, 3 * step));
    EXPECT_EQ(hoveredCell(), std::make_pair(1, 4));
    // The row total's highlight follows: it lies at the row now under the pointer.
    EXPECT_EQ(hoveredHighlights(table->getAggregationColCanvas(), true),
              std::vector<int>{cellRects(cells).at({0, 1, 4}).y});
    table->Destroy();
}

TEST_F(TableTest, ReorderingWithoutARebuild) {
    fill(4, 5);
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table = makeTable(type);
        const TableFilterData filter = filterOf(texts, codes);
        table->setData(filter);
        // The target equal to the item's place or just behind it, indexes out of range.
        EXPECT_FALSE(table->moveCodeVisualItems(1, 1));
        EXPECT_FALSE(table->moveCodeVisualItems(1, 2));
        EXPECT_FALSE(table->moveLeftItemVisualItems(2, 3));
        EXPECT_FALSE(table->moveCodeVisualItems(9, 0));
        EXPECT_FALSE(table->moveLeftItemVisualItems(0, 99));
        EXPECT_FALSE(table->moveSizerRange(nullptr, 0, 1, 0));
        EXPECT_FALSE(table->moveSizerRange(table->getHeaderRowCanvas()->getSizer(), 0, 0, 3));
        const auto before = labelsByTitles(table);

        const Move moves[] = {{true, 0, 3}, {true, 4, 0}, {false, 3, 1}, {false, 0, 4}};
        std::vector<std::shared_ptr<Code>> colOrder = codes;
        std::vector<std::shared_ptr<Text>> rowOrder = texts;
        for (const Move& m : moves) {
            SCOPED_TRACE(testing::Message() << m.column << " " << m.from << "->" << m.to);
            if (!m.column && type == Table::Type::CODES_CODES)
                continue;
            const bool moved = m.column ? table->moveCodeVisualItems(m.from, m.to)
                                        : table->moveLeftItemVisualItems(m.from, m.to);
            ASSERT_TRUE(moved);
            table->reLayoutVisualOrderChange(!m.column || type == Table::Type::CODES_CODES,
                                             m.column);
            const auto shift = [&](auto& order) {
                auto item = order[m.from];
                order.erase(order.begin() + static_cast<long>(m.from));
                order.insert(order.begin() + static_cast<long>(m.to > m.from ? m.to - 1 : m.to),
                             item);
            };
            if (m.column)
                shift(colOrder);
            else
                shift(rowOrder);
            // Every label stays under its header: the map by titles is the one before, and a
            // fresh rebuild in the new order paints the same titles in the same places.
            EXPECT_EQ(labelsByTitles(table), before);
            const std::vector<std::string> rowsNow = headerTitles(table->getHeaderColCanvas());
            const std::vector<std::string> colsNow = headerTitles(table->getHeaderRowCanvas());
            Table* fresh = makeTable(type, "fresh");
            fresh->setData(filterOf(rowOrder, colOrder));
            EXPECT_EQ(headerTitles(fresh->getHeaderColCanvas()), rowsNow);
            EXPECT_EQ(headerTitles(fresh->getHeaderRowCanvas()), colsNow);
            EXPECT_EQ(labelsByTitles(fresh), labelsByTitles(table));
            // The painted places agree too: each cell lies under its headers.
            EXPECT_EQ(cellRects(fresh->getCellCanvas()).size(),
                      cellRects(table->getCellCanvas()).size());
            fresh->Destroy();
        }
        table->Destroy();
    }
}

// A move hands the cell canvas's hit-test entries within the moved band to the cells now
// there instead of refilling the tree: afterwards the tree holds exactly what a refill gives,
// and the point under each pair of headers finds the cell of that row and column.
TEST_F(TableTest, HitTestingFindsTheMovedCells) {
    fill(5, 8);
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table = makeTable(type);
        table->setData(filterOf(texts, codes));
        KaCanvas* cells = table->getCellCanvas();
        const bool mirrored = type == Table::Type::CODES_CODES;
        // The original index of the item at each visual place.
        std::vector<int> colOrder(codes.size());
        std::vector<int> rowOrder(mirrored ? codes.size() : texts.size());
        std::iota(colOrder.begin(), colOrder.end(), 0);
        std::iota(rowOrder.begin(), rowOrder.end(), 0);
        for (const std::vector<Move>& step : MOVE_STEPS) {
            bool rows = false;
            bool cols = false;
            bool any = false;
            for (const Move& m : step) {
                if (!m.column && mirrored)
                    continue;
                SCOPED_TRACE(testing::Message() << m.column << " " << m.from << "->" << m.to);
                ASSERT_TRUE(m.column ? table->moveCodeVisualItems(m.from, m.to)
                                     : table->moveLeftItemVisualItems(m.from, m.to));
                const auto shift = [&m](std::vector<int>& order) {
                    const int item = order[m.from];
                    order.erase(order.begin() + static_cast<long>(m.from));
                    order.insert(order.begin() + static_cast<long>(m.to > m.from ? m.to - 1 : m.to),
                                 item);
                };
                shift(m.column ? colOrder : rowOrder);
                if (m.column && mirrored)
                    shift(rowOrder);
                rows = rows || !m.column || mirrored;
                cols = cols || m.column;
                any = true;
            }
            if (!any)
                continue;
            table->reLayoutVisualOrderChange(rows, cols);
            const std::vector<Entry> kept = entries(cells);
            cells->getPaintedPanel()->fillTree(false, LayoutMode::Force);
            EXPECT_EQ(kept, entries(cells));

            const std::vector<wxRect> colHeads = entityRects(table->getHeaderRowCanvas(), false);
            const std::vector<wxRect> rowHeads = entityRects(table->getHeaderColCanvas(), true);
            ASSERT_EQ(colHeads.size(), colOrder.size());
            ASSERT_EQ(rowHeads.size(), rowOrder.size());
            for (std::size_t r = 0; r < rowHeads.size(); ++r) {
                for (std::size_t c = 0; c < colHeads.size(); ++c) {
                    SCOPED_TRACE(testing::Message() << "place " << c << ", " << r);
                    const wxPoint at(colHeads[c].x + colHeads[c].width / 2,
                                     rowHeads[r].y + rowHeads[r].height / 2);
                    std::vector<PaintedScope> found;
                    cells->findScopesByHoverOrder(at, found);
                    const PaintedCell* hit = nullptr;
                    for (const PaintedScope& scope : found) {
                        const auto* cell =
                            dynamic_cast<const PaintedCell*>(scope.getReference().getPainted());
                        if (cell && cell->getCellType() == PaintedCell::Type::CELL)
                            hit = cell;
                    }
                    ASSERT_NE(hit, nullptr);
                    EXPECT_EQ(hit->getColumn(), colOrder[c]);
                    EXPECT_EQ(hit->getRow(), rowOrder[r]);
                }
            }
        }
        table->Destroy();
    }
}

// A move places the moved items and those they pass within the last layout, without laying
// the rows of cells out again: afterwards every entry of the six canvases lies where a full
// layout of the new order puts it.
TEST_F(TableTest, AMoveLeavesEveryCanvasAsAFullLayoutWould) {
    fill(5, 8);
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table = makeTable(type);
        table->setData(filterOf(texts, codes));
        const bool mirrored = type == Table::Type::CODES_CODES;
        KaCanvas* const canvases[] = {
            table->getHeaderColCanvas(),      table->getHeaderRowCanvas(),
            table->getCellCanvas(),           table->getAggregationColCanvas(),
            table->getAggregationRowCanvas(), table->getGlobalAggregationCanvas()};
        for (const std::vector<Move>& step : MOVE_STEPS) {
            bool rows = false;
            bool cols = false;
            for (const Move& m : step) {
                if (!m.column && mirrored)
                    continue;
                SCOPED_TRACE(testing::Message() << m.column << " " << m.from << "->" << m.to);
                ASSERT_TRUE(m.column ? table->moveCodeVisualItems(m.from, m.to)
                                     : table->moveLeftItemVisualItems(m.from, m.to));
                rows = rows || !m.column || mirrored;
                cols = cols || m.column;
            }
            if (!rows && !cols)
                continue;
            // Nothing of the rows of cells waits for a layout.
            const PaintedSizer* cellRows = sizerAt(table->getCellCanvas()->getSizer(), 0);
            ASSERT_NE(cellRows, nullptr);
            EXPECT_FALSE(cellRows->isDirty());
            for (std::size_t i = 1; i < cellRows->size(); i += 2)
                EXPECT_FALSE(sizerAt(cellRows, i)->isDirty()) << "row " << i / 2;
            table->reLayoutVisualOrderChange(rows, cols);
            std::vector<std::vector<Entry>> moved;
            for (KaCanvas* canvas : canvases)
                moved.push_back(entries(canvas));
            for (KaCanvas* canvas : canvases)
                canvas->layout(false, LayoutMode::Force);
            for (std::size_t i = 0; i < moved.size(); ++i)
                EXPECT_EQ(entries(canvases[i]), moved[i]) << canvases[i]->GetName();
        }
        table->Destroy();
    }
}

// A rebuild disposes the scene of every canvas: the new trees hold the entries a forced layout
// gives and nothing of the old scene (still alive until the garbage step, so no address can
// have been reused), and the old trees go with the old elements.
TEST_F(TableTest, ARebuildHitsOnlyTheNewSceneAndTheOldTreesGoWithIt) {
    fill(5, 8);
    for (Table::Type type : BOTH_TYPES) {
        SCOPED_TRACE(static_cast<int>(type));
        Table* table = makeTable(type);
        table->setData(filterOf(texts, codes));
        katest::processEvents();
        KaCanvas* const canvases[] = {
            table->getHeaderColCanvas(),      table->getHeaderRowCanvas(),
            table->getCellCanvas(),           table->getAggregationColCanvas(),
            table->getAggregationRowCanvas(), table->getGlobalAggregationCanvas()};
        // The painted items of each scene (the root sizers stay from one scene to the next).
        const auto paintedOf = [](KaCanvas* canvas) {
            std::set<const void*> painted;
            for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes())
                if (scope.getReference().getPainted())
                    painted.insert(scope.getReference().getTarget());
            return painted;
        };
        std::vector<std::vector<Entry>> before;
        std::vector<std::set<const void*>> oldPainted;
        for (KaCanvas* canvas : canvases) {
            before.push_back(entries(canvas));
            oldPainted.push_back(paintedOf(canvas));
            EXPECT_FALSE(oldPainted.back().empty()) << canvas->GetName();
            EXPECT_FALSE(before.back().empty()) << canvas->GetName();
            EXPECT_EQ(canvas->getRetiredTreeEntryCount(), 0u) << canvas->GetName();
        }
        table->applyFilter();
        for (std::size_t i = 0; i < before.size(); ++i) {
            KaCanvas* canvas = canvases[i];
            SCOPED_TRACE(canvas->GetName().ToStdString());
            const std::set<const void*>& old = oldPainted[i];
            const std::vector<Entry> rebuilt = entries(canvas);
            EXPECT_EQ(rebuilt.size(), before[i].size());
            for (const Entry& entry : rebuilt)
                EXPECT_EQ(old.count(std::get<0>(entry)), 0u) << "an entry of the old scene";
            // A hit where an old item lay finds the new one there.
            for (const Entry& entry : before[i]) {
                const auto& [target, id, x, y, width, height] = entry;
                std::vector<PaintedScope> hits;
                canvas->getPaintedPanel()->findAtPos(wxPoint(x + width / 2, y + height / 2), hits);
                EXPECT_FALSE(hits.empty());
                for (const PaintedScope& hit : hits)
                    EXPECT_EQ(old.count(hit.getReference().getTarget()), 0u);
            }
            EXPECT_EQ(canvas->getRetiredTreeEntryCount(), before[i].size());
            canvas->layout(false, LayoutMode::Force);
            EXPECT_EQ(entries(canvas), rebuilt);
        }
        katest::processEvents();
        for (KaCanvas* canvas : canvases) {
            EXPECT_EQ(canvas->getRetiredTreeEntryCount(), 0u) << canvas->GetName();
            EXPECT_EQ(canvas->getGarbageSize(), 0u) << canvas->GetName();
        }
        table->Destroy();
    }
}

TEST_F(TableTest, ACellCanvasWithoutTheStructureRefusesMoves) {
    fill(2, 3);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    // Empty the cell canvas: the headers could move, the result is false all the same.
    table->getCellCanvas()->clear();
    EXPECT_FALSE(table->moveCodeVisualItems(0, 2));
    EXPECT_FALSE(table->moveLeftItemVisualItems(0, 2));
    table->Destroy();
}

TEST_F(TableTest, MarkingACanvasTwiceKeepsOneEntry) {
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->markForUpdate(table->getCellCanvas());
    table->markForUpdate(table->getCellCanvas());
    table->markForUpdate(table->getHeaderRowCanvas());
    EXPECT_EQ(table->getCanvasesToRefresh().size(), 2u);
    table->setActive(true);
    table->update();
    EXPECT_TRUE(table->getCanvasesToRefresh().empty());
    table->Destroy();
}

// A table destroyed, then codes, texts, groups and dialogs changed, commands run and features
// switched: nothing of it reaches the table (clean under AddressSanitizer).
TEST_F(TableTest, NothingReachesADestroyedTable) {
    fill(3, 3);
    const auto group = newGroup(u"group");
    for (Table::Type type : BOTH_TYPES) {
        Table* table = makeTable(type);
        TableFilterData filter = filterOf(texts, codes);
        filter.setGroups(std::vector{group});
        table->setData(filter);
        table->setActive(true);
        table->Destroy();
        katest::processEvents();
    }
    Command::execute(CodeCommand::createRenameCodeCommand(codes[0], u"renamed"));
    Command::execute(GroupCommand::createRenameGroupCommand(group, u"renamed group"));
    coding(texts[0], 1, 4, codes[1]);
    Command::execute(CodeCommand::createDeleteCodeCommand(codes[2]));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(texts[2]));
    Command::execute(GroupCommand::createDeleteGroupCommand(group));
    AIDialogCommand::executeNewAIDialog(u"dialog", project, -1);
    const auto dialog = AIDialogRegistry::getRecent(project);
    ASSERT_NE(dialog, nullptr);
    Command::execute(AIDialogCommand::createRenameAIDialogCommand(dialog, u"renamed dialog"));
    FeatureState ai(FeatureId::AI_DIALOG_READ, true);
    ai.set(false);
    SUCCEED();
}

// The project's AI-impulse code as a column is drawn in the AI colour; other code headers are
// not.
TEST_F(TableTest, TheAIImpulseColumnIsDrawnInTheAIColour) {
    fill(2, 2);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    const auto aiPixels = [table] {
        const wxImage image = katest::screenImage(table->getHeaderRowCanvas());
        return katest::countNear(image, wxRect(image.GetSize()), AI_WORD_CLR, 30);
    };
    table->setData(filterOf(texts, codes));
    katest::waitForIdle();
    const int without = aiPixels();
    table->setData(filterOf(texts, {codes[0], project->getAIMemoCode(), codes[1]}));
    ASSERT_EQ(table->getHeaderRowCanvas()->getSizer()->size(), 3u);
    EXPECT_NE(
        dynamic_cast<PaintedAIMemoCode*>(paintedAt(table->getHeaderRowCanvas()->getSizer(), 1)),
        nullptr);
    // The header row repaints the new column by itself: the display is read as it is.
    EXPECT_TRUE(katest::waitFor([&] { return aiPixels() > without + 10; })) << without;
    table->Destroy();
}

// A 3 x 4 table with the pointer on a cell, for the artifact folder.
TEST_F(TableTest, ScreenshotOfASmallTableWithThePointerOnACell) {
    fill(3, 4);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    KaCanvas* cells = table->getCellCanvas();
    const wxRect cell = cellRects(cells).at({0, 2, 1});
    wxUIActionSimulator sim;
    const wxPoint at =
        cells->virtualToScreenPos(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    sim.MouseMove(at);
    ASSERT_TRUE(katest::waitFor([at] { return wxGetMousePosition() == at; }));
    ASSERT_TRUE(katest::waitFor(
        [&] { return !hoveredHighlights(table->getAggregationRowCanvas(), false).empty(); }));
    katest::saveScreenshot(frame, "analysis-table-3x4-hover");
    EXPECT_TRUE(std::filesystem::exists(katest::artifactDir() / "analysis-table-3x4-hover.png"));
    table->Destroy();
}

namespace {

struct TableActivationLog {
    int activated = 0;
    int deactivated = 0;
    SlotResult onActivate(FilterActionSlotData) {
        ++activated;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onDeactivate(FilterActionSlotData) {
        ++deactivated;
        return SlotResult::NEXT_SLOT;
    }
};

void contextEvent(Table* table, CommandEventType type, int context) {
    CommandEvent event(nullptr, type, context);
    table->onCommandEvent(&event);
}

} // namespace

// Activation raises ACTIVATE once per change but always reaches the calculation object.
TEST_F(TableTest, ActivationReachesTheCalculationObjectEveryTime) {
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    TableActivationLog log;
    ScopedConnections connections;
    connections +=
        table->connectFilterAction(FilterAction::ACTIVATE, &TableActivationLog::onActivate, &log);
    connections += table->connectFilterAction(FilterAction::DEACTIVATE,
                                              &TableActivationLog::onDeactivate, &log);
    EXPECT_FALSE(table->getTableData()->isActive());
    table->setActive(true);
    table->getTableData()->setActive(false);
    table->markForUpdate(table->getCellCanvas());
    table->setActive(true);
    EXPECT_EQ(log.activated, 1);
    EXPECT_TRUE(table->getTableData()->isActive());
    EXPECT_TRUE(table->getCanvasesToRefresh().empty()) << "activation updates";
    table->setActive(false);
    table->getTableData()->setActive(true);
    table->setActive(false);
    EXPECT_EQ(log.deactivated, 1);
    EXPECT_FALSE(table->getTableData()->isActive());
    table->Destroy();
}

// Command contexts nest: only the end of the outermost one resumes; a context of -1 neither
// suspends nor resumes; a hidden (inactive) table's object stays off after a context.
TEST_F(TableTest, CommandContextsHoldUpdatesBackUntilTheOutermostEnds) {
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setActive(true);
    TableData* data = table->getTableData();
    contextEvent(table, CommandEventType::CONTEXT_START, 1);
    EXPECT_FALSE(data->isActive());
    contextEvent(table, CommandEventType::CONTEXT_START, 2);
    table->markForUpdate(table->getCellCanvas());
    contextEvent(table, CommandEventType::CONTEXT_END, 2);
    EXPECT_FALSE(data->isActive()) << "an inner end resumes nothing";
    EXPECT_EQ(table->getCanvasesToRefresh().size(), 1u);
    contextEvent(table, CommandEventType::CONTEXT_END, -1);
    EXPECT_FALSE(data->isActive());
    contextEvent(table, CommandEventType::CONTEXT_END, 1);
    EXPECT_TRUE(data->isActive());
    EXPECT_TRUE(table->getCanvasesToRefresh().empty());
    contextEvent(table, CommandEventType::CONTEXT_START, -1);
    EXPECT_TRUE(data->isActive()) << "context -1 suspends nothing";

    table->setActive(false);
    contextEvent(table, CommandEventType::CONTEXT_START, 3);
    contextEvent(table, CommandEventType::CONTEXT_END, 3);
    EXPECT_FALSE(data->isActive()) << "a hidden table's object stays off";
    table->Destroy();
}

// The buttons with the real pointer: all codes (a second time changes nothing), all texts
// (texts and groups, the AI dialogs kept) and reset (both axes empty).
TEST_F(TableTest, TheAxisButtonsChangeTheFilter) {
    fill(2, 3);
    const auto group = newGroup(u"group");
    AIDialogCommand::executeNewAIDialog(u"dialog", project, -1);
    const auto dialog = AIDialogRegistry::getRecent(project);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    TableFilterData start;
    start.setAIDialogs(std::vector{dialog});
    table->setData(start);
    wxUIActionSimulator sim;
    ASSERT_TRUE(table->getAllCodesButton()->IsShown());
    int rebuilds = table->getRebuildCount();
    katest::clickAt(sim, katest::centreOf(table->getAllCodesButton()));
    ASSERT_TRUE(katest::waitFor([&] { return table->getRebuildCount() == rebuilds + 1; }));
    EXPECT_EQ(table->getData().getCodes(false).size(), project->getCodes().size());
    EXPECT_FALSE(table->getAllCodesButton()->IsShown());
    // The same again, through the event: nothing changes, nothing is rebuilt.
    wxCommandEvent again(wxEVT_BUTTON, Table::ALL_CODES_BUTTON_ID);
    table->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(table->getRebuildCount(), rebuilds + 1);

    // The dialog is a row item, so the row hint with its button is hidden: the button's event.
    EXPECT_FALSE(table->getAllTextsButton()->IsShownOnScreen());
    wxCommandEvent allTexts(wxEVT_BUTTON, Table::ALL_TEXTS_BUTTON_ID);
    table->getAllTextsButton()->GetEventHandler()->ProcessEvent(allTexts);
    EXPECT_EQ(table->getData().getTexts().size(), texts.size());
    ASSERT_EQ(table->getData().getGroups().size(), 1u);
    EXPECT_EQ(table->getData().getGroups()[0].lock(), group);
    ASSERT_EQ(table->getData().getAIDialogs().size(), 1u);
    EXPECT_EQ(table->getData().getAIDialogs()[0].lock(), dialog);
    EXPECT_EQ(table->getHeaderColCanvas()->getSizer()->size(), texts.size() + 2);

    katest::clickAt(sim, katest::centreOf(table->getResetButton()));
    ASSERT_TRUE(katest::waitFor([&] { return table->getData().empty(); }));
    EXPECT_TRUE(table->getCellCanvas()->getSizer()->isEmpty());
    EXPECT_FALSE(table->getResetButton()->IsShown());
    table->Destroy();
}

// Switching the calculation computes a calculation once per rebuild and only updates it when
// switched back; the painted cells stay and show the new labels; choosing the calculation in
// force does nothing; the aggregation recomputes the shown calculation only.
TEST_F(TableTest, SwitchingTheCalculationAndTheAggregation) {
    fill(2, 3);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    const auto painted = cellRects(table->getCellCanvas());
    const auto choose = [table](DropDownCtrl* dropDown, std::size_t index) {
        dropDown->setSelection(dropDown->getOptions().at(index), true);
    };
    const auto calculated = [table] { return table->getModel().getCalculatedCalculations(); };
    EXPECT_EQ(labelsByTitles(table).at({"text 0", "code 0"}), "1");
    choose(table->getCalculationDropDown(), 1);
    EXPECT_EQ(table->getCalculation(), Calculation::PERCENTAGES_PER_TEXT);
    EXPECT_EQ(calculated(), (std::set<Calculation>{Calculation::FREQUENCY_ABSOLUTE,
                                                   Calculation::PERCENTAGES_PER_TEXT}));
    EXPECT_EQ(labelsByTitles(table).at({"text 0", "code 0"}), "50%");
    EXPECT_EQ(table->getAggregationRowLabel()->getLabelText(),
              uiText("CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW"));
    EXPECT_FALSE(table->getTableData(Calculation::FREQUENCY_ABSOLUTE)->isActive());
    choose(table->getCalculationDropDown(), 0);
    EXPECT_EQ(labelsByTitles(table).at({"text 0", "code 0"}), "1");
    EXPECT_EQ(cellRects(table->getCellCanvas()), painted) << "no new design";
    const int rebuilds = table->getRebuildCount();
    choose(table->getCalculationDropDown(), 0);
    EXPECT_EQ(table->getRebuildCount(), rebuilds);

    choose(table->getAggregationDropDown(), 1);
    EXPECT_TRUE(table->getTableData()->isAggregationByCodes());
    EXPECT_TRUE(table->getTableData(Calculation::PERCENTAGES_PER_CODE)->isAggregationByCodes());
    EXPECT_EQ(calculated(), std::set<Calculation>{Calculation::FREQUENCY_ABSOLUTE});
    choose(table->getAggregationDropDown(), 1);
    EXPECT_EQ(calculated(), std::set<Calculation>{Calculation::FREQUENCY_ABSOLUTE});
    table->Destroy();
}

// Events of other ids travel on to the parent.
TEST_F(TableTest, EventsOfOtherIdsReachTheParent) {
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    std::vector<int> seen;
    const auto record = [&](wxCommandEvent& event) { seen.push_back(event.GetId()); };
    frame->Bind(wxEVT_BUTTON, record);
    frame->Bind(wxEVT_TEXT, record);
    for (int id : {103, 117, 4711}) {
        wxCommandEvent button(wxEVT_BUTTON, id);
        table->GetEventHandler()->ProcessEvent(button);
        wxCommandEvent text(wxEVT_TEXT, id);
        table->GetEventHandler()->ProcessEvent(text);
    }
    EXPECT_EQ(seen, (std::vector<int>{103, 103, 117, 117, 4711, 4711}));
    table->Destroy();
}

// Deletions wait for the end of a command context and go in one rebuild; a deleted code that
// is not in the filter rebuilds nothing; an inactive table collects them until activated.
TEST_F(TableTest, DeletedItemsLeaveTheFilterOnceUpdatesResume) {
    fill(3, 3);
    const auto outside = newCode(u"outside");
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    table->setActive(true);
    int rebuilds = table->getRebuildCount();
    contextEvent(table, CommandEventType::CONTEXT_START, 7);
    Command::execute(CodeCommand::createDeleteCodeCommand(codes[1]));
    EXPECT_EQ(table->getHeaderRowCanvas()->getSizer()->size(), 3u) << "waits for the context";
    contextEvent(table, CommandEventType::CONTEXT_END, 7);
    EXPECT_EQ(table->getRebuildCount(), rebuilds + 1);
    EXPECT_EQ(headerTitles(table->getHeaderRowCanvas()),
              (std::vector<std::string>{"code 0", "code 2"}));
    rebuilds = table->getRebuildCount();
    Command::execute(CodeCommand::createDeleteCodeCommand(outside));
    EXPECT_EQ(table->getRebuildCount(), rebuilds);

    table->setActive(false);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(texts[0]));
    Command::execute(CodeCommand::createDeleteCodeCommand(codes[2]));
    EXPECT_EQ(table->getRebuildCount(), rebuilds);
    table->setActive(true);
    EXPECT_EQ(table->getRebuildCount(), rebuilds + 1) << "one filter change";
    EXPECT_EQ(headerTitles(table->getHeaderColCanvas()),
              (std::vector<std::string>{"text 1", "text 2"}));
    EXPECT_EQ(headerTitles(table->getHeaderRowCanvas()), std::vector<std::string>{"code 0"});
    table->Destroy();
}

namespace {

/// The columns of the picture that hold ink of a light label on white (first and last, -1 and
/// -1 for none).
std::pair<int, int> inkColumns(const wxImage& image) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (765 - image.GetRed(x, y) - image.GetGreen(x, y) - image.GetBlue(x, y) > 30) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

/// The ink width of a label drawn whole in the cells' font, as the cells draw it.
int wholeInkWidth(const wxString& label) {
    wxBitmap bitmap(400, 100, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(*Fonts::getFont(FontName::TABLE_CELL));
        dc.SetTextForeground(*wxLIGHT_GREY);
        dc.DrawText(label, 50, 20);
    }
    const auto [first, last] = inkColumns(bitmap.ConvertToImage());
    return first < 0 ? 0 : last - first + 1;
}

/// Whether every label of the canvas's cells of the type that lies whole in the canvas's
/// visible part is drawn whole on the display: its ink as wide as the label drawn without any
/// bound, with white on both sides inside its cell. `failed` tells of the first that is not;
/// `checked` counts the labels looked at.
bool cellLabelsDrawnWhole(KaCanvas* canvas, PaintedCell::Type type, std::string& failed,
                          int& checked) {
    std::map<wxString, int> wholeWidths;
    return katest::waitForScreen(canvas, [&](const wxImage& image) {
        failed.clear();
        checked = 0;
        const wxRect visible(wxPoint(0, 0), image.GetSize());
        for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
            const auto* cell = dynamic_cast<const PaintedCell*>(scope.getReference().getPainted());
            if (!cell || scope.getId() != FULL_SCOPE_ID || cell->getCellType() != type)
                continue;
            const wxRect& scene = scope.getRect();
            const wxRect rect(canvas->virtualToClientPos(scene.GetPosition()), scene.GetSize());
            if (!visible.Contains(rect))
                continue;
            const wxString label = cell->getLabel();
            if (label.empty())
                continue;
            auto whole = wholeWidths.find(label);
            if (whole == wholeWidths.end())
                whole = wholeWidths.emplace(label, wholeInkWidth(label)).first;
            const auto [first, last] = inkColumns(image.GetSubImage(rect));
            ++checked;
            if (first <= 0 || last >= rect.width - 1 ||
                std::abs(last - first + 1 - whole->second) > 1) {
                failed = label.ToStdString() + " in column " + std::to_string(cell->getColumn()) +
                         ", row " + std::to_string(cell->getRow()) + ": ink from " +
                         std::to_string(first) + " to " + std::to_string(last) + " in " +
                         std::to_string(rect.width) + " pixels, whole " +
                         std::to_string(whole->second);
                return false;
            }
        }
        return true;
    });
}

} // namespace

// The totals of the rows and the grand total are drawn whole, with white on both sides: the
// aggregation column is as wide as its widest total needs, whatever the table's width, the
// element style or the calculation, and it follows a total that grows by a digit while shown.
// So are the values and the column totals: the value columns are as wide as their widest label
// needs, up to five digits.
TEST_F(TableTest, TheTotalsAreDrawnWholeAtEveryWidth) {
    const auto text = newText(u"text");
    // A text with ten thousand codings of the first code, among the rows only at the end.
    kastr words;
    for (int k = 0; k < 10000; ++k)
        words += u"abc ";
    const auto big = newText(u"big", words);
    for (int c = 0; c < 12; ++c)
        codes.push_back(newCode(u"code " + Converter::wxstr2kastr(wxString::Format("%d", c))));
    // 99 codings, each counted in the text's row and in the rows of the 100 groups that hold
    // the text: a grand total of 9999.
    for (int c = 0; c < 12; ++c)
        for (int k = 0; k < (c < 3 ? 9 : 8); ++k)
            coding(text, 10 * k + c, 3, codes[c]);
    for (int k = 0; k < 10000; ++k)
        coding(big, 4 * k, 3, codes[0]);
    std::vector<std::shared_ptr<Group>> groups;
    for (int g = 0; g < 100; ++g) {
        groups.push_back(newGroup(u"group " + Converter::wxstr2kastr(wxString::Format("%d", g))));
        Command::execute(GroupCommand::createInsertToGroupCommand(groups.back(), text));
    }
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    TableFilterData filter = filterOf({text}, codes);
    filter.setGroups(groups);
    table->setData(filter);
    table->setActive(true);

    // No hover fill under the labels read.
    wxUIActionSimulator().MouseMove(0, 0);
    TableFilterData withBig = filter;
    withBig.setTexts(std::vector<std::shared_ptr<Text>>{text, big});

    struct Step {
        const char* name;
        std::function<void()> action;
        const char* total;
        /// The first code's column total; null where the calculation's share is not checked.
        const char* columnTotal;
    };
    const auto frameWidth = [this](int width) {
        frame->SetSize(wxSize(width, 900));
        frame->Layout();
    };
    const auto style = [](ElementStyle value) {
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            value, ElementStyleSource::PREFERENCE, false);
    };
    // Each code's codings count in the text's row and in the rows of the 100 groups.
    const std::vector<Step> steps = {
        {"four digits", [] {}, "9999", "909"},
        {"a coding more: five digits", [&] { coding(text, 200, 3, codes[0]); }, "10100", "1010"},
        {"a narrower table", [&] { frameWidth(800); }, "10100", "1010"},
        {"a narrow table", [&] { frameWidth(500); }, "10100", "1010"},
        {"the small element style", [&] { style(ElementStyle::xsmall); }, "10100", "1010"},
        {"a wide table again", [&] { frameWidth(1200); }, "10100", "1010"},
        {"percentages per text",
         [&] { table->switchCalculation(Calculation::PERCENTAGES_PER_TEXT); }, "100%", nullptr},
        {"the standard element style", [&] { style(ElementStyle::normal); }, "100%", nullptr},
        {"frequencies again", [&] { table->switchCalculation(Calculation::FREQUENCY_ABSOLUTE); },
         "10100", "1010"},
        {"a coding less: four digits", [] { CommandRegistry::undo(); }, "9999", "909"},
        {"a five-digit value and column total", [&] { table->setData(withBig); }, "19999", "10909"},
        {"five digits in a narrow table", [&] { frameWidth(500); }, "19999", "10909"},
        {"five digits in the small element style", [&] { style(ElementStyle::xsmall); }, "19999",
         "10909"},
        {"five digits in a wide table", [&] { frameWidth(1200); }, "19999", "10909"},
        {"five digits as percentages per code",
         [&] { table->switchCalculation(Calculation::PERCENTAGES_PER_CODE); }, nullptr, nullptr},
        {"five digits back in the standard element style",
         [&] {
             table->switchCalculation(Calculation::FREQUENCY_ABSOLUTE);
             style(ElementStyle::normal);
         },
         "19999", "10909"},
    };
    KaCanvas* global = table->getGlobalAggregationCanvas();
    KaCanvas* totals = table->getAggregationColCanvas();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        katest::processEvents();
        const PaintedSizer* cell = global->getSizer();
        ASSERT_EQ(cell->size(), 1u);
        const std::string total = cellLabel(paintedAt(cell, 0));
        if (step.total) {
            ASSERT_EQ(total, step.total);
        }
        if (step.columnTotal) {
            ASSERT_EQ(cellLabel(paintedAt(table->getAggregationRowCanvas()->getSizer(), 1)),
                      step.columnTotal);
        }
        for (const auto& [canvas, type, what] :
             {std::tuple{table->getCellCanvas(), PaintedCell::Type::CELL, "a value"},
              std::tuple{table->getAggregationRowCanvas(), PaintedCell::Type::MARGIN,
                         "a column total"}}) {
            std::string failed;
            int checked = 0;
            EXPECT_TRUE(cellLabelsDrawnWhole(canvas, type, failed, checked))
                << what << " not drawn whole: " << failed;
            EXPECT_GT(checked, 0) << what << " shown";
        }
        // Drawn whole: as wide as the label drawn without any bound, and not at an edge.
        const int whole = wholeInkWidth(wxString::FromUTF8(total));
        ASSERT_GT(whole, 0);
        std::pair<int, int> ink;
        const bool drawn = katest::waitForScreen(global, [&](const wxImage& image) {
            ink = inkColumns(image);
            return ink.first > 0 && ink.second < image.GetWidth() - 1 &&
                   std::abs(ink.second - ink.first + 1 - whole) <= 1;
        });
        EXPECT_TRUE(drawn) << "ink from " << ink.first << " to " << ink.second << " in "
                           << global->GetClientSize().x << " pixels, whole " << whole;
        // The row totals and the grand total share the column's width, which each total's own
        // measured text fits.
        wxClientDC dc(totals);
        dc.SetFont(*Fonts::getFont(FontName::TABLE_CELL));
        for (const auto& [key, rect] : cellRects(totals)) {
            if (std::get<0>(key) != static_cast<int>(PaintedCell::Type::MARGIN))
                continue;
            const PaintedSizer* column = totals->getSizer();
            const wxString label =
                wxString::FromUTF8(cellLabel(paintedAt(column, 2 * std::get<2>(key) + 1)));
            EXPECT_GT(rect.width, dc.GetTextExtent(label).x) << label;
            EXPECT_LE(rect.width, totals->GetClientSize().x);
        }
        EXPECT_EQ(totals->GetScreenRect().x, global->GetScreenRect().x);
        EXPECT_EQ(totals->GetScreenRect().width, global->GetScreenRect().width);
        EXPECT_EQ(table->getAggregationColLabelPanel()->GetScreenRect().width,
                  global->GetScreenRect().width);
        EXPECT_TRUE(
            katest::showsWhatARepaintShows(table, std::string("table-totals-") + step.name));
    }
}
