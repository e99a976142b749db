/*
 * Supplies a painted row with the name of an AI dialog that it does not own. Label and memo owner
 * are looked up through the weak pointer on each call, so a renamed or deleted dialog shows up at
 * the next query.
 */
#include "entityrows/PaintedAIDialog.h"

#include "data/AIDialog.h"
#include "utils/Converter.h"

PaintedAIDialog::PaintedAIDialog(std::weak_ptr<AIDialog> dialog, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), dialog(std::move(dialog)) {
    // Runs after the base constructor because it extends the type mask that one has set.
    initType(pgfMask(PGFItemType::PAINTED_AI_DIALOG, getTypeMask()),
             PGFItemType::PAINTED_AI_DIALOG);
}

PaintedAIDialog::PaintedAIDialog(Styles* styles, std::weak_ptr<AIDialog> dialog, bool withClose)
    : PaintedEntity(styles, withClose), dialog(std::move(dialog)) {
    initType(pgfMask(PGFItemType::PAINTED_AI_DIALOG, getTypeMask()),
             PGFItemType::PAINTED_AI_DIALOG);
}

PaintedAIDialog::PaintedAIDialog(const PaintedAIDialog& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), dialog(other.dialog) {
    initType(pgfMask(PGFItemType::PAINTED_AI_DIALOG, getTypeMask()),
             PGFItemType::PAINTED_AI_DIALOG);
}

wxString PaintedAIDialog::getLabel() const {
    const std::shared_ptr<AIDialog> locked = dialog.lock();
    return locked ? Converter::kastr2wxstr(locked->getName()) : wxString();
}

std::shared_ptr<Memoable> PaintedAIDialog::getMemoableShPtr() const {
    return dialog.lock();
}
