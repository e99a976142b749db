#pragma once

#include "commands/Command.h"

#include <memory>
#include <utility>

class ProjectMapping;

/// Copies the whole content of a project into a new, registered project of type `SNAPSHOT`
/// and records in its mapping which copy belongs to which source object: meta information,
/// codes, documents (texts, memos, AI dialog documents, prompt texts), groups and AI dialogs.
/// Savers and exporters work on the snapshot so that no later edit touches what they write.
///
/// The copy is faithful: titles and names are kept as they are (also when two texts share a
/// title or two sibling codes a name), every group member is carried over (codes included),
/// creation and modification times and the texts' time offsets are kept. Not copied: the
/// command history, the prompts being written in AI dialogs.
///
/// Its project is the source project. Run it with `fire` (or use `takeSnapshot`); it is never
/// put on a stack. Whoever holds the snapshot project removes it (`ProjectRegistry::remove`)
/// when done. GUI thread.
class ProjectSnapshotCommand : public Command {
public:
    static std::unique_ptr<ProjectSnapshotCommand> create(const std::shared_ptr<Project>& source);

    /// Fires a snapshot command on the source and returns it (holding the snapshot and the
    /// mapping). A project that was clean before stays clean: its history is not touched.
    static std::unique_ptr<ProjectSnapshotCommand>
    takeSnapshot(const std::shared_ptr<Project>& source);

    std::unique_ptr<Command> doStuff() override;

    /// Empty before the run.
    std::shared_ptr<Project> getSnapShotProject() const { return snapshotProject_; }
    /// Stays valid after the command is gone.
    std::shared_ptr<ProjectMapping> getMapping() const { return mapping_; }

private:
    explicit ProjectSnapshotCommand(const std::shared_ptr<Project>& source);

    std::shared_ptr<Project> snapshotProject_;
    std::shared_ptr<ProjectMapping> mapping_;
};

/// The copy of the active project that saves, the autosave and the project-wide exports write
/// from, with the mapping from the open project's objects to their copies. A clean project stays
/// clean and a changed one changed; the undo history is not touched. The snapshot is a project of
/// its own in the registries until the caller removes it (`ProjectRegistry::remove`, GUI thread);
/// a worker may read it meanwhile. Both are empty when there is no active project. GUI thread.
std::pair<std::shared_ptr<Project>, std::shared_ptr<ProjectMapping>>
createProjectSnapshotForExport();
