#pragma once

#include <string>
#include <vector>

/// A stretch of document text: a start position and a length, both counted in UTF-16 code
/// units of a document's content. Covers the half-open interval [start, start + length).
///
/// The constructor normalises its arguments (a negative length turns the range to end at the
/// given start, a negative start is clipped at 0 keeping the end); the setters and the in-place
/// shifts store what they are given, so a length can become negative through them. No
/// operation checks for arithmetic overflow: ranges are document positions far below 2^31.
class Range {
public:
    /// The marker for "no range at all" (start 0, length -1, as the constructor makes of
    /// (-1, -1)). Compare with == and !=; commands that take a range read it as "the whole
    /// content".
    static const Range NULL_RANGE;

    Range() = default;
    Range(int start, int length);

    int getStart() const { return start_; }
    int getLength() const { return length_; }
    int getEnd() const { return start_ + length_; }
    /// start + length - 1. For an empty or negative range there is no last position: a warning
    /// line is written to standard error and the computed value is returned anyway.
    int getLast() const;

    void setStart(int start) { start_ = start; }
    void setLength(int length) { length_ = length; }
    /// Sets start and end; an end before the start makes the range (0, 0).
    void setLimits(int start, int end);
    /// Moves the start n positions to the left, keeping the end.
    void prepend(int n);
    void append(int n) { length_ += n; }
    void move(int n) { start_ += n; }
    /// Widens the range so that pos becomes one of its borders (pos is not included as a
    /// character). Returns true when the range changed.
    bool extend(int pos);

    bool inRange(int pos) const { return start_ <= pos && pos < start_ + length_; }
    /// True when the ranges overlap or touch.
    bool mergeable(const Range& other) const;
    /// True when the ranges share a position. Ranges that only touch do not intersect; an empty
    /// range strictly inside a non-empty one does.
    bool intersects(const Range& other) const;

    /// This range becomes the span of both.
    void merge(const Range& other);
    static Range merge(const Range& a, const Range& b);
    /// The span of all ranges; the list must not be empty (an empty list gives NULL_RANGE).
    static Range calcCoverage(std::vector<Range> ranges);

    /// The overlap: (s, e - s) for an overlap, (s, 0) for touching ranges, (0, 0) for disjoint.
    Range getIntersection(const Range& other) const;
    static void getIntersection(const Range& a, const Range& b, Range& out);

    bool operator==(const Range& other) const {
        return start_ == other.start_ && length_ == other.length_;
    }
    bool operator!=(const Range& other) const { return !(*this == other); }
    /// By start, then by length.
    bool operator<(const Range& other) const {
        return start_ < other.start_ || (start_ == other.start_ && length_ < other.length_);
    }
    /// True when other lies inside this range.
    bool operator[](Range other) const;
    /// Removes other from this range where the remainder is one piece; otherwise this range
    /// stays as it is. Changes this range and returns it.
    Range& operator-(const Range& other);

    int hashCode() const;
    /// A diagnostic text with start, length and the object's address; nothing parses it.
    std::string toString() const;

private:
    int start_ = 0;
    int length_ = 0;
};

/// One border of a range, for sweeps over the borders of many ranges in position order. At an
/// equal index a right (closing) border sorts before a left (opening) one.
class RangeBorder {
public:
    RangeBorder(int index, bool left) : index_(index), left_(left) {}
    virtual ~RangeBorder() = default;

    int getIndex() const { return index_; }
    bool isLeft() const { return left_; }

    bool operator<(const RangeBorder& other) const {
        if (index_ != other.index_)
            return index_ < other.index_;
        return !left_ && other.left_;
    }

private:
    int index_;
    bool left_;
};
