// Pinning a cell of the analysis table: a click with the real pointer on a value cell hands the
// cell to the installed pin request, scoped to that cell's row item and column code.
#include "TableTestSupport.h"

#include "analysis/Pinable.h"
#include "analysis/TableCell.h"
#include "analysis/TableData.h"
#include "common/painted_dispose.h"
#include "common/pointer_input.h"
#include "controls/KaExtendedLabel.h"
#include "data/DocRange.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "views/TableSelection.h"

#include <algorithm>
#include <wx/uiaction.h>

#include <optional>

using namespace tabletest;

namespace {

using katest::DisposeTree;

class RecordingPins : public PinRequests {
public:
    void addPinable(const Pinable& item, const DocRange& origin, const kastr& searchText,
                    int searchMode) override {
        items.push_back(item);
        originsEmpty.push_back(!Pinable(origin).handlesDocRange() && searchText.empty() &&
                               searchMode == 0);
    }
    std::vector<Pinable> items;
    std::vector<bool> originsEmpty;
};

struct ClickCounter {
    SlotResult onClicked(TableActionSlotData) {
        ++raised;
        return SlotResult::NEXT_SLOT;
    }
    int raised = 0;
};

class TablePinTest : public TableFixture {
protected:
    /// Clicks the centre of the painted cell (type, column, row) of a canvas.
    void click(KaCanvas* canvas, PaintedCell::Type type, int column, int row) {
        const wxRect rect = cellRects(canvas).at({static_cast<int>(type), column, row});
        wxUIActionSimulator sim;
        katest::clickAt(sim, canvas->virtualToScreenPos(rect.GetPosition() +
                                                        wxPoint(rect.width / 2, rect.height / 2)));
        katest::processEvents();
    }
    /// Two texts and a group over three codes; CLICKED_ON_CELL counted in `clicks`.
    Table* makeTextTable(const std::shared_ptr<Group>& group) {
        fill(2, 3);
        Table* table = makeTable(Table::Type::TEXTS_CODES);
        TableFilterData filter = filterOf(texts, codes);
        filter.setGroups(std::vector<std::shared_ptr<Group>>{group});
        table->setData(filter);
        katest::processEvents();
        connections += table->connectTableAction(TableAction::CLICKED_ON_CELL,
                                                 &ClickCounter::onClicked, &clicks);
        return table;
    }
    /// The scope a pin of a frequency cell of the row item over the code has.
    TableFilterData scopeOf(const Table* table, const std::shared_ptr<Code>& code) {
        TableFilterData scope = table->getData();
        scope.withSubcodes = table->getTableData()->isAggregationByCodes();
        scope.setConsiderMemosForComparison(true);
        scope.clearCodes();
        scope.addCode(code);
        scope.clearLeftItems();
        return scope;
    }

    ClickCounter clicks;
    ScopedConnections connections;
};

} // namespace

TEST_F(TablePinTest, AValueCellOfATextOrAGroupRowGivesItsCell) {
    const auto group = newGroup(u"group");
    Table* table = makeTextTable(group);
    RecordingPins pins;
    ScopedUiHook<PinRequests> hook(pins);

    // Rows: the two texts, then the group.
    const TableData* data = table->getTableData();
    ASSERT_EQ(data->getRowItem(2), group->getId());
    for (bool aggregation : {false, true}) {
        SCOPED_TRACE(aggregation);
        DropDownCtrl* aggregationDropDown = table->getAggregationDropDown();
        aggregationDropDown->setSelection(aggregationDropDown->getOptions().at(aggregation ? 1 : 0),
                                          true);
        for (Calculation calculation :
             {Calculation::FREQUENCY_ABSOLUTE, Calculation::PERCENTAGES_PER_CODE}) {
            table->switchCalculation(calculation);
            pins.items.clear();
            click(table->getCellCanvas(), PaintedCell::Type::CELL, 1, 2);
            ASSERT_TRUE(katest::waitFor([&] { return pins.items.size() == 1; }));
            const TableCell& cell = pins.items[0].getTableCell();
            TableFilterData scope = scopeOf(table, codes[1]);
            scope.setGroups(std::vector<std::shared_ptr<Group>>{group});
            EXPECT_EQ(cell, TableCell(calculation, group, codes[1], scope));
            EXPECT_EQ(cell.getFilter().withSubcodes, aggregation);
            EXPECT_TRUE(cell.getFilter().getConsiderMemosForComparison());
            EXPECT_TRUE(cell.getFilter().textsEmpty());
            EXPECT_EQ(cell.getFilter().getGroups().size(), 1u);
            EXPECT_TRUE(pins.originsEmpty[0]);
            // Its painted header: the group beside the column's code, which has the close.
            std::unique_ptr<PaintedTableSelection, DisposeTree> header(
                createTableSelection(cell, true));
            ASSERT_EQ(header->getEntities().size(), 2u);
            EXPECT_TRUE(dynamic_cast<PaintedGroup*>(header->getEntities()[0]));
            EXPECT_TRUE(dynamic_cast<PaintedCode*>(header->getEntities()[1]));
            EXPECT_TRUE(header->getEntities()[1]->isWithClose());

            // A text row: only that text.
            click(table->getCellCanvas(), PaintedCell::Type::CELL, 2, 0);
            ASSERT_TRUE(katest::waitFor([&] { return pins.items.size() == 2; }));
            const int textId = table->getTableData()->getRowItem(0);
            const auto text = texts[0]->getId() == textId ? texts[0] : texts[1];
            TableFilterData textScope = scopeOf(table, codes[2]);
            textScope.setTexts(std::vector<std::shared_ptr<Text>>{text});
            EXPECT_EQ(pins.items[1].getTableCell(),
                      TableCell(calculation, text, codes[2], textScope));
            EXPECT_TRUE(pins.items[1].getTableCell().getFilter().groupsEmpty());
        }
    }
    EXPECT_EQ(clicks.raised, 8);

    // The same cell twice: two equal cells.
    pins.items.clear();
    click(table->getCellCanvas(), PaintedCell::Type::CELL, 0, 1);
    click(table->getCellCanvas(), PaintedCell::Type::CELL, 0, 1);
    ASSERT_TRUE(katest::waitFor([&] { return pins.items.size() == 2; }));
    EXPECT_EQ(pins.items[0], pins.items[1]);
    EXPECT_EQ(pins.items[0].getTableCell(), pins.items[1].getTableCell());
    table->Destroy();
}

