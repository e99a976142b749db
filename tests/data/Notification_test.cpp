/*
 * Checks which observers the registries call, when and in what order, as documents, codes and
 * projects are created, changed and removed. Small observers either log a word per callback or
 * count calls, and the tests compare the log or count after a series of registry operations.
 * Whether a call arrives depends on the notify argument, the state and type of the project, and
 * the observer's subscription. The observers are locals of a test, so they have to be deregistered
 * before it ends.
 */
#include "ModelFixture.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/ProjectEvent.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistryObserver.h"
#include "data/Text.h"

#include <gtest/gtest.h>

namespace {

// Logs callbacks in order of arrival, so that one comparison checks both which of them came and
// their sequence.
struct DocumentEvents : DocumentRegistryObserver {
    std::vector<std::string> log;
    void afterCreateDocument(Document*) override { log.push_back("create"); }
    void afterUpdateDocument(const DocumentChangeEvent&) override { log.push_back("update"); }
    void beforeDeleteDocument(Document* d) override {
        // Tells whether the document can still be found in the registry at this moment; the rule
        // is that it is still listed.
        log.push_back(DocumentRegistry::getDocument(d) ? "before listed" : "before gone");
    }
    void afterDeleteDocument(const void*) override { log.push_back("after"); }
    void afterMoveDocument(Document*) override { log.push_back("move"); }
};

// Update events are logged with the number of the changed property, which shows what caused them.
struct ProjectEvents : ProjectRegistryObserver {
    std::vector<std::string> log;
    void afterCreateProject(const std::shared_ptr<Project>&) override { log.push_back("create"); }
    void beforeUpdateProject(const std::shared_ptr<ProjectEvent>& e) override {
        log.push_back("before " + std::to_string(e->getProperty()));
    }
    void afterUpdateProject(const std::shared_ptr<ProjectEvent>& e) override {
        log.push_back("after " + std::to_string(e->getProperty()));
    }
    void beforeDeleteProject(Project*) override { log.push_back("before delete"); }
    void beforeClearRegistries(Project*) override { log.push_back("before clear"); }
    void afterClearRegistries(Project*) override { log.push_back("after clear"); }
    void afterDeleteProject(const void*) override { log.push_back("after delete"); }
    void afterInitProject(Project*) override { log.push_back("init"); }
};

/// Deregisters itself, or another observer, from its first callback.
struct SelfRemovingObserver : CodeRegistryObserver {
    CodeRegistryObserver* victim = nullptr;
    int calls = 0;
    void afterCreateCode(Code*) override {
        ++calls;
        // Changes the observer list while the registry is going through it, the situation the test
        // is about.
        CodeRegistry::deregisterObserver(victim ? victim : this);
    }
};

struct CountingObserver : CodeRegistryObserver {
    int calls = 0;
    void afterCreateCode(Code*) override { ++calls; }
};

} // namespace

class NotificationTest : public ProjectTest {};

// Walks two documents through insertion, moving and removal, including repeated calls that must
// have no effect, and compares the complete event log at the end.
TEST_F(NotificationTest, DocumentRegistryRulesAndOrder) {
    DocumentEvents events;
    const ObserverRegistration eventsRegistration =
        DocumentRegistry::enregisterObserver(&events, true);
    auto a = DocumentRegistry::createText(u"A", project);
    auto b = DocumentRegistry::createText(u"B", project);
    EXPECT_TRUE(events.log.empty()); // creating neither lists nor notifies
    DocumentRegistry::insert(a, -1, project);
    // Index 0 puts b in front, giving [b, a], whereas -1 appends.
    DocumentRegistry::insert(b, 0, project);
    DocumentRegistry::insert(a, -1, project); // listed: nothing
    EXPECT_EQ(DocumentRegistry::getAllTexts(project), (std::vector<std::shared_ptr<Text>>{b, a}));
    EXPECT_EQ(DocumentRegistry::getRecent(), b);
    // Gives [a, b], so b becomes the successor of a.
    DocumentRegistry::moveBefore(a, b);
    EXPECT_EQ(DocumentRegistry::getIndex(a.get()), 0);
    EXPECT_EQ(DocumentRegistry::getSuccessor(a.get()), b);
    DocumentRegistry::remove(a);
    DocumentRegistry::remove(a); // unlisted: nothing
    {
        // The inner scope ends the capture right after the check and restores the previous log
        // target.
        LogCapture capture;
        DocumentRegistry::moveBefore(a, b);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0], "DocumentRegistry::moveBefore: document not in registry");
    }
    // A removed document stays alive while held and comes back as the same object.
    const int id = a->getId();
    // Inserted without notification, so the log ends with "after" and shows no third "create".
    DocumentRegistry::insert(a, -1, project, false);
    EXPECT_EQ(DocumentRegistry::getDocument(a.get()), a);
    EXPECT_EQ(a->getId(), id);
    DocumentRegistry::deregisterObserver(&events);
    // Three insertions, two removals and two moves were requested with notification, but just the
    // effective ones appear: two creations, one move and one removal with its two callbacks.
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"create", "create", "move", "before listed", "after"}));
    EXPECT_TRUE(isNullDocument(DocumentRegistry::getNullDocument().get()));
    EXPECT_TRUE(isNullDocument(nullptr));
    EXPECT_FALSE(isNullDocument(a.get()));
}

