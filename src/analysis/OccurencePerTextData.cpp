/*
 * Turns the counts of the absolute frequencies into a yes or no per cell. setCellValue stores a
 * count as a flag with the value 1 or drops the key; getLabel and getToolTip read the entries
 * back, with -1 as the index of a total. The hooks around a full computation set and clear a flag
 * that makes setCellValue store without looking the key up first.
 */
#include "analysis/OccurencePerTextData.h"

#include "uitexts/UiTexts.h"

OccurencePerTextData::OccurencePerTextData() {
    calculation_ = Calculation::OCCURRENCE_PER_TEXT;
}

void OccurencePerTextData::beginFullComputation() {
    FrequenceAbsoluteData::beginFullComputation();
    fullComputation_ = true;
}

void OccurencePerTextData::endFullComputation() {
    fullComputation_ = false;
    FrequenceAbsoluteData::endFullComputation();
}

void OccurencePerTextData::setCellValue(int column, int row, int count,
                                        const std::vector<int>& ids) {
    // During a full computation the key is taken as free: a count of 0 returns at once, a higher
    // one makes a new entry. A key passed twice in that phase would be stored twice, since insert
    // does not check for an existing one.
    BaseTypeDataEntry* entry = fullComputation_ ? nullptr : find(column, row);
    if (count < 1) {
        if (entry)
            remove(column, row);
        return;
    }
    if (!entry) {
        entry = createEntry();
        insert(column, row, entry);
    }
    // Counts of 1 and 7 give the same values here; only the ids still tell them apart.
    entry->kind = BaseTypeDataEntry::BOOLEAN;
    entry->intValue = 1;
    entry->doubleValue = 0.0;
    entry->boolValue = true;
    entry->passageIds = ids;
}

wxString OccurencePerTextData::getLabel(int column, int row) {
    const BaseTypeDataEntry* entry = find(column, row);
    if (!entry)
        return "-";
    if (column == -1 || row == -1)
        return wxString::Format("%i", entry->intValue);
    if (entry->kind == BaseTypeDataEntry::BOOLEAN && entry->boolValue)
        return uiText("YES");
    return "-";
}

wxString OccurencePerTextData::getToolTip(int column, int row) {
    if (column == -1 && row == -1)
        return uiText("CALCULATION_OCCURENCE_GLOBAL_AGGREGATION_TOOLTIP");
    const int number = valueAt(column, row);
    const bool memo = column >= 0 && isMemo(column);
    const bool impulse = column >= 0 && !memo && isAIImpuls(column);
    wxString key;
    if (row == -1) {
        key = memo      ? "CALCULATION_OCCURENCE_AGGREGATION_ROW_TOOLTIP_MEMO"
              : impulse ? "CALCULATION_OCCURENCE_AGGREGATION_ROW_TOOLTIP_AI_IMPULS"
                        : "CALCULATION_OCCURENCE_AGGREGATION_ROW_TOOLTIP";
    } else {
        if (row < 0 || row >= getRowCount())
            return {};
        const char* rowKind = isAIDialog(row) ? "_AI_DIALOG" : isGroup(row) ? "_GROUP" : "";
        if (column == -1) {
            // A text row has an empty suffix; only the key for a row's total replaces it by _TEXT.
            key = wxString("CALCULATION_OCCURENCE_AGGREGATION_COL_TOOLTIP") +
                  (*rowKind ? rowKind : "_TEXT");
        } else {
            if (number == 0)
                return {};
            key = wxString("CALCULATION_OCCURENCE_CELL_TOOLTIP") + rowKind +
                  (memo      ? "_MEMO"
                   : impulse ? "_AI_IMPULS"
                             : "");
        }
    }
    return insertInformation(uiText(key), column, row, wxString::Format("%i", number));
}
