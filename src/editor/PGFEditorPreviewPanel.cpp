/*
 * Shows the texts of a filter on a canvas, one painted block per paragraph, and lets the user
 * place a caret and type. populateFromFilter collects the documents and buildScene cuts them into
 * blocks, which sit in groups inside the canvas's sizer. An edit runs a document command, then
 * patches the block it touched, shifts the ranges behind it and lays out again; where patching
 * fails, the whole scene is rebuilt. blockList follows the order of the scene, and its ranges have
 * to match the documents' content, since hits, caret and edits are worked out from them.
 */
#include "editor/PGFEditorPreviewPanel.h"

#include "analysis/FilterData.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "editor/BlockGroupPanel.h"
#include "editor/PaintedBlock.h"
#include "gui/Fonts.h"
#include "gui/Styles.h"
#include "pgf/EditorFontContext.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedChar.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedWrapSizer.h"
#include "prefs/FeatureController.h"
#include "utils/Markers.h"
#include "utils/StreamFormatGuard.h"

#include <wx/event.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <ostream>

namespace {

using Clock = std::chrono::steady_clock;

double toMs(std::int64_t ns) {
    return static_cast<double>(ns) / 1000000.0;
}

/// Adds the nanoseconds since its creation to the counter when it goes, if measuring.
class StepTimer {
public:
    // An inactive timer never reads the clock. The counter is held by reference and added to, not
    // set, so several runs of getCaretRect during one typed character give their sum.
    StepTimer(bool active, std::int64_t& counter)
        : active(active), counter(counter), start(active ? Clock::now() : Clock::time_point()) {}
    ~StepTimer() {
        if (active)
            counter += elapsedNs(start);
    }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    bool active;
    std::int64_t& counter;
    Clock::time_point start;
};

// addText cuts blocks at these signs and deleteBeforeCaret joins blocks when one goes, so both
// need the same test or blocks and paragraphs drift apart.
bool isParagraphEnd(kachar c) {
    return c == PAR_CHAR || c == NEW_LIGN_CHAR;
}

} // namespace

bool isEditorCompareLoggingEnabled() {
    return FeatureController::getInstance()->isFeatureEnabled(FeatureId::DIAGNOSTIC_LOGGING);
}

PGFEditorPreviewPanel::PGFEditorPreviewPanel(wxWindow* parent, wxWindowID id)
    : KaCanvasPanel(parent, id), fontContext(EditorFontContextCache::get(FontName::EDITOR, 1.0)),
      caretArea(std::make_unique<PaintedArea>(BaseSize<wxSize>(wxSize(2, 1)), *wxBLACK)),
      blinkTimer(this) {
    initStyles();
    // The panel owns the caret area through caretArea and puts it into the overlay sizer again at
    // each showing, so clearing that sizer must not dispose of it. The sizer itself is deleted in
    // the destructor.
    caretArea->setDisposable(false);
    auto* overlaySizer = PaintedAbsoluteSizer::create(1);
    overlaySizer->setDisposable(false);
    getCanvas()->getOverlayPanel()->setSizer(overlaySizer);
    getCanvas()->setVirtualToClientWidth(true);
    getCanvas()->setAcceptFocus(true);
    getHScrollBar()->Hide();
    getCanvas()->Bind(wxEVT_LEFT_DOWN, &PGFEditorPreviewPanel::onLeftDown, this);
    getCanvas()->Bind(wxEVT_CHAR_HOOK, &PGFEditorPreviewPanel::onCharHook, this);
    getCanvas()->Bind(wxEVT_CHAR, &PGFEditorPreviewPanel::onChar, this);
    Bind(wxEVT_TIMER, &PGFEditorPreviewPanel::onCaretBlink, this, blinkTimer.GetId());
    previewConnections += getCanvas()->connectKaCanvasAction(
        KaCanvasAction::CANVAS_LAYOUTED, &PGFEditorPreviewPanel::onCanvasLayoutChanged, this);
    previewConnections += getCanvas()->connectKaCanvasAction(
        KaCanvasAction::CANVAS_RELAYOUTED, &PGFEditorPreviewPanel::onCanvasLayoutChanged, this);
}

