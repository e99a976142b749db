// The editor model's selection list: adding, merging and removing selections, the gesture that
// rebuilds its selections on top of a snapshot at every step, selecting all blocks, clearing and
// the notices raised for them, the whole-block and paragraph selections and their following of
// text changes; the passages that lie on each block of the buffer chain.
#include "editorcore/EditorModel.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/Memo.h"
#include "data/Passage.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"
#include "utils/TextReplacementMap.h"

#include <algorithm>

// Appends at the end of the list, the place of the current selection. An empty piece adds nothing,
// which `selectContent` detects by comparing the list's size.
void EditorModel::addSelection(const std::shared_ptr<Document>& document, int from, int to) {
    if (from == to)
        return;
    // `from` may lie after `to`: a drag from 3 to 8 inside one block arrives here as 8 and 3. The
    // reversed pair thus goes through `setEnd` and never becomes a negative length in `Range`.
    auto selection = std::make_shared<Selection>(document, Range(from, 0));
    selection->setEnd(to);
    selections.push_back(std::move(selection));
    repaintAll();
}

// Unlike the overload with two positions, this one accepts length 0; the search adds its hit
// before it looks at the length.
void EditorModel::addSelection(const std::shared_ptr<Document>& document, const Range& range) {
    if (range.getLength() < 0)
        return;
    selections.push_back(std::make_shared<Selection>(document, range));
    repaintAll();
}

// Pass false for `includeLast` when `selection` is the list's own last entry: it would otherwise
// intersect itself and be removed. Sparing it also keeps a reference to that entry valid while the
// others are shifted.
void EditorModel::removeIntersectingSelections(SelectionList& list,
                                               const std::shared_ptr<Selection>& selection,
                                               bool includeLast) {
    if (list.empty() || !selection)
        return;
    const auto end = includeLast ? list.end() : list.end() - 1;
    const auto kept = std::remove_if(list.begin(), end, [&](const std::shared_ptr<Selection>& s) {
        return s->getDocument() == selection->getDocument() && s->intersects(selection->getRange());
    });
    // Closes only the gap before the spared entry. With A, B, C and the current one, where B
    // intersects, A and C move together, one slot is erased and the current one stays last.
    list.erase(kept, end);
}

// Merges the neighbours of the last selection into it. The object itself is kept, so pointers to
// it, such as the active selection, still refer to a listed one.
void EditorModel::correctCurrentSelection() {
    if (selections.empty())
        return;
    const std::shared_ptr<Selection> current = selections.back();
    SelectionList rest;
    rest.reserve(selections.size());
    for (const auto& selection : selections) {
        if (selection == current)
            continue;
        if (selection->isDirectNeighbour(*current))
            current->merge(selection);
        else
            rest.push_back(selection);
    }
    // The current selection goes back to the end, where the other methods look for it. If it is
    // empty it is dropped, and the last of the rest becomes current.
    if (current->getLength() > 0)
        rest.push_back(current);
    selections = std::move(rest);
}

// Makes a listed selection current by moving it to the end; one that is not in the list is
// ignored. The switch is announced even if it was active already.
void EditorModel::setCurrentSelection(const std::shared_ptr<Selection>& selection) {
    const auto found = std::find(selections.begin(), selections.end(), selection);
    if (found == selections.end())
        return;
    selections.erase(found);
    selections.push_back(selection);
    state.activeSelection = selection;
    view.notifyEditorAction(EditorAction::ACTIVE_SELECTION_SWITCHED);
}

// Puts the handles on the last selection and makes it active. The switch is announced only on a
// real change, and before the notice of creation.
void EditorModel::selectCurrentSelection() {
    if (selections.empty())
        return;
    passageHandles->setPassage(selections.back());
    if (state.activeSelection != selections.back()) {
        state.activeSelection = selections.back();
        view.notifyEditorAction(EditorAction::ACTIVE_SELECTION_SWITCHED);
    }
    notifySelectionsCreated();
}

// `selectionsCleared` works as a latch: the first call after a clearing raises the notice, later
// ones stay silent until `clearSelections` sets the flag again.
void EditorModel::notifySelectionsCreated() {
    if (!selectionsCleared)
        return;
    selectionsCleared = false;
    view.notifyEditorAction(EditorAction::SELECTIONS_CREATED);
}

