#pragma once

#include "analysis/TableData.h"
#include "data/Code.h"
#include "data/CodeRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "data/PassageRegistryObserver.h"
#include "data/TypedObject.h"

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class Coding;
class Comment;
class Document;
class Memoable;

/// The frequency-based family's rows and columns: rows are the filter's left items (texts,
/// groups, AI dialogs) in entry order, columns its codes as listed; expired entries are dropped
/// so indexes are dense.
class FrequencyBasedData : public TableData {
public:
    enum RowKind { OTHER_ROW, TEXT_ROW, GROUP_ROW, AIDIALOG_ROW };

    FrequencyBasedData() { calculationType_ = 1; }

    void clear(bool deleteEntries) override;
    bool applyFilterData(const TableFilterData& filter) override;

    bool isGroup(int row) const { return rowKinds_.at(row) == GROUP_ROW; }
    bool isAIDialog(int row) const { return rowKinds_.at(row) == AIDIALOG_ROW; }
    /// Whether the column's item id is the active project's memo (AI-impulse) code's.
    bool isMemo(int column) const;
    bool isAIImpuls(int column) const;

protected:
    std::vector<std::shared_ptr<Code>> colCodes_;
    std::vector<std::shared_ptr<Memoable>> rowItems_;
    std::vector<RowKind> rowKinds_;
};

