#pragma once

#include <memory>
#include <vector>

/// Turns the weak-pointer lists that views and filters keep into strong references.
class PointerUtils {
public:
    /// The shared pointers of the elements still alive, in order; expired elements and those
    /// that lock to null leave no entry.
    template <class T>
    static std::vector<std::shared_ptr<T>> lockList(const std::vector<std::weak_ptr<T>>& list) {
        std::vector<std::shared_ptr<T>> result;
        result.reserve(list.size());
        for (const std::weak_ptr<T>& element : list) {
            if (std::shared_ptr<T> alive = element.lock())
                result.push_back(std::move(alive));
        }
        return result;
    }
};
