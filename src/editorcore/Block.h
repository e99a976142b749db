#pragma once

#include "data/Passage.h"
#include "editorcore/BlockLayouter.h"
#include "editorcore/Geometry.h"
#include "editorcore/StyledText.h"
#include "utils/Range.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class BlockIndex;
class BlockPainter;
class Document;
class EditorTextMeasurer;
class QuotePolicy;
class Timestamp;
class TokenRenderer;

/// One laid-out piece of one document in the editor's doubly linked block list: a passage (a
/// document and a range) with its layout, caret and group state. The list has no container:
/// its owner keeps the first block, and the list-wide operations are static members given a
/// block of the list. Blocks are owned by their list (made with new, deleted by the list
/// operations or `deleteAllBlock`); they are never registered passages, so moving one leaves
/// the passage registry's order alone.
///
/// Invariants kept by the editing operations: the blocks of one document follow each other in
/// range order; the block separators (U+2029 and line feed) lie between blocks; two touching
/// blocks of one document are merged unless another block stands between them.
///
/// The caret is kept as its distance from the block's end, so text typed before it in its
/// block leaves it behind the typed text. GUI thread.
class Block : public Passage {
public:
    enum QuoteLinkMode { PLAIN_QUOTE = 0, LINKED_QUOTE = 1 };

    /// measurer stands for the device context and font the block is measured with (not
    /// owned); monospaced and maxCharsPerLine > 0 select fixed width.
    Block(const std::shared_ptr<Document>& document, int start, int length, int maxUnderlinings,
          EditorTextMeasurer* measurer, bool monospaced, int maxCharsPerLine, int markHeight,
          int quoteSpace, int memoDocumentSpace);
    /// Copies every field, the list links and the group leader included.
    Block(const Block& other);
    /// Unlists the block from the position index that lists it.
    ~Block() override;

    std::shared_ptr<Passage> clone() const override;
    using Passage::mergeable;
    /// Not null, the same document and the ranges overlap or touch.
    bool mergeable(const Block* other) const;