TEST_F(NotificationTest, NothingWhileLoadingOrWithNotifyOff) {
    CountingObserver counter;
    const ObserverRegistration counterRegistration =
        CodeRegistry::enregisterObserver(&counter, false);
    CodeRegistry::create(project->getRootCode(), u"quiet", -1, false);
    EXPECT_EQ(counter.calls, 0);
    // While the project is loading, even an explicit notify argument of true stays without effect.
    ProjectMutator::getInstance().setProjectState(project, ProjectState::LOADING);
    CodeRegistry::create(project->getRootCode(), u"loading", -1, true);
    EXPECT_EQ(counter.calls, 0);
    ProjectMutator::getInstance().setProjectState(project, ProjectState::ACTIVE_READY);
    CodeRegistry::create(project->getRootCode(), u"loud", -1, true);
    EXPECT_EQ(counter.calls, 1);
    CodeRegistry::deregisterObserver(&counter);
}

TEST_F(NotificationTest, SubscriptionsFilterByStateAndType) {
    // A second project of another type that is never activated, so state and type filters can be
    // told apart.
    auto inactive = ProjectRegistry::create(ProjectType::TEMP);
    ASSERT_EQ(inactive->getProjectState(), ProjectState::INACTIVE_READY);

    // Declared before their registrations, so these are destroyed before the observers they refer
    // to.
    CountingObserver activeOnly, unfiltered, mask6, tempType, defaultType;
    const ObserverRegistration activeOnlyRegistration =
        CodeRegistry::enregisterObserver(&activeOnly, true);
    const ObserverRegistration unfilteredRegistration =
        CodeRegistry::enregisterObserver(&unfiltered, false);
    // The third argument selects project types and the fourth states. Type mask 0 means no
    // restriction by type; state mask 6 is 4 + 2 and lets both the active and the inactive project
    // through.
    const ObserverRegistration mask6Registration =
        CodeRegistry::enregisterObserver(&mask6, Subscription(false, true, 0, 6));
    // Type bit 1 matches the TEMP project and not the fixture's, so this observer hears only of
    // codes created in the second project.
    const ObserverRegistration tempTypeRegistration =
        CodeRegistry::enregisterObserver(&tempType, Subscription(true, true, 1u << 1, 6));
    const ObserverRegistration defaultTypeRegistration =
        CodeRegistry::enregisterObserver(&defaultType, Subscription(true, false, 1u << 0, 0));

    CodeRegistry::create(project->getRootCode(), u"in active", -1, true);
    EXPECT_EQ(activeOnly.calls, 1);
    EXPECT_EQ(unfiltered.calls, 1);
    EXPECT_EQ(mask6.calls, 1);
    EXPECT_EQ(tempType.calls, 0);
    EXPECT_EQ(defaultType.calls, 1);

    // Mask 6 counts for the second time and the TEMP filter for the first; the others stay at 1.
    CodeRegistry::create(inactive->getRootCode(), u"in inactive", -1, true);
    EXPECT_EQ(activeOnly.calls, 1);
    EXPECT_EQ(unfiltered.calls, 1); // inactive projects reach only state masks with bit 2
    EXPECT_EQ(mask6.calls, 2);
    EXPECT_EQ(tempType.calls, 1);
    EXPECT_EQ(defaultType.calls, 1);

    // Registering again replaces the subscription.
    const ObserverRegistration activeOnlyRegistration2 =
        CodeRegistry::enregisterObserver(&activeOnly, Subscription(false, true, 0, 4));
    // The replaced subscription has state mask 4, which is bit 2 alone, so an observer that missed
    // the previous creation here is now reached: 1 + 1 = 2.
    CodeRegistry::create(inactive->getRootCode(), u"again", -1, true);
    EXPECT_EQ(activeOnly.calls, 2);

    for (auto* o : {&activeOnly, &unfiltered, &mask6, &tempType, &defaultType})
        CodeRegistry::deregisterObserver(o);
    // The fixture removes just its own project, so this one has to be removed here.
    ProjectRegistry::remove(inactive);
}

