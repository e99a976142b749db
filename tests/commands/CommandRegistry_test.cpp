/*
 * The registry links each project to its command stack, and these tests follow that link from
 * creation to removal. They also cover commands that have no stack to go to, which still make
 * their change but leave no history and send no events. Further tests check how group ids are
 * assigned, which observers hear an event, and which stack undo and redo use while a custom
 * project element is active. Hooks, observers and projects live in registries shared by all tests,
 * so each test must put back what it alters.
 */
#include "CommandTestSupport.h"

#include "commands/CommandRegistryProjectController.h"
#include "commands/CustomProjectElement.h"
#include "data/ProjectMutator.h"
#include "data/Subscription.h"

#include "common/wx_log_capture.h"

#include <iostream>
#include <stdexcept>
#include <string>

using namespace cmdtest;

namespace {

class CommandRegistryTest : public CommandFixture {};

TEST_F(CommandRegistryTest, CreatedProjectsGetAStackAndRemovedOnesLoseIt) {
    auto other = ProjectRegistry::create();
    auto found = CommandRegistry::findCommandStack(other);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ((*found)->getProject(), other);
    ProjectRegistry::remove(other);
    // Capture begins after the removal, so the message can only come from the lookup that follows.
    katest::WxLogCapture log;
    EXPECT_FALSE(CommandRegistry::findCommandStack(other).has_value());
    // The test still holds the project, so its id can be read although the registry has let go of
    // it.
    EXPECT_TRUE(
        log.contains("No CommandStack found for project ID " + std::to_string(other->getId())));
}

// Without the command layer's hooks a project would have no stack and lose its history: creating
// one before the wiring is refused with an error that names the missing call.
TEST_F(CommandRegistryTest, ProjectCreatedBeforeTheWiringIsRefused) {
    // The destructor reinstalls the hooks on every way out of the test, including an unexpected
    // exception. They are shared state, and without them later tests could not create a project.
    struct Rewire {
        ~Rewire() { CommandRegistry::installProjectHooks(); }
    } rewire;
    const std::size_t before = ProjectRegistry::getProjects().size();
    ProjectRegistry::setCommandStackHooks(nullptr, nullptr); // as before the start-up call
    EXPECT_FALSE(ProjectRegistry::hasCommandStackHooks());
    try {
        ProjectRegistry::create();
        // Reached only if create did not throw; the failure is recorded and the test goes on.
        ADD_FAILURE() << "a project was created without the wiring";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("CommandRegistry::installProjectHooks"),
                  std::string::npos)
            << e.what();
    }
    // The refusal must come before the project is registered, so that no project without a stack
    // stays behind.
    EXPECT_EQ(ProjectRegistry::getProjects().size(), before);

    CommandRegistry::installProjectHooks();
    auto wired = ProjectRegistry::create();
    EXPECT_TRUE(CommandRegistry::findCommandStack(wired).has_value());
    ProjectRegistry::remove(wired);
}

TEST_F(CommandRegistryTest, GroupIdsCountUp) {
    const int first = CommandRegistry::getGroupId();
    EXPECT_GT(first, 0);
    EXPECT_EQ(CommandRegistry::getGroupId(), first + 1);
}

TEST_F(CommandRegistryTest, BundleWithFollowsTheGroupTable) {
    struct Case {
        int a, b; // groups before; 0 stands for a new id
        int expectA, expectB;
        bool message;
    };
    // When both commands have a group, that of the caller wins: 3 and 5 become 3 and 3, with a
    // message. When only one has a group, the other takes it over. When neither has one, both get
    // a new id.
    const Case cases[] = {
        {5, Command::SOLITARY, 5, 5, false},
        {5, 5, 5, 5, false},
        {3, 5, 3, 3, true},
        {Command::SOLITARY, 7, 7, 7, false},
        {Command::SOLITARY, Command::SOLITARY, 0, 0, false},
    };
    for (const Case& c : cases) {
        EmptyCommand a(project), b(project);
        a.setGroupId(c.a);
        b.setGroupId(c.b);
        // Asking for an id uses it up, so the next one handed out is one higher. This is the id
        // expected where the table holds 0.
        const int next = CommandRegistry::getGroupId() + 1;
        testing::internal::CaptureStderr();
        a.bundleWith(&b);
        const std::string err = testing::internal::GetCapturedStderr();
        const int expectA = c.expectA == 0 ? next : c.expectA;
        const int expectB = c.expectB == 0 ? next : c.expectB;
        EXPECT_EQ(a.getGroupId(), expectA) << c.a << "/" << c.b;
        EXPECT_EQ(b.getGroupId(), expectB) << c.a << "/" << c.b;
        EXPECT_EQ(err, c.message ? "Both commands are already members of different groups.\n" : "")
            << c.a << "/" << c.b;
    }
    EmptyCommand lone(project);
    // Bundling with nothing must not use up an id or make the command a member of a group.
    lone.bundleWith(nullptr);
    EXPECT_EQ(lone.getGroupId(), Command::SOLITARY);
}

