/*
 * Presents a text as an entity row on top of PaintedEntity. The text is held weakly and locked for
 * each query; its name passes through the nameLabel member on the way to the label.
 */
#include "entityrows/PaintedText.h"

#include "data/Text.h"

PaintedText::PaintedText(std::weak_ptr<Text> text, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), text(std::move(text)) {
    initType(pgfMask(PGFItemType::PAINTED_TEXT, getTypeMask()), PGFItemType::PAINTED_TEXT);
}

PaintedText::PaintedText(Styles* styles, std::weak_ptr<Text> text, bool withClose)
    : PaintedEntity(styles, withClose), text(std::move(text)) {
    initType(pgfMask(PGFItemType::PAINTED_TEXT, getTypeMask()), PGFItemType::PAINTED_TEXT);
}

// nameLabel is left out of the copy and starts in its default state.
PaintedText::PaintedText(const PaintedText& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), text(other.text) {
    initType(pgfMask(PGFItemType::PAINTED_TEXT, getTypeMask()), PGFItemType::PAINTED_TEXT);
}

wxString PaintedText::getLabel() const {
    const std::shared_ptr<Text> locked = text.lock();
    return locked ? nameLabel.of(locked->getName()) : wxString();
}

std::shared_ptr<Memoable> PaintedText::getMemoableShPtr() const {
    return text.lock();
}