TEST_F(TablePinTest, AnIntersectionCellSwapsTheCodesOverAllTextsAndDialogs) {
    fill(2, 3);
    Table* table = makeTable(Table::Type::CODES_CODES);
    TableFilterData filter;
    filter.setCodes(codes);
    table->setData(filter);
    katest::processEvents();
    RecordingPins pins;
    ScopedUiHook<PinRequests> hook(pins);
    click(table->getCellCanvas(), PaintedCell::Type::CELL, 2, 0);
    ASSERT_TRUE(katest::waitFor([&] { return pins.items.size() == 1; }));
    const TableData* data = table->getTableData();
    const TableCell& cell = pins.items[0].getTableCell();
    ASSERT_TRUE(cell.getRowItem() && cell.getColItem());
    const std::shared_ptr<Code> colCode = cell.getRowItem()->getCode();
    const std::shared_ptr<Code> rowCode = cell.getColItem()->getCode();
    ASSERT_TRUE(colCode && rowCode);
    EXPECT_EQ(colCode->getId(), data->getColItem(2));
    EXPECT_EQ(rowCode->getId(), data->getRowItem(0));
    EXPECT_EQ(cell.getCalculation(), Calculation::INTERSECTIONS);
    const auto scopeCodes = cell.getFilter().getCodes(false);
    ASSERT_EQ(scopeCodes.size(), 2u);
    EXPECT_EQ(scopeCodes[0].lock(), colCode);
    EXPECT_EQ(scopeCodes[1].lock(), rowCode);
    EXPECT_EQ(cell.getFilter().getTexts().size(), texts.size());
    EXPECT_TRUE(cell.getFilter().groupsEmpty());
    EXPECT_TRUE(cell.getFilter().getConsiderMemosForComparison());
    table->Destroy();
}

TEST_F(TablePinTest, TotalsHighlightsMissingItemsAndNoRequestPinNothing) {
    const auto group = newGroup(u"group");
    Table* table = makeTextTable(group);
    // No request installed: nothing is pinned and nothing is raised.
    ASSERT_FALSE(PinRequests::isInstalled());
    click(table->getCellCanvas(), PaintedCell::Type::CELL, 0, 0);
    EXPECT_EQ(clicks.raised, 0);

    RecordingPins pins;
    ScopedUiHook<PinRequests> hook(pins);
    // The totals of a row, of a column and of the table.
    click(table->getAggregationColCanvas(), PaintedCell::Type::MARGIN, -1, 0);
    click(table->getAggregationRowCanvas(), PaintedCell::Type::MARGIN, 1, -1);
    click(table->getGlobalAggregationCanvas(), PaintedCell::Type::MARGIN, -1, -1);
    EXPECT_TRUE(pins.items.empty());

    // A row item that is no longer registered (the group deleted, the table not yet rebuilt
    // because updates wait) pins nothing; a text row beside it still does.
    table->setActive(false);
    Command::execute(GroupCommand::createDeleteGroupCommand(group));
    EXPECT_FALSE(table->cellAt(2, 0).has_value());
    EXPECT_TRUE(table->cellAt(0, 0).has_value());
    // Out of range: no item.
    EXPECT_FALSE(table->cellAt(7, 0).has_value());
    EXPECT_FALSE(table->cellAt(0, 9).has_value());
    EXPECT_TRUE(pins.items.empty());
    EXPECT_EQ(clicks.raised, 0);
    table->Destroy();
}

