#pragma once

#include "analysis/RelationalData.h"
#include "commands/CommandEvent.h"
#include "data/CodeRegistryObserver.h"
#include "data/DataItemType.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "data/PassageRegistry.h"
#include "data/TypedObject.h"
#include "pinboard/Pin.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <memory>
#include <vector>

class DataItem;
class Passage;
class TableCell;
class TableData;
struct AIDialogActionData;

/// The pin of one cell of the analysis table: the cell's row item and column code in the
/// header, the passages the cell counts in the editor (the codings of the column's code in the
/// row's text, group or AI dialog, the intersections of two codes, or the whole memos of the
/// counted comments for the memo and AI impulse columns). The pin counts the cell itself, with
/// a table of its own that holds only the cell's row and column, and rebuilds its text whenever
/// that table changes; frequency tables follow widened and narrowed passages too.
///
/// Commands: the pin hands every command event to its table before it looks at it, so the
/// table has applied a command's changes whenever the pin reads it. From the start of an undo
/// context to the end of the outermost one the table stands still and the text is kept; it is
/// rebuilt once, when the table has caught up after that end.
///
/// Redraws its header when a shown name, colour or title changes and asks to be removed when
/// its row item or column code is deleted in the active project; from then on it rebuilds
/// nothing. A cell whose calculation cannot be made, or whose row item or column code no
/// registry holds any more, shows nothing and asks to be removed at once. GUI thread only.
class TableSelectionPin : public Pin,
                          public DocumentRegistryObserver,
                          public CodeRegistryObserver,
                          public GroupRegistryObserver,
                          public CommandObserver {
public:
    /// The editor's style flags at creation (`init` adds the pin flag).
    static constexpr int TABLE_SELECTION_EDITOR_STYLE = 0x172C;

    using SubPassages = std::vector<PassageRegistry::SubPassage>;

    static TableSelectionPin* create(wxWindow* parent, const TableCell& cell);
    ~TableSelectionPin() override;

    void createComponents(PaintedSizer* entity) override;
    /// Shows the cell's passages, in the row item's display order, keeping the reading
    /// position; nothing inside a command context or once the pin closes.
    void buildContent() override;
    void close() override;

    /// The display order of the data items for the cell: its row item first.
    static std::vector<std::shared_ptr<DataItem>> createSortOrder(const TableCell& cell);
    /// For every comment among the passages, its memos that pass the filter, each whole.
    /// Other passages add nothing.
    static SubPassages asMemoSubPassages(const std::vector<std::shared_ptr<Passage>>& passages,
                                         const TypeFilter<DataItemType>& filter);
    /// Fills the editor anew with the pairs in the order's sequence, pairs shorter than one
    /// character left out; nothing when, after the first fill, the editor shows exactly that
    /// text already (its blocks follow the edits of what they show). Whether it filled.
    bool setContentToEditor(const SubPassages& pairs,
                            const std::vector<std::shared_ptr<DataItem>>& order);

    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void beforeDeleteGroup(Group* group) override;
    void onCommandEvent(CommandEvent* event) override;

    SlotResult onDataChange(RelationalDataActionSlotData data);
    SlotResult afterAIDialogModified(AIDialogActionData data);
    SlotResult beforeAIDialogDelete(AIDialogActionData data);

    /// The pin's own calculation; null when the cell's calculation cannot be made.
    const TableData* getTableData() const { return tableData.get(); }
    bool isInContext() const { return contextDepth > 0; }
    bool isClosing() const { return closing; }
    /// How often the editor was filled anew (for tests and diagnostics).
    int getBuildCount() const { return builds; }

private:
    TableSelectionPin(wxWindow* parent, const TableCell& cell);
    /// Whether the dialog is the cell's row item and lies in the active project.
    bool isOwnDialog(const AIDialogActionData& data) const;
    /// Whether the row item and the column code are still held by their registries.
    bool refersToRegisteredItems() const;
    /// The rebuild waiting for the table since the end of the outermost context.
    void rebuildWhenCaughtUp();

    std::unique_ptr<TableData> tableData;
    /// Open undo contexts (ids other than -1): only the end of the outermost one rebuilds.
    int contextDepth = 0;
    bool closing = false;
    bool rebuildPending = false;
    int builds = 0;
    ScopedConnections dataConnections;
    ScopedConnections hubConnections;
    ObserverRegistrations registrations;
};
