/*
 * Shows the passages behind one table cell in an editor and keeps them current. The pin owns a
 * table with the cell's calculation and filter; when that table reports a change, buildContent
 * fetches the cell's passages and replaces the editor's blocks if the visible text differs.
 * Command events go to the table first, and while a command context is open rebuilding is held
 * back until the outermost context has ended and the table has caught up. Registry notifications
 * repaint the pin when an item of the cell is changed, and close it before such an item is
 * deleted.
 */
#include "pinboard/TableSelectionPin.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/TableCell.h"
#include "analysis/TableData.h"
#include "analysis/TableDataFactory.h"
#include "commands/CommandRegistry.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageOrder.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "pgf/KaCanvas.h"
#include "pinboard/PinEntityFactory.h"
#include "utils/Markers.h"
#include "utils/kastr.h"

namespace {

/// The calculation whose cells are stored with the two codes as column and row.
bool isIntersection(const TableData& data) {
    return data.getCalculation() == Calculation::INTERSECTIONS;
}

/// Whether the document's units in [from, to) are all paragraph ends.
bool onlyParagraphEnds(const Document& document, int from, int to) {
    // A position outside the content counts as a mismatch. A span with no units in it, where from
    // is not below to, gives true, and seenText relies on this to join ranges that touch.
    const kastr& content = document.getContent();
    for (int i = from; i < to; ++i)
        if (i < 0 || i >= static_cast<int>(content.size()) ||
            content[static_cast<std::size_t>(i)] != PAR_CHAR)
            return false;
    return true;
}

/// The text the reader sees, whatever blocks the editor cut it into: paragraph ends at the end
/// of a range left out (the editor ends a block before one), empty ranges dropped and ranges
/// of one document that only paragraph ends separate joined.
std::vector<std::pair<const Document*, Range>> seenText(const EditorData& data) {
    std::vector<std::pair<const Document*, Range>> result;
    for (const DocRange& entry : data) {
        const Document* document = entry.getDocument().get();
        if (!document)
            continue;
        int end = entry.getEnd();
        // If unit 5 is a paragraph end, [0, 6) is cut to [0, 5). A following [6, 10) is then
        // joined to it, as only unit 5 lies between them, and the result is [0, 10), the same as
        // for text that was never split.
        while (end > entry.getStart() && onlyParagraphEnds(*document, end - 1, end))
            --end;
        if (end <= entry.getStart())
            continue;
        // The comparison of end and start is needed as well: onlyParagraphEnds is also true for a
        // reversed span, so without it overlapping or backward ranges would be joined.
        if (!result.empty() && result.back().first == document &&
            result.back().second.getEnd() <= entry.getStart() &&
            onlyParagraphEnds(*document, result.back().second.getEnd(), entry.getStart())) {
            const int start = result.back().second.getStart();
            result.back().second = Range(start, end - start);
            continue;
        }
        result.emplace_back(document, Range(entry.getStart(), end - entry.getStart()));
    }
    return result;
}

} // namespace

TableSelectionPin::TableSelectionPin(wxWindow* parent, const TableCell& cell)
    : Pin(parent, Pinable(cell)), tableData(TableDataFactory::create(cell.getCalculation())) {
    // Without a table the rest is skipped and the pointer stays null; create closes such a pin,
    // and the other methods test the pointer before they use it.
    if (!tableData)
        return;
    // The table follows the commands through the pin from here on (see `onCommandEvent`).
    tableData->takeCommandsFromOwner();
    if (tableData->getCalculationType() == 1)
        if (auto* frequencies = dynamic_cast<FrequenceAbsoluteData*>(tableData.get()))
            frequencies->setUpdateAfterPassageRangeUpdate(true);
    // Whether subcodes count is set before the cells are calculated. The change signal is
    // connected after that, so this first calculation does not call onDataChange.
    tableData->setAggregationByCodes(cell.getFilter().withSubcodes);
    tableData->calculateCells(cell.getFilter());
    dataConnections += tableData->connectRelationalDataAction(
        RelationalDataAction::CHANGED, &TableSelectionPin::onDataChange, this);
    tableData->setActive(true);
}

