#include "data/GroupRegistry.h"

#include "data/Group.h"
#include "data/GroupRegistryObserver.h"
#include "data/ModelLog.h"
#include "data/ObserverList.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/Text.h"
#include "data/UniqueTitle.h"
#include "utils/Converter.h"

#include <algorithm>
#include <map>
#include <shared_mutex>

namespace {

struct PerProject {
    std::vector<std::shared_ptr<Group>> groups;
    std::weak_ptr<Group> recent;
};

struct GroupRegistryState {
    std::shared_mutex mutex;
    std::map<const Project*, PerProject> projects;
    ObserverList<GroupRegistryObserver> observers;
};

GroupRegistryState& groupRegistryState() {
    static GroupRegistryState* s = [] {
        ProjectKeyedRegistries::add("group", [](const Project* project) {
            std::shared_lock lock(groupRegistryState().mutex);
            auto it = groupRegistryState().projects.find(project);
            return it != groupRegistryState().projects.end() && !it->second.groups.empty();
        });
        return new GroupRegistryState;
    }();
    return *s;
}

int indexIn(const std::vector<std::shared_ptr<Group>>& list, const Group* group) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == group)
            return static_cast<int>(i);
    return -1;
}

} // namespace

std::shared_ptr<Group> GroupRegistry::create(const kastr& name,
                                             const std::shared_ptr<Project>& project, int index,
                                             bool notify) {
    auto group = std::make_shared<Group>(name, project);
    insert(group, index, notify);
    return group;
}

std::shared_ptr<Group> GroupRegistry::create(const std::string& nameUtf8,
                                             const std::shared_ptr<Project>& project, int index,
                                             bool notify) {
    return create(Converter::str2kastr(nameUtf8), project, index, notify);
}

void GroupRegistry::insert(const std::shared_ptr<Group>& group, int index, bool notify) {
    if (!group)
        return;
    auto project = group->getProject();
    {
        std::unique_lock lock(groupRegistryState().mutex);
        PerProject& p = groupRegistryState().projects[project.get()];
        if (indexIn(p.groups, group.get()) >= 0)
            return;
        if (index < 0 || index >= static_cast<int>(p.groups.size()))
            p.groups.push_back(group);
        else
            p.groups.insert(p.groups.begin() + index, group);
        p.recent = group;
    }
    if (notify)
        groupRegistryState().observers.notify(
            project.get(), [&](GroupRegistryObserver& o) { o.afterCreateGroup(group.get()); });
}

void GroupRegistry::remove(const std::shared_ptr<Group>& group) {
    if (!group || !getGroup(group.get()))
        return;
    auto project = group->getProject();
    groupRegistryState().observers.notify(
        project.get(), [&](GroupRegistryObserver& o) { o.beforeDeleteGroup(group.get()); });
    {
        std::unique_lock lock(groupRegistryState().mutex);
        auto it = groupRegistryState().projects.find(project.get());
        if (it != groupRegistryState().projects.end()) {
            auto& list = it->second.groups;
            list.erase(std::remove(list.begin(), list.end(), group), list.end());
        }
    }
    const void* former = group.get();
    groupRegistryState().observers.notify(
        project.get(), [&](GroupRegistryObserver& o) { o.afterDeleteGroup(former); });
}

void GroupRegistry::moveBefore(const std::shared_ptr<Group>& group,
                               const std::shared_ptr<Group>& before) {
    if (!group)
        return;
    auto project = group->getProject();
    {
        std::unique_lock lock(groupRegistryState().mutex);
        auto it = groupRegistryState().projects.find(project.get());
        const int from = it == groupRegistryState().projects.end()
                             ? -1
                             : indexIn(it->second.groups, group.get());
        if (from < 0) {
            lock.unlock();
            logModelWarning("GroupRegistry::moveBefore: Group not in registry");
            return;
        }
        auto& list = it->second.groups;
        list.erase(list.begin() + from);
        const int to = indexIn(list, before.get());
        if (to < 0)
            list.push_back(group);
        else
            list.insert(list.begin() + to, group);
    }
    groupRegistryState().observers.notify(
        project.get(), [&](GroupRegistryObserver& o) { o.afterMoveGroup(group.get()); });
}

int GroupRegistry::getGroupIndex(const std::shared_ptr<Group>& group) {
    if (!group)
        return 0;
    std::shared_lock lock(groupRegistryState().mutex);
    auto it = groupRegistryState().projects.find(group->getProject().get());
    if (it == groupRegistryState().projects.end())
        return 0;
    const int i = indexIn(it->second.groups, group.get());
    return i < 0 ? static_cast<int>(it->second.groups.size()) : i;
}

