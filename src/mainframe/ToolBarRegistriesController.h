#pragma once

#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "data/ProjectRegistryObserver.h"
#include "utils/ObserverRegistration.h"

#include <wx/window.h>
// After the window header: the weak reference needs the toolkit's definitions first.
#include <wx/weakref.h>

#include <memory>
#include <vector>

class Project;
class ToolBar;

/// Enables the export entry "Table…" on every tool bar exactly when the project has at least
/// one code and one text; evaluated after a text or a code was created or deleted, a project
/// was initialised and the registries were cleared. Keeps the project's empty flag (which the
/// tool bars' save and export entries follow) in step with created and deleted texts, codes and
/// groups, so that a project filled in the running session enables them at once.
/// Process-wide, created on first use (then observing the registries) and never destroyed;
/// tool bars are held weakly. GUI thread only.
class ToolBarRegistriesController : public CodeRegistryObserver,
                                    public DocumentRegistryObserver,
                                    public GroupRegistryObserver,
                                    public ProjectRegistryObserver {
public:
    static ToolBarRegistriesController& getInstance();

    void addToolBar(ToolBar* toolBar);
    /// Sets the entry of every live tool bar for the project (nothing for null).
    void evaluate(const std::shared_ptr<Project>& project);
    static bool hasCodesAndTexts(const std::shared_ptr<Project>& project);

    void afterCreateDocument(Document* document) override;
    void afterDeleteDocument(const void* document) override;
    void afterCreateCode(Code* code) override;
    void afterDeleteCode(const void* code) override;
    void afterCreateGroup(Group* group) override;
    void afterDeleteGroup(const void* group) override;
    void afterInitProject(Project* project) override;
    void afterClearRegistries(Project* project) override;

private:
    ToolBarRegistriesController();
    void evaluateActive();
    /// A created item fills an empty project; a deleted one may have emptied it.
    static void markFilled(const std::shared_ptr<Project>& project);
    static void recheckEmptyActive();

    /// Whether a created code or text can change the answer for the project: not once it
    /// has both (a merge creates thousands, and each look-up walks the whole tree).
    bool creationMatters(const Project* project) const;

    std::vector<wxWeakRef<ToolBar>> toolBars;
    ObserverRegistrations registrations;
    /// The project of the last evaluation and whether it had codes and texts then.
    const Project* evaluatedProject = nullptr;
    bool evaluatedEnabled = false;
};
