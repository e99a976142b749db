#include "editorcore/EditorModel.h"

#include "commands/CommandRegistry.h"
#include "commands/UndoContexts.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorTextMeasurer.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/QuotePolicy.h"
#include "editorcore/StyleLayers.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/TextReplacementMap.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

constexpr double MIN_ZOOM = 1.0;
constexpr double MAX_ZOOM = 2.5;
constexpr double DEFAULT_LOCAL_ZOOM = 0.3999999999999999;

/// Whether the block's text holds a timestamp sign (the only place it shows a stamp).
bool holdsTimestampSign(const Document& document, const Block& block) {
    const kastr& content = document.getContent();
    const int length = static_cast<int>(content.size());
    const int start = std::clamp(block.getStart(), 0, length);
    const int end = std::clamp(block.getEnd(), start, length);
    return std::find(content.begin() + start, content.begin() + end, TS_CHAR) !=
           content.begin() + end;
}

/// The candidate when it is the first block of the document holding the position (as
/// `Block::getBlockOnPos` finds it), else null: a 20,000-line paste ends 20,000 blocks after
/// the start of the search.
Block* firstBlockOnPos(Block* candidate, int pos, const Document* document) {
    if (!candidate || candidate->getDocument().get() != document || candidate->getStart() > pos ||
        pos > candidate->getEnd())
        return nullptr;
    const Block* previous = candidate->getPrevBlockForSameDoc();
    return !previous || previous->getEnd() < pos ? candidate : nullptr;
}

/// The passage owning a memo; null for other documents and for memos of whole documents.
std::shared_ptr<Passage> owningPassageOf(const Document* document) {
    const auto* memo = dynamic_cast<const Memo*>(document);
    return memo ? std::dynamic_pointer_cast<Passage>(memo->getOwner().lock()) : nullptr;
}

/// The passage owning a memo block's memo; null for other blocks.
std::shared_ptr<Passage> owningPassage(const Block* block) {
    return isMemoDocumentBlock(block) ? owningPassageOf(documentOf(block)) : nullptr;
}

} // namespace

EditorModel::EditorModel(EditorView& view)
    : view(view), quotePolicy(createDefaultQuotePolicy()),
      passageHandles(std::make_shared<PassageHandles>()) {
    state.playRange = DocRange(DocumentRegistry::getNullDocument(), Range::NULL_RANGE);
    registerObservers();
    connectPersonChanges();
}

EditorModel::~EditorModel() {
    // What is still in the typing buffer goes into the document before the blocks go.
    try {
        writeBuffer();
    } catch (...) {
        typingBuffer.clear(); // a destructor throws nothing; the document stays as it was
    }
    personConnections.clear();
    registrations.clear();
    Block::deleteAllBlock(startBlock);
    Block::deleteAllBlock(bufferStartBlock);
}

// --- records and flags -------------------------------------------------------------------------

void EditorModel::setEditorStyle(int style) {
    editorStyle = style;
    applyCombinedZoom();
}

bool EditorModel::isDirty() const {
    for (Block* b = startBlock; b; b = b->getNextBlock())
        if (b->isDirty())
            return true;
    return false;
}

// --- custom project ----------------------------------------------------------------------------

void EditorModel::setCustomProject(const std::shared_ptr<Project>& project) {
    registrations.clear();
    customProject = project;
    registerObservers();
}

std::shared_ptr<Project> EditorModel::getUsedProject() const {
    return customProject ? customProject : Project::getActiveProject();
}

void EditorModel::registerObservers() {
    if (customProject) {
        // A custom project is never the active one: its type's projects are heard in either
        // ready state (an inactive project is otherwise not notified at all).
        const Subscription own(true, true,
                               uint64_t(1) << static_cast<int>(customProject->getProjectType()),
                               (uint64_t(1) << static_cast<int>(ProjectState::ACTIVE_READY)) |
                                   (uint64_t(1) << static_cast<int>(ProjectState::INACTIVE_READY)));
        registrations += CommandRegistry::enregisterObserver(*this, own);
        registrations += CodeRegistry::enregisterObserver(this, own);
        registrations += DocumentRegistry::enregisterObserver(this, own);
        registrations += PassageRegistry::enregisterObserver(this, own);
        registrations += ProjectRegistry::enregisterObserver(this, own);
    } else {
        registrations += CommandRegistry::enregisterObserver(*this, true);
        registrations += CodeRegistry::enregisterObserver(this, true);
        registrations += DocumentRegistry::enregisterObserver(this, true);
        registrations += PassageRegistry::enregisterObserver(this, true);
        registrations += ProjectRegistry::enregisterObserver(this, true);
    }
}

// --- filling -----------------------------------------------------------------------------------

void EditorModel::setData(const EditorData& data) {
    clear();
    addTexts(data);
}

void EditorModel::addTexts(const EditorData& entries, bool intoBuffer) {
    FillCursor cursor;
    cursor.tail = Block::getLastBlock(intoBuffer ? bufferStartBlock : startBlock);
    for (const DocRange& entry : entries)
        addTextWithCursor(entry.getDocument(), entry.getStart(), entry.getLength(), intoBuffer,
                          nullptr, &cursor);
}

void EditorModel::appendTexts(const EditorData& entries) {
    FillCursor cursor;
    // Found again on every call: the chain may have changed since the last one.
    cursor.tail = Block::getLastBlock(startBlock);
    for (const DocRange& entry : entries) {
        const std::shared_ptr<Document>& document = entry.getDocument();
        const auto* memo = dynamic_cast<const Memo*>(document.get());
        const bool ownPlace = !memo || !memo->getOwner().lock();
        Block* anchor = nullptr;
        if (ownPlace && cursor.tail && documentOf(cursor.tail) != document.get()) {
            anchor = cursor.tail;
            cursor.lastOfDocument.erase(document.get());
        }
        addTextWithCursor(document, entry.getStart(), entry.getLength(), false, anchor, &cursor);
    }
}

EditorData EditorModel::getData() const {
    EditorData data;
    for (Block* b = startBlock; b; b = b->getNextBlock())
        data.emplace_back(b->getDocument(), b->getRange());
    return data;
}

Block* EditorModel::createBlock(const std::shared_ptr<Document>& document, int start, int length) {
    const int chars = fixedWidth > 0 && document->getDocType() == 2 ? fixedWidth - 5 : fixedWidth;
    auto* block = new Block(document, start, length, getMaxUnderlines(), &view.getMeasurer(),
                            monoEnabled, chars, blockSizes.markHeight, blockSizes.quoteSpace,
                            blockSizes.memoDocumentSpace);
    block->setQuotePolicy(quotePolicy.get());
    block->setMemoBottomPadding(blockSizes.memoBottomPadding);
    block->setQuoteScale(blockSizes.scale);
    block->setTokenRenderer(view.getTokenRenderer());
    return block;
}

void EditorModel::addText(const std::shared_ptr<Document>& document, int start, int length,
                          bool intoBuffer, Block* anchor) {
    addTextWithCursor(document, start, length, intoBuffer, anchor, nullptr);
}

