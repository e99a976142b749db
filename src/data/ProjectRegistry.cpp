/*
 * Owns the list of registered projects and steers their life from creation to removal. Creation
 * builds the special codes, registers the project, then runs the command stack hook and tells the
 * observers; removal goes the other way, emptying the keyed registries while the project is still
 * registered. One mutex guards the list and the hooks, and it is released before hooks, observers
 * or other registries are called, since these may ask for the registered projects again. Flag
 * changes made elsewhere pass through here only to reach the observers.
 */
#include "data/ProjectRegistry.h"

#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/ObserverList.h"
#include "data/PassageRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectEvent.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistryObserver.h"
#include "data/Text.h"

#include <algorithm>
#include <shared_mutex>
#include <stdexcept>

namespace {

// The mutex covers the project list and the two hooks; the observer list is used without it.
struct ProjectRegistryState {
    std::shared_mutex mutex;
    std::vector<std::shared_ptr<Project>> projects;
    ProjectRegistry::StackHook onCreate;
    ProjectRegistry::StackHook onRemove;
    ObserverList<ProjectRegistryObserver> observers;
};

ProjectRegistryState& projectRegistryState() {
    // Never deleted, so projects still registered at exit are not destroyed during static
    // destruction.
    static ProjectRegistryState* s = new ProjectRegistryState;
    return *s;
}

void giveCommentMemo(const std::shared_ptr<Code>& code, const std::shared_ptr<Project>& project) {
    // A code that already has a memo keeps it, so repeated calls, for instance after loading, add
    // no second comment.
    if (!code || code->hasMemos())
        return;
    auto memo = DocumentRegistry::createMemo(std::static_pointer_cast<Memoable>(code));
    DocumentRegistry::insert(memo, -1, project, false);
    code->insertMemo(memo, -1);
}

} // namespace

void ProjectRegistry::setCommandStackHooks(StackHook onCreate, StackHook onRemove) {
    // Both hooks are replaced under one lock, so no reader sees a new create hook beside an old
    // remove hook.
    std::unique_lock lock(projectRegistryState().mutex);
    projectRegistryState().onCreate = std::move(onCreate);
    projectRegistryState().onRemove = std::move(onRemove);
}

void ProjectRegistry::installWithoutCommandStacks() {
    // These do nothing but are not empty functions, so hasCommandStackHooks answers true and
    // create goes ahead.
    setCommandStackHooks([](const std::shared_ptr<Project>&) {},
                         [](const std::shared_ptr<Project>&) {});
}

bool ProjectRegistry::hasCommandStackHooks() {
    std::shared_lock lock(projectRegistryState().mutex);
    // Only the create hook counts; a missing remove hook is simply skipped in remove.
    return static_cast<bool>(projectRegistryState().onCreate);
}

std::shared_ptr<Project> ProjectRegistry::create() {
    return create(ProjectType::DEFAULT);
}

std::shared_ptr<Project> ProjectRegistry::create(ProjectType type) {
    // A project without its command stack would lose every change silently.
    if (!hasCommandStackHooks())
        throw std::logic_error("A project was created before the command layer was wired in "
                               "(CommandRegistry::installProjectHooks at start-up)");
    auto project = std::make_shared<Project>(type);
    auto root = std::make_shared<Code>(u"Codes", project);
    auto memoCode = std::make_shared<AllMemoCode>(kastr(), project);
    auto aiMemoCode = std::make_shared<AllAIMemoCode>(kastr(), project);
    // The codes are installed before the project enters the list, so a thread that finds it
    // through getProjects also finds its root.
    project->setSpecialCodes(root, memoCode, aiMemoCode);
    StackHook hook;
    {
        std::unique_lock lock(projectRegistryState().mutex);
        projectRegistryState().projects.push_back(project);
        // Copied under the lock and called after it: a hook that calls isRegistered would
        // otherwise wait for the mutex its own thread holds.
        hook = projectRegistryState().onCreate;
    }
    // Runs before the hook and the observers, so both meet a project whose memo codes already have
    // their comments.
    ensureSpecialCodeComments(project);
    if (hook)
        hook(project);
    projectRegistryState().observers.notify(
        project.get(), [&](ProjectRegistryObserver& o) { o.afterCreateProject(project); });
    return project;
}

void ProjectRegistry::remove(const std::shared_ptr<Project>& project) {
    // Also covers null, for which isRegistered is false, and a second removal of the same project.
    if (!isRegistered(project.get()))
        return;
    projectRegistryState().observers.notify(
        project.get(), [&](ProjectRegistryObserver& o) { o.beforeDeleteProject(project.get()); });
    // Must precede the release of the project: entries left under its address would stop a debug
    // build in the destructor.
    clearRegistries(project);
    StackHook hook;
    {
        std::shared_lock lock(projectRegistryState().mutex);
        hook = projectRegistryState().onRemove;
    }
    if (hook)
        hook(project);
    {
        std::unique_lock lock(projectRegistryState().mutex);
        auto& list = projectRegistryState().projects;
        list.erase(std::remove(list.begin(), list.end(), project), list.end());
    }
    // A state event sent by this call still reaches observers before afterDeleteProject, though
    // the project is no longer in the list.
    if (Project::getActiveProject() == project)
        Project::setActiveProject(nullptr);
    // Passed on as a plain address, to be compared with remembered ones and not used as a project.
    const void* former = project.get();
    projectRegistryState().observers.notify(
        project.get(), [&](ProjectRegistryObserver& o) { o.afterDeleteProject(former); });
}

