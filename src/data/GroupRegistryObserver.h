#pragma once

#include "data/Group.h"

#include <memory>

/// Observer of groups and their members; all hooks are empty by default.
class GroupRegistryObserver {
public:
    virtual ~GroupRegistryObserver() = default;

    virtual void afterCreateGroup(Group*) {}
    virtual void afterUpdateGroup(const std::weak_ptr<Group>&, Group::Property) {}
    virtual void beforeDeleteGroup(Group*) {}
    /// The former address only; not to be used as an object.
    virtual void afterDeleteGroup(const void*) {}
    virtual void afterMoveGroup(Group*) {}
    virtual void afterAddMember(const std::weak_ptr<Group>&, const std::weak_ptr<Groupable>&) {}
    virtual void afterRemoveMember(const std::weak_ptr<Group>&, const std::weak_ptr<Groupable>&) {}
};
