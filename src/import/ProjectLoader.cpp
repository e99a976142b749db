#include "import/ProjectLoader.h"

#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"

#include "xml/XmlTree.h"

#include <string_view>

ProjectLoader::ProjectLoader(std::shared_ptr<Project> project) : project_(std::move(project)) {
    if (project_)
        ProjectMutator::getInstance().setProjectState(project_, ProjectState::LOADING);
}

ProjectLoader::~ProjectLoader() = default;

bool ProjectLoader::isTagType(const char* name, const XmlElement* element) {
    if (!element || !name)
        return false;
    const char16_t* qualified = element->getNodeName();
    if (!qualified)
        return false;
    // Element names of the format are ASCII: compare unit by unit.
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (qualified[i] != static_cast<char16_t>(static_cast<unsigned char>(name[i])))
            return false;
    return qualified[i] == u'\0';
}

void ProjectLoader::discardProject() {
    if (!project_)
        return;
    // Everything read so far goes, whether or not the project was registered.
    ProjectRegistry::clearRegistries(project_);
    ProjectRegistry::remove(project_);
    project_.reset();
}
