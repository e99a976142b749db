#pragma once

#include "utils/Range.h"

#include <memory>

/// A lock on model data that the AI stream holds while it writes into a document, so that
/// the editor refuses conflicting user changes.
class DataLock {
public:
    virtual ~DataLock() = default;
    /// Whether holding both locks at once is not allowed.
    virtual bool conflicts(const DataLock& other) const = 0;
    virtual std::unique_ptr<DataLock> clone() const = 0;
};

/// A lock of one kind of change over a range of a document (by document id). Two range locks
/// conflict when they have the same document and kind and their ranges intersect. For content
/// an empty range stands for an insertion at its position: it conflicts only with a range that
/// holds the position inside (text may go directly before and behind a locked range).
class RangeLock : public DataLock {
public:
    enum class Kind { STYLE, CODING, COMMENT, CONTENT };

    RangeLock(int documentId, Kind kind, const Range& range)
        : documentId_(documentId), kind_(kind), range_(range) {}

    int getDocumentId() const { return documentId_; }
    Kind getKind() const { return kind_; }
    const Range& getRange() const { return range_; }

    bool conflicts(const DataLock& other) const override {
        auto o = dynamic_cast<const RangeLock*>(&other);
        if (!o || o->documentId_ != documentId_ || o->kind_ != kind_)
            return false;
        if (kind_ == Kind::CONTENT)
            return contentConflicts(range_, o->range_);
        return o->range_.intersects(range_);
    }
    std::unique_ptr<DataLock> clone() const override { return std::make_unique<RangeLock>(*this); }

private:
    static bool contentConflicts(const Range& a, const Range& b) {
        if (a.getLength() == 0 && b.getLength() == 0)
            return false;
        if (a.getLength() == 0)
            return b.getStart() < a.getStart() && a.getStart() < b.getEnd();
        if (b.getLength() == 0)
            return a.getStart() < b.getStart() && b.getStart() < a.getEnd();
        return a.getStart() < b.getEnd() && b.getStart() < a.getEnd();
    }

    int documentId_;
    Kind kind_;
    Range range_;
};

class StyleRangeLock : public RangeLock {
public:
    StyleRangeLock(int documentId, const Range& range)
        : RangeLock(documentId, Kind::STYLE, range) {}
};

class CodingRangeLock : public RangeLock {
public:
    CodingRangeLock(int documentId, const Range& range)
        : RangeLock(documentId, Kind::CODING, range) {}
};

class CommentRangeLock : public RangeLock {
public:
    CommentRangeLock(int documentId, const Range& range)
        : RangeLock(documentId, Kind::COMMENT, range) {}
};

/// Held over a streaming answer: the user's typing, deleting and pasting stay out of it.
class ContentRangeLock : public RangeLock {
public:
    ContentRangeLock(int documentId, const Range& range)
        : RangeLock(documentId, Kind::CONTENT, range) {}
};
