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
}

bool ToolBarRegistriesController::hasCodesAndTexts(const std::shared_ptr<Project>& project) {
    return project && !project->getCodes().empty() &&
           !DocumentRegistry::getAllTexts(project).empty();
}

void ToolBarRegistriesController::evaluate(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    const bool enabled = hasCodesAndTexts(project);
    for (const wxWeakRef<ToolBar>& ref : toolBars) {
        if (ToolBar* toolBar = ref.get())
            toolBar->setExportDistribution(enabled);
    }
}

void ToolBarRegistriesController::evaluateActive() {
    evaluate(Project::getActiveProject());
}

void ToolBarRegistriesController::afterCreateDocument(Document* document) {
    if (document)
        evaluate(document->getProject());
}

void ToolBarRegistriesController::afterDeleteDocument(const void*) {
    // Only the former address is known: the project in use is meant.
    evaluateActive();
}

void ToolBarRegistriesController::afterCreateCode(Code* code) {
    if (code)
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
