#pragma once

#include "data/Subscription.h"
#include "utils/ObserverRegistration.h"
#include "utils/kastr.h"

#include <memory>
#include <string>
#include <vector>

class Group;
class Groupable;
class GroupRegistryObserver;
class Project;
class Text;

/// The groups of every project in their order, with each project's most recent group.
/// Process-wide; mutations on the GUI thread, getters (copies) on any thread.
class GroupRegistry {
public:
    /// A new group with exactly the given name, inserted like `insert`.
    static std::shared_ptr<Group> create(const kastr& name, const std::shared_ptr<Project>& project,
                                         int index = -1, bool notify = true);
    static std::shared_ptr<Group> create(const std::string& nameUtf8,
                                         const std::shared_ptr<Project>& project, int index = -1,
                                         bool notify = true);
    /// A listed group is left alone; otherwise it goes before the group at the index (−1 or
    /// beyond the end appends), becomes the project's recent group, and with notify
    /// `afterCreateGroup` is sent.
    static void insert(const std::shared_ptr<Group>& group, int index = -1, bool notify = true);
    /// For a listed group: `beforeDeleteGroup`, removal, `afterDeleteGroup`. The group keeps
    /// its members and memos.
    static void remove(const std::shared_ptr<Group>& group);
    /// Puts the group before the other (at the end when other is empty or absent) and sends
    /// `afterMoveGroup`; a group not listed logs a warning and changes nothing.
    static void moveBefore(const std::shared_ptr<Group>& group,
                           const std::shared_ptr<Group>& before);

    /// 0 for an empty pointer, the list length when absent.
    static int getGroupIndex(const std::shared_ptr<Group>& group);
    static std::shared_ptr<Group> getSuccessor(const std::shared_ptr<Group>& group);
    static std::shared_ptr<Group> getRecent(const std::shared_ptr<Project>& project);
    static std::vector<std::shared_ptr<Group>>
    getAllGroups(const std::shared_ptr<Project>& project);
    static std::shared_ptr<Group> getGroup(const Group* group);
    static std::shared_ptr<Group> getGroup(const std::shared_ptr<Project>& project, int id);
    /// The groups of the project that hold the item.
    static std::vector<std::shared_ptr<Group>> getGroupsOf(const std::shared_ptr<Project>& project,
                                                           const Groupable* member);
    /// The member texts of the group, in member order.
    static std::vector<std::shared_ptr<Text>> getTextMembers(const std::shared_ptr<Group>& group);
    static void clear(const std::shared_ptr<Project>& project);

    static void updateNotification(const std::shared_ptr<Group>& group, int property);
    static void afterAddMemberNotification(const std::shared_ptr<Group>& group,
                                           const std::weak_ptr<Groupable>& member);
    static void afterRemoveMemberNotification(const std::shared_ptr<Group>& group,
                                              const std::weak_ptr<Groupable>& member);

    /// The name itself when no group of the project has it, else name + "_" + the first free n.
    static kastr testTitle(const kastr& name, const std::shared_ptr<Project>& project);

    /// Registers the observer (true: active projects only); it stays registered while the
    /// returned registration lives (keep it as a member) or until `deregisterObserver`.
    [[nodiscard]] static ObserverRegistration enregisterObserver(GroupRegistryObserver* observer,
                                                                 bool activeOnly);
    [[nodiscard]] static ObserverRegistration enregisterObserver(GroupRegistryObserver* observer,
                                                                 const Subscription& subscription);
    static void deregisterObserver(GroupRegistryObserver* observer);
};
