#pragma once

#include "analysis/FilterHubs.h"
#include "analysis/ManagerData.h"
#include "utils/CollectionUtils.h"
#include "utils/SignalHub.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

/// Keeps the selection of one side-panel manager and the selections of the active filters in
/// step, both ways (one design for four kinds of item, `Kind` gives the types):
///  - a filter is active from its ACTIVATE to its DEACTIVATE; the manager then shows the union
///    of the active filters' selections (a filter visited later in pointer order comes first);
///  - a change of the manager's selection is applied to every active filter as additions and
///    removals, so items a filter holds beyond them stay;
///  - the updating flag keeps the controller from handling the announcements its own changes
///    cause.
/// Filters register while they are built (`addFilter`) and deregister when they go
/// (`removeFilter`); the manager is set once and unset with null. GUI thread only.
template <class Kind> class FilterManagerController {
public:
    using Item = typename Kind::Item;
    using Items = std::vector<std::weak_ptr<Item>>;
    using FilterInterface = typename Kind::FilterInterface;
    using FilterHub = typename Kind::FilterHub;
    using FilterSlotData = typename Kind::FilterSlotData;
    using Manager = typename Kind::Manager;
    using ManagerData = typename Kind::ManagerData;
    using ManagerSlotData = typename Kind::ManagerSlotData;

    FilterManagerController() = default;
    FilterManagerController(const FilterManagerController&) = delete;
    FilterManagerController& operator=(const FilterManagerController&) = delete;
    virtual ~FilterManagerController() = default;

    /// Ignores null and a filter already registered. Connects ACTIVATE and DEACTIVATE when the
    /// filter raises filter actions, and its selection action when it raises that.
    void addFilter(FilterInterface* filter) {
        if (!filter || registrations_.count(filter))
            return;
        auto& connections = registrations_[filter];
        connections = std::make_unique<ScopedConnections>();
        if (auto* actions = dynamic_cast<FilterActionObserveable*>(filter)) {
            *connections += actions->connectFilterAction(
                FilterAction::ACTIVATE, &FilterManagerController::onFilterActivate, this);
            *connections += actions->connectFilterAction(
                FilterAction::DEACTIVATE, &FilterManagerController::onFilterDeactivate, this);
        }
        if (auto* selections = dynamic_cast<FilterHub*>(filter))
            *connections +=
                Kind::connectFilter(*selections, &FilterManagerController::onFilterChanged, this);
    }

    /// Undoes `addFilter`: the connections go, and an active filter leaves the active filters
    /// as on DEACTIVATE (without reading the filter, which may be half destroyed). A filter
    /// calls it from its destructor.
    void removeFilter(FilterInterface* filter) {
        if (!filter)
            return;
        registrations_.erase(filter);
        if (activeFilters_.erase(filter) > 0) {
            updating_ = true;
            sendUnion();
        }
    }

    bool isRegistered(const FilterInterface* filter) const {
        return registrations_.count(const_cast<FilterInterface*>(filter)) > 0;
    }
    std::size_t activeFilterCount() const { return activeFilters_.size(); }

    /// Connects the manager's selection action; null disconnects. The last manager data starts
    /// empty with each manager.
    void setManager(Manager* manager) {
        managerConnections_.clear();
        manager_ = manager;
        lastManagerData_ = ManagerData{};
        if (manager_)
            managerConnections_ +=
                Kind::connectManager(*manager_, &FilterManagerController::onManagerSelection, this);
    }

    /// The manager set last, or none.
    const Manager* getManager() const { return manager_; }

    /// The union of the active filters' current selections, visited in pointer order, each
    /// visited selection taken first.
    Items getItemsOfActiveFilters() const {
        Items result;
        for (FilterInterface* filter : activeFilters_)
            result = CollectionUtils::unionOfAandB(Kind::read(*filter), result);
        return result;
    }

    SlotResult onFilterActivate(FilterActionSlotData data) {
        FilterInterface* filter = dynamic_cast<FilterInterface*>(data.sender);
        if (!filter || activeFilters_.count(filter))
            return SlotResult::NEXT_SLOT;
        updating_ = true;
        activeFilters_.insert(filter);
        sendUnion();
        return SlotResult::NEXT_SLOT;
    }

    SlotResult onFilterDeactivate(FilterActionSlotData data) {
        FilterInterface* filter = dynamic_cast<FilterInterface*>(data.sender);
        if (!filter || !activeFilters_.count(filter))
            return SlotResult::NEXT_SLOT;
        updating_ = true;
        activeFilters_.erase(filter);
        sendUnion();
        return SlotResult::NEXT_SLOT;
    }

    SlotResult onFilterChanged(FilterSlotData data) {
        FilterInterface* filter = dynamic_cast<FilterInterface*>(data.sender);
        if (!filter || updating_ || !activeFilters_.count(filter))
            return SlotResult::NEXT_SLOT;
        // With one active filter the manager's answer comes back to it (and changes nothing).
        if (activeFilters_.size() > 1)
            updating_ = true;
        sendUnion();
        return SlotResult::NEXT_SLOT;
    }

    SlotResult onManagerSelection(ManagerSlotData data) {
        Manager* manager = dynamic_cast<Manager*>(data.sender);
        beforeManagerSelection();
        if (!manager || updating_)
            return SlotResult::NEXT_SLOT;
        if (activeFilters_.size() > 1)
            updating_ = true;
        const Items previous = lastManagerData_.selection;
        const ManagerData current = manager->getData();
        const Items removed = CollectionUtils::aExclusiveB(previous, current.selection);
        const Items added = CollectionUtils::aExclusiveB(current.selection, previous);
        // The set may change while filters take their new selections: walk a copy.
        const std::set<FilterInterface*> active = activeFilters_;
        for (FilterInterface* filter : active) {
            if (!activeFilters_.count(filter))
                continue;
            const Items kept = CollectionUtils::aExclusiveB(Kind::read(*filter), removed);
            Kind::write(*filter, CollectionUtils::unionOfAandB(kept, added));
        }
        lastManagerData_ = current;
        updating_ = false;
        return SlotResult::NEXT_SLOT;
    }

protected:
    /// Runs first on every selection action of the manager, also while updating.
    virtual void beforeManagerSelection() {}

private:
    /// Sends the union of the active filters to the manager, keeps it as the last manager data
    /// and clears the updating flag.
    void sendUnion() {
        ManagerData record{};
        record.selection = getItemsOfActiveFilters();
        if (manager_)
            manager_->setData(record);
        lastManagerData_ = record;
        updating_ = false;
    }

    Manager* manager_ = nullptr;
    ScopedConnections managerConnections_;
    std::map<FilterInterface*, std::unique_ptr<ScopedConnections>> registrations_;
    std::set<FilterInterface*> activeFilters_;
    ManagerData lastManagerData_{};
    bool updating_ = false;
};