    // --- fields --------------------------------------------------------------------------------
    int getStyle() const { return style; }
    void setStyle(int value) { style = value; }
    QuotePolicy* getQuotePolicy() const { return quotePolicy; }
    void setQuotePolicy(QuotePolicy* policy) { quotePolicy = policy; }
    void refreshQuote() { quoteRefresh = true; }
    bool isQuoteRefresh() const { return quoteRefresh; }
    QuoteLinkMode getQuoteLinkMode() const { return quoteLinkMode; }
    void setQuoteLinkMode(QuoteLinkMode mode) { quoteLinkMode = mode; }
    Block* getGroupLeader() const { return groupLeader; }
    /// Every block of a list keeps the count of the others that it leads, so that a deleted
    /// block hands its followers on without a walk to the end of the list.
    void setGroupLeader(Block* leader);
    /// The blocks of its list (other than itself) that have this block as their leader.
    int getFollowerCount() const { return followers.value; }
    bool isDirty() const { return dirty; }
    void setDirty() { dirty = true; }
    /// Cleared by a full render.
    void clearDirty() { dirty = false; }
    /// The block holds a height guessed from its length instead of a layout: it has no lines
    /// yet, yet it needs none to be counted in the content's height. Unlike a dirty block it
    /// does not hold up a paint; whatever asks for its lines (a query, a paint, a line map)
    /// has it laid out through the layouter first. Cleared by a full render.
    bool isEstimated() const { return estimated; }
    /// Gives the block the estimated height (at the width and zoom) and the layouter to call when
    /// its lines are needed; clears dirty.
    void setEstimated(int width, int height, double zoom, BlockLayouter* layouter);
    /// Forgets the estimate without calling the layouter (its owner lays the block out).
    void clearEstimated() { estimated = false; }
    int getMaxUnderlines() const { return maxUnderlinings; }
    void setMaxUnderlinings(int value) { maxUnderlinings = value; }
    void setQuoteSpace(int value) { quoteSpace = value; }
    void setMemoDocumentSpace(int value) { memoDocumentSpace = value; }
    void setMemoBottomPadding(int value) { memoBottomPadding = value; }
    /// The screen scale factor the quote policy's margins are scaled with.
    void setQuoteScale(double value) { quoteScale = value; }
    void setMaxCharsPerLine(int value) { maxCharsPerLine = value; }
    void setIndentChars(int value) { indentChars = value; }
    int getMarkHeight() const { return markHeight; }
    void setMarkHeight(int value) { markHeight = value; }
    EditorTextMeasurer* getMeasurer() const { return measurer; }
    void setMeasurer(EditorTextMeasurer* value) { measurer = value; }
    /// Makes the token images a paint draws (not owned; null: tokens are drawn as text). Only
    /// paints make images; layouts and queries never do.
    TokenRenderer* getTokenRenderer() const { return tokenRenderer; }
    void setTokenRenderer(TokenRenderer* value) { tokenRenderer = value; }
    bool isMonospaced() const { return monospaced; }
    void setMonospaced(bool value) { monospaced = value; }
    bool isPlaying() const { return playing; }
    void setPlaying(bool value) { playing = value; }
    bool hasNoDocument() const { return noDocument; }
    CoreSize getSize() const { return size; }
    CorePoint getPosition() const { return position; }
    CoreRect getLastRenderPos() const {
        ensureLaidOut();
        return lastRenderPos;
    }
    CoreRect getQouteRect() const {
        ensureLaidOut();
        return quoteRect;
    }
    CoreRect getPlayButtonRect() const {
        ensureLaidOut();
        return playButtonRect;
    }
    CoreRect getFollowUpRect() const {
        ensureLaidOut();
        return followUpRect;
    }
    int getQuoteHeightOutsideSurface() const {
        ensureLaidOut();
        return quoteHeightOutsideSurface;
    }
    int getSpaceBelowSurface() const {
        ensureLaidOut();
        return spaceBelowSurface;
    }
    Block* getNextBlock() const { return nextBlock; }
    void setNextBlock(Block* block) {
        nextBlock = block;
        touchIndex();
    }
    Block* getPrevBlock() const { return prevBlock; }
    void setPrevBlock(Block* block) {
        prevBlock = block;
        touchIndex();
    }
    StyledText getCurrentStyledText() const { return styledText; }
    const StyledText& getStyledText() const { return styledText; }
    /// Replaces the styled text and marks the block dirty.
    void setStyledText(StyledText text);
    /// Drops the token images the block keeps between paints (the next paint makes them anew).
    void clearCache() { styledText.clearCache(); }
    /// Gives the block's tokens the images a paint of the styled text draws, without laying out
    /// or drawing (the text replaces the block's own, as a paint's does): kept for the paint
    /// that shows the block. Nothing for a dirty or estimated block or without a renderer.
    void prepareTokenImages(const StyledText& text);
    /// The block's tokens come from a paint or `prepareTokenImages`, with their images (until
    /// `clearCache` or a layout).
    bool hasPaintedText() const { return styledText.isPainted(); }
    /// The memory of the token images the block keeps.
    std::size_t getImageBytes() const { return styledText.getImageBytes(); }
    /// The block may keep token images (false only when it keeps none): what `clearCache`
    /// frees.
    bool holdsImages() const { return styledText.holdsImages(); }
    /// Re-measures the timestamp tokens of the styled text against the document's timestamps;
    /// whether one of them changed.
    bool refreshTimestamp();
    /// In fixed width: the cells that the block's paragraph line already holds in front of the
    /// block's first character, counted as the styled text lays its lines out (shown
    /// characters of markers, whole words unless a word is wider than a line). Nothing
    /// otherwise.
    void updateIndent();
    int getIndentChars() const { return indentChars; }
    int getRestWidth() const { return restWidth; }
    int getMaxCharsPerLine() const { return maxCharsPerLine; }

