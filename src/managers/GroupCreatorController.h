#pragma once

#include "analysis/FilterHubs.h"
#include "analysis/ManagerData.h"
#include "utils/SignalHub.h"

#include <cstddef>
#include <memory>
#include <vector>

class Group;
class GroupManager;
class Text;

/// Carries out the group manager's new-group requests: an empty group, or one of the texts of
/// selection filter A or B (the member texts of their groups included), each with an empty memo,
/// as one undo step in the "group creation" context (the rows are rebuilt once), then opened in
/// the manager's edit dialog. It enables the manager's A and B items while the filter holds a
/// text. Process-wide: created on first use, never deleted; it holds no component (the
/// components hand themselves over and take themselves back). GUI thread only.
class GroupCreatorController {
public:
    static GroupCreatorController& getInstance();

    /// A selection filter is read through its content and heard through FILTER_CHANGED; one
    /// object usually offers both. Null lets the filter go.
    void setFilterA(const FilterDataInterface* data, FilterActionObserveable* actions);
    void setFilterB(const FilterDataInterface* data, FilterActionObserveable* actions);
    template <class Filter> void setFilterA(Filter* filter) { setFilterA(filter, filter); }
    template <class Filter> void setFilterB(Filter* filter) { setFilterB(filter, filter); }
    void setFilterA(std::nullptr_t) { setFilterA(nullptr, nullptr); }
    void setFilterB(std::nullptr_t) { setFilterB(nullptr, nullptr); }
    /// The content of the filter held now (null without one), so that a filter's owner lets go
    /// only of its own.
    const FilterDataInterface* getFilterAData() const { return filterA.data; }
    const FilterDataInterface* getFilterBData() const { return filterB.data; }
    /// Null lets the manager go; the new-group requests of another manager are not heard.
    void setGroupManager(GroupManager* manager);
    GroupManager* getGroupManager() const { return groupManager; }

    SlotResult onFilterChange(FilterActionSlotData data);
    SlotResult onNewGroup(GroupManagerActionSlotData data);

    /// A new group of the active project named "New group" (made unique) with an empty memo
    /// and the texts as members, one undo step; the manager's edit dialog opens on it. Null
    /// when no group was made (no active project).
    std::shared_ptr<Group> createGroup(const std::vector<std::shared_ptr<Text>>& texts);

private:
    /// What the controller keeps of one selection filter.
    struct SelectionFilter {
        const FilterDataInterface* data = nullptr;
        FilterActionObserveable* actions = nullptr;
    };

    GroupCreatorController() = default;
    void setFilter(SelectionFilter& filter, const FilterDataInterface* data,
                   FilterActionObserveable* actions, ScopedHubConnection& connection);
    void updateItem(const SelectionFilter& filter, bool isA);

    SelectionFilter filterA;
    SelectionFilter filterB;
    GroupManager* groupManager = nullptr;
    ScopedHubConnection filterAConnection;
    ScopedHubConnection filterBConnection;
    ScopedHubConnection managerConnection;
};