void EditorModel::addTextWithCursor(const std::shared_ptr<Document>& document, int start,
                                    int length, bool intoBuffer, Block* anchor,
                                    FillCursor* cursor) {
    if (!document)
        return;
    state.docIds.insert(document->getId());
    if (!enabled) {
        enabled = true;
        view.setEnabled(true);
    }
    if (length < 1) {
        length = document->getContentLength();
        if (length < 0)
            return;
    }
    // A passage that begins or ends between the halves of a surrogate pair is shown with the
    // whole character, never with a lone half; the passage itself keeps its range.
    const auto [from, to] =
        Utf16::wholeCharacterBorders(document->getContent(), start, start + length);
    start = from;
    length = to - from;
    Block* block = createBlock(document, start, length);
    int style = 0;
    if (editorStyle & EDITOR_STYLE_BLOCK_BIT_1)
        style |= 1;
    if (editorStyle & EDITOR_STYLE_SHOW_QUOTES)
        style |= 2;
    if (editorStyle & EDITOR_STYLE_NO_BLOCK_SPACING)
        style |= 4;
    if (editorStyle & EDITOR_STYLE_QUOTE_PLAY_BUTTON)
        style |= 8;
    block->setStyle(style);
    Block* const created = block;
    Block*& first = intoBuffer ? bufferStartBlock : startBlock;
    // Where the walk for the block's place starts: the document's last block when only the
    // document's own blocks decide (the blocks after it cannot), else the chain's last block.
    const bool ownDocumentOnly = cursor && !anchor && Block::placedByOwnDocumentOnly(block);
    Block* walkFrom = cursor ? cursor->tail : nullptr;
    Block* documentLast = nullptr;
    if (ownDocumentOnly) {
        const auto known = cursor->lastOfDocument.find(document.get());
        if (known != cursor->lastOfDocument.end()) {
            documentLast = known->second;
        } else {
            for (Block* b = cursor->tail; b && !documentLast; b = b->getPrevBlock())
                if (b->getDocument().get() == document.get())
                    documentLast = b;
        }
        // Without a block of the document the walk would pass every block and find nothing.
        walkFrom = documentLast;
    }
    // Only blocks of the new block's document can go in a merge: blocks of other documents
    // (among them the block after the document's last one) stand for sure.
    const Document* const tailDocument =
        cursor && cursor->tail ? documentOf(cursor->tail) : nullptr;
    Block* const afterDocumentLast = documentLast ? documentLast->getNextBlock() : nullptr;
    if (anchor) {
        if (!Block::mergeIfMergeable(anchor, block))
            anchor->insert(block, false);
    } else if (ownDocumentOnly && !documentLast) {
        if (first)
            first->insert(block, true);
        first = block;
    } else {
        first = Block::addBlock(first, block, walkFrom);
    }
    Block* const lastPiece = block->autoSplitBlock();
    if (!cursor)
        return;
    const bool merged = block != created;
    // The old last block still stands unless it was of this document and went in a merge; the
    // survivor of a merge stands and lies before the new last block.
    cursor->tail = merged && tailDocument == document.get()
                       ? Block::getLastBlock(block)
                       : Block::getLastBlock(cursor->tail ? cursor->tail : first);
    if (!ownDocumentOnly)
        return;
    if (documentLast) {
        // The document's last block is the one before the block that followed its former last
        // block, whatever was merged or added: unless a piece went further (a paragraph end
        // that moved behind a memo), which is looked up again when next needed.
        bool together = lastPiece != nullptr;
        for (Block* b = block; b != lastPiece && together; b = b->getNextBlock())
            together = b->getNextBlock() && documentOf(b->getNextBlock()) == document.get();
        if (!together) {
            cursor->lastOfDocument.erase(document.get());
            return;
        }
        cursor->lastOfDocument[document.get()] =
            afterDocumentLast ? afterDocumentLast->getPrevBlock() : cursor->tail;
        return;
    }
    // The document's first blocks: the pieces, when they stand one after the other.
    bool together = lastPiece != nullptr;
    for (Block* b = block; b != lastPiece && together; b = b->getNextBlock())
        together = b->getNextBlock() && documentOf(b->getNextBlock()) == document.get();
    if (together)
        cursor->lastOfDocument[document.get()] = lastPiece;
    else
        cursor->lastOfDocument.erase(document.get());
}

void EditorModel::clear() {
    writeBuffer();
    view.closePopup();
    Block::deleteAllBlock(startBlock);
    Block::deleteAllBlock(bufferStartBlock);
    startBlock = bufferStartBlock = nullptr;
    estimatesPending = false;
    retiredQuotePolicies.clear();
    forgetLocallyCreatedMemos();
    commentsDirty = true;
    viewRect.y = 0;
    contentSize = {0, 0};
    resetViewRect();
    enabled = false;
    view.setEnabled(false);
    repaintAll();
}

void EditorModel::flushBuffer(const kastr& progressText) {
    writeBuffer();
    int total = 0;
    for (Block* b = bufferStartBlock; b; b = b->getNextBlock())
        ++total;
    StatusProgress progress(Converter::kastr2wxstr(progressText), !progressText.empty());
    // The old blocks of each document in chain order, so that a buffered block looks only at
    // its own document's; a block taken over leaves the old chain and its entry is emptied.
    std::unordered_map<const Document*, std::vector<Block*>> oldByDocument;
    for (Block* old = startBlock; old; old = old->getNextBlock())
        oldByDocument[old->getDocument().get()].push_back(old);
    int done = 0;
    for (Block* buffered = bufferStartBlock; buffered;) {
        Block* next = buffered->getNextBlock();
        StyledText text = buffered->getCurrentStyledText();
        bool built = !text.empty();
        const auto build = [&] {
            if (!built)
                text = buffered->createStyledText(zoom, -1);
            built = true;
        };
        const auto candidates = oldByDocument.find(buffered->getDocument().get());
        const std::size_t count = candidates == oldByDocument.end() ? 0 : candidates->second.size();
        for (std::size_t i = 0; i < count; ++i) {
            Block* old = candidates->second[i];
            if (!old)
                continue;
            if (old->getRange() == buffered->getRange()) {
                // Every change of a shown range marks its block dirty, so a clean old block
                // already holds the range as the document has it now: it is taken over without
                // building the new text. Otherwise the texts are compared.
                const StyledText& shown = old->getStyledText();
                if (old->isDirty() || shown.empty()) {
                    build();
                    if (!(text == shown) && !(StyleLayers::getStyledTextForBlock(
                                                  *buffered, -1, StyleLayerState{}) == shown))
                        continue;
                }
                // The old block takes the new one's place with its layout.
                Block* oldNext = old->getNextBlock();
                Block* oldPrev = old->getPrevBlock();
                if (oldPrev)
                    oldPrev->setNextBlock(oldNext);
                else
                    startBlock = oldNext;
                if (oldNext)
                    oldNext->setPrevBlock(oldPrev);
                Block* prev = buffered->getPrevBlock();
                old->setPrevBlock(prev);
                old->setNextBlock(next);
                if (prev)
                    prev->setNextBlock(old);
                else
                    bufferStartBlock = old;
                if (next)
                    next->setPrevBlock(old);
                const bool led = buffered->getGroupLeader() == buffered;
                old->setGroupLeader(led ? old : buffered->getGroupLeader());
                for (Block* b = next; b && buffered->getFollowerCount() > 0; b = b->getNextBlock())
                    if (b->getGroupLeader() == buffered)
                        b->setGroupLeader(old);
                buffered->setGroupLeader(buffered);
                buffered->setNextBlock(nullptr);
                buffered->setPrevBlock(nullptr);
                delete buffered;
                candidates->second[i] = nullptr;
                break;
            }
            if (old->getRange().intersects(buffered->getRange())) {
                build();
                text.reuseContentFrom(old->getStyledText());
                buffered->setStyledText(std::move(text));
                break;
            }
        }
        progress.update(++done, total);
        buffered = next;
    }
    resetPlayRange();
    view.closePopup();
    Block::deleteAllBlock(startBlock);
    startBlock = bufferStartBlock;
    bufferStartBlock = nullptr;
    giveQuotePolicyToShownBlocks();
    updateDocIDs();
    // The blocks taken over keep their layout; only the new ones (dirty) are laid out.
    delayedRenderAll(true, kastr());
}

void EditorModel::updateDocIDs() {
    state.docIds.clear();
    for (Block* b = startBlock; b; b = b->getNextBlock())
        if (!b->hasNoDocument())
            state.docIds.insert(b->getDocument()->getId());
}

// --- notifications -----------------------------------------------------------------------------

bool EditorModel::isShown(const Document* document) const {
    return document && state.docIds.count(document->getId()) > 0 &&
           Block::findFirstBlockForDoc(startBlock, document) != nullptr;
}

int EditorModel::caretPosition(const Document*& document) const {
    Block* holder = Block::getBlockWithCaret(startBlock);
    document = holder ? documentOf(holder) : nullptr;
    return holder ? holder->getCaretPos() : -1;
}

bool EditorModel::contextKeepsCaret() const {
    const int context = CommandRegistry::getContext(getUsedProject());
    return context == UNDO_CONTEXT_CHANGE_PERSON || context == UNDO_CONTEXT_REPLACE_SEARCH_RESULTS;
}

void EditorModel::afterCreateDocument(Document* document) {
    if (!isLocalMemoMode() || !document)
        return;
    // A memo created here comes back (a redo) where it stood.
    const auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getDocument(document));
    if (!memo || !isLocallyCreatedMemo(memo))
        return;
    const auto owner = owningPassageOf(memo.get());
    if (!owner || !PassageRegistry::isPassageRegisteredAndRelevant(owner.get()))
        return;
    if (insertLocallyCreatedMemoBlock(memo, false))
        renderAll(true, kastr());
}

