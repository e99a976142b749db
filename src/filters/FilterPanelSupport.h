#pragma once

#include "analysis/FilterHubs.h"
#include "analysis/FilterManagerControllers.h"
#include "data/AIDialogRegistry.h"
#include "data/Subscription.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <functional>
#include <memory>
#include <vector>

class CodeRegistryObserver;
class DocumentRegistryObserver;
class GroupRegistryObserver;
class PPISupport;
class Styles;

/// The registrations a filter panel makes with the process-wide registries and the
/// filter-manager controllers. They all end with this object (or at `end`), so that a panel
/// destroyed before the main window is never called again. GUI thread only.
class FilterPanelRegistrations {
public:
    FilterPanelRegistrations() = default;
    FilterPanelRegistrations(const FilterPanelRegistrations&) = delete;
    FilterPanelRegistrations& operator=(const FilterPanelRegistrations&) = delete;
    ~FilterPanelRegistrations() { end(); }

    /// The code, document and group registries, for projects in the state ACTIVE_READY.
    void observeRegistries(CodeRegistryObserver* codes, DocumentRegistryObserver* documents,
                           GroupRegistryObserver* groups);

    /// BEFORE_DELETE of the AI dialog registry, for projects in the state ACTIVE_READY.
    template <class T>
    void observeAIDialogDeletions(T* panel, SlotResult (T::*beforeDelete)(AIDialogActionData)) {
        observeAIDialogAction(AIDialogAction::BEFORE_DELETE, panel, beforeDelete);
    }

    /// BEFORE_DELETE and MODIFIED of the AI dialog registry, for projects in the state
    /// ACTIVE_READY.
    template <class T>
    void observeAIDialogs(T* panel, SlotResult (T::*beforeDelete)(AIDialogActionData),
                          SlotResult (T::*modified)(AIDialogActionData)) {
        observeAIDialogAction(AIDialogAction::BEFORE_DELETE, panel, beforeDelete);
        observeAIDialogAction(AIDialogAction::MODIFIED, panel, modified);
    }

    /// The panel's four per-kind data interfaces with the four filter-manager controllers.
    template <class Panel> void addToFilterManagers(Panel* panel) {
        TextFilterManagerController::getInstance().addFilter(panel);
        CodeFilterManagerController::getInstance().addFilter(panel);
        GroupFilterManagerController::getInstance().addFilter(panel);
        AIDialogFilterManagerController::getInstance().addFilter(panel);
        endings.push_back([panel] {
            TextFilterManagerController::getInstance().removeFilter(panel);
            CodeFilterManagerController::getInstance().removeFilter(panel);
            GroupFilterManagerController::getInstance().removeFilter(panel);
            AIDialogFilterManagerController::getInstance().removeFilter(panel);
        });
    }

    /// Ends every registration; a second call does nothing.
    void end();

private:
    template <class T>
    void observeAIDialogAction(AIDialogAction action, T* panel,
                               SlotResult (T::*slot)(AIDialogActionData)) {
        connections += AIDialogRegistry::actions().connect(action, slot, panel, Subscription(true));
        endings.push_back(
            [action, panel, slot] { AIDialogRegistry::actions().disconnect(action, slot, panel); });
    }

    ScopedConnections connections;
    ObserverRegistration codeRegistration;
    ObserverRegistration documentRegistration;
    ObserverRegistration groupRegistration;
    std::vector<std::function<void()>> endings;
};

/// The shared styles of a filter panel's entity rows, registered with the panel's scaling
/// support: texts, AI dialogs and codes; groups; and the AI impulse code's row, whose text is in
/// the AI colour.
struct FilterRowStyles {
    Styles* entity = nullptr;
    Styles* group = nullptr;
    Styles* aiCode = nullptr;

    /// Theme 39, expanded, the standard height of an item; with `dragHandles` the rows can be
    /// dragged to move them.
    static FilterRowStyles define(PPISupport& support, bool dragHandles);
};

namespace filterpanel {

/// Whether a live entry of the list is the object.
template <class T> bool isLiveEntry(const std::vector<std::weak_ptr<T>>& list, const void* item) {
    for (const auto& entry : list) {
        const std::shared_ptr<T> live = entry.lock();
        if (live && static_cast<const void*>(live.get()) == item)
            return true;
    }
    return false;
}

/// The per-kind records of a filter's content; the codes without descendants, with
/// `withSubcodes` and the operator.
TextFilterData textsOf(const FilterData& data);
GroupFilterData groupsOf(const FilterData& data);
AIDialogFilterData dialogsOf(const FilterData& data);
CodeFilterData codesOf(const FilterData& data);

/// The unchanged test of an incoming code record: the same codes (order not compared), the
/// same `withSubcodes` and the same operator.
bool sameCodes(const FilterData& data, const CodeFilterData& incoming);

/// Announces the left items (texts, groups, AI dialogs, in this order) and/or the codes, then
/// always FILTER_CHANGED.
template <class Panel> void notifyChange(Panel& panel, bool leftItems, bool codes) {
    if (leftItems) {
        panel.notifyTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED);
        panel.notifyGroupFilterAction(GroupFilterAction::GROUP_SELECTION_CHANGED);
        panel.notifyAIDialogFilterAction(AIDialogFilterAction::AIDIALOG_SELECTION_CHANGED);
    }
    if (codes)
        panel.notifyCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED);
    panel.notifyFilterAction(FilterAction::FILTER_CHANGED);
}

} // namespace filterpanel