void EditorModel::clearSelections() {
    // Raised while the list is still filled, so a listener can still read the old selections. It
    // is left out only if the flag is set and the list is empty.
    if (!(selectionsCleared && selections.empty()))
        view.notifyEditorAction(EditorAction::SELECTIONS_CLEARED);
    selectionsCleared = true;
    codingSelected = false;
    // The handles go with their passage's marked lines and their knobs beyond them.
    const std::shared_ptr<Passage> handled =
        passageHandles->isPassageSet() ? passageHandles->getPassage() : nullptr;
    // Must be read before `reset`, which takes the passage off the handles; the areas are needed
    // for the repaint at the end.
    const std::vector<CoreRect> handleAreas =
        handled ? passageHandles->getPaintedAreas() : std::vector<CoreRect>();
    passageHandles->reset();
    // Moved out rather than dropped, because the ranges are needed below to repaint just the
    // affected text. The explicit `clear` then gives the moved-from list a definite state.
    const SelectionList cleared = std::move(selections);
    selections.clear();
    clearActiveSelection();
    selectionSnapshot.clear();
    paragraphAnchor = ParagraphAnchor();
    selectionAnchorBlock = nullptr;
    selectionAnchorPos = -1;
    startNewSelection = true;
    // The gesture state above is reset even when nothing was selected; only the repainting is
    // skipped.
    if (cleared.empty())
        return;
    if (handled) {
        repaintRange(handled->getDocument().get(), handled->getRange());
        for (const CoreRect& area : handleAreas)
            view.repaintRect(area);
    }
    for (const auto& selection : cleared)
        repaintRange(selection->getDocument().get(), selection->getRange());
}

// Both borders count as inside. Where selections 0–5 and 5–9 are both listed, position 5 yields
// the one that comes first in the list.
std::shared_ptr<Selection> EditorModel::getSelectionOn(const Document* document,
                                                       int position) const {
    for (const auto& selection : selections)
        if (selection->getDocument().get() == document && selection->getStart() <= position &&
            position <= selection->getEnd())
            return selection;
    return nullptr;
}

bool EditorModel::hasSelectionIn(const Document* document) const {
    return std::any_of(selections.begin(), selections.end(),
                       [&](const auto& s) { return s->getDocument().get() == document; });
}

// Runs before each step of a selecting gesture. The first step stores the caret as anchor and the
// list as snapshot; later steps go back to the snapshot, so the gesture can shrink. Dragging from
// 3 to 10 and back to 6 leaves 3–6 beside the older selections, not 3–10.
void EditorModel::preprocessSelection() {
    passageHandles->reset();
    if (!startNewSelection) {
        selections = selectionSnapshot;
        return;
    }
    Block* block = getBlockWithCaret();
    // `startNewSelection` stays true without a caret, so the next step tries again to set the
    // anchor.
    if (!block)
        return;
    startNewSelection = false;
    selectionAnchorPos = block->getCaretPos();
    selectionAnchorBlock = block;
    // Copies the pointers, not the selections, so list and snapshot share their objects.
    selectionSnapshot = selections;
}

// A step that does not select drops both the selections and the play range; a selecting step
// leaves the play range alone.
void EditorModel::preprocessOrClearSelection(bool selecting) {
    if (selecting) {
        preprocessSelection();
    } else {
        clearSelections();
        resetPlayRange();
    }
}

// Expects `preprocessSelection` to have run for this step. Without an anchor the call does
// nothing, as `selectContent` returns on a null block or a negative position.
void EditorModel::processSelection(Block* block, int position) {
    // Refills and document changes rebuild blocks: an anchor that left the chain ends nothing
    // but its own gesture.
    if (selectionAnchorBlock && getBlockTop(selectionAnchorBlock) < 0) {
        selectionAnchorBlock = nullptr;
        selectionAnchorPos = -1;
        startNewSelection = true;
        return;
    }
    selectContent(selectionAnchorBlock, selectionAnchorPos, block, position);
}

