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
/// conflict when they have the same document and kind and their ranges intersect.
class RangeLock : public DataLock {
public:
    enum class Kind { STYLE, CODING, COMMENT };

    RangeLock(int documentId, Kind kind, const Range& range)
        : documentId_(documentId), kind_(kind), range_(range) {}

    int getDocumentId() const { return documentId_; }
    Kind getKind() const { return kind_; }
    const Range& getRange() const { return range_; }

    bool conflicts(const DataLock& other) const override {
        auto o = dynamic_cast<const RangeLock*>(&other);
        return o && o->documentId_ == documentId_ && o->kind_ == kind_ &&
               o->range_.intersects(range_);
    }
    std::unique_ptr<DataLock> clone() const override { return std::make_unique<RangeLock>(*this); }

private:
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
