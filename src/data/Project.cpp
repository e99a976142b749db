/*
 * Holds a project's own values and, process-wide, which project is active and which one is
 * temporary. The two shared pointers sit behind one mutex that is held only to read or swap them.
 * Creating a project and changing its state run after the lock is released, because both call out
 * to hooks or observers.
 */
#include "data/Project.h"

#include "data/Code.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"

#include <algorithm>
#include <mutex>

namespace {

struct Statics {
    std::mutex mutex;
    std::shared_ptr<Project> active;
    std::shared_ptr<Project> temp;
};

Statics& statics() {
    // Never deleted, so the pointers kept here destroy no project during static destruction at
    // exit.
    static Statics* s = new Statics;
    return *s;
}

} // namespace

Project::Project(ProjectType type) : type_(type) {}

Project::~Project() {
    // Entries kept under this address would pass to a later project at the same address.
    ProjectKeyedRegistries::checkReleased(this);
}

std::shared_ptr<Project> Project::getProject() const {
    // Empty while no shared pointer owns the project, as in its constructor and destructor.
    return std::const_pointer_cast<Project>(
        std::static_pointer_cast<const Project>(weak_from_this().lock()));
}

void Project::setSpecialCodes(std::shared_ptr<Code> root, std::shared_ptr<Code> memoCode,
                              std::shared_ptr<Code> aiMemoCode) {
    root_ = std::move(root);
    memoCode_ = std::move(memoCode);
    aiMemoCode_ = std::move(aiMemoCode);
}

std::vector<std::shared_ptr<Code>> Project::getCodes() const {
    return root_ ? root_->getDescendants() : std::vector<std::shared_ptr<Code>>{};
}

int Project::getMaxCodeDepth() const {
    // A negative value means not computed yet: a root of height 11 gives 11, one of height 3 gives
    // 8.
    if (maxCodeDepth_ < 0)
        maxCodeDepth_ = std::max(DEFAULT_MAX_CODE_DEPTH, root_ ? root_->getHeight() : 0);
    return maxCodeDepth_;
}

std::string Project::toString() const {
    return "Project " + std::to_string(getId());
}

std::shared_ptr<Project> Project::getActiveProject() {
    std::lock_guard lock(statics().mutex);
    return statics().active;
}

void Project::setActiveProject(const std::shared_ptr<Project>& project) {
    std::shared_ptr<Project> previous;
    {
        std::lock_guard lock(statics().mutex);
        // The swap comes before the events, so observers of either state change already get the
        // new project from getActiveProject.
        previous = statics().active;
        statics().active = project;
    }
    if (previous && previous != project)
        ProjectMutator::getInstance().setProjectState(previous, ProjectState::INACTIVE_READY);
    if (project)
        ProjectMutator::getInstance().setProjectState(project, ProjectState::ACTIVE_READY);
}

std::shared_ptr<Project> Project::getTempProject() {
    {
        std::lock_guard lock(statics().mutex);
        if (statics().temp)
            return statics().temp;
    }
    auto temp = ProjectRegistry::create(ProjectType::TEMP);
    // Another thread may have stored a project meanwhile; the first one stored is returned to
    // both.
    std::lock_guard lock(statics().mutex);
    if (!statics().temp)
        statics().temp = temp;
    return statics().temp;
}
