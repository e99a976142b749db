#include "mainframe/ToolBarRegistriesController.h"

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "mainframe/ToolBar.h"

#include <algorithm>

ToolBarRegistriesController& ToolBarRegistriesController::getInstance() {
    static ToolBarRegistriesController* instance = new ToolBarRegistriesController;
    return *instance;
}

ToolBarRegistriesController::ToolBarRegistriesController() {
    registrations += CodeRegistry::enregisterObserver(this, true);
    registrations += DocumentRegistry::enregisterObserver(this, true);
    registrations += ProjectRegistry::enregisterObserver(this, true);
}

void ToolBarRegistriesController::addToolBar(ToolBar* toolBar) {
    toolBars.erase(std::remove_if(toolBars.begin(), toolBars.end(),
                                  [](const wxWeakRef<ToolBar>& ref) { return !ref; }),
                   toolBars.end());
    if (toolBar)
        toolBars.emplace_back(toolBar);
    // The new bar has not been told yet: the next change evaluates again.
    evaluatedProject = nullptr;
    evaluatedEnabled = false;
}

bool ToolBarRegistriesController::hasCodesAndTexts(const std::shared_ptr<Project>& project) {
    if (!project || !project->getRootCode() || !project->getRootCode()->hasChildren())
        return false;
    const auto documents = DocumentRegistry::getAllDocuments(project);
    return std::any_of(documents.begin(), documents.end(), [](const auto& document) {
        return document && document->matchesType(typeBits(DataItemType::Text));
    });
}

void ToolBarRegistriesController::evaluate(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    const bool enabled = hasCodesAndTexts(project);
    evaluatedProject = project.get();
    evaluatedEnabled = enabled;
    for (const wxWeakRef<ToolBar>& ref : toolBars) {
        if (ToolBar* toolBar = ref.get())
            toolBar->setExportDistribution(enabled);
    }
}

void ToolBarRegistriesController::evaluateActive() {
    evaluate(Project::getActiveProject());
}

bool ToolBarRegistriesController::creationMatters(const Project* project) const {
    return !(evaluatedEnabled && project == evaluatedProject);
}

void ToolBarRegistriesController::afterCreateDocument(Document* document) {
    if (document && creationMatters(document->getProject().get()))
        evaluate(document->getProject());
}

void ToolBarRegistriesController::afterDeleteDocument(const void*) {
    // Only the former address is known: the project in use is meant.
    evaluateActive();
}

void ToolBarRegistriesController::afterCreateCode(Code* code) {
    if (code && creationMatters(code->getProject().get()))
        evaluate(code->getProject());
}

void ToolBarRegistriesController::afterDeleteCode(const void*) {
    evaluateActive();
}

void ToolBarRegistriesController::afterInitProject(Project* project) {
    if (project)
        evaluate(project->getProject());
}

void ToolBarRegistriesController::afterClearRegistries(Project* project) {
    if (project)
        evaluate(project->getProject());
}