    // --- layout and rendering ------------------------------------------------------------------
    /// The block's styled text for a zoom with the document's style bits painted on; in fixed
    /// width the zoom is replaced by the one filling the width (a negative width: the block's
    /// own) and the pixels left over become `getRestWidth`. Empty without document.
    StyledText createStyledText(double zoom, int width);
    /// The zoom at which the cells of the font fill the width, searched in steps of 0.1 from
    /// 1.0: growing, the last zoom that still fits; shrinking, the first that fits; always in
    /// 0.5..2.4. rest receives the width minus the cells' width at the zoom returned.
    static double getZoomForWidth(int width, int& rest, EditorTextMeasurer& measurer,
                                  const TextFont& font, int cells);
    /// The same with the block's measurer, base font and `maxCharsPerLine`; 1.0 without
    /// measurer.
    double getZoomForWidth(int width, int& rest);
    /// Lays out, draws and queries the block (see the modes below). text replaces the block's
    /// styled text, keeping its measurements, except in the queries, which walk the text given.
    /// pos: where the block's top-left corner is drawn; mouse: the mouse relative to it
    /// (`NO_POINT` for none). Modes:
    /// - full render (rectOut and posOut null, clip `NULL_RECT`): records lines, size,
    ///   position and rectangles, clears dirty; draws unless silent or without painter;
    /// - paint (clip given): draws the lines meeting the clip, records no layout;
    /// - caret rectangle query (*posOut >= 0, *rectOut `NULL_RECT`): *rectOut becomes the caret
    ///   rectangle of the relative position;
    /// - position query (rectOut->x >= 0 and rectOut->y >= 0): returns the relative position
    ///   at the point, *rectOut its caret rectangle;
    /// - timestamp query (only timestampOut): a full render that copies the timestamp under
    ///   the mouse.
    /// A width below 1 returns 0 at once. Returns the characters passed.
    int render(StyledText text, int width, BlockPainter* painter, bool silent, CorePoint pos,
               CorePoint mouse, CoreRect clip, CoreRect* rectOut, int* posOut,
               Timestamp* timestampOut);
    /// The layout pass: a silent full render at no position.
    int render(StyledText text, int width);
    /// A paint through the painter at the position, limited to the clip (`NULL_RECT`: all).
    int draw(StyledText text, int width, BlockPainter& painter, CorePoint pos, CorePoint mouse,
             CoreRect clip);
    /// The room below every text line for the underline lanes.
    int getLineSpace() const;
    int getSpaceBeforeMemoSurface() const;
    int getLastLineTop() const {
        ensureLaidOut();
        return lastLineTop;
    }
    /// Line starts and ends of the last full render: relative position → caret rectangle.
    const std::map<int, CoreRect>& getLineStarts() const {
        ensureLaidOut();
        return lineStarts;
    }
    const std::map<int, CoreRect>& getLineEnds() const {
        ensureLaidOut();
        return lineEnds;
    }

    // --- hit-testing (relative to the block's top-left corner) ---------------------------------
    /// The relative position at a point and its caret rectangle; 0 for a point above the block
    /// or below its height (the rectangle then unchanged).
    int getCaret(CorePoint p, CoreRect& rect);
    /// Places the caret at the position `getCaret` finds.
    void setCaret(CorePoint p);
    /// The caret rectangle of a document position.
    CoreRect getCaretRectOn(int pos);
    /// `NULL_RECT` without caret.
    CoreRect getCaretRect();
    /// The token under a point, its relative position and its rectangle; null and `NULL_RECT`
    /// when no token lies there.
    std::shared_ptr<StyledToken> getTokenOnPos(const CorePoint& p, int& pos, CoreRect& rect);
    /// The stored media time of the timestamp token under the point (not the shown time, which
    /// a text's offset moves and cuts at zero); unset when none. Lays the block out anew (at no
    /// position).
    Timestamp getTimestampOn(CorePoint p);
    /// The query render over a copy of the styled text at the block's width.
    int renderForPosition(CoreRect* rect, int* pos);
    int renderForTimestamp(CorePoint mouse, Timestamp* timestamp);
    /// The height of the line holding a relative position.
    int getLineHeightOn(int pos) const;
    /// The greatest line start below the relative position; 0 when none.
    int getPrevLineStart(int pos) const;
    /// The smallest line end above the relative position; the block's length when none.
    int getNextLineEnd(int pos) const;
    /// The relative position minus the greatest line start at or below it.
    int getRelativePosToLineStart(int pos) const;
    bool isQuoteOn(CorePoint p) const;
    bool isFollowUpOn(CorePoint p) const;
    bool isPlayButtonOn(CorePoint p) const;
    /// Whether a paint with the pointer at the point (relative to the block) draws something
    /// there in its hover look: a timestamp or speaker token, a linked quote line, a play
    /// button or a follow-up link. True as well while the block's layout is not known (not
    /// laid out since a change, or its text cut otherwise than its line maps).
    bool reactsToPointerAt(CorePoint p) const;

