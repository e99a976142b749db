/*
 * Adds shares to the entries that the absolute frequencies have counted. After the base's update,
 * updateGlobal gathers the store's totals in one pass, sets the totals of its own direction to 100
 * and divides the other entries by the total they belong to. Percentages go into the floating
 * value and the integer counts stay untouched, so the order of these steps does not disturb the
 * divisors. Labels and tool tips later read both values back through the store.
 */
#include "analysis/PercentagesData.h"

#include "prefs/LanguageTables.h"
#include "uitexts/UiTexts.h"
#include "utils/DisplayFormats.h"

#include <algorithm>

wxString formatPercentage(double percentage, int precision) {
    const std::string number =
        DisplayFormats::formatDecimal(percentage, precision, LanguageTables::getActiveLanguage());
    // 0 of 0 is no percentage.
    return number == "-" ? wxString(number) : wxString(number + "%");
}

namespace {

/// The totals of a table read in one pass over its store: the row totals and column totals by
/// index (null where there is none) and the grand total.
struct Totals {
    // Everything found in the pass, totals included, so that the percentages can be written
    // without a second query. The pointers belong to the table's store and hold only until an
    // entry is removed or the store is cleared.
    std::vector<BaseTypeDataEntry*> entries;
    std::vector<BaseTypeDataEntry*> rows;
    std::vector<BaseTypeDataEntry*> columns;
    BaseTypeDataEntry* grand = nullptr;