PGFEditorPreviewPanel::~PGFEditorPreviewPanel() {
    // Timer, signals and handlers go first, so none of them calls into the panel while the scene
    // and the overlay are taken down.
    blinkTimer.Stop();
    previewConnections.clear();
    getCanvas()->Unbind(wxEVT_LEFT_DOWN, &PGFEditorPreviewPanel::onLeftDown, this);
    getCanvas()->Unbind(wxEVT_CHAR_HOOK, &PGFEditorPreviewPanel::onCharHook, this);
    getCanvas()->Unbind(wxEVT_CHAR, &PGFEditorPreviewPanel::onChar, this);
    Unbind(wxEVT_TIMER, &PGFEditorPreviewPanel::onCaretBlink, this, blinkTimer.GetId());
    clearCaretOverlay();
    clearPreview();
    PaintedSizer* overlaySizer = getCanvas()->getOverlayPanel()->getSizer();
    getCanvas()->getOverlayPanel()->setSizer(nullptr);
    delete overlaySizer;
}

void PGFEditorPreviewPanel::initStyles() {
    for (std::size_t slot = 0; slot < styleSet.styles.size(); ++slot) {
        // The canvas keeps them and rescales them with the screen density.
        styleSet.styles[slot] = getCanvas()->addStyles(std::make_unique<Styles>());
    }
}

// ---- Filling ---------------------------------------------------------------------------------

void PGFEditorPreviewPanel::populateFromFilter(const FilterData& filter) {
    const bool measuring = isEditorCompareLoggingEnabled();
    const Clock::time_point start = Clock::now();
    clearPreview();
    blockCount = 0;
    charCount = 0;
    shownDocuments.clear();
    // Only texts the registry still knows are shown. The shared pointers keep them alive
    // meanwhile, which lets caretDocument be a plain pointer.
    for (const std::shared_ptr<Text>& text : filter.getAllTexts())
        if (text && DocumentRegistry::getDocument(text.get()))
            shownDocuments.push_back(text);
    buildScene();
    getCanvas()->refresh();
    if (measuring)
        writeBuildLine(std::cerr, elapsedNs(start), shownDocuments.size(), blockCount, charCount);
}

void PGFEditorPreviewPanel::buildScene() {
    blockCount = 0;
    charCount = 0;
    currentGroup = nullptr;
    currentGroupCount = 0;
    // The count is capped at INT_MAX / 4 before it is multiplied, so the product fits an int: 3
    // documents give 12, none gives 1.
    const int expected = std::max<int>(
        1, static_cast<int>(std::min<std::size_t>(shownDocuments.size(), INT_MAX / 4)) * 4);
    getCanvas()->setSizer(PaintedBoxSizer::create(expected, wxVERTICAL));
    for (const std::shared_ptr<Document>& document : shownDocuments)
        addText(document);
    textsShown = !shownDocuments.empty();
    layout();
    autoShowHideScrollBars();
}

// Used when a block cannot be patched: everything is painted anew from the content. The documents
// are swapped out first because clearPreview empties shownDocuments. If the caret's document is no
// longer shown, resolveDocument gives null, setCaret returns at once and no caret is left.
void PGFEditorPreviewPanel::rebuildFromCurrentDocuments(Document* document, int position) {
    std::vector<std::shared_ptr<Document>> kept;
    kept.swap(shownDocuments);
    getCanvas()->invalidateEventState();
    clearPreview();
    // A text deleted meanwhile is shown no more, and no edit reaches it.
    for (std::shared_ptr<Document>& shown : kept)
        if (DocumentRegistry::getDocument(shown.get()))
            shownDocuments.push_back(std::move(shown));
    buildScene();
    setCaret(resolveDocument(document).get(), position, false);
}

void PGFEditorPreviewPanel::clearPreview() {
    blinkTimer.Stop();
    clearCaretOverlay();
    caretDocument = nullptr;
    caretPosition = -1;
    caretColumn = -1;
    // The list holds plain pointers to blocks of the canvas's scene, so it is emptied before the
    // scene is cleared.
    blockList.clear();
    currentGroup = nullptr;
    currentGroupCount = 0;
    getCanvas()->clear();
    scroll(wxPoint(0, 0));
    shownDocuments.clear();
    textsShown = false;
}