    // --- range helpers -------------------------------------------------------------------------
    /// The range setters of a block stamp no time and tell no registry (blocks are never
    /// registered), so following an edit costs nothing per moved block but the move.
    void setRange(const Range& range) { setRangeUnregistered(range); }
    void setStart(int start) { setRangeUnregistered(Range(start, getLength())); }
    void setLength(int length) { setRangeUnregistered(Range(getStart(), length)); }
    /// Length below 1.
    bool isEmpty() const { return getLength() < 1; }
    /// Moves the start back by n, keeping the end.
    void prepend(int n);
    /// Grows (or, negative, shrinks) the length.
    void append(int n);
    /// Shifts the range and updates the indentation.
    void move(int n);

    // --- navigation (null when nothing is found) -----------------------------------------------
    int getDocType() const;
    Block* getNextBlock(int docType) const;
    Block* getPrevBlock(int docType) const;
    Block* getNextBlockForSameDoc() const;
    Block* getPrevBlockForSameDoc() const;
    static Block* getLastBlock(Block* block);
    static Block* findFirstBlockForDoc(Block* block, const Document* document);
    /// Forward from the block, the last block of the document seen; with stop, the walk ends at
    /// the first block of another document after a block of the document.
    static Block* findLastBlockForDoc(Block* block, const Document* document, bool stop);
    /// Backward from the block, the earliest block of the document seen (stop as above).
    static Block* findPreviousLastBlockForDoc(Block* block, const Document* document, bool stop);
    /// Among the blocks of the document from its first block on, the first with start <= pos
    /// <= end (the earlier of two touching blocks).
    static Block* getBlockOnPos(int pos, const Document* document, Block* block);
    /// From the block on, the block of the passage's document whose intersection with the
    /// passage ends furthest (end receives that end); null when none meets it.
    static Block* findLastBlockOfPassage(Block* block, const Passage* passage, int& end);
    static Block* findInsertBlockForSameDoc(Block* first, Block* block);
    /// Writes one line per block to standard output (a debugging aid).
    static void printBlocks(Block* block);
    /// Deletes the block and every block after it.
    static void deleteAllBlock(Block* block);
    /// The position, relative to the range's start, of the first block separator in the range
    /// (paragraph start or line feed); -1 when there is none.
    static int getFirstBlockSeparatorIn(const Document* document, const Range& range);

    // --- caret ---------------------------------------------------------------------------------
    bool hasCaret() const { return caretOffsetFromEnd >= 0; }
    void resetCaret() { caretOffsetFromEnd = -1; }
    int getCaretOffsetFromEnd() const { return caretOffsetFromEnd; }
    /// end - offset: meaningful only with the caret.
    int getCaretPos() const { return getEnd() - caretOffsetFromEnd; }
    int getRelativeCaretPos() const { return hasCaret() ? getCaretPos() - getStart() : -1; }
    /// Places the caret at the document position, in this block or, for a position outside it,
    /// in the neighbouring block of the same document (exact: at the position when the
    /// neighbour holds it; else at the neighbour's nearer edge). Every other block loses the
    /// caret. A block without document keeps the caret at its start.
    void setCaret(int pos, bool exact);
    /// The block holding the caret, walking from the given block; null when none.
    static Block* getBlockWithCaret(Block* block);

    // --- paragraphs ----------------------------------------------------------------------------
    int getParNum() const;
    int getRealParNum() const;
    Block* getParaBegin();
    bool isEmptyPara() const;
    bool hasCaretInPara();
    Block* getNextParaForNavigation(bool byType, int docType, Block* fallback,
                                    const std::shared_ptr<Document>& document);
    Block* getPrevParaForNavigation(bool byType, int docType,
                                    const std::shared_ptr<Document>& document);

