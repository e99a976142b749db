#pragma once

#include "data/Project.h"
#include "data/ProjectRegistry.h"

#include <memory>

namespace apptest {

/// Gives the process a new empty project, as the program's start gives its main window one, and
/// drops the project active before, with its content and its command stack. The active project
/// is the process's: a test that loaded or changed one would otherwise hand its texts, groups and
/// undo steps to the next test. Only while no main window is open (its parts hold the project).
inline void startOnNewProject() {
    if (const std::shared_ptr<Project> previous = Project::getActiveProject())
        ProjectRegistry::remove(previous);
    Project::setActiveProject(ProjectRegistry::create());
}

} // namespace apptest