TableSelectionPin* TableSelectionPin::create(wxWindow* parent, const TableCell& cell) {
    // init runs on the finished object, so the overrides of this class are in force; during the
    // base constructor they would not be.
    auto* pin = new TableSelectionPin(parent, cell);
    pin->init(PinEntityFactory::createTableSelectionPinEntity(cell, Theme::ENTITY_LIGHT));
    pin->applyTheme(Theme::RANGE_PIN);
    pin->registrations += DocumentRegistry::enregisterObserver(pin, true);
    pin->registrations += CodeRegistry::enregisterObserver(pin, true);
    pin->registrations += GroupRegistry::enregisterObserver(pin, true);
    pin->registrations += CommandRegistry::enregisterObserver(*pin, true);
    pin->hubConnections += AIDialogRegistry::actions().connect(
        AIDialogAction::MODIFIED, &TableSelectionPin::afterAIDialogModified, pin,
        Subscription(true));
    pin->hubConnections += AIDialogRegistry::actions().connect(
        AIDialogAction::BEFORE_DELETE, &TableSelectionPin::beforeAIDialogDelete, pin,
        Subscription(true));
    // Without a calculation, or on an item already gone, there is nothing the pin could show.
    if (!pin->tableData || !pin->refersToRegisteredItems())
        pin->close();
    // The result is not null even when the pin was closed just above; callers then hold a pin
    // whose closing flag is set.
    return pin;
}

TableSelectionPin::~TableSelectionPin() {
    // Nothing reaches the pin from here on; the table goes last.
    dataConnections.clear();
    registrations.clear();
    hubConnections.clear();
    tableData.reset();
}

void TableSelectionPin::createComponents(PaintedSizer* entity) {
    Pin::createComponents(entity);
    // Set after the base class's part, which has to provide the editor first.
    editor->setEditorStyle(TABLE_SELECTION_EDITOR_STYLE);
}

void TableSelectionPin::buildContent() {
    // Changes reported inside a command context are turned away here. The pending flag is cleared
    // only after this test, so a call that was turned away does not lose a rebuild that is still
    // due.
    if (contextDepth > 0 || closing || !editor)
        return;
    rebuildPending = false;
    EditorModel& model = editor->getModel();
    const TableCell& cell = pinable.getTableCell();
    const std::shared_ptr<TableCell::RowItem> row = cell.getRowItem();
    const std::shared_ptr<TableCell::ColItem> column = cell.getColItem();
    const std::shared_ptr<Code> columnCode = column ? column->getCode() : nullptr;
    if (!tableData || !row || !columnCode) {
        // A cell that lacks its row, column code or table shows an empty editor. This counts as a
        // build too, so later content is compared with the empty model.
        ++builds;
        editor->clear();
        editor->renderAll(false, kastr());
        return;
    }

    // An intersection is read at indices 0 and 1, every other calculation at 0 and 0.
    const std::vector<std::shared_ptr<Passage>> passages =
        tableData->getPassages(0, isIntersection(*tableData) ? 1 : 0);
    const std::shared_ptr<Project> project = Project::getActiveProject();
    SubPassages pairs;
    // In the two memo columns the passages are comments, and what is shown is the text of their
    // memos instead of the commented text. Without an active project the passages are shown as
    // they are.
    if (project && columnCode == project->getMemoCode())
        pairs = asMemoSubPassages(passages, TypeFilter<DataItemType>::exact(DataItemType::Memo));
    else if (project && columnCode == project->getAIMemoCode())
        pairs =
            asMemoSubPassages(passages, TypeFilter<DataItemType>::exact(DataItemType::AIImpuls));
    else
        pairs = PassageRegistry::asSubPassage(passages);
    // Read before the content is set, because that clears the editor. If the text is unchanged the
    // method ends there, and the scroll position and selected codes stay as they are.
    const ScrollPos anchor = model.getScrollPos();
    if (!setContentToEditor(pairs, createSortOrder(cell)))
        return;

    std::vector<std::weak_ptr<Code>> selected{columnCode};
    if (const std::shared_ptr<Code> rowCode = row->getCode())
        selected.push_back(rowCode);
    model.setSelectedCodes(std::move(selected));
    // An anchor without a document, as an empty editor may give, has no place to return to.
    if (anchor.document)
        model.scrollToCaret(anchor, 1);
    editor->Refresh();
}