void EditorModel::afterUpdateDocument(const DocumentChangeEvent& event) {
    const Document* document = event.getDocument();
    const DocumentProperty property = event.getProperty();
    if (!event.getReplacementMap() &&
        (property == DocumentProperty::TITLE || property == DocumentProperty::MEDIA)) {
        bool refreshed = false;
        for (Block* b = startBlock; b; b = b->getNextBlock()) {
            if (b->getQouteRect() == NULL_RECT || !b->getQuotePolicy() || !document)
                continue;
            if (b->getQuotePolicy()->needsRefreshForDocumentChange(*b, *document)) {
                b->refreshQuote();
                b->setDirty();
                refreshed = true;
            }
        }
        if (refreshed) {
            repaintAll();
            renderAll(true, kastr());
        }
        return;
    }
    if (!isShown(document))
        return;
    if (event.getReplacementMap()) {
        followReplacement(event);
        return;
    }
    const Range& range = event.getRange();
    const EditMode mode = event.getMode();
    auto eachBlock = [&](auto&& action) {
        for (Block* b = Block::findFirstBlockForDoc(startBlock, document); b;
             b = b->getNextBlockForSameDoc())
            action(*b);
    };
    switch (property) {
    case DocumentProperty::TIMESTAMPS: {
        // A content change is laid out at once, and only then do the stamps behind it move over
        // the inserted or removed stretch: the blocks behind it moved as far as the stamps and
        // show what they showed, and of those at the change only the ones with a stamp sign
        // and those laid out before the move can show a stale stamp (a pasted text from another
        // program shows none: its thousands of blocks stay as made). So the move's cost does
        // not grow with the text behind the change.
        if (mode == EditMode::CHANGE) {
            // A stamp added or removed at the change (Return's, or one inside a removed
            // stretch) comes before the move: the move still follows the content change.
            Block* hit = nullptr;
            eachBlock([&](Block& b) {
                if (!hit && b.intersects(range))
                    hit = &b;
            });
            if (!hit)
                return;
            hit->setDirty();
            renderAll(true, kastr());
            return;
        }
        StampsFollowing following = std::move(stampsFollowing);
        stampsFollowing = {};
        const bool followsEdit =
            mode == EditMode::MOVE && following.document == document && following.move == range;
        if (mode == EditMode::REPLACE) {
            eachBlock([](Block& b) { b.setDirty(); });
        } else if (followsEdit) {
            const auto laidOutMeanwhile = [&](const Block& b) {
                return std::find(following.laidOut.begin(), following.laidOut.end(), &b) !=
                       following.laidOut.end();
            };
            eachBlock([&](Block& b) {
                if (laidOutMeanwhile(b) ||
                    (b.intersects(range) && holdsTimestampSign(*document, b))) {
                    // Only a stamp sign shows a stamp: a block without one is not even
                    // walked (20,000 pasted lines would be, token by token).
                    if (b.refreshTimestamp())
                        b.setDirty();
                }
            });
        } else if (mode == EditMode::MOVE) {
            // Within a command context (a replace-all moves the stamps behind each of its
            // thousands of edits) the blocks behind the edit are refreshed once at its end.
            const bool later = CommandRegistry::getContext(getUsedProject()) != -1;
            if (later)
                noteTimestampRefresh(document, range.getStart());
            eachBlock([&](Block& b) {
                if (b.intersects(range)) {
                    b.setDirty();
                    b.refreshTimestamp();
                } else if (!later && b.getStart() >= range.getStart()) {
                    b.refreshTimestamp();
                }
            });
        }
        renderAll(true, kastr());
        return;
    }
    case DocumentProperty::TIME_OFFSET:
        eachBlock([](Block& b) {
            b.setDirty();
            b.refreshTimestamp();
        });
        renderAll(true, kastr());
        return;
    case DocumentProperty::STYLES:
        eachBlock([&](Block& b) {
            if (b.intersects(range))
                b.setDirty();
        });
        renderAll(true, kastr());
        return;
    case DocumentProperty::CONTENT:
        if (mode == EditMode::INSERT || mode == EditMode::INSERT_UNSTYLED ||
            mode == EditMode::APPEND || mode == EditMode::DELETE)
            followContentChange(event);
        return;
    default:
        return;
    }
}

void EditorModel::followReplacement(const DocumentChangeEvent& event) {
    const Document* document = event.getDocument();
    const TextReplacementMap& map = *event.getReplacementMap();
    stampsFollowing = {};
    mapSelections(document, map);
    const Document* caretDocument = nullptr;
    const int caret = caretPosition(caretDocument);
    resetPlayRange();
    // Only the blocks an edit touches are laid out anew; the others keep their text and its
    // stamps (which move with it) and only take their new place: a speaker change in a long
    // transcript replaces a few markers, not the whole text.
    const std::vector<TextReplacementMap::Edit>& edits = map.getEdits();
    for (Block* b = Block::findFirstBlockForDoc(startBlock, document); b;
         b = b->getNextBlockForSameDoc()) {
        const int start = map.mapPosition(b->getStart(), false);
        const int end = map.mapPosition(b->getEnd(), true);
        // The edits are sorted and do not overlap, so their ends are sorted too: the first one
        // not ending before the block touches it if it starts before the block's end (edits at
        // either edge count as touching).
        const auto edit = std::lower_bound(
            edits.begin(), edits.end(), b->getStart(),
            [](const TextReplacementMap::Edit& e, int pos) { return e.range.getEnd() < pos; });
        const bool touched = edit != edits.end() && edit->range.getStart() <= b->getEnd();
        if (!touched && end - start == b->getLength()) {
            // Moved as a whole, as the blocks behind an insertion move.
            if (start != b->getStart())
                b->move(start - b->getStart());
            continue;
        }
        b->setRange(Range(start, std::max(0, end - start)));
        b->setDirty();
        b->refreshTimestamp();
    }
    // A replaced stretch may have held a paragraph's end (two paragraphs joined into one) or
    // bring separators back (the join undone): the blocks it touched follow the paragraphs as
    // after a removal or an insertion. A block that now meets the one in front of it (the
    // paragraph after a join, mapped onto the blank that joins them) becomes part of it; one
    // that holds a separator splits there.
    for (Block* b = Block::findFirstBlockForDoc(startBlock, document); b;) {
        if (!b->isDirty()) {
            b = b->getNextBlockForSameDoc();
            continue;
        }
        if (Block* previous = b->getPrevBlock(); previous && previous->mergeable(b)) {
            previous->merge(b);
            b = previous;
        }
        b = b->autoSplitBlock()->getNextBlockForSameDoc();
    }
    commentsDirty = true;
    renderAll(true, kastr());
    if (caret >= 0 && caretDocument == document)
        setCaretPositionAndScroll(map.mapPosition(caret, true), document, 9);
}

void EditorModel::followContentChange(const DocumentChangeEvent& event) {
    const Document* document = event.getDocument();
    const Range changed = event.getRange();
    const bool removal = event.getMode() == EditMode::DELETE;
    const int length = changed.getLength();
    stampsFollowing = {};
    if (length <= 0)
        return;
    if (localEdit.depth > 0) {
        if (document != localEdit.document)
            localEdit.otherDocument = true;
        else {
            if (localEdit.position < 0 || changed.getStart() < localEdit.position)
                localEdit.position = changed.getStart();
            localEdit.end =
                std::max(localEdit.end, removal ? changed.getStart() : changed.getEnd());
        }
    }
    if (dynamic_cast<const Text*>(document))
        stampsFollowing = {document, removal ? Range(changed.getEnd(), length) : changed, {}};
    // An AI impulse streams its answer in: caret and view keep their text positions.
    const bool impulse = dynamic_cast<const AIImpuls*>(document) != nullptr;
    const auto mapped = [&](int pos) {
        if (removal)
            return pos <= changed.getStart() ? pos
                   : pos >= changed.getEnd() ? pos - length
                                             : changed.getStart();
        return pos > changed.getStart() ? pos + length : pos;
    };
    if (hasSelections()) {
        std::vector<TextReplacementMap::Edit> edits{
            removal ? TextReplacementMap::Edit{changed, 0}
                    : TextReplacementMap::Edit{Range(changed.getStart(), 0), length}};
        mapSelections(document, TextReplacementMap(std::move(edits)));
    }
    const Document* caretDocument = nullptr;
    const int caretBefore = caretPosition(caretDocument);
    ScrollPos anchor;
    if (impulse) {
        anchor = getScrollPos();
        if (anchor.document == document)
            anchor.pos = mapped(anchor.pos);
        anchor.block = nullptr;
    } else {
        resetPlayRange();
    }
    bool blockChanged = false;
    for (Block* b = Block::findFirstBlockForDoc(startBlock, document); b;
         b = b->getNextBlockForSameDoc()) {
        if (b->getRange().mergeable(changed)) {
            if (removal) {
                Block::narrowBlock(b, changed, startBlock);
            } else {
                Block* last = Block::extendBlock(b, changed);
                if (!impulse) {
                    Block* holder = firstBlockOnPos(last, changed.getEnd(), document);
                    if (!holder)
                        holder = Block::getBlockOnPos(changed.getEnd(), document, startBlock);
                    if (holder)
                        holder->setCaret(changed.getEnd(), true);
                }
            }
            blockChanged = true;
            break;
        }
        if (b->getStart() >= changed.getEnd()) {
            Block::moveBlocks(b, removal ? -length : length);
            blockChanged = true;
            break;
        }
    }
    const bool keep = impulse || contextKeepsCaret();
    if (removal && !keep)
        setCaretPositionAndScroll(changed.getStart(), document, 9);
    refreshCommentsEndingAt(document, changed.getStart());
    if (impulse && caretBefore >= 0 && caretDocument == document)
        setCaretPositionAndScroll(mapped(caretBefore), document, 0);
    if (!blockChanged)
        return;
    commentsDirty = true;
    renderAll(true, kastr());
    if (impulse) {
        scrollToCaret(anchor, 1);
        repaintAll();
    } else if (!keep) {
        const int caret = caretPosition(caretDocument);
        if (caret >= 0)
            scrollForwardToCaret(startBlock, caret, caretDocument, 0, 10);
    }
}

