#pragma once

#include "data/DocRange.h"
#include "entityrows/PaintedEntity.h"

/// The row of a range of a document, labelled with its reference line (title and paragraph
/// numbers). It keeps its own copy of the range, which holds the document alive while the row
/// lives; later edits do not move the copy. It has no memo owner. GUI thread only.
class PaintedDocRange : public PaintedEntity {
public:
    /// On the filter item background (71, 71, 71) unless the theme sets another.
    PaintedDocRange(const DocRange& range, bool withClose, Theme theme);
    PaintedDocRange(const PaintedDocRange& other);
    PaintedDocRange* clone() const override { return new PaintedDocRange(*this); }

    const DocRange& getDocRange() const { return range; }
    /// Computed each time: a changed title shows at the next layout.
    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override { return nullptr; }

private:
    DocRange range;
};
