#pragma once

#include "utils/Range.h"

#include <cstddef>
#include <vector>

/// Describes a bulk edit of a text (many stretches replaced in one step) and maps positions of
/// the source text to the edited text in logarithmic time. Immutable after construction, so one
/// map can be shared read-only (as a shared pointer to const) by any number of threads.
class TextReplacementMap {
public:
    struct Edit {
        Range range;               ///< the replaced stretch of the source text
        int replacementLength = 0; ///< the length of the text that takes its place
    };

    /// Takes over the edits, which must be sorted by start and must not overlap (they may
    /// touch); the caller's vector is left empty. Maps built by the program use forward = true;
    /// an inverse has the opposite mode.
    explicit TextReplacementMap(std::vector<Edit>&& edits, bool forward = true);

    /// The position in the edited text for a position of the source text. A position inside a
    /// replaced stretch (its end included) maps to the start of the replacement, or to its end
    /// when toEnd is set; runs of touching edits are treated as one replacement.
    int mapPosition(int position, bool toEnd) const;
    /// The position in the text from which every replaced stretch is removed and nothing is
    /// inserted; a position inside a removed stretch collapses to where it was.
    int mapDeletedPosition(int position) const;
    /// From the start of the first edit to the end of the last; (0, 0) without edits.
    Range sourceRange() const;
    /// The map from the edited text back to the source text.
    TextReplacementMap inverse() const;

    const std::vector<Edit>& getEdits() const { return edits; }
    bool isForward() const { return forward; }

private:
    /// The number of edits whose start is at most position.
    size_t editsStartingUpTo(int position) const;

    std::vector<Edit> edits;
    std::vector<int> shifts;        ///< shifts[i]: length change caused by the first i edits
    std::vector<int> sourceOffsets; ///< sourceOffsets[i]: source length of the first i edits
    std::vector<size_t> runStart;   ///< first edit of the run of touching edits holding edit i
    std::vector<size_t> runEnd;     ///< last edit of that run
    bool forward;
};
