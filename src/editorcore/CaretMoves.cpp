// The editor model's caret: finding and placing it, the keyboard's movements (characters and
// surrogate pairs, words, lines with a remembered column, visual line ends, pages, paragraphs,
// the editor's ends), hit-testing window points and the paragraph-relative caret position.
#include "editorcore/EditorModel.h"

#include "data/Document.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"

#include <algorithm>
#include <wx/log.h>

namespace {

/// Enough probes to cross the tallest block line by line; ends a walk that finds nothing.
constexpr int MAX_PROBES = 10000;

} // namespace

Block* EditorModel::getBlockWithCaret() const {
    return Block::getBlockWithCaret(startBlock);
}

DocPos EditorModel::getCaretPosition() const {
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return DocPos::NULL_POS;
    return DocPos(block->getDocument(), block->getCaretPos());
}

// The position counts in the document, not in the block. The remembered column in caretColumnRect
// is left alone, which lets a vertical move keep its column across several steps; callers that
// move sideways clear it themselves.
void EditorModel::setCaretOnBlock(Block* block, int position, bool byUser, bool exact) {
    if (!block)
        return;
    block->setCaret(position, exact);
    if (byUser) {
        // Typing after a caret the user placed is a new undo step, also back at the same spot.
        typingStep = {};
        view.notifyEditorAction(EditorAction::CARET_MOVED_BY_USR);
    }
    caretMovedByUser = byUser;
}

// Walks the document's blocks in order and returns the position really used. With blocks 0 to 10
// and 12 to 20, position 11 falls in the gap and becomes 12, while 25 and any negative value
// become 20, the end of the last block. A null document stands for the first block's. If the
// document has no block in the chain, the caret stays and the position comes back unchanged.
int EditorModel::setCaretPosition(int position, const Document* document, bool byUser) {
    writeBuffer();
    if (!document && startBlock)
        document = startBlock->getDocument().get();
    Block* block = document ? Block::findFirstBlockForDoc(startBlock, document) : nullptr;
    if (!block)
        return position;
    int used = position;
    for (; block; block = block->getNextBlockForSameDoc()) {
        // The end counts as inside, so the caret can stand behind a block's last character.
        if (position >= 0 && position >= block->getStart() && position <= block->getEnd()) {
            block->setCaret(position, true);
            break;
        }
        if (position >= 0 && position < block->getStart()) {
            used = block->getStart();
            block->setCaret(used, true);
            break;
        }
        if (!block->getNextBlockForSameDoc()) {
            used = block->getEnd();
            block->setCaret(used, true);
            break;
        }
    }
    // A caret placed directly starts a new column for the next move up or down.
    caretColumnRect = NULL_RECT;
    if (byUser) {
        typingStep = {};
        view.notifyEditorAction(EditorAction::CARET_MOVED_BY_USR);
    }
    caretMovedByUser = byUser;
    return used;
}

void EditorModel::initCaretPosition() {
    if (!startBlock || !startBlock->getDocument())
        return;
    const Document* document = startBlock->getDocument().get();
    // A person character at the very start is stepped over, so the caret begins behind it.
    setCaretPosition(document->isPersonCharAt(0) ? 1 : 0, document, false);
}

// Ends a move to the left or right: the remembered column is dropped, so the next vertical move
// takes its column from the new place.
void EditorModel::afterCaretMove() {
    caretColumnRect = NULL_RECT;
    scrollToCaret();
    repaintAll();
}

// --- left and right ----------------------------------------------------------------------------

void EditorModel::moveCaretLeft(bool wordwise) {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    const Document* document = block->getDocument().get();
    const int caret = block->getCaretPos();
    const int length = document->getContentLength();
    int target = stepLeft(document, caret);
    if (wordwise) {
        if (caret < 1) {
            target = -1;
        } else if (caret >= length) {
            if (caret > length)
                wxLogWarning("The caret stood past the end of the text");
            // At the end of the text no character follows the caret, so the word is looked up from
            // the last character. Where that gives no word, the search for a word start to the
            // left takes over.
            const Range word = document->getWordRange(length - 1);
            target =
                word == Range::NULL_RANGE ? document->getWordstartOnLeft(length) : word.getStart();
        } else {
            target = document->getWordstartOnLeft(caret);
        }
    }
    // The target goes to the block the caret stood on, even when it lies before that block's start
    // or is -1; resolving it is left to Block::setCaret.
    setCaretOnBlock(block, target, true, false);
    afterCaretMove();
}

void EditorModel::moveCaretRight(bool wordwise) {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    const Document* document = block->getDocument().get();
    const int caret = block->getCaretPos();
    int target = stepRight(document, caret);
    if (wordwise) {
        const int next = document->getNextWordBegin(caret);
        // When no further word begins, the caret still advances by one, and the limit below keeps
        // it within the text: at 20 of 20 characters, 21 becomes 20 again.
        target = next == caret ? caret + 1 : next;
    }
    setCaretOnBlock(block, std::min(target, document->getContentLength()), true, false);
    afterCaretMove();
}

// --- geometry ----------------------------------------------------------------------------------

