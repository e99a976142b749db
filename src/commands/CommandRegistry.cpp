/*
 * Keeps the command stacks by project and the observers by address in one shared state, and routes
 * commands and events through it. An operation on a project resolves its stack through `stackOf`
 * and `findCommandStack`, then forwards to it or returns a neutral result. Events pass from
 * `notifyAndTakeOwnership` to `deliver`, which calls the observers whose subscription passes
 * `accepts`. `installProjectHooks` ties the stacks to the life of the projects and registers the
 * follower that passes content changes on to them.
 */
#include "commands/CommandRegistry.h"

#include "commands/Command.h"
#include "commands/CommandEvent.h"
#include "commands/CommandStack.h"
#include "commands/HistoryShift.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Subscription.h"

#include <wx/log.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

// A registration's token tells whether the registration that ends is still the one in force
// (the observer may have been deregistered and registered again meanwhile).
struct Registered {
    Subscription subscription;
    std::uint64_t token = 0;
};

/// Hands every change of a document's content made outside the history to the stack of the
/// document's project (`CommandStack::followOutsideChange`).
class OutsideChangeFollower : public DocumentRegistryObserver {
public:
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
};

struct RegistryState {
    OutsideChangeFollower follower;
    ObserverRegistration followerRegistration;
    bool followerInstalled = false;
    std::shared_ptr<Project> defaultProject;
    int groupCount = 0;
    // Ordered by shared ownership, not by address or project id. The keys own their projects, so a
    // project lives at least until its entry is erased.
    std::map<std::shared_ptr<Project>, std::shared_ptr<CommandStack>,
             std::owner_less<std::shared_ptr<Project>>>
        commandStacks;
    std::map<CommandObserver*, Registered> commandObservers;
    std::map<CommandStackObserver*, Registered> stackObservers;
    std::uint64_t lastToken = 0;
};

// Created on first use and never destroyed, so that commands deleted late in the process (by
// the destructors of other statics) still find it.
RegistryState& state() {
    static RegistryState* s = new RegistryState;
    return *s;
}

// The delivery rule of command and stack events: an event without project reaches nobody; a
// type filter must accept the project's type; then a state filter decides, and without any
// filter the observer hears everything.
bool accepts(const Subscription& subscription, const Project* project) {
    if (!project)
        return false;
    // Bit n stands for the enum value n: a project type of value 2 tests 1 << 2 = 4, so mask 5
    // accepts it and mask 3 refuses it. The 64-bit one keeps the shift defined for values 0 to 63.
    if (subscription.filterByType &&
        !(subscription.typeMask & (uint64_t{1} << static_cast<int>(project->getProjectType()))))
        return false;
    if (subscription.filterByState)
        return (subscription.stateMask &
                (uint64_t{1} << static_cast<int>(project->getProjectState()))) != 0;
    return true;
}

// Calls every observer registered at the start whose subscription accepts the project and that
// is still registered when its turn comes (an earlier observer may have removed it).
template <class Observer, class Call>
void deliver(std::map<Observer*, Registered>& observers, const Project* project, Call call) {
    // A callback may add or remove observers, which would disturb a loop over the map itself. An
    // observer first added during the delivery waits for the next event.
    std::vector<Observer*> order;
    order.reserve(observers.size());
    for (const auto& entry : observers)
        order.push_back(entry.first);
    for (Observer* observer : order) {
        // The pointer serves only as a key until it is found again, so an observer that
        // deregistered and died is not touched. The subscription is read now, so one replaced
        // during the delivery already counts.
        auto it = observers.find(observer);
        if (it != observers.end() && accepts(it->second.subscription, project))
            call(*observer);
    }
}

template <class Observer>
ObserverRegistration enregister(std::map<Observer*, Registered>& observers, Observer* observer,
                                const Subscription& subscription) {
    // Registering the same observer twice gives, say, tokens 1 and 2, and the entry holds 2. When
    // the first registration ends it finds 2 instead of 1 and leaves the entry alone; the end of
    // the second one erases it.
    const std::uint64_t token = ++state().lastToken;
    observers[observer] = Registered{subscription, token};
    return ObserverRegistration([&observers, observer, token] {
        auto it = observers.find(observer);
        if (it != observers.end() && it->second.token == token)
            observers.erase(it);
    });
}

// Folds both lookup failures into null. Callers hold the result by shared pointer, so a stack
// removed while its own undo or redo runs lives until that call returns.
std::shared_ptr<CommandStack> stackOf(const std::shared_ptr<Project>& project) {
    const auto found = CommandRegistry::findCommandStack(project);
    return found ? *found : nullptr;
}

} // namespace

