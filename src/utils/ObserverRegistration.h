#pragma once

#include <functional>
#include <utility>
#include <vector>

/// The registration of an observer: ends it when it dies (or on `reset`), so an observer that
/// keeps its registration as a member is never called after its death, deregistered or not.
/// Returned by the registries' `enregisterObserver`.
/// Move-only; a default-constructed or moved-from registration holds nothing. Ending a
/// registration that an explicit deregistration already ended does nothing.
class ObserverRegistration {
public:
    ObserverRegistration() = default;
    explicit ObserverRegistration(std::function<void()> end) : end_(std::move(end)) {}
    ObserverRegistration(ObserverRegistration&& other) noexcept
        : end_(std::exchange(other.end_, nullptr)) {}
    ObserverRegistration& operator=(ObserverRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    ObserverRegistration(const ObserverRegistration&) = delete;
    ObserverRegistration& operator=(const ObserverRegistration&) = delete;
    ~ObserverRegistration() { reset(); }

    /// Ends the registration now.
    void reset() {
        if (auto end = std::exchange(end_, nullptr))
            end();
    }
    /// Whether the registration has not been ended through this object.
    bool holds() const { return static_cast<bool>(end_); }

private:
    std::function<void()> end_;
};

/// Several registrations of one observer that end together, newest first (a member of the
/// observer, like `ScopedConnections` for the signal hubs).
class ObserverRegistrations {
public:
    ObserverRegistrations() = default;
    ObserverRegistrations(const ObserverRegistrations&) = delete;
    ObserverRegistrations& operator=(const ObserverRegistrations&) = delete;
    ~ObserverRegistrations() { clear(); }

    ObserverRegistrations& operator+=(ObserverRegistration registration) {
        registrations_.push_back(std::move(registration));
        return *this;
    }
    void clear() {
        while (!registrations_.empty()) {
            ObserverRegistration last = std::move(registrations_.back());
            registrations_.pop_back();
        }
    }
    std::size_t size() const { return registrations_.size(); }

private:
    std::vector<ObserverRegistration> registrations_;
};
