/*
 * Labels a row with the reference string its document gives for the stored range, asked for again
 * at each call.
 */
#include "entityrows/PaintedDocRange.h"

#include "data/Document.h"
#include "gui/GuiColours.h"
#include "utils/Converter.h"

PaintedDocRange::PaintedDocRange(const DocRange& range, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), range(range) {
    initType(pgfMask(PGFItemType::PAINTED_DOC_RANGE, getTypeMask()),
             PGFItemType::PAINTED_DOC_RANGE);
    setBackgroundColour(WIDGET_FILTER_ITEM_BG_CLR);
}

PaintedDocRange::PaintedDocRange(const PaintedDocRange& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), range(other.range) {
    // The base copy constructor leaves the plain entity type, so the row's own type is set after
    // it.
    initType(pgfMask(PGFItemType::PAINTED_DOC_RANGE, getTypeMask()),
             PGFItemType::PAINTED_DOC_RANGE);
}

wxString PaintedDocRange::getLabel() const {
    const std::shared_ptr<Document>& document = range.getDocument();
    // A range without a document gives an empty label.
    if (!document)
        return wxString();
    return Converter::kastr2wxstr(document->getReferenceString(range.getRange()));
}