    explicit Totals(const TableData& table)
        : rows(static_cast<std::size_t>(table.getRowCount()), nullptr),
          columns(static_cast<std::size_t>(table.getColCount()), nullptr) {
        // Starting at -1 takes in the totals together with the cells. The store's largest indices
        // are not lowered when a key is removed, so they can lie beyond the current row and column
        // counts; the loop below therefore checks the bounds before it indexes.
        entries = table.findIn(-1, -1, std::max(0, table.getLargestColumnIndex()),
                               std::max(0, table.getLargestRowIndex()));
        for (BaseTypeDataEntry* entry : entries) {
            if (entry->column == -1 && entry->row == -1)
                grand = entry;
            else if (entry->column == -1 && entry->row >= 0 &&
                     entry->row < static_cast<int>(rows.size()))
                rows[static_cast<std::size_t>(entry->row)] = entry;
            else if (entry->row == -1 && entry->column >= 0 &&
                     entry->column < static_cast<int>(columns.size()))
                columns[static_cast<std::size_t>(entry->column)] = entry;
        }
    }
    // A true result also guarantees that the entry's row and column are valid indices into the two
    // lists of totals, which the callers use without a further check.
    bool isCell(const BaseTypeDataEntry& entry) const {
        return entry.column >= 0 && entry.row >= 0 &&
               entry.column < static_cast<int>(columns.size()) &&
               entry.row < static_cast<int>(rows.size());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// PercentagesData

void PercentagesData::setPercentage(BaseTypeDataEntry& entry, double percentage) {
    // The integer value must stay as it is: a total with count 8 gets 100.0 here, and its cells
    // are still divided by 8 afterwards.
    entry.doubleValue = percentage;
    entry.kind = BaseTypeDataEntry::FLOATING;
}

wxString PercentagesData::getLabel(int column, int row) {
    const BaseTypeDataEntry* entry = find(column, row);
    if (!entry)
        return "-";
    if (column == -1 && row == -1)
        return "100%";
    // An entry that got no percentage, for instance because its total is 0, does not have the
    // floating kind and shows a dash like a missing one.
    if (entry->kind == BaseTypeDataEntry::FLOATING && entry->doubleValue > 0)
        return formatPercentage(entry->doubleValue, 0);
    return "-";
}

wxString PercentagesData::percentageText(int column, int row) const {
    const BaseTypeDataEntry* entry = find(column, row);
    // The kind is checked because the floating value only counts as a percentage once
    // setPercentage has run; otherwise the text is that of 0.
    const double value =
        entry && entry->kind == BaseTypeDataEntry::FLOATING ? entry->doubleValue : 0.0;
    return formatPercentage(value, 2);
}

wxString PercentagesData::countText(int column, int row) const {
    return wxString::Format("%i", valueAt(column, row));
}

// ---------------------------------------------------------------------------------------------
// PercentagesPerTextData

PercentagesPerTextData::PercentagesPerTextData() {
    calculation_ = Calculation::PERCENTAGES_PER_TEXT;
}

void PercentagesPerTextData::updateGlobal(bool initial) {
    FrequenceAbsoluteData::updateGlobal(initial);
    // Has to follow the base's update, which brings the counts up to date; totals collected
    // earlier could be outdated or point to removed entries.
    const Totals totals(*this);
    for (BaseTypeDataEntry* total : totals.rows)
        if (total)
            setPercentage(*total, 100.0);
    if (totals.grand)
        setPercentage(*totals.grand, 100.0);
    for (BaseTypeDataEntry* entry : totals.entries) {
        if (totals.isCell(*entry)) {
            const BaseTypeDataEntry* total = totals.rows[static_cast<std::size_t>(entry->row)];
            // With a count of 2 in a row of 8 this is 2 * 100 / 8 = 25. A missing or zero total
            // leaves the entry as the base made it and avoids a division by zero.
            if (total && total->intValue > 0)
                setPercentage(*entry, static_cast<double>(entry->intValue) * 100.0 /
                                          static_cast<double>(total->intValue));
        } else if (entry->row == -1 && entry->column >= 0 && totals.grand &&
                   totals.grand->intValue > 0) {
            // The total of a column is its share of the whole table: 3 of 12 passages give 25. Row
            // totals do not reach this branch's condition and keep their 100.
            setPercentage(*entry, static_cast<double>(entry->intValue) /
                                      static_cast<double>(totals.grand->intValue) * 100.0);
        }
    }
}

wxString PercentagesPerTextData::getToolTip(int column, int row) {
    if (column == -1 && row == -1)
        return uiText("CALCULATION_PERCENTAGES_PER_TEXT_GLOBAL_AGGREGATION_TOOLTIP");
    wxString key;
    if (column == -1) {
        if (row < 0 || row >= getRowCount())
            return {};
        key = isAIDialog(row) ? "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL_TOOLTIP_AI_DIALOG"
              : isGroup(row)  ? "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL_TOOLTIP_GROUP"
                              : "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL_TOOLTIP_TEXT";
        // A row's percentage is 100 by definition, so its tool tip gives the number of passages
        // instead.
        return insertInformation(uiText(key), column, row, countText(column, row));
    }
    const bool memo = isMemo(column);
    const bool impulse = !memo && isAIImpuls(column);
    // Tested before the range check below, which would reject the -1 of a column's total.
    if (row == -1) {
        key = memo      ? "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW_TOOLTIP_MEMO"
              : impulse ? "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW_TOOLTIP_AI_IMPULS"
                        : "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW_TOOLTIP";
        return insertInformation(uiText(key), column, row, percentageText(column, row));
    }
    if (row < 0 || row >= getRowCount())
        return {};
    const char* rowKind = isAIDialog(row) ? "_AI_DIALOG" : isGroup(row) ? "_GROUP" : "";
    const char* columnKind = memo ? "_MEMO" : impulse ? "_AI_IMPULS" : "";
    // The suffixes are joined with the row kind first: a group row with a memo column ends in
    // _GROUP_MEMO, a text row with an ordinary code in nothing.
    key = wxString("CALCULATION_PERCENTAGES_PER_TEXT_CELL_TOOLTIP") + rowKind + columnKind;
    return insertInformation(uiText(key), column, row, percentageText(column, row));
}

// ---------------------------------------------------------------------------------------------
// PercentagesPerCodeData

PercentagesPerCodeData::PercentagesPerCodeData() {
    calculation_ = Calculation::PERCENTAGES_PER_CODE;
}

void PercentagesPerCodeData::updateGlobal(bool initial) {
    FrequenceAbsoluteData::updateGlobal(initial);
    const Totals totals(*this);
    // The columns are the whole here, so their totals get the fixed 100, while row totals are
    // computed in the loop below.
    for (BaseTypeDataEntry* total : totals.columns)
        if (total)
            setPercentage(*total, 100.0);
    if (totals.grand)
        setPercentage(*totals.grand, 100.0);
    for (BaseTypeDataEntry* entry : totals.entries) {
        if (totals.isCell(*entry)) {
            const BaseTypeDataEntry* total =
                totals.columns[static_cast<std::size_t>(entry->column)];
            // Dividing first can differ from the per-text order in the last digits of a double: 7
            // of 100 gives 7.000000000000001 here, but exactly 7 when multiplied first.
            if (total && total->intValue > 0)
                setPercentage(*entry, static_cast<double>(entry->intValue) /
                                          static_cast<double>(total->intValue) * 100.0);
        } else if (entry->column == -1 && entry->row >= 0 && totals.grand &&
                   totals.grand->intValue > 0) {
            // A row with 3 of the table's 12 passages gets 25. Without a grand total above 0 the
            // row total keeps the kind the base gave it.
            setPercentage(*entry, static_cast<double>(entry->intValue) /
                                      static_cast<double>(totals.grand->intValue) * 100.0);
        }
    }
}

wxString PercentagesPerCodeData::getToolTip(int column, int row) {
    if (column == -1 && row == -1)
        return uiText("CALCULATION_PERCENTAGES_PER_CODE_GLOBAL_AGGREGATION_TOOLTIP");
    // The index is checked first because this method, unlike the per-text one, gets here with
    // column -1 for a row's total as well.
    const bool memo = column >= 0 && isMemo(column);
    const bool impulse = column >= 0 && !memo && isAIImpuls(column);
    wxString key;
    if (row == -1) {
        // An ordinary code's total uses the per-text text.
        key = memo      ? "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_ROW_TOOLTIP_MEMO"
              : impulse ? "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_ROW_TOOLTIP_AI_IMPULS"
                        : "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW_TOOLTIP";
        // The count is shown because the percentage of a column's total is always set to 100.
        return insertInformation(uiText(key), column, row, countText(column, row));
    }
    if (row < 0 || row >= getRowCount())
        return {};
    const char* rowKind = isAIDialog(row) ? "_AI_DIALOG" : isGroup(row) ? "_GROUP" : "";
    if (column == -1) {
        key = wxString("CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL_TOOLTIP") +
              (*rowKind ? rowKind : "_TEXT");
        // Here the row's total is the share that varies, so it is the percentage that is shown.
        return insertInformation(uiText(key), column, row, percentageText(column, row));
    }
    const char* columnKind = memo ? "_MEMO" : impulse ? "_AI_IMPULS" : "";
    key = wxString("CALCULATION_PERCENTAGES_PER_CODE_CELL_TOOLTIP") + rowKind + columnKind;
    return insertInformation(uiText(key), column, row, percentageText(column, row));
}