// Selects from the start to the end position by walking the chain in either direction, one piece
// per block, merging neighbours as it goes. The caret ends where the selection ends.
void EditorModel::selectContent(Block* startBlock_, int startPos, Block* endBlock, int endPos) {
    if (!startBlock_ || !endBlock || startPos < 0 || endPos < 0 ||
        (startBlock_ == endBlock && startPos == endPos))
        return;
    passageHandles->reset();
    // Equal tops give false, so a selection inside one block counts as backward and takes the
    // short branch below, whichever way it was dragged.
    const bool forward = getBlockTop(endBlock) > getBlockTop(startBlock_);
    // The document type being collected. It changes when the walk meets a non-empty block of
    // another type.
    int kind = startBlock_->getDocType();
    // `pos` is where the piece in the block at hand begins. `lastBlock` and `lastPos` remember the
    // last border reached, for the caret if the end block adds nothing.
    int pos = startPos;
    Block* lastBlock = endBlock;
    int lastPos = endPos;

    // Adds a piece and removes whatever it overlaps, from the snapshot as well; otherwise the next
    // step would bring the overlapped selections back.
    const auto addPiece = [&](Block* block, int from, int to) {
        const std::size_t before = selections.size();
        addSelection(block->getDocument(), from, to);
        if (selections.size() == before)
            return;
        removeIntersectingSelections(selections, selections.back(), false);
        removeIntersectingSelections(selectionSnapshot, selections.back(), true);
    };
    const auto extendCurrent = [&](int to) {
        const std::shared_ptr<Selection> current = selections.back();
        if (!current->extend(to))
            return;
        removeIntersectingSelections(selections, current, false);
        // The snapshot's last selection too: one an extension ran over must not come back when
        // the gesture shrinks again.
        removeIntersectingSelections(selectionSnapshot, current, true);
        repaintAll();
    };
    // Whether the block continues the selection the gesture made in its neighbour on the side
    // the walk comes from.
    const auto extensible = [&](Block* block) {
        // Equal sizes are taken to mean that the gesture has added nothing yet, so the last
        // selection is an older one and must not be extended.
        if (selections.empty() || block == startBlock_ ||
            selections.size() == selectionSnapshot.size())
            return false;
        Block* neighbour = forward ? block->getPrevBlock(kind) : block->getNextBlock(kind);
        return neighbour && neighbour->isDirectNeighbour(*block);
    };

    if (!forward && startBlock_ == endBlock) {
        if (endPos != startPos)
            addPiece(endBlock, endPos, startPos);
        correctCurrentSelection();
        setCaretOnBlock(endBlock, endPos, true, false);
        return;
    }
    // The end block is left to the code behind the loop, since it ends at `endPos` and not at its
    // border. From 4 in block 0–10 to 25 in block 21–30, with 11–20 between, the loop covers 4–10
    // and 11–20, and the rest adds 21–25.
    for (Block* block = startBlock_; block && block != endBlock;
         block = forward ? block->getNextBlock() : block->getPrevBlock()) {
        // The far edge of the block in the direction of the walk.
        const int border = forward ? block->getEnd() : block->getStart();
        if (block->getDocType() == kind) {
            if (extensible(block))
                extendCurrent(border);
            else if (pos != border)
                forward ? addPiece(block, pos, border) : addPiece(block, border, pos);
            correctCurrentSelection();
            lastPos = border;
            lastBlock = block;
        } else if (pos != border) {
            // A change of type starts a new piece without trying to extend. Following blocks of
            // this type can then continue it.
            kind = block->getDocType();
            forward ? addPiece(block, pos, border) : addPiece(block, border, pos);
            correctCurrentSelection();
            lastPos = border;
            lastBlock = block;
        }
        // The next piece starts at the near edge of the next block; for the last round that is the
        // end block.
        Block* next = forward ? block->getNextBlock() : block->getPrevBlock();
        if (next)
            pos = forward ? next->getStart() : next->getEnd();
    }
    if (endBlock->getDocType() == kind) {
        if (extensible(endBlock))
            extendCurrent(endPos);
        else if (pos != endPos)
            forward ? addPiece(endBlock, pos, endPos) : addPiece(endBlock, endPos, pos);
        correctCurrentSelection();
        setCaretOnBlock(endBlock, endPos, true, false);
        return;
    }
    // The end block is of another type and the position is at its near edge, so nothing in it is
    // selected. The caret stays at the last border reached.
    if (pos == endPos) {
        setCaretOnBlock(lastBlock, lastPos, true, false);
        return;
    }
    forward ? addPiece(endBlock, pos, endPos) : addPiece(endBlock, endPos, pos);
    correctCurrentSelection();
    setCaretOnBlock(endBlock, endPos, true, false);
}

