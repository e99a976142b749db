/*
 * Presents a group as an entity row on top of PaintedEntity. Nothing about the group is stored but
 * a weak pointer: label, memoable and item count each lock it for the length of one call, so they
 * follow a renamed or changed group and fall back to an empty text, null and 0 once it is gone.
 */
#include "entityrows/PaintedGroup.h"

#include "data/Group.h"
#include "utils/Converter.h"

PaintedGroup::PaintedGroup(std::weak_ptr<Group> group, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), group(std::move(group)) {
    initType(pgfMask(PGFItemType::PAINTED_GROUP, getTypeMask()), PGFItemType::PAINTED_GROUP);
}

PaintedGroup::PaintedGroup(Styles* styles, std::weak_ptr<Group> group, bool withClose)
    : PaintedEntity(styles, withClose), group(std::move(group)) {
    initType(pgfMask(PGFItemType::PAINTED_GROUP, getTypeMask()), PGFItemType::PAINTED_GROUP);
}

// TypedObjectBase and ScalingSupport are virtual bases, so the constructor of the complete object
// has to initialise them: the first is copied from the other row, the second starts anew.
PaintedGroup::PaintedGroup(const PaintedGroup& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), group(other.group) {
    initType(pgfMask(PGFItemType::PAINTED_GROUP, getTypeMask()), PGFItemType::PAINTED_GROUP);
}

wxString PaintedGroup::getLabel() const {
    const std::shared_ptr<Group> locked = group.lock();
    return locked ? Converter::kastr2wxstr(locked->getName()) : wxString();
}

std::shared_ptr<Memoable> PaintedGroup::getMemoableShPtr() const {
    return group.lock();
}

unsigned PaintedGroup::useProvideItemCount() {
    const std::shared_ptr<Group> locked = group.lock();
    return locked ? static_cast<unsigned>(locked->getMember().size()) : 0;
}
