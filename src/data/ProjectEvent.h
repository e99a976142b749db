#pragma once

#include <memory>

class Project;

/// A change of a project flag, sent before and after the change to the project registry's
/// observers.
class ProjectEvent {
public:
    enum Property { DIRTY = 0, EMPTY = 1, STATE = 2 };

    ProjectEvent(std::shared_ptr<Project> project, Property property)
        : project_(std::move(project)), property_(property) {}

    const std::shared_ptr<Project>& getProject() const { return project_; }
    Property getProperty() const { return property_; }

private:
    std::shared_ptr<Project> project_;
    Property property_;
};
