/*
 * Turns a list of editor selections into codings with one code, applied as a single command chain.
 * Each selection is first reduced to a document and range that can be coded, then checked against
 * the coding locks, and nothing is executed until the whole list has been looked at.
 */
#include "controllers/SelectionCoding.h"

#include "commands/CommandChain.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Passage.h"
#include "data/Project.h"
#include "utils/ContentTransformer.h"

#include <algorithm>

namespace {

struct Target {
    std::shared_ptr<Document> document;
    Range range;
};

/// The selection's listed document and range when there is text to code in it.
bool usableTarget(const Passage& selection, Target& target) {
    const std::shared_ptr<Document>& held = selection.getDocument();
    target.document = DocumentRegistry::getDocument(held.get());
    if (!target.document)
        return false;
    target.range = selection.getRange();
    const kastr& content = target.document->getContent();
    // The end is exclusive: with 10 characters a range of 8 to 10 passes, while 8 to 12 is
    // refused. These checks must come before the iterators below, which would otherwise point
    // outside the text.
    if (target.range.getLength() <= 0 || target.range.getStart() < 0 ||
        target.range.getEnd() > static_cast<int>(content.size()))
        return false;
    const auto first = content.begin() + target.range.getStart();
    const auto last = content.begin() + target.range.getEnd();
    return std::any_of(first, last, [](kachar c) { return !ContentTransformer::isWhitespace(c); });
}

} // namespace

bool SelectionCoding::isCodingLocked(const Passage& selection) {
    const std::shared_ptr<Document>& document = selection.getDocument();
    if (!document)
        return false;
    return DataLockRegistry::getInstance().testLock(
        CodingRangeLock(document->getId(), selection.getRange()));
}

int SelectionCoding::codeSelections(const std::vector<std::shared_ptr<Passage>>& selections,
                                    const std::shared_ptr<Code>& code) {
    if (!code)
        return 0;
    const std::shared_ptr<Project> project = code->getProject();
    if (!project)
        return 0;
    std::vector<Target> targets;
    for (const std::shared_ptr<Passage>& selection : selections) {
        Target target;
        if (!selection || !usableTarget(*selection, target))
            continue;
        if (target.document->getProject() != project)
            continue;
        // Tested after the skips above, so a locked range that would be passed over anyway does
        // not block the rest. Returning here leaves nothing half done, as no chain exists yet.
        if (isCodingLocked(*selection))
            return 0;
        targets.push_back(std::move(target));
    }
    if (targets.empty())
        return 0;
    CommandChain chain(project, UNDO_CONTEXT_CODE_MULTI_SELECTION);
    // Sized once, so that the slots handed to the chain stay in place until it has run. A slot
    // still null afterwards is a coding that was not made and is not counted.
    std::vector<std::shared_ptr<Coding>> results(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        PassageCommand::chainNewCoding(chain, targets[i].document, targets[i].range, code,
                                       results[i]);
    chain.execute();
    return static_cast<int>(
        std::count_if(results.begin(), results.end(), [](const auto& c) { return c != nullptr; }));
}
