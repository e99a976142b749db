#pragma once

#include "analysis/FilterData.h"
#include "analysis/TableCell.h"
#include "utils/SignalHub.h"
#include "utils/TableCellProviders.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TableData;
struct RelationalDataActionSlotData;

/// The kind of an analysis table: texts, groups and AI dialogs as rows and codes as columns,
/// or codes on both axes.
enum class TableType { TEXTS_CODES = 0, CODES_CODES = 1 };

/// The text keys of one calculation as the analysis table shows it: the drop-down option, its
/// details, the heading of the aggregation row and of the aggregation column, and the short
/// column heading of the xsmall element style (empty: the same as the long one).
struct TableCalculationTexts {
    const char* optionKey;
    const char* detailsKey;
    const char* aggregationRowKey;
    const char* aggregationColKey;
    const char* aggregationColShortKey;
};

/// A scroll position of the analysis table (x of the horizontal bar, y of the vertical bar).
struct TableScrollPosition {
    int x = 0;
    int y = 0;
    bool operator==(const TableScrollPosition& other) const { return x == other.x && y == other.y; }
};

/// What the analysis table computes, without windows: the calculation objects of its kind
/// (owned, made by the factory, kept for the model's life), the calculation shown, the set of
/// calculations computed since the last rebuild, the label and tool-tip providers of the shown
/// calculation with the stable addresses that painted cells keep, and one owned connection to
/// CHANGED per calculation object (made once; only the shown object's CHANGED reaches the
/// listener). GUI thread only.
class TableModel {
public:
    /// Makes the objects: every kind an intersection object, TEXTS_CODES also the four
    /// frequency-based ones (starting on absolute frequencies), CODES_CODES starting on the
    /// intersections; each gets the aggregation setting in ascending calculation order.
    TableModel(TableType type, bool aggregationByCodes);
    ~TableModel();
    TableModel(const TableModel&) = delete;
    TableModel& operator=(const TableModel&) = delete;

    /// The calculations a table of the kind offers, in drop-down order.
    static std::vector<Calculation> offeredCalculations(TableType type);
    /// The text keys of a calculation; those of absolute frequencies for NONE.
    static const TableCalculationTexts& calculationTexts(Calculation calculation);
    /// The rebuild's scroll position from the change records of the last filter change
    /// (`TableFilter::Change` values): 1 or 2 keep the remembered coordinate, 3 takes the far
    /// edge of the freshly laid out header scene, anything else 0. TEXTS_CODES takes y from the
    /// left items and x from the codes; CODES_CODES takes both from the codes.
    static TableScrollPosition chooseScrollPosition(TableType type, int codesChange,
                                                    int leftItemsChange,
                                                    const TableScrollPosition& remembered,
                                                    int rightEdge, int bottomEdge);

    TableType getType() const { return type; }
    Calculation getCalculation() const { return calculation; }
    /// The object of the shown calculation; null when the model holds none for it.
    TableData* getTableData() const { return getTableData(calculation); }
    TableData* getTableData(Calculation value) const;
    /// Makes the calculation the shown one and re-points the providers; false (nothing
    /// changed) for a calculation the model holds no object for.
    bool setCalculation(Calculation value);

    /// Gives the setting to every calculation object, so that all calculations agree.
    void setAggregationByCodes(bool aggregation);

    /// The rebuild's computation: forgets what was computed, computes the shown calculation
    /// from the filter data as it is and records it. An intersection table without left items
    /// counts over all texts and AI dialogs of the active project at every computation, which
    /// its object does itself.
    void calculateCells(const TableFilterData& filter);
    const std::set<Calculation>& getCalculatedCalculations() const {
        return calculatedCalculations;
    }
    void markCalculated(Calculation value) { calculatedCalculations.insert(value); }
    void forgetCalculated() { calculatedCalculations.clear(); }

    /// Addresses of the provider pointers of the shown calculation (stable for the model's
    /// life; the pointers are null when there is no object).
    TableCellLabelProvider** getLabelProviderRef() { return &labelProvider; }
    TableCellToolTipProvider** getToolTipProviderRef() { return &toolTipProvider; }

    /// Called at every CHANGED of the shown calculation object.
    void setDataChangeListener(std::function<void()> listener) {
        dataChangeListener = std::move(listener);
    }

private:
    SlotResult onDataChange(RelationalDataActionSlotData data);
    void updateProviders();

    TableType type;
    Calculation calculation;
    std::map<Calculation, std::unique_ptr<TableData>> tableData;
    std::set<Calculation> calculatedCalculations;
    TableCellLabelProvider* labelProvider = nullptr;
    TableCellToolTipProvider* toolTipProvider = nullptr;
    std::function<void()> dataChangeListener;
    ScopedConnections connections;
};
