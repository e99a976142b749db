#pragma once

#include "data/Passage.h"

#include <memory>

class TextReplacementMap;

/// A range the user selected in a document of the editor (held shared). Selections live outside
/// the passage registries; the commands that act on the selected text read their document and
/// range, and may set the range to where the text went after earlier changes. The anchor is
/// where the user started the selection; `setEnd` spans from it.
class Selection : public Passage {
public:
    /// The anchor is the range's start.
    Selection(const std::shared_ptr<Document>& document, const Range& range);

    std::shared_ptr<Passage> clone() const override;
    std::string toString() const override;

    int getAnchor() const { return anchor; }
    /// The range between the anchor and pos, in either order (empty at the anchor).
    void setEnd(int pos);
    /// Grows the range to include pos; false when pos lies inside it already.
    bool extend(int pos);
    /// With another selection: the span of both ranges; the anchor stays. Other passages change
    /// nothing.
    void merge(const std::shared_ptr<Passage>& passage);
    /// Start, end and anchor follow a text change.
    void mapPositions(const TextReplacementMap& map);

private:
    int anchor;
};
