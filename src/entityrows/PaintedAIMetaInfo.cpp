/*
 * Supplies a painted row with the source label of an AI meta information that it does not own. The
 * label is read anew on each call, and every constructor finishes by registering the row's own
 * item type on top of the base's.
 */
#include "entityrows/PaintedAIMetaInfo.h"

#include "data/MetaInfo.h"
#include "utils/Converter.h"

PaintedAIMetaInfo::PaintedAIMetaInfo(std::weak_ptr<AIMetaInfo> metaInfo, bool withClose,
                                     Theme theme)
    : PaintedEntity(withClose, theme), metaInfo(std::move(metaInfo)) {
    initType(pgfMask(PGFItemType::PAINTED_AI_META_INFO, getTypeMask()),
             PGFItemType::PAINTED_AI_META_INFO);
}

PaintedAIMetaInfo::PaintedAIMetaInfo(Styles* styles, std::weak_ptr<AIMetaInfo> metaInfo,
                                     bool withClose)
    : PaintedEntity(styles, withClose), metaInfo(std::move(metaInfo)) {
    initType(pgfMask(PGFItemType::PAINTED_AI_META_INFO, getTypeMask()),
             PGFItemType::PAINTED_AI_META_INFO);
}

PaintedAIMetaInfo::PaintedAIMetaInfo(const PaintedAIMetaInfo& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), metaInfo(other.metaInfo) {
    // The type is set again in the copy, since the base copy constructor knows nothing of this
    // class.
    initType(pgfMask(PGFItemType::PAINTED_AI_META_INFO, getTypeMask()),
             PGFItemType::PAINTED_AI_META_INFO);
}

wxString PaintedAIMetaInfo::getLabel() const {
    // The locked pointer keeps the object alive while its label is read and converted; testing the
    // weak pointer first and locking later would leave a gap.
    const std::shared_ptr<AIMetaInfo> locked = metaInfo.lock();
    return locked ? Converter::kastr2wxstr(locked->getSourceLabel()) : wxString();
}