void TableSelectionPin::close() {
    // Set before anything else, so that notifications arriving while the pin closes neither
    // rebuild it nor close it a second time.
    closing = true;
    if (tableData)
        tableData->setActive(false);
    Pin::close();
}

std::vector<std::shared_ptr<DataItem>> TableSelectionPin::createSortOrder(const TableCell& cell) {
    std::vector<std::shared_ptr<Memoable>> items;
    // At most one item, the cell's row, leads the order; without one the list passed on is empty.
    if (const std::shared_ptr<TableCell::RowItem> row = cell.getRowItem())
        if (std::shared_ptr<Memoable> item = row->getItem())
            items.push_back(std::move(item));
    return PassageOrder::createDisplayOrder(items, {}, Project::getActiveProject());
}

TableSelectionPin::SubPassages
TableSelectionPin::asMemoSubPassages(const std::vector<std::shared_ptr<Passage>>& passages,
                                     const TypeFilter<DataItemType>& filter) {
    SubPassages result;
    for (const std::shared_ptr<Passage>& passage : passages) {
        // Passages that are not comments carry no memos here and are left out.
        const auto* comment = dynamic_cast<const Comment*>(passage.get());
        if (!comment)
            continue;
        for (const std::shared_ptr<Memo>& memo : comment->getMemos(filter)) {
            if (!memo)
                continue;
            // Each memo is shown whole. A comment with memos of length 12 and 0 gives the ranges
            // [0, 12) and [0, 0); the empty one is dropped later by setContentToEditor.
            const Range whole(0, memo->getContentLength());
            result.emplace_back(whole, std::make_shared<DocRange>(memo, whole));
        }
    }
    return result;
}

// Returns true only when the editor got new blocks, which tells buildContent whether codes and
// scroll position have to be set again.
bool TableSelectionPin::setContentToEditor(const SubPassages& pairs,
                                           const std::vector<std::shared_ptr<DataItem>>& order) {
    if (!editor)
        return false;
    EditorData content;
    for (const PassageRegistry::SubPassage& pair : PassageRegistry::orderSubPassages(pairs, order))
        if (pair.second && pair.first.getLength() >= 1)
            content.emplace_back(pair.second->getDocument(), pair.first);
    EditorModel& model = editor->getModel();
    // Typing moves the cell's passages, and the editor has moved its blocks with them: the
    // same text again needs no new blocks, which would cost the typist a full layout each time.
    if (builds > 0 && seenText(model.getData()) == seenText(content))
        return false;
    // The comparison above is skipped until the first build has been counted, so a cell without
    // passages is still rendered once although the model and the new content are both empty.
    ++builds;
    editor->clear();
    // All blocks in one pass: appended one by one, each would look for the chain's end.
    model.addTexts(content);
    editor->renderAll(false, kastr());
    model.updateShowMemos();
    return true;
}

void TableSelectionPin::afterUpdateCode(Code*, Code::Property property) {
    // Neither property changes which passages belong to the cell, so a repaint is enough.
    if ((property == Code::COLOUR || property == Code::NAME) && canvas)
        canvas->Refresh();
}

void TableSelectionPin::beforeDeleteCode(Code* code) {
    if (!closing && pinable.getTableCell().isAssociatedWith(code))
        close();
}

void TableSelectionPin::afterUpdateDocument(const DocumentChangeEvent& event) {
    if (event.getProperty() != DocumentProperty::TITLE || !canvas)
        return;
    // Only a Text can be the row of a cell, so other kinds of document are passed over.
    if (const auto* text = dynamic_cast<const Text*>(event.getDocument()))
        if (pinable.getTableCell().isAssociatedWith(text))
            canvas->Refresh();
}

void TableSelectionPin::beforeDeleteDocument(Document* document) {
    if (closing)
        return;
    if (const auto* text = dynamic_cast<const Text*>(document))
        if (pinable.getTableCell().isAssociatedWith(text))
            close();
}

void TableSelectionPin::afterUpdateGroup(const std::weak_ptr<Group>& group,
                                         Group::Property property) {
    if (property != Group::NAME || !canvas)
        return;
    // The group may be gone by the time this arrives; lock then gives null and nothing is
    // repainted.
    if (const std::shared_ptr<Group> changed = group.lock())
        if (pinable.getTableCell().isAssociatedWith(changed.get()))
            canvas->Refresh();
}

