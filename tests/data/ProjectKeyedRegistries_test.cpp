#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// A project that is not registered, so that nothing removes its entries but the test.
std::shared_ptr<Project> looseProject() {
    return std::make_shared<Project>(ProjectType::DEFAULT);
}

struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<Project>&)> addEntry;
    std::string registry; // as the check names it
};

const Case cases[] = {
    {"document",
     [](const std::shared_ptr<Project>& p) {
         DocumentRegistry::insert(DocumentRegistry::createText(u"T", p), -1, p, false);
     },
     "document"},
    {"group", [](const std::shared_ptr<Project>& p) { GroupRegistry::create(u"G", p, -1, false); },
     "group"},
    {"code",
     [](const std::shared_ptr<Project>& p) {
         auto root = std::make_shared<Code>(u"root", p);
         CodeRegistry::create(root, u"C", -1, false);
     },
     "code"},
    {"AI dialog",
     [](const std::shared_ptr<Project>& p) { AIDialogRegistry::create(u"D", p, -1, false); },
     typeid(AIDialog).name()},
};

// The registries keep entries under a project's address; the check finds them until the
// project's entries are cleared, and never names another project's entries.
TEST(ProjectKeyedRegistriesTest, EntriesUnderAProjectsAddressAreFoundUntilCleared) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = looseProject();
        auto other = looseProject();
        EXPECT_EQ(ProjectKeyedRegistries::holding(project.get()), nullptr);
        c.addEntry(project);
        const char* holder = ProjectKeyedRegistries::holding(project.get());
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(std::string(holder), c.registry);
        EXPECT_EQ(ProjectKeyedRegistries::holding(other.get()), nullptr);
        ProjectRegistry::clearRegistries(project);
        EXPECT_EQ(ProjectKeyedRegistries::holding(project.get()), nullptr);
    }
}

#ifndef NDEBUG
// In debug builds a project destroyed while a registry still holds entries under its address
// stops the program and names the registry; a cleared one dies quietly.
TEST(ProjectKeyedRegistriesDeathTest, AProjectDestroyedWhileHeldStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto project = looseProject();
            DocumentRegistry::insert(DocumentRegistry::createText(u"T", project), -1, project,
                                     false);
            project.reset();
        },
        "the document registry still holds entries");

    auto project = looseProject();
    DocumentRegistry::insert(DocumentRegistry::createText(u"T", project), -1, project, false);
    ProjectRegistry::clearRegistries(project);
    project.reset(); // nothing held: no stop
}
#endif

} // namespace
