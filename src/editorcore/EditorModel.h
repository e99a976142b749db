#pragma once

#include "commands/CommandEvent.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocRange.h"
#include "data/DocumentRegistryObserver.h"
#include "data/PassageRegistryObserver.h"
#include "data/ProjectRegistryObserver.h"
#include "data/SelectionUtils.h"
#include "editorcore/BlockIndex.h"
#include "editorcore/BlockLayouter.h"
#include "editorcore/EditorInputPolicy.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/Geometry.h"
#include "editorcore/VisibleComments.h"
#include "prefs/GlobalSwitch.h"
#include "utils/CoreColour.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Block;
class Code;
class Comment;
class DataItem;
class KaClipboard;
class Memo;
class Command;
class CommandStack;
class Document;
class EditorView;
class MediaProvider;
class Passage;
class PassageHandles;
class Person;
class PassageEvent;
struct PersonActionData;
class Project;
class QuotePolicy;
class Selection;
class Text;
class TextReplacementMap;

/// The transcript editor's display-free state and algorithms. The `Editor` window owns one and
/// forwards its operations to it; the model reaches the window only through its `EditorView`.
///
/// It owns the two block chains (the shown one and the buffer chain filled in the background
/// and swapped in by `flushBuffer`), the editor's records (`EditorState`), style flags, zoom,
/// view rectangle, content size and render bookkeeping, and the media and play-range records.
/// It follows the document registry's and the command registry's notifications for its used
/// project (the custom project when one is set, else the active one) and never edits its blocks
/// from its own actions: every edit runs as commands, whose notices mark only the affected
/// blocks dirty; a dirty-only render asked for while a command context is open runs once when
/// that context ends.
///
/// Coordinates: content coordinates count from the top of the content (the top margin
/// included); the scroll position is the content pixel shown at the window's top.
/// GUI thread only.
class EditorModel : public DocumentRegistryObserver,
                    public CommandObserver,
                    public PassageRegistryObserver,
                    public CodeRegistryObserver,
                    public ProjectRegistryObserver,
                    private BlockLayouter {
public:
    /// The margins around the text, in pixels.
    struct Margins {
        int top = 10;
        int bottom = 10;
        int left = 40;
        int right = 20;
    };
    /// The scaled sizes handed to each block.
    struct BlockSizes {
        int markHeight = 3;
        int quoteSpace = 16;
        int memoDocumentSpace = 25;
        /// Also how far a memo surface reaches above its block.
        int memoBottomPadding = 9;
        /// The screen scale factor of the quote lines' margins.
        double scale = 1.0;
        /// How far a memo surface reaches beyond the text on the left and the right.
        int memoHorizontalPadding = 14;
    };

    /// The view must outlive the model. The model registers with the registries of the active
    /// project at once.
    explicit EditorModel(EditorView& view);
    ~EditorModel() override;
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // --- records and flags ---------------------------------------------------------------------
    EditorState& getState() { return state; }
    const EditorState& getState() const { return state; }
    /// Stores the flags and applies the combined zoom again; existing blocks keep their style.
    void setEditorStyle(int style);
    int getEditorStyle() const { return editorStyle; }
    /// Whether the editor follows the global zoom preference (not with `EDITOR_STYLE_OWN_ZOOM`).
    bool usesGlobalZoom() const { return (editorStyle & EDITOR_STYLE_OWN_ZOOM) == 0; }
    /// Whether any block waits for its re-render; an empty editor is not dirty.
    bool isDirty() const;
    bool isEnabled() const { return enabled; }
    Block* getStartBlock() const { return startBlock; }
    Block* getBufferStartBlock() const { return bufferStartBlock; }

    // --- quotes (EditorQuotes.cpp) -------------------------------------------------------------
    /// The policy every editor starts with: AI impulses offer the memo follow-up but show no
    /// quotes of their own, then the default quotes.
    static std::shared_ptr<QuotePolicy> createDefaultQuotePolicy();
    /// AI impulses show their quotes (and the memo follow-up when asked), then the default
    /// quotes. The text view's editor uses it with follow-ups.
    static std::shared_ptr<QuotePolicy> createTextViewQuotePolicy(bool followUps);
    /// Takes the policy over (the previous one is released once no block holds it) and gives
    /// it to every shown block, marked dirty for the next render; buffered blocks get it when
    /// they are shown, new blocks when they are made. Null keeps the current policy (logged):
    /// painting, clicks and document changes ask the policy without testing it.
    void setQuotePolicy(std::shared_ptr<QuotePolicy> policy);
    /// Never null.
    const std::shared_ptr<QuotePolicy>& getQuotePolicy() const { return quotePolicy; }
    /// Marks the listed blocks (nulls skipped) dirty and, when the list is not empty, lays
    /// the dirty blocks out again.
    void applyQuoteInvalidation(const std::vector<Block*>& blocks);
    /// The block whose follow-up link lies under the window point, or null.
    Block* getFollowUpBlockOn(CorePoint window) const;
    /// The window point lies on a quote line the policy calls clickable, or on a play button:
    /// a press there is reported at the release at once.
    bool isImmediateQuoteClickTarget(CorePoint window) const;
    /// The release of a click at the window point: on a clickable quote line the policy's
    /// `onQuoteClick` runs with the current search string and mode. False elsewhere.
    bool clickQuoteAt(CorePoint window);
    /// Before a block is painted: its quote is drawn as a link when the policy calls it
    /// clickable.
    void updateQuoteLinkMode(Block& block) const;

    // --- typing (EditorTyping.cpp) -------------------------------------------------------------
    /// Text accepted by the character handler and not yet committed.
    const kastr& getTypingBuffer() const { return typingBuffer; }
    /// Appends to the typing buffer; the caller has asked `constrainUserBufferInsertion`.
    /// The first character into an empty buffer starts the view's write-buffer timer.
    void appendToBuffer(const kastr& text);
    /// Commits the typing buffer at the caret: the insertion (before the
    /// separator that precedes a speaker marker), a paragraph break before a marker the text
    /// now touches and the pending toggle styles. Nothing when the buffer is empty; the text is
    /// dropped without a caret, in a read-only document or when the input policy refuses it.
    /// Run by the tick, before every operation that reads or changes the document at the caret
    /// and before the content is replaced, so that no typed character is lost or undone out of
    /// order. A commit that types on where the previous one ended, with no other command in
    /// between, joins the previous one's undo step, so that typing is undone by words: each
    /// word with the blanks and punctuation after it is one step. A new step also begins when
    /// the caret has moved, another command ran, a paragraph was ended, or a second passed
    /// since the last commit. (The commit is the unit: the characters of one tick stay in one
    /// step, also when a burst of keys put two words into it.)
    void writeBuffer();
    /// The clock the commits read to find the pause that ends a typing step (tests).
    void setTypingClock(std::function<std::chrono::steady_clock::time_point()> clock) {
        typingClock = std::move(clock);
    }
    /// Raises EDITOR_TYPING and then refreshes the input limit state.
    void notifyTyping();
    bool isSuppressEnter() const { return suppressEnter; }
    void setSuppressEnter(bool value) { suppressEnter = value; }
    /// The caret stands directly before a speaker marker of the block's document.
    bool isCaretOnPersonMarker(const Block* block) const;

    /// Flips the style bits typed next at the position (the same key twice cancels); a toggle
    /// set at another position is forgotten first.
    void setToggleStyle(const std::shared_ptr<Document>& document, int position, int style);
    void resetToggleStyle();
    /// The styles in force before the caret become the toggle (the no-style key); at 0 the
    /// toggle is reset.
    void setToggleStyleFromCaret();
    int getToggleStyle() const { return toggleStyle; }
    const DocPos& getToggleStylePosition() const { return toggleStylePosition; }
    /// Applies the toggle to an insertion that starts exactly at the toggle position.
    void applyToggleStyle(Command* anchor, const std::shared_ptr<Document>& document,
                          const Range& range);
    /// Toggles each style bit over the range, in the style list's order, joined to the anchor.
    void applyStyleAsToggle(Command* anchor, const std::shared_ptr<Document>& document,
                            const Range& range, int style) const;
    /// The paint-time rule: a pending toggle is forgotten when the caret stands in another
    /// document, before the toggle position or more than 10 positions behind it.
    void resetToggleStyleIfCaretLeft();

    // --- input policy --------------------------------------------------------------------------
    const std::shared_ptr<EditorInputPolicy>& getInputPolicy() const { return inputPolicy; }
    /// Installs the policy (null: none) and takes its state without raising anything.
    void setInputPolicy(std::shared_ptr<EditorInputPolicy> policy);
    /// The policy's state, counting the text still in the typing buffer; all zero without a
    /// policy or without blocks.
    EditorInputLimitState getInputLimitState() const;
    void refreshInputLimitState();
    /// Stores the state; raises INPUT_LIMIT_CHANGED when it changed, then INPUT_LIMIT_REACHED or
    /// INPUT_LIMIT_LEFT when the limit was reached or left.
    void notifyInputLimitState(const EditorInputLimitState& state);
    /// Asks the policy whether the text may replace the range; a refusal raises INPUT_BLOCKED
    /// and publishes the document's state.
    EditorInputConstraint constrainUserInsertion(const std::shared_ptr<Document>& document,
                                                 const Range& range, const kastr& text);
    /// The same for the typing buffer plus the text: the pending text is judged whole.
    EditorInputConstraint constrainUserBufferInsertion(const kastr& text);
    /// What buffered text will replace: the first selection in the caret's document, else the
    /// caret with length 0; (0, 0) without a block.
    Range getBufferedReplacementRange(const Block* block) const;

    // --- deleting and breaking lines (EditorTyping.cpp) ---------------------------------------
    /// Backspace or Delete without selections: one character (a surrogate pair as one), widened
    /// over what a line break added with it (the flags: timestamps put at paragraph ends and
    /// starts), one undo step with the caret restored on undo. Nothing at the start or end of
    /// the caret's block group or in a read-only document.
    void deleteCharacter(bool forward, bool timestampAtEnd, bool timestampAtStart);
    /// Deletes the text of every selection in an editable document, later ranges first, in one
    /// undo step within the delete-selections context, the caret put back on undo and kept
    /// where its text went; then clears the selections and the play range. Returns the last
    /// command executed (null when none), for callers to join their own commands to its group.
    Command* deleteTextInSelections();
    /// Deletes from the caret to the word's start (backward) or end (forward), one undo step.
    void deleteWord(bool forward);

    // --- line breaks, timestamps and speakers (EditorLineBreaks.cpp) -------------------------
    /// Commits the buffer and breaks the paragraph at the caret (the caret behind the break).
    /// In a text and in one of the modes, the Enter preferences add timestamps at the end of
    /// the closed paragraph and at the start of the new one and a turn of the next speaker,
    /// all one undo step; otherwise only the paragraph sign goes in.
    void insertLineBreak(std::initializer_list<GlobalMode> modes = {});
    /// The same joined to the anchor's undo group (null: a private one); the block is the
    /// caret block.
    void insertLineBreak(Command* anchor, Block* block, std::initializer_list<GlobalMode> modes);
    /// The speaker of the turn a line break starts: the second person after the first, the
    /// first after any other (a third or later at an even index: the second); empty without
    /// persons or when the text has fewer.
    static std::shared_ptr<Person> pickNextPersonForLineBreak(const std::shared_ptr<Text>& text,
                                                              int position);
    /// Whether the player has the text's media loaded for this editor.
    bool isTimestampAvailable(const std::shared_ptr<Text>& text) const;
    /// Asks for a timestamp at the caret: records the caret text as the media provider and
    /// raises INSERT_TIMESTAMP, for the player side to answer with `insertTimestamp`.
    void insertCurrentTimestamp();
    /// A timestamp of the time at the caret, set off by spaces, the caret behind it; one undo
    /// step (with an anchor: joined to its group; the anchor is executed).
    void insertTimestamp(long millis);
    void insertTimestamp(Command* anchor, long millis);
    /// The timestamp clicked or inserted last.
    Timestamp getLastTimestamp() const { return state.lastTimestamp; }
    /// A line break inside the paragraph (U+000A) at the caret, replacing the selected text,
    /// joined to the anchor's undo group (null: a step of its own); nothing when the input
    /// policy refuses it.
    void insertNewLine(Command* anchor, Block* block);
    /// A colon typed behind a short name at a paragraph's start in transcription: commits the
    /// buffer and turns the name into a speaker marker of the text's person of that name (made
    /// when the text has none), one undo step. The paragraph's leading markers and blanks stay
    /// and are no part of the name. False, with nothing changed but the commit, when the
    /// colon is to be typed: turned off, not a text, too many words, a line feed or a marker in
    /// the name, or no name at all.
    bool detectPersonOnColon();
    /// Whether the character, typed right after a colon became a speaker label, is the blank
    /// the label already shows (its ": "), which is then not typed once more: true only for a
    /// blank with the caret and the text as the detection left them. Every call forgets the
    /// detection, so only the key right after it can be that blank.
    bool takeBlankAfterDetectedLabel(char32_t typed);
    /// Expands the mnemonic whose abbreviation ends at the caret of the block in transcription,
    /// one undo step: the abbreviation replaced by the text (cut at its comment), its
    /// placeholders acting as Enter, a line break, a plain paragraph sign or a timestamp. The
    /// text is cleaned as text from outside. Nothing without a mnemonic of that abbreviation.
    void insertMnemonic(Block* block);

    // --- speakers (EditorSpeakers.cpp) ---------------------------------------------------------
    /// Where the speaker drop-down goes: the caret block, the caret rectangle C and the caret
    /// rectangle M at the label's start (both relative to the block), the label's size, the
    /// document and the person speaking at the caret (may be null).
    struct PersonDropDownTarget {
        Block* block = nullptr;
        std::shared_ptr<Document> document;
        CoreRect caretRect = NULL_RECT;
        CoreRect labelCaretRect = NULL_RECT;
        CoreSize labelSize{0, 0};
        std::shared_ptr<Person> person;
    };
    enum class PersonDropDownDecision { HIDE, KEEP, SHOW };
    /// Whether the speaker drop-down shows: hidden with selections, after a caret placement
    /// not made by the user, without a caret, where speakers cannot be assigned, or when the
    /// caret's token is no speaker label; kept as it is while its list is open (listOpen);
    /// else shown at the target.
    PersonDropDownDecision decidePersonDropDown(bool listOpen, PersonDropDownTarget& target);
    /// The drop-down's top-left corner in the window: below the label by the gap, moved left to
    /// end at the editor's real width but never left of 0, above the line (by the gap) when it
    /// would reach past the client height. caretInWindow is where C lies in the window.
    static CorePoint placePersonDropDown(const PersonDropDownTarget& target,
                                         CorePoint caretInWindow, CoreSize dropDown, int realWidth,
                                         int clientHeight, int gap);
    /// The drop-down's choice: the person of that exact name among the text's own persons (the
    /// first registered) gets the active selection, or, without one, the caret position with
    /// merging on both sides in the speaker-change context; each one undo step. False, with
    /// nothing changed, where speakers cannot be assigned, outside a text, without a caret or
    /// when no such person exists (also one deleted meanwhile).
    bool assignPersonByName(const kastr& name);
    /// The text's own person of exactly that name, the first in registry order; persons of
    /// other texts never count.
    static std::shared_ptr<Person> findPersonOfText(const std::shared_ptr<Text>& text,
                                                    const kastr& name);
    /// A person was modified: the first block of each run of blocks that starts in that
    /// person's ranges is marked dirty (it holds the label), and one dirty-only render follows
    /// when any was.
    void onPersonChanged(const Person* person);
    /// Follows the person registry's modifications (connected by the constructor; twice
    /// changes nothing) or no longer.
    void connectPersonChanges();
    void disconnectPersonChanges();

    // --- caret (CaretMoves.cpp) ----------------------------------------------------------------
    using RelativeCaretPos = ::RelativeCaretPos;
    /// The first block holding the caret; null when none.
    Block* getBlockWithCaret() const;
    bool isCaretActive() const { return getBlockWithCaret() != nullptr; }
    /// The caret's document and position; `DocPos::NULL_POS` without a caret.
    DocPos getCaretPosition() const;
    /// The block takes the caret (a position outside it goes to a neighbour of its document);
    /// byUser raises CARET_MOVED_BY_USR.
    void setCaretOnBlock(Block* block, int position, bool byUser, bool exact);
    /// Commits the buffer and puts the caret at the document position (null: the first block's
    /// document); a position before a block goes to its start, beyond the end or negative to
    /// the document's end. Forgets the remembered column. Returns the position used.
    int setCaretPosition(int position, const Document* document, bool byUser);
    /// Position 1 behind a leading speaker marker of the first block's document, else 0.
    void initCaretPosition();
    bool isCaretMovedByUser() const { return caretMovedByUser; }
    /// The remembered column of vertical moves; `NULL_RECT` when none.
    const CoreRect& getCaretColumnRect() const { return caretColumnRect; }
    void resetCaretColumn() { caretColumnRect = NULL_RECT; }
    void moveCaretLeft(bool wordwise);
    void moveCaretRight(bool wordwise);
    void moveCaretUp();
    void moveCaretDown();
    void moveCaretToBeginOfLine();
    void moveCaretToEndOfLine();
    void moveCaretToBeginOfEditor();
    void moveCaretToEndOfEditor();
    void moveCaretPageUp();
    void moveCaretPageDown();
    void moveCaretToNextPara();
    void moveCaretToPrevPara();
    std::optional<RelativeCaretPos> getRelativeCaretPos() const;
    /// False for a value without document.
    bool setRelativeCaretPos(const RelativeCaretPos& value);
    /// The shown block at the content point (null when none) with its origin.
    Block* getBlockOnPoint(CorePoint content, CorePoint* origin) const;
    /// The position, relative to its block, at the window point, with the block and the caret
    /// rectangle (content coordinates); -1 and null without blocks. Below the content: the last
    /// block.
    int getCaretForClick(CorePoint window, Block*& block, CoreRect& rect) const;
    /// The origin of the block in content coordinates.
    CorePoint getBlockOrigin(const Block* block) const;
    /// The active flag of the window (the speaker rename keeps the caret only while active).
    void setActive(bool value) { active = value; }

    // --- selections (EditorSelections.cpp) ---------------------------------------------------
    using SelectionList = std::vector<std::shared_ptr<Selection>>;
    /// Every selection in the order made; the last one is the current one.
    const SelectionList& getSelections() const { return selections; }
    bool hasSelections() const { return !selections.empty(); }
    std::shared_ptr<Selection> getActiveSelection() const { return state.activeSelection; }
    /// Appends the selection between the anchor from and to; nothing when they are equal.
    void addSelection(const std::shared_ptr<Document>& document, int from, int to);
    /// Appends a selection of the range (an empty one too); nothing for a negative length.
    void addSelection(const std::shared_ptr<Document>& document, const Range& range);
    /// Erases the list's selections of the selection's document that intersect it; the list's
    /// last element stays unless includeLast.
    static void removeIntersectingSelections(SelectionList& list,
                                             const std::shared_ptr<Selection>& selection,
                                             bool includeLast);
    /// Merges the current selection with its direct neighbours and puts it last again; an empty
    /// one is dropped.
    void correctCurrentSelection();
    /// Makes a selection of the list current and active (ACTIVE_SELECTION_SWITCHED).
    void setCurrentSelection(const std::shared_ptr<Selection>& selection);
    /// Ends a gesture's announcement: the last selection becomes the active one
    /// (ACTIVE_SELECTION_SWITCHED when it was not), then `notifySelectionsCreated`.
    void selectCurrentSelection();
    /// SELECTIONS_CREATED once after each clear.
    void notifySelectionsCreated();
    /// Empties the list, the active selection and the gesture; SELECTIONS_CLEARED when there was
    /// something to clear.
    void clearSelections();
    void clearActiveSelection() { state.activeSelection.reset(); }
    bool isSelectionsCleared() const { return selectionsCleared; }
    /// The first selection of the document with start <= position <= end; null when none.
    std::shared_ptr<Selection> getSelectionOn(const Document* document, int position) const;
    bool hasSelectionIn(const Document* document) const;
    /// Starts a gesture anchored at the caret (a snapshot of the list), or restores the
    /// snapshot of the running one. Nothing without a caret.
    void preprocessSelection();
    /// selecting: `preprocessSelection`; else `clearSelections` and `resetPlayRange`.
    void preprocessOrClearSelection(bool selecting);
    /// Rebuilds the running gesture's selections from its anchor to the block position.
    void processSelection(Block* block, int position);
    /// The selections between two block positions (document positions), one per run of blocks
    /// of one document type, merged over block separators; the caret goes to the end point.
    void selectContent(Block* startBlock, int startPos, Block* endBlock, int endPos);
    bool isStartNewSelection() const { return startNewSelection; }
    void setStartNewSelection(bool value) { startNewSelection = value; }
    /// Selects every block from first through last (null: the end), ending any gesture; with
    /// activate the last one becomes active. Returns the number of selections.
    int selectAll(Block* first, Block* last, bool activate);
    int selectAll() { return selectAll(startBlock, nullptr, false); }
    /// The run of adjacent blocks of the block's document holding the block, activated.
    int selectDirectNeighbours(Block* block);
    /// The block's group from its leader to its last visible block, activated.
    int selectGroup(Block* block);
    /// The caret's memo of a comment (its run of blocks) or else the caret block's group; 0
    /// without a caret.
    int selectCommentMemoOrQuote();
    /// Whole paragraphs of one text from (block1, number1) to (block2, number2), in either
    /// order; keep adds them to the selections. 0, with nothing changed, for blocks of other
    /// documents, another type than a text, or blocks not reachable from each other.
    int selectParagraphNumberRange(Block* block1, int number1, Block* block2, int number2,
                                   bool keep, bool activate);
    /// The start of the last paragraph-number range (for Shift on the next number): its
    /// document, block and number; empty when none.
    struct ParagraphAnchor {
        std::weak_ptr<Document> document;
        Block* block = nullptr;
        int number = -1;
    };
    const ParagraphAnchor& getParagraphAnchor() const { return paragraphAnchor; }
    void setParagraphAnchor(const ParagraphAnchor& anchor) { paragraphAnchor = anchor; }
    /// Replaces the list by a copy of the given one (after a clear); SELECTIONS_CREATED when it
    /// is not empty.
    void setSelections(const SelectionList& list);
    /// Start, end and anchor of the document's selections follow a change of its text.
    void mapSelections(const Document* document, const TextReplacementMap& map);
    /// Drops the selections of a document (it is being deleted).
    void removeSelectionsOf(const Document* document);
    /// For every block of the buffer chain, the passages of its document (all kinds) that lie
    /// on it, sorted by position and code: those overlapping its range, and those of length 0
    /// from its start up to, not including, its end. A passage that only touches the block
    /// (ending where it starts, or starting where it ends) is not attached. Every block gets an
    /// entry, possibly empty.
    using BlockPassages = std::map<const Block*, std::vector<std::shared_ptr<Passage>>>;
    void getBlockPassages(BlockPassages& out) const;

    // --- styling and coding (EditorStyling.cpp) -----------------------------------------------
    /// Sets (0: removes all five) a character style on every selection as one undo step: merges
    /// the current selection with its neighbours first, then toggles the style on each
    /// selection on its own (the document's toggle rule). Selections in read-only documents and
    /// those meeting a held style lock (an AI answer streaming in) are skipped; with none left
    /// the step is still recorded, empty.
    void styleSelections(int style);
    /// Codes every selection with the code as one undo step (within
    /// UNDO_CONTEXT_CODE_MULTI_SELECTION for two or more). Each selection is trimmed in place; one
    /// that is left empty or meets a held coding lock is skipped. Without Ctrl or Shift held the
    /// selections are cleared. The first selection carrying more codings than the editor draws
    /// brings the coding hint once (unless silenced). Nothing for a null code.
    void codeSelections(const std::shared_ptr<Code>& code);
    /// The code last used for coding, shared by every editor of the process (null: none).
    static void setLastCodingCode(const std::shared_ptr<Code>& code);
    static std::shared_ptr<Code> getLastCodingCode();
    /// The coding hotkey: `codeSelections` with the last code when the editor has selections,
    /// the code is set and the editor style allows coding. Returns whether it coded.
    bool codeSelectionsWithLastCode();
    /// Replaces the codes a filter or pin selected; neither repaints nor notifies.
    void setSelectedCodes(std::vector<std::weak_ptr<Code>> codes);

    // --- search and replace (EditorSearch.cpp) -------------------------------------------------
    /// Stores the term (";" separates alternatives) and its `SearchMode` bits, checks the term,
    /// recounts the hits and repaints. A term with an alternative that is not a valid pattern
    /// finds nothing anywhere (count 0, nothing painted, no navigation); its error is kept for
    /// the search bar.
    void setSearchString(const kastr& term, int mode);
    const kastr& getSearchString() const { return searchString; }
    int getSearchMode() const { return searchMode; }
    /// The hit count of the last count.
    int getSearchResults() const { return searchResults; }
    /// Whether the stored term can be searched (every alternative valid); an empty term is
    /// valid.
    bool isSearchStringValid() const { return searchError.empty(); }
    /// The first rejected alternative and the pattern library's message (UTF-8); empty when the
    /// term is valid.
    const kastr& getInvalidSearchTerm() const { return invalidSearchTerm; }
    const std::string& getSearchError() const { return searchError; }
    /// The term painting colours: the stored term while it is valid, else empty.
    const kastr& getPaintedSearchString() const;
    /// Recounts the hits of every block, each searched within its own range (a hit across a
    /// block boundary is no hit); SEARCH_RESULTS_CHANGED when the count changed.
    void updateSearchResults();
    /// Moves an existing selection to the first hit from the caret to its block's end; true
    /// when it did (SELECTIONS_CREATED).
    bool updateSearchResult();
    /// Selects the next (previous) hit from the caret, block by block, scrolling it into view;
    /// with wrap the search goes on once from the first (last) block. Returns true when a hit
    /// was selected; without a hit the selections stay as they were.
    bool gotoNextSearchResult(bool wrap);
    bool gotoPrevSearchResult(bool wrap);
    /// Replaces the ranges (sorted in place; overlapping ranges of one document keep the
    /// earlier, longer one) from the last to the first with the text, cleaned as text from
    /// outside and without markers and paragraph signs (nothing left: the ranges are deleted),
    /// every command joined to the anchor's undo group. Ranges in read-only documents are
    /// skipped. Holds the main-window lock throughout and shows a progress; while it lets the
    /// toolkit run, user input waits, so the ranges cannot go stale. Null anchor: nothing.
    void replace(Command* anchor, const kastr& replacement, std::vector<DocRange>& ranges);
    /// Replaces every hit of the stored term (nothing for an empty or invalid term).
    void replaceAll(Command* anchor, const kastr& replacement);
    /// Replaces every selection as one undo step within UNDO_CONTEXT_REPLACE_SELECTIONS.
    void replaceSelections(const kastr& replacement);
    /// Whether a `replace` is running (input to the editor is ignored meanwhile).
    bool isReplacing() const { return replacing; }
    /// The highlight ranges of automatic play and pause (a null document: none); each repaints.
    void highlightTextRange(const DocRange& range);
    void coreHighlightTextRange(const DocRange& range);

    // --- copying (EditorCopy.cpp) -------------------------------------------------------------
    /// The selections as a copy takes them: every text selection becomes new selections, cut
    /// after each comment that ends inside it and whose memos are selected too, with those memo
    /// selections put between the pieces; a memo selection whose comment ends in no selected
    /// text stays where it is. Empty text selections are left out.
    static SelectionList splitSelectionsByMemos(const SelectionList& list);
    /// The selections in the order of the blocks from the first one: a selection goes with the
    /// first block it overlaps (touching is no overlap), by start then length within a block;
    /// one that overlaps no block is dropped.
    static SelectionList sortSelectionsInBlockOrder(const SelectionList& list, Block* first);
    /// Copies the selections, prepared as above, to the clipboard with the configured timestamp
    /// notation and CR LF; false (logged) when the clipboard refused the data. The selections
    /// stay.
    bool copySelectionsToClipboard(KaClipboard& clipboard, SelectionCopyType type);
    /// Pastes what the clipboard holds, one undo step: the program's own content while it is
    /// still on the system clipboard, else the system clipboard's plain text, cleaned as text
    /// from outside, its CR LF, CR and LF paragraph breaks, timestamp notations in a text
    /// turned into timestamps. Every selection in an editable document is replaced (the caret
    /// after the current one's paste), else the content goes in at the caret; the input
    /// policy may refuse or shorten it (shortened: plain). In fixed-width mode the pasted
    /// tabs then become spaces, undo steps of their own. Nothing without text.
    void paste(KaClipboard& clipboard);

    // --- passage handles --------------------------------------------------------------------
    /// The drag handles of the active passage; shared, so that the set-passage commands of the
    /// undo history reach them weakly and do nothing once the editor is gone.
    const std::shared_ptr<PassageHandles>& getPassageHandler() const { return passageHandles; }
    /// Detaches live handles; when they sat on a picked coding and no selection is left, raises
    /// SELECTIONS_CLEARED.
    void resetPassageHandler();
    /// Marks that the handles sit on a coding and raises CODING_SELECTED.
    void notifyCodingSelected();
    bool isCodingSelected() const { return codingSelected; }

    // --- selection options (EditorSelectionOptions.cpp) ---------------------------------------
    /// Whether a memo may be created on the handled passage: memos allowed by the style, a
    /// visible passage of length 1 or more in a document allowing memos, and no held lock (an
    /// AI answer streaming into it) on its range.
    bool canCreateMemo() const;
    /// The editor's own switches for the two AI actions (both on after construction; the
    /// prompt editors switch them off). The window refreshes its selection options after a set.
    void setAiImpulseCreationEnabled(bool on) { aiImpulseCreationEnabled = on; }
    bool isAiImpulseCreationEnabled() const { return aiImpulseCreationEnabled; }
    void setAiDialogCreationEnabled(bool on) { aiDialogCreationEnabled = on; }
    bool isAiDialogCreationEnabled() const { return aiDialogCreationEnabled; }

    // --- code assignment popup (EditorCodeAssignment.cpp) ------------------------------------
    /// The codings and comments (AI comments too) under a click at the window point into the
    /// underline band below a line; empty outside the band, on a line's last position or
    /// outside the margins. A point left of the caret's place counts for the character before.
    /// The caret rectangle of the click (content coordinates) is written when asked for.
    std::vector<std::shared_ptr<Passage>> getUnderlinePassagesAt(CorePoint window,
                                                                 CoreRect* caretRect) const;
    /// The handles take a passage of the list at once when that is unambiguous: the only
    /// passage, or the only coding of a code selected in the code system. A coding raises
    /// CODING_SELECTED. False when nothing was taken.
    bool selectDirectOnClickOnUnderlines(const std::vector<std::shared_ptr<Passage>>& passages);
    /// The passages of every kind at the token under the window point when the point lies in
    /// that token's underline band (from just below its line to the next line, widened by
    /// 5 scaled pixels on each side) and a coding, comment or AI comment draws a lane there;
    /// empty otherwise. `density` is the window's density factor.
    std::vector<std::shared_ptr<Passage>> getHoveredUnderlinePassagesAt(CorePoint window,
                                                                        double density) const;
    /// Where the popup goes, in screen coordinates.
    struct CodeAssignmentPlacement {
        CoreRect caret;         // the click's caret rectangle, window coordinates
        CorePoint editorScreen; // the editor window's screen position
        CoreSize popup;         // the popup's size
        int passages = 0;       // the rows listed
        int rowHeight = 0;      // the height of one underline lane
        CoreRect frame;         // the enclosing frame, screen coordinates
    };
    /// Centred below the caret line and the listed lanes; moved left to end one pixel inside
    /// the frame, not left of it; above the line near the frame's bottom when there is room.
    static CorePoint placeCodeAssignmentPopup(const CodeAssignmentPlacement& placement);

    // --- memo blocks (EditorMemos.cpp) -------------------------------------------------------
    // A comment's memos (memos and AI impulses, in the comment's order) unfold as memo blocks
    // directly behind its owner block, the block holding the comment's end. A comment counts as
    // shown only while every memo stands there whole. In the local-memo mode
    // (`EDITOR_STYLE_LOCAL_MEMOS`) only memos created in this editor are shown, each folded or
    // unfolded by itself.
    using CommentList = std::vector<std::shared_ptr<Comment>>;
    using MemoList = std::vector<std::shared_ptr<Memo>>;
    bool isLocalMemoMode() const { return (editorStyle & EDITOR_STYLE_LOCAL_MEMOS) != 0; }
    /// `isMemoVisible` for every comment of the list (true for an empty list).
    bool areAllMemosVisible(Block* block, const CommentList& comments) const;
    /// Outside the local-memo mode `isMemoVisible`; in it, whether a locally created memo of
    /// the comment has a block in the shown chain. False for a null comment.
    bool isMemoExpanded(Block* block, const std::shared_ptr<Comment>& comment) const;
    /// Per shown block, the comments of its document meeting its range whose memos are shown
    /// (or hidden); a comment meeting several blocks is listed once per block.
    CommentList getShownComments() const;
    CommentList getHiddenComments() const;
    bool isCaretInMemo() const;
    /// Unfolds every memo of the comment behind its owner block (found from start on) in the
    /// start block's chain, after deleting the memos' old blocks there; the owner block is split
    /// at the comment's end. Returns the owner block; null, with nothing changed, without one.
    Block* buildMemoBlocksFor(const Comment* comment, Block* start);
    /// The block behind which a memo of the comment goes when added in the local-memo mode:
    /// the last block of the nearest earlier memo shown, else the block before the nearest
    /// later memo shown; null otherwise.
    Block* findInsertionAnchorForMemo(const std::shared_ptr<Memo>& memo, Block* chainStart) const;
    /// Puts one locally created memo in its place (in the buffer chain with intoBuffer): behind
    /// its shown predecessor, else behind the comment's end. False when nothing was inserted.
    bool insertLocallyCreatedMemoBlock(const std::shared_ptr<Memo>& memo, bool intoBuffer);
    /// Deletes every shown block of the memos (only those led by groupLeader when given); the
    /// memo blocks beside them are laid out again.
    void removeMemoBlocksFor(const MemoList& memos, Block* groupLeader);
    /// Deletes every block of the memos in the chain the block belongs to.
    void removeMemoBlocksInChainOf(const MemoList& memos, Block* block);
    void markMemoBlocksDirty();
    /// False when the memos already show; true otherwise, also when the comment has no owner
    /// block here (nothing shown then). The caret that stood at the comment's end stays there.
    bool showMemo(Block* block, const Comment* comment);
    /// False when the memos do not show. Re-lays out every block; a caret in a memo goes to
    /// the end of the given block (scrolled into view with scroll).
    bool hideMemo(Block* block, const Comment* comment, bool scroll);
    /// Hides the comments when all of them show, else shows them; in the local-memo mode folds
    /// their local memos when any shows, else unfolds them all.
    void toggleMemo(Block* block, const CommentList& comments, bool scroll);
    /// Toggles the comments meeting the position of the document; false when none.
    bool toggleMemo(const std::shared_ptr<Document>& document, int position);
    /// The memo hotkey's toggle at the caret: in a text at the caret, else one position before
    /// it; in a memo at the last position of the previous text block. False when nothing was
    /// toggled.
    bool toggleMemosAtCaret();
    void showComments(const CommentList& comments, bool inBuffer);
    void hideComments(const CommentList& comments, bool inBuffer);
    /// Raises ALL_MEMOS_SHOWN.
    void showAllComments();
    /// The memo blocks of every comment of the shown ranges put in place; no render.
    void insertAllMemoBlocks();
    /// Does not render (`updateShowMemos` asks for it).
    void hideAllComments(bool moveCaret);
    /// A caret in a memo block goes to the end of the text block before it (else the start of
    /// the one after it).
    void setCaretOutsideOfMemo();
    /// Stores the memo switch, keeping the view's top line in place (out of memos when they
    /// fold); nothing when unchanged.
    void setShowMemos(bool show);
    bool isShowMemos() const { return state.showMemos; }
    /// Shows all memos when the switch is on; else hides them, raises ALL_MEMOS_HIDDEN and asks
    /// for a delayed render.
    void updateShowMemos();
    /// The same for a chain just filled with many blocks (a search's results): the memo switch
    /// applied, then only the blocks that reach into the window laid out and the others
    /// estimated for the idle layout (`renderVisibleFirst`) instead of laying out all of them.
    void updateShowMemosVisibleFirst();
    /// Rebuilds the shown memo run of the comment from its memo list (the caret keeps its
    /// document position); nothing when none of its memos shows.
    void syncMemoBlocks(const std::shared_ptr<Comment>& comment);
    /// After the comment's end moved: its memo run, and those of the comments ending with it
    /// or standing beside it, go back directly behind their ends.
    void refreshComment(const std::shared_ptr<Comment>& comment);
    /// Carries the shown and hidden comments (local mode: the unfolded local memos) of the
    /// shown chain over to the buffer chain; called before `flushBuffer`.
    void restoreMemosToBuffer();
    void rememberLocallyCreatedMemo(const std::shared_ptr<Memo>& memo);
    bool isLocallyCreatedMemo(const std::shared_ptr<Document>& document) const;
    MemoList lockedLocallyCreatedMemos() const;
    MemoList locallyCreatedMemosOf(const CommentList& comments) const;
    bool hasLocallyCreatedMemoFor(const std::shared_ptr<Comment>& comment) const;
    void forgetLocallyCreatedMemos();
    void rememberCollapsedLocalMemos(const MemoList& memos);
    bool isCollapsedLocalMemo(const std::shared_ptr<Memo>& memo) const;
    /// Forgets the document and every expired entry.
    void forgetCollapsedLocalMemo(const Document* document);
    /// The range kept while a handle drag is committed (context 6); `Range::NULL_RANGE` else.
    const Range& getDraggedCommentRange() const { return draggedCommentRange; }

    // --- comment markers (EditorMemoSurfaces.cpp) ---------------------------------------------
    VisibleComments& getVisibleComments() { return visibleComments; }
    const VisibleComments& getVisibleComments() const { return visibleComments; }
    /// Rebuilds the markers of the visible blocks when the comments are dirty: one per line on
    /// which comments end, at x = window width - scrollBarWidth - marker size (window
    /// coordinates). In the local-memo mode only comments with a memo created here are marked.
    void calcVisibleComments(int scrollBarWidth);

    // --- creating and deleting memos (EditorMemoSurfaces.cpp) ---------------------------------
    /// A comment with a new memo on the handled passage (trimmed), one undo step; the memo is
    /// unfolded (in the local-memo mode only the new one) and takes the caret at its start.
    /// Returns the memo; null, with nothing changed, when no memo may be created there.
    std::shared_ptr<Memo> createComment();
    /// The memo key: with selections where a memo may be created, `createComment`, the
    /// selections cleared and the play range reset; otherwise the memos at the caret are
    /// toggled. Returns the memo created (null when it toggled).
    std::shared_ptr<Memo> onMemoKey();
    /// A new memo directly behind the AI impulse of the block (its follow-up link), one undo
    /// step, shown with the caret at its start. False when the block is no AI impulse of an AI
    /// comment or a plain memo already follows the impulse.
    bool createMemoForAIComment(Block* block);
    /// Whether the memo gets a delete icon: a memo of a comment or an AI comment whose owner
    /// lives (in the local-memo mode only memos created here).
    bool canDeleteMemoFromIcon(const std::shared_ptr<Memo>& memo) const;
    /// The delete icon of one visible memo.
    struct MemoDeleteTarget {
        std::weak_ptr<Memo> targetMemo;
        /// The memo's visible surface united with the hit square: the icon shows while the
        /// pointer is inside.
        CoreRect hoverArea;
        CoreRect hitSquare;
        CoreRect iconRect;
    };
    /// The icon's geometry for the memo's visible surface: centred on the comment-marker
    /// column of the marker size S, in a window W wide with a scroll bar B wide.
    static MemoDeleteTarget createMemoDeleteTarget(const std::shared_ptr<Memo>& memo,
                                                   const CoreRect& surface, int markerSize,
                                                   int windowWidth, int scrollBarWidth);
    /// Deletes the memo from its icon, one undo step: the only memo of a comment takes the
    /// comment along. False when the memo may not be deleted from an icon.
    bool deleteMemoFromIcon(const std::shared_ptr<Memo>& memo);
    /// The delete targets of the visible deletable memos, top to bottom (recomputed when the
    /// layout or the view changed); none under `EDITOR_STYLE_MEMO_CONTENT`.
    const std::vector<MemoDeleteTarget>& getVisibleMemoDeleteTargets(int markerSize,
                                                                     int scrollBarWidth);
    /// The first visible target whose hover area holds the window point.
    std::optional<MemoDeleteTarget> getMemoDeleteTargetOn(CorePoint window, int markerSize,
                                                          int scrollBarWidth);

    // --- memo surfaces (EditorMemoSurfaces.cpp) -------------------------------------------------
    /// A memo block of a comment or AI comment is indented while its group holds transcript
    /// text; in a group of memos only it is not. False for other blocks and dead owners.
    bool shouldIndentMemoBlock(const Block* block) const;
    /// The surface behind a memo block, window coordinates, from the block's content top: the
    /// (indented) text column widened by the horizontal padding, reaching up by the vertical
    /// padding (and over the line space to a direct neighbour above), shortened before another
    /// memo document, quotes outside the surface and the space below it.
    CoreRect getMemoBackgroundRect(const Block* block, int blockTop) const;
    /// The data item a memo highlights while the caret is in it: a comment's memo its comment,
    /// an AI comment's memo the AI impulse it follows; null otherwise.
    static std::shared_ptr<DataItem> getMemoHighlightTarget(const std::shared_ptr<Memo>& memo);
    /// `getMemoHighlightTarget` of the memo (not AI impulse) holding the caret; null otherwise.
    std::shared_ptr<DataItem> getMemoCaretHighlightTarget() const;
    /// The surface colour by the owner's kind (before hover): texts' and groups' memos and
    /// codes' memos in the comment colour, AI impulses in the impulse colour (the highlighted
    /// one when it is the target), everything else and dead owners the default memo colour.
    static CoreColour determineMemoBackgroundColour(const std::shared_ptr<Document>& document,
                                                    const std::shared_ptr<DataItem>& target);
    /// The hover colour of a surface: impulse colours turn into the hovered impulse colour,
    /// every other colour into the hovered memo colour.
    static CoreColour memoHoverColour(const CoreColour& colour);
    /// The code whose memo the block shows (its surface gets a colour bar); null otherwise.
    static std::shared_ptr<Code> getMemoCode(const Block* block);
    /// The memo whose surface lies under the window point (a later block wins); null under
    /// `EDITOR_STYLE_MEMO_CONTENT` or outside the window.
    std::shared_ptr<Memo> getMemoSurfaceAt(CorePoint window) const;

    // --- custom project ------------------------------------------------------------------------
    /// Works on the project instead of the active one (null: back to the active one): the
    /// registrations are renewed with a subscription for that project's type only.
    void setCustomProject(const std::shared_ptr<Project>& project);
    bool usesCustomProject() const { return customProject != nullptr; }
    std::shared_ptr<Project> getUsedProject() const;

    // --- filling -------------------------------------------------------------------------------
    /// `clear`, then the blocks of every entry in order. Does not render.
    void setData(const EditorData& data);
    /// One range per block of the shown chain, in chain order.
    EditorData getData() const;
    /// Creates the blocks of the document range (length below 1: the whole content) in the
    /// shown chain or in the buffer chain, after the anchor when one is given. A null document
    /// or a negative content length adds nothing. Does not render.
    void addText(const std::shared_ptr<Document>& document, int start, int length,
                 bool intoBuffer = false, Block* anchor = nullptr);
    /// `addText` for every entry in order, into the shown chain or the buffer chain; the time
    /// per entry does not grow with the blocks already added.
    void addTexts(const EditorData& entries, bool intoBuffer = false);
    /// `addTexts` into the shown chain, but a range of a text or of a memo without an owner
    /// whose document the chain does not end with starts after the chain's last block (not in
    /// front of all others). Handed over document by document in the order they are to stand,
    /// each in position order, the chain grows at its end only, so that a fill in parts shows
    /// its first documents first; it ends as `addTexts` of the same ranges in the reverse
    /// document order would have it. Memos with an owner are placed as `addTexts` places them.
    void appendTexts(const EditorData& entries);
    /// Empties both chains, scrolls to the top and disables the window.
    void clear();
    /// Swaps the buffer chain in: old blocks with the same range and content take the place of
    /// their new twins with their layout, overlapping ones lend their measurements; then a
    /// delayed render of all blocks.
    void flushBuffer(const kastr& progressText);
    void updateDocIDs();

    // --- notifications -------------------------------------------------------------------------
    void afterCreateDocument(Document* document) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    /// The clearing of the shown project's registries removes every document it shows: the
    /// blocks go at once (as after the deletion of the last of them), so that the notices of
    /// the clearing find none to follow.
    void beforeClearRegistries(Project* project) override;
    /// The passages the clearing removed were not shown: one repaint at its end.
    void afterClearRegistries(Project* project) override;
    void onCommandEvent(CommandEvent* event) override;
    /// Passages and codes are drawn from the registries at paint time: a change repaints; a
    /// speaker range re-renders the blocks it touches (their labels); comments mark the
    /// comment markers for recalculation. Memo blocks, passage handles and quote lines follow
    /// with those parts of the editor.
    void beforeInsertPassage(Passage* passage,
                             const std::vector<std::shared_ptr<Passage>>& merged) override;
    void afterInsertPassage(Passage* passage) override;
    void afterUpdatePassage(const PassageEvent& event) override;
    /// Deleting the handled passage clears the selections and closes the popup first.
    void beforeDeletePassage(Passage* passage) override;
    void afterDeletePassage(const void* passage) override;
    /// A content edit moves the passages behind it together: judged as a whole (the edit's
    /// own notice re-renders), never per moved passage.
    void beforeMovePassages(const PassageMove& move) override;
    void afterMovePassages(const PassageMove& move) override;
    void afterUpdateCode(Code* code, Code::Property property) override;
    /// The last coding code is forgotten when it is about to be deleted.
    void beforeDeleteCode(Code* code) override;

    // --- rendering -----------------------------------------------------------------------------
    /// Asks for a repaint of the visible lines that the document's range touches: the lines of
    /// its blocks across the window's width (the whole window while a shown block waits for its
    /// layout). Inside a command context the request waits for its end, asked once per range.
    void repaintRange(const Document* document, const Range& range);
    /// Lays the blocks out again (with onlyDirty only the dirty ones; such a render asked for
    /// while a command context is open waits for its end) under the main-window lock, keeping
    /// the line at the view's top in place when the content height changes. A render that ran
    /// asks the view to repaint the whole window (while an edit at the caret runs, that edit's
    /// repaint at its end covers it): however the blocks got into the chain (added, swapped
    /// in from the buffer with their layout, or gone), the window then shows them.
    void renderAll(bool onlyDirty, const kastr& progressText);
    /// Renders at once and starts the one-shot render timer; requests while it runs only store
    /// their arguments, and `onRenderTimer` runs the last of them.
    void delayedRenderAll(bool onlyDirty, const kastr& progressText);
    void onRenderTimer();
    /// Whether a render waits for the render timer (asked while it ran).
    bool isRenderPending() const { return renderPending; }
    /// The first layout of a long text: the blocks that reach into the window are laid out
    /// now, every other block stands with a height estimated from its length until the idle
    /// layout (`layOutEstimatedSlice`, asked for through `EditorView::requestIdleLayout`) or a
    /// use of its lines lays it out. As `renderAll(true, ...)` inside a command context or
    /// while a render waits for one (then nothing is estimated). No progress is shown.
    void renderVisibleFirst();
    /// Lays out estimated blocks until the time given has passed (at least one): those from
    /// the view's top down first, then those above the view, whose landing moves the scroll
    /// position by their height change so that the view's text stays in place. Updates the
    /// content height and the scroll bar. Whether estimated blocks remain.
    bool layOutEstimatedSlice(double millis);
    /// Whether some block may still stand with an estimated height.
    bool hasEstimatedBlocks() const { return estimatesPending; }
    /// The renders that ran (not those postponed or coalesced).
    int getRenderCount() const { return renderCount; }
    int getDeferredRenderContext() const { return deferredRenderContext; }
    bool isCommentsDirty() const { return commentsDirty; }
    void setCommentsDirty(bool value) { commentsDirty = value; }
    bool isMemoTargetsDirty() const { return memoTargetsDirty; }
    void setMemoTargetsDirty(bool value) { memoTargetsDirty = value; }

    // --- sizes and view ------------------------------------------------------------------------
    void setMargins(const Margins& value) { margins = value; }
    const Margins& getMargins() const { return margins; }
    /// Gives every block the sizes and a fresh styled text, then a full render.
    void setBlockSizes(const BlockSizes& value);
    const BlockSizes& getBlockSizes() const { return blockSizes; }
    const CoreRect& getViewRect() const { return viewRect; }
    const CoreSize& getContentSize() const { return contentSize; }
    /// The view rectangle from the window's size and the scroll position.
    void resetViewRect();
    /// After a size change of the window: a full render when its width changed.
    void onSize();
    /// Recomputes the content size from the margins and the block heights.
    void recalcCurSize();
    /// The memo indent: five character widths in fixed width, otherwise 5 % of the text width.
    int getMemoIndent() const;
    /// The width a block is laid out and drawn at: the text width, less the memo indent for an
    /// indented memo block.
    int getBlockWidth(const Block& block, int memoIndent) const;
    /// The shown block at the content y (the last one below the content), with its top in
    /// content coordinates; null without blocks.
    Block* getBlockAt(int y, int& top) const;

    // --- scrolling -----------------------------------------------------------------------------
    int getScrollPosition() const { return viewRect.y; }
    /// Moves the view as the scroll bar's flags say: 1 target at the top, 2 centred, 4 at the
    /// bottom, 8 nothing when the target is already visible; clamped to the content.
    void scrollTo(int target, int flags);
    void scroll(int delta) { scrollTo(viewRect.y + delta, 1); }
    /// The scroll bar's position (a drag of its picker, a click on its track, a wheel turn):
    /// among estimated heights the view stands at that place of the content as it stands and
    /// lays out only what it shows, whose text then stays in place while the rest lands; the
    /// content's end shows the last blocks, laid out from the end up, and stays the end as the
    /// blocks above land. Without estimates as `scrollTo` with flag 1.
    void scrollToBarPosition(int target);
    /// The anchor at the top of the view; none without blocks.
    ScrollPos getScrollPos() const;
    /// The same, moved out of underline lanes into the next block, and out of memo blocks to
    /// their owning passage's end unless keepMemoAnchor.
    ScrollPos getScrollPos(bool keepMemoAnchor) const;
    /// Brings the caret into view (top when above, bottom when below; nothing when visible).
    void scrollToCaret();
    /// Restores an anchor.
    void scrollToCaret(const ScrollPos& anchor, int flags);
    void scrollToCaret(int pos, const Document* document, int offset, int flags);
    /// Scrolls to the position of the document in the first block at or after start holding
    /// it (flags as `scrollTo`, and 0x10: make the whole block visible); nothing without one.
    void scrollForwardToCaret(Block* start, int pos, const Document* document, int offset,
                              int flags);
    /// The top of the block in content coordinates; -1 for a block not in the shown chain.
    int getBlockTop(const Block* block) const;
    /// Places the caret at the document position (nothing when no block holds it), then
    /// scrolls there with the flags (0: no scrolling).
    void setCaretPositionAndScroll(int pos, const Document* document, int flags);

    // --- zoom and fonts ------------------------------------------------------------------------
    double getZoom() const { return zoom; }
    double getLocalZoom() const { return localZoom; }
    double getGlobalZoomFactor() const { return globalZoomFactor; }
    double getEffectiveGlobalZoomFactor() const;
    void applyCombinedZoom();
    /// Clamped to 1.0..2.5; NaN and infinities change nothing.
    void setZoom(double z);
    void doZoom(double delta);
    /// factor <= 0 means 1.0; NaN and infinities change nothing.
    void setGlobalZoomFactor(double factor, bool resetLocal);
    /// The editor font changed: its point size and whether it is the monospaced font.
    void setFont(int pointSize, bool monospaced);
    bool isMonoEnabled() const { return monoEnabled; }
    /// Characters per line in fixed-width mode; -1 off.
    void setFixedWidth(int chars);
    int getFixedWidth() const { return fixedWidth; }
    /// The scroll bar's line height: the font's point size times the zoom.
    int getScrollLineHeight() const;

    // --- underlines ----------------------------------------------------------------------------
    void setShowUnderlines(bool show);
    bool isShowUnderlines() const { return state.showUnderlines; }
    void setMaxUnderlines(int lanes);
    /// The lanes while underlines are shown, else 0.
    int getMaxUnderlines() const { return state.showUnderlines ? maxUnderlines : 0; }
    /// The room under each text line for the underline lanes.
    int getLineSpace() const { return blockSizes.markHeight * getMaxUnderlines(); }

    // --- media and play range ------------------------------------------------------------------
    void setMediaTime(long ms) { state.mediaTime = ms; }
    long getMediaTime() const { return state.mediaTime; }
    DocRange getPlayRange() const { return state.playRange; }
    /// Sets the play range and raises PLAY_RANGE.
    void setPlayRange(const DocRange& range);
    /// Back to no range, raising PLAY_RANGE, unless there is none already.
    void resetPlayRange();
    /// Kept weakly; a cleared provider (null) also resets the media time to 0.
    void setLastPlayerMediaProvider(const std::shared_ptr<MediaProvider>& provider);
    std::weak_ptr<MediaProvider> getLastPlayerMediaProvider() const {
        return state.lastPlayerMediaProvider;
    }
    void setLastEditorMediaProvider(const std::shared_ptr<MediaProvider>& provider) {
        state.lastEditorMediaProvider = provider;
    }
    std::weak_ptr<MediaProvider> getLastEditorMediaProvider() const {
        return state.lastEditorMediaProvider;
    }
    // --- playback (EditorPlayback.cpp) ---------------------------------------------------------
    /// The player's state: the panel's play button shows as pressed exactly while state 1
    /// plays the handled passage; otherwise, with state 1, the blocks of the play range's
    /// document that meet its range are marked playing; every other block is unmarked.
    /// Repaints the window.
    void setMediaState(int mediaState);
    int getMediaState() const { return state.mediaState; }
    /// Whether the panel's play button shows as pressed (the handled passage plays).
    bool isPlayButtonSelected() const { return playButtonSelected; }
    /// The selection option panel's play button: with playback allowed by the style and the
    /// handled passage's document, a pressed button raises STOP_PLAYBACK and shows as not
    /// pressed; otherwise the handled passage of a text becomes the play range (PLAY_RANGE).
    void onPlayButton();
    /// A click on the play button in the quote line of the block's group: STOP_PLAYBACK while
    /// the group plays (the play range stays); otherwise the range from the group leader's start
    /// to the end of the nearest block at or before the clicked one that shows the leader's
    /// document becomes the play range (PLAY_RANGE), for a text only.
    void onBlockPlayButton(Block* block);

private:
    /// A block's lines are asked for while it stands estimated: laid out at once, the content
    /// height and the scroll position following.
    void layOutEstimated(Block& block) override;
    /// The full layout of one block at its width, clearing its estimate.
    void layOutBlock(Block& block, int memoIndent);
    /// A height guessed from the block's length, the font's line height and the text width.
    int estimateHeight(const Block& block, int width) const;
    /// An estimated block at the content top laid out from one height to the other: the
    /// content height follows, and when it lay wholly above the view the scroll position
    /// follows too (the view's text stays in place). The scroll bar is left to the caller.
    void followLandedEstimate(int top, int before, int after);
    /// Lays out the estimated blocks reaching into the view (one window height from the
    /// scroll position), keeping the scroll position inside the content.
    void layOutView();
    /// Lays out every estimated block from the first one down to the content y `bottom`, or,
    /// with a block given, down through that block and one window height below it: what a
    /// scroll to a place there shows then lies where a whole layout has it.
    void layOutAbove(int bottom, const Block* through);
    /// Lays out the estimated blocks of the content's last window height, from the last block
    /// up.
    void layOutEnd();
    /// With a target block within NEAR_VIEW_WINDOWS window heights of the view: lays out its
    /// estimated blocks from one window height above the upper of the two down to one below
    /// the lower, and answers true; a scroll to the target then needs nothing above. False,
    /// laying out nothing, for a target farther away.
    bool layOutNearView(const Block* target);
    static constexpr int NEAR_VIEW_WINDOWS = 2;
    /// The content's end among estimated heights, as the scroll bar's end shows it: the last
    /// window height laid out from the last block up, the view at the new end.
    void scrollToEndAmongEstimates();
    /// The view at the content y (clamped), laying out only what it shows.
    void placeViewAmongEstimates(int target);
    /// `scrollTo`; with laidOut the place and the window there need no layout from the first
    /// block.
    void scrollTo(int target, int flags, bool laidOut);
    Block* createBlock(const std::shared_ptr<Document>& document, int start, int length);
    /// What a fill of many ranges keeps between its adds, so that no add walks the chain: its
    /// last block, and per document its last block (null: none in the chain) for the
    /// documents whose blocks are placed by their own document's blocks only.
    struct FillCursor {
        Block* tail = nullptr;
        std::unordered_map<const Document*, Block*> lastOfDocument;
    };
    /// `addText`, keeping the cursor (when given) true for the chain.
    void addTextWithCursor(const std::shared_ptr<Document>& document, int start, int length,
                           bool intoBuffer, Block* anchor, FillCursor* cursor);
    void registerObservers();
    int textWidth() const;
    bool isShown(const Document* document) const;
    void followContentChange(const DocumentChangeEvent& event);
    void followReplacement(const DocumentChangeEvent& event);
    /// The repaint of `repaintRange` asked of the view now.
    void repaintRangeNow(const Document* document, const Range& range);
    /// The whole window repainted, or, while an edit at the caret runs, noted for its end.
    void repaintAll();
    /// An edit at the caret by the keys (a commit of typed text, a character deleted) runs
    /// between the two: the whole-window repaints asked meanwhile (each passage the edit moves
    /// or widens asks for one) are held back, and at the end of the outermost edit only what
    /// the edit can have changed is repainted: from the line above the first changed position
    /// to the bottom of the block holding the last one. When the content's height changed, the
    /// lines below that block are moved as painted (`EditorView::moveRows`) and only their
    /// paragraph numbers' column is repainted; a scroll to the caret meanwhile moves the
    /// picture as a scroll does. The whole window when a change reached another document, a
    /// selection or a passage's handles show, or the document was or became empty (the
    /// placeholder).
    void beginLocalEdit();
    void endLocalEdit();
    /// Runs `beginLocalEdit` and, at its end, `endLocalEdit`.
    class LocalEditScope {
    public:
        explicit LocalEditScope(EditorModel& model) : model(model) { model.beginLocalEdit(); }
        ~LocalEditScope() { model.endLocalEdit(); }
        LocalEditScope(const LocalEditScope&) = delete;
        LocalEditScope& operator=(const LocalEditScope&) = delete;

    private:
        EditorModel& model;
    };
    /// The band of `endLocalEdit`; false when it cannot be told (the whole window then).
    bool repaintLocalEditBand();
    /// Records that the timestamps of `document` moved from `from` onward inside a command context.
    void noteTimestampRefresh(const Document* document, int from);
    /// The caret's document position and document; -1 and null without a caret.
    int caretPosition(const Document*& document) const;
    bool contextKeepsCaret() const;
    /// One character or pair step from the position in the document.
    static int stepLeft(const Document* document, int position);
    static int stepRight(const Document* document, int position);
    void afterCaretMove();
    /// Up (-1) or down (1) at the remembered column.
    void moveCaretVertically(int direction);
    /// A page up (-1) or down (1).
    void moveCaretByPage(int direction);
    void moveCaretToPara(bool next);
    bool hitBlockAt(int x, int y, Block*& block, int& position) const;
    void restoreSavedAnchor();
    /// Re-renders the shown blocks of a speaker range's document that it touches.
    void followSpeakerRange(const Passage* passage);
    /// The hits of the stored term in the block's range; empty for an empty or invalid term.
    std::vector<Range> searchBlock(const Block* block, const Range& range) const;
    /// Selects the hit as the navigation does (caret at its start, scrolled into view); true
    /// for a hit of length 1 or more.
    bool selectSearchHit(Block* block, const Range& hit);
    SlotResult onPersonModified(PersonActionData data);
    CommentList commentsByVisibility(bool visible) const;
    /// Clears all selections when one lies in one of the memos.
    void clearSelectionsIn(const MemoList& memos);
    /// Puts the caret back at its document position (the last block holding it).
    /// A hint (a block of the document at or before the position) shortens the search.
    void restoreCaret(const std::shared_ptr<Document>& document, int position,
                      Block* hint = nullptr);
    /// Outside the local-memo mode: the comment's shown memo run built anew behind its owner
    /// block (returned in owner); false when none of its memos shows.
    bool rebuildMemoRun(const std::shared_ptr<Comment>& comment, Block*& owner);
    /// The refresh of comments ending at a content change's start.
    void refreshCommentsEndingAt(const Document* document, int position);
    /// The scroll bar after memo blocks came or went.
    void refreshScrollBar();
    /// Shown blocks that hold another policy get the current one and are marked dirty.
    void giveQuotePolicyToShownBlocks();

    EditorView& view;
    EditorState state;
    int editorStyle = 0;
    bool enabled = false;
    bool aiImpulseCreationEnabled = true;
    bool aiDialogCreationEnabled = true;
    Block* startBlock = nullptr;
    Block* bufferStartBlock = nullptr;
    std::shared_ptr<QuotePolicy> quotePolicy;
    /// Replaced policies that buffered blocks may still hold; released when they are shown.
    std::vector<std::shared_ptr<QuotePolicy>> retiredQuotePolicies;
    kastr typingBuffer;
    // Where the last speaker detection left the caret, and the text's length then.
    struct DetectedLabel {
        std::weak_ptr<Document> document;
        int caret = -1;
        int length = -1;
    } detectedLabel;
    // The undo step the last commit made, which the next one joins when it types on there.
    struct TypingStep {
        int groupId = 0;
        std::weak_ptr<Document> document;
        int end = -1;             // where the commit's text ended
        std::uint64_t stepId = 0; // the command stack's step after the commit
        std::chrono::steady_clock::time_point at;
        bool endedWord = false; // its last character ends a word
        bool holdsWord = false; // the step holds a character of a word
        bool endedParagraph = false;
    };
    TypingStep typingStep;
    std::function<std::chrono::steady_clock::time_point()> typingClock;
    bool continuesTypingStep(const std::shared_ptr<Document>& document, int position,
                             const kastr& text, std::uint64_t currentStep,
                             std::chrono::steady_clock::time_point now) const;
    /// Inserts one piece of a commit as the typing step's rules give it; returns its end.
    int insertTypedPiece(Command& anchor, const std::shared_ptr<Document>& document,
                         const std::shared_ptr<CommandStack>& stack, int position,
                         const kastr& text, bool replacesSelection,
                         std::chrono::steady_clock::time_point now);
    int toggleStyle = 0;
    DocPos toggleStylePosition = DocPos::NULL_POS;
    bool suppressEnter = false;
    std::shared_ptr<EditorInputPolicy> inputPolicy;
    EditorInputLimitState inputLimitState;
    bool caretMovedByUser = false;
    bool playButtonSelected = false;
    CoreRect caretColumnRect = NULL_RECT;
    bool active = false;
    std::optional<RelativeCaretPos> savedCaretPos;
    int savedScrollPosition = -1;
    std::shared_ptr<Project> customProject;

    kastr searchString;
    int searchMode = 0;
    int searchResults = 0;
    kastr invalidSearchTerm;
    std::string searchError;
    bool replacing = false;

    SelectionList selections;
    SelectionList selectionSnapshot;
    bool startNewSelection = true;
    Block* selectionAnchorBlock = nullptr;
    int selectionAnchorPos = -1;
    /// A fresh editor holds no selection: it starts cleared, so that its first selections are
    /// announced like those made after any clear.
    bool selectionsCleared = true;
    ParagraphAnchor paragraphAnchor;
    std::shared_ptr<PassageHandles> passageHandles;
    bool codingSelected = false;

    Margins margins;
    BlockSizes blockSizes;
    CoreRect viewRect{0, 0, 0, 0};
    CoreSize contentSize{0, 0};
    CoreSize lastWindowSize{0, 0};
    double zoom = 1.4;
    double localZoom = 0.3999999999999999;
    double globalZoomFactor = 1.0;
    int fontPointSize = 10;
    bool monoEnabled = false;
    int fixedWidth = -1;
    int maxUnderlines = 4;

    bool renderTimerRunning = false;
    bool renderPending = false;
    bool renderOnlyDirty = false;
    kastr renderText;
    int deferredRenderContext = -1;
    /// Timestamps moved while a command context was open: when it ends, the timestamp tokens of
    /// each such document's blocks are refreshed from the earliest moved position onward.
    std::vector<std::pair<const Document*, int>> timestampRefreshFrom;
    /// The last content change of a shown document, until the move of its stamps that follows
    /// it or the next change of its content. The stamps behind the change then move as far as
    /// its blocks did, so those blocks show what they showed; only a block laid out between the
    /// two (the stamps still at their old places) may show a wrong one.
    struct StampsFollowing {
        const Document* document = nullptr;
        /// The range the stamps' move names: the inserted stretch, or behind a removal its end
        /// and length (as the text was before it).
        Range move = Range::NULL_RANGE;
        /// The blocks of the document laid out meanwhile, as identities: compared with the
        /// chain's blocks, never followed (one may be gone).
        std::vector<const Block*> laidOut;
    };
    StampsFollowing stampsFollowing;
    /// The edit at the caret that runs (see `beginLocalEdit`): its depth, the stretch its content
    /// changes touched, and what the view showed before it.
    struct LocalEdit {
        int depth = 0;
        const Document* document = nullptr;
        int position = -1;
        /// The last position the changes reached (a split paragraph's new block holds it).
        int end = -1;
        bool wholeAsked = false;
        /// The view scrolled during the edit (to keep the caret shown).
        bool scrolled = false;
        /// The document's paragraphs before the edit, and of them those that hold text (the
        /// numbers count those).
        int paragraphs = 0;
        int numbered = 0;
        bool otherDocument = false;
        int contentHeight = 0;
        int scrollPosition = 0;
        bool wasEmpty = false;
        /// The blocks in front of the change laid out again with another height meanwhile (a
        /// paragraph's space below follows whether the next one is empty), compared only,
        /// never followed; too many for a band when `manyResized`.
        std::vector<const Block*> resized;
        bool manyResized = false;
    };
    LocalEdit localEdit;
    /// Passage notices inside a command context (an edit moves thousands of codings) ask for one
    /// repaint when it ends instead of one each.
    bool repaintPending = false;
    /// The ranges to repaint when the open command context ends (none while a whole repaint is
    /// pending).
    std::vector<std::pair<const Document*, Range>> pendingRepaintRanges;
    /// Codings about to be deleted: their lines are repainted once they are gone.
    struct DeletedCoding {
        const void* passage;
        const Document* document;
        Range range;
    };
    std::vector<DeletedCoding> deletedCodings;
    int renderCount = 0;
    /// Set by a visible-first layout; cleared when a walk over the blocks finds none estimated.
    bool estimatesPending = false;
    /// Between the start and the end of a clearing of the shown project's registries: the
    /// passage notices it sends concern nothing shown.
    bool clearingShownProject = false;
    /// Where the idle layout goes on: the block the last slice stopped before (compared by
    /// address with the index's slot, so a block deleted since is not touched), and whether its
    /// pass began at the first block (else at the view) and laid anything out. A pass from the
    /// first block to the end that lays out nothing ends the idle layout.
    struct IdleLayoutCursor {
        const Block* block = nullptr;
        int slot = -1;
        bool fromFirst = false;
        bool landed = false;
    };
    IdleLayoutCursor idleCursor;
    /// The blocks' tops by position (`getBlockAt`, `getBlockTop`).
    mutable BlockIndex blockIndex;
    bool commentsDirty = true;
    bool memoTargetsDirty = true;
    std::vector<MemoDeleteTarget> visibleDeleteTargets;
    VisibleComments visibleComments;
    std::vector<std::weak_ptr<Memo>> locallyCreatedMemos;
    std::vector<std::weak_ptr<Memo>> collapsedLocalMemos;
    Range draggedCommentRange = Range::NULL_RANGE;
    /// Counts memo block deletions, so that walks over the chain notice that blocks went.
    int memoBlockDeletions = 0;
    /// The first block of the chain the last `removeMemoBlocksInChainOf` worked on.
    Block* lastChainHead = nullptr;

    ScrollPos savedScrollPos;
    std::shared_ptr<Document> savedAnchorDocument;
    /// The passage owning the saved anchor's memo, kept so that its range is known after a merge
    /// replaced it.
    std::shared_ptr<Passage> savedAnchorOwner;

    // Last: the registrations end first, before any member they could reach is gone.
    ScopedConnections personConnections;
    ObserverRegistrations registrations;
};
