/*
 * Decides which projects a subscriber hears about by testing single bits of two masks, with
 * loading and inactive projects handled before the general filters.
 */
#include "data/Subscription.h"

#include "data/Project.h"

Subscription::Subscription(bool activeOnly) {
    if (activeOnly) {
        filterByState = true;
        stateMask = uint64_t{1} << static_cast<int>(ProjectState::ACTIVE_READY);
    }
}

bool Subscription::accepts(const Project* project) const {
    if (!project)
        return false;
    const ProjectState state = project->getProjectState();
    const uint64_t stateBit = uint64_t{1} << static_cast<int>(state);
    if (state == ProjectState::LOADING)
        return false;
    // Without a state filter an inactive project is refused here, whatever the type filter says,
    // so a default subscription never accepts one.
    if (state == ProjectState::INACTIVE_READY && !(filterByState && (stateMask & stateBit)))
        return false;
    if (filterByType && !(typeMask & (uint64_t{1} << static_cast<int>(project->getProjectType()))))
        return false;
    if (filterByState && !(stateMask & stateBit))
        return false;
    return true;
}
