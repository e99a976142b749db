/*
 * Turns registry events into two results: the enabled state of the distribution export on the
 * registered tool bars, and the project's empty flag. Creations take the project from the new
 * item, while deletions fall back to the active project. The answer of the last evaluation is
 * remembered, so that creations which cannot change it skip the look-up; deletions, initialisation
 * and clearing evaluate regardless. Tool bars have to be added through addToolBar to be told, and
 * they learn the state at the next evaluation, not on being added.
 */
#include "mainframe/ToolBarRegistriesController.h"

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"
#include "mainframe/ToolBar.h"

#include <algorithm>

ToolBarRegistriesController& ToolBarRegistriesController::getInstance() {
    // The static holds a pointer, so no destructor runs at exit and the registrations stay in
    // place until the process ends.
    static ToolBarRegistriesController* instance = new ToolBarRegistriesController;
    return *instance;
}

ToolBarRegistriesController::ToolBarRegistriesController() {
    registrations += CodeRegistry::enregisterObserver(this, true);
    registrations += DocumentRegistry::enregisterObserver(this, true);
    registrations += GroupRegistry::enregisterObserver(this, true);
    registrations += ProjectRegistry::enregisterObserver(this, true);
}

void ToolBarRegistriesController::addToolBar(ToolBar* toolBar) {
    // Bars destroyed since the last call leave null references behind; dropping them here keeps
    // the list from growing.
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
    // Evaluated once for all bars, and stored even when none is alive. A null project returns
    // earlier and leaves both the stored answer and the bars as they were.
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
    // Creating can only turn the answer from false to true. With one code and no text, each
    // creation evaluates; after the first text the answer is true, and further creations in that
    // project are skipped. The pointer is only compared, not dereferenced.
    return !(evaluatedEnabled && project == evaluatedProject);
}

void ToolBarRegistriesController::markFilled(const std::shared_ptr<Project>& project) {
    if (project && project->isEmpty())
        ProjectMutator::getInstance().setEmpty(project, false);
}

void ToolBarRegistriesController::recheckEmptyActive() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    // Deleting cannot make an already empty project any emptier, so only a filled one is checked
    // again.
    if (project && !project->isEmpty())
        ProjectRegistry::updateEmpty(project);
}

void ToolBarRegistriesController::afterCreateDocument(Document* document) {
    if (!document)
        return;
    const std::shared_ptr<Project> project = document->getProject();
    // Memos of the built-in codes come with every new project: only a text fills it.
    if (document->matchesType(typeBits(DataItemType::Text)))
        markFilled(project);
    if (creationMatters(project.get()))
        evaluate(project);
}

void ToolBarRegistriesController::afterDeleteDocument(const void*) {
    // Only the former address is known: the project in use is meant.
    recheckEmptyActive();
    // Must not go through creationMatters: a stored true would hide the loss of the last text.
    evaluateActive();
}

void ToolBarRegistriesController::afterCreateCode(Code* code) {
    if (!code)
        return;
    const std::shared_ptr<Project> project = code->getProject();
    // The built-in codes stand beside the root's tree: only a code in it fills the project.
    if (project && project->getRootCode() && project->getRootCode()->hasChildren())
        markFilled(project);
    if (creationMatters(project.get()))
        evaluate(project);
}

void ToolBarRegistriesController::afterDeleteCode(const void*) {
    recheckEmptyActive();
    evaluateActive();
}

void ToolBarRegistriesController::afterCreateGroup(Group* group) {
    // Groups play no part in hasCodesAndTexts, so only the empty flag is touched.
    if (group)
        markFilled(group->getProject());
}

void ToolBarRegistriesController::afterDeleteGroup(const void*) {
    recheckEmptyActive();
}

void ToolBarRegistriesController::afterInitProject(Project* project) {
    if (project)
        evaluate(project->getProject());
}

void ToolBarRegistriesController::afterClearRegistries(Project* project) {
    if (project)
        evaluate(project->getProject());
}
