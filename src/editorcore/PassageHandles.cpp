/*
 * Places the two drag handles at the ends of a passage's range, moves them with the pointer and
 * turns the finished drag into one bundled command. `layoutOnBlock` sets the rectangles that
 * `snapY` and `getPaintedAreas` read later, so layout has to come before both. A drag collects its
 * result in `workingRange`, which `getRange` prefers to the passage's own range. Only `commitDrag`
 * carries that range over to passages other than a plain selection.
 */
#include "editorcore/PassageHandles.h"

#include "commands/CommandChain.h"
#include "commands/ContextCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PassageHandlerCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorColours.h"

#include <algorithm>
#include <cmath>

using namespace corecolours;

namespace {

/// x * 0.5 rounded half away from zero.
int half(int x) {
    return static_cast<int>(std::lround(x * 0.5));
}

} // namespace

PassageHandles::PassageHandles() {
    setScale(1.0);
}

// Drops the uncommitted range together with the passage: left behind, `getRange` would report it
// for the next passage attached.
void PassageHandles::reset() {
    clearRects();
    attachedPassage.reset();
    heldHandle = HELD_NONE;
    workingRange = Range::NULL_RANGE;
}

// Setting the same passage again also discards an unfinished drag; `commitDrag` uses this to fall
// back to the stored extent. The passage is held weakly and may expire while attached.
void PassageHandles::setPassage(const std::weak_ptr<Passage>& passage) {
    reset();
    attachedPassage = passage;
}

bool PassageHandles::isPassageChangeable() const {
    const auto passage = getPassage();
    return passage && !passage->matchesExactType(PassageType::AIComment);
}

Range PassageHandles::getRange() const {
    if (hasWorkingRange())
        return workingRange;
    if (const auto passage = getPassage())
        return passage->getRange();
    return Range::NULL_RANGE;
}

void PassageHandles::setRange(const Range& range) {
    workingRange = range;
    const auto passage = getPassage();
    // A selection follows the drag at once. Other types keep their stored range, which
    // `commitDrag` compares with the dragged one to detect a change.
    if (passage && passage->matchesExactType(PassageType::Selection))
        passage->setRange(range);
}

// The hit area starts one handle size above the caret and ends half a line space below it. With
// size 10, line space 4 and a caret at x 50, y 100, height 16, it is x 45, y 90, 10 wide and 28
// high.
void PassageHandles::layoutStart(const CoreRect& caret, CorePoint origin, int lineSpace) {
    startCaretRect = {caret.x + origin.x, caret.y + origin.y, caret.width, caret.height};
    const int s = handleSize;
    startRect = {startCaretRect.x - half(s), startCaretRect.y - s, s,
                 s + startCaretRect.height + lineSpace / 2};
}

// Mirrors the start handle: the area begins half a line space above the caret and runs one handle
// size below it. The caret from the example above gives y 98 and height 28, before
// `endHandleShift` moves x.
void PassageHandles::layoutEnd(const CoreRect& caret, CorePoint origin, int lineSpace) {
    endCaretRect = {caret.x + origin.x, caret.y + origin.y, caret.width, caret.height};
    const int s = handleSize;
    endRect = {endCaretRect.x - half(s) - endHandleShift, endCaretRect.y - lineSpace / 2, s,
               s + endCaretRect.height + lineSpace / 2};
}

std::vector<CoreRect> PassageHandles::getPaintedAreas() const {
    // The knobs lie above the start caret and below the end caret, their stems beside them.
    const int reach = 2 * (knobRadius + lineWidth) + scaled(5);
    const auto area = [&](const CoreRect& caret, const CoreRect& hit) {
        const int left = std::min(caret.x - knobRadius - lineWidth, hit.x);
        const int right =
            std::max(caret.x + caret.width + knobRadius + lineWidth, hit.x + hit.width);
        const int top = std::min(caret.y - reach, hit.y);
        const int bottom = std::max(caret.y + caret.height + reach, hit.y + hit.height);
        // `right` and `bottom` already lie one past the last pixel, so the added 1 leaves a spare
        // column and row.
        return CoreRect{left, top, right - left + 1, bottom - top + 1};
    };
    std::vector<CoreRect> areas;
    if (startRect != NULL_RECT)
        areas.push_back(area(startCaretRect, startRect));
    if (endRect != NULL_RECT)
        areas.push_back(area(endCaretRect, endRect));
    return areas;
}