TEST_F(CommandRegistryTest, NullProjectRunsTheChangeButRecordsAndSendsNothing) {
    katest::WxLogCapture log;
    // The fixture must start without live commands, otherwise the same check at the end would
    // prove nothing.
    ASSERT_TRUE(liveCommands().empty());
    // Nothing keeps a command without a stack: it dies once it has run, and no handle is given.
    EXPECT_EQ(Command::execute(std::make_unique<PushValue>(data, 1, nullptr)), nullptr);
    EXPECT_EQ(data, Data{1});
    EXPECT_TRUE(log.contains("Null project passed to findCommandStack"));
    EXPECT_TRUE(commandEvents.events.empty());
    EXPECT_TRUE(stackEvents.types.empty());
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_TRUE(liveCommands().empty()); // the inverse died at once, the command after its run
}

// Without a stack, commands nested in a run stay alive until the outermost run has ended, as
// they would on a stack.
TEST_F(CommandRegistryTest, NestedCommandsWithoutStackLiveUntilTheOutermostEnds) {
    katest::WxLogCapture log;
    auto outer = std::make_unique<PushValue>(data, 1, nullptr);
    PushValue* nested = nullptr;
    // Runs inside the outer command, where a handle is still returned because the nested command
    // is kept until the outer run ends. The ASSERT leaves only this lambda, not the test.
    outer->nested = [&] {
        nested = Command::execute(std::make_unique<PushValue>(data, 2, nullptr));
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->runs, 1);
    };
    EXPECT_EQ(Command::execute(std::move(outer)), nullptr);
    EXPECT_EQ(data, (Data{1, 2}));
    // The pointer is dangling by now and may only be compared, never dereferenced.
    EXPECT_FALSE(isAlive(nested));
    EXPECT_TRUE(liveCommands().empty());
}

TEST_F(CommandRegistryTest, ProjectWithoutStackRunsTheChangeButRecordsAndSendsNothing) {
    // Made directly and not through ProjectRegistry::create, so no hook has given it a stack.
    auto orphan = std::make_shared<Project>();
    katest::WxLogCapture log;
    EXPECT_EQ(Command::execute(std::make_unique<PushValue>(data, 1, orphan)), nullptr);
    EXPECT_EQ(data, Data{1});
    EXPECT_TRUE(
        log.contains("No CommandStack found for project ID " + std::to_string(orphan->getId())));
    EXPECT_TRUE(commandEvents.events.empty());
    EXPECT_TRUE(stackEvents.types.empty());
    // Queries about a project without a stack answer with neutral values, -1 or false, instead of
    // failing.
    EXPECT_EQ(CommandRegistry::requestId(orphan), -1);
    EXPECT_EQ(CommandRegistry::getContext(orphan), -1);
    EXPECT_FALSE(CommandRegistry::undoHasContext(orphan, 1));
    EXPECT_TRUE(liveCommands().empty());
}

TEST_F(CommandRegistryTest, SubscriptionsFilterByStateAndType) {
    RecordingCommandObserver activeOnly;
    RecordingCommandObserver defaultType;
    RecordingCommandObserver everything;
    const ObserverRegistration activeOnlyRegistration =
        CommandRegistry::enregisterObserver(activeOnly, true);
    // The project types form a bit mask in which the enum value is the number of the bit. Only the
    // bit for DEFAULT is set, so events of the temporary project are filtered out in any state.
    const ObserverRegistration defaultTypeRegistration = CommandRegistry::enregisterObserver(
        defaultType, Subscription(true, false, uint64_t{1} << int(ProjectType::DEFAULT), 0));
    const ObserverRegistration everythingRegistration =
        CommandRegistry::enregisterObserver(everything, false);

    auto temp = ProjectRegistry::create(ProjectType::TEMP); // INACTIVE_READY
    struct Case {
        std::shared_ptr<Project> target;
        std::optional<ProjectState> state;
        bool heardByActiveOnly, heardByDefaultType;
    };
    // The rows build on each other: a state once set stays for the rows after it. The fourth row
    // uses the temporary project in the state it was created in, and the fifth then makes it
    // active.
    const Case cases[] = {
        {project, std::nullopt, true, true},
        {project, ProjectState::LOADING, false, true},
        {project, ProjectState::INACTIVE_READY, false, true},
        {temp, std::nullopt, false, false},
        {temp, ProjectState::ACTIVE_READY, true, false},
    };
    for (const Case& c : cases) {
        if (c.state)
            ProjectMutator::getInstance().setProjectState(c.target, *c.state);
        for (auto* o : {&activeOnly, &defaultType, &everything})
            o->events.clear();
        Command::execute(std::make_unique<EmptyCommand>(c.target));
        EXPECT_EQ(!activeOnly.events.empty(), c.heardByActiveOnly);
        EXPECT_EQ(!defaultType.events.empty(), c.heardByDefaultType);
        // An empty command sends two events. The unfiltered observer must get both in every row,
        // which shows that silence elsewhere is due to the filter.
        EXPECT_EQ(everything.events.size(), 2u);
    }

    // Registering again replaces the subscription: one registration, the second filter.
    const ObserverRegistration everythingRegistration2 =
        CommandRegistry::enregisterObserver(everything, true);
    // Under the first, unfiltered subscription this event would still be heard. If both
    // subscriptions were in force, the active state below would deliver four events instead of
    // two.
    ProjectMutator::getInstance().setProjectState(project, ProjectState::LOADING);
    everything.events.clear();
    Command::execute(std::make_unique<EmptyCommand>(project));
    EXPECT_TRUE(everything.events.empty());
    ProjectMutator::getInstance().setProjectState(project, ProjectState::ACTIVE_READY);
    Command::execute(std::make_unique<EmptyCommand>(project));
    EXPECT_EQ(everything.events.size(), 2u);

    for (auto* o : {&activeOnly, &defaultType, &everything})
        CommandRegistry::deregisterObserver(*o);
    ProjectRegistry::remove(temp);
}