    // --- groups --------------------------------------------------------------------------------
    /// This block leads its group: it and the following blocks that shared its former leader.
    void setAsGroupLeader();
    static Block* getLastVisibleBlockOfGroup(const Block* block);
    bool isGroupEnder() const;
    bool isLastDocBlockOfGroup() const;
    bool isGroupPlaying() const;

    /// One (document, range) per stretch of one document shown from the block to the list's
    /// end; stretches divided only by block separators are joined, empty ones left out.
    static std::vector<std::pair<std::shared_ptr<Document>, Range>> getPassagesFrom(Block* block);

    // --- editing -------------------------------------------------------------------------------
    /// The block after which the new block belongs; null: in front of the list. `last`, when
    /// given, is the list's last block (it saves the walk to the end).
    static Block* getInsertionBlock(Block* first, Block* block, Block* last = nullptr);
    /// Whether the block's place depends on its own document's blocks only (no memo, or a memo
    /// without owner): it then follows the last block of its document that starts at or before
    /// it, so the walk may start at its document's last block instead of the list's.
    static bool placedByOwnDocumentOnly(const Block* block);
    /// Links the block after this one (in front with inFront), joins groups and marks dirty.
    void insert(Block* block, bool inFront);
    /// Adds the block to the list, merging it into a neighbour when possible (block then names
    /// the survivor). Returns the list's first block. `last`: as for `getInsertionBlock`.
    static Block* addBlock(Block* first, Block*& block, Block* last = nullptr);
    static void insertBlockOn(int pos, Block* block, const Document* document, Block* first);
    /// Splits at the document position: this block ends there, a new block takes the rest.
    /// Nothing for a position outside the block or at its end.
    void splitOn(int pos);
    /// Splits this block at each paragraph sign in it; returns the last block of the split.
    Block* autoSplitBlock();
    Block* autoSplitOneBlock();
    bool isEndingWithSeparator() const;
    bool isMemoStartAfterComment() const;
    /// Merges a mergeable block into this one and deletes it.
    bool merge(Block* other);
    static bool mergeIfMergeable(Block* block, Block*& other);
    /// Unlinks and deletes the block, merges its former neighbours when they touch; returns the
    /// block now standing in its place.
    static Block* deleteBlock(Block* block);
    /// Returns the list's new first block.
    static Block* deleteBlocksForDocument(Block* first, const Document* document, Block* leader);
    /// Follows the removal of the range from the block's document; block is the first block of
    /// the document touching or overlapping it, head the list's first block (updated).
    static void narrowBlock(Block* block, const Range& removed, Block*& head);
    /// Follows the insertion of the range into the block's document; block is the first block
    /// of the document touching or overlapping it. Returns the last block the insertion's
    /// block was split into (where the insertion's end usually lies); null when no block took
    /// the text.
    static Block* extendBlock(Block* block, const Range& inserted);
    /// Shifts the block and the following blocks of its document.
    static void moveBlocks(Block* block, int n);

private:
    /// An estimated block is laid out through its layouter before its lines are read. The
    /// lines are a cache of the block's text: filling it changes nothing a reader could tell
    /// apart but the cost, so readers that only look (const) may fill it too.
    void ensureLaidOut() const;
    friend class BlockIndex;
    /// The links changed: the index listing the block is stale.
    void touchIndex() {
        if (indexLink.index)
            unlistIndex();
    }
    void unlistIndex();
    /// The size changed: the index listing the block takes the new height.
    void setSizeListed(CoreSize value);
    Block* makeSibling(int start, int length) const;
    struct RenderPass;
    /// render's walk over the text given, or for a query without one over the block's own.
    int renderText(StyledText* text, int width, BlockPainter* painter, bool silent, CorePoint pos,
                   CorePoint mouse, CoreRect clip, CoreRect* rectOut, int* posOut,
                   Timestamp* timestampOut);
    /// Where a query over the block's own text starts: the line it asks about, with its
    /// position (count) and top; the text's start when the line maps cannot tell.
    StyledText::Iterator queryStart(StyledText& walk, const CoreRect* rectOut, const int* posOut,
                                    bool caretQuery, int& count, int& top) const;
    void layoutQuoteAndFollowUp(RenderPass& pass);
    void layoutFollowUp(RenderPass& pass);

