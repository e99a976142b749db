#pragma once

#include "data/DataItem.h"
#include "data/Groupable.h"
#include "data/LifeCycle.h"
#include "data/Memoable.h"
#include "data/RelativePosition.h"

#include <memory>
#include <vector>

class Text;

/// A named, ordered set of texts, codes and AI dialogs, held weakly (a member that no longer
/// exists locks to an empty pointer). Changes send nothing; the group commands send notices.
class Group : public DataItem, public Memoable, public LifeCycle {
public:
    /// The property of a group update notice.
    enum Property { NAME = 1, MEMBERS = 2 };

    Group(const kastr& name, const std::shared_ptr<Project>& project);

    kastr getName() const override { return name_; }
    void setName(const kastr& name) { name_ = name; }

    /// Appends the member unless it is in the group; whether it was added.
    bool add(const std::weak_ptr<Groupable>& member);
    /// Puts the member before the index-th member (a negative index, or one at or beyond the
    /// end, appends) unless it is in the group; whether it was added. Undo of a removal uses
    /// it to give the member back its former place.
    bool insert(const std::weak_ptr<Groupable>& member, int index);
    /// Takes the member out; whether it was there.
    bool remove(const std::weak_ptr<Groupable>& member);
    bool remove(const Groupable* member);
    std::vector<std::weak_ptr<Groupable>> getMember() const { return members_; }
    /// The member after the given one; empty when it is last or absent.
    std::weak_ptr<Groupable> getSuccessor(const Groupable* member) const;
    bool contains(const Groupable* member) const;
    /// The member's index, −1 when absent.
    int indexOf(const Groupable* member) const;
    bool empty() const { return members_.empty(); }

    /// BEFORE: the member goes before other, or to the end when other is empty or absent.
    /// AFTER: after other, to the front when other is empty, to the end when other is absent.
    /// A member not in the group, or another position, logs a warning and changes nothing.
    void moveMember(const Groupable* member, const Groupable* other, RelativePosition position);

    /// The member texts in member order; an AI dialog contributes its original and its dialog
    /// text.
    std::vector<std::shared_ptr<Text>> getTextContent() const;
    /// The first member text whose title equals the name exactly.
    std::shared_ptr<Text> getTextByName(const kastr& name) const;

    int hashCode() const override;
    std::string toString() const override;

private:
    kastr name_;
    std::vector<std::weak_ptr<Groupable>> members_;
};