void EditorModel::beforeDeleteDocument(Document* document) {
    // A deleted document's selections go first: nothing may act on its text any more.
    if (document)
        removeSelectionsOf(document);
    forgetCollapsedLocalMemo(document);
    if (!document || !Block::findFirstBlockForDoc(startBlock, document))
        return;
    startBlock = Block::deleteBlocksForDocument(startBlock, document, nullptr);
    for (Block* b = startBlock; b; b = b->getNextBlock())
        if (isMemoDocumentBlock(b))
            b->setDirty();
    if (!startBlock)
        addText(DocumentRegistry::getNullDocument(), 0, 0);
    commentsDirty = true;
    repaintAll();
    renderAll(true, kastr());
    updateDocIDs();
}

void EditorModel::beforeClearRegistries(Project* project) {
    if (!project || project != getUsedProject().get())
        return;
    // Nothing of the project stays: its passages' notices find nothing to follow.
    clearingShownProject = true;
    passageHandles->reset();
    deletedCodings.clear();
    if (!startBlock)
        return;
    // What the deletion of the last shown document leaves, at once.
    clearSelections();
    view.closePopup();
    Block::deleteAllBlock(startBlock);
    Block::deleteAllBlock(bufferStartBlock);
    startBlock = bufferStartBlock = nullptr;
    estimatesPending = false;
    viewRect.y = 0;
    addText(DocumentRegistry::getNullDocument(), 0, 0);
    commentsDirty = true;
    repaintAll();
    renderAll(true, kastr());
    updateDocIDs();
}

void EditorModel::afterClearRegistries(Project*) {
    if (!std::exchange(clearingShownProject, false))
        return;
    commentsDirty = true;
    repaintAll();
}

void EditorModel::onCommandEvent(CommandEvent* event) {
    const int context = event->getContext();
    switch (event->getEventType()) {
    case CommandEventType::REDONE:
        resetToggleStyle();
        break;
    case CommandEventType::CONTEXT_START:
        if (context == UNDO_CONTEXT_PERSON_RENAME && active) {
            if (const std::optional<RelativeCaretPos> caret = getRelativeCaretPos()) {
                savedCaretPos = caret;
                savedScrollPosition = viewRect.y;
            }
        }
        if (context == UNDO_CONTEXT_PROJECT_MERGE) {
            savedScrollPos = getScrollPos();
            // The block holds its document; the registry knows only listed documents.
            savedAnchorDocument = savedScrollPos.block ? savedScrollPos.block->getDocument()
                                  : savedScrollPos.document
                                      ? DocumentRegistry::getDocument(savedScrollPos.document)
                                      : nullptr;
            savedAnchorOwner =
                savedAnchorDocument ? owningPassageOf(savedAnchorDocument.get()) : nullptr;
        }
        break;
    case CommandEventType::CONTEXT_END:
        if (!timestampRefreshFrom.empty()) {
            const auto pending = std::move(timestampRefreshFrom);
            timestampRefreshFrom.clear();
            for (const auto& [document, from] : pending)
                for (Block* b = Block::findFirstBlockForDoc(startBlock, document); b;
                     b = b->getNextBlockForSameDoc())
                    if (b->getStart() >= from)
                        b->refreshTimestamp();
        }
        if (context == deferredRenderContext) {
            deferredRenderContext = -1;
            renderAll(true, kastr());
        }
        if (repaintPending) {
            repaintPending = false;
            pendingRepaintRanges.clear();
            repaintAll();
        } else if (!pendingRepaintRanges.empty()) {
            // Laid out anew just above: the lines are found where they are now.
            const auto pending = std::move(pendingRepaintRanges);
            pendingRepaintRanges.clear();
            for (const auto& [document, range] : pending)
                repaintRangeNow(document, range);
        }
        if (context == UNDO_CONTEXT_PROJECT_MERGE)
            restoreSavedAnchor();
        if (context == UNDO_CONTEXT_DRAG_TEXT)
            draggedCommentRange = Range::NULL_RANGE;
        if (context == UNDO_CONTEXT_REPLACE_SEARCH_RESULTS)
            updateSearchResults();
        if (context == UNDO_CONTEXT_PERSON_RENAME && active) {
            // The rename rebuilt the blocks: the caret goes back to its paragraph and offset.
            if (savedCaretPos && setRelativeCaretPos(*savedCaretPos)) {
                scrollTo(savedScrollPosition, 1);
                scrollToCaret();
            }
            savedCaretPos.reset();
            savedScrollPosition = -1;
        }
        break;
    default:
        break;
    }
}

// --- passages and codes ------------------------------------------------------------------------

void EditorModel::beforeInsertPassage(Passage* passage,
                                      const std::vector<std::shared_ptr<Passage>>& merged) {
    if (!dynamic_cast<const Comment*>(passage))
        return;
    if (CommandRegistry::getContext(getUsedProject()) != UNDO_CONTEXT_DRAG_TEXT)
        return;
    if (draggedCommentRange == Range::NULL_RANGE && !merged.empty())
        draggedCommentRange = passage->getRange();
}

void EditorModel::afterInsertPassage(Passage* passage) {
    // A new coding changes the underlines of its own lines only, unless a quote shown with it
    // has to be laid out again.
    const bool coding = dynamic_cast<const Coding*>(passage) != nullptr;
    commentsDirty = true;
    if (!coding)
        repaintAll();
    if (passage) {
        const std::vector<Block*> affected =
            quotePolicy->determineAffectedBlocksAfterInsertPassage(*passage, startBlock);
        if (coding && affected.empty())
            repaintRange(passage->getDocument().get(), passage->getRange());
        else if (coding)
            repaintAll();
        applyQuoteInvalidation(affected);
    }
    const auto comment = std::dynamic_pointer_cast<Comment>(PassageRegistry::getPassage(passage));
    if (comment) {
        syncMemoBlocks(comment);
        if (isLocalMemoMode())
            for (const auto& memo : locallyCreatedMemosOf({comment}))
                if (DocumentRegistry::getDocument(memo.get()) && !isCollapsedLocalMemo(memo))
                    insertLocallyCreatedMemoBlock(memo, false);
        renderAll(true, kastr());
        // A comment that a handle drag replaced keeps its memos unfolded.
        if (CommandRegistry::getContext(getUsedProject()) == UNDO_CONTEXT_DRAG_TEXT &&
            draggedCommentRange != Range::NULL_RANGE &&
            comment->getRange().intersects(draggedCommentRange))
            showComments({comment}, false);
    }
    followSpeakerRange(passage);
}

void EditorModel::noteTimestampRefresh(const Document* document, int from) {
    for (auto& [known, start] : timestampRefreshFrom)
        if (known == document) {
            start = std::min(start, from);
            return;
        }
    timestampRefreshFrom.emplace_back(document, from);
}

void EditorModel::afterUpdatePassage(const PassageEvent& event) {
    const std::shared_ptr<Passage>& changed = event.getPassage();
    // A coding given another code keeps its range: its lines show the new colour.
    // The handles take the code's colour and reach beyond the lines: the whole window then.
    if (changed && event.getMode() == EditMode::CHANGE &&
        event.getProperty() == PassageEvent::CODE && dynamic_cast<const Coding*>(changed.get()) &&
        passageHandles->getPassage() != changed)
        repaintRange(changed->getDocument().get(), changed->getRange());
    else if (CommandRegistry::getContext(getUsedProject()) != -1)
        repaintPending = true;
    else
        repaintAll();
    if (!event.getPassage() || event.getMode() != EditMode::CHANGE)
        return;
    // Only comments are followed here: the registry is asked only for them (an edit moves the
    // thousands of codings behind it, each with its own notice).
    if (!dynamic_cast<const Comment*>(event.getPassage().get()))
        return;
    const auto comment =
        std::dynamic_pointer_cast<Comment>(PassageRegistry::getPassage(event.getPassage().get()));
    if (!comment)
        return;
    if (event.getProperty() & PassageEvent::MEMOS) {
        syncMemoBlocks(comment);
        renderAll(true, kastr());
    }
    if (event.getProperty() & PassageEvent::RANGE) {
        refreshComment(comment);
        renderAll(true, kastr());
    }
}

void EditorModel::beforeDeletePassage(Passage* passage) {
    if (clearingShownProject)
        return;
    if (const auto* coding = dynamic_cast<const Coding*>(passage))
        deletedCodings.push_back({passage, coding->getDocument().get(), coding->getRange()});
    if (passage && passageHandles->getPassage().get() == passage) {
        clearSelections();
        view.closePopup();
    }
    if (dynamic_cast<const Comment*>(passage) &&
        CommandRegistry::getContext(getUsedProject()) == UNDO_CONTEXT_DRAG_TEXT)
        draggedCommentRange = passage->getRange();
}

