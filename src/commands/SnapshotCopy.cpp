/*
 * Small building blocks for copying into a snapshot: recognising one, carrying times over, and
 * creating or reusing memos. Memo copying pairs source and target memos by exact kind, records
 * each pair, then merges the content through a command. New memos are placed directly in the
 * registry and in their owner.
 */
#include "commands/SnapshotCopy.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "data/DocumentRegistry.h"
#include "data/LifeCycle.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/Project.h"

#include <algorithm>

bool SnapshotCopy::isSnapshot(const std::shared_ptr<Project>& project) {
    return project && project->getProjectType() == ProjectType::SNAPSHOT;
}

void SnapshotCopy::copyTimes(const LifeCycle& from, LifeCycle& to) {
    to.setCreationTime(from.getCreationTime());
    to.setModificationTime(from.getModificationTime());
}

std::shared_ptr<Memo> SnapshotCopy::newMemo(const std::shared_ptr<Memoable>& owner, bool impulse,
                                            const std::shared_ptr<Project>& project) {
    std::shared_ptr<Memo> memo;
    if (impulse)
        memo = DocumentRegistry::createImpuls(owner);
    else
        memo = DocumentRegistry::createMemo(owner);
    DocumentRegistry::insert(memo, -1, project, false);
    owner->insertMemo(memo, -1);
    return memo;
}

// The target list is taken by value, so striking out used memos leaves the caller's list whole.
std::vector<std::shared_ptr<Memo>> SnapshotCopy::copyMemos(
    const std::shared_ptr<Memoable>& owner, const std::vector<std::shared_ptr<Memo>>& sourceMemos,
    std::vector<std::shared_ptr<Memo>> targetMemos, const std::shared_ptr<ProjectMapping>& mapping,
    const std::shared_ptr<Project>& project) {
    std::vector<std::shared_ptr<Memo>> filled;
    for (const auto& source : sourceMemos) {
        if (!source)
            continue;
        const auto kind = source->getExactType();
        // With sources memo A, memo B, impulse C and targets memo X, impulse Y, A takes X, B finds
        // no plain memo left and gets a new one, and C takes Y.
        auto it = std::find_if(targetMemos.begin(), targetMemos.end(),
                               [&](const auto& m) { return m && m->getExactType() == kind; });
        std::shared_ptr<Memo> target;
        if (it != targetMemos.end()) {
            target = *it;
            targetMemos.erase(it);
        } else {
            target = newMemo(owner, source->matchesExactType(DataItemType::AIImpuls), project);
        }
        copyTimes(*source, *target);
        // Recorded before the merge, which gets the same mapping and may need this pair.
        mapping->addMapping(std::shared_ptr<Document>(source), std::shared_ptr<Document>(target));
        Command::execute(FusionDocumentContentCommand::createFusionDocumentContentCommand(
            target, source, mapping, kastr()));
        filled.push_back(target);
    }
    return filled;
}
