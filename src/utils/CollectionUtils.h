#pragma once

#include <memory>
#include <vector>

/// List helpers over the model's entity lists, which the filters and controllers keep as
/// vectors of weak (or shared) pointers. Elements are compared by identity, never by value.
class CollectionUtils {
public:
    /// True when item is alive and some live element of list points to the same object. An
    /// expired or empty item is never contained; expired elements never match.
    template <class T>
    static bool contains(const std::weak_ptr<T>& item, const std::vector<std::weak_ptr<T>>& list) {
        const std::shared_ptr<T> target = item.lock();
        if (!target)
            return false;
        for (const std::weak_ptr<T>& element : list) {
            const std::shared_ptr<T> alive = element.lock();
            if (alive && alive.get() == target.get())
                return true;
        }
        return false;
    }

    /// The elements of a in order, each only if the result does not hold it yet, then those of
    /// b likewise (duplicates inside a are dropped too). An expired element is never contained,
    /// so every expired element of a or b is copied into the result.
    template <class T>
    static std::vector<std::weak_ptr<T>> unionOfAandB(const std::vector<std::weak_ptr<T>>& a,
                                                      const std::vector<std::weak_ptr<T>>& b) {
        std::vector<std::weak_ptr<T>> result;
        result.reserve(a.size() + b.size());
        for (const auto* list : {&a, &b}) {
            for (const std::weak_ptr<T>& element : *list) {
                if (!contains(element, result))
                    result.push_back(element);
            }
        }
        return result;
    }

    /// The elements of a, in order, for which no live element of b refers to the same object.
    /// An expired or empty element of a is always part of the result.
    template <class T>
    static std::vector<std::weak_ptr<T>> aExclusiveB(const std::vector<std::weak_ptr<T>>& a,
                                                     const std::vector<std::weak_ptr<T>>& b) {
        std::vector<std::weak_ptr<T>> result;
        for (const std::weak_ptr<T>& element : a) {
            if (!contains(element, b))
                result.push_back(element);
        }
        return result;
    }

    /// The same for lists of shared pointers: a null element is kept like an expired one.
    template <class T>
    static std::vector<std::shared_ptr<T>> unionOfAandB(const std::vector<std::shared_ptr<T>>& a,
                                                        const std::vector<std::shared_ptr<T>>& b) {
        std::vector<std::shared_ptr<T>> result;
        result.reserve(a.size() + b.size());
        for (const auto* list : {&a, &b}) {
            for (const std::shared_ptr<T>& element : *list) {
                bool found = false;
                if (element) {
                    for (const std::shared_ptr<T>& taken : result)
                        found = found || taken.get() == element.get();
                }
                if (!found)
                    result.push_back(element);
            }
        }
        return result;
    }
};
