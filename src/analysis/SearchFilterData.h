#pragma once

#include "analysis/FilterData.h"
#include "data/RelativePosition.h"
#include "utils/EnumNames.h"

#include <wx/string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

/// What the search filter hands to the search: its scope (the filter record) and the four
/// search settings. None of the settings is stored anywhere; they live with the panel.
class SearchFilterData : public FilterData {
public:
    /// The term as last taken from the search field.
    wxString searchTerm;
    bool caseSensitive = false;
    bool wholeWord = false;
    SearchFilterResultMode resultMode = SearchFilterResultMode::WORD_COUNT;
};

/// The search filter's state. The counts are -1 while there is no valid result.
struct SearchFilterState {
    bool active = false;
    bool contentShown = true;
    int resultCount = -1;
    int passageCount = -1;
    bool aborted = false;
};

/// The result mode's name ("WORD", "WORD_COUNT", "PARAGRAPH"); empty for a value outside the
/// enumeration. The search view's export writes it.
std::string toString(SearchFilterResultMode mode);

namespace searchfilter {

/// The search filter's unchanged test of an incoming list: as many entries as the current list
/// and every current entry found in the incoming one, entries compared by the object they refer
/// to (an expired entry counts as null, so it matches an expired one). Order is not compared.
template <class T>
bool sameEntries(const std::vector<std::weak_ptr<T>>& current,
                 const std::vector<std::weak_ptr<T>>& incoming) {
    if (current.size() != incoming.size())
        return false;
    return std::all_of(current.begin(), current.end(), [&](const std::weak_ptr<T>& entry) {
        const T* object = entry.lock().get();
        return std::any_of(incoming.begin(), incoming.end(), [&](const std::weak_ptr<T>& other) {
            return other.lock().get() == object;
        });
    });
}

/// The live entries of a list, in order (expired ones left out).
template <class T>
std::vector<std::shared_ptr<T>> liveEntries(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> result;
    for (const auto& entry : list)
        if (auto item = entry.lock())
            result.push_back(std::move(item));
    return result;
}

/// Reordering by a drop: moves the first entry that is `dragged` directly in front of (BEFORE)
/// or directly behind (AFTER) the first entry that is `neighbour`, unless it already stands
/// there; NONE moves nothing. Returns false, leaving the list alone, when either item is not
/// in the list or both are the same entry; true otherwise, also when nothing moved.
template <class T>
bool moveBeside(std::vector<std::shared_ptr<T>>& list, const T* dragged, const T* neighbour,
                RelativePosition relation) {
    const auto isItem = [](const T* item) {
        return [item](const std::shared_ptr<T>& entry) { return entry.get() == item; };
    };
    auto from = std::find_if(list.begin(), list.end(), isItem(dragged));
    auto beside = std::find_if(list.begin(), list.end(), isItem(neighbour));
    if (!dragged || !neighbour || from == list.end() || beside == list.end() || from == beside)
        return false;
    if (relation != RelativePosition::BEFORE && relation != RelativePosition::AFTER)
        return true;
    std::shared_ptr<T> moved = *from;
    list.erase(from);
    beside = std::find_if(list.begin(), list.end(), isItem(neighbour));
    if (relation == RelativePosition::AFTER)
        ++beside;
    list.insert(beside, std::move(moved));
    return true;
}

} // namespace searchfilter
