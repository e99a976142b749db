/*
 * Lets a test see what a filter announces: slots connected in the constructor append a short name
 * to one shared list, so the order across different kinds of announcement can be compared. A
 * change announcement also runs an optional callback while it is still being delivered, which lets
 * a test inspect the model at that moment. Announcements made before the recorder is built are not
 * in the list, so tests prepare the filter first.
 */
#pragma once

#include "analysis/FilterHubs.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace analysistest {

/// Records the announcements of a filter by name, in order, for as long as it lives.
class FilterRecorder {
public:
    // The slots are bound to the address of this recorder, so it must stay where it was built.
    template <class Filter> explicit FilterRecorder(Filter& filter) {
        connections_ += filter.connectFilterAction(FilterAction::FILTER_CHANGED,
                                                   &FilterRecorder::onChanged, this);
        connections_ +=
            filter.connectFilterAction(FilterAction::ACTIVATE, &FilterRecorder::onActivate, this);
        connections_ += filter.connectFilterAction(FilterAction::DEACTIVATE,
                                                   &FilterRecorder::onDeactivate, this);
        // The branches are chosen by the static type of the argument. For a filter without the
        // matching base the branch is not instantiated, so its missing connect function is no
        // compile error.
        if constexpr (std::is_base_of_v<TextFilterActionObserveable, Filter>)
            connections_ += filter.connectTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED,
                                                           &FilterRecorder::onText, this);
        if constexpr (std::is_base_of_v<CodeFilterActionObserveable, Filter>)
            connections_ += filter.connectCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED,
                                                           &FilterRecorder::onCode, this);
        if constexpr (std::is_base_of_v<GroupFilterActionObserveable, Filter>)
            connections_ += filter.connectGroupFilterAction(
                GroupFilterAction::GROUP_SELECTION_CHANGED, &FilterRecorder::onGroup, this);
        if constexpr (std::is_base_of_v<AIDialogFilterActionObserveable, Filter>)
            connections_ += filter.connectAIDialogFilterAction(
                AIDialogFilterAction::AIDIALOG_SELECTION_CHANGED, &FilterRecorder::onDialog, this);
    }

    // Compares the whole name, so a misspelt one gives 0 rather than an error.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& seen : events)
            n += seen == name ? 1 : 0;
        return n;
    }
    int changes() const { return count("FILTER_CHANGED"); }

    std::vector<std::string> events;
    /// Called on FILTER_CHANGED, after recording it.
    std::function<void()> onFilterChanged;

private:
    SlotResult record(const char* name) {
        events.emplace_back(name);
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onChanged(FilterActionSlotData) {
        record("FILTER_CHANGED");
        // Calling an empty std::function would throw std::bad_function_call.
        if (onFilterChanged)
            onFilterChanged();
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onActivate(FilterActionSlotData) { return record("ACTIVATE"); }
    SlotResult onDeactivate(FilterActionSlotData) { return record("DEACTIVATE"); }
    SlotResult onText(TextFilterActionSlotData) { return record("TEXT"); }
    SlotResult onCode(CodeFilterActionSlotData) { return record("CODE"); }
    SlotResult onGroup(GroupFilterActionSlotData) { return record("GROUP"); }
    SlotResult onDialog(AIDialogFilterActionSlotData) { return record("AIDIALOG"); }

    // Declared last and therefore destroyed first, while the list and the callback that the slots
    // use still exist.
    ScopedConnections connections_;
};

} // namespace analysistest
