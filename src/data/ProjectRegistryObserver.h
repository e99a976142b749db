#pragma once

#include <memory>

class Project;
class ProjectEvent;

/// Observer of projects being created, changed, cleared and removed. All hooks are empty by
/// default. After-delete hooks get the former address only: it must not be used as an object.
class ProjectRegistryObserver {
public:
    virtual ~ProjectRegistryObserver() = default;

    virtual void afterCreateProject(const std::shared_ptr<Project>&) {}
    virtual void beforeUpdateProject(const std::shared_ptr<ProjectEvent>&) {}
    virtual void afterUpdateProject(const std::shared_ptr<ProjectEvent>&) {}
    virtual void beforeDeleteProject(Project*) {}
    virtual void afterDeleteProject(const void*) {}
    virtual void beforeClearRegistries(Project*) {}
    virtual void afterClearRegistries(Project*) {}
    virtual void afterInitProject(Project*) {}
};