void EditorModel::beforeMovePassages(const PassageMove&) {}

void EditorModel::afterMovePassages(const PassageMove&) {
    repaintAll();
}

void EditorModel::resetPassageHandler() {
    if (passageHandles->isPassageSet()) {
        passageHandles->reset();
        // A picked coding counted as a selection: its end is a clear.
        if (codingSelected && selections.empty()) {
            codingSelected = false;
            view.notifyEditorAction(EditorAction::SELECTIONS_CLEARED);
        }
    }
    view.showSelectionButtons();
}

void EditorModel::afterDeletePassage(const void* passage) {
    if (clearingShownProject)
        return;
    const bool handled =
        passageHandles->isPassageSet() && passageHandles->getPassage().get() == passage;
    if (handled) {
        passageHandles->reset();
        view.closePopup();
    }
    commentsDirty = true;
    // A deleted coding takes its underlines from its lines; its handles reach beyond them:
    // the whole window then.
    const auto deleted = std::find_if(deletedCodings.begin(), deletedCodings.end(),
                                      [&](const DeletedCoding& d) { return d.passage == passage; });
    if (deleted != deletedCodings.end()) {
        const DeletedCoding coding = *deleted;
        deletedCodings.erase(deleted);
        // Inside a command its lines are repainted when the command ends; else a repaint is
        // asked for, so that a bulk removal costs no walk over the blocks per passage.
        if (!handled && CommandRegistry::getContext(getUsedProject()) != -1) {
            repaintRange(coding.document, coding.range);
            return;
        }
    }
    repaintAll();
}

void EditorModel::afterUpdateCode(Code*, Code::Property property) {
    if (property == Code::COLOUR)
        repaintAll();
}

void EditorModel::followSpeakerRange(const Passage* passage) {
    const auto* range = dynamic_cast<const MetaInfoRange*>(passage);
    if (!range || !dynamic_cast<const PersonMetaInfo*>(range->getMetaInfo().get()))
        return;
    const Document* document = range->getDocument().get();
    bool marked = false;
    for (Block* b = Block::findFirstBlockForDoc(startBlock, document); b;
         b = b->getNextBlockForSameDoc())
        if (b->getRange().intersects(range->getRange())) {
            b->setDirty();
            marked = true;
        }
    if (marked)
        renderAll(true, kastr());
}

void EditorModel::restoreSavedAnchor() {
    if (!savedAnchorDocument)
        return;
    // A memo whose passage the merge replaced: the anchor moves to the first memo of the first
    // comment that now covers that passage's range.
    if (savedAnchorOwner &&
        !PassageRegistry::isPassageRegisteredAndRelevant(savedAnchorOwner.get()))
        for (const auto& comment : PassageRegistry::getComments(
                 savedAnchorOwner->getDocument().get(), savedAnchorOwner->getRange())) {
            if (comment->getStart() > savedAnchorOwner->getStart() ||
                comment->getEnd() < savedAnchorOwner->getEnd())
                continue;
            const auto memos = comment->getMemos();
            if (!memos.empty()) {
                savedAnchorDocument = memos.front();
                break;
            }
        }
    savedAnchorOwner.reset();
    ScrollPos anchor = savedScrollPos;
    anchor.document = savedAnchorDocument.get();
    if (anchor.pos > savedAnchorDocument->getContentLength()) {
        anchor.pos = savedAnchorDocument->getContentLength();
        anchor.offset = 0;
    }
    anchor.block = nullptr;
    scrollToCaret(anchor, 1);
    savedAnchorDocument.reset();
    savedScrollPos = ScrollPos{};
}

// --- rendering ---------------------------------------------------------------------------------

int EditorModel::textWidth() const {
    return view.getWindowSize().width - margins.left - margins.right;
}

int EditorModel::getMemoIndent() const {
    const int width = textWidth();
    if (fixedWidth > 0) {
        EditorTextMeasurer& measurer = view.getMeasurer();
        int rest = 0;
        const double fitting =
            Block::getZoomForWidth(width, rest, measurer, TextFont{0, zoom, 0}, fixedWidth);
        return 5 * measurer.getAverageCharWidth(TextFont{0, fitting, 0});
    }
    return static_cast<int>(width * 0.05);
}

int EditorModel::getBlockWidth(const Block& block, int memoIndent) const {
    const int width = textWidth();
    if (!(editorStyle & EDITOR_STYLE_MEMO_CONTENT) && shouldIndentMemoBlock(&block))
        return width - memoIndent;
    return width;
}

void EditorModel::renderAll(bool onlyDirty, const kastr& progressText) {
    if (onlyDirty) {
        if (deferredRenderContext != -1)
            return;
        const int context = CommandRegistry::getContext(getUsedProject());
        if (context != -1) {
            deferredRenderContext = context;
            return;
        }
    }
    ++renderCount;
    const ScrollPos anchor = getScrollPos();
    ScopedMainWindowLock lock;
    // The lengths are summed only for a shown progress: a dirty-only render after a keystroke
    // walks the blocks once.
    long long total = 0;
    if (!progressText.empty())
        for (Block* b = startBlock; b; b = b->getNextBlock())
            total += std::max(0, b->getLength());
    const int oldHeight = contentSize.height;
    contentSize = {textWidth(), margins.top + margins.bottom};
    const int memoIndent = getMemoIndent();
    StatusProgress progress(Converter::kastr2wxstr(progressText), !progressText.empty());
    long long done = 0;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        if (!onlyDirty || b->isDirty())
            layOutBlock(*b, memoIndent);
        done += std::max(0, b->getLength());
        if (total > 0 && !progressText.empty())
            progress.update(static_cast<double>(done) * 100.0 / static_cast<double>(total));
        contentSize.height += b->getSize().height;
    }
    if (!onlyDirty)
        estimatesPending = false;
    if (contentSize.height != oldHeight && anchor.document)
        scrollToCaret(anchor, 1);
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
    commentsDirty = true;
    memoTargetsDirty = true;
    // What the window shows was drawn from the blocks before: blocks taken over unchanged stand
    // elsewhere now, removed ones leave their rows, and a paint while blocks waited drew only
    // the background. The window keeps its last picture, so it is asked for all of it.
    repaintAll();
}

void EditorModel::layOutBlock(Block& block, int memoIndent) {
    block.clearEstimated();
    const int width = getBlockWidth(block, memoIndent);
    const int height = block.getSize().height;
    block.render(block.createStyledText(zoom, width), width);
    // Only a block in front of the change can move what the change's band leaves as it was.
    if (localEdit.depth > 0 && block.getSize().height != height &&
        (localEdit.position < 0 || documentOf(&block) != localEdit.document ||
         block.getStart() <= localEdit.position)) {
        constexpr std::size_t MOST_RESIZED = 8;
        if (localEdit.resized.size() < MOST_RESIZED)
            localEdit.resized.push_back(&block);
        else
            localEdit.manyResized = true;
    }
    if (stampsFollowing.document && documentOf(&block) == stampsFollowing.document) {
        // Many blocks laid out meanwhile: the stamps' move refreshes them all.
        if (stampsFollowing.laidOut.size() < 32)
            stampsFollowing.laidOut.push_back(&block);
        else
            stampsFollowing = {};
    }
}

int EditorModel::estimateHeight(const Block& block, int width) const {
    EditorTextMeasurer& measurer = view.getMeasurer();
    const TextFont font{0, zoom, 0};
    const int lineHeight = measurer.getCharHeight(font) + block.getLineSpace();
    const long long textWidth =
        static_cast<long long>(std::max(0, block.getLength())) * measurer.getAverageCharWidth(font);
    const long long lines = std::max(1LL, (textWidth + width - 1) / std::max(1, width));
    int height = static_cast<int>(std::min<long long>(lines * lineHeight, 1 << 24));
    // The space between paragraphs that the layout adds.
    const Block* next = block.getNextBlock();
    if (next && !block.isEmpty() && !next->isEmpty() &&
        next->getDocument() == block.getDocument() && next->getParNum() != block.getParNum())
        height += 10;
    return height;
}

void EditorModel::renderVisibleFirst() {
    if (deferredRenderContext != -1 || CommandRegistry::getContext(getUsedProject()) != -1) {
        renderAll(true, kastr());
        return;
    }
    ++renderCount;
    const ScrollPos anchor = getScrollPos();
    ScopedMainWindowLock lock;
    const int oldHeight = contentSize.height;
    contentSize = {textWidth(), margins.top + margins.bottom};
    const int memoIndent = getMemoIndent();
    const int viewTop = viewRect.y;
    const int viewBottom = viewRect.y + std::max(viewRect.height, view.getWindowSize().height);
    int top = margins.top;
    bool estimated = false;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        if (b->isDirty() || b->isEstimated()) {
            const int width = getBlockWidth(*b, memoIndent);
            const int guess = estimateHeight(*b, width);
            // What reaches into the window by its guessed height is laid out for real.
            if (top < viewBottom && top + guess > viewTop) {
                layOutBlock(*b, memoIndent);
            } else {
                b->setEstimated(width, guess, zoom, this);
                estimated = true;
            }
        }
        top += b->getSize().height;
        contentSize.height += b->getSize().height;
    }
    if (estimated && !estimatesPending)
        idleCursor = IdleLayoutCursor();
    estimatesPending = estimatesPending || estimated;
    if (contentSize.height != oldHeight && anchor.document)
        scrollToCaret(anchor, 1);
    layOutView();
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
    commentsDirty = true;
    memoTargetsDirty = true;
    // As after `renderAll`: the last picture shows the blocks as they were.
    repaintAll();
    if (estimatesPending)
        view.requestIdleLayout();
}

