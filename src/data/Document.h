#pragma once

#include "data/DataItem.h"
#include "data/DataItemType.h"
#include "data/DocumentProperty.h"
#include "data/EditMode.h"
#include "data/LifeCycle.h"
#include "data/SearchMode.h"
#include "data/StyleList.h"
#include "data/TypedObject.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

/// A document: its content and its paragraph starts. Positions and lengths count UTF-16 code
/// units of the content (a character outside the basic plane counts two). Paragraphs are
/// separated by U+2029; the paragraph starts are 0 followed by i + 1 for every U+2029 at i,
/// and every content edit keeps them so.
///
/// Content edits change only content and paragraph starts and announce themselves through
/// `DocumentRegistry::updateNotification`, unless the document's notifications are off. Styles,
/// passages, persons and timestamps follow an edit through the commands that make it.
/// GUI thread.
class Document : public DataItem, public LifeCycle, public virtual TypedObject<DataItemType> {
public:
    explicit Document(const std::shared_ptr<Project>& project = nullptr);
    /// A new document holding a copy of the range of the source, its paragraph starts and its
    /// styles shifted (0 first).
    Document(const Document& source, const Range& range);
    ~Document() override;

    /// 0 plain document, 1 text (and its dialog kinds), 2 memo or AI impulse.
    virtual int getDocType() const { return 0; }

    const kastr& getContent() const { return content_; }
    int getContentLength() const { return static_cast<int>(content_.size()); }
    bool isEmpty() const { return content_.empty(); }
    /// The text of the range, clamped to the content; empty at or beyond the end.
    kastr getSubcontent(const Range& range) const;
    kastr getSubcontent(int start, int length) const;

    std::vector<int> getParaStarts() const { return paraStarts_; }
    /// The starts s with range start <= s <= range end, ascending.
    std::vector<int> getParaStartsInRange(const Range& range) const;
    /// The start of the paragraph holding the position (0 without starts).
    int getParaStartForPosition(int pos) const;
    /// The index of the paragraph holding the position; −1 without starts.
    int getParagraphIndexByCharIndex(int pos) const;
    /// The start of the paragraph with the index; −1 when there is none.
    int getParaStartPosition(int index) const;
    /// The paragraph with the index including its separator; `Range::NULL_RANGE` when absent.
    Range getParaRange(int index) const;
    bool isLastPara(int index) const;
    int getParagraphCount() const { return static_cast<int>(paraStarts_.size()); }
    /// The paragraph's text without the separator; empty when absent.
    kastr getTextForParagraph(int index) const;

    /// The start of the line that holds the position when its paragraph is laid out in lines
    /// of `width` character cells (monospaced): a line feed ends a line; a line that would
    /// overflow breaks after its last blank, or after `width` cells when it has none. The
    /// position is first clamped to the content; a blank overhanging a full line has its place
    /// at the start of the next line, and the position is moved there. A width below 1 gives
    /// the paragraph start.
    int getLineStartForPosOnFixedWidth(int& pos, int width) const;

    /// True outside the content; else whether U+2029 stands there.
    bool isParSign(int pos) const;
    /// False outside the content; else whether the speaker marker U+F476 stands there.
    bool isPersonCharAt(int pos) const;
    std::vector<int> getPersonCharPositions() const;
    /// Unicode white space (U+2029, LF and NBSP included) or outside the content. Markers are
    /// visible.
    bool isInvisiblePosition(int pos) const;
    bool isInvisibleRange(const Range& range) const;
    bool isUnicodeWhitespace(int pos) const;
    bool isUnicodePunctuation(int pos) const;

    /// Inserts the text at the position; paragraph starts after the position move by the
    /// text's length and each given start (relative to the position) is added unless present.
    /// Event: the inserted range, `INSERT`, `CONTENT`. Throws std::out_of_range for a position
    /// outside 0..length.
    void insertTextWithParStarts(int pos, const kastr& text, const std::vector<int>& relStarts);
    /// Removes the range's text (length −1: everything from the start; a length beyond the end
    /// is clamped); starts inside the range go, later ones move back. Event: the range,
    /// `DELETE`, `CONTENT`. Throws std::out_of_range for a start outside 0..length.
    void removeContent(const Range& range);
    /// Appends U+2029, a paragraph start and the text. Event: `APPEND`, `CONTENT`.
    void appendParagraph(const kastr& text);
    /// Appends the text to the last paragraph (which must hold no U+2029). Event: the appended
    /// range, `APPEND`, `CONTENT`.
    void appendText(const kastr& text);
    /// Appends the other document's content as new paragraphs (an empty last paragraph of this
    /// one takes the first of them) with its codings, comments and meta-information ranges
    /// shifted likewise (new registered passages). Nothing for the document itself.
    virtual void appendDocument(const Document& other);

