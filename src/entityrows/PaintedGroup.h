#pragma once

#include "entityrows/PaintedEntity.h"

#include <memory>

class Group;

/// The row of a group: its name and the number of its members.
/// The row holds the entity weakly; once it is gone the label is empty. GUI thread only.
class PaintedGroup : public PaintedEntity {
public:
    PaintedGroup(std::weak_ptr<Group> group, bool withClose, Theme theme);
    PaintedGroup(Styles* styles, std::weak_ptr<Group> group, bool withClose);
    PaintedGroup(const PaintedGroup& other);
    PaintedGroup* clone() const override { return new PaintedGroup(*this); }

    const std::weak_ptr<Group>& getGroup() const { return group; }

    wxString getLabel() const override;
    std::shared_ptr<Memoable> getMemoableShPtr() const override;

protected:
    /// The number of members, not their codings.
    unsigned useProvideItemCount() override;

private:
    std::weak_ptr<Group> group;
};
