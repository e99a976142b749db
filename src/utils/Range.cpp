/*
 * Does interval arithmetic on half-open stretches whose end is derived from start and length, not
 * stored. The constructor normalises its input, whereas the in-place operations write the two
 * numbers directly, so widening or trimming on the left must keep the old end in hand or correct
 * the length to match. Subtraction builds on the containment and intersection tests to decide
 * which side is cut.
 */
#include "utils/Range.h"

#include "utils/HashCode.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

const Range Range::NULL_RANGE(-1, -1);

// With (5, -3) the first step gives start 2, length 3. With (-1, -1) it gives start -2, length 1,
// and the clip then leaves start 0, length -1, which is NULL_RANGE.
Range::Range(int start, int length) : start_(start), length_(length) {
    if (length < 0) {
        length_ = -length;
        start_ = start + length;
    }
    // Only a negative start argument clips; a range turned below 0 by a negative length keeps
    // its start.
    if (start < 0) {
        // Must run before start_ is reset, so that the end stays put: (-2, 5) becomes (0, 3).
        length_ += start_;
        start_ = 0;
    }
}

int Range::getLast() const {
    if (length_ <= 0)
        std::fputs("Range with length <= 0 has no last position.\n", stderr);
    return start_ + length_ - 1;
}

void Range::setLimits(int start, int end) {
    start_ = start;
    if (end - start < 0) {
        start_ = 0;
        length_ = 0;
    } else {
        length_ = end - start;
    }
}

void Range::prepend(int n) {
    start_ -= n;
    length_ += n;
}

// A pos inside the range or equal to its end changes nothing; [3, 7) becomes [3, 10) for 10 and
// [1, 7) for 1.
bool Range::extend(int pos) {
    const int end = getEnd();
    if (pos > end) {
        length_ = pos - start_;
        return true;
    }
    if (pos < start_) {
        length_ = end - pos;
        start_ = pos;
        return true;
    }
    return false;
}

namespace {

// The range with the smaller start (a on equal starts) and the one with the greater end (a on
// equal ends).
const Range& firstOf(const Range& a, const Range& b) {
    return b.getStart() < a.getStart() ? b : a;
}
const Range& lastOf(const Range& a, const Range& b) {
    return b.getEnd() > a.getEnd() ? b : a;
}

} // namespace

bool Range::mergeable(const Range& other) const {
    return lastOf(*this, other).getStart() <= firstOf(*this, other).getEnd();
}

bool Range::intersects(const Range& other) const {
    // Without this test an empty range on a border would count: for [3, 6) and [3, 3) both helpers
    // pick [3, 6), and 3 < 6 holds.
    if (other.getEnd() == start_ || getEnd() == other.start_)
        return false;
    return lastOf(*this, other).getStart() < firstOf(*this, other).getEnd();
}

void Range::merge(const Range& other) {
    // Taken before start_ moves, because getEnd() is computed from it.
    const int end = std::max(getEnd(), other.getEnd());
    if (other.start_ < start_)
        start_ = other.start_;
    length_ = end - start_;
}

Range Range::merge(const Range& a, const Range& b) {
    const int s = std::min(a.start_, b.start_);
    const int e = std::max(a.getEnd(), b.getEnd());
    return Range(s, e - s);
}

Range Range::calcCoverage(std::vector<Range> ranges) {
    if (ranges.empty())
        return NULL_RANGE;
    int start = ranges.front().start_;
    int end = ranges.front().getEnd();
    for (size_t i = 1; i < ranges.size(); ++i) {
        start = std::min(start, ranges[i].start_);
        end = std::max(end, ranges[i].getEnd());
    }
    return Range(start, end - start);
}

Range Range::getIntersection(const Range& other) const {
    const int s = std::max(start_, other.start_);
    const int e = std::min(getEnd(), other.getEnd());
    if (e > s)
        return Range(s, e - s);
    if (e == s)
        return Range(s, 0);
    return Range(0, 0);
}

void Range::getIntersection(const Range& a, const Range& b, Range& out) {
    // Both limits are computed before out is written, so out may be a or b itself.
    out.setLimits(std::max(a.start_, b.start_), std::min(a.getEnd(), b.getEnd()));
}

bool Range::operator[](Range other) const {
    return start_ <= other.start_ && other.getEnd() <= getEnd();
}

Range& Range::operator-(const Range& otherRef) {
    const Range other = otherRef; // this range may be its own argument
    const int end = getEnd();
    if ((*this)[other]) {
        // [2, 10) minus [2, 5) leaves [5, 10); an equal range leaves an empty one at the old end.
        // With other strictly inside, neither branch applies.
        if (start_ == other.start_) {
            length_ = end - other.getEnd();
            start_ = other.getEnd();
        } else if (end == other.getEnd()) {
            length_ = other.start_ - start_;
        }
    } else if (other[*this]) {
        // Nothing of this range would remain as one piece.
    } else if (intersects(other)) {
        // Partial overlap: [2, 8) minus [5, 12) keeps [2, 5), and minus [0, 4) keeps [4, 8).
        if (other.start_ > start_) {
            length_ = other.start_ - start_;
        } else {
            length_ = end - other.getEnd();
            start_ = other.getEnd();
        }
    }
    return *this;
}

int Range::hashCode() const {
    // Feeds the same two fields that == compares, so equal ranges hash alike.
    return HashCode().add(start_).add(length_).getHashCode();
}

std::string Range::toString() const {
    std::ostringstream out;
    out << "Range[start=" << start_ << ", length=" << length_ << "] @"
        << static_cast<const void*>(this);
    return out.str();
}
