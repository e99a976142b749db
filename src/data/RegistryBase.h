#pragma once

#include "data/ModelLog.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/RegistryActionObserveable.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>
#include <vector>

/// The data sent with a registry action: the item concerned.
template <class Item> struct BaseActionData {
    std::shared_ptr<Item> item;
    std::shared_ptr<Project> getProject() const { return item ? item->getProject() : nullptr; }
};

/// The notifier of a hub registry: sends each action unless the item's project is loading.
template <class Item, class Action, class ActionData> class BaseNotifier {
public:
    using Hub = RegistryActionObserveable<Action, ActionData>;

    static bool allowed(const std::shared_ptr<Item>& item) {
        auto project = item ? item->getProject() : nullptr;
        return !project || project->getProjectState() != ProjectState::LOADING;
    }
    static SlotResult send(Hub& hub, Action action, const std::shared_ptr<Item>& item) {
        if (!allowed(item))
            return SlotResult::NEXT_SLOT;
        ActionData data;
        data.item = item;
        return hub.notify(action, data);
    }
    static void doNotifyOnCreate(Hub& hub, const std::shared_ptr<Item>& item) {
        send(hub, Action::CREATED, item);
    }
    static void doNotifyOnModify(Hub& hub, const std::shared_ptr<Item>& item) {
        send(hub, Action::MODIFIED, item);
    }
    static void doNotifyBeforeRemove(Hub& hub, const std::shared_ptr<Item>& item) {
        send(hub, Action::BEFORE_DELETE, item);
    }
    static void doNotifyAfterRemove(Hub& hub, const std::shared_ptr<Item>& item) {
        send(hub, Action::DELETED, item);
    }
    static void doNotifyOnMove(Hub& hub, const std::shared_ptr<Item>& item) {
        send(hub, Action::MOVED, item);
    }
};

/// A registry of items kept per project in order, with each project's most recent item and
/// a hub of its actions (CREATED, MODIFIED, BEFORE_DELETE, DELETED, MOVED). Process-wide (static);
/// mutations on the GUI thread, getters (copies) on any thread. Every instantiation has its own
/// state.
template <class Item, class Action, class ActionData,
          class Notifier = BaseNotifier<Item, Action, ActionData>>
class RegistryBase {
public:
    using Hub = RegistryActionObserveable<Action, ActionData>;

    static Hub& actions() {
        static Hub* hub = new Hub(5);
        return *hub;
    }

    /// A listed item is left alone; otherwise it goes before the item at the index (negative,
    /// or at or beyond the end: appended), becomes the project's recent item, and with notify
    /// CREATED is signalled.
    static void insert(const std::shared_ptr<Item>& item, int index = -1, bool notify = true) {
        if (!item)
            return;
        {
            std::unique_lock lock(state().mutex);
            auto& p = state().projects[item->getProject().get()];
            if (indexIn(p.items, item.get()) >= 0)
                return;
            if (index < 0 || index >= static_cast<int>(p.items.size()))
                p.items.push_back(item);
            else
                p.items.insert(p.items.begin() + index, item);
            p.recent = item;
        }
        if (notify)
            Notifier::doNotifyOnCreate(actions(), item);
    }

    /// For a listed item: BEFORE_DELETE, removal, DELETED. Nothing for an unlisted one.
    static void remove(const std::shared_ptr<Item>& item) {
        if (!getItem(item.get()))
            return;
        Notifier::doNotifyBeforeRemove(actions(), item);
        {
            std::unique_lock lock(state().mutex);
            auto it = state().projects.find(item->getProject().get());
            if (it != state().projects.end()) {
                auto& list = it->second.items;
                list.erase(std::remove(list.begin(), list.end(), item), list.end());
            }
        }
        Notifier::doNotifyAfterRemove(actions(), item);
    }

    /// Puts the item before the other (at the end when other is empty or absent) and signals
    /// MOVED; an unlisted item logs a warning and changes nothing.
    static void moveBefore(const std::shared_ptr<Item>& item, const std::shared_ptr<Item>& before) {
        if (!item)
            return;
        {
            std::unique_lock lock(state().mutex);
            auto it = state().projects.find(item->getProject().get());
            const int from =
                it == state().projects.end() ? -1 : indexIn(it->second.items, item.get());
            if (from < 0) {
                lock.unlock();
                logModelWarning("Registry::moveBefore: Item not in registry");
                return;
            }
            auto& list = it->second.items;
            list.erase(list.begin() + from);
            const int to = indexIn(list, before.get());
            if (to < 0)
                list.push_back(item);
            else
                list.insert(list.begin() + to, item);
        }
        Notifier::doNotifyOnMove(actions(), item);
    }

    static std::shared_ptr<Item> getItem(const Item* item) {
        if (!item)
            return nullptr;
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(item->getProject().get());
        if (it == state().projects.end())
            return nullptr;
        const int i = indexIn(it->second.items, item);
        return i < 0 ? nullptr : it->second.items[i];
    }

    static int getIndex(const Item* item) {
        if (!item)
            return -1;
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(item->getProject().get());
        return it == state().projects.end() ? -1 : indexIn(it->second.items, item);
    }

    static std::shared_ptr<Item> getRecent(const std::shared_ptr<Project>& project) {
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(project.get());
        return it == state().projects.end() ? nullptr : it->second.recent.lock();
    }

    /// The project's items in order (a copy; empty when none).
    static std::vector<std::shared_ptr<Item>>
    registeredItems(const std::shared_ptr<Project>& project) {
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(project.get());
        return it == state().projects.end() ? std::vector<std::shared_ptr<Item>>{}
                                            : it->second.items;
    }

    /// Removes every item of the project (with the actions).
    static void clear(const std::shared_ptr<Project>& project) {
        auto items = registeredItems(project);
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            remove(*it);
        std::unique_lock lock(state().mutex);
        state().projects.erase(project.get());
    }

private:
    struct PerProject {
        std::vector<std::shared_ptr<Item>> items;
        std::weak_ptr<Item> recent;
    };
    struct State {
        std::shared_mutex mutex;
        std::map<const Project*, PerProject> projects;
    };
    static State& state() {
        static State* s = [] {
            ProjectKeyedRegistries::add(typeid(Item).name(), [](const Project* project) {
                std::shared_lock lock(state().mutex);
                auto it = state().projects.find(project);
                return it != state().projects.end() && !it->second.items.empty();
            });
            return new State;
        }();
        return *s;
    }
    static int indexIn(const std::vector<std::shared_ptr<Item>>& list, const Item* item) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
};
