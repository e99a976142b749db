#include "commands/CommandRegistry.h"
#include "commands/GroupCommand.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstdlib>

// Without a window: preferences from the user's configuration folder, English texts, one
// empty registered project that is active, with its undo stack and the group updater in place.
TEST(BasicProject, InitBasicProjectSetsUpAnActiveEmptyProject) {
    const std::shared_ptr<Project> before = Project::getActiveProject();
    Inits::initBasicProject();

    ASSERT_NE(mainPrefs, nullptr);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LANGUAGE), "NONE");
    ASSERT_NE(languagePrefs, nullptr);
    EXPECT_EQ(languagePrefs->GetPref("NEW_PROJECT"), "New project");

    const std::shared_ptr<Project> project = Project::getActiveProject();
    ASSERT_TRUE(project);
    EXPECT_NE(project, before);
    EXPECT_TRUE(ProjectRegistry::isRegistered(project.get()));
    EXPECT_EQ(project->getProjectState(), ProjectState::ACTIVE_READY);
    EXPECT_TRUE(CommandRegistry::findCommandStack(project).has_value());
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_TRUE(DocumentRegistry::getAllTexts(project).empty());
    EXPECT_TRUE(GroupRegistry::getAllGroups(project).empty());
    EXPECT_TRUE(CodeRegistry::getNullCode());

    // The group updater answers deletions in this project.
    auto text = DocumentRegistry::createText(u"T", project);
    DocumentRegistry::insert(text, -1, project, false);
    auto group = GroupRegistry::create(u"G", project, -1, false);
    group->add(text);
    DocumentRegistry::remove(text);
    EXPECT_FALSE(group->contains(text.get()));

    // The preference file lives below the configuration folder of this test's home.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(wxFileName::DirExists(wxString::FromUTF8(config) + "/ka"));

    Project::setActiveProject(nullptr);
    ProjectRegistry::remove(project);
}
