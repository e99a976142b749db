/*
 * Writes a project's flags and state so that observers of the project registry hear of each change
 * twice. A setter returns early for a null project or an equal value; otherwise it hands the
 * assignment to a shared helper that wraps it in the two notices.
 */
#include "data/ProjectMutator.h"

#include "data/ProjectEvent.h"
#include "data/ProjectRegistry.h"

ProjectMutator& ProjectMutator::getInstance() {
    static ProjectMutator instance;
    return instance;
}

namespace {

// Both notices carry the same event, which names the property but not its values: observers read
// the old value from the project in the first and the new one in the second.
template <class Apply>
void change(const std::shared_ptr<Project>& project, ProjectEvent::Property property, Apply apply) {
    auto event = std::make_shared<ProjectEvent>(project, property);
    ProjectRegistry::beforeUpdateNotification(event);
    apply();
    ProjectRegistry::afterUpdateNotification(event);
}

} // namespace

void ProjectMutator::setDirty(const std::shared_ptr<Project>& project, bool dirty) {
    if (!project || project->dirty_ == dirty)
        return;
    change(project, ProjectEvent::DIRTY, [&] { project->dirty_ = dirty; });
}

void ProjectMutator::setEmpty(const std::shared_ptr<Project>& project, bool empty) {
    if (!project || project->empty_ == empty)
        return;
    change(project, ProjectEvent::EMPTY, [&] { project->empty_ = empty; });
}

void ProjectMutator::setProjectState(const std::shared_ptr<Project>& project, ProjectState state) {
    if (!project || project->state_ == state)
        return;
    change(project, ProjectEvent::STATE, [&] { project->state_ = state; });
}