TEST_F(NotificationTest, ObserversMayDeregisterFromTheirCallbacks) {
    SelfRemovingObserver self;
    CountingObserver after;
    // Registered before the counting observer, so the removal happens while that one is still
    // waiting for its call.
    const ObserverRegistration selfRegistration = CodeRegistry::enregisterObserver(&self, true);
    const ObserverRegistration afterRegistration = CodeRegistry::enregisterObserver(&after, true);
    CodeRegistry::create(project->getRootCode(), u"one", -1, true);
    CodeRegistry::create(project->getRootCode(), u"two", -1, true);
    EXPECT_EQ(self.calls, 1);  // gone after its first call
    EXPECT_EQ(after.calls, 2); // the copy of the list still reaches the next observer
    CodeRegistry::deregisterObserver(&after);

    // An observer deregistered by another during a notification is not called by it.
    SelfRemovingObserver killer;
    CountingObserver victim;
    killer.victim = &victim;
    // The order of registration matters: the first observer must run first to remove the second
    // before its turn. Unlike above, the copied list alone is not enough; each observer has to be
    // checked again before it is called.
    const ObserverRegistration killerRegistration = CodeRegistry::enregisterObserver(&killer, true);
    const ObserverRegistration victimRegistration = CodeRegistry::enregisterObserver(&victim, true);
    CodeRegistry::create(project->getRootCode(), u"three", -1, true);
    EXPECT_EQ(killer.calls, 1);
    EXPECT_EQ(victim.calls, 0);
    CodeRegistry::deregisterObserver(&killer);
}

TEST_F(NotificationTest, ProjectLifecycleAndStackHooks) {
    ProjectEvents events;
    const ObserverRegistration eventsRegistration2 =
        ProjectRegistry::enregisterObserver(&events, Subscription(false, true, 0, 6));
    // The two hooks capture this local vector by reference, so they must not run after the test
    // has returned.
    std::vector<std::string> hooks;
    ProjectRegistry::setCommandStackHooks(
        [&](const std::shared_ptr<Project>& p) {
            hooks.push_back("stack+" + std::to_string(p->getId()));
        },
        [&](const std::shared_ptr<Project>& p) {
            hooks.push_back("stack-" + std::to_string(p->getId()));
        });
    auto p = ProjectRegistry::create();
    EXPECT_TRUE(ProjectRegistry::isRegistered(p.get()));
    EXPECT_EQ(Project::getActiveProject(), project); // creating does not activate
    // Causes the one "before 0" and "after 0" pair in the log; the repeated call adds nothing.
    ProjectMutator::getInstance().setDirty(p, true);
    ProjectMutator::getInstance().setDirty(p, true); // unchanged: no events
    ProjectRegistry::afterInitNotification(p);       // still empty: no flag change
    // Removal brackets the clearing of the registries: "before delete" comes first and "after
    // delete" last, with the two clear events between them.
    ProjectRegistry::remove(p);
    ProjectRegistry::remove(p); // unregistered: nothing
    ProjectRegistry::installWithoutCommandStacks();
    ProjectRegistry::deregisterObserver(&events);
    // The shared pointer keeps the removed project alive, so its id and dirty flag can still be
    // read.
    const std::string id = std::to_string(p->getId());
    EXPECT_EQ(hooks, (std::vector<std::string>{"stack+" + id, "stack-" + id}));
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"create", "before 0", "after 0", "init", "before delete",
                                        "before clear", "after clear", "after delete"}));
    EXPECT_TRUE(p->isDirty());
}

TEST_F(NotificationTest, ActivatingProjectsSwitchesStates) {
    auto other = ProjectRegistry::create();
    ProjectEvents events;
    // Subscribes to active projects only, which is what cuts the log down to one half of each
    // project's pair of events.
    const ObserverRegistration eventsRegistration3 =
        ProjectRegistry::enregisterObserver(&events, true);
    Project::setActiveProject(other);
    EXPECT_EQ(project->getProjectState(), ProjectState::INACTIVE_READY);
    EXPECT_EQ(other->getProjectState(), ProjectState::ACTIVE_READY);
    // Active observers see the old project's before-event and the new one's after-event.
    EXPECT_EQ(events.log, (std::vector<std::string>{"before 2", "after 2"}));
    // Makes the fixture's project active again before the other one is removed, so TearDown finds
    // the state that SetUp made.
    Project::setActiveProject(project);
    ProjectRegistry::deregisterObserver(&events);
    ProjectRegistry::remove(other);
}

TEST_F(NotificationTest, ProjectRemovalClearsEveryRegistry) {
    auto p = ProjectRegistry::create();
    // Fills three registries without notifications, so that each has something to lose when the
    // project is removed.
    auto code = CodeRegistry::create(p->getRootCode(), u"C", -1, false);
    auto text = DocumentRegistry::createText(u"T", p);
    DocumentRegistry::insert(text, -1, p, false);
    auto dialog = AIDialogRegistry::create(u"D", p, -1, false);
    ProjectRegistry::afterInitNotification(p);
    EXPECT_FALSE(p->isEmpty());
    // Has to empty the registries for this project, not merely delist the project itself.
    ProjectRegistry::remove(p);
    EXPECT_TRUE(CodeRegistry::getCodes(p).empty());
    EXPECT_TRUE(DocumentRegistry::getAllDocuments(p).empty());
    EXPECT_TRUE(AIDialogRegistry::registeredItems(p).empty());
    // Held objects stay usable.
    EXPECT_EQ(code->getName(), u"C");
    EXPECT_EQ(text->getTitle(), u"T");
}