// Each block keeps its closing sign, so the blocks cover the text without gaps: "ab", a sign and
// "cd" give the ranges 0 to 3 and 3 to 5, ends excluded. Only a non-empty rest becomes a block, so
// an empty text gets none and its caret has no rectangle.
void PGFEditorPreviewPanel::addText(const std::shared_ptr<Document>& document) {
    const kastr& content = document->getContent();
    const int length = static_cast<int>(content.size());
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (!isParagraphEnd(content[static_cast<std::size_t>(i)]))
            continue;
        addBlock(document, start, i + 1 - start);
        start = i + 1;
    }
    if (start < length)
        addBlock(document, start, length - start);
}

void PGFEditorPreviewPanel::addBlock(const std::shared_ptr<Document>& document, int start,
                                     int length) {
    if (!currentGroup || currentGroupCount >= BLOCKS_PER_GROUP) {
        currentGroup = createBlockGroup();
        currentGroupCount = 0;
    }
    auto* block = new PaintedBlock(document, Range(start, length), fontContext, styleSet);
    block->populate();
    // A block is entered in the group's sizer, as the group's child and in blockList; splitBlockAt
    // and mergeBlockAfter have to keep all three in step.
    currentGroup->getSizer()->addPanel(block);
    currentGroup->addChild(block);
    blockList.push_back(block);
    ++currentGroupCount;
    ++blockCount;
    charCount += length;
}

BlockGroupPanel* PGFEditorPreviewPanel::createBlockGroup() {
    auto* group = new BlockGroupPanel(BLOCKS_PER_GROUP);
    getCanvas()->getSizer()->addPanel(group);
    getCanvas()->getPaintedPanel()->addChild(group);
    return group;
}

// Turns the caret's plain pointer into the shared one a command needs. A document that is not
// shown gives null, which isEditable rejects.
std::shared_ptr<Document> PGFEditorPreviewPanel::resolveDocument(const Document* document) const {
    for (const std::shared_ptr<Document>& shown : shownDocuments)
        if (shown.get() == document)
            return shown;
    return nullptr;
}

int PGFEditorPreviewPanel::getDocumentLength(const Document* document) {
    return document ? static_cast<int>(document->getContent().size()) : 0;
}

// ---- Lookups ---------------------------------------------------------------------------------

PaintedBlock* PGFEditorPreviewPanel::findBlockAt(const Document* document, int position) const {
    // A position on a border belongs to the block starting there; a block ending there counts only
    // if none does. With blocks 0 to 3 and 3 to 5, positions 3 and 5 both give the second. The
    // last candidate wins, so an empty block at the end of a text is chosen over its predecessor.
    PaintedBlock* endingThere = nullptr;
    for (PaintedBlock* block : blockList) {
        if (block->getDocument().get() != document)
            continue;
        const Range& range = block->getRange();
        if (range.getStart() <= position && position < range.getEnd())
            return block;
        if (range.getEnd() == position)
            endingThere = block;
    }
    return endingThere;
}

// Adds the block's place in its group to the group's place in the canvas. A block without a valid
// layout has no place, and callers skip it.
std::optional<wxPoint>
PGFEditorPreviewPanel::getBlockPositionInCanvas(const PaintedBlock* block) const {
    PaintedSizer* scene = getCanvas()->getSizer();
    if (!scene || !block)
        return std::nullopt;
    for (const PaintedSizerItem& groupItem : *scene) {
        auto* group = dynamic_cast<PaintedPanel*>(groupItem.getElement());
        if (!group || !group->getSizer() || !groupItem.getLayoutResult().isValid())
            continue;
        for (const PaintedSizerItem& blockItem : *group->getSizer()) {
            if (blockItem.getElement() != block)
                continue;
            if (!blockItem.getLayoutResult().isValid())
                return std::nullopt;
            return blockItem.getLayoutResult().getPosition() +
                   groupItem.getLayoutResult().getPosition();
        }
    }
    return std::nullopt;
}

std::optional<PGFEditorPreviewPanel::CharHit>
PGFEditorPreviewPanel::findCharAt(const wxPoint& canvasPoint) {
    for (PaintedBlock* block : blockList) {
        const std::optional<wxPoint> origin = getBlockPositionInCanvas(block);
        if (!origin)
            continue;
        const wxPoint local = canvasPoint - *origin;
        for (std::size_t i = 0; i < block->getCharCount(); ++i) {
            // Item i of the text sizer stands for document position start + i. Its rectangle is
            // relative to the block, so the point is moved into the block for the test and the
            // found rectangle back into the canvas.
            const std::optional<wxRect> rect = block->getTextSizer()->getItemRect(i);
            if (!rect || !rect->Contains(local))
                continue;
            const int position = block->getRange().getStart() + static_cast<int>(i);
            return CharHit{block->getDocument().get(), position,
                           wxRect(rect->GetTopLeft() + *origin, rect->GetSize()),
                           block->findCharAtDocPos(position)};
        }
    }
    return std::nullopt;
}