void ProjectRegistry::clearRegistries(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    projectRegistryState().observers.notify(
        project.get(), [&](ProjectRegistryObserver& o) { o.beforeClearRegistries(project.get()); });
    // This loop and the next read the document and dialog lists, so they have to run before those
    // registries are cleared below.
    for (const auto& document : DocumentRegistry::getAllDocuments(project)) {
        PassageRegistry::removeAll(document.get());
        PersonRegistry::removeAll(document.get());
    }
    for (const auto& dialog : AIDialogRegistry::registeredItems(project)) {
        for (const std::shared_ptr<Document>& d :
             {std::static_pointer_cast<Document>(dialog->getOriginal()),
              std::static_pointer_cast<Document>(dialog->getDialogText())}) {
            // A dialog may lack its original or its dialog text.
            if (d) {
                PassageRegistry::removeAll(d.get());
                PersonRegistry::removeAll(d.get());
            }
        }
    }
    // What no registered document or dialog reaches: the passages of AI prompt texts and of
    // memos, persons of unregistered documents. Their passages would keep documents and codes
    // of the project alive for the rest of the run.
    PassageRegistry::removeAll(project);
    PersonRegistry::removeAll(project);
    GroupRegistry::clear(project);
    AIDialogRegistry::clear(project);
    DocumentRegistry::clear(project);
    MetaInfoRegistry::clear(project);
    CodeRegistry::clear(project);
    projectRegistryState().observers.notify(
        project.get(), [&](ProjectRegistryObserver& o) { o.afterClearRegistries(project.get()); });
}

void ProjectRegistry::ensureSpecialCodeComments(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    giveCommentMemo(project->getMemoCode(), project);
    giveCommentMemo(project->getAIMemoCode(), project);
}

void ProjectRegistry::updateEmpty(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    const std::shared_ptr<Code> root = project->getRootCode();
    // The root code itself does not count: a project without texts, groups and dialogs is empty
    // until the root has a first child, and empty again once the last child is gone.
    const bool empty = DocumentRegistry::getAllTexts(project).empty() &&
                       GroupRegistry::getAllGroups(project).empty() &&
                       AIDialogRegistry::registeredItems(project).empty() &&
                       !(root && root->hasChildren());
    ProjectMutator::getInstance().setEmpty(project, empty);
}

void ProjectRegistry::afterInitNotification(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    // Comes first so that observers of afterInitProject read a current empty flag; a change of the
    // flag sends its own two notices before theirs.
    updateEmpty(project);
    projectRegistryState().observers.notify(
        project.get(), [&](ProjectRegistryObserver& o) { o.afterInitProject(project.get()); });
}

bool ProjectRegistry::isRegistered(const Project* project) {
    if (!project)
        return false;
    std::shared_lock lock(projectRegistryState().mutex);
    // Compares addresses without dereferencing, so the address of a destroyed project may be asked
    // about; it matches again if a later registered project lies there.
    return std::any_of(projectRegistryState().projects.begin(),
                       projectRegistryState().projects.end(),
                       [&](const auto& p) { return p.get() == project; });
}

std::vector<std::shared_ptr<Project>> ProjectRegistry::getProjects() {
    std::shared_lock lock(projectRegistryState().mutex);
    // A copy made under the lock: callers may create or remove projects while looping over it, and
    // its pointers keep the listed projects alive meanwhile.
    return projectRegistryState().projects;
}

ObserverRegistration ProjectRegistry::enregisterObserver(ProjectRegistryObserver* observer,
                                                         bool activeOnly) {
    return projectRegistryState().observers.add(observer, Subscription(activeOnly));
}

ObserverRegistration ProjectRegistry::enregisterObserver(ProjectRegistryObserver* observer,
                                                         const Subscription& subscription) {
    return projectRegistryState().observers.add(observer, subscription);
}

void ProjectRegistry::deregisterObserver(ProjectRegistryObserver* observer) {
    projectRegistryState().observers.remove(observer);
}

// The event must not be null, as its project is read here to address the notice. ProjectMutator
// calls this before it assigns the new value, the last moment at which observers can read the old
// one.
void ProjectRegistry::beforeUpdateNotification(const std::shared_ptr<ProjectEvent>& event) {
    projectRegistryState().observers.notify(
        event->getProject().get(),
        [&](ProjectRegistryObserver& o) { o.beforeUpdateProject(event); });
}

// Gets the same event object as the call before the change, so an observer can pair the two by
// pointer.
void ProjectRegistry::afterUpdateNotification(const std::shared_ptr<ProjectEvent>& event) {
    projectRegistryState().observers.notify(
        event->getProject().get(),
        [&](ProjectRegistryObserver& o) { o.afterUpdateProject(event); });
}
