#pragma once

#include "gui/scaling/BaseSize.h"

#include <wx/log.h>

#include <memory>
#include <vector>

/// The density factor (clamped to 1..8) and the element style of one scalable object. A
/// virtual base of every scalable class, so one object has exactly one factor and one style.
class ScalingSupport {
public:
    virtual ~ScalingSupport() = default;

    /// Stores the factor (below 1.0 or not a number as 1.0, above 8.0 as 8.0) and the style.
    virtual void scale(double factor, ElementStyle style) {
        scaleFactor = !(factor >= 1.0) ? 1.0 : (factor > 8.0 ? 8.0 : factor);
        elementStyle = style;
    }
    double getScaleFactor() const { return scaleFactor; }
    ElementStyle getElementStyle() const { return elementStyle; }

private:
    double scaleFactor = 1.0;
    ElementStyle elementStyle = ElementStyle::normal;
};

/// A registry of scaled values: each registered base gets a heap cell holding its value for
/// the current style and factor, rewritten on every scale(factor, style). The registry owns the
/// cells; their addresses never change, so owners keep the returned pointer as a member.
/// GUI thread only.
template <typename T> class ScalingSizes : public virtual ScalingSupport {
public:
    ScalingSizes() = default;
    /// Copies factor and style but starts with an empty registry.
    ScalingSizes(const ScalingSizes& other) : ScalingSupport(other) {}
    ScalingSizes& operator=(const ScalingSizes&) = delete;
    ~ScalingSizes() override { clearSizes(true); }

    using ScalingSupport::scale;

    /// One-off conversion of a base for the current style and factor; registers nothing.
    T scale(const BaseSize<T>& base) const {
        return ::scale(base.get(getElementStyle()), getScaleFactor());
    }

    virtual T* addScalableSize(const BaseSize<T>& base) {
        auto value = std::make_unique<T>(scale(base));
        T* raw = value.get();
        entries_.push_back(Entry{std::move(value), base});
        return raw;
    }

    /// Replaces the base of a registered value and rewrites it; unknown pointers are ignored.
    virtual void updateScalableSize(T* value, const BaseSize<T>& base) {
        for (Entry& entry : entries_) {
            if (entry.value.get() == value) {
                entry.base = base;
                *value = scale(entry.base);
                return;
            }
        }
    }

    /// Removes a registered value; with del false the caller takes over the cell.
    virtual void removeScalableSize(T* value, bool del) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->value.get() == value) {
                if (!del)
                    it->value.release();
                entries_.erase(it);
                return;
            }
        }
    }

    /// Stores factor and style (clamped) and rewrites every registered value in order.
    void scale(double factor, ElementStyle style) override {
        ScalingSupport::scale(factor, style);
        for (Entry& entry : entries_)
            *entry.value = scale(entry.base);
    }

    /// The base registered for the value; an unknown pointer logs an error and gives a shared
    /// zero base.
    const BaseSize<T>& getBase(const T* value) const {
        for (const Entry& entry : entries_)
            if (entry.value.get() == value)
                return entry.base;
        wxLogError("scalableSize not found. Must be added before update.");
        static const BaseSize<T> zero{T()};
        return zero;
    }

    int countScalableSizes() const { return static_cast<int>(entries_.size()); }
    void reserve(std::size_t count) { entries_.reserve(count); }

    void clearSizes(bool del) {
        if (!del)
            for (Entry& entry : entries_)
                entry.value.release();
        entries_.clear();
    }

private:
    struct Entry {
        std::unique_ptr<T> value;
        BaseSize<T> base;
    };
    std::vector<Entry> entries_;
};