// Called once per block, with `endLaidOut` false before the first. Both ends of a block count as
// inside: where two blocks contain the same position, the last call places the start handle and
// the first call the end handle. An early return leaves earlier rectangles in place.
void PassageHandles::layoutOnBlock(Block& block, CorePoint origin, int lineSpace,
                                   bool& endLaidOut) {
    if (!isPassageChangeable())
        return;
    const auto passage = getPassage();
    const Range range = getRange();
    if (range == Range::NULL_RANGE || range.getLength() < 1 ||
        passage->getDocument() != block.getDocument())
        return;
    if (block.getStart() <= range.getStart() && range.getStart() <= block.getEnd())
        layoutStart(block.getCaretRectOn(range.getStart()), origin, lineSpace);
    if (!endLaidOut && block.getStart() <= range.getEnd() && range.getEnd() <= block.getEnd()) {
        layoutEnd(block.getCaretRectOn(range.getEnd()), origin, lineSpace);
        endLaidOut = true;
    }
}

void PassageHandles::setScale(double factor) {
    // Zero, negative, infinite and NaN factors fall back to 1.0. Rectangles already laid out keep
    // their old size until the next layout.
    scale = factor > 0 && std::isfinite(factor) ? factor : 1.0;
    endHandleShift = scaled(END_HANDLE_SHIFT_BASE);
    handleSize = scaled(handleSizeBase);
    knobRadius = scaled(KNOB_RADIUS_BASE);
    lineWidth = scaled(LINE_WIDTH_BASE);
}

// The base stays unscaled, so a later `setScale` derives the size from it without adding up
// rounding errors.
void PassageHandles::setPassageHandlerRectBase(int base) {
    handleSizeBase = base;
    handleSize = scaled(handleSizeBase);
}

int PassageHandles::scaled(int base) const {
    return static_cast<int>(std::lround(base * scale));
}

CoreColour PassageHandles::determineColour(const Passage& passage) {
    if (passage.matchesExactType(PassageType::Coding)) {
        const auto& code = static_cast<const Coding&>(passage).getCode();
        return code ? code->getColour() : EDITOR_SEL_CLR;
    }
    if (passage.matchesExactType(PassageType::Comment))
        return EDITOR_MEMO_COMMENT_SELECTED_BG_CLR;
    if (passage.matchesExactType(PassageType::AIComment))
        return EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR;
    return EDITOR_SEL_CLR;
}

// The start handle wins where both areas overlap, as on a very short passage. A miss leaves the
// held handle as it was.
bool PassageHandles::grabAt(CorePoint p) {
    if (isInStartRect(p))
        selectStart();
    else if (isInEndRect(p))
        selectEnd();
    else
        return false;
    return true;
}

// Maps a pointer on the held handle to a y near its caret, since the knob itself lies beside the
// text line. With line space 4, a start area of y 90 and height 28 gives 116; an end area at y 98
// gives 101.
int PassageHandles::snapY(int y, int lineSpace) const {
    if (heldHandle == HELD_NONE)
        return y;
    const CoreRect& r = heldHandle == HELD_START ? startRect : endRect;
    if (r == NULL_RECT || y < r.y || y >= r.y + r.height)
        return y;
    return heldHandle == HELD_END ? r.y + lineSpace / 2 + 1 : r.y + r.height - 2;
}

// Returns the new caret position, or -1 when no handle is held or no passage is set. A handle
// dragged past the other swaps roles with it: for 10 to 20 with the start held, position 25 gives
// 20 to 25 and holds the end. Position 20 gives an empty range, which gets no handles in
// `layoutOnBlock`.
int PassageHandles::dragTo(int position) {
    if (heldHandle == HELD_NONE || !isPassageSet())
        return -1;
    const Range range = getRange();
    Range moved;
    int caret = 0;
    if (heldHandle == HELD_START) {
        if (range.getEnd() < position) {
            selectEnd();
            moved = Range(range.getEnd(), position - range.getEnd());
            caret = moved.getEnd();
        } else {
            moved = Range(position, range.getEnd() - position);
            caret = moved.getStart();
        }
    } else {
        if (position < range.getStart()) {
            selectStart();
            moved = Range(position, range.getStart() - position);
            caret = moved.getStart();
        } else {
            moved = Range(range.getStart(), position - range.getStart());
            caret = moved.getEnd();
        }
    }
    setRange(moved);
    return caret;
}

