#pragma once

#include "data/Subscription.h"
#include "utils/ObserverRegistration.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/// The observers of one registry with their subscriptions. Registering returns an
/// `ObserverRegistration` that removes the observer when it dies; an observer keeps it as a
/// member, so it is never called after its death. `remove` ends a registration early.
///
/// `notify` calls the observers over a copy of the list, so an observer may register or
/// deregister observers (itself included) and execute commands from its callback; an observer
/// deregistered during a notification is not called by it any more.
///
/// Threads: registering, removing and notifying may happen on different threads: the list
/// locks itself, and a notification holds each entry by shared pointer while it calls it. The
/// observer itself is not held: a notification running on one thread may still be inside an
/// observer whose registration another thread ends. Observers that die off the notifying thread
/// must therefore not be notified from another thread at the same time; the registries notify
/// their GUI observers on the GUI thread. The list must outlive its registrations (the
/// registries' lists are never destroyed).
template <class Observer> class ObserverList {
public:
    /// Registering again replaces the subscription (the observer keeps its place) and the
    /// registration: only the newest registration of an observer ends it, so
    /// `registration = enregisterObserver(...)` with a new subscription keeps it registered.
    [[nodiscard]] ObserverRegistration add(Observer* observer, const Subscription& subscription) {
        std::shared_ptr<Entry> entry;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            for (auto& e : entries_) {
                if (e->observer == observer) {
                    e->subscription = subscription;
                    entry = e;
                    break;
                }
            }
            if (!entry) {
                entry = std::make_shared<Entry>(Entry{observer, subscription, true, 0});
                entries_.push_back(entry);
            }
            generation = ++entry->generation;
        }
        return ObserverRegistration([this, weak = std::weak_ptr<Entry>(entry), generation] {
            removeEntry(weak.lock(), generation);
        });
    }

    void remove(Observer* observer) {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& e) { return e->observer == observer; });
        if (it != entries_.end()) {
            (*it)->active = false;
            entries_.erase(it);
        }
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return entries_.empty();
    }

    bool contains(Observer* observer) const {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return e->observer == observer; });
    }

    /// Calls fn(observer) for every observer whose subscription accepts the project.
    template <class Fn> void notify(const Project* project, Fn&& fn) const {
        std::vector<std::shared_ptr<Entry>> copy;
        {
            std::lock_guard lock(mutex_);
            copy = entries_;
        }
        for (const auto& e : copy) {
            Subscription subscription;
            {
                std::lock_guard lock(mutex_);
                if (!e->active)
                    continue;
                subscription = e->subscription;
            }
            if (subscription.accepts(project))
                fn(*e->observer);
        }
    }

private:
    struct Entry {
        Observer* observer;
        Subscription subscription;
        bool active;
        // Counts the registrations of the observer; only the newest one ends the entry.
        std::uint64_t generation;
    };

    void removeEntry(const std::shared_ptr<Entry>& entry, std::uint64_t generation) {
        if (!entry)
            return;
        std::lock_guard lock(mutex_);
        if (!entry->active || entry->generation != generation)
            return;
        entry->active = false;
        auto it = std::find(entries_.begin(), entries_.end(), entry);
        if (it != entries_.end())
            entries_.erase(it);
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};
