#include "analysis/FrequenceAbsoluteData.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/ConnectedCodingGroups.h"
#include "data/DataItem.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// FrequencyBasedData

void FrequencyBasedData::clear(bool deleteEntries) {
    TableData::clear(deleteEntries);
    colCodes_.clear();
    rowItems_.clear();
    rowKinds_.clear();
}

bool FrequencyBasedData::applyFilterData(const TableFilterData& filter) {
    for (const std::weak_ptr<Memoable>& entry : filter.getTextAndGroups()) {
        std::shared_ptr<Memoable> item = entry.lock();
        const auto* dataItem = dynamic_cast<const DataItem*>(item.get());
        if (!dataItem)
            continue;
        RowKind kind = OTHER_ROW;
        if (dynamic_cast<const Text*>(item.get()))
            kind = TEXT_ROW;
        else if (dynamic_cast<const Group*>(item.get()))
            kind = GROUP_ROW;
        else if (dynamic_cast<const AIDialog*>(item.get()))
            kind = AIDIALOG_ROW;
        const int index = static_cast<int>(rowItems_.size());
        itemsToRow_[dataItem->getId()] = index;
        rowToItems_[index] = dataItem->getId();
        rowItems_.push_back(std::move(item));
        rowKinds_.push_back(kind);
    }
    for (const std::weak_ptr<Code>& entry : filter.getCodes(false)) {
        std::shared_ptr<Code> code = entry.lock();
        if (!code)
            continue;
        const int index = static_cast<int>(colCodes_.size());
        itemsToCol_[code->getId()] = index;
        colToItems_[index] = code->getId();
        colCodes_.push_back(std::move(code));
    }
    return !colCodes_.empty() && !rowItems_.empty();
}

namespace {

int idOf(const std::shared_ptr<Code>& code) {
    return code ? code->getId() : -1;
}

} // namespace

bool FrequencyBasedData::isMemo(int column) const {
    const auto it = colToItems_.find(column);
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return it != colToItems_.end() && project && project->getMemoCode() &&
           it->second == idOf(project->getMemoCode());
}

bool FrequencyBasedData::isAIImpuls(int column) const {
    const auto it = colToItems_.find(column);
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return it != colToItems_.end() && project && project->getAIMemoCode() &&
           it->second == idOf(project->getAIMemoCode());
}

// ---------------------------------------------------------------------------------------------
// FrequenceAbsoluteData

FrequenceAbsoluteData::FrequenceAbsoluteData() {
    calculation_ = Calculation::FREQUENCY_ABSOLUTE;
    registrations_ += GroupRegistry::enregisterObserver(this, true);
    registrations_ += PassageRegistry::enregisterObserver(this, true);
    registrations_ += CodeRegistry::enregisterObserver(this, true);
}

FrequenceAbsoluteData::~FrequenceAbsoluteData() {
    GroupRegistry::deregisterObserver(this);
    PassageRegistry::deregisterObserver(this);
    CodeRegistry::deregisterObserver(this);
}

// --- counting --------------------------------------------------------------------------------