std::shared_ptr<Group> GroupRegistry::getSuccessor(const std::shared_ptr<Group>& group) {
    if (!group)
        return nullptr;
    std::shared_lock lock(groupRegistryState().mutex);
    auto it = groupRegistryState().projects.find(group->getProject().get());
    if (it == groupRegistryState().projects.end())
        return nullptr;
    const int i = indexIn(it->second.groups, group.get());
    if (i < 0 || i + 1 >= static_cast<int>(it->second.groups.size()))
        return nullptr;
    return it->second.groups[i + 1];
}

std::shared_ptr<Group> GroupRegistry::getRecent(const std::shared_ptr<Project>& project) {
    std::shared_lock lock(groupRegistryState().mutex);
    auto it = groupRegistryState().projects.find(project.get());
    return it == groupRegistryState().projects.end() ? nullptr : it->second.recent.lock();
}

std::vector<std::shared_ptr<Group>>
GroupRegistry::getAllGroups(const std::shared_ptr<Project>& project) {
    std::shared_lock lock(groupRegistryState().mutex);
    auto it = groupRegistryState().projects.find(project.get());
    return it == groupRegistryState().projects.end() ? std::vector<std::shared_ptr<Group>>{}
                                                     : it->second.groups;
}

std::shared_ptr<Group> GroupRegistry::getGroup(const Group* group) {
    if (!group)
        return nullptr;
    std::shared_lock lock(groupRegistryState().mutex);
    auto it = groupRegistryState().projects.find(group->getProject().get());
    if (it == groupRegistryState().projects.end())
        return nullptr;
    const int i = indexIn(it->second.groups, group);
    return i < 0 ? nullptr : it->second.groups[i];
}

std::shared_ptr<Group> GroupRegistry::getGroup(const std::shared_ptr<Project>& project, int id) {
    for (const auto& g : getAllGroups(project))
        if (g->getId() == id)
            return g;
    return nullptr;
}

std::vector<std::shared_ptr<Group>>
GroupRegistry::getGroupsOf(const std::shared_ptr<Project>& project, const Groupable* member) {
    std::vector<std::shared_ptr<Group>> result;
    for (const auto& g : getAllGroups(project))
        if (g->contains(member))
            result.push_back(g);
    return result;
}

std::vector<std::shared_ptr<Text>>
GroupRegistry::getTextMembers(const std::shared_ptr<Group>& group) {
    std::vector<std::shared_ptr<Text>> result;
    if (!group)
        return result;
    for (const auto& w : group->getMember())
        if (auto text = std::dynamic_pointer_cast<Text>(w.lock()))
            result.push_back(text);
    return result;
}

void GroupRegistry::clear(const std::shared_ptr<Project>& project) {
    auto groups = getAllGroups(project);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        remove(*it);
    std::unique_lock lock(groupRegistryState().mutex);
    groupRegistryState().projects.erase(project.get());
}

void GroupRegistry::updateNotification(const std::shared_ptr<Group>& group, int property) {
    if (!group)
        return;
    auto project = group->getProject();
    groupRegistryState().observers.notify(project.get(), [&](GroupRegistryObserver& o) {
        o.afterUpdateGroup(group, static_cast<Group::Property>(property));
    });
}

void GroupRegistry::afterAddMemberNotification(const std::shared_ptr<Group>& group,
                                               const std::weak_ptr<Groupable>& member) {
    if (!group)
        return;
    auto project = group->getProject();
    groupRegistryState().observers.notify(
        project.get(), [&](GroupRegistryObserver& o) { o.afterAddMember(group, member); });
}

void GroupRegistry::afterRemoveMemberNotification(const std::shared_ptr<Group>& group,
                                                  const std::weak_ptr<Groupable>& member) {
    if (!group)
        return;
    auto project = group->getProject();
    groupRegistryState().observers.notify(
        project.get(), [&](GroupRegistryObserver& o) { o.afterRemoveMember(group, member); });
}

kastr GroupRegistry::testTitle(const kastr& name, const std::shared_ptr<Project>& project) {
    return uniqueTitle(name, getAllGroups(project),
                       [](const auto& item) { return item->getName(); });
}

ObserverRegistration GroupRegistry::enregisterObserver(GroupRegistryObserver* observer,
                                                       bool activeOnly) {
    return groupRegistryState().observers.add(observer, Subscription(activeOnly));
}

ObserverRegistration GroupRegistry::enregisterObserver(GroupRegistryObserver* observer,
                                                       const Subscription& subscription) {
    return groupRegistryState().observers.add(observer, subscription);
}

void GroupRegistry::deregisterObserver(GroupRegistryObserver* observer) {
    groupRegistryState().observers.remove(observer);
}
