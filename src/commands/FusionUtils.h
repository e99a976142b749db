#pragma once

#include "commands/Command.h"
#include "utils/kastr.h"

#include <memory>
#include <stdexcept>
#include <vector>

class FusionDocumentContentCommand;
class Memo;
class Memoable;
class Project;
class ProjectMapping;

/// Carries memos from one memo owner to another for the merging of codes, groups and projects.
/// Every change is a command executed at once, so it belongs to the undo step of the command
/// that calls these helpers (GUI thread, inside that command's execution). Two memos are of the
/// same kind when their exact data-item types are equal: a plain memo pairs only with a plain
/// memo, an AI impulse only with an AI impulse.
class FusionUtils {
public:
    FusionUtils() = delete;

    /// A memo that received merged content, with its place in the document registry and in its
    /// owner's memo list when it was recorded, so that a redo can put it back there.
    struct CreatedMemo {
        std::shared_ptr<Memo> memo;
        int registryIndex = -1;
        std::shared_ptr<Memoable> owner;
        /// The memo's index among the owner's memos; −1 without owner.
        int position = -1;
    };

    /// Merges the two lists into new memos of the owner: each memo of the first list with the
    /// first not yet used memo of the same kind of the second list (or alone), then every memo
    /// of the second list left over, alone. The source memos stay as they are.
    static void mergeMemos(const std::shared_ptr<Memoable>& owner,
                           const std::vector<std::shared_ptr<Memo>>& first,
                           std::vector<std::shared_ptr<Memo>> second);

    /// Copies the content of each source memo into a memo of the same kind of the owner: the
    /// first unused one of `targets`, or a new one when none is left (a source memo for which
    /// no memo can be made is skipped). Records each pair in the mapping, appends a record of
    /// every target memo used to `created` and a copy of every executed content command to
    /// `commands`; the caller keeps both for its redo. Memos only on the target side stay.
    static void fusionMemos(const std::shared_ptr<Memoable>& owner,
                            const std::vector<std::shared_ptr<Memo>>& sources,
                            std::vector<std::shared_ptr<Memo>> targets,
                            const std::shared_ptr<ProjectMapping>& mapping, const kastr& text,
                            std::vector<CreatedMemo>& created,
                            std::vector<std::shared_ptr<FusionDocumentContentCommand>>& commands);

    /// Puts a recorded memo back: into the document registry at its recorded index when it was
    /// listed when recorded and no longer is, and into its recorded owner at its recorded position.
    /// A record without memo does nothing.
    static void restoreCreatedMemo(const CreatedMemo& record,
                                   const std::shared_ptr<Project>& project);

    /// Executes the command with undo and returns a copy of it as it is after the run, to be
    /// executed again for a replay. Throws std::logic_error when the command's project has no
    /// command stack (the command then ran and died, and nothing could replay it).
    template <class T> static std::shared_ptr<T> executeAndKeep(std::unique_ptr<T> command) {
        T* handle = Command::execute(std::move(command));
        if (!handle)
            throw std::logic_error("A merge step ran on a project without command stack");
        return std::make_shared<T>(*handle);
    }

    /// Whether the two memos are of the same kind (both plain memos or both AI impulses).
    static bool sameKind(const Memo& a, const Memo& b);
    static bool isImpuls(const Memo& memo);
};