void CommandRegistry::installProjectHooks() {
    ProjectRegistry::setCommandStackHooks(
        [](const std::shared_ptr<Project>& project) { createCommandStack(project); },
        [](const std::shared_ptr<Project>& project) { removeCommandStack(project); });
    // Never ends: the registry state outlives every document.
    if (!state().followerInstalled) {
        state().followerInstalled = true;
        state().followerRegistration =
            DocumentRegistry::enregisterObserver(&state().follower, Subscription());
    }
}

namespace {

void OutsideChangeFollower::afterUpdateDocument(const DocumentChangeEvent& event) {
    Document* document = event.getDocument();
    if (document == nullptr || event.getProperty() != DocumentProperty::CONTENT)
        return;
    const std::shared_ptr<Project> project = document->getProject();
    if (!project)
        return;
    // Looked up without the log lines of `findCommandStack`: scratch documents have no stack.
    const auto found = state().commandStacks.find(project);
    if (found == state().commandStacks.end() || !found->second)
        return;
    const std::shared_ptr<CommandStack> stack = found->second;
    // With nothing to undo or redo there is no recorded step that would have to follow the change,
    // so no shift is computed.
    if (!stack->changesOutsideHistory() || (!stack->canUndo() && !stack->canRedo()))
        return;
    stack->followOutsideChange(HistoryShift::fromEvent(*document, event));
}

} // namespace

std::optional<std::shared_ptr<CommandStack>>
CommandRegistry::findCommandStack(const std::shared_ptr<Project>& project) {
    if (!project) {
        wxLogInfo("Null project passed to findCommandStack");
        return std::nullopt;
    }
    // Compares ids rather than pointers, so any project object with the same id finds the stack,
    // at the price of a walk through the map.
    for (const auto& [key, stack] : state().commandStacks) {
        if (key && key->getId() == project->getId())
            return stack;
    }
    wxLogInfo("No CommandStack found for project ID %d", project->getId());
    return std::nullopt;
}

void CommandRegistry::createCommandStack(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    auto stack = std::make_shared<CommandStack>(project);
    state().commandStacks[project] = stack;
    // A constructor cannot obtain the shared pointer that owns its object, so it is passed in
    // afterwards. The stack's events carry this pointer; without it they would have no project and
    // reach no observer.
    stack->setSelf(stack);
}

void CommandRegistry::removeCommandStack(const std::shared_ptr<Project>& project) {
    // Moved out first: the stack's commands die with it and may call back into the registry.
    std::shared_ptr<CommandStack> gone;
    auto& stacks = state().commandStacks;
    auto it = stacks.find(project);
    if (it == stacks.end())
        return;
    gone = std::move(it->second);
    // From here a lookup for the project fails, so a dying command that asks for its stack gets
    // the neutral result.
    stacks.erase(it);
}

std::shared_ptr<Project> CommandRegistry::getUsedProject() {
    return state().defaultProject ? state().defaultProject : Project::getActiveProject();
}

int CommandRegistry::getGroupId() {
    // Ids start above 0 because the stack's undo and redo join steps only when their group is
    // greater than 0.
    return ++state().groupCount;
}

// A null result means the stack has taken the command, so a caller that goes on using it needs a
// raw pointer taken before the call.
std::unique_ptr<Command> CommandRegistry::appendRedo(const std::shared_ptr<Project>& project,
                                                     std::unique_ptr<Command> command) {
    auto stack = stackOf(project);
    if (!stack)
        return command;
    stack->appendRedo(std::move(command));
    return nullptr;
}

void CommandRegistry::appendUndo(const std::shared_ptr<Project>& project,
                                 std::unique_ptr<Command> inverse) {
    if (auto stack = stackOf(project))
        stack->appendUndo(std::move(inverse));
    // otherwise it dies here: nothing would ever run it
}

int CommandRegistry::requestId(const std::shared_ptr<Project>& project) {
    auto stack = stackOf(project);
    return stack ? stack->requestId() : -1;
}

// Must balance `requestId`: the fall of the stack's depth counter from 0 to -1 marks the end of an
// outermost command. With a call left out, the stack's `appendRedo` would take later commands for
// nested ones and collect them for deletion instead of recording steps.
void CommandRegistry::freeId(const std::shared_ptr<Project>& project) {
    if (auto stack = stackOf(project))
        stack->freeId();
}

int CommandRegistry::getContext(const std::shared_ptr<Project>& project) {
    auto stack = stackOf(project);
    return stack ? stack->getContext() : -1;
}

void CommandRegistry::setContext(const std::shared_ptr<Project>& project, int context) {
    if (auto stack = stackOf(project))
        stack->setContext(context);
}

// Looks at the newest undo entry alone: true when that is the start marker of this context.
bool CommandRegistry::undoHasContext(const std::shared_ptr<Project>& project, int context) {
    auto stack = stackOf(project);
    return stack && stack->undoHasContext(context);
}