namespace {

std::vector<std::shared_ptr<Comment>> commentsOf(const Document* document,
                                                 const TypeFilter<PassageType>& filter) {
    return document ? PassageRegistry::getComments(document, filter)
                    : std::vector<std::shared_ptr<Comment>>{};
}

void append(std::vector<std::shared_ptr<Comment>>& to,
            const std::vector<std::shared_ptr<Comment>>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

const FrequenceAbsoluteData::RowCodings& FrequenceAbsoluteData::rowIndex(int row) {
    if (rowIndexes_.size() != rowItems_.size()) {
        rowIndexes_.assign(rowItems_.size(), {});
        rowIndexed_.assign(rowItems_.size(), false);
    }
    if (!rowIndexed_[row]) {
        RowCodings& index = rowIndexes_[row];
        // The row's documents in connection order, each by code: every counted code is looked
        // up once per document, and the codings' ids are read in their order.
        slotted_.clear();
        index.offsets.assign(slotOfCode_.size() + 1, 0);
        for (const Document* document : connectedDocuments(row)) {
            // Within a document the codings of a code keep their list order; a slot's codings
            // are joined document by document, as the connected codings are.
            ConnectedCodingGroups::forEachCode(
                document, [&](int codeId, const std::vector<std::shared_ptr<Passage>>& codings) {
                    const int slot = slotOf(codeId);
                    if (slot < 0)
                        return;
                    index.offsets[slot + 1] += static_cast<int>(codings.size());
                    for (const std::shared_ptr<Passage>& coding : codings)
                        slotted_.emplace_back(slot, coding->getId());
                });
        }
        for (std::size_t i = 1; i < index.offsets.size(); ++i)
            index.offsets[i] += index.offsets[i - 1];
        index.ids.resize(static_cast<std::size_t>(index.offsets.back()));
        std::vector<int> next(index.offsets.begin(), index.offsets.end() - 1);
        for (const auto& [slot, id] : slotted_)
            index.ids[static_cast<std::size_t>(next[slot]++)] = id;
        rowIndexed_[row] = true;
    }
    return rowIndexes_[row];
}

int FrequenceAbsoluteData::slotOf(int codeId) const {
    if (!slotById_.empty()) {
        return codeId >= 0 && codeId < static_cast<int>(slotById_.size())
                   ? slotById_[static_cast<std::size_t>(codeId)]
                   : -1;
    }
    const auto it = slotOfCode_.find(codeId);
    return it == slotOfCode_.end() ? -1 : it->second;
}

std::vector<const Document*> FrequenceAbsoluteData::connectedDocuments(int row) const {
    const std::shared_ptr<Memoable>& item = rowItems_[row];
    switch (rowKinds_[row]) {
    case TEXT_ROW:
        return ConnectedCodingGroups::documentsOf(std::dynamic_pointer_cast<Text>(item));
    case GROUP_ROW:
        return ConnectedCodingGroups::documentsOf(std::dynamic_pointer_cast<Group>(item));
    case AIDIALOG_ROW:
        return ConnectedCodingGroups::documentsOf(std::dynamic_pointer_cast<AIDialog>(item));
    case OTHER_ROW:
        break;
    }
    return {};
}

std::vector<std::shared_ptr<Coding>>
FrequenceAbsoluteData::connectedCodings(int row, const Code* code) const {
    const std::shared_ptr<Memoable>& item = rowItems_[row];
    switch (rowKinds_[row]) {
    case TEXT_ROW:
        return PassageRegistry::getAllConnectedCodings(std::dynamic_pointer_cast<Text>(item), code);
    case GROUP_ROW:
        return PassageRegistry::getAllConnectedCodings(std::dynamic_pointer_cast<Group>(item),
                                                       code);
    case AIDIALOG_ROW:
        return PassageRegistry::getAllConnectedCodings(std::dynamic_pointer_cast<AIDialog>(item),
                                                       code);
    case OTHER_ROW:
        break;
    }
    return {};
}

FrequenceAbsoluteData::ColumnCodes FrequenceAbsoluteData::columnCodes(int column) const {
    ColumnCodes result;
    if (column < 0 || column >= static_cast<int>(colCodes_.size()) || !colCodes_[column])
        return result;
    result.code = colCodes_[column];
    const std::shared_ptr<Project> project = Project::getActiveProject();
    result.memo = project && result.code == project->getMemoCode();
    result.impulse = project && result.code == project->getAIMemoCode();
    if (!result.memo && !result.impulse && isAggregationByCodes())
        result.descendants = result.code->getDescendants();
    return result;
}

void FrequenceAbsoluteData::countCell(int column, int row) {
    if (column < 0 || row < 0 || column >= static_cast<int>(colCodes_.size()) ||
        row >= static_cast<int>(rowItems_.size()))
        return;
    countCell(column, row, columnCodes(column));
}

void FrequenceAbsoluteData::countCell(int column, int row, const ColumnCodes& codes) {
    if (column < 0 || row < 0 || column >= static_cast<int>(colCodes_.size()) ||
        row >= static_cast<int>(rowItems_.size()))
        return;
    if (fullComputation_) {
        countCellValue(column, row, codes);
        return;
    }
    // The totals of the row and the column follow a changed value (whatever a derived table
    // stores for a count).
    const int before = valueAt(column, row);
    countCellValue(column, row, codes);
    if (valueAt(column, row) != before) {
        touchedCols_.insert(column);
        touchedRows_.insert(row);
    }
}

void FrequenceAbsoluteData::countCellValue(int column, int row, const ColumnCodes& codes) {
    const std::shared_ptr<Code>& code = codes.code;
    const std::shared_ptr<Memoable>& item = rowItems_[row];
    const RowKind kind = rowKinds_[row];
    if (!code || !item || kind == OTHER_ROW)
        return;
    const bool memo = codes.memo;
    const bool impulse = codes.impulse;
    if (memo || impulse) {
        const TypeFilter<PassageType> comments =
            memo ? TypeFilter<PassageType>()
                 : TypeFilter<PassageType>::exact(PassageType::AIComment);
        std::vector<std::shared_ptr<Comment>> collected;
        if (kind == TEXT_ROW) {
            collected = commentsOf(
                static_cast<const Document*>(std::dynamic_pointer_cast<Text>(item).get()),
                comments);
        } else if (kind == GROUP_ROW) {
            for (const std::shared_ptr<Text>& text :
                 GroupRegistry::getTextMembers(std::dynamic_pointer_cast<Group>(item)))
                append(collected, commentsOf(text.get(), comments));
        } else if (impulse) { // an AI dialog has no AI impulses
            setCellValue(column, row, 0, {});
            return;
        } else {
            const auto dialog = std::dynamic_pointer_cast<AIDialog>(item);
            append(collected, commentsOf(dialog->getOriginal().get(), comments));
            append(collected, commentsOf(dialog->getDialogText().get(), comments));
        }
        setMemoCellValue(
            column, row, collected,
            TypeFilter<DataItemType>::exact(memo ? DataItemType::Memo : DataItemType::AIImpuls));
        return;
    }
    if (fullComputation_ && column < static_cast<int>(columnSlots_.size())) {
        // The code's codings, then those of each descendant (with aggregation).
        const RowCodings& index = rowIndex(row);
        cellIds_.clear();
        for (int slot : columnSlots_[column])
            cellIds_.insert(cellIds_.end(), index.ids.begin() + index.offsets[slot],
                            index.ids.begin() + index.offsets[slot + 1]);
        setCellValue(column, row, static_cast<int>(cellIds_.size()), cellIds_);
        return;
    }
    std::vector<std::shared_ptr<Coding>> codings = connectedCodings(row, code.get());
    for (const std::shared_ptr<Code>& descendant : codes.descendants) {
        const auto more = connectedCodings(row, descendant.get());
        codings.insert(codings.end(), more.begin(), more.end());
    }
    setCellValue(column, row, codings);
}

// --- writing ---------------------------------------------------------------------------------

void FrequenceAbsoluteData::addComputed(int column, int row, int value,
                                        const std::vector<int>& ids) {
    auto* entry = createEntry();
    entry->kind = BaseTypeDataEntry::INTEGER;
    entry->intValue = value;
    entry->passageIds = ids;
    stage(column, row, entry);
}

void FrequenceAbsoluteData::setCellValue(int column, int row, int count,
                                         const std::vector<int>& ids) {
    if (fullComputation_) {
        // Every cell is written once into an empty store: collect it with its sums.
        if (count < 1)
            return;
        addComputed(column, row, count, ids);
        if (column >= 0 && column < static_cast<int>(colSums_.size()))
            colSums_[column] += count;
        if (row >= 0 && row < static_cast<int>(rowSums_.size()))
            rowSums_[row] += count;
        return;
    }
    BaseTypeDataEntry* entry = find(column, row);
    if (count < 1) {
        if (entry)
            remove(column, row);
        return;
    }
    if (!entry) {
        entry = createEntry();
        insert(column, row, entry);
    }
    entry->kind = BaseTypeDataEntry::INTEGER;
    entry->intValue = count;
    entry->passageIds = ids;
}

void FrequenceAbsoluteData::setCellValue(int column, int row,
                                         const std::vector<std::shared_ptr<Coding>>& codings) {
    std::vector<int> ids;
    ids.reserve(codings.size());
    for (const auto& coding : codings)
        ids.push_back(coding->getId());
    setCellValue(column, row, static_cast<int>(ids.size()), ids);
}

void FrequenceAbsoluteData::setCellValue(int column, int row,
                                         const std::vector<std::shared_ptr<Comment>>& comments) {
    std::vector<int> ids;
    ids.reserve(comments.size());
    for (const auto& comment : comments)
        ids.push_back(comment->getId());
    setCellValue(column, row, static_cast<int>(ids.size()), ids);
}

void FrequenceAbsoluteData::setMemoCellValue(int column, int row,
                                             const std::vector<std::shared_ptr<Comment>>& comments,
                                             const TypeFilter<DataItemType>& filter) {
    int count = 0;
    std::vector<int> ids;
    for (const auto& comment : comments) {
        const int memos = static_cast<int>(comment->getMemos(filter).size());
        if (memos > 0) {
            count += memos;
            ids.push_back(comment->getId());
        }
    }
    setCellValue(column, row, count, ids);
}

int FrequenceAbsoluteData::valueAt(int column, int row) const {
    const BaseTypeDataEntry* entry = find(column, row);
    return entry ? entry->intValue : 0;
}

void FrequenceAbsoluteData::writeTotal(int column, int row, int sum) {
    if (fullComputation_) {
        if (sum < 1)
            return;
        addComputed(column, row, sum, {});
        if (row == -1 && column >= 0) {
            columnTotalsSum_ += sum;
            anyColumnTotal_ = true;
        }
        return;
    }
    BaseTypeDataEntry* entry = find(column, row);
    if (sum < 1) {
        if (entry)
            remove(column, row);
        return;
    }
    if (!entry) {
        entry = createEntry();
        insert(column, row, entry);
    }
    entry->kind = BaseTypeDataEntry::INTEGER;
    entry->intValue = sum;
    entry->passageIds.clear();
}

int FrequenceAbsoluteData::aggregateCol(int column) const {
    int sum = 0;
    if (fullComputation_) {
        // The cells collected so far, and any a derived table stored itself.
        if (column >= 0 && column < static_cast<int>(colSums_.size()))
            sum = colSums_[column];
        if (size() == 0)
            return sum;
    }
    if (getRowCount() > 0) {
        for (const BaseTypeDataEntry* entry : findIn(column, 0, column, getRowCount() - 1))
            sum += entry->intValue;
    }
    return sum;
}

int FrequenceAbsoluteData::aggregateRow(int row) const {
    int sum = 0;
    if (fullComputation_) {
        if (row >= 0 && row < static_cast<int>(rowSums_.size()))
            sum = rowSums_[row];
        if (size() == 0)
            return sum;
    }
    if (getColCount() > 0) {
        for (const BaseTypeDataEntry* entry : findIn(0, row, getColCount() - 1, row))
            sum += entry->intValue;
    }
    return sum;
}

void FrequenceAbsoluteData::updateColAggregation(int column) {
    writeTotal(column, -1, aggregateCol(column));
}

void FrequenceAbsoluteData::updateRowAggregation(int row) {
    writeTotal(-1, row, aggregateRow(row));
}

void FrequenceAbsoluteData::updateCol(int itemId, bool) {
    const auto it = itemsToCol_.find(itemId);
    if (it == itemsToCol_.end())
        return;
    const int column = it->second;
    if (column < 0 || column >= static_cast<int>(colCodes_.size()) || !colCodes_[column])
        return;
    const ColumnCodes codes = columnCodes(column);
    for (int row = 0; row < static_cast<int>(rowItems_.size()); ++row)
        countCell(column, row, codes);
    updateColAggregation(column);
    touchedCols_.erase(column);
}

void FrequenceAbsoluteData::updateRow(int itemId, bool initial) {
    const auto it = itemsToRow_.find(itemId);
    if (it == itemsToRow_.end())
        return;
    const int row = it->second;
    if (row < 0 || row >= static_cast<int>(rowItems_.size()) || !rowItems_[row])
        return;
    if (!initial) {
        for (int column = 0; column < static_cast<int>(colCodes_.size()); ++column)
            countCell(column, row, columnCodes(column));
    }
    updateRowAggregation(row);
    touchedRows_.erase(row);
}

void FrequenceAbsoluteData::updateGlobal(bool) {
    int sum = 0;
    bool any = false;
    if (fullComputation_) {
        sum = columnTotalsSum_;
        any = anyColumnTotal_;
    } else {
        // The column totals: (column, -1) for every column index.
        for (const BaseTypeDataEntry* total : findIn(0, -1, getLargestColumnIndex(), -1)) {
            sum += total->intValue;
            any = true;
        }
    }
    if (!any)
        remove(-1, -1);
    else
        writeTotal(-1, -1, sum);
    if (fullComputation_) {
        // Every key is known now: build the store, so that a derived table finds it complete.
        insertStaged();
    }
}

void FrequenceAbsoluteData::beginFullComputation() {
    // Every key is computed again: whatever the store still holds goes first.
    if (size() != 0)
        RelationalData<BaseTypeDataEntry>::clear(true);
    fullComputation_ = true;
    slotOfCode_.clear();
    columnSlots_.assign(colCodes_.size(), {});
    for (int column = 0; column < static_cast<int>(colCodes_.size()); ++column) {
        const ColumnCodes codes = columnCodes(column);
        if (!codes.code || codes.memo || codes.impulse)
            continue;
        const auto slotOf = [&](const Code& code) {
            return slotOfCode_.emplace(code.getId(), static_cast<int>(slotOfCode_.size()))
                .first->second;
        };
        columnSlots_[column].push_back(slotOf(*codes.code));
        for (const std::shared_ptr<Code>& descendant : codes.descendants)
            columnSlots_[column].push_back(slotOf(*descendant));
    }
    // Small ids (the usual case) are looked up in a plain array instead of the map.
    int largestId = -1;
    for (const auto& [id, slot] : slotOfCode_)
        largestId = std::max(largestId, id);
    slotById_.clear();
    if (largestId >= 0 && largestId < kDenseCodeIds) {
        slotById_.assign(static_cast<std::size_t>(largestId) + 1, -1);
        for (const auto& [id, slot] : slotOfCode_)
            if (id >= 0)
                slotById_[static_cast<std::size_t>(id)] = slot;
    }

    colSums_.assign(colCodes_.size(), 0);
    rowSums_.assign(rowItems_.size(), 0);
    columnTotalsSum_ = 0;
    anyColumnTotal_ = false;
    touchedRows_.clear();
    touchedCols_.clear();
}

void FrequenceAbsoluteData::endFullComputation() {
    insertStaged();
    colSums_.clear();
    rowSums_.clear();
    fullComputation_ = false;
    rowIndexes_.clear();
    rowIndexed_.clear();
    slotOfCode_.clear();
    slotById_.clear();
    slotById_.shrink_to_fit();
    slotted_.clear();
    slotted_.shrink_to_fit();
    columnSlots_.clear();
    cellIds_.clear();
    cellIds_.shrink_to_fit();
}

void FrequenceAbsoluteData::updateTouchedTotals() {
    const std::set<int> rows = std::move(touchedRows_);
    const std::set<int> columns = std::move(touchedCols_);
    touchedRows_.clear();
    touchedCols_.clear();
    for (int row : rows)
        if (row >= 0 && row < getRowCount())
            updateRowAggregation(row);
    for (int column : columns)
        if (column >= 0 && column < getColCount())
            updateColAggregation(column);
}

// --- the incremental update ------------------------------------------------------------------

void FrequenceAbsoluteData::doUpdate() {
    if (!hasPendingChanges())
        return;
    const std::set<int> codes = std::move(pendingCodes_);
    std::set<int> rows = std::move(pendingRows_);
    rows.insert(pendingGroups_.begin(), pendingGroups_.end());
    pendingCodes_.clear();
    pendingRows_.clear();
    pendingGroups_.clear();
    for (int id : codes)
        updateCol(id, false);
    for (int id : rows)
        updateRow(id, false);
    // Totals follow the cells: only rows and columns with a changed cell need a new sum.
    updateTouchedTotals();
    updateGlobal(false);
    notifyRelationalDataAction(RelationalDataAction::CHANGED);
}

void FrequenceAbsoluteData::cacheRelevantForUpdate(Passage* passage) {
    if (auto* coding = dynamic_cast<Coding*>(passage)) {
        const std::shared_ptr<Code>& code = coding->getCode();
        if (!code)
            return;
        if (isAggregationByCodes()) {
            for (int id : code->getReverseIdPath())
                pendingCodes_.insert(id);
        } else if (itemsToCol_.count(code->getId())) {
            pendingCodes_.insert(code->getId());
        }
        return;
    }
    auto* comment = dynamic_cast<Comment*>(passage);
    if (!comment)
        return;
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return;
    const bool aiComment = comment->matchesExactType(PassageType::AIComment);
    const std::shared_ptr<Code> concerned =
        aiComment ? project->getAIMemoCode() : project->getMemoCode();
    if (!concerned || !itemsToCol_.count(concerned->getId()))
        return;
    for (int id : PassageRegistry::getConnectedLeftItems(passage)) {
        if (itemsToRow_.count(id))
            pendingRows_.insert(id);
    }
}

void FrequenceAbsoluteData::cacheRelevantForUpdate(const std::weak_ptr<Group>& group) {
    const std::shared_ptr<Group> alive = group.lock();
    if (alive && itemsToRow_.count(alive->getId()))
        pendingGroups_.insert(alive->getId());
}

void FrequenceAbsoluteData::afterInsertPassage(Passage* passage) {
    if (!isHandleNotifications())
        return;
    cacheRelevantForUpdate(passage);
    update();
}

void FrequenceAbsoluteData::beforeDeletePassage(Passage* passage) {
    if (isHandleNotifications())
        cacheRelevantForUpdate(passage);
}

void FrequenceAbsoluteData::afterDeletePassage(const void*) {
    if (isHandleNotifications())
        update();
}

// A change of a comment's memo list concerns the memo and AI-impulse cells as much as a change
// of a coding's code concerns its columns.
void FrequenceAbsoluteData::beforeUpdatePassage(const PassageEvent& event) {
    if (!isHandleNotifications())
        return;
    if (event.getProperty() & (PassageEvent::CODE | PassageEvent::MEMOS))
        cacheRelevantForUpdate(event.getPassage().get());
}

void FrequenceAbsoluteData::afterUpdatePassage(const PassageEvent& event) {
    if (!isHandleNotifications())
        return;
    if ((event.getProperty() & (PassageEvent::CODE | PassageEvent::MEMOS)) ||
        updateAfterPassageRangeUpdate_) {
        cacheRelevantForUpdate(event.getPassage().get());
        update();
    }
}

void FrequenceAbsoluteData::afterMovePassages(const PassageMove& move) {
    if (!isHandleNotifications() || !updateAfterPassageRangeUpdate_)
        return;
    for (const auto& passage : move.getPassages())
        cacheRelevantForUpdate(passage.get());
    update();
}

void FrequenceAbsoluteData::afterAddMember(const std::weak_ptr<Group>& group,
                                           const std::weak_ptr<Groupable>&) {
    if (!isHandleNotifications())
        return;
    cacheRelevantForUpdate(group);
    update();
}

void FrequenceAbsoluteData::afterRemoveMember(const std::weak_ptr<Group>& group,
                                              const std::weak_ptr<Groupable>&) {
    if (!isHandleNotifications())
        return;
    cacheRelevantForUpdate(group);
    update();
}

void FrequenceAbsoluteData::afterUpdateCode(Code* code, Code::Property property) {
    if (!isHandleNotifications() || property != Code::CHILDREN || !isAggregationByCodes() || !code)
        return;
    for (int id : code->getReverseIdPath()) {
        if (itemsToCol_.count(id))
            pendingCodes_.insert(id);
    }
    for (const std::shared_ptr<Code>& descendant : code->getDescendants()) {
        if (!descendant->getChildren().empty() && itemsToCol_.count(descendant->getId()))
            pendingCodes_.insert(descendant->getId());
    }
    update();
}

void FrequenceAbsoluteData::beforeDeleteCode(Code* code) {
    if (!isHandleNotifications() || !isAggregationByCodes() || !code)
        return;
    for (int id : code->getReverseIdPath()) {
        if (itemsToCol_.count(id))
            pendingCodes_.insert(id);
    }
}

void FrequenceAbsoluteData::afterDeleteCode(const void*) {
    if (isHandleNotifications())
        update();
}

// --- texts -----------------------------------------------------------------------------------

std::vector<std::shared_ptr<Passage>> FrequenceAbsoluteData::getPassages(int column, int row) {
    std::vector<std::shared_ptr<Passage>> result;
    if (column < 0 || row < 0)
        return result;
    const BaseTypeDataEntry* entry = find(column, row);
    if (!entry)
        return result;
    for (int id : entry->passageIds) {
        auto* passage = dynamic_cast<Passage*>(DataItem::findById(id));
        if (!passage)
            continue;
        if (std::shared_ptr<Passage> registered = PassageRegistry::getPassage(passage))
            result.push_back(std::move(registered));
    }
    return result;
}

wxString FrequenceAbsoluteData::getLabel(int column, int row) {
    const BaseTypeDataEntry* entry = find(column, row);
    return entry ? wxString::Format("%i", entry->intValue) : wxString("-");
}

wxString FrequenceAbsoluteData::getCodeName(int column) const {
    if (column < 0 || column >= static_cast<int>(colCodes_.size()) || !colCodes_[column])
        return {};
    return Converter::kastr2wxstr(colCodes_[column]->getSnippedPath(60));
}

wxString FrequenceAbsoluteData::getTextName(int row) const {
    if (row < 0 || row >= static_cast<int>(rowItems_.size()) || !rowItems_[row])
        return {};
    return Converter::kastr2wxstr(rowItems_[row]->getName());
}

wxString FrequenceAbsoluteData::insertInformation(const wxString& text, int column, int row,
                                                  const wxString& number) const {
    return fillPlaceholders(text, {{"%code%", getCodeName(column)},
                                   {"%group%", getGroupName(row)},
                                   {"%text%", getTextName(row)},
                                   {"%dialog%", getAIDialogName(row)},
                                   {"%number%", number}});
}

wxString FrequenceAbsoluteData::getToolTip(int column, int row) {
    if (column == -1 && row == -1)
        return uiText("CALCULATION_FREQUENCY_ABSOLUTE_GLOBAL_AGGREGATION_TOOLTIP");
    const wxString number = wxString::Format("%i", valueAt(column, row));
    wxString key;
    if (row == -1) {
        key = isMemo(column) ? "CALCULATION_FREQUENCY_ABSOLUTE_COL_AGGREGATION_TOOLTIP_MEMOS"
              : isAIImpuls(column)
                  ? "CALCULATION_FREQUENCY_ABSOLUTE_COL_AGGREGATION_TOOLTIP_AI_IMPULSE"
                  : "CALCULATION_FREQUENCY_ABSOLUTE_COL_AGGREGATION_TOOLTIP";
        return fillPlaceholders(uiText(key), {{"%number%", number}});
    }
    if (row < 0 || row >= static_cast<int>(rowKinds_.size()))
        return {};
    const bool group = isGroup(row);
    const bool dialog = isAIDialog(row);
    if (column == -1) {
        key = group    ? "CALCULATION_FREQUENCY_ABSOLUTE_ROW_AGGREGATION_TOOLTIP_GROUP"
              : dialog ? "CALCULATION_FREQUENCY_ABSOLUTE_ROW_AGGREGATION_TOOLTIP_AI_DIALOG"
                       : "CALCULATION_FREQUENCY_ABSOLUTE_ROW_AGGREGATION_TOOLTIP_TEXT";
        return fillPlaceholders(uiText(key), {{"%number%", number}});
    }
    const bool memo = isMemo(column);
    const bool impulse = isAIImpuls(column);
    if (group)
        key = memo      ? "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_GROUP_MEMO"
              : impulse ? "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_GROUP_AI_IMPULS"
                        : "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_GROUP";
    else if (dialog)
        key = memo      ? "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_AI_DIALOG_MEMO"
              : impulse ? "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_AI_DIALOG_AI_IMPULS"
                        : "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_AI_DIALOG";
    else
        key = memo      ? "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_MEMO"
              : impulse ? "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP_AI_IMPULS"
                        : "CALCULATION_FREQUENCY_ABSOLUTE_CELL_TOOLTIP";
    const wxString text = uiText(key);
    std::vector<std::pair<wxString, wxString>> values;
    if (!memo && !impulse)
        values.emplace_back("%code%", getCodeName(column));
    if (group)
        values.emplace_back("%group%", getGroupName(row));
    else if (dialog)
        values.emplace_back("%dialog%", getAIDialogName(row));
    else
        values.emplace_back("%text%", getTextName(row));
    values.emplace_back("%number%", number);
    return fillPlaceholders(text, values);
}