    /// Replaces content and paragraph starts as given (taken over when moved in); sends
    /// nothing.
    void setContent(kastr content, std::vector<int> paraStarts);
    /// Exchanges content and paragraph starts with the given ones, without copying either;
    /// sends nothing.
    void swapContent(kastr& content, std::vector<int>& paraStarts);
    /// Replaces the content by the paragraphs joined by U+2029 (at least one is required;
    /// an empty list gives one empty paragraph) and clears the styles; sends nothing.
    void setContent(const std::vector<kastr>& paragraphs);

    void setInfoOnUpdate(bool on) { infoOnUpdate_ = on; }
    bool isInfoOnUpdate() const { return infoOnUpdate_; }

    virtual bool allowsUserTextEditing() const { return true; }
    virtual bool allowsUserPersonEditing() const { return false; }
    virtual bool allowsUserAIImpulseCreation() const { return false; }
    virtual bool allowsUserAIDialogCreation() const { return false; }
    virtual bool allowsMemoCreation() const { return false; }
    virtual bool allowsPlayback() const { return false; }

    /// The paragraph starts implied by a content: 0, then i + 1 for every U+2029 at i.
    static std::vector<int> computeParaStarts(const kastr& content);

    // --- styles ---------------------------------------------------------------------------------
    // The style edits that send an event do so through `DocumentRegistry::updateNotification`
    // (property `STYLES`); the ones that follow a content edit send nothing.

    StyleList& getStyles() { return styles_; }
    const StyleList& getStyles() const { return styles_; }
    /// The style ranges clipped to the range, in document positions.
    StyleList getStylingsInRange(const Range& range) const;
    /// A toggle: when exactly one range of the style meets the range and contains it, the style
    /// is taken off the range, else it is added. Event `INSERT`. Style 0 changes nothing and
    /// only sends the event (the undo of a style removal relies on it).
    void insertStyling(const Range& range, int style);
    /// Adds the style over the range without toggling. Event `INSERT`.
    void addStyling(const Range& range, int style);
    /// Takes the style off the range, splitting longer ranges. Event `DELETE`.
    void removeStyling(const Range& range, int style);
    /// `removeStyling` for the flags 4, 1, 2, 8 and 16 in this order.
    void removeStylings(const Range& range);
    /// After text was inserted at the range: a style range [a, b) with a < p < b splits into
    /// [a, p) and [p + n, b + n); ranges with a >= p move by n; the inserted text stays plain.
    void insertUnstyled(const Range& range);
    /// After text was inserted at the range: a style range [a, b) with a < p <= b grows by n;
    /// ranges with a >= p move by n. Text typed at the end of a styled word takes its style,
    /// text typed before it does not.
    void expandStyling(const Range& range);
    /// After the range's text was removed: the range loses every flag, later ranges move back
    /// and ranges that now touch are joined.
    void narrowStyling(const Range& range);
    /// Within the span the list covers (its smallest start to its largest end), each flag's
    /// ranges become those of the list; outside it nothing changes. An empty list changes
    /// nothing. Replacing everything is assigning `getStyles()`.
    void overrideStylings(const StyleList& list);

    // --- derived text ------------------------------------------------------------------------

