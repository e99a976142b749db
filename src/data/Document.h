#pragma once

#include "data/DataItem.h"
#include "data/DataItemType.h"
#include "data/EditMode.h"
#include "data/LifeCycle.h"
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
    /// A new document holding a copy of the range of the source, its paragraph starts shifted
    /// (0 first).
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

    /// Replaces content and paragraph starts as given; sends nothing.
    void setContent(const kastr& content, const std::vector<int>& paraStarts);
    /// Replaces the content by the paragraphs joined by U+2029 (at least one is required;
    /// an empty list gives one empty paragraph); sends nothing.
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

    int hashCode() const override;
    std::string toString() const override;

protected:
    /// Sends a content change event through the document registry.
    void notifyChange(const Range& range, EditMode mode);

private:
    kastr content_;
    std::vector<int> paraStarts_{0};
    bool infoOnUpdate_ = true;
};

/// True for an empty pointer and for the registry's null document alike.
bool isNullDocument(const Document* document);
