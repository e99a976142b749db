// The editor model's search and replace: the search term and mode, counting the hits of every
// block, stepping to the next and previous hit, replacing hits or selections and the two
// highlight ranges of automatic play and pause. Every block is searched within its own range,
// so a hit never spans two blocks; hits are ordered by block, then by position.
#include "editorcore/EditorModel.h"

#include "commands/AssignPersonCommand.h"
#include "commands/CommandChain.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "data/Document.h"
#include "data/Selection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "uitexts/UiTexts.h"
#include "utils/IncomingText.h"
#include "utils/Markers.h"

#include <algorithm>

namespace {

/// Whether every alternative of the term can be searched; the first rejected one and the
/// library's message otherwise. Judged on an empty document, as the pattern alone decides.
FindResult checkTerm(const kastr& term, int mode) {
    static const Document probe;
    return probe.find(term, Range(0, 0), mode);
}

/// The replacement as it goes into a text: cleaned as text from outside (no markers, controls,
/// non-characters or lone surrogates) and without paragraph signs.
kastr cleanReplacement(const kastr& replacement) {
    kastr clean = cleanIncomingText(replacement, IncomingControls::Drop);
    std::erase(clean, PAR_CHAR);
    return clean;
}

/// Sorts the ranges by document, start and length and drops every range that starts inside the
/// one kept before it in the same document (on equal starts the longer is kept), so that
/// replacing from the end never deletes text an earlier replacement inserted.
void sortWithoutOverlaps(std::vector<DocRange>& ranges) {
    std::sort(ranges.begin(), ranges.end(), DocRange::compare);
    std::vector<DocRange> kept;
    kept.reserve(ranges.size());
    for (const DocRange& range : ranges) {
        if (!kept.empty() && kept.back().getDocument() == range.getDocument() &&
            range.getStart() < kept.back().getEnd()) {
            if (range.getStart() == kept.back().getStart() &&
                range.getLength() > kept.back().getLength())
                kept.back() = range;
            continue;
        }
        kept.push_back(range);
    }
    ranges = std::move(kept);
}

} // namespace

// --- the term ----------------------------------------------------------------------------------

void EditorModel::setSearchString(const kastr& term, int mode) {
    searchString = term;
    searchMode = mode;
    const FindResult check = term.empty() ? FindResult() : checkTerm(term, mode);
    invalidSearchTerm = check.getInvalidTerm();
    searchError = check.getError();
    updateSearchResults();
    repaintAll();
}

const kastr& EditorModel::getPaintedSearchString() const {
    static const kastr none;
    return isSearchStringValid() ? searchString : none;
}

std::vector<Range> EditorModel::searchBlock(const Block* block, const Range& range) const {
    if (searchString.empty() || !isSearchStringValid() || !block || !block->getDocument())
        return {};
    FindResult hits = block->getDocument()->find(searchString, range, searchMode);
    // A pattern the engine gave up on while matching finds nothing anywhere, as an invalid one.
    if (!hits.isValid())
        return {};
    return std::vector<Range>(std::move(hits));
}

// --- counting ----------------------------------------------------------------------------------

void EditorModel::updateSearchResults() {
    int count = 0;
    if (!searchString.empty() && isSearchStringValid()) {
        for (Block* b = startBlock; b; b = b->getNextBlock()) {
            if (!b->getDocument())
                continue;
            const FindResult hits = b->getDocument()->find(searchString, b->getRange(), searchMode);
            if (!hits.isValid()) {
                // Kept for the search bar; from now on the term finds nothing.
                invalidSearchTerm = hits.getInvalidTerm();
                searchError = hits.getError();
                count = 0;
                break;
            }
            count += static_cast<int>(hits.size());
        }
    }
    if (count == searchResults)
        return;
    searchResults = count;
    view.notifyEditorAction(EditorAction::SEARCH_RESULTS_CHANGED);
}

// --- navigation --------------------------------------------------------------------------------

bool EditorModel::updateSearchResult() {
    if (selections.empty() || searchString.empty() || !startBlock)
        return false;
    Block* block = getBlockWithCaret();
    int start = 0;
    if (block) {
        start = block->getCaretPos();
    } else {
        block = startBlock;
    }
    start = std::min(start, block->getEnd());
    const std::vector<Range> hits = searchBlock(block, Range(start, block->getEnd() - start));
    if (hits.empty())
        return false;
    selections.clear();
    selectionSnapshot.clear();
    startNewSelection = true;
    addSelection(block->getDocument(), hits.front());
    state.activeSelection = selections.back();
    selectionsCleared = false;
    view.notifyEditorAction(EditorAction::SELECTIONS_CREATED);
    return true;
}

bool EditorModel::selectSearchHit(Block* block, const Range& hit) {
    clearSelections();
    writeBuffer();
    setCaretOnBlock(block, hit.getStart(), false, true);
    addSelection(block->getDocument(), hit);
    scrollToCaret(hit.getStart(), block->getDocument().get(), 0, 10);
    if (hit.getLength() <= 0)
        return false;
    notifySelectionsCreated();
    return true;
}

