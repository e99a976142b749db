#pragma once

#include "data/Subscription.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

/// The observers of one registry with their subscriptions. Observers are held by raw pointer
/// and must deregister before they die.
///
/// `notify` calls the observers over a copy of the list, so an observer may register or
/// deregister observers (itself included) and execute commands from its callback; an observer
/// deregistered during a notification is not called by it any more.
template <class Observer> class ObserverList {
public:
    /// Registering again replaces the subscription (the observer keeps its place).
    void add(Observer* observer, const Subscription& subscription) {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e->observer == observer) {
                e->subscription = subscription;
                return;
            }
        }
        entries_.push_back(std::make_shared<Entry>(Entry{observer, subscription, true}));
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
    };
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};
