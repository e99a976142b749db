/*
 * Derives a memo row's label, item type and colour bar from the object that owns the memo. Each
 * owner lookup locks the weak memo first and then its weak owner, so either step can end in null.
 * Whether there is a bar is settled at construction, while label and bar colour are worked out
 * anew at each call.
 */
#include "entityrows/PaintedComment.h"

#include "data/Code.h"
#include "data/Memo.h"
#include "entityrows/CodeLabels.h"
#include "gui/GuiConverter.h"
#include "gui/GuiUtils.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

namespace {

/// The owner as a code when it is a code or of a kind derived from code.
const Code* asCode(const Memoable& owner) {
    if (!owner.TypedObject<DataItemType>::matchesType(typeBits(DataItemType::Code)))
        return nullptr;
    return dynamic_cast<const Code*>(&owner);
}

} // namespace

PaintedComment::PaintedComment(const std::shared_ptr<Memo>& memo, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), memo(memo) {
    initialiseComment();
}

PaintedComment::PaintedComment(Styles* styles, const std::shared_ptr<Memo>& memo, bool withClose)
    : PaintedEntity(styles, withClose), memo(memo) {
    initialiseComment();
}

PaintedComment::PaintedComment(const PaintedComment& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), memo(other.memo),
      shortLabel(other.shortLabel) {
    // The base copy constructor has just set the plain entity type, so the row's own type has to
    // follow it. The bar flag came over with the base.
    initType(pgfMask(PGFItemType::PAINTED_COMMENT, getTypeMask()), PGFItemType::PAINTED_COMMENT);
}

void PaintedComment::initialiseComment() {
    initType(pgfMask(PGFItemType::PAINTED_COMMENT, getTypeMask()), PGFItemType::PAINTED_COMMENT);
    // Runs at construction only: setMemo leaves the bar flag as it is.
    if (const std::shared_ptr<Memoable> owner = getMemoableShPtr())
        setWithColorBar(asCode(*owner) != nullptr);
}

std::shared_ptr<Memoable> PaintedComment::getMemoableShPtr() const {
    const std::shared_ptr<Memo> locked = memo.lock();
    return locked ? locked->getOwner().lock() : nullptr;
}

wxString PaintedComment::getLabel() const {
    // Locked here and not through getMemoableShPtr, because the memo's own type is needed below as
    // well.
    const std::shared_ptr<Memo> locked = memo.lock();
    const std::shared_ptr<Memoable> owner = locked ? locked->getOwner().lock() : nullptr;
    if (!owner)
        return wxString();
    wxString label;
    if (locked->TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls))
        label << uiText("IMPULS_TO") << " ";
    const auto* code = dynamic_cast<const Code*>(owner.get());
    // Only an exact code gets its path. A kind derived from code goes by its name, although asCode
    // accepts it for the bar.
    if (!code || !owner->TypedObject<DataItemType>::matchesExactType(DataItemType::Code) ||
        shortLabel)
        label << Converter::kastr2wxstr(owner->getName());
    else
        // Without a device context and width the font plays no part: the full path.
        label << snippedCodeLabel(nullptr, *code, wxNullFont, -1);
    return label;
}

wxColour PaintedComment::useProvideColorBarColor() {
    if (const std::shared_ptr<Memoable> owner = getMemoableShPtr())
        if (const Code* code = asCode(*owner))
            return GuiConverter::toWxColour(code->getColour());
    return *wxRED;
}