std::optional<PGFEditorPreviewPanel::CharHit>
PGFEditorPreviewPanel::findNearestChar(const wxPoint& canvasPoint) {
    // Distance is the horizontal plus the vertical way to a character's middle: from (10, 10) to
    // (7, 14) it is 3 + 4 = 7. Of equally near characters the first stays.
    std::optional<CharHit> best;
    long bestDistance = LONG_MAX;
    for (PaintedBlock* block : blockList) {
        const std::optional<wxPoint> origin = getBlockPositionInCanvas(block);
        if (!origin)
            continue;
        for (std::size_t i = 0; i < block->getCharCount(); ++i) {
            const std::optional<wxRect> rect = block->getTextSizer()->getItemRect(i);
            if (!rect)
                continue;
            const wxRect inCanvas(rect->GetTopLeft() + *origin, rect->GetSize());
            const long distance =
                std::labs(static_cast<long>(canvasPoint.x - (inCanvas.x + inCanvas.width / 2))) +
                std::labs(static_cast<long>(canvasPoint.y - (inCanvas.y + inCanvas.height / 2)));
            if (distance < bestDistance) {
                bestDistance = distance;
                const int position = block->getRange().getStart() + static_cast<int>(i);
                best = CharHit{block->getDocument().get(), position, inCanvas,
                               block->findCharAtDocPos(position)};
            }
        }
    }
    return best;
}

// ---- Caret -----------------------------------------------------------------------------------

std::optional<wxRect> PGFEditorPreviewPanel::getCaretRect() {
    // Without a caret, a block or a valid layout there is no rectangle, and the caret is not
    // drawn.
    StepTimer timer(typingPerfActive, perf.caretRect);
    if (!caretDocument || caretPosition < 0)
        return std::nullopt;
    PaintedBlock* block = findBlockAt(caretDocument, caretPosition);
    if (!block)
        return std::nullopt;
    const std::optional<wxRect> rect = block->getCaretRect(caretPosition);
    const std::optional<wxPoint> origin = getBlockPositionInCanvas(block);
    if (!rect || !origin)
        return std::nullopt;
    return wxRect(rect->x + origin->x, rect->y + origin->y, 2, rect->height);
}

void PGFEditorPreviewPanel::showCaretOverlay() {
    StepTimer timer(typingPerfActive, perf.overlay);
    PaintedSizer* overlay = getCanvas()->getOverlayPanel()->getSizer();
    // Cleared in both blink phases: while caretShown is false, this alone makes the caret vanish,
    // and otherwise it keeps the caret area from being added twice.
    overlay->clear();
    if (caretShown) {
        if (const std::optional<wxRect> rect = getCaretRect()) {
            caretArea->getStyles()->setScaledSize(
                BaseSize<wxSize>(wxSize(2, std::max(1, rect->height))));
            static_cast<PaintedAbsoluteSizer*>(overlay)->addPainted(
                caretArea.get(), BaseSize<wxPoint>(rect->GetTopLeft()));
        }
    }
    getCanvas()->updateOverlay();
}

void PGFEditorPreviewPanel::clearCaretOverlay() {
    if (PaintedSizer* overlay = getCanvas()->getOverlayPanel()->getSizer())
        overlay->clear();
    getCanvas()->updateOverlay();
}

void PGFEditorPreviewPanel::restartCaretBlink() {
    // Starting a running timer restarts it, so after each move the caret stays visible for a whole
    // interval.
    blinkTimer.Start(CARET_BLINK_MS);
}

// The position is clamped, so callers may overshoot: moving left from 0 stays at 0. Vertical moves
// pass keepColumn; otherwise the column is taken from the new place, or becomes -1 when that has
// no rectangle.
void PGFEditorPreviewPanel::setCaret(Document* document, int position, bool keepColumn) {
    if (!document)
        return;
    StepTimer timer(typingPerfActive, perf.setCaret);
    caretDocument = document;
    caretPosition = std::clamp(position, 0, getDocumentLength(document));
    if (!keepColumn) {
        const std::optional<wxRect> rect = getCaretRect();
        caretColumn = rect ? rect->x : -1;
    }
    caretShown = true;
    restartCaretBlink();
    showCaretOverlay();
}