CorePoint EditorModel::getBlockOrigin(const Block* block) const {
    // Content coordinates, without the scroll offset. A block narrower than the view is pushed to
    // the right edge: with a left margin of 10, a view of 800 and a block of 760, x is 50. A wider
    // block stays at the margin.
    const int width = getBlockWidth(*block, getMemoIndent());
    return {margins.left + std::max(0, viewRect.width - width), getBlockTop(block)};
}

// Only the height decides, x is ignored. Points above the top margin count as the first block, and
// a shared edge belongs to the upper block: with a margin of 10 and heights 20 and 30, y 30 hits
// the first, 31 the second and 61 none. The origin is written only on a hit and must match
// getBlockOrigin.
Block* EditorModel::getBlockOnPoint(CorePoint content, CorePoint* origin) const {
    const int y = std::max(content.y, margins.top);
    int top = margins.top;
    const int memoIndent = getMemoIndent();
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        const int height = b->getSize().height;
        if (top <= y && y <= top + height) {
            if (origin)
                *origin = {margins.left +
                               std::max(0, viewRect.width - getBlockWidth(*b, memoIndent)),
                           top};
            return b;
        }
        top += height;
    }
    return nullptr;
}

// Takes a window point, adds the vertical scroll offset and returns a position relative to the
// block's start, or -1 when there are no blocks. A point below the content falls to the last
// block, with y limited to its height.
int EditorModel::getCaretForClick(CorePoint window, Block*& block, CoreRect& rect) const {
    const CorePoint content{window.x, window.y + viewRect.y};
    CorePoint origin{0, 0};
    block = getBlockOnPoint(content, &origin);
    if (!block) {
        block = Block::getLastBlock(startBlock);
        if (!block)
            return -1;
        origin = getBlockOrigin(block);
    }
    CoreRect local = NULL_RECT;
    const int position = block->getCaret(
        {content.x - origin.x, std::min(content.y - origin.y, block->getSize().height)}, local);
    // NULL_RECT is passed on unshifted, since adding the origin would make it look like a real
    // rectangle.
    rect = local == NULL_RECT
               ? NULL_RECT
               : CoreRect{local.x + origin.x, local.y + origin.y, local.width, local.height};
    return position;
}

// Takes content coordinates, so the scroll offset that getCaretForClick adds is subtracted first.
// The position returned counts in the document.
bool EditorModel::hitBlockAt(int x, int y, Block*& block, int& position) const {
    CoreRect rect;
    const int relative = getCaretForClick({x, y - viewRect.y}, block, rect);
    if (!block || relative < 0)
        return false;
    position = block->getStart() + relative;
    return true;
}

// --- up and down -------------------------------------------------------------------------------

void EditorModel::moveCaretUp() {
    moveCaretVertically(-1);
}

void EditorModel::moveCaretDown() {
    moveCaretVertically(1);
}

void EditorModel::moveCaretVertically(int direction) {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    const CoreRect caret = block->getCaretRect();
    if (caret == NULL_RECT)
        return;
    const CorePoint origin = getBlockOrigin(block);
    // Set only by the first of several vertical moves, so passing through a short line does not
    // lose the column. Only its x is used for the probes below.
    if (caretColumnRect == NULL_RECT)
        caretColumnRect = {caret.x + origin.x, caret.y + origin.y, caret.width, caret.height};
    const int position = block->getCaretPos();
    const Document* document = block->getDocument().get();
    // From the middle of the caret's line, one line height of the line last hit at a time,
    // until a probe hits another position; nothing above the content or below its end.
    int y = origin.y + caret.y + caret.height / 2;
    Block* hit = block;
    int hitPosition = position;
    // The document is compared as well, because the same number can be a position in another
    // document.
    const auto moved = [&] {
        return hitPosition != position || hit->getDocument().get() != document;
    };
    for (int probe = 0; probe < MAX_PROBES && !moved(); ++probe) {
        // At least one pixel per probe, so a line height of 0 cannot stall the walk. With the
        // block at 100 and a caret 20 high at 40 within it, y starts at 150, and a line height of
        // 20 puts the first probe downwards at 170.
        y += direction * std::max(1, hit->getLineHeightOn(hitPosition - hit->getStart()));
        if (y < margins.top || y > contentSize.height)
            return;
        if (!hitBlockAt(caretColumnRect.x, y, hit, hitPosition))
            return;
    }
    if (!moved())
        return;
    // afterCaretMove is not used here, as it would forget the column that the next step up or down
    // needs.
    setCaretOnBlock(hit, hitPosition, true, false);
    scrollToCaret();
    repaintAll();
}

// --- line, editor and page ---------------------------------------------------------------------

void EditorModel::moveCaretToBeginOfLine() {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block)
        return;
    const int caret = block->getCaretPos();
    // The offset is one past the caret, so a line start right at the caret still lies before it.
    // Both offset and result count from the block's start: for a block at 100 and a caret at 130,
    // 31 is passed, and a result of 20 means 120.
    const int target = block->getStart() + block->getPrevLineStart(caret - block->getStart() + 1);
    if (target != caret)
        setCaretOnBlock(block, target, true, false);
    repaintAll();
}