    /// The whole content as plain text (see the range form).
    kastr getPlainContent() const;
    /// The range's content starting at its start; every speaker marker with a known person
    /// becomes "Name: ". A text also writes its visible timestamp markers as their stored time in
    /// ISO notation; other markers stay.
    kastr getPlainContent(const Range& range) const;
    /// Replaces, from the end of the text to its start, every speaker marker at index i for
    /// which the document has a person at offset + i by the person's name, ":" and a blank.
    static void replacePersonChars(kastr& text, const Document& document, int offset);
    /// The reference line of a range: empty for `Range::NULL_RANGE`; otherwise the UI text
    /// "PARAGRAPH", a blank and the number (from 1, non-empty paragraphs only) of the paragraph
    /// at the range's start, then " - " and the number of the paragraph of its last character
    /// when that is a later one.
    virtual kastr getReferenceString(const Range& range) const;
    /// The 0-based index, among the non-empty paragraphs, of the last non-empty paragraph that
    /// starts at or before the position; −1 when there is none. A paragraph other than the
    /// last is non-empty when it holds a character besides its separator; the last when it
    /// starts before the end of the content.
    int getNonemptyParagraphByPosition(int pos) const;

    // --- search and words --------------------------------------------------------------------
    // A word is a maximal run of characters other than white space, "(", ")", U+F475, U+F476
    // and U+2029 (`WORD_REGEX`).

    /// The hits of the term inside the range, sorted by start (the longer first on equal starts),
    /// a hit that starts before the end of the previous kept one dropped. The term is split at
    /// ";" into alternatives; see `SearchMode` for the matching rules. Never throws: an
    /// alternative that is not a valid regular expression gives no hits and is reported by the
    /// result (`FindResult::isValid`, `getInvalidTerm`, `getError`); the valid alternatives
    /// still give theirs.
    FindResult find(const kastr& term, const Range& range, int mode) const;
    /// Over the whole content.
    FindResult find(const kastr& term, int mode) const;
    /// The first position at or after start and before start + length that holds one of the
    /// characters, relative to start; −1 when none.
    int findFirstInRange(const kastr& chars, int start, int length) const;
    /// The word that holds the position, or ends at it; `Range::NULL_RANGE` when none.
    Range getWordRange(int pos) const;
    /// The last word that ends at or before the position; `Range::NULL_RANGE` when none.
    Range getWordBefore(int pos) const;
    /// The first word that starts at or after the position; `Range::NULL_RANGE` when none.
    Range getWordAfter(int pos) const;
    /// Where a word-wise move to the left lands: the start of the word holding pos − 1, else
    /// of the nearest word before; 0 when there is none.
    int getWordstartOnLeft(int pos) const;
    /// Where a word-wise move to the right lands: the start of the next word after the word
    /// holding pos; the content's length when there is none.
    int getNextWordBegin(int pos) const;
    /// The number of words inside the range (a word cut by the range counts once).
    int getWordCountInRange(const Range& range) const;
    /// The run of characters outside the set that holds the position, found by scanning left
    /// from the character before the position and then right from the run's start;
    /// `Range::NULL_RANGE` when the position is not before the content's end.
    Range getRangeBoundedByCharClass(int pos, const kastr& set) const;
    /// The range widened to the whole words at its first and last character, then its start
    /// moved count times to the start of the previous alphanumeric word (stopping at 0) and its
    /// end count times to the end of the next one (stopping at the content's end).
    Range getRangeByWords(const Range& range, int count) const;
    /// From the start of the paragraph holding the range's start to the start of the paragraph
    /// after the one holding its end (the content's end for the last paragraph).
    Range getRangeByParagraphBounding(const Range& range) const;
    /// Whether the code unit at the position belongs to a word (false outside the content).
    bool isWordCharAt(int pos) const;
    /// The same for any text (usable on copies, from any thread).
    static bool isWordChar(const kastr& text, int pos);

    int hashCode() const override;
    std::string toString() const override;

protected:
    /// Sends a content change event through the document registry.
    void notifyChange(const Range& range, EditMode mode);
    /// Sends a change event of the property through the document registry (unless the
    /// document's notifications are off).
    void notifyChange(const Range& range, EditMode mode, DocumentProperty property);

private:
    /// Recounts `nonemptyUpTo_` from the paragraph before the index on (an edit can change the
    /// emptiness of the paragraph before its first changed start).
    void recountNonemptyFrom(int paragraph);

    kastr content_;
    std::vector<int> paraStarts_{0};
    /// For each paragraph, the number of non-empty paragraphs up to and including it; kept
    /// with every edit so that a look-up by position costs a binary search.
    std::vector<int> nonemptyUpTo_{0};
    StyleList styles_;
    bool infoOnUpdate_ = true;
};

/// True for an empty pointer and for the registry's null document alike.
bool isNullDocument(const Document* document);