void TableSelectionPin::beforeDeleteGroup(Group* group) {
    if (!closing && group && GroupRegistry::getGroup(group) &&
        pinable.getTableCell().isAssociatedWith(group))
        close();
}

bool TableSelectionPin::isOwnDialog(const AIDialogActionData& data) const {
    // Dialogs of a project other than the active one are ignored, as is an action without a
    // dialog.
    return data.item && data.item->getProject() == Project::getActiveProject() &&
           pinable.getTableCell().isAssociatedWith(data.item);
}

SlotResult TableSelectionPin::afterAIDialogModified(AIDialogActionData data) {
    if (isOwnDialog(data) && canvas)
        canvas->Refresh();
    return SlotResult::NEXT_SLOT;
}

SlotResult TableSelectionPin::beforeAIDialogDelete(AIDialogActionData data) {
    if (!closing && isOwnDialog(data))
        close();
    return SlotResult::NEXT_SLOT;
}

SlotResult TableSelectionPin::onDataChange(RelationalDataActionSlotData) {
    buildContent();
    return SlotResult::NEXT_SLOT;
}

void TableSelectionPin::onCommandEvent(CommandEvent* event) {
    if (!event)
        return;
    // The table first: it applies what a command collected before the pin looks at it.
    if (tableData)
        tableData->onCommandEvent(event);
    // Contexts nest. For start, start, end, end the depth runs 1, 2, 1, 0: the table is switched
    // off at the first start and on again only at the last end. Events with context -1 leave the
    // depth alone, and an end at depth 0, from a context begun before the pin existed, is ignored.
    if (event->getContext() != -1) {
        if (event->getEventType() == CommandEventType::CONTEXT_START) {
            if (contextDepth++ == 0 && tableData)
                tableData->setActive(false);
        } else if (event->getEventType() == CommandEventType::CONTEXT_END && contextDepth > 0) {
            if (--contextDepth == 0 && !closing) {
                // The end of a context arrives inside the command that ends it: the table
                // catches up when that command is over, which may be one of the next events.
                rebuildPending = true;
                if (tableData)
                    tableData->setActive(true);
            }
        }
    }
    // Tried after each event and not only at the end of a context, because the table may finish
    // catching up during a later one.
    rebuildWhenCaughtUp();
}

void TableSelectionPin::rebuildWhenCaughtUp() {
    if (rebuildPending && contextDepth == 0 && (!tableData || !tableData->isDeferring()))
        buildContent();
}

bool TableSelectionPin::refersToRegisteredItems() const {
    const TableCell& cell = pinable.getTableCell();
    const std::shared_ptr<TableCell::RowItem> row = cell.getRowItem();
    const std::shared_ptr<TableCell::ColItem> column = cell.getColItem();
    if (!row || !column)
        return false;
    const auto registeredCode = [](const std::shared_ptr<Code>& code) {
        if (!code)
            return false;
        // The project's two memo codes count as registered without being looked up in the
        // registry.
        if (const std::shared_ptr<Project> project = code->getProject())
            if (code == project->getMemoCode() || code == project->getAIMemoCode())
                return true;
        // A lookup may also yield the null code, which means no registered code, just as a null
        // pointer does.
        const std::shared_ptr<Code> found = CodeRegistry::getCode(code.get());
        return found && found != CodeRegistry::getNullCode();
    };
    if (!registeredCode(column->getCode()))
        return false;
    // The first kind of item the row has decides the answer; a row with none of the four is
    // treated as gone.
    if (const std::shared_ptr<Text> text = row->getText())
        return DocumentRegistry::getDocument(text.get()) != nullptr;
    if (const std::shared_ptr<Code> code = row->getCode())
        return registeredCode(code);
    if (const std::shared_ptr<Group> group = row->getGroup())
        return GroupRegistry::getGroup(group.get()) != nullptr;
    if (const std::shared_ptr<AIDialog> dialog = row->getDialog())
        return AIDialogRegistry::getItem(dialog.get()) != nullptr;
    return false;
}
