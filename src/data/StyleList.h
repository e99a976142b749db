#pragma once

#include "utils/Range.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

/// Character style flags of document text; a position carries any combination. 0 is "no
/// style" and is never stored in a `StyleList`. The project file names them "bold",
/// "italic", "underline", "strikethrough" and "emphase".
enum Style : int {
    STYLE_NONE = 0,
    STYLE_BOLD = 1,
    STYLE_ITALIC = 2,
    STYLE_UNDERLINE = 4,
    STYLE_STRIKETHROUGH = 8,
    STYLE_EMPHASIS = 16,
};

/// For each style flag the ranges that carry it. Every operation keeps each flag's list in
/// normal form: sorted by start, positive lengths, no two ranges overlapping or touching.
/// A style value with several bits applies to each of its flags. Plain value type.
class StyleList {
public:
    /// The five flags in their fixed order 1, 2, 4, 8, 16.
    static constexpr std::array<int, 5> styleTypes{STYLE_BOLD, STYLE_ITALIC, STYLE_UNDERLINE,
                                                   STYLE_STRIKETHROUGH, STYLE_EMPHASIS};

    /// A copy of the ranges of one flag, in position order; empty for none (and for a value
    /// that is not a single flag).
    std::vector<Range> getStyleRanges(int style) const;
    /// The flags in force at the position, or'ed together.
    int getStyle(int pos) const;
    /// Adds the style over the range, joined with overlapping and touching ranges of the same
    /// flag. An empty range adds nothing.
    void addStyle(const Range& range, int style);
    /// Takes the style off the range, splitting longer ranges.
    void removeStyle(const Range& range, int style);
    /// Replaces the ranges of one flag (normalised).
    void setStyleRanges(int style, std::vector<Range> ranges);
    bool isEmpty() const;
    void clear() { ranges_.clear(); }
    /// Maps every range through the function, drops results with a length <= 0 and joins
    /// ranges that now overlap or touch. The function should build its result with the setters:
    /// the `Range` constructor turns a negative length into a positive range.
    void remapRanges(const std::function<Range(const Range&)>& fn);
    /// The ranges clipped to the window; positions stay absolute.
    StyleList clippedTo(const Range& window) const;
    /// Every range moved by delta.
    void shift(int delta);
    /// Smallest start and largest end of all ranges; `Range::NULL_RANGE` when empty.
    Range getCoverage() const;

    bool operator==(const StyleList& other) const { return ranges_ == other.ranges_; }
    bool operator!=(const StyleList& other) const { return !(*this == other); }

    /// Sorts, drops empty ranges and joins overlapping or touching ones.
    static void normalise(std::vector<Range>& ranges);

private:
    std::map<int, std::vector<Range>> ranges_; ///< only single flags with a non-empty list
};
