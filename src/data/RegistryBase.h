#pragma once

#include "data/ModelLog.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/RegistryActionObserveable.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>
#include <unordered_map>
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
            if (p.positions.contains(item.get()))
                return;
            if (index < 0 || index >= static_cast<int>(p.items.size())) {
                p.positions.emplace(item.get(), p.items.size());
                p.items.push_back(item);
            } else {
                p.items.insert(p.items.begin() + index, item);
                p.renumberFrom(static_cast<std::size_t>(index));
            }
            if (const void* key = keyOf(*item))
                p.byKey.emplace(key, item.get());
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
            if (it != state().projects.end())
                it->second.erase(item.get());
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
            const int from = it == state().projects.end() ? -1 : indexIn(it->second, item.get());
            if (from < 0) {
                lock.unlock();
                logModelWarning("Registry::moveBefore: Item not in registry");
                return;
            }
            auto& p = it->second;
            p.items.erase(p.items.begin() + from);
            p.positions.erase(item.get());
            p.renumberFrom(static_cast<std::size_t>(from));
            const int to = indexIn(p, before.get());
            if (to < 0) {
                p.positions.emplace(item.get(), p.items.size());
                p.items.push_back(item);
            } else {
                p.items.insert(p.items.begin() + to, item);
                p.renumberFrom(static_cast<std::size_t>(to));
            }
        }
        Notifier::doNotifyOnMove(actions(), item);
    }

    /// The project's first item (in order) whose `registryKey()` is the key; null when none or
    /// for a null key. Constant time, for items that name what they stand for (a speaker's
    /// meta information names its person).
    static std::shared_ptr<Item> findByKey(const std::shared_ptr<Project>& project,
                                           const void* key) {
        if (!key)
            return nullptr;
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(project.get());
        if (it == state().projects.end())
            return nullptr;
        const auto& p = it->second;
        const auto [first, last] = p.byKey.equal_range(key);
        std::size_t best = p.items.size();
        for (auto k = first; k != last; ++k)
            if (const auto at = p.positions.find(k->second); at != p.positions.end())
                best = std::min(best, at->second);
        return best < p.items.size() ? p.items[best] : nullptr;
    }

    /// Follows a change of the listed item's key (it was `oldKey`); nothing for an unlisted one.
    static void rekey(const Item* item, const void* oldKey) {
        if (!item)
            return;
        std::unique_lock lock(state().mutex);
        auto it = state().projects.find(item->getProject().get());
        if (it == state().projects.end() || !it->second.positions.contains(item))
            return;
        it->second.dropKey(oldKey, item);
        if (const void* key = keyOf(*item))
            it->second.byKey.emplace(key, item);
    }

    static std::shared_ptr<Item> getItem(const Item* item) {
        if (!item)
            return nullptr;
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(item->getProject().get());
        if (it == state().projects.end())
            return nullptr;
        const int i = indexIn(it->second, item);
        return i < 0 ? nullptr : it->second.items[static_cast<std::size_t>(i)];
    }

    static int getIndex(const Item* item) {
        if (!item)
            return -1;
        std::shared_lock lock(state().mutex);
        auto it = state().projects.find(item->getProject().get());
        return it == state().projects.end() ? -1 : indexIn(it->second, item);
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
    /// The items in order, with each item's place and the items by key, so that no lookup,
    /// insertion or removal at the end walks the list (a project holds one speaker meta
    /// information per person, and a transcript may have many thousands of speakers).
    struct PerProject {
        std::vector<std::shared_ptr<Item>> items;
        std::unordered_map<const Item*, std::size_t> positions;
        std::unordered_multimap<const void*, const Item*> byKey;
        std::weak_ptr<Item> recent;

        void renumberFrom(std::size_t from) {
            for (std::size_t i = from; i < items.size(); ++i)
                positions[items[i].get()] = i;
        }
        void dropKey(const void* key, const Item* item) {
            const auto [first, last] = byKey.equal_range(key);
            for (auto k = first; k != last; ++k)
                if (k->second == item) {
                    byKey.erase(k);
                    return;
                }
        }
        void erase(const Item* item) {
            const auto at = positions.find(item);
            if (at == positions.end())
                return;
            const std::size_t from = at->second;
            positions.erase(at);
            dropKey(keyOf(*item), item);
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
            renumberFrom(from);
        }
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
    static int indexIn(const PerProject& p, const Item* item) {
        const auto at = p.positions.find(item);
        return at == p.positions.end() ? -1 : static_cast<int>(at->second);
    }
    static const void* keyOf(const Item& item) {
        if constexpr (requires { item.registryKey(); })
            return item.registryKey();
        else
            return nullptr;
    }
};
