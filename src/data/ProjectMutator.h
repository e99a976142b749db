#pragma once

#include "data/Project.h"

#include <memory>

/// Changes a project's flags and state and announces each real change with a before and an
/// after `ProjectEvent`. Setting a value the project already has does nothing. GUI thread.
class ProjectMutator {
public:
    static ProjectMutator& getInstance();

    void setDirty(const std::shared_ptr<Project>& project, bool dirty);
    void setEmpty(const std::shared_ptr<Project>& project, bool empty);
    void setProjectState(const std::shared_ptr<Project>& project, ProjectState state);

private:
    ProjectMutator() = default;
};