namespace {

// Looks at positions from `from` up to but not including `to`, limited to the content. With two
// letters, a paragraph sign and two letters, the blocks 0–2 and 3–5 leave only position 2 to
// check. An empty gap counts as true.
bool onlySeparatorsBetween(const Document& document, int from, int to) {
    const kastr& content = document.getContent();
    for (int p = std::max(0, from); p < to && p < static_cast<int>(content.size()); ++p) {
        const kachar c = content[static_cast<size_t>(p)];
        if (c != u'\u2029' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

} // namespace

// Replaces all selections by the blocks from `first` to `last` inclusive; a null `last` runs to
// the end of the chain. The result counts selections after joining, not blocks: 0–2 and 3–5 joined
// count as one.
int EditorModel::selectAll(Block* first, Block* last, bool activate) {
    clearSelections();
    resetPlayRange();
    for (Block* block = first; block; block = block->getNextBlock()) {
        // One repaint at the end, not one per block; the next block of the same document,
        // behind nothing but block separators, only extends the current selection (what the
        // merge would make of it).
        Selection* current = selections.empty() ? nullptr : selections.back().get();
        if (current && current->getDocument() == block->getDocument() &&
            block->getStart() >= current->getEnd() &&
            onlySeparatorsBetween(*block->getDocument(), current->getEnd(), block->getStart())) {
            current->extend(block->getEnd());
        } else {
            selections.push_back(
                std::make_shared<Selection>(block->getDocument(), block->getRange()));
            correctCurrentSelection();
        }
        if (block == last)
            break;
    }
    startNewSelection = true;
    if (activate)
        selectCurrentSelection();
    repaintAll();
    // Does nothing if `selectCurrentSelection` has already raised the notice.
    notifySelectionsCreated();
    return static_cast<int>(selections.size());
}

// Selects the blocks around this one that belong to the same document; where a search finds none,
// the block itself is the limit.
int EditorModel::selectDirectNeighbours(Block* block) {
    if (!block || !block->getDocument())
        return 0;
    const Document* document = block->getDocument().get();
    Block* first = Block::findPreviousLastBlockForDoc(block, document, true);
    Block* last = Block::findLastBlockForDoc(block, document, true);
    return selectAll(first ? first : block, last ? last : block, true);
}

// A block without a leader is treated as its own. If the group yields no last visible block, the
// selection ends at the given block.
int EditorModel::selectGroup(Block* block) {
    if (!block)
        return 0;
    Block* leader = block->getGroupLeader() ? block->getGroupLeader() : block;
    Block* last = Block::getLastVisibleBlockOfGroup(leader);
    return selectAll(leader, last ? last : block, true);
}

int EditorModel::selectCommentMemoOrQuote() {
    Block* block = getBlockWithCaret();
    if (!block)
        return 0;
    // Only a memo whose owner is still alive and confirms it as the comment's memo takes this way;
    // everything else, an expired owner included, is selected as a group.
    if (const auto memo = std::dynamic_pointer_cast<Memo>(block->getDocument()))
        if (const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
            comment && comment->isMemoOfComment(memo.get()))
            return selectDirectNeighbours(block);
    return selectGroup(block);
}

// Selects whole paragraphs between two numbers, given in either order. Returns 0 and leaves the
// selections untouched if the blocks lack a common document, the type is not 1 or no connection is
// found.
int EditorModel::selectParagraphNumberRange(Block* block1, int number1, Block* block2, int number2,
                                            bool keep, bool activate) {
    if (!block1 || !block2 || !block1->getDocument() ||
        block1->getDocument() != block2->getDocument() || block1->getDocType() != 1)
        return 0;
    // Both ends are needed, as the order of the two paragraphs is not known yet.
    Block* end1 = findLastBlockOfParagraph(block1, number1);
    Block* end2 = findLastBlockOfParagraph(block2, number2);
    if (!end1 || !end2)
        return 0;
    const auto reaches = [](Block* from, Block* target) {
        for (Block* b = from; b; b = b->getNextBlock())
            if (b == target)
                return true;
        return false;
    };
    Block* first = nullptr;
    Block* last = nullptr;
    if (block1 == block2 && number1 == number2) {
        first = block1;
        last = end1;
    } else if (reaches(block1, block2)) {
        first = block1;
        last = end2;
    } else if (reaches(block2, block1)) {
        // Picked backwards: with 7 given first and 4 second, the range runs from the block of 4 to
        // the last block of 7.
        first = block2;
        last = end1;
    } else {
        return 0;
    }
    // With `keep` the older selections stay; the new blocks merge with those they adjoin, and the
    // result counts them too.
    if (!keep) {
        clearSelections();
        resetPlayRange();
    }
    for (Block* b = first; b; b = b->getNextBlock()) {
        addSelection(b->getDocument(), b->getRange());
        correctCurrentSelection();
        if (b == last)
            break;
    }
    startNewSelection = true;
    if (activate)
        selectCurrentSelection();
    repaintAll();
    notifySelectionsCreated();
    return static_cast<int>(selections.size());
}

// The argument must not be the model's own list, because the clearing empties that before the
// copy. Handles and active selection are not set here.
void EditorModel::setSelections(const SelectionList& list) {
    clearSelections();
    resetPlayRange();
    selections = list;
    if (!selections.empty()) {
        selectionsCleared = false;
        view.notifyEditorAction(EditorAction::SELECTIONS_CREATED);
    }
    repaintAll();
}

void EditorModel::mapSelections(const Document* document, const TextReplacementMap& map) {
    // The list and the snapshot share their objects: each is mapped once.
    std::vector<Selection*> seen;
    for (const SelectionList* list : {&selections, &selectionSnapshot})
        for (const auto& selection : *list)
            if (selection->getDocument().get() == document &&
                std::find(seen.begin(), seen.end(), selection.get()) == seen.end()) {
                // Mapping an object twice would shift it twice: with three characters inserted
                // before it, a start at 10 would land at 16 instead of 13.
                selection->mapPositions(map);
                seen.push_back(selection.get());
            }
    // The active selection may be in neither list; only then does it still need mapping.
    if (state.activeSelection && state.activeSelection->getDocument().get() == document &&
        std::find(seen.begin(), seen.end(), state.activeSelection.get()) == seen.end())
        state.activeSelection->mapPositions(map);
    // The anchor follows the text too, so a running gesture goes on from the same place.
    if (selectionAnchorBlock && selectionAnchorBlock->getDocument().get() == document &&
        selectionAnchorPos >= 0)
        selectionAnchorPos = map.mapPosition(selectionAnchorPos, false);
}

// Drops the document's selections without notice or repaint. The snapshot is included, as the next
// step of a gesture would restore them from it.
void EditorModel::removeSelectionsOf(const Document* document) {
    const auto owned = [&](const std::shared_ptr<Selection>& s) {
        return s->getDocument().get() == document;
    };
    std::erase_if(selections, owned);
    std::erase_if(selectionSnapshot, owned);
    if (state.activeSelection && owned(state.activeSelection))
        state.activeSelection.reset();
    // A gesture anchored in this document ends here; the next step sets a new anchor.
    if (selectionAnchorBlock && selectionAnchorBlock->getDocument().get() == document) {
        selectionAnchorBlock = nullptr;
        selectionAnchorPos = -1;
        startNewSelection = true;
    }
}

void EditorModel::getBlockPassages(BlockPassages& out) const {
    // The blocks of each document in chain order; the passages of each document fetched once.
    std::map<const Document*, std::vector<const Block*>> byDocument;
    for (const Block* b = bufferStartBlock; b; b = b->getNextBlock()) {
        // Creates the entry even for a block without passages or document. `out` is not emptied
        // first, so existing entries would be added to.
        out[b];
        if (b->getDocument())
            byDocument[b->getDocument().get()].push_back(b);
    }
    for (auto& [document, blocks] : byDocument) {
        // The binary search below needs the blocks ordered by position, with ends that rise along
        // with the starts.
        std::stable_sort(blocks.begin(), blocks.end(), [](const Block* a, const Block* b) {
            return a->getStart() < b->getStart();
        });
        for (const auto& passage : PassageRegistry::getPassages(document)) {
            const int start = passage->getStart();
            const int end = passage->getEnd();
            // The first block that ends after the passage's start (or holds its empty start).
            auto it = std::partition_point(blocks.begin(), blocks.end(),
                                           [&](const Block* b) { return b->getEnd() <= start; });
            // With blocks 0–10, 11–20 and 21–30, the passage 8–15 begins at the first block, also
            // lies on the second as 11 is before 15, and stops at 21.
            for (; it != blocks.end(); ++it) {
                // It ends after the passage's start; it holds the passage when it starts before
                // the passage's end, or for an empty passage, at or before its position.
                const Block* b = *it;
                if (passage->getLength() == 0 ? b->getStart() > start : b->getStart() >= end)
                    break;
                out[b].push_back(passage);
            }
        }
    }
    // Sorted at the end, when each list is complete; passages that compare equal keep the order in
    // which they were added.
    for (auto& [block, passages] : out)
        std::stable_sort(passages.begin(), passages.end(), PassageRegistry::compare_pos_code);
}