// A reorder without a rebuild, then full computations (the aggregation switch, a calculation not
// computed yet): every label stays under its headers, as in a fresh table of the new order, and
// the cell under headers (T, C) pins T and C.
TEST_F(TablePinTest, FullComputationsAfterAReorderFollowTheNewOrder) {
    fill(3, 4);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    // Code 0 goes behind code 2; a move onto its own place changes nothing.
    EXPECT_FALSE(table->reorderItems(true, 1, 2));
    ASSERT_TRUE(table->reorderItems(true, 0, 3));
    const std::vector<std::shared_ptr<Code>> order = {codes[1], codes[2], codes[0], codes[3]};
    const int rebuilds = table->getRebuildCount();
    Table* fresh = makeTable(Table::Type::TEXTS_CODES, "fresh");
    fresh->setData(filterOf(texts, order));
    const auto choose = [](DropDownCtrl* dropDown, std::size_t index) {
        dropDown->setSelection(dropDown->getOptions().at(index), true);
    };
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(headerTitles(table->getHeaderRowCanvas()),
                  headerTitles(fresh->getHeaderRowCanvas()));
        EXPECT_EQ(labelsByTitles(table), labelsByTitles(fresh));
        const PaintedSizer* rowsSizer = sizerAt(table->getCellCanvas()->getSizer(), 0);
        for (std::size_t r = 0; r < texts.size(); ++r)
            for (std::size_t c = 0; c < order.size(); ++c) {
                const auto* painted =
                    dynamic_cast<const PaintedCell*>(paintedAt(sizerAt(rowsSizer, 2 * r + 1), c));
                ASSERT_TRUE(painted);
                const std::optional<TableCell> cell =
                    table->cellAt(painted->getRow(), painted->getColumn());
                ASSERT_TRUE(cell.has_value());
                EXPECT_EQ(cell->getRowItem()->getText(), texts[r]) << r << " " << c;
                EXPECT_EQ(cell->getColItem()->getCode(), order[c]) << r << " " << c;
            }
    };
    check("reordered");
    EXPECT_EQ(table->getModel().getCalculatedCalculations(), std::set<Calculation>{});
    choose(table->getAggregationDropDown(), 1);
    choose(fresh->getAggregationDropDown(), 1);
    check("aggregation on");
    choose(table->getCalculationDropDown(), 2);
    choose(fresh->getCalculationDropDown(), 2);
    ASSERT_EQ(table->getCalculation(), Calculation::PERCENTAGES_PER_CODE);
    check("percentages per code");
    // Back to the frequencies, computed before the reorder: computed again, still right.
    choose(table->getCalculationDropDown(), 0);
    choose(fresh->getCalculationDropDown(), 0);
    check("frequencies again");
    EXPECT_EQ(table->getRebuildCount(), rebuilds) << "no filter change, no rebuild";
    fresh->Destroy();
    table->Destroy();
}

// The close icons of the header rows and columns, clicked with the real pointer.
TEST_F(TablePinTest, CloseIconsTakeTheirItemsOutOfTheFilter) {
    fill(2, 2);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    table->setData(filterOf(texts, codes));
    const auto clickClose = [&](KaCanvas* canvas, const std::shared_ptr<Memoable>& item) {
        std::optional<wxRect> close;
        for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
            const auto* entity =
                dynamic_cast<const PaintedEntity*>(scope.getReference().getPainted());
            if (entity && scope.getId() == PaintedEntity::CLOSE_SCOPE &&
                entity->getMemoableShPtr() == item)
                close = scope.getRect();
        }
        ASSERT_TRUE(close.has_value());
        wxUIActionSimulator sim;
        katest::clickAt(sim,
                        canvas->virtualToScreenPos(close->GetPosition() +
                                                   wxPoint(close->width / 2, close->height / 2)));
        katest::processEvents();
    };
    const int rebuilds = table->getRebuildCount();
    // A click on a header beside its close icon removes nothing.
    const wxRect header = entityRects(table->getHeaderRowCanvas(), false).at(0);
    wxUIActionSimulator sim;
    katest::clickAt(sim, table->getHeaderRowCanvas()->virtualToScreenPos(
                             header.GetPosition() + wxPoint(4, header.height / 2)));
    katest::processEvents();
    EXPECT_EQ(table->getRebuildCount(), rebuilds);

    clickClose(table->getHeaderRowCanvas(), codes[1]);
    ASSERT_TRUE(katest::waitFor([&] { return table->getRebuildCount() == rebuilds + 1; }));
    EXPECT_EQ(table->getData().getCodes(false).size(), 1u);
    EXPECT_EQ(table->getData().getCodes(false)[0].lock(), codes[0]);
    EXPECT_EQ(table->getCodesChange(), TableFilter::ONE_REMOVED);

    clickClose(table->getHeaderColCanvas(), texts[0]);
    ASSERT_TRUE(katest::waitFor([&] { return table->getRebuildCount() == rebuilds + 2; }));
    ASSERT_EQ(table->getData().getTexts().size(), 1u);
    EXPECT_EQ(table->getData().getTexts()[0].lock(), texts[1]);
    EXPECT_EQ(table->getLeftItemsChange(), TableFilter::ONE_REMOVED);

    // The last code: the code hint comes back.
    clickClose(table->getHeaderRowCanvas(), codes[0]);
    ASSERT_TRUE(katest::waitFor([&] { return table->getData().codesEmpty(); }));
    EXPECT_TRUE(table->getCodesHintLabel()->IsShown());
    table->Destroy();
}
