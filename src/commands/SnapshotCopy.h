#pragma once

#include <memory>
#include <vector>

class LifeCycle;
class Memo;
class Memoable;
class Project;
class ProjectMapping;

/// What the copy and merge commands do differently when their target is a snapshot project.
///
/// A snapshot is a faithful copy that the writers save, taken on the GUI thread before every
/// save and autosave. The copy steps therefore place objects directly (no nested commands, no
/// merging with what the target holds, no renaming of clashing titles) and carry creation and
/// modification times over; the snapshot is never undone, so nothing needs a replay.
class SnapshotCopy {
public:
    SnapshotCopy() = delete;

    static bool isSnapshot(const std::shared_ptr<Project>& project);
    static void copyTimes(const LifeCycle& from, LifeCycle& to);

    /// Copies each source memo into a memo of the owner: the first target memo of the same kind
    /// (plain memo or AI impulse) that no earlier source memo took, else a new one appended to
    /// the owner and registered in the owner's project. Records each pair in the mapping and
    /// fills the memo through a document content merge. Returns the memos that received
    /// content, in source order.
    static std::vector<std::shared_ptr<Memo>>
    copyMemos(const std::shared_ptr<Memoable>& owner,
              const std::vector<std::shared_ptr<Memo>>& sourceMemos,
              std::vector<std::shared_ptr<Memo>> targetMemos,
              const std::shared_ptr<ProjectMapping>& mapping,
              const std::shared_ptr<Project>& project);

    /// A new memo (or AI impulse when `impulse`) of the owner, appended to its memos and
    /// registered at the end of the project's documents without notice.
    static std::shared_ptr<Memo> newMemo(const std::shared_ptr<Memoable>& owner, bool impulse,
                                         const std::shared_ptr<Project>& project);
};