namespace filtermanager {

struct CodeKind {
    using Item = Code;
    using FilterInterface = CodeFilterDataInterface;
    using FilterHub = CodeFilterActionObserveable;
    using FilterSlotData = CodeFilterActionSlotData;
    using Manager = CodeManagerInterface;
    using ManagerData = CodeManagerData;
    using ManagerSlotData = CodeManagerActionSlotData;
    template <class T, class M> static HubConnection connectFilter(FilterHub& hub, M m, T* t) {
        return hub.connectCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED, m, t);
    }
    template <class T, class M> static HubConnection connectManager(Manager& hub, M m, T* t) {
        return hub.connectCodeManagerAction(CodeManagerAction::SELECT_CODE, m, t);
    }
    static std::vector<std::weak_ptr<Code>> read(FilterInterface& filter) {
        return filter.getCodeFilterData();
    }
    /// The filter's flag and operator go back as they came.
    static void write(FilterInterface& filter, const std::vector<std::weak_ptr<Code>>& codes) {
        CodeFilterData data = filter.getCodeFilterData();
        data.assign(codes.begin(), codes.end());
        filter.setCodeFilterData(data);
    }
};

struct TextKind {
    using Item = Text;
    using FilterInterface = TextFilterDataInterface;
    using FilterHub = TextFilterActionObserveable;
    using FilterSlotData = TextFilterActionSlotData;
    using Manager = TextManagerInterface;
    using ManagerData = TextManagerData;
    using ManagerSlotData = TextManagerActionSlotData;
    template <class T, class M> static HubConnection connectFilter(FilterHub& hub, M m, T* t) {
        return hub.connectTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED, m, t);
    }
    template <class T, class M> static HubConnection connectManager(Manager& hub, M m, T* t) {
        return hub.connectTextManagerAction(TextManagerAction::SELECT_TEXT, m, t);
    }
    static std::vector<std::weak_ptr<Text>> read(FilterInterface& filter) {
        return filter.getTextFilterData();
    }
    static void write(FilterInterface& filter, const std::vector<std::weak_ptr<Text>>& texts) {
        filter.setTextFilterData(TextFilterData(texts.begin(), texts.end()));
    }
};

