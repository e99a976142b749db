/*
 * Keeps what the table calculations share: the row and column maps, the full computation and the
 * timing of incremental updates. A full computation goes from calculateCells through clear and
 * applyFilterData to initCells, which hands each id to the subclass's updateCol and updateRow.
 * Command events run beside it: they move one flag and two depth counters, and update reaches
 * doUpdate only when all three are at rest and the table is active.
 */
#include "analysis/TableData.h"

#include "commands/CommandRegistry.h"
#include "data/ProjectRegistry.h"

TableData::TableData() {
    projectRegistration_ = ProjectRegistry::enregisterObserver(this, true);
    commandRegistration_ = CommandRegistry::enregisterObserver(*this, true);
}

TableData::~TableData() {
    ProjectRegistry::deregisterObserver(this);
}

void TableData::onCommandEvent(CommandEvent* event) {
    if (!event)
        return;
    switch (event->getEventType()) {
    case CommandEventType::BEFORE_EXECUTE:
        commandRunning_ = true;
        break;
    case CommandEventType::AFTER_EXECUTE:
        // The flag falls before update, which would otherwise still see a running command and
        // defer. Inside a chain the depth is still above 0 here, so the changes wait for
        // CHAIN_END.
        commandRunning_ = false;
        update();
        break;
    case CommandEventType::CONTEXT_START:
        if (event->getContext() != -1)
            ++contextDepth_;
        break;
    case CommandEventType::CONTEXT_END:
        if (event->getContext() != -1 && contextDepth_ > 0)
            --contextDepth_;
        update();
        break;
    case CommandEventType::CHAIN_START:
        ++chainDepth_;
        break;
    case CommandEventType::CHAIN_END:
        if (chainDepth_ > 0)
            --chainDepth_;
        update();
        break;
    default:
        break;
    }
}

void TableData::clear(bool deleteEntries) {
    RelationalData<BaseTypeDataEntry>::clear(deleteEntries);
    itemsToCol_.clear();
    itemsToRow_.clear();
    colToItems_.clear();
    rowToItems_.clear();
}

void TableData::calculateCells(const TableFilterData& filter) {
    clear(true);
    // Without a row or without a column nothing is computed, not even the grand total.
    if (applyFilterData(filter))
        initCells();
}

void TableData::initCells() {
    beginFullComputation();
    // Copies: a step may not change the maps, but a copy costs little against the counting.
    const std::map<int, int> columns = itemsToCol_;
    const std::map<int, int> rows = itemsToRow_;
    for (const auto& [id, index] : columns)
        updateCol(id, true);
    for (const auto& [id, index] : rows)
        updateRow(id, true);
    updateGlobal(true);
    endFullComputation();
}

int TableData::getColItem(int column) const {
    const auto it = colToItems_.find(column);
    return it == colToItems_.end() ? 0 : it->second;
}

int TableData::getRowItem(int row) const {
    const auto it = rowToItems_.find(row);
    return it == rowToItems_.end() ? 0 : it->second;
}

// With %1 set to "%2" and %2 set to "5", the text "%1 of %2" becomes "%2 of 5".
wxString fillPlaceholders(const wxString& text,
                          const std::vector<std::pair<wxString, wxString>>& values) {
    wxString result;
    size_t i = 0;
    const size_t n = text.length();
    while (i < n) {
        bool replaced = false;
        if (text[i] == '%') {
            // Keys are tried in list order and the first match wins, so %10 must stand before %1.
            for (const auto& [key, value] : values) {
                if (!key.empty() && text.compare(i, key.length(), key) == 0) {
                    result += value;
                    i += key.length();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            result += text[i];
            ++i;
        }
    }
    return result;
}