void EditorModel::moveCaretToEndOfLine() {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block)
        return;
    const int caret = block->getCaretPos();
    // The mirror image of the line start: one before the caret, so a line end at the caret still
    // lies ahead. At the block's start this passes -1.
    const int target = block->getStart() + block->getNextLineEnd(caret - block->getStart() - 1);
    if (target != caret)
        setCaretOnBlock(block, target, true, false);
    repaintAll();
}

void EditorModel::moveCaretToBeginOfEditor() {
    if (!startBlock)
        return;
    setCaretPosition(startBlock->getStart(), startBlock->getDocument().get(), true);
    const DocPos caret = getCaretPosition();
    scrollForwardToCaret(getBlockWithCaret(), caret.getPos(), caret.getDocument().get(), 0, 9);
    repaintAll();
}

void EditorModel::moveCaretToEndOfEditor() {
    Block* last = Block::getLastBlock(startBlock);
    if (!last)
        return;
    // The last block's document is named explicitly, since it may differ from the first block's,
    // which a null document would select.
    setCaretPosition(last->getEnd(), last->getDocument().get(), true);
    int flags = 12;
    if (estimatesPending && viewRect.y + viewRect.height < contentSize.height) {
        // Among estimated heights the end is laid out from the last block up, as the scroll
        // bar's end shows it, instead of everything above it; from there the caret's line goes
        // to the view's bottom, as from a view above the end.
        scrollToEndAmongEstimates();
        flags = 4;
    }
    const DocPos caret = getCaretPosition();
    scrollForwardToCaret(getBlockWithCaret(), caret.getPos(), caret.getDocument().get(), 0, flags);
    repaintAll();
}

void EditorModel::moveCaretPageUp() {
    moveCaretByPage(-1);
}

void EditorModel::moveCaretPageDown() {
    moveCaretByPage(1);
}

void EditorModel::moveCaretByPage(int direction) {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block)
        return;
    const int viewHeight = view.getWindowSize().height;
    // -1 lies in no block, so setCaretPosition runs on to the end of the document's last block.
    if (direction > 0 && viewRect.y + viewHeight >= contentSize.height) {
        // The end is in view: the caret goes to the end of the last document.
        setCaretPosition(-1, Block::getLastBlock(startBlock)->getDocument().get(), true);
    } else {
        const CoreRect caret = block->getCaretRect();
        if (caret == NULL_RECT)
            return;
        // One view height above or below the bottom of the caret's line.
        const CorePoint origin = getBlockOrigin(block);
        Block* hit = nullptr;
        int position = 0;
        // With the caret's bottom at 300 and a view height of 500, the probe goes to 800 or to
        // -200; the first falls to the last block if the content is shorter, the second to the
        // first block. The column is not kept, because setCaretPosition clears it.
        if (hitBlockAt(origin.x + caret.x,
                       origin.y + caret.y + caret.height + direction * viewHeight, hit, position))
            setCaretPosition(position, hit->getDocument().get(), true);
    }
    const DocPos now = getCaretPosition();
    scrollForwardToCaret(getBlockWithCaret(), now.getPos(), now.getDocument().get(), 0, 1);
    repaintAll();
}

// --- paragraphs --------------------------------------------------------------------------------

void EditorModel::moveCaretToNextPara() {
    moveCaretToPara(true);
}

void EditorModel::moveCaretToPrevPara() {
    moveCaretToPara(false);
}

void EditorModel::moveCaretToPara(bool next) {
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block)
        return;
    Block* target =
        next ? block->getNextParaForNavigation(false, block->getDocType(), nullptr, nullptr)
             : block->getPrevParaForNavigation(false, block->getDocType(), nullptr);
    // Without a target the caret and the scroll position stay, though the buffer has already been
    // written.
    if (!target)
        return;
    setCaretOnBlock(target, target->getStart(), true, false);
    scrollToCaret();
    repaintAll();
}

// --- relative caret ----------------------------------------------------------------------------

std::optional<EditorModel::RelativeCaretPos> EditorModel::getRelativeCaretPos() const {
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return std::nullopt;
    Document* document = block->getDocument().get();
    const int caret = block->getCaretPos();
    const int paragraph = std::max(0, document->getParagraphIndexByCharIndex(caret));
    // A caret at 57 in paragraph 3, which starts at 50, is kept as paragraph 3, offset 7. The
    // document is held by plain pointer, so it must outlive the saved position.
    return RelativeCaretPos(document, paragraph,
                            caret - std::max(0, document->getParaStartPosition(paragraph)));
}

bool EditorModel::setRelativeCaretPos(const RelativeCaretPos& value) {
    if (!value.document)
        return false;
    const int start = std::max(0, value.document->getParaStartPosition(value.paragraph));
    // If paragraph 3 now starts at 62, offset 7 leads to 69. A negative offset ends at the
    // paragraph's start, but a large one may run into later paragraphs, up to the document's end.
    // Not counted as a user move, so no action is notified and the typing step is not reset here.
    setCaretPosition(std::max(start, start + value.offset), value.document, false);
    return true;
}