void EditorModel::followLandedEstimate(int top, int before, int after) {
    const int shift = after - before;
    if (shift == 0)
        return;
    contentSize.height += shift;
    commentsDirty = true;
    memoTargetsDirty = true;
    if (top + before <= viewRect.y) {
        viewRect.y += shift;
        view.contentMovedAbove(shift);
    } else if (top < viewRect.y + viewRect.height) {
        // Laid out inside the view: what lies below it there moved.
        repaintAll();
    }
}

void EditorModel::layOutEstimated(Block& block) {
    if (!block.isEstimated())
        return;
    const int top = getBlockTop(&block);
    const int before = block.getSize().height;
    layOutBlock(block, getMemoIndent());
    if (top < 0)
        return;
    followLandedEstimate(top, before, block.getSize().height);
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

bool EditorModel::layOutEstimatedSlice(double millis) {
    if (!estimatesPending)
        return false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(static_cast<long long>(millis * 1000.0));
    const int memoIndent = getMemoIndent();
    blockIndex.refresh(startBlock);
    // On from where the last slice stopped; a pass whose block is gone starts again.
    int top = 0;
    Block* b = nullptr;
    if (blockIndex.holdsAt(idleCursor.block, idleCursor.slot)) {
        b = const_cast<Block*>(idleCursor.block);
        top = margins.top + blockIndex.topOf(b);
    } else if (idleCursor.fromFirst) {
        idleCursor.landed = false;
        b = startBlock;
        top = margins.top;
    } else {
        // First what lies from the view down, then (from the first block) what lies above it.
        b = getBlockAt(viewRect.y, top);
    }
    bool landed = false;
    bool more = true;
    for (int visited = 0;; ++visited) {
        if (!b) {
            if (idleCursor.fromFirst && !idleCursor.landed) {
                more = false;
                break;
            }
            idleCursor.fromFirst = true;
            idleCursor.landed = false;
            b = startBlock;
            top = margins.top;
            if (!b) {
                more = false;
                break;
            }
        }
        if (visited > 0 && std::chrono::steady_clock::now() >= deadline)
            break;
        const int before = b->getSize().height;
        if (b->isEstimated()) {
            layOutBlock(*b, memoIndent);
            followLandedEstimate(top, before, b->getSize().height);
            landed = true;
            idleCursor.landed = true;
        }
        top += b->getSize().height;
        b = b->getNextBlock();
    }
    if (more) {
        blockIndex.refresh(startBlock);
        idleCursor.block = b;
        idleCursor.slot = blockIndex.slotOf(b);
    } else {
        idleCursor = IdleLayoutCursor();
    }
    if (landed) {
        const int most = std::max(0, contentSize.height - viewRect.height);
        if (viewRect.y > most) {
            viewRect.y = most;
            repaintAll();
        }
        view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
    }
    estimatesPending = more;
    return more;
}

void EditorModel::layOutView() {
    if (!estimatesPending)
        return;
    bool landed = false;
    const int memoIndent = getMemoIndent();
    // A shorter content than guessed can leave the scroll position below its end: once more
    // from the clamped position.
    for (int round = 0; round < 2; ++round) {
        int top = 0;
        for (Block* b = getBlockAt(viewRect.y, top); b && top < viewRect.y + viewRect.height;
             b = b->getNextBlock()) {
            if (b->isEstimated()) {
                const int before = b->getSize().height;
                layOutBlock(*b, memoIndent);
                followLandedEstimate(top, before, b->getSize().height);
                landed = true;
            }
            top += b->getSize().height;
        }
        const int most = std::max(0, contentSize.height - viewRect.height);
        if (viewRect.y <= most)
            break;
        viewRect.y = most;
        repaintAll();
    }
    if (landed)
        view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

void EditorModel::layOutAbove(int bottom, const Block* through) {
    if (!estimatesPending)
        return;
    const int memoIndent = getMemoIndent();
    const int reach = std::max(1, viewRect.height);
    bool landed = false;
    int top = margins.top;
    for (Block* b = startBlock; b && (through || top < bottom); b = b->getNextBlock()) {
        if (b->isEstimated()) {
            const int before = b->getSize().height;
            layOutBlock(*b, memoIndent);
            followLandedEstimate(top, before, b->getSize().height);
            landed = true;
        }
        if (b == through) {
            // The block and one window height below it.
            bottom = top + b->getSize().height + reach;
            through = nullptr;
        }
        top += b->getSize().height;
    }
    if (landed)
        view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

void EditorModel::repaintRange(const Document* document, const Range& range) {
    if (CommandRegistry::getContext(getUsedProject()) == -1) {
        repaintRangeNow(document, range);
        return;
    }
    if (repaintPending)
        return;
    const std::pair<const Document*, Range> request(document, range);
    if (std::find(pendingRepaintRanges.begin(), pendingRepaintRanges.end(), request) ==
        pendingRepaintRanges.end())
        pendingRepaintRanges.push_back(request);
}

void EditorModel::repaintRangeNow(const Document* document, const Range& range) {
    if (!document)
        return;
    const CoreSize window = view.getWindowSize();
    const int scrollPosition = getScrollPosition();
    const int from = range.getStart();
    const int to = range.getEnd();
    int top = 0;
    for (Block* b = getBlockAt(scrollPosition, top); b && top - scrollPosition < window.height;
         top += b->getSize().height, b = b->getNextBlock()) {
        // A shown block that waits for its layout is painted whole once it has one.
        if (b->isDirty()) {
            repaintAll();
            return;
        }
        if (b->getDocument().get() != document || to < b->getStart() || from > b->getEnd())
            continue;
        // The lines from the one holding the range's start through the one holding its end;
        // the first from the block's top, the last to its bottom (spaces above and below).
        const int relativeFrom = from - b->getStart();
        const int relativeTo = to - b->getStart();
        int bandTop = 0;
        int bandBottom = b->getSize().height;
        const std::map<int, CoreRect>& lines = b->getLineStarts();
        if (!isMemoDocumentBlock(b))
            for (auto line = lines.begin(); line != lines.end(); ++line) {
                if (line != lines.begin() && line->first <= relativeFrom)
                    bandTop = line->second.y;
                if (line->first > relativeTo) {
                    bandBottom = line->second.y;
                    break;
                }
            }
        if (bandBottom <= bandTop)
            continue;
        view.repaintRect({0, top - scrollPosition + bandTop, window.width, bandBottom - bandTop});
    }
}

void EditorModel::repaintAll() {
    if (localEdit.depth > 0) {
        localEdit.wholeAsked = true;
        return;
    }
    view.repaint();
}

void EditorModel::beginLocalEdit() {
    if (localEdit.depth++ > 0)
        return;
    const Document* document = nullptr;
    caretPosition(document);
    localEdit.document = document;
    localEdit.position = -1;
    localEdit.end = -1;
    localEdit.wholeAsked = false;
    localEdit.scrolled = false;
    localEdit.otherDocument = false;
    localEdit.contentHeight = contentSize.height;
    localEdit.scrollPosition = getScrollPosition();
    localEdit.wasEmpty = !document || document->getContentLength() == 0;
    localEdit.paragraphs = document ? document->getParagraphCount() : 0;
    localEdit.numbered =
        document ? document->getNonemptyParagraphByPosition(document->getContentLength()) : 0;
    localEdit.resized.clear();
    localEdit.manyResized = false;
}

void EditorModel::endLocalEdit() {
    if (localEdit.depth <= 0 || --localEdit.depth > 0)
        return;
    if (localEdit.position < 0 && !localEdit.wholeAsked) {
        if (localEdit.scrolled)
            view.repaintScrolled();
        return;
    }
    if (!repaintLocalEditBand()) {
        view.repaint();
        return;
    }
    if (localEdit.scrolled)
        view.repaintScrolled();
}

bool EditorModel::repaintLocalEditBand() {
    const LocalEdit& edit = localEdit;
    const Document* document = edit.document;
    if (edit.position < 0 || edit.otherDocument || edit.wasEmpty || !document ||
        document->getContentLength() == 0 || hasSelections() || passageHandles->isPassageSet() ||
        edit.manyResized)
        return false;
    const CoreSize window = view.getWindowSize();
    const int scrollPosition = getScrollPosition();
    const int grown = contentSize.height - edit.contentHeight;
    const bool heightKept = grown == 0;
    // Scrolled, the lines above the change move with the scroll: a height kept above the view
    // (the scroll follows it) is no less a change than one inside it.
    if (edit.scrolled && heightKept)
        return false;
    std::optional<int> y;
    int top = 0;
    for (Block* b = getBlockAt(scrollPosition, top); b && top - scrollPosition < window.height;
         top += b->getSize().height, b = b->getNextBlock()) {
        if (b->isDirty())
            return false;
        // A block above the change that the edit gave another height (the paragraph before
        // one that stops or starts being empty): everything from its top is drawn anew.
        if (!y && std::find(edit.resized.begin(), edit.resized.end(), b) != edit.resized.end() &&
            !(edit.position >= b->getStart() && edit.position <= b->getEnd() &&
              b->getDocument().get() == document))
            y = std::max(0, top - scrollPosition);
        if (b->getDocument().get() != document)
            continue;
        if (!y && edit.position >= b->getStart() && edit.position <= b->getEnd()) {
            // The line above the change too: a word shortened at a line's start may now fit
            // there.
            const int relative = edit.position - b->getStart();
            int bandTop = 0;
            const std::map<int, CoreRect>& lines = b->getLineStarts();
            if (!isMemoDocumentBlock(b)) {
                auto holder = lines.upper_bound(relative);
                if (holder != lines.begin())
                    --holder;
                if (holder != lines.begin())
                    bandTop = std::prev(holder)->second.y;
            }
            y = top - scrollPosition + bandTop;
        }
        if (y && edit.end <= b->getEnd()) {
            const int bottom = top - scrollPosition + b->getSize().height;
            if (bottom > *y)
                view.repaintRect({0, *y, window.width, bottom - *y});
            if (bottom >= window.height)
                return true;
            // The lines below keep their pixels and move by the height the edit added or took;
            // only their paragraph numbers change, with a paragraph more or less above them.
            if (!heightKept)
                view.moveRows(bottom - grown, grown);
            // The numbers count the paragraphs that hold text: an emptied or filled one
            // changes those below as much as one more or less.
            const int numbered =
                document->getNonemptyParagraphByPosition(document->getContentLength());
            if ((document->getParagraphCount() != edit.paragraphs || numbered != edit.numbered) &&
                !(editorStyle & EDITOR_STYLE_NO_PARAGRAPH_NUMBERS) && margins.left > 0)
                view.repaintRect({0, bottom, margins.left, window.height - bottom});
            return true;
        }
    }
    if (y) {
        // Everything below moved, or the change reaches beyond the window.
        if (window.height > *y)
            view.repaintRect({0, *y, window.width, window.height - *y});
        return true;
    }
    // The change lies outside the view: with the heights kept nothing shown moved.
    return heightKept;
}

void EditorModel::delayedRenderAll(bool onlyDirty, const kastr& progressText) {
    if (renderTimerRunning) {
        renderPending = true;
        renderOnlyDirty = onlyDirty;
        renderText = progressText;
        return;
    }
    renderAll(onlyDirty, progressText);
    renderTimerRunning = true;
    view.startRenderTimer();
}

void EditorModel::onRenderTimer() {
    renderTimerRunning = false;
    if (!renderPending)
        return;
    renderPending = false;
    renderAll(renderOnlyDirty, renderText);
}

// --- sizes and view ----------------------------------------------------------------------------

void EditorModel::setBlockSizes(const BlockSizes& value) {
    blockSizes = value;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        b->setMarkHeight(value.markHeight);
        b->setQuoteSpace(value.quoteSpace);
        b->setMemoDocumentSpace(value.memoDocumentSpace);
        b->setMemoBottomPadding(value.memoBottomPadding);
        b->setQuoteScale(value.scale);
        b->setStyledText(StyledText());
    }
    resetViewRect();
    renderAll(false, kastr());
}

void EditorModel::resetViewRect() {
    const CoreSize window = view.getWindowSize();
    viewRect = {margins.left, viewRect.y, window.width - margins.left - margins.right,
                window.height};
    layOutView();
    commentsDirty = true;
    memoTargetsDirty = true;
    repaintAll();
}

void EditorModel::onSize() {
    resetViewRect();
    const CoreSize window = view.getWindowSize();
    if (window.width != lastWindowSize.width)
        renderAll(false, kastr());
    lastWindowSize = window;
    repaintAll();
    recalcCurSize();
}

void EditorModel::recalcCurSize() {
    const int old = contentSize.height;
    contentSize = {textWidth(), margins.top + margins.bottom};
    for (Block* b = startBlock; b; b = b->getNextBlock())
        contentSize.height += b->getSize().height;
    if (contentSize.height != old)
        view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

// --- scrolling ---------------------------------------------------------------------------------

void EditorModel::scrollTo(int target, int flags) {
    scrollTo(target, flags, false);
}

void EditorModel::scrollTo(int target, int flags, bool laidOut) {
    const int height = viewRect.height;
    const int top = viewRect.y;
    if ((flags & 8) && target >= top && target < top + height)
        return;
    int position = target;
    if (flags & 2)
        position = target - height / 2;
    else if (flags & 4)
        position = target - height + 1;
    // A place among estimated heights: what lies above it and in the window is laid out first,
    // so that the position shows what a whole layout shows there.
    if (!laidOut)
        layOutAbove(position + height, nullptr);
    position = std::clamp(position, 0, std::max(0, contentSize.height - height));
    if (position == viewRect.y)
        return;
    viewRect.y = position;
    layOutView();
    commentsDirty = true;
    memoTargetsDirty = true;
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
    if (localEdit.depth > 0)
        localEdit.scrolled = true;
    else
        view.repaintScrolled();
}

void EditorModel::scrollToBarPosition(int target) {
    if (!estimatesPending) {
        scrollTo(target, 1);
        return;
    }
    // No walk from the first block: the bar's place is a share of the content as it stands,
    // and a drag of the picker asks for many places in a row.
    if (target >= contentSize.height - viewRect.height) {
        scrollToEndAmongEstimates();
        return;
    }
    placeViewAmongEstimates(target);
}

void EditorModel::scrollToEndAmongEstimates() {
    layOutEnd();
    placeViewAmongEstimates(contentSize.height - viewRect.height);
}

void EditorModel::placeViewAmongEstimates(int target) {
    const int position = std::clamp(target, 0, std::max(0, contentSize.height - viewRect.height));
    if (position != viewRect.y) {
        viewRect.y = position;
        layOutView();
        commentsDirty = true;
        memoTargetsDirty = true;
        if (localEdit.depth > 0)
            localEdit.scrolled = true;
        else
            view.repaintScrolled();
    }
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

void EditorModel::layOutEnd() {
    const int memoIndent = getMemoIndent();
    const int reach = std::max(1, viewRect.height);
    int top = 0;
    // What lies below a block: the bottom margin and the blocks after it.
    int below = margins.bottom;
    for (Block* b = getBlockAt(contentSize.height, top); b && below < reach;
         b = b->getPrevBlock()) {
        const int before = b->getSize().height;
        if (b->isEstimated()) {
            layOutBlock(*b, memoIndent);
            followLandedEstimate(contentSize.height - below - before, before, b->getSize().height);
        }
        below += b->getSize().height;
    }
}

bool EditorModel::layOutNearView(const Block* target) {
    const int targetTop = getBlockTop(target);
    if (targetTop < 0)
        return false;
    const int reach = std::max(1, viewRect.height);
    const int targetBottom = targetTop + target->getSize().height;
    if (targetBottom < viewRect.y - NEAR_VIEW_WINDOWS * reach ||
        targetTop > viewRect.y + viewRect.height + NEAR_VIEW_WINDOWS * reach)
        return false;
    // From one window height above the upper of the two down to one below the lower, so that
    // a scroll that shows the target anywhere in the window meets no estimate.
    const int memoIndent = getMemoIndent();
    bool landed = false;
    bool passed = false;
    int bottom = 0;
    int top = 0;
    for (Block* b = getBlockAt(std::max(0, std::min(targetTop, viewRect.y) - reach), top); b;
         b = b->getNextBlock()) {
        if (passed && top >= bottom && top >= viewRect.y + viewRect.height + reach)
            break;
        if (b->isEstimated()) {
            const int before = b->getSize().height;
            layOutBlock(*b, memoIndent);
            followLandedEstimate(top, before, b->getSize().height);
            landed = true;
        }
        if (b == target) {
            passed = true;
            bottom = top + b->getSize().height + reach;
        }
        top += b->getSize().height;
    }
    if (landed)
        view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
    return true;
}

Block* EditorModel::getBlockAt(int y, int& top) const {
    blockIndex.refresh(startBlock);
    Block* block = blockIndex.blockAt(y - margins.top, top);
    top += margins.top;
    return block;
}

int EditorModel::getBlockTop(const Block* block) const {
    blockIndex.refresh(startBlock);
    const int top = blockIndex.topOf(block);
    return top < 0 ? -1 : margins.top + top;
}

ScrollPos EditorModel::getScrollPos() const {
    ScrollPos anchor;
    int top = 0;
    Block* block = getBlockAt(viewRect.y, top);
    if (!block || block->hasNoDocument())
        return anchor;
    // The view's left edge lies left of every line's first character, so the anchor is the
    // start of the line at the view's top: taken from the line map of the last layout, which
    // needs no measuring; a block never laid out is hit-tested.
    const int y = std::max(0, viewRect.y - top);
    CoreRect rect = NULL_RECT;
    int relative = 0;
    const auto& starts = block->getLineStarts();
    if (!block->isDirty() && !starts.empty()) {
        for (const auto& [pos, caret] : starts) {
            if (caret.y > y && rect != NULL_RECT)
                break;
            relative = pos;
            rect = caret;
        }
    } else {
        relative = block->getCaret(CorePoint{0, y}, rect);
    }
    anchor.document = documentOf(block);
    anchor.pos = block->getStart() + relative;
    anchor.offset = viewRect.y - (top + (rect == NULL_RECT ? 0 : rect.y));
    anchor.block = block;
    return anchor;
}

ScrollPos EditorModel::getScrollPos(bool keepMemoAnchor) const {
    ScrollPos anchor = getScrollPos();
    if (!anchor.document)
        return anchor;
    const int viewTop = viewRect.y;
    Block* next = anchor.block->getNextBlock();
    const int nextTop = next ? getBlockTop(next) : -1;
    auto toOwnerEnd = [&](const Block* memoBlock) {
        if (auto owner = owningPassage(memoBlock)) {
            anchor.document = owner->getDocument().get();
            anchor.pos = owner->getEnd();
            anchor.offset = 0;
            anchor.block = nullptr;
        }
    };
    if (next && nextTop >= viewTop && nextTop - viewTop < getLineSpace()) {
        if (!isMemoDocumentBlock(next)) {
            anchor.document = documentOf(next);
            anchor.pos = next->getStart();
            anchor.offset = viewTop - nextTop;
            anchor.block = next;
        } else if (!keepMemoAnchor) {
            toOwnerEnd(next);
        }
    } else if (isMemoDocumentBlock(anchor.block) && !keepMemoAnchor) {
        toOwnerEnd(anchor.block);
    }
    return anchor;
}

void EditorModel::scrollToCaret() {
    Block* holder = Block::getBlockWithCaret(startBlock);
    if (!holder)
        return;
    const bool near = estimatesPending && layOutNearView(holder);
    if (!near)
        layOutAbove(0, holder);
    const CoreRect caret = holder->getCaretRect();
    if (caret == NULL_RECT)
        return;
    const int top = getBlockTop(holder) + caret.y;
    if (top < viewRect.y)
        scrollTo(top, 9, near);
    else if (top + caret.height > viewRect.y + viewRect.height)
        scrollTo(top + caret.height + margins.bottom - 1, 12, near);
}

void EditorModel::scrollToCaret(const ScrollPos& anchor, int flags) {
    scrollToCaret(anchor.pos, anchor.document, anchor.offset, flags);
}

void EditorModel::scrollToCaret(int pos, const Document* document, int offset, int flags) {
    if (!document)
        return;
    scrollForwardToCaret(Block::findFirstBlockForDoc(startBlock, document), pos, document, offset,
                         flags);
}

void EditorModel::scrollForwardToCaret(Block* start, int pos, const Document* document, int offset,
                                       int flags) {
    if (!start || !document)
        return;
    int top = margins.top;
    bool candidate = false;
    Block* target = nullptr;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        candidate = candidate || b == start;
        if (candidate && documentOf(b) == document && b->getStart() <= pos && pos <= b->getEnd()) {
            target = b;
            break;
        }
        top += b->getSize().height;
    }
    if (!target)
        return;
    bool near = false;
    if (estimatesPending) {
        // A place near the view is found from the view's text, which stays where it is while
        // the rest lands; a far one from everything down to it and a window below it, so that
        // it lies where a whole layout has it.
        near = layOutNearView(target);
        if (!near)
            layOutAbove(0, target);
        top = getBlockTop(target);
    }
    const CoreRect caret = target->getCaretRectOn(pos);
    const int caretTop = top + (caret == NULL_RECT ? 0 : caret.y);
    const int caretBottom = caretTop + (caret == NULL_RECT ? 0 : caret.height);
    const int viewBottom = viewRect.y + viewRect.height;
    if (flags & 0x10) {
        if (viewRect.y > top + target->getSize().height)
            return;
        if (top < viewRect.y)
            scrollTo(top + offset, 1, near);
        else if (caretBottom > viewBottom)
            scrollTo(caretBottom + margins.bottom - 1, 4, near);
        return;
    }
    if (caretBottom > viewBottom)
        flags &= ~8;
    int aim = caretTop;
    if (flags & 2)
        aim = caretTop + (caretBottom - caretTop) / 2;
    else if (flags & 4)
        aim = caretBottom + margins.bottom - 1;
    scrollTo(offset + aim, flags, near);
}

void EditorModel::setCaretPositionAndScroll(int pos, const Document* document, int flags) {
    Block* holder = document ? Block::getBlockOnPos(pos, document, startBlock) : nullptr;
    if (!holder)
        return;
    holder->setCaret(pos, true);
    if (flags)
        scrollForwardToCaret(startBlock, pos, document, 0, flags);
}

// --- zoom and fonts ----------------------------------------------------------------------------

double EditorModel::getEffectiveGlobalZoomFactor() const {
    return usesGlobalZoom() ? globalZoomFactor : 1.0;
}

void EditorModel::applyCombinedZoom() {
    const double global = getEffectiveGlobalZoomFactor();
    const double combined = std::clamp(global + localZoom, MIN_ZOOM, MAX_ZOOM);
    localZoom = combined - global;
    if (combined != zoom) {
        zoom = combined;
        renderAll(false, kastr());
    }
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

void EditorModel::setZoom(double z) {
    // NaN passes every clamp and would reach the font size.
    if (!std::isfinite(z))
        return;
    localZoom = std::clamp(z, MIN_ZOOM, MAX_ZOOM) - getEffectiveGlobalZoomFactor();
    applyCombinedZoom();
}

void EditorModel::doZoom(double delta) {
    if (!std::isfinite(delta))
        return;
    setZoom(zoom + delta);
}

void EditorModel::setGlobalZoomFactor(double factor, bool resetLocal) {
    if (!std::isfinite(factor))
        return;
    globalZoomFactor = factor <= 0 ? 1.0 : factor;
    if (resetLocal)
        localZoom = DEFAULT_LOCAL_ZOOM;
    applyCombinedZoom();
}

void EditorModel::setFont(int pointSize, bool monospaced) {
    fontPointSize = pointSize;
    monoEnabled = monospaced;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        b->setMonospaced(monospaced);
        b->setStyledText(StyledText());
    }
    renderAll(false, kastr());
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

void EditorModel::setFixedWidth(int chars) {
    fixedWidth = chars;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        b->setMaxCharsPerLine(chars > 0 && b->getDocType() == 2 ? chars - 5 : chars);
        b->setStyledText(StyledText());
    }
    renderAll(false, kastr());
    view.updateScrollBar(viewRect.y, contentSize.height, getScrollLineHeight());
}

int EditorModel::getScrollLineHeight() const {
    return static_cast<int>(fontPointSize * zoom);
}

// --- underlines --------------------------------------------------------------------------------

void EditorModel::setShowUnderlines(bool show) {
    if (state.showUnderlines == show)
        return;
    state.showUnderlines = show;
    for (Block* b = startBlock; b; b = b->getNextBlock())
        b->setMaxUnderlinings(getMaxUnderlines());
    renderAll(false, kastr());
}

void EditorModel::setMaxUnderlines(int lanes) {
    maxUnderlines = lanes;
    if (!state.showUnderlines)
        return;
    for (Block* b = startBlock; b; b = b->getNextBlock())
        b->setMaxUnderlinings(lanes);
    renderAll(false, kastr());
}

// --- media and play range ----------------------------------------------------------------------

void EditorModel::setPlayRange(const DocRange& range) {
    state.playRange = range;
    view.notifyEditorAction(EditorAction::PLAY_RANGE);
}

void EditorModel::resetPlayRange() {
    if (state.playRange.getRange() == Range::NULL_RANGE)
        return;
    state.playRange = DocRange(DocumentRegistry::getNullDocument(), Range::NULL_RANGE);
    view.notifyEditorAction(EditorAction::PLAY_RANGE);
}

void EditorModel::setLastPlayerMediaProvider(const std::shared_ptr<MediaProvider>& provider) {
    state.lastPlayerMediaProvider = provider;
    if (!provider)
        state.mediaTime = 0;
}