TEST_F(CommandRegistryTest, ObserverRemovedDuringDeliveryIsNotCalled) {
    RecordingCommandObserver first, second;
    // Whichever observer is called first removes both, so the test does not depend on the order of
    // delivery.
    first.onEvent = [&](CommandEvent&) {
        CommandRegistry::deregisterObserver(first);
        CommandRegistry::deregisterObserver(second);
    };
    second.onEvent = first.onEvent;
    const ObserverRegistration firstRegistration =
        CommandRegistry::enregisterObserver(first, false);
    const ObserverRegistration secondRegistration =
        CommandRegistry::enregisterObserver(second, false);
    Command::execute(std::make_unique<EmptyCommand>(project));
    // Two observers and two events would make four calls. One is left, because the removal takes
    // effect within the current delivery and for the next event.
    EXPECT_EQ(first.events.size() + second.events.size(), 1u);
}

class TempEditor : public CustomProjectElement {
public:
    explicit TempEditor(std::shared_ptr<Project> used) : used_(std::move(used)) {}
    std::shared_ptr<Project> getUsedProject() override { return used_; }
    // The new project is stored before the change is announced, so that whoever reacts and asks
    // getUsedProject gets the new one.
    void use(std::shared_ptr<Project> used) {
        used_ = std::move(used);
        customProjectChanged();
    }

private:
    std::shared_ptr<Project> used_;
};

TEST_F(CommandRegistryTest, DefaultStackFollowsTheActiveCustomProjectElement) {
    auto temp = ProjectRegistry::create(ProjectType::TEMP);
    auto tempStack = *CommandRegistry::findCommandStack(temp);
    auto other = ProjectRegistry::create(ProjectType::TEMP);
    {
        TempEditor editor(temp);
        // Never activated; it shows that an element which is not the active one cannot take the
        // default stack away.
        TempEditor bystander(other);
        // Creating the projects may have left events behind, and the check below expects exactly
        // one.
        stackEvents.types.clear();
        stackEvents.stacks.clear();

        editor.setCustomProjectActive(true);
        EXPECT_EQ(CommandRegistry::getUsedProject(), temp);
        ASSERT_EQ(stackEvents.types.size(), 1u);
        EXPECT_EQ(stackEvents.types[0], CommandStackEventType::DEFAULT_STACK_CHANGED);
        EXPECT_EQ(stackEvents.stacks[0], tempStack);

        // Undo and redo now act on the temporary project's stack.
        Data tempData;
        Command::execute(std::make_unique<PushValue>(tempData, 1, temp));
        // Without an argument, undo acts on the default stack, which is now the temporary
        // project's. The emptied tempData proves that the right stack was used.
        CommandRegistry::undo();
        EXPECT_TRUE(tempData.empty());
        EXPECT_TRUE(CommandRegistry::canRedo());

        // The active project while a default is set changes nothing.
        CommandRegistry::setDefaultStackFor(project);
        EXPECT_EQ(CommandRegistry::getUsedProject(), temp);

        bystander.setCustomProjectActive(false);
        EXPECT_EQ(CommandRegistry::getUsedProject(), temp);

        // The active element changes its project without being deactivated, and the default stack
        // has to follow.
        editor.use(other);
        EXPECT_EQ(CommandRegistry::getUsedProject(), other);

        editor.setCustomProjectActive(false);
        EXPECT_EQ(CommandRegistry::getUsedProject(), project);

        // Destroyed while active: undo goes back to the active project.
        {
            TempEditor shortLived(temp);
            shortLived.setCustomProjectActive(true);
            EXPECT_EQ(CommandRegistry::getUsedProject(), temp);
        }
        EXPECT_EQ(CommandRegistry::getUsedProject(), project);
        // Checked after the short-lived element is destroyed, since a pointer left in the
        // controller would dangle.
        EXPECT_EQ(CommandRegistryProjectController::getInstance().getActiveElement(), nullptr);
    }
    // The projects are removed after the block, when the elements that used them no longer exist.
    ProjectRegistry::remove(temp);
    ProjectRegistry::remove(other);
}

} // namespace
