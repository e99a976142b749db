/*
 * Turns a list of passages into popup rows, each pairing a weak passage reference with a code, and
 * serves clicks, hover, pinning and deletion on them. These actions take a raw passage pointer and
 * resolve it through `listed`, which demands a row, a live object and a registry entry. A new list
 * drops selection and hover, while a passage removed here stays owned until it is fetched or
 * replaced by the next removal.
 */
#include "editorcore/CodeAssignmentRows.h"

#include "analysis/Pinable.h"
#include "commands/Command.h"
#include "commands/PassageCommand.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "uihooks/PinRequests.h"

#include <utility>

void CodeAssignmentRows::setPassages(const std::vector<std::shared_ptr<Passage>>& passages) {
    rows.clear();
    selection.reset();
    mouseOver.reset();
    const auto project = Project::getActiveProject();
    for (const auto& passage : passages) {
        if (!passage)
            continue;
        Row row{passage, nullptr, false};
        if (passage->matchesExactType(PassageType::Coding)) {
            row.code = static_cast<const Coding&>(*passage).getCode();
        } else if (passage->matchesExactType(PassageType::Comment)) {
            row.code = project ? project->getMemoCode() : nullptr;
        } else if (passage->matchesExactType(PassageType::AIComment)) {
            row.code = project ? project->getAIMemoCode() : nullptr;
            row.aiComment = true;
        }
        // Comments get their code from the active project, so without one they drop out here, as
        // does a coding whose code is null.
        if (row.code)
            rows.push_back(std::move(row));
    }
}

const CodeAssignmentRows::Row* CodeAssignmentRows::rowOf(const Passage* passage) const {
    // Null must be refused first: a row whose passage has expired locks to null and would
    // otherwise match it.
    if (!passage)
        return nullptr;
    for (const Row& row : rows)
        if (row.passage.lock().get() == passage)
            return &row;
    return nullptr;
}

std::shared_ptr<Passage> CodeAssignmentRows::listed(const Passage* passage) const {
    const Row* row = rowOf(passage);
    if (!row)
        return nullptr;
    auto live = row->passage.lock();
    // A passage deleted elsewhere may still be held by the undo history: only a registered
    // one is acted on.
    return live && PassageRegistry::getPassage(live.get()) ? live : nullptr;
}

bool CodeAssignmentRows::click(const Passage* passage) {
    const auto live = listed(passage);
    if (!live)
        return false;
    selection = live;
    return true;
}

// Unlike a failed click, which keeps the old selection, an unlisted or deleted passage clears the
// hover.
void CodeAssignmentRows::setMouseOver(const Passage* passage) {
    const auto live = listed(passage);
    mouseOver = live;
}

bool CodeAssignmentRows::canPin() {
    return PinRequests::isInstalled();
}

bool CodeAssignmentRows::pin(const Passage* passage) const {
    if (!canPin() || !listed(passage))
        return false;
    PinRequests::get().addPinable(Pinable(rowOf(passage)->code), DocRange(), kastr(), 0);
    return true;
}

bool CodeAssignmentRows::remove(const Passage* passage) {
    const auto live = listed(passage);
    if (!live)
        return false;
    if (live->matchesType(static_cast<uint64_t>(PassageType::Comment)))
        PassageCommand::executeDeleteComment(std::static_pointer_cast<Comment>(live));
    else
        Command::execute(PassageCommand::createDeletePassageCommand(live));
    // This strong reference keeps the passage alive, so the weak selection and hover would go on
    // resolving to it; both are therefore reset by hand. The row itself stays in the list.
    lastDeleted = live;
    if (selection.lock() == live)
        selection.reset();
    if (mouseOver.lock() == live)
        mouseOver.reset();
    return true;
}

std::shared_ptr<Passage> CodeAssignmentRows::getLastDeletedCoding() {
    return std::exchange(lastDeleted, nullptr);
}

void CodeAssignmentRows::clearSelection() {
    selection.reset();
    mouseOver.reset();
}