/// Absolute frequencies: per row item and column code the number of the code's codings that
/// belong to the item (with aggregation by codes also those of its descendants); for the memo
/// and AI-impulse pseudo-codes the memos and AI impulses on the item's comments. Row, column and
/// grand totals. Kept current from the passage, code and group registries: notifications mark
/// columns and rows, `doUpdate` recounts only those and raises CHANGED once.
class FrequenceAbsoluteData : public FrequencyBasedData,
                              public CodeRegistryObserver,
                              public GroupRegistryObserver,
                              public PassageRegistryObserver {
public:
    FrequenceAbsoluteData();
    ~FrequenceAbsoluteData() override;

    void clear(bool deleteEntries) override { FrequencyBasedData::clear(deleteEntries); }
    std::vector<std::shared_ptr<Passage>> getPassages(int column, int row) override;
    void updateRow(int itemId, bool initial) override;
    void updateCol(int itemId, bool initial) override;
    void updateGlobal(bool initial) override;
    void doUpdate() override;
    wxString getLabel(int column, int row) override;
    wxString getToolTip(int column, int row) override;

    void afterInsertPassage(Passage* passage) override;
    void beforeDeletePassage(Passage* passage) override;
    void afterDeletePassage(const void*) override;
    void beforeUpdatePassage(const PassageEvent& event) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    /// A move changes only ranges: the counts do not follow ranges unless told to.
    void beforeMovePassages(const PassageMove&) override {}
    void afterMovePassages(const PassageMove& move) override;
    void afterAddMember(const std::weak_ptr<Group>& group,
                        const std::weak_ptr<Groupable>& member) override;
    void afterRemoveMember(const std::weak_ptr<Group>& group,
                           const std::weak_ptr<Groupable>& member) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterDeleteCode(const void*) override;

    /// Writes a cell: a count below 1 removes the key, otherwise the entry gets kind integer,
    /// the count and the ids.
    virtual void setCellValue(int column, int row, int count, const std::vector<int>& ids);
    void setCellValue(int column, int row, const std::vector<std::shared_ptr<Coding>>& codings);
    void setCellValue(int column, int row, const std::vector<std::shared_ptr<Comment>>& comments);
    /// The number of the comments' memos that pass the filter; ids of the comments with one.
    void setMemoCellValue(int column, int row,
                          const std::vector<std::shared_ptr<Comment>>& comments,
                          const TypeFilter<DataItemType>& filter);

    void setUpdateAfterPassageRangeUpdate(bool update) { updateAfterPassageRangeUpdate_ = update; }

    void updateColAggregation(int column);
    int aggregateCol(int column) const;
    void updateRowAggregation(int row);
    int aggregateRow(int row) const;

    wxString getCodeName(int column) const;
    wxString getTextName(int row) const;
    wxString getGroupName(int row) const { return getTextName(row); }
    wxString getAIDialogName(int row) const { return getTextName(row); }
    /// The tool-tip text with the names of the cell's code, group, text or dialog and the number
    /// filled in (in one pass).
    wxString insertInformation(const wxString& text, int column, int row,
                               const wxString& number) const;

    /// Pending marks (for tests and diagnostics).
    bool hasPendingChanges() const {
        return !pendingCodes_.empty() || !pendingRows_.empty() || !pendingGroups_.empty();
    }

protected:
    void beginFullComputation() override;
    void endFullComputation() override;

    /// Counts the cell (column, row) and writes it.
    void countCell(int column, int row);
    /// The integer value at the key, 0 without value.
    int valueAt(int column, int row) const;
    void writeTotal(int column, int row, int sum);

    void cacheRelevantForUpdate(Passage* passage);
    void cacheRelevantForUpdate(const std::weak_ptr<Group>& group);

private:
    /// The ids of the codings connected to a row item, grouped by the slot of their code (each
    /// code a column counts has one slot), each group in connection order: the slot s holds
    /// ids[offsets[s]] up to ids[offsets[s + 1]]. The full computation's index, built once per
    /// row instead of querying per cell.
    struct RowCodings {
        std::vector<int> offsets;
        std::vector<int> ids;
    };
    const RowCodings& rowIndex(int row);
    std::vector<std::shared_ptr<Coding>> connectedCodings(int row, const Code* code) const;

    /// What counting a column needs, found once per column instead of once per cell.
    struct ColumnCodes {
        std::shared_ptr<Code> code;
        bool memo = false;
        bool impulse = false;
        /// With aggregation by codes: the code's descendants, depth first.
        std::vector<std::shared_ptr<Code>> descendants;
    };
    ColumnCodes columnCodes(int column) const;
    void countCell(int column, int row, const ColumnCodes& codes);
    void countCellValue(int column, int row, const ColumnCodes& codes);
    /// The full computation stages its entries, collects the sums and builds the store at its
    /// end.
    void addComputed(int column, int row, int value, const std::vector<int>& ids);
    /// Brings the totals of the rows and columns whose cells changed up to date.
    void updateTouchedTotals();

    std::set<int> pendingCodes_;
    std::set<int> pendingRows_;
    std::set<int> pendingGroups_;
    bool updateAfterPassageRangeUpdate_ = false;
    bool fullComputation_ = false;
    std::vector<RowCodings> rowIndexes_;
    std::vector<bool> rowIndexed_;
    /// During a full computation: the slot of every code a column counts (by code id), and per
    /// column the slots of its code and, with aggregation, of its descendants, in that order.
    std::unordered_map<int, int> slotOfCode_;
    /// The same by index when every id is below `kDenseCodeIds` (-1: no slot); else empty.
    std::vector<int> slotById_;
    static constexpr int kDenseCodeIds = 1 << 21;
    /// The slot of the code id during a full computation, -1 when no column counts it.
    int slotOf(int codeId) const;
    /// The documents of the row item's connected codings, in their order.
    std::vector<const Document*> connectedDocuments(int row) const;
    /// Scratch of `rowIndex`: (slot, coding id) of the row's counted codings, each slot's in
    /// connection order.
    std::vector<std::pair<int, int>> slotted_;
    std::vector<std::vector<int>> columnSlots_;
    std::vector<int> cellIds_;
    std::vector<int> colSums_;
    std::vector<int> rowSums_;
    /// The sum of the column totals written by the full computation, and whether there is one.
    int columnTotalsSum_ = 0;
    bool anyColumnTotal_ = false;
    /// Rows and columns with a cell changed since their totals were last brought up to date.
    std::set<int> touchedRows_;
    std::set<int> touchedCols_;
    ObserverRegistrations registrations_;
};