    bool monospaced;
    bool playing = false;
    QuotePolicy* quotePolicy = nullptr;
    EditorTextMeasurer* measurer;
    TokenRenderer* tokenRenderer = nullptr;
    Block* groupLeader;
    /// Copies (clones of the passage) start with no followers and their leader does not count
    /// them: only blocks of a list are counted.
    struct Count {
        int value = 0;
        Count() = default;
        Count(const Count&) noexcept {}
        Count& operator=(const Count&) noexcept { return *this; }
    };
    struct Counted {
        bool value = true;
        Counted() = default;
        Counted(const Counted&) noexcept : value(false) {}
        Counted& operator=(const Counted&) noexcept { return *this; }
    };
    Count followers;
    Counted leaderCounted;
    /// The position index listing the block and its slot there; a copy is listed nowhere.
    struct IndexLink {
        BlockIndex* index = nullptr;
        int slot = -1;
        IndexLink() = default;
        IndexLink(const IndexLink&) noexcept {}
        IndexLink& operator=(const IndexLink&) noexcept { return *this; }
    };
    IndexLink indexLink;
    int maxUnderlinings;
    int markHeight;
    int quoteSpace;
    int memoDocumentSpace;
    int memoBottomPadding = 0;
    double quoteScale = 1.0;
    int maxCharsPerLine;
    int restWidth = 0;
    int indentChars = 0;
    CoreSize size;
    CorePoint position;
    CoreRect lastRenderPos;
    CoreRect quoteRect = NULL_RECT;
    CoreRect playButtonRect = NULL_RECT;
    CoreRect followUpRect = NULL_RECT;
    int quoteHeightOutsideSurface = 0;
    int spaceBelowSurface = 0;
    bool dirty = true;
    bool estimated = false;
    double estimatedZoom = 1.0;
    /// A copy lays itself out: the layouter keeps the content height of its own list only.
    struct Layouter {
        BlockLayouter* value = nullptr;
        Layouter() = default;
        Layouter(const Layouter&) noexcept {}
        Layouter& operator=(const Layouter&) noexcept { return *this; }
    };
    Layouter layouter;
    bool quoteRefresh = true;
    QuoteLinkMode quoteLinkMode = LINKED_QUOTE;
    int lastLineTop = 0;
    int style = 0;
    bool noDocument;
    bool pendingDelete = false;
    StyledText styledText;
    int caretOffsetFromEnd = -1;
    Block* nextBlock = nullptr;
    Block* prevBlock = nullptr;
    std::map<int, CoreRect> lineEnds;
    std::map<int, CoreRect> lineStarts;
};

/// The document the block shows, without a share in owning it: for telling which blocks show
/// the same document.
inline const Document* documentOf(const Block* block) {
    return block->getDocument().get();
}

/// The last block of the run of following blocks of the same document with the paragraph
/// number; the block itself when the next one has another; null for null.
Block* findLastBlockOfParagraph(Block* block, int parNum);
/// Not null, with a document of type 2 (a memo or an AI impulse).
bool isMemoDocumentBlock(const Block* block);

/// A border of a block or of a passage, sorted with `RangeBorder`'s order to match passages
/// with the blocks they lie in.
class BlockOrPassageBorder : public RangeBorder {
public:
    BlockOrPassageBorder(int index, bool left, Block* block)
        : RangeBorder(index, left), block(block) {}
    BlockOrPassageBorder(int index, bool left, std::shared_ptr<Passage> passage)
        : RangeBorder(index, left), passage(std::move(passage)) {}
    Block* getBlock() const { return block; }
    const std::shared_ptr<Passage>& getPassage() const { return passage; }

private:
    Block* block = nullptr;
    std::shared_ptr<Passage> passage;
};
