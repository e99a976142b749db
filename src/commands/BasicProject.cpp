// Inits::initBasicProject lives in the command layer: preferences sit below the model, but the
// basic project needs the project registry, the command stacks and the group updater.
#include "prefs/Inits.h"

#include "commands/CommandRegistry.h"
#include "commands/GroupRegistryUpdater.h"
#include "data/CodeRegistry.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"

void Inits::initBasicProject() {
    // The user configuration folder + "ka" + separator (created private when missing).
    setMainPrefs(LogManager::configDirectory());
    delete languagePrefs;
    languagePrefs = new PreferenceManager("lang");
    registerUiTextTables();
    setLanguage();

    ProjectMutator::getInstance();
    // Stacks come with projects only when the command layer's hooks are in place.
    CommandRegistry::installProjectHooks();
    const std::shared_ptr<Project> project = ProjectRegistry::create();
    Project::setActiveProject(project);

    CodeRegistry::getNullCode();
    GroupRegistryUpdater::getInstance();
}
