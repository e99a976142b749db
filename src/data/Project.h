#pragma once

#include "data/DataItem.h"
#include "utils/EnumNames.h"

#include <atomic>
#include <memory>
#include <vector>

class Code;

// ProjectType and ProjectState (their values are bit numbers in subscription masks) are
// declared with the other enumerations and their names.

/// One research project: its kind and state, its format version, the dirty and empty flags and
/// its three special codes (the invisible root of the code tree, the code standing for all memos
/// and the one standing for all AI impulses). Everything else of a project lives in the
/// registries, keyed by the project.
///
/// Create projects through `ProjectRegistry::create`; state, dirty and empty flags change
/// through `ProjectMutator`, which sends the events.
class Project : public DataItem {
public:
    static constexpr int DEFAULT_MAX_CODE_DEPTH = 8;

    explicit Project(ProjectType type = ProjectType::DEFAULT);
    ~Project() override;

    std::shared_ptr<Project> getProject() const override;
    void setProject(const std::shared_ptr<Project>&) override {}

    ProjectType getProjectType() const { return type_; }
    void setProjectType(ProjectType type) { type_ = type; }
    ProjectState getProjectState() const { return state_.load(); }
    int getVersion() const { return version_; }
    void setVersion(int version) { version_ = version; }
    bool isDirty() const { return dirty_.load(); }
    bool isEmpty() const { return empty_.load(); }

    std::shared_ptr<Code> getRootCode() const { return root_; }
    std::shared_ptr<Code> getMemoCode() const { return memoCode_; }
    std::shared_ptr<Code> getAIMemoCode() const { return aiMemoCode_; }
    /// Installs the special codes (the project registry and the project reader do this).
    void setSpecialCodes(std::shared_ptr<Code> root, std::shared_ptr<Code> memoCode,
                         std::shared_ptr<Code> aiMemoCode);

    /// All codes below the root, depth first, children in order.
    std::vector<std::shared_ptr<Code>> getCodes() const;

    /// The deepest code nesting the user may build: 8 for a new project; after
    /// `resetMaxCodeDepth` (a loaded project) the greater of 8 and the root's height, computed
    /// once.
    int getMaxCodeDepth() const;
    void resetMaxCodeDepth() { maxCodeDepth_ = -1; }

    std::string toString() const override;

    /// The active project; empty when none.
    static std::shared_ptr<Project> getActiveProject();
    /// Makes the project active: the previous active project becomes `INACTIVE_READY`, this one
    /// `ACTIVE_READY` (with the state events). An empty pointer leaves no project active.
    static void setActiveProject(const std::shared_ptr<Project>& project);
    /// A registered project of type `TEMP`, created on first use.
    static std::shared_ptr<Project> getTempProject();

private:
    friend class ProjectMutator;

    ProjectType type_;
    std::atomic<ProjectState> state_{ProjectState::INACTIVE_READY};
    int version_ = 3;
    std::atomic<bool> dirty_{false};
    std::atomic<bool> empty_{true};
    std::shared_ptr<Code> root_;
    std::shared_ptr<Code> memoCode_;
    std::shared_ptr<Code> aiMemoCode_;
    mutable int maxCodeDepth_ = DEFAULT_MAX_CODE_DEPTH;
};
