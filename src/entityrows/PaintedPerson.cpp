/*
 * Presents a person as an entity row on top of PaintedEntity, holding just a weak pointer that
 * each query locks for itself. A person that is gone gives an empty label, a null memoable and no
 * tag.
 */
#include "entityrows/PaintedPerson.h"

#include "data/Person.h"
#include "data/UserDocumentActions.h"
#include "utils/Converter.h"

PaintedPerson::PaintedPerson(std::weak_ptr<Person> person, bool withClose, Theme theme)
    : PaintedEntity(withClose, theme), person(std::move(person)) {
    initType(pgfMask(PGFItemType::PAINTED_PERSON, getTypeMask()), PGFItemType::PAINTED_PERSON);
    // Called here because the overrides of this class, useProvideLevel among them, are not reached
    // by virtual calls while the base constructor is still running.
    updateLevel();
}

PaintedPerson::PaintedPerson(Styles* styles, std::weak_ptr<Person> person, bool withClose)
    : PaintedEntity(styles, withClose), person(std::move(person)) {
    initType(pgfMask(PGFItemType::PAINTED_PERSON, getTypeMask()), PGFItemType::PAINTED_PERSON);
    updateLevel();
}

PaintedPerson::PaintedPerson(const PaintedPerson& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedEntity(other), person(other.person) {
    initType(pgfMask(PGFItemType::PAINTED_PERSON, getTypeMask()), PGFItemType::PAINTED_PERSON);
}

wxString PaintedPerson::getLabel() const {
    const std::shared_ptr<Person> locked = person.lock();
    return locked ? Converter::kastr2wxstr(locked->getName()) : wxString();
}

std::shared_ptr<Memoable> PaintedPerson::getMemoableShPtr() const {
    return person.lock();
}

// Asks the person's document anew on each call, so the answer is not kept in the row and can
// change between two draws.
bool PaintedPerson::shouldDrawTag() const {
    const std::shared_ptr<Person> locked = person.lock();
    return locked && UserDocumentActions::canAssignPerson(locked->getLockedParent());
}