void CommandRegistry::undo(const std::shared_ptr<Project>& project) {
    if (auto stack = stackOf(project))
        stack->undo();
}

void CommandRegistry::redo(const std::shared_ptr<Project>& project) {
    if (auto stack = stackOf(project))
        stack->redo();
}

bool CommandRegistry::canUndo(const std::shared_ptr<Project>& project) {
    auto stack = stackOf(project);
    return stack && stack->canUndo();
}

bool CommandRegistry::canRedo(const std::shared_ptr<Project>& project) {
    auto stack = stackOf(project);
    return stack && stack->canRedo();
}

// Passing false also makes the current step the clean one. Saved at step 3, the project is dirty
// after an undo to step 2 and clean again after a redo to step 3, unless true was passed in
// between.
void CommandRegistry::setDirty(const std::shared_ptr<Project>& project, bool dirty) {
    if (auto stack = stackOf(project))
        stack->setDirty(dirty);
}

void CommandRegistry::cleanUp(const std::shared_ptr<Project>& project) {
    if (auto stack = stackOf(project))
        stack->cleanUp();
}

void CommandRegistry::undo() {
    undo(getUsedProject());
}
void CommandRegistry::redo() {
    redo(getUsedProject());
}
bool CommandRegistry::canUndo() {
    return canUndo(getUsedProject());
}
bool CommandRegistry::canRedo() {
    return canRedo(getUsedProject());
}
void CommandRegistry::setDirty(bool dirty) {
    setDirty(getUsedProject(), dirty);
}
void CommandRegistry::cleanUp() {
    cleanUp(Project::getActiveProject());
}

ObserverRegistration CommandRegistry::enregisterObserver(CommandObserver& observer,
                                                         const Subscription& subscription) {
    return enregister(state().commandObservers, &observer, subscription);
}

ObserverRegistration CommandRegistry::enregisterObserver(CommandStackObserver& observer,
                                                         const Subscription& subscription) {
    return enregister(state().stackObservers, &observer, subscription);
}

ObserverRegistration CommandRegistry::enregisterObserver(CommandObserver& observer,
                                                         bool activeOnly) {
    return enregisterObserver(observer, Subscription(activeOnly));
}

ObserverRegistration CommandRegistry::enregisterObserver(CommandStackObserver& observer,
                                                         bool activeOnly) {
    return enregisterObserver(observer, Subscription(activeOnly));
}

// The registration object may outlive this: when it ends later it finds no entry, or one with a
// newer token, and does nothing.
void CommandRegistry::deregisterObserver(CommandObserver& observer) {
    state().commandObservers.erase(&observer);
}

void CommandRegistry::deregisterObserver(CommandStackObserver& observer) {
    state().stackObservers.erase(&observer);
}

void CommandRegistry::notifyAndTakeOwnership(CommandEvent* event) {
    std::unique_ptr<CommandEvent> owned(event);
    if (!owned)
        return;
    const Command* command = owned->getCommand();
    // Held here for the whole delivery, since `deliver` gets only a plain pointer. An event
    // without a command has no project and so reaches no observer.
    const std::shared_ptr<Project> project = command ? command->getProject() : nullptr;
    deliver(state().commandObservers, project.get(),
            [&](CommandObserver& observer) { observer.onCommandEvent(owned.get()); });
}

void CommandRegistry::notifyAndTakeOwnership(CommandStackEvent* event) {
    std::unique_ptr<CommandStackEvent> owned(event);
    if (!owned)
        return;
    const std::shared_ptr<Project> project = owned->getProject();
    deliver(state().stackObservers, project.get(),
            [&](CommandStackObserver& observer) { observer.onCommandStackEvent(owned.get()); });
}

void CommandRegistry::setDefaultStackFor(const std::shared_ptr<Project>& project) {
    if (project == Project::getActiveProject() || project == state().defaultProject)
        return;
    // Changed before the event goes out, so an observer that asks `getUsedProject` gets the new
    // project. The pointer also keeps that project alive until it is replaced or reset.
    state().defaultProject = project;
    notifyAndTakeOwnership(
        new CommandStackEvent(stackOf(project), CommandStackEventType::DEFAULT_STACK_CHANGED));
}

void CommandRegistry::unsetDefaultStack() {
    state().defaultProject.reset();
    notifyAndTakeOwnership(new CommandStackEvent(stackOf(Project::getActiveProject()),
                                                 CommandStackEventType::DEFAULT_STACK_CHANGED));
}

// Also true while `discardFailedStep` reverses a failed command, because that switches the stack
// to the undo mode too.
bool CommandRegistry::isUndoing(const std::shared_ptr<Project>& project) {
    const auto stack = findCommandStack(project).value_or(nullptr);
    return stack && stack->getMode() == ExecMode::UNDO;
}