bool EditorModel::gotoNextSearchResult(bool wrap) {
    if (searchString.empty() || !startBlock)
        return false;
    Block* block = getBlockWithCaret();
    int start = 0;
    if (block) {
        start = block->getCaretPos() + (selections.empty() ? 0 : 1);
    } else {
        block = startBlock;
    }
    start = std::min(start, block->getEnd());
    std::vector<Range> hits = searchBlock(block, Range(start, block->getEnd() - start));
    while (hits.empty() && (block = block->getNextBlock()))
        hits = searchBlock(block, block->getRange());
    if (block && !hits.empty())
        return selectSearchHit(block, hits.front());
    if (!wrap)
        return false;
    setCaretOnBlock(startBlock, startBlock->getStart(), false, true);
    clearSelections();
    return gotoNextSearchResult(false);
}

bool EditorModel::gotoPrevSearchResult(bool wrap) {
    if (searchString.empty() || !startBlock)
        return false;
    Block* block = getBlockWithCaret();
    std::vector<Range> hits;
    if (block) {
        const int caret = std::clamp(block->getCaretPos(), block->getStart(), block->getEnd());
        hits = searchBlock(block, Range(block->getStart(), caret - block->getStart()));
    } else {
        block = Block::getLastBlock(startBlock);
        hits = searchBlock(block, block->getRange());
    }
    while (hits.empty() && (block = block->getPrevBlock()))
        hits = searchBlock(block, block->getRange());
    if (block && !hits.empty()) {
        // The hits are sorted by start with the longer first: the last start's first hit.
        auto last = hits.end() - 1;
        while (last != hits.begin() && (last - 1)->getStart() == last->getStart())
            --last;
        return selectSearchHit(block, *last);
    }
    if (!wrap)
        return false;
    Block* lastBlock = Block::getLastBlock(startBlock);
    setCaretOnBlock(lastBlock, lastBlock->getEnd(), false, true);
    return gotoPrevSearchResult(false);
}

// --- replacing ---------------------------------------------------------------------------------

void EditorModel::replace(Command* anchor, const kastr& replacement,
                          std::vector<DocRange>& ranges) {
    if (!anchor || ranges.empty())
        return;
    sortWithoutOverlaps(ranges);
    const kastr text = cleanReplacement(replacement);
    const int length = static_cast<int>(text.size());
    // Nothing typed may land between the collection of the ranges and their replacement.
    writeBuffer();
    const ScopedMainWindowLock lock;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(replacing);
    StatusProgress progress(uiText("REPLACE"));
    const int total = static_cast<int>(ranges.size());
    int done = 0;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it, ++done) {
        const std::shared_ptr<Document>& document = it->getDocument();
        if (document && document->allowsUserTextEditing()) {
            auto removal = DocumentCommand::createDeleteContentCommand(document, it->getRange());
            if (Command* remove = anchor->executeAndBundleWith(std::move(removal))) {
                CommandChain chain(remove);
                PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
                chain.execute();
            }
            if (length > 0) {
                const int start = it->getStart();
                int position = AssignPersonCommand::pastePosition(document, start);
                if (position < start) {
                    // A position moved back into an earlier range of the same document would
                    // put the text where that range's replacement goes.
                    for (auto earlier = it + 1; earlier != ranges.rend(); ++earlier)
                        if (earlier->getDocument() == document && earlier->getEnd() > position) {
                            position = start;
                            break;
                        }
                }
                anchor->executeAndBundleWith(
                    DocumentCommand::createInsertTextCommand(document, position, text, {}));
                if (auto lineBreak = AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(
                        document, position + length))
                    anchor->executeAndBundleWith(std::move(lineBreak));
            }
        }
        if (progress.update(done + 1, total)) {
            repaintAll();
            view.yieldForProgress();
        }
    }
}

void EditorModel::replaceAll(Command* anchor, const kastr& replacement) {
    if (searchString.empty() || !startBlock)
        return;
    std::vector<DocRange> ranges;
    for (Block* b = startBlock; b; b = b->getNextBlock())
        for (const Range& hit : searchBlock(b, b->getRange()))
            ranges.emplace_back(b->getDocument(), hit);
    if (!ranges.empty())
        replace(anchor, replacement, ranges);
}

void EditorModel::replaceSelections(const kastr& replacement) {
    if (selections.empty())
        return;
    std::vector<DocRange> ranges;
    ranges.reserve(selections.size());
    for (const std::shared_ptr<Selection>& selection : selections)
        ranges.emplace_back(selection->getDocument(), selection->getRange());
    const std::shared_ptr<Project> project = getUsedProject();
    if (!project)
        return;
    Command* start = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SELECTIONS, project));
    if (!start)
        return;
    replace(start, replacement, ranges);
    start->executeAndBundleWith(
        ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SELECTIONS, project));
}

// --- highlight ranges --------------------------------------------------------------------------

void EditorModel::highlightTextRange(const DocRange& range) {
    state.highlightRange = range;
    repaintAll();
}

void EditorModel::coreHighlightTextRange(const DocRange& range) {
    state.coreHighlightRange = range;
    repaintAll();
}