bool PassageHandles::isSubSelectionExtensibleTo(const Passage& passage, const Block* block) {
    // A walk over the blocks between the passage and the target, each step to a direct
    // neighbour; the chain is finite, so the walk ends.
    while (block) {
        if (block->getDocument() != passage.getDocument())
            return false;
        const Range& r = passage.getRange();
        const Block* neighbour = nullptr;
        if (r.getEnd() < block->getStart())
            neighbour = block->getPrevBlockForSameDoc();
        else if (block->getEnd() >= r.getStart())
            return r.mergeable(block->getRange());
        else
            neighbour = block->getNextBlockForSameDoc();
        if (!neighbour || !block->isDirectNeighbour(*neighbour))
            return false;
        block = neighbour;
    }
    // Reached only when `block` was null on entry, as a missing neighbour returns inside the loop.
    return false;
}

// The handles let go before the delete command runs, while the local shared pointer keeps the
// passage alive for it. Types without a branch return false and stay attached.
bool PassageHandles::deletePassage() {
    const auto passage = getPassage();
    if (!passage)
        return false;
    if (passage->matchesType(static_cast<uint64_t>(PassageType::Comment))) {
        reset();
        PassageCommand::executeDeleteComment(std::static_pointer_cast<Comment>(passage));
        return true;
    }
    if (passage->matchesExactType(PassageType::Coding)) {
        reset();
        Command::execute(PassageCommand::createDeletePassageCommand(passage));
        return true;
    }
    return false;
}

Command* PassageHandles::commitDrag(const std::shared_ptr<PassageHandles>& handles,
                                    const std::shared_ptr<Project>& project) {
    if (!handles)
        return nullptr;
    const auto passage = handles->getPassage();
    const Range range = handles->getRange();
    // A selection needs no command, because `setRange` has already moved it.
    if (!passage || range == Range::NULL_RANGE || passage->matchesExactType(PassageType::Selection))
        return nullptr;
    DocRange trimmed(passage->getDocument(), range);
    trimmed.trim();
    // If trimming brings 10 to 22 back to a stored 10 to 20, no command is made.
    if (trimmed.getLength() < 1 || trimmed.getRange() == passage->getRange()) {
        // Nothing visible left, or no change: the passage keeps its extent.
        handles->setPassage(passage);
        return nullptr;
    }
    Command* head =
        Command::execute(PassageHandlerCommand::createSetPassageCommand(handles, passage));
    if (!head)
        return nullptr;
    head->executeAndBundleWith(ContextCommand::createStartCommand(UNDO_CONTEXT_DRAG_TEXT, project));
    // The chain writes its results while it runs: they live until it has run.
    std::shared_ptr<Comment> modifiedComment;
    std::shared_ptr<Coding> modifiedCoding;
    std::shared_ptr<MetaInfoRange> modifiedRange;
    CommandChain chain(head);
    const Range target = trimmed.getRange();
    if (passage->matchesType(static_cast<uint64_t>(PassageType::Comment)))
        PassageCommand::chainModifyComment(chain, std::static_pointer_cast<Comment>(passage),
                                           target, modifiedComment);
    else if (passage->matchesExactType(PassageType::Coding))
        PassageCommand::chainModifyCoding(chain, std::static_pointer_cast<Coding>(passage), target,
                                          modifiedCoding);
    else if (passage->matchesExactType(PassageType::MetaInfoRange))
        PassageCommand::chainModifyMetaInfoRange(chain,
                                                 std::static_pointer_cast<MetaInfoRange>(passage),
                                                 target, modifiedRange, MergeIntent{});
    // Has to run between the start and end context commands, so that the changes lie inside the
    // drag's undo context.
    chain.execute();
    head->executeAndBundleWith(ContextCommand::createEndCommand(UNDO_CONTEXT_DRAG_TEXT, project));
    // The alternative is looked up only now, after the chain has run, so the search sees the
    // changed passages.
    head->executeAndBundleWith(PassageHandlerCommand::createSetPassageCommand(
        handles, PassageHandlerCommand::findAlternativePassage(passage)));
    return head;
}
