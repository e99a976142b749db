#pragma once

#include "analysis/TableData.h"
#include "data/Code.h"
#include "data/CodeRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "data/PassageRegistryObserver.h"

#include <set>
#include <unordered_map>

class AIDialog;
class Coding;
class Document;
class Group;
class Text;

/// One end of a coding in the intersection sweep. Ordered by position; at equal positions a
/// closing border comes first, so codings that only touch do not intersect.
struct IntervalBorder {
    int position = 0;
    bool opening = false;
    int codeId = 0;
    int coding = 0; ///< index of the coding in the list the borders were made of

    bool operator<(const IntervalBorder& other) const {
        return position != other.position ? position < other.position : (!opening && other.opening);
    }
};

/// Code intersections (calculation 5): rows and columns are the same codes, those of the applied
/// filter in its order. A cell holds how often codings of the two codes overlap in the documents
/// the filter selects (its texts with their memos and their comments' memos, its groups' memos
/// and member texts, its codes' memos, its AI dialogs' documents and memos; a filter without
/// texts, groups and AI dialogs stands for every text and AI dialog of the active project,
/// collected again at every recount). Each code has a total (its row sum, the diagonal once)
/// and there is a grand total. The store is symmetric. A relevant registry change recounts the
/// whole table, once per batch while the table is inactive. A change of ranges only (typing
/// moves and widens codings) recounts only when it changed the order of the borders of its
/// document's counted codings: the counts follow from that order alone. GUI thread only.
class IntersectionData : public TableData,
                         public CodeRegistryObserver,
                         public GroupRegistryObserver,
                         public PassageRegistryObserver {
public:
    IntersectionData();
    ~IntersectionData() override;

    void clear(bool deleteEntries) override;
    std::vector<std::shared_ptr<Passage>> getPassages(int column, int row) override;
    bool applyFilterData(const TableFilterData& filter) override;
    void updateRow(int, bool) override {}
    void updateCol(int, bool) override {}
    /// Recounts every relevant document and stores all totals.
    void updateGlobal(bool initial) override;
    /// Recounts with the stored filter when a relevant change is pending, then raises CHANGED.
    void doUpdate() override;
    wxString getLabel(int column, int row) override;
    wxString getToolTip(int column, int row) override;

    void afterInsertPassage(Passage* passage) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    void beforeMovePassages(const PassageMove&) override {}
    /// A move changes only ranges: judged by the border order of its document, as a range
    /// change of one of its codings is.
    void afterMovePassages(const PassageMove& move) override;
    void beforeDeletePassage(Passage* passage) override;
    void afterDeletePassage(const void*) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterDeleteCode(const void*) override;

    /// Fills the four item maps and the code list from the filter's live codes, in its order.
    void createColRowToItemIdMappings(const TableFilterData& filter);
    /// Replaces the relevant documents with those of the filter.
    void updateRelevantDocuments(const TableFilterData& filter);
    /// Sorted unique document ids: a text with its memos and the memos of its comments; a
    /// group's memos and its member texts' sets; an AI dialog's two texts' sets and its memos; a
    /// filter's texts (groups expanded), groups, codes' memos and AI dialogs, or every text and
    /// AI dialog of the active project when it has no texts, groups and AI dialogs.
    static std::vector<int> getAllConnectedDocuments(const std::shared_ptr<Text>& text);
    static std::vector<int> getAllConnectedDocuments(const std::shared_ptr<Group>& group);
    static std::vector<int> getAllConnectedDocuments(const std::shared_ptr<AIDialog>& dialog);
    static std::vector<int> getAllConnectedDocuments(const TableFilterData& filter);
    /// The shared document for a raw one: the document registry's, else an AI dialog's of the
    /// active project with its id; null otherwise.
    static std::shared_ptr<Document> findDocument(const Document* document);

    /// Adds one document's intersections to the cells.
    void countIntersectionsPerCode(const std::shared_ptr<Document>& document);
    void updateIntersectionsPerCode();
    /// Adds 1 to the cell of the two indexes (during a recount to its counts).
    void increase(int column, int row);
    /// Recomputes and stores the total of the code at the index; returns it.
    int aggregateRow(int row);

    /// Appends the stretches in which a coding of a and one of b are both open, document by
    /// document; the same code twice gives nothing.
    void getPassages(const std::shared_ptr<Code>& a, const std::shared_ptr<Code>& b,
                     std::vector<std::shared_ptr<Passage>>& out) const;
    /// Whether a change of the passage can alter the table: a coding of a counted code (with
    /// aggregation: below one) in a relevant document.
    bool isRelevant(const Passage* passage) const;

    const std::vector<int>& getRelevantDocuments() const { return relevantDocuments_; }
    /// Whether a change waits that may need a recount.
    bool isRecalculationNeeded() const { return recalculationNeeded_ || !rangeChecks_.empty(); }

private:
    /// A relevant document's codings of some codes by code id, zero-length ones left out.
    struct CodedRanges;
    /// The borders of a counted document's codings in the order of the last count, and its
    /// counted codings of length 0 (which take no part).
    struct BorderOrder {
        std::vector<std::pair<std::shared_ptr<Coding>, bool>> borders;
        std::vector<const Coding*> empty;
    };
    /// Whether the document's borders are still in the order of the last count.
    bool orderHolds(int documentId) const;
    /// Whether the move keeps its document's border order, told without reading the order
    /// (false when that cannot be told so).
    bool moveKeepsOrder(const PassageMove& move) const;
    /// Whether a change of the coding's range can be judged by its document's border order.
    bool orderCovers(const Passage* passage) const;
    bool isRelevantDocument(const Document* document) const;
    bool isInScope(const Document* document) const;
    bool isCounted(const Code& code) const;
    /// The rows a coding of the code counts in: the code's, or with aggregation those of the
    /// code and the codes above it that are rows, in path order. Cached during a recount.
    const std::vector<int>& rowsOf(const Code& code);
    void pairPassages(int a, int b, const std::vector<CodedRanges>& documents,
                      std::vector<std::shared_ptr<Passage>>& out) const;
    std::vector<CodedRanges> codedRanges(const std::vector<int>& codeIds) const;
    wxString codeName(int index) const;

    TableFilterData filterData_;
    std::vector<std::shared_ptr<Code>> codes_;
    std::vector<int> relevantDocuments_;
    bool recalculationNeeded_ = false;
    /// The filter has no texts, groups or AI dialogs: the scope is the whole active project.
    bool allScope_ = false;
    /// A recount counts into the triangular array (or, with very many codes, the hash map)
    /// before the store gets the cells.
    bool counting_ = false;
    std::vector<int> dense_;
    std::unordered_map<long long, int> sparse_;
    std::unordered_map<int, std::vector<int>> rows_;
    std::unordered_map<int, BorderOrder> orders_; ///< by document id
    /// Ids of the documents whose codings changed their ranges since the last count.
    std::set<int> rangeChecks_;
    ObserverRegistrations registrations_;
};
