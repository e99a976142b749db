// The members of PassageRegistry that change passages through commands: following content
// edits and repairing loaded data. They live with the commands because the data library does
// not know the commands.

#include "data/PassageRegistry.h"

#include "commands/CommandChain.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/PassageCommand.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRange.h"
#include "data/Project.h"

#include <algorithm>
#include <map>

namespace {

/// Splits a list sorted by start into runs whose members overlap or touch the run's coverage so
/// far, and calls merge(run, coverage) for every run of more than one passage.
template <class T, class Merge> void forEachMergeRun(const std::vector<T>& sorted, Merge&& merge) {
    std::size_t first = 0;
    while (first < sorted.size()) {
        Range coverage = sorted[first]->getRange();
        std::size_t end = first + 1;
        while (end < sorted.size() && sorted[end]->getStart() <= coverage.getEnd()) {
            coverage.merge(sorted[end]->getRange());
            ++end;
        }
        if (end - first > 1)
            merge(std::vector<T>(sorted.begin() + static_cast<std::ptrdiff_t>(first),
                                 sorted.begin() + static_cast<std::ptrdiff_t>(end)),
                  coverage);
        first = end;
    }
}

void addCoverStep(CommandChain& chain, const std::shared_ptr<Passage>& survivor,
                  const Range& coverage) {
    if (survivor->getRange() != coverage)
        chain.add([survivor, coverage] {
            return PassageCommand::createSetRangeOnlyCommand(survivor, coverage);
        });
}

} // namespace

void PassageRegistry::expandPassages(const Range& r, const std::shared_ptr<Document>& document) {
    if (!document || r.getLength() <= 0)
        return;
    // A passage that grows starts before r and ends at or after its start, so it meets the
    // position before r (which only exists when r does not start at 0); every passage
    // starting at or after r moves.
    std::vector<std::shared_ptr<Passage>> growing;
    for (const auto& passage : getPassages(document.get(), Range(r.getStart() - 1, 2)))
        if (passage->appendPolicyMet(r))
            growing.push_back(passage);
    // Everything behind the insertion moves before anything grows, and growing passages are
    // handled from the last to the first: a grown passage then only meets partners at their
    // final places and never swallows one that was about to move away from it.
    Command::execute(PassageCommand::createMoveCommand(document, r.getStart(), r.getLength()));
    for (auto it = growing.rbegin(); it != growing.rend(); ++it) {
        const std::shared_ptr<Passage>& passage = *it;
        if (!isPassageRegisteredAndRelevant(passage.get()))
            continue; // absorbed by a passage handled before
        PassageCommand::executeModifyPassage(
            passage, Range(passage->getStart(), passage->getLength() + r.getLength()));
    }
}

void PassageRegistry::narrowPassages(const Range& d, const std::shared_ptr<Document>& document) {
    if (!document || d.getLength() <= 0)
        return;
    // Passages starting beyond the deleted stretch keep their distance to every neighbour, so
    // they can meet no new partner: they move in one command at the end. Those that start at
    // or before its end may meet partners at the deletion point and go through the merging
    // chains; afterwards each of them (and each passage a chain made) starts at or before the
    // deletion point, so the bulk move finds exactly the passages beyond the stretch.
    // The passages that start at or before the end of d and end at or after its start are
    // those that meet the stretch widened by one position on each side (empty ones inside
    // included); the others are left alone.
    const Range around(d.getStart() - 1, d.getLength() + 2);
    for (const auto& passage : getPassages(document.get(), around)) {
        if (passage->getStart() > d.getEnd())
            continue; // moves with the passages behind the stretch
        if (!isPassageRegisteredAndRelevant(passage.get()))
            continue; // absorbed by a passage handled before
        const Range p = passage->getRange();
        const bool meets = p.intersects(d);
        const int shared = meets ? std::max(0, p.getIntersection(d).getLength()) : 0;
        int start = p.getStart();
        if (d.getStart() < p.getStart())
            start = meets ? d.getStart() : p.getStart() - d.getLength();
        else if (!meets)
            continue;
        const int length = p.getLength() - shared;
        // Only what the deletion shrank away goes; an empty passage it merely passes moves.
        if (length < 1 && shared > 0) {
            PassageCommand::executeDeletePassage(passage);
            continue;
        }
        const Range changed(start, std::max(0, length));
        if (changed != p)
            PassageCommand::executeModifyPassage(passage, changed);
    }
    Command::execute(PassageCommand::createMoveCommand(document, d.getEnd() + 1, -d.getLength()));
}

int PassageRegistry::fixPassages(const std::shared_ptr<Project>& project) {
    if (!project)
        return 0;
    CommandChain chain(project, -1);
    bool any = false;
    int merged = 0;
    for (const auto& document : DocumentRegistry::getAllDocuments(project)) {
        const auto comments = getComments(document.get());
        std::vector<std::shared_ptr<Comment>> plain;
        std::vector<std::shared_ptr<Comment>> ai;
        for (const auto& comment : comments)
            (std::dynamic_pointer_cast<AIComment>(comment) ? ai : plain).push_back(comment);
        for (const auto* list : {&plain, &ai}) {
            forEachMergeRun(*list, [&](const std::vector<std::shared_ptr<Comment>>& run,
                                       const Range& coverage) {
                any = true;
                merged += static_cast<int>(run.size()) - 1;
                const std::shared_ptr<Comment>& survivor = run.front();
                const std::shared_ptr<Memoable> owner = survivor;
                addCoverStep(chain, survivor, coverage);
                for (std::size_t i = 1; i < run.size(); ++i) {
                    for (const auto& memo : run[i]->getMemos(Memoable::memosAndImpulses()))
                        chain.add([memo, owner] {
                            return MemoOwnershipCommand::createMoveMemoCommand(memo, owner, -1);
                        });
                    const std::shared_ptr<Passage> merged = run[i];
                    chain.add([merged] {
                        return PassageCommand::createDeletePassageOnlyCommand(merged);
                    });
                }
            });
        }

        // Codings per code object, each list in passage order.
        std::map<const Code*, std::vector<std::shared_ptr<Coding>>> byCode;
        std::vector<const Code*> codeOrder;
        for (const auto& coding : getCodings(document.get())) {
            auto& list = byCode[coding->getCode().get()];
            if (list.empty())
                codeOrder.push_back(coding->getCode().get());
            list.push_back(coding);
        }
        for (const Code* code : codeOrder) {
            std::vector<std::shared_ptr<Coding>> list = byCode[code];
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return a->getStart() < b->getStart();
            });
            forEachMergeRun(
                list, [&](const std::vector<std::shared_ptr<Coding>>& run, const Range& coverage) {
                    any = true;
                    merged += static_cast<int>(run.size()) - 1;
                    addCoverStep(chain, run.front(), coverage);
                    for (std::size_t i = 1; i < run.size(); ++i) {
                        const std::shared_ptr<Passage> merged = run[i];
                        chain.add([merged] {
                            return PassageCommand::createDeletePassageOnlyCommand(merged);
                        });
                    }
                });
        }
    }
    if (any)
        chain.fire();
    return merged;
}
