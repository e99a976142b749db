#include "CommandTestSupport.h"

#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/CodeRegistryObserver.h"
#include "data/Coding.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistry.h"
#include "data/GroupRegistryObserver.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"
#include "data/ProjectRegistryObserver.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

using namespace cmdtest;

namespace {

// What the observers below heard, by kind; it outlives them. The observers live on the heap, so
// a call after their death is a use after free that AddressSanitizer reports, and in a normal
// build it still shows up here.
using Heard = std::map<std::string, int>;

// Registered everywhere through registrations it keeps as members; never deregisters by hand.
class Everything : public DocumentRegistryObserver,
                   public CodeRegistryObserver,
                   public GroupRegistryObserver,
                   public PassageRegistryObserver,
                   public ProjectRegistryObserver,
                   public CommandObserver,
                   public CommandStackObserver {
public:
    explicit Everything(Heard& heard) : heard_(heard) {
        registrations_ += DocumentRegistry::enregisterObserver(
            static_cast<DocumentRegistryObserver*>(this), false);
        registrations_ +=
            CodeRegistry::enregisterObserver(static_cast<CodeRegistryObserver*>(this), false);
        registrations_ +=
            GroupRegistry::enregisterObserver(static_cast<GroupRegistryObserver*>(this), false);
        registrations_ +=
            PassageRegistry::enregisterObserver(static_cast<PassageRegistryObserver*>(this), false);
        // New projects are not active: a state filter that takes every ready state hears them.
        registrations_ +=
            ProjectRegistry::enregisterObserver(static_cast<ProjectRegistryObserver*>(this),
                                                Subscription(false, true, 0, ~uint64_t{0}));
        registrations_ +=
            CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), false);
        registrations_ +=
            CommandRegistry::enregisterObserver(static_cast<CommandStackObserver&>(*this), false);
        // A subscriber of a signal hub, held the same way.
        connections_ += AIDialogRegistry::actions().connect(AIDialogAction::BEFORE_DELETE,
                                                            &Everything::beforeDeleteDialog, this);
    }

    void afterCreateDocument(Document*) override { ++heard_["document"]; }
    void afterCreateCode(Code*) override { ++heard_["code"]; }
    void afterCreateGroup(Group*) override { ++heard_["group"]; }
    void afterInsertPassage(Passage*) override { ++heard_["passage"]; }
    void afterCreateProject(const std::shared_ptr<Project>&) override { ++heard_["project"]; }
    void onCommandEvent(CommandEvent*) override { ++heard_["command"]; }
    void onCommandStackEvent(CommandStackEvent*) override { ++heard_["stack"]; }
    SlotResult beforeDeleteDialog(AIDialogActionData) {
        ++heard_["dialog"];
        return SlotResult::NEXT_SLOT;
    }

private:
    Heard& heard_;
    ObserverRegistrations registrations_;
    ScopedConnections connections_;
};

class ObserverLifetimeTest : public CommandFixture {
protected:
    // Changes that reach every kind of observer above.
    void changeTheModel() {
        AIDialogRegistry::create(u"D", project, -1, true);
        Command::execute(
            DocumentCommand::createNewTextCommand(u"T", u"some text here", {0}, nullptr, project));
        Command::execute(CodeCommand::createNewCodeCommand(u"C", project->getRootCode(), -1));
        Command::execute(GroupCommand::createNewGroupCommand(u"G", project, -1));
        std::shared_ptr<Document> text = DocumentRegistry::getRecentText();
        std::shared_ptr<Code> code = CodeRegistry::getRecent();
        Command::execute(PassageCommand::createInsertPassageCommand(
            std::make_shared<Coding>(text, Range(0, 4), code)));
        Command::execute(
            AIDialogCommand::createDeleteAIDialogCommand(AIDialogRegistry::getRecent(project)));
        CommandRegistry::undo(project);
        auto other = ProjectRegistry::create();
        ProjectRegistry::remove(other);
    }
};

TEST_F(ObserverLifetimeTest, ObserversDestroyedWithoutDeregisteringAreNeverCalled) {
    Heard heard;
    auto observer = std::make_unique<Everything>(heard);
    changeTheModel();
    // Alive, it hears every kind of change.
    for (const char* kind :
         {"document", "code", "group", "passage", "project", "command", "stack", "dialog"})
        EXPECT_GT(heard[kind], 0) << kind;

    observer.reset(); // dies registered
    heard.clear();
    changeTheModel();
    EXPECT_TRUE(heard.empty()) << heard.begin()->first;
}

// One observer of a document registry and one of the command registry, so that both ways of
// keeping registrations are covered.
struct Watcher : DocumentRegistryObserver, CommandObserver {
    int documents = 0;
    int commands = 0;
    void afterCreateDocument(Document*) override { ++documents; }
    void onCommandEvent(CommandEvent*) override { ++commands; }
};

TEST_F(ObserverLifetimeTest, OnlyTheNewestRegistrationOfAnObserverEndsIt) {
    Watcher watcher;
    auto newText = [&] { Command::execute(DocumentCommand::createNewTextCommand(u"A", project)); };
    auto heard = [&] {
        const int before = watcher.documents + watcher.commands;
        newText();
        return watcher.documents + watcher.commands - before;
    };

    struct Case {
        const char* name;
        std::function<ObserverRegistration(bool)> enregister;
        std::function<void()> deregister;
    };
    const Case cases[] = {
        {"document registry",
         [&](bool activeOnly) {
             return DocumentRegistry::enregisterObserver(
                 static_cast<DocumentRegistryObserver*>(&watcher), activeOnly);
         },
         [&] {
             DocumentRegistry::deregisterObserver(static_cast<DocumentRegistryObserver*>(&watcher));
         }},
        {"command registry",
         [&](bool activeOnly) {
             return CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(watcher),
                                                        activeOnly);
         },
         [&] { CommandRegistry::deregisterObserver(static_cast<CommandObserver&>(watcher)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Registering again with a new subscription in place of the old registration: the old
        // one ends after the new one exists and must not end it.
        ObserverRegistration registration = c.enregister(false);
        EXPECT_TRUE(registration.holds());
        registration = c.enregister(true);
        EXPECT_GT(heard(), 0);

        // Ended by hand, registered again: the stale registration leaves the new one alone.
        c.deregister();
        EXPECT_EQ(heard(), 0);
        ObserverRegistration again = c.enregister(false);
        registration.reset();
        EXPECT_FALSE(registration.holds());
        EXPECT_GT(heard(), 0);

        // Moved on, it is the new holder that ends it.
        ObserverRegistration moved = std::move(again);
        EXPECT_FALSE(again.holds());
        EXPECT_GT(heard(), 0);
        moved = ObserverRegistration();
        EXPECT_EQ(heard(), 0);
    }
}

TEST_F(ObserverLifetimeTest, RegistrationsEndNewestFirstAndOnce) {
    std::vector<int> ended;
    {
        ObserverRegistrations registrations;
        for (int i = 1; i <= 3; ++i)
            registrations += ObserverRegistration([&ended, i] { ended.push_back(i); });
        EXPECT_EQ(registrations.size(), 3u);
        registrations.clear();
        EXPECT_EQ(registrations.size(), 0u);
    }
    EXPECT_EQ(ended, (std::vector<int>{3, 2, 1}));
}

} // namespace
