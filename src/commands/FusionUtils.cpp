/*
 * Pairs the memos of two lists by kind and carries their content over, running each merge or
 * creation as a command of its own. mergeMemos builds new memos from both lists, while fusionMemos
 * writes into existing memos and creates one only when no match is left. In both, a paired memo is
 * struck off its list, so it is not used for a second partner. The records fusionMemos leaves are
 * what restoreCreatedMemo needs on redo, before the content commands run again.
 */
#include "commands/FusionUtils.h"

#include "commands/DocumentCommand.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/ProjectMapping.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"

#include <algorithm>

bool FusionUtils::isImpuls(const Memo& memo) {
    return memo.matchesExactType(DataItemType::AIImpuls);
}

bool FusionUtils::sameKind(const Memo& a, const Memo& b) {
    return a.getExactType() == b.getExactType();
}

namespace {

// Either memo may be null: mergeMemos passes a null second when no partner was found, and a null
// first for the leftovers.
std::unique_ptr<Command> createMerge(const std::shared_ptr<Memoable>& owner,
                                     const std::shared_ptr<Memo>& first,
                                     const std::shared_ptr<Memo>& second, bool impuls) {
    if (impuls)
        return DocumentCommand::createMergeImpulsCommand(owner, first, second);
    return DocumentCommand::createMergeMemoCommand(owner, first, second);
}

/// The first memo of the list of the same kind as the memo, taken out of the list; null when
/// there is none.
std::shared_ptr<Memo> takeFirstOfKind(std::vector<std::shared_ptr<Memo>>& list, const Memo& memo) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<Memo>& m) {
        return m && FusionUtils::sameKind(*m, memo);
    });
    if (it == list.end())
        return nullptr;
    // Copied before the erase, which invalidates the iterator and destroys the list's own pointer.
    std::shared_ptr<Memo> found = *it;
    list.erase(it);
    return found;
}

} // namespace

// The second list is taken by value because pairing uses it up. With first = [memo A, impulse B]
// and second = [impulse C, memo D, memo E], A takes D, B takes C, and E is merged alone at the
// end.
void FusionUtils::mergeMemos(const std::shared_ptr<Memoable>& owner,
                             const std::vector<std::shared_ptr<Memo>>& first,
                             std::vector<std::shared_ptr<Memo>> second) {
    for (const std::shared_ptr<Memo>& memo : first) {
        if (!memo)
            continue;
        const std::shared_ptr<Memo> partner = takeFirstOfKind(second, *memo);
        Command::execute(createMerge(owner, memo, partner, isImpuls(*memo)));
    }
    for (const std::shared_ptr<Memo>& rest : second) {
        if (rest)
            Command::execute(createMerge(owner, nullptr, rest, isImpuls(*rest)));
    }
}

void FusionUtils::restoreCreatedMemo(const CreatedMemo& record,
                                     const std::shared_ptr<Project>& project) {
    if (!record.memo)
        return;
    // Only a memo that was listed when it was recorded is listed again: listing one that never
    // was would make the next undo delete it.
    if (record.registryIndex != -1 && DocumentRegistry::getIndex(record.memo.get()) == -1)
        Command::execute(DocumentCommand::createInsertDocumentCommand(
            record.memo, record.registryIndex, project));
    // Done even when the memo is still in the registry or was never listed, since its place in the
    // owner is independent of that.
    if (record.owner)
        MemoOwnershipCommand::moveMemo(record.memo, record.owner, record.position);
}

void FusionUtils::fusionMemos(
    const std::shared_ptr<Memoable>& owner, const std::vector<std::shared_ptr<Memo>>& sources,
    std::vector<std::shared_ptr<Memo>> targets, const std::shared_ptr<ProjectMapping>& mapping,
    const kastr& text, std::vector<CreatedMemo>& created,
    std::vector<std::shared_ptr<FusionDocumentContentCommand>>& commands) {
    for (const std::shared_ptr<Memo>& source : sources) {
        if (!source)
            continue;
        std::shared_ptr<Memo> target;
        const auto it =
            std::find_if(targets.begin(), targets.end(), [&](const std::shared_ptr<Memo>& m) {
                return m && sameKind(*m, *source);
            });
        if (it != targets.end()) {
            target = *it;
        } else {
            auto make = isImpuls(*source) ? DocumentCommand::createNewImpulsCommand(owner)
                                          : DocumentCommand::createNewMemoCommand(owner, -1);
            Command::execute(std::move(make));
            // The new memo is picked up as the registry's most recent document, so no other
            // document may be created between these two statements.
            target = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
            if (!target)
                continue;
            // Added so that the erase at the end of the loop finds new and existing targets alike.
            targets.push_back(target);
        }

        if (mapping)
            mapping->addMapping(source, target);

        CreatedMemo record;
        record.memo = target;
        record.registryIndex = DocumentRegistry::getIndex(target.get());
        record.owner = owner;
        record.position = owner ? owner->indexOfMemo(target.get()) : -1;
        created.push_back(record);

        commands.push_back(FusionUtils::executeAndKeep(
            FusionDocumentContentCommand::createFusionDocumentContentCommand(target, source,
                                                                             mapping, text)));

        // With two plain source memos and one plain target, the first source uses the target and
        // the second gets a new memo. The target is searched for again because the iterator from
        // above is the end, or invalid, once a new memo was appended.
        targets.erase(std::find(targets.begin(), targets.end(), target));
    }
}
