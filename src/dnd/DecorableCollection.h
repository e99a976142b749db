#pragma once

#include <algorithm>
#include <vector>

/// A plain list of pointers whose `add` and `remove` a subclass may decorate (the drag-and-drop
/// controller connects and disconnects signals there). It owns nothing it holds: `add` appends
/// without checking for duplicates, `remove` erases every entry equal to the argument.
template <typename T> class DecorableCollection {
public:
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = typename std::vector<T>::iterator;

    virtual ~DecorableCollection() = default;

    virtual void add(const T& element) { elements.push_back(element); }
    virtual void remove(const T& element) { std::erase(elements, element); }
    virtual bool contains(const T& element) const {
        return std::find(elements.begin(), elements.end(), element) != elements.end();
    }
    virtual iterator begin() { return elements.begin(); }
    virtual iterator end() { return elements.end(); }
    virtual const_iterator begin() const { return elements.begin(); }
    virtual const_iterator end() const { return elements.end(); }

    /// The entries in the order they were added.
    const std::vector<T>& items() const { return elements; }

private:
    std::vector<T> elements;
};