void PGFEditorPreviewPanel::moveCaretHorizontal(int delta) {
    if (caretDocument) {
        setCaret(caretDocument, caretPosition + delta, false);
        return;
    }
    // Without a caret the first arrow key only places it at the start of the first block, whatever
    // the direction.
    if (!blockList.empty())
        setCaret(blockList.front()->getDocument().get(), blockList.front()->getRange().getStart(),
                 false);
}

void PGFEditorPreviewPanel::moveCaretVertical(int direction) {
    if (!caretDocument) {
        moveCaretHorizontal(0);
        return;
    }
    // The column survives a run of vertical moves: from x 120 across a short line ending at 80,
    // the caret returns to about 120 on the next long line.
    if (caretColumn == -1)
        if (const std::optional<wxRect> rect = getCaretRect())
            caretColumn = rect->x;
    if (const std::optional<CharHit> hit = findVerticalChar(direction))
        setCaret(hit->document, hit->position, true);
}

std::optional<PGFEditorPreviewPanel::CharHit>
PGFEditorPreviewPanel::findVerticalChar(int direction) {
    const std::optional<wxRect> caret = getCaretRect();
    if (!caret)
        return std::nullopt;
    const int column = caretColumn == -1 ? caret->x : caretColumn;
    const int lineHeight = std::max(1, caret->height);
    const int top = caret->y;
    const wxRect visible = getCanvas()->getVisibleArea();
    // The band reaches 3 line heights from the caret and widens only while nothing is found, so
    // larger gaps between lines can be bridged. With the caret at y 100 and 20 high, the first
    // band upwards covers 40 to 99.
    for (int k : {3, 8, 16, 32}) {
        const wxRect band(visible.x, direction < 0 ? top - lineHeight * k : top + caret->height,
                          std::max(1, visible.width), lineHeight * k);
        std::optional<CharHit> best;
        int bestGap = INT_MAX;
        int bestDistance = INT_MAX;
        for (PaintedBlock* block : blockList) {
            if (block->getDocument().get() != caretDocument)
                continue;
            const std::optional<wxPoint> origin = getBlockPositionInCanvas(block);
            if (!origin)
                continue;
            for (std::size_t i = 0; i < block->getCharCount(); ++i) {
                const std::optional<wxRect> local = block->getTextSizer()->getItemRect(i);
                if (!local)
                    continue;
                const wxRect rect(local->GetTopLeft() + *origin, local->GetSize());
                if (!rect.Intersects(band))
                    continue;
                // GetBottom is the last row inside the rectangle.
                const int gap = direction < 0 ? top - (rect.GetBottom() + 1) + 1
                                              : rect.y - (top + caret->height - 1);
                // An adjoining line has gap 1, one overlapping by a pixel 0, and the caret's own
                // line comes out negative and is dropped. With the caret at y 100 and 20 high, a
                // line from 80 to 99 gives 100 - 100 + 1 = 1, one starting at 120 gives 120 - 119
                // = 1, and an equally high own line gives -19.
                if (gap < 0)
                    continue;
                const int distance = std::abs(rect.x - column);
                // The smallest gap decides first and the distance to the column only between equal
                // gaps; otherwise a farther line with a better column could win.
                if (gap < bestGap || (gap == bestGap && distance < bestDistance)) {
                    bestGap = gap;
                    bestDistance = distance;
                    const int position = block->getRange().getStart() + static_cast<int>(i);
                    best =
                        CharHit{caretDocument, position, rect, block->findCharAtDocPos(position)};
                }
            }
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

// ---- Editing ---------------------------------------------------------------------------------

bool PGFEditorPreviewPanel::isEditable(const std::shared_ptr<Document>& document) const {
    // Checked at each edit, because a document can leave the registry while the panel still holds
    // its shared pointer.
    return document && DocumentRegistry::getDocument(document.get()) &&
           document->allowsUserTextEditing();
}

void PGFEditorPreviewPanel::insertTextAtCaret(const std::wstring& text) {
    const bool measuring = isEditorCompareLoggingEnabled() && text.size() == 1;
    const Clock::time_point start = Clock::now();
    if (measuring) {
        // This switches on the timers in the methods called from here, such as setCaret, so each
        // way out has to run finish, which switches them off again.
        typingPerfActive = true;
        resetTypingPerf();
    }
    const auto finish = [&] {
        if (measuring) {
            perf.total = elapsedNs(start);
            logTypingPerf();
            typingPerfActive = false;
        }
    };
    const std::shared_ptr<Document> document = resolveDocument(caretDocument);
    if (!isEditable(document) || caretPosition < 0 || text.empty()) {
        finish();
        return;
    }
    // A lone sign splits the block. Signs within a longer text need no case of their own, as such
    // a text leads to the rebuild, which cuts the paragraphs anew.
    if (text == std::wstring(1, static_cast<wchar_t>(PAR_CHAR)) || text == L"\n") {
        insertParagraphAtCaret();
        finish();
        return;
    }
    kastr units;
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        // A code point above 0xFFFF becomes a UTF-16 surrogate pair: 0x1F600 minus 0x10000 is
        // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (code > 0xFFFF) {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    const int position = caretPosition;
    // Looked up before the command, while the block ranges still match the content.
    PaintedBlock* block = findBlockAt(document.get(), position);
    if (measuring && block)
        perf.blockChars = static_cast<int>(block->getCharCount());
    {
        // A counter gets its time only when its timer goes, so the braces end the timer before
        // finish writes the line.
        StepTimer timer(measuring, perf.command);
        Command::execute(DocumentCommand::createInsertTextCommand(document, position, units, {}));
    }
    const int after = position + static_cast<int>(units.size());
    bool synced = false;
    // Only a single unit is patched into the block; a longer text, and so also a surrogate pair,
    // goes to the rebuild.
    if (block && units.size() == 1) {
        StepTimer timer(measuring, perf.sync);
        synced = block->syncInsertedCharAt(position);
    }
    if (synced) {
        shiftFollowingBlocks(block, 1);
        finishLocalDocumentMutation(block, document.get(), after);
    } else {
        StepTimer timer(measuring, perf.fallback);
        perf.fallbackUsed = true;
        rebuildFromCurrentDocuments(document.get(), after);
    }
    fallbackUsed = !synced;
    finish();
}

void PGFEditorPreviewPanel::insertParagraphAtCaret() {
    const std::shared_ptr<Document> document = resolveDocument(caretDocument);
    if (!isEditable(document) || caretPosition < 0)
        return;
    const int position = caretPosition;
    PaintedBlock* block = findBlockAt(document.get(), position);
    // The command runs before the split, because splitBlockAt counts on the new sign already
    // standing at this position.
    Command::execute(DocumentCommand::createInsertLineBreakCommand(document, position));
    if (block && splitBlockAt(block, position)) {
        // The new block already covers the sign's room; the blocks behind it moved by one.
        PaintedBlock* added = blockList[static_cast<std::size_t>(
            std::find(blockList.begin(), blockList.end(), block) - blockList.begin() + 1)];
        shiftFollowingBlocks(added, 1);
        finishLocalDocumentMutation(block, document.get(), position + 1);
    } else {
        rebuildFromCurrentDocuments(document.get(), position + 1);
    }
}

void PGFEditorPreviewPanel::deleteBeforeCaret() {
    const std::shared_ptr<Document> document = resolveDocument(caretDocument);
    if (!isEditable(document) || caretPosition <= 0)
        return;
    const int position = caretPosition - 1;
    if (position >= getDocumentLength(document.get()))
        return;
    // Read before the command, as the character is gone afterwards. It decides between joining two
    // blocks and taking one character out of a block.
    const kachar removed = document->getContent()[static_cast<std::size_t>(position)];
    PaintedBlock* block = findBlockAt(document.get(), position);
    Command::execute(DocumentCommand::createDeleteContentCommand(document, Range(position, 1)));
    bool synced = false;
    if (block) {
        if (isParagraphEnd(removed))
            synced = mergeBlockAfter(block);
        else
            synced = block->syncDeletedCharAt(position);
    }
    if (synced) {
        shiftFollowingBlocks(block, -1);
        finishLocalDocumentMutation(block, document.get(), position);
    } else {
        rebuildFromCurrentDocuments(document.get(), position);
    }
}

// Expects the sign in the document already, but the block's range still from before. A block from
// 10 to 20 split at 14 becomes 10 with length 5, ending in the sign, and 15 with length 6:
// together 11, one more than before. On false nothing has changed and the caller rebuilds.
bool PGFEditorPreviewPanel::splitBlockAt(PaintedBlock* block, int position) {
    PaintedSizer* groupSizer = block->getContainingSizer();
    const Range range = block->getRange();
    if (!groupSizer || !groupSizer->getOwnerPanel() || position < range.getStart() ||
        position > range.getEnd())
        return false;
    auto* group = groupSizer->getOwnerPanel();
    getCanvas()->invalidateEventState();
    block->setRange(Range(range.getStart(), position - range.getStart() + 1));
    block->populate();
    auto* next =
        new PaintedBlock(block->getDocument(), Range(position + 1, range.getEnd() - position),
                         fontContext, styleSet);
    next->populate();
    std::size_t index = 0;
    while (index < groupSizer->size() && groupSizer->getSizerItems()[index].getElement() != block)
        ++index;
    // The new block joins the same group even if that then exceeds BLOCKS_PER_GROUP; the next
    // rebuild distributes the blocks again.
    groupSizer->insertPanel(index + 1, next);
    group->addChild(next);
    const auto at = std::find(blockList.begin(), blockList.end(), block);
    blockList.insert(at == blockList.end() ? blockList.end() : at + 1, next);
    ++blockCount;
    return true;
}

bool PGFEditorPreviewPanel::mergeBlockAfter(PaintedBlock* block) {
    const auto at = std::find(blockList.begin(), blockList.end(), block);
    // Joining needs a following block of the same document. When the deleted sign closes the
    // text's last block there is none, and the caller rebuilds.
    if (at == blockList.end() || at + 1 == blockList.end() ||
        (*(at + 1))->getDocument() != block->getDocument() || !block->getContainingSizer())
        return false;
    PaintedBlock* next = *(at + 1);
    getCanvas()->invalidateEventState();
    const int nextLength = next->getRange().getLength();
    // The following block can lie in another group, so it is taken out of its own sizer and panel,
    // not those of the first block.
    PaintedSizer* nextSizer = next->getContainingSizer();
    if (!nextSizer)
        return false;
    if (PaintedPanel* nextGroup = nextSizer->getOwnerPanel())
        nextGroup->removeChild(next);
    // The sizer hands the block to its pending disposals; the canvas deletes it later.
    nextSizer->remove(next);
    blockList.erase(at + 1);
    --blockCount;
    const Range range = block->getRange();
    // The joined range loses the sign and gains the next block: lengths 3 and 2 give 3 - 1 + 2 =
    // 4. An empty block has no sign to lose.
    block->setRange(range.getLength() == 0
                        ? Range(range.getStart(), nextLength)
                        : Range(range.getStart(), range.getLength() - 1 + nextLength));
    block->populate();
    return true;
}

// Runs after blockList has been changed, so a merged block is already gone. Blocks of other
// documents stay as they are, since their positions count within their own text.
void PGFEditorPreviewPanel::shiftFollowingBlocks(const PaintedBlock* block, int delta) {
    auto at = std::find(blockList.begin(), blockList.end(), block);
    if (at == blockList.end())
        return;
    for (++at; at != blockList.end(); ++at)
        if ((*at)->getDocument() == block->getDocument())
            (*at)->moveRange(delta);
}

// The order matters: layout comes first, then the scroll bars follow the new size, and the caret
// is last because its rectangle is read from the new layout.
void PGFEditorPreviewPanel::finishLocalDocumentMutation(PaintedBlock* block, Document* document,
                                                        int position) {
    block->markDirty();
    {
        StepTimer timer(typingPerfActive, perf.relayout);
        getCanvas()->reLayout(LayoutMode::DirtyOnly);
    }
    {
        StepTimer timer(typingPerfActive, perf.scrollbars);
        autoShowHideScrollBars();
    }
    setCaret(document, position, false);
}

// ---- Events ----------------------------------------------------------------------------------

void PGFEditorPreviewPanel::onLeftDown(wxMouseEvent& event) {
    // A handled click is not skipped, so the default handling that would set the focus does not
    // run, and the keys bound on the canvas need it.
    getCanvas()->SetFocus();
    const wxPoint point = getCanvas()->clientToVirtualPos(event.GetPosition());
    std::optional<CharHit> hit = findCharAt(point);
    if (!hit)
        hit = findNearestChar(point);
    if (!hit) {
        event.Skip();
        return;
    }
    // A click right of the middle puts the caret behind the character. At x 10 and 8 wide the
    // middle is 14: a click at 14 stays before it, one at 15 goes behind.
    const bool rightHalf = point.x > hit->rect.x + hit->rect.width / 2;
    setCaret(hit->document, hit->position + (rightHalf ? 1 : 0), false);
}

// Char hook events come before the normal key events, and a key handled here without Skip produces
// none, so Backspace and Enter do not reach onChar. Home and End go to the ends of the whole text,
// not of the line.
void PGFEditorPreviewPanel::onCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_BACK:
        deleteBeforeCaret();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        insertParagraphAtCaret();
        return;
    case WXK_END:
        if (!caretDocument)
            break;
        setCaret(caretDocument, getDocumentLength(caretDocument), false);
        return;
    case WXK_HOME:
        if (!caretDocument)
            break;
        setCaret(caretDocument, 0, false);
        return;
    case WXK_LEFT:
        moveCaretHorizontal(-1);
        return;
    case WXK_RIGHT:
        moveCaretHorizontal(1);
        return;
    case WXK_UP:
        moveCaretVertical(-1);
        return;
    case WXK_DOWN:
        moveCaretVertical(1);
        return;
    default:
        break;
    }
    event.Skip();
}

void PGFEditorPreviewPanel::onChar(wxKeyEvent& event) {
    const int code = event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey() : event.GetKeyCode();
    // Control and Alt combinations and codes below 32, such as Tab with 9, are passed on instead
    // of being typed.
    if (event.ControlDown() || event.AltDown() || code < 32) {
        event.Skip();
        return;
    }
    insertTextAtCaret(std::wstring(1, static_cast<wchar_t>(code)));
}

void PGFEditorPreviewPanel::onCaretBlink(wxTimerEvent&) {
    caretShown = !caretShown;
    showCaretOverlay();
}

SlotResult PGFEditorPreviewPanel::onCanvasLayoutChanged(KaCanvasActionSlotData) {
    // The characters may have moved, so the caret's rectangle is worked out again; blink phase and
    // remembered column stay as they are.
    if (caretDocument && caretPosition >= 0)
        showCaretOverlay();
    return SlotResult::NEXT_SLOT;
}

// ---- Measuring -------------------------------------------------------------------------------

void PGFEditorPreviewPanel::resetTypingPerf() {
    perf = TypingPerf();
}

void PGFEditorPreviewPanel::logTypingPerf() {
    if (isEditorCompareLoggingEnabled())
        writeTypingPerf(std::cerr, perf);
}

// The times overlap and do not add up to the total: setCaret contains overlay, both contain
// caretRect, and fallback contains the rebuild with its setCaret.
void PGFEditorPreviewPanel::writeTypingPerf(std::ostream& out, const TypingPerf& perf) {
    const StreamFormatGuard guard(out);
    out << std::dec << std::fixed << std::setprecision(3) << "[PGF TypingPerf]"
        << " total=" << toMs(perf.total) << "ms"
        << " command=" << toMs(perf.command) << "ms"
        << " sync=" << toMs(perf.sync) << "ms"
        << " relayout=" << toMs(perf.relayout) << "ms"
        << " scrollbars=" << toMs(perf.scrollbars) << "ms"
        << " setCaret=" << toMs(perf.setCaret) << "ms"
        << " caretRect=" << toMs(perf.caretRect) << "ms"
        << " overlay=" << toMs(perf.overlay) << "ms"
        << " fallback=" << toMs(perf.fallback) << "ms"
        << " blockChars=" << perf.blockChars << " fallbackUsed=" << (perf.fallbackUsed ? 1 : 0)
        << '\n';
}

void PGFEditorPreviewPanel::writeBuildLine(std::ostream& out, std::int64_t ns, std::size_t texts,
                                           int blocks, int chars) {
    // Fixed notation and precision stay set on a stream, and the caller passes the shared
    // std::cerr, hence the guard.
    const StreamFormatGuard guard(out);
    out << std::dec << std::fixed << std::setprecision(3)
        << "[EditorCompare] mode=pgf build=" << toMs(ns) << "ms texts=" << texts
        << " blocks=" << blocks << " chars=" << chars << '\n';
}