struct GroupKind {
    using Item = Group;
    using FilterInterface = GroupFilterDataInterface;
    using FilterHub = GroupFilterActionObserveable;
    using FilterSlotData = GroupFilterActionSlotData;
    using Manager = GroupManagerInterface;
    using ManagerData = GroupManagerData;
    using ManagerSlotData = GroupManagerActionSlotData;
    template <class T, class M> static HubConnection connectFilter(FilterHub& hub, M m, T* t) {
        return hub.connectGroupFilterAction(GroupFilterAction::GROUP_SELECTION_CHANGED, m, t);
    }
    template <class T, class M> static HubConnection connectManager(Manager& hub, M m, T* t) {
        return hub.connectGroupManagerAction(GroupManagerAction::SELECT_GROUP, m, t);
    }
    static std::vector<std::weak_ptr<Group>> read(FilterInterface& filter) {
        return filter.getGroupFilterData();
    }
    static void write(FilterInterface& filter, const std::vector<std::weak_ptr<Group>>& groups) {
        filter.setGroupFilterData(GroupFilterData(groups.begin(), groups.end()));
    }
};

struct AIDialogKind {
    using Item = AIDialog;
    using FilterInterface = AIDialogFilterDataInterface;
    using FilterHub = AIDialogFilterActionObserveable;
    using FilterSlotData = AIDialogFilterActionSlotData;
    using Manager = AIDialogManagerInterface;
    using ManagerData = AIDialogManagerData;
    using ManagerSlotData = AIDialogManagerActionSlotData;
    template <class T, class M> static HubConnection connectFilter(FilterHub& hub, M m, T* t) {
        return hub.connectAIDialogFilterAction(AIDialogFilterAction::AIDIALOG_SELECTION_CHANGED, m,
                                               t);
    }
    template <class T, class M> static HubConnection connectManager(Manager& hub, M m, T* t) {
        return hub.connectAIDialogManagerAction(AIDialogManagerAction::SELECT_AIDIALOG, m, t);
    }
    static std::vector<std::weak_ptr<AIDialog>> read(FilterInterface& filter) {
        return filter.getAIDialogFilterData();
    }
    static void write(FilterInterface& filter, const std::vector<std::weak_ptr<AIDialog>>& items) {
        filter.setAIDialogFilterData(AIDialogFilterData(items.begin(), items.end()));
    }
};

} // namespace filtermanager

/// The code manager and the codes of the filters. Process-wide: created on first use, never
/// deleted.
class CodeFilterManagerController : public FilterManagerController<filtermanager::CodeKind> {
public:
    static CodeFilterManagerController& getInstance();
    void setCodeManager(CodeManagerInterface* manager) { setManager(manager); }
    std::vector<std::weak_ptr<Code>> getCodesOfActiveFilters() const {
        return getItemsOfActiveFilters();
    }
};

/// The group manager and the groups of the filters.
class GroupFilterManagerController : public FilterManagerController<filtermanager::GroupKind> {
public:
    static GroupFilterManagerController& getInstance();
    void setGroupManager(GroupManagerInterface* manager) { setManager(manager); }
    std::vector<std::weak_ptr<Group>> getGroupsOfActiveFilters() const {
        return getItemsOfActiveFilters();
    }
};

/// The AI dialog manager and the AI dialogs of the filters.
class AIDialogFilterManagerController
    : public FilterManagerController<filtermanager::AIDialogKind> {
public:
    static AIDialogFilterManagerController& getInstance();
    void setAIDialogManager(AIDialogManagerInterface* manager) { setManager(manager); }
    std::vector<std::weak_ptr<AIDialog>> getAIDialogsOfActiveFilters() const {
        return getItemsOfActiveFilters();
    }
};

/// The text manager and the texts of the filters. Every selection action of the text manager
/// first cancels the text edit dialog when it is shown, through the hook the GUI sets with the
/// manager (no hook: nothing happens).
class TextFilterManagerController : public FilterManagerController<filtermanager::TextKind> {
public:
    static TextFilterManagerController& getInstance();
    void setTextManager(TextManagerInterface* manager,
                        std::function<void()> cancelTextEditDialog = {}) {
        cancelTextEditDialog_ = std::move(cancelTextEditDialog);
        setManager(manager);
    }
    std::vector<std::weak_ptr<Text>> getTextsOfActiveFilters() const {
        return getItemsOfActiveFilters();
    }

protected:
    void beforeManagerSelection() override {
        if (cancelTextEditDialog_)
            cancelTextEditDialog_();
    }

private:
    std::function<void()> cancelTextEditDialog_;
};
