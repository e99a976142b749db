#pragma once

#include "data/DataItem.h"
#include "data/DataItemType.h"
#include "data/LifeCycle.h"
#include "data/TypedObject.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <string>

class Document;

/// How a passage follows text typed at its end and which partners it merges with. Person
/// ranges use `PERSON`; everything else `DEFAULT`.
enum class PassagePolicy { DEFAULT, PERSON };

/// A range of one document (held shared; a passage exists for exactly one document). Base of
/// codings, comments, meta-information ranges and the editor's ranges. Range setters do not
/// notify (the passage commands do); they stamp the modification time and keep the passage
/// registry's order up to date.
class Passage : public DataItem, public LifeCycle, public virtual TypedObject<PassageType> {
public:
    Passage(const std::shared_ptr<Document>& document, const Range& range,
            PassagePolicy policy = PassagePolicy::DEFAULT);
    Passage(const Passage& other);
    /// Copies what the copy constructor copies (not the life cycle); tells no registry, so it is
    /// for unregistered ranges (the editor's records) only.
    Passage& operator=(const Passage& other);
    ~Passage() override;

    /// A new passage (new id) of the same kind with the same document and range.
    virtual std::shared_ptr<Passage> clone() const;
    /// The same exact kind, the same document, and the ranges overlap or touch.
    virtual bool mergeable(const std::shared_ptr<Passage>& partner) const;
    virtual bool mergeable(const Passage* partner) const;
    /// The same exact kind and document as the partner, and this range overlaps or touches r.
    bool mergeable(const Passage& partner, const Range& r) const;
    int hashCode() const override;
    std::string toString() const override;
    /// Range order: start, then length.
    virtual bool isLessThen(const Passage& other) const;

    std::shared_ptr<Project> getProject() const override;

    const std::shared_ptr<Document>& getDocument() const { return document_; }
    const Range& getRange() const { return range_; }
    void setRange(const Range& range);
    int getStart() const { return range_.getStart(); }
    int getEnd() const { return range_.getEnd(); }
    int getLength() const { return range_.getLength(); }
    void setStart(int start);
    void setLength(int length);
    bool inRange(int pos) const { return range_.inRange(pos); }
    bool intersects(const Range& r) const { return range_.intersects(r); }
    bool isInSameDocument(const Passage& other) const { return document_ == other.document_; }

    PassagePolicy getPolicy() const { return policy_; }

    /// Moves both ends inward over invisible positions (white space or outside the content).
    /// A range starting at or beyond the content's end is left alone; a range of white space
    /// only ends with length 0.
    void trim();
    /// The same for paragraph separators only.
    void trimParSign();
    /// A length <= 0 becomes the one-character range of the first visible character at or
    /// after the start, else of the nearest visible one before it.
    void extendEmptyPassage();
    bool isInvisible() const;

    /// Whether text inserted at r.start extends this passage. DEFAULT: start < r.start < end;
    /// PERSON: start < r.start <= end.
    bool appendPolicyMet(const Range& r) const;
    /// Whether this passage, as a merge candidate, accepts a partner at r. DEFAULT: always.
    /// PERSON: when the ranges intersect; when they only touch, unless a paragraph separator
    /// stands just before the touching point or a speaker marker opening its paragraph stands
    /// at it (a touching point at 0 accepts).
    bool mergePolicyMet(const Passage& partner, const Range& r) const;

    /// True for the same object; for the same exact kind in the same document when the ranges
    /// overlap or touch; for any two passages of one document with only paragraph separators,
    /// CR and LF between them (in either order).
    bool isDirectNeighbour(const Passage& other) const;
    /// The reference line of the passage: its document's reference of its range (a text's
    /// paragraphs, a memo's owner); empty without a document.
    kastr buildReference() const;

    /// Only U+2029, CR and LF between the end of a and the start of b (nothing counts too).
    static bool onlyBlockSeparatorsBetweenPassages(const Passage& a, const Passage& b);
    /// a before b by their own order (`isLessThen`).
    static bool compare(const std::shared_ptr<Passage>& a, const std::shared_ptr<Passage>& b);

    /// The same document object and an equal range.
    bool operator==(const Passage& other) const;

protected:
    /// Sets the range without stamping the time or telling the registry: for ranges that are
    /// never registered (the editor's blocks), whose moves would otherwise cost a registry
    /// look-up each.
    void setRangeUnregistered(const Range& range) { range_ = range; }

private:
    friend class PassageRegistry;
    friend class PassageBulkEdits; // the registry's bulk moves

    /// Stamps the time and tells the registry the range the passage had before.
    void rangeChanged(const Range& before);
    /// Moves the passage by offset and stamps the given time, telling no one: for the
    /// registry's bulk moves, which keep their lists in order themselves.
    void shift(int offset, LifeCycle::TimePoint when) {
        range_.setStart(range_.getStart() + offset);
        setModificationTime(when);
    }

    std::shared_ptr<Document> document_;
    Range range_;
    PassagePolicy policy_;
};
