/*
 * Owns one data object per calculation and decides which of them is shown. The constructor makes
 * the objects and connects each one's CHANGED to onDataChange, which passes on the shown object's
 * signal alone. setCalculation switches the shown object and its providers without computing;
 * calculateCells computes the shown object and records it in the set of computed calculations. The
 * text keys and the scroll choice are static lookups that use no model state.
 */
#include "analysis/TableModel.h"

#include "analysis/RelationalData.h"
#include "analysis/TableData.h"
#include "analysis/TableDataFactory.h"

namespace {

const TableCalculationTexts FREQUENCY_TEXTS{"CALCULATION_FREQUENCY_ABSOLUTE",
                                            "CALCULATION_FREQUENCY_ABSOLUTE_INFO",
                                            "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_ROW",
                                            "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL",
                                            "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL_SHORT"};
// The empty last key makes the xsmall style use the long column heading.
const TableCalculationTexts PER_TEXT_TEXTS{"CALCULATION_PERCENTAGES_PER_TEXT",
                                           "CALCULATION_PERCENTAGES_PER_TEXT_INFO",
                                           "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW",
                                           "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL", ""};
const TableCalculationTexts PER_CODE_TEXTS{
    "CALCULATION_PERCENTAGES_PER_CODE", "CALCULATION_PERCENTAGES_PER_CODE_INFO",
    "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_ROW",
    "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL",
    "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL_SHORT"};
const TableCalculationTexts OCCURRENCE_TEXTS{
    "CALCULATION_OCCURENCE_PER_TEXT", "CALCULATION_OCCURENCE_PER_TEXT_INFO",
    "CALCULATION_OCCURENCE_AGG_ROW", "CALCULATION_OCCURENCE_AGG_COL", ""};
const TableCalculationTexts INTERSECTION_TEXTS{
    "CALCULATION_INTERSECTION", "CALCULATION_INTERSECTION_INFO", "CALCULATION_INTERSECTION_AGG",
    "CALCULATION_INTERSECTION_AGG", "CALCULATION_INTERSECTION_AGG_SHORT"};

/// One coordinate of the rebuild's scroll position from one change record.
int chooseCoordinate(int change, int remembered, int edge) {
    // The numbers are TableFilter::Change values: 1 UNCHANGED, 2 ONE_REMOVED, 3 ONE_ADDED. NONE
    // (0) and OTHER (4) reach the default and scroll back to the start.
    switch (change) {
    case 1:
    case 2:
        return remembered;
    case 3:
        return edge;
    default:
        return 0;
    }
}

} // namespace

TableModel::TableModel(TableType type, bool aggregationByCodes)
    : type(type), calculation(type == TableType::CODES_CODES ? Calculation::INTERSECTIONS
                                                             : Calculation::FREQUENCY_ABSOLUTE) {
    std::vector<Calculation> made = offeredCalculations(type);
    // The drop-down does not offer intersections for this kind, yet an object is kept for them, so
    // setCalculation accepts the value; the map then holds five entries.
    if (type == TableType::TEXTS_CODES)
        made.push_back(Calculation::INTERSECTIONS);
    for (Calculation value : made) {
        std::unique_ptr<TableData> data = TableDataFactory::create(value);
        // Skipping null here keeps every map entry non-null, which setAggregationByCodes relies on
        // when it dereferences them unchecked.
        if (!data)
            continue;
        connections += data->connectRelationalDataAction(RelationalDataAction::CHANGED,
                                                         &TableModel::onDataChange, this);
        tableData.emplace(value, std::move(data));
    }
    // The map walks in ascending order of the calculation.
    setAggregationByCodes(aggregationByCodes);
    updateProviders();
}

TableModel::~TableModel() {
    // The connections end before the objects they lead from.
    connections.clear();
}

std::vector<Calculation> TableModel::offeredCalculations(TableType type) {
    if (type == TableType::CODES_CODES)
        return {Calculation::INTERSECTIONS};
    return {Calculation::FREQUENCY_ABSOLUTE, Calculation::PERCENTAGES_PER_TEXT,
            Calculation::PERCENTAGES_PER_CODE, Calculation::OCCURRENCE_PER_TEXT};
}

const TableCalculationTexts& TableModel::calculationTexts(Calculation calculation) {
    switch (calculation) {
    case Calculation::PERCENTAGES_PER_TEXT:
        return PER_TEXT_TEXTS;
    case Calculation::PERCENTAGES_PER_CODE:
        return PER_CODE_TEXTS;
    case Calculation::OCCURRENCE_PER_TEXT:
        return OCCURRENCE_TEXTS;
    case Calculation::INTERSECTIONS:
        return INTERSECTION_TEXTS;
    default:
        return FREQUENCY_TEXTS;
    }
}

TableScrollPosition TableModel::chooseScrollPosition(TableType type, int codesChange,
                                                     int leftItemsChange,
                                                     const TableScrollPosition& remembered,
                                                     int rightEdge, int bottomEdge) {
    TableScrollPosition result;
    result.x = chooseCoordinate(codesChange, remembered.x, rightEdge);
    // For TEXTS_CODES with codesChange 3, leftItemsChange 1, remembered (40, 120) and edges 900
    // and 700 the result is (900, 120). CODES_CODES gives (900, 700), since its rows are codes
    // too.
    const int rowChange = type == TableType::CODES_CODES ? codesChange : leftItemsChange;
    result.y = chooseCoordinate(rowChange, remembered.y, bottomEdge);
    return result;
}

TableData* TableModel::getTableData(Calculation value) const {
    const auto found = tableData.find(value);
    return found == tableData.end() ? nullptr : found->second.get();
}

bool TableModel::setCalculation(Calculation value) {
    if (!getTableData(value))
        return false;
    calculation = value;
    updateProviders();
    return true;
}

void TableModel::setAggregationByCodes(bool aggregation) {
    // The setter only stores the flag; values already computed stay until the next computation.
    for (auto& [value, data] : tableData)
        data->setAggregationByCodes(aggregation);
}

void TableModel::calculateCells(const TableFilterData& filter) {
    // What other calculations hold belongs to an earlier filter from here on, so just the shown
    // one is recorded again.
    calculatedCalculations.clear();
    if (TableData* data = getTableData()) {
        data->calculateCells(filter);
        calculatedCalculations.insert(calculation);
    }
}

SlotResult TableModel::onDataChange(RelationalDataActionSlotData data) {
    TableData* shown = getTableData();
    // TableData has several bases, so the cast yields the address of the base subobject that sends
    // the signal. A CHANGED from a calculation that is not shown is dropped.
    if (shown && data.sender == static_cast<RelationalDataActionObserveable*>(shown) &&
        dataChangeListener)
        dataChangeListener();
    return SlotResult::NEXT_SLOT;
}

void TableModel::updateProviders() {
    TableData* data = getTableData();
    // Each assignment converts to a different base of TableData, and null stays null. Only the
    // pointers' values change, so the addresses given out by getLabelProviderRef and
    // getToolTipProviderRef stay valid.
    labelProvider = data;
    toolTipProvider = data;
}
