#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class Person;

/// The row of a person (a speaker of a text) at level 1: the person's name and a tag shown only
/// while persons may be assigned in the person's document.
/// The row holds the entity weakly; once it is gone the label is empty. GUI thread only.
class PaintedPerson : public PaintedEntity {
public:
    PaintedPerson(std::weak_ptr<Person> person, bool withClose, Theme theme);
    PaintedPerson(Styles* styles, std::weak_ptr<Person> person, bool withClose);
    PaintedPerson(const PaintedPerson& other);
    PaintedPerson* clone() const override { return new PaintedPerson(*this); }

    const std::weak_ptr<Person>& getPerson() const { return person; }

    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override;

protected:
    unsigned useProvideLevel() override { return 1; }
    bool shouldDrawTag() const override;

private:
    std::weak_ptr<Person> person;
};
