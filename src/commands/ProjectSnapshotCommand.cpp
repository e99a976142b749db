/*
 * Fills a new snapshot project from a source project, step by step, in an order set by
 * dependencies. Each step records its source-to-copy pairs in one shared mapping, which is handed
 * to the later steps so that they can attach their copies to objects that already exist: meta
 * information first, then codes, then document contents, dialogs and groups. A closing pass cuts
 * anchor ends that still point out of the snapshot. The static entry points wrap this run, keep a
 * clean source clean and hand out the snapshot together with its mapping.
 */
#include "commands/ProjectSnapshotCommand.h"

#include "commands/CommandRegistry.h"
#include "commands/CopyCodeCommand.h"
#include "commands/CopyGroupCommand.h"
#include "commands/CopyTextCommand.h"
#include "commands/FusionAllMemoCommand.h"
#include "commands/FusionDialogCommand.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

std::unique_ptr<ProjectSnapshotCommand>
ProjectSnapshotCommand::create(const std::shared_ptr<Project>& source) {
    return std::unique_ptr<ProjectSnapshotCommand>(new ProjectSnapshotCommand(source));
}

ProjectSnapshotCommand::ProjectSnapshotCommand(const std::shared_ptr<Project>& source)
    : mapping_(std::make_shared<ProjectMapping>()) {
    setProject(source);
}

std::unique_ptr<ProjectSnapshotCommand>
ProjectSnapshotCommand::takeSnapshot(const std::shared_ptr<Project>& source) {
    // Read before the run, because the command runs with the source as its project; a flag read
    // afterwards could no longer tell the user's own edits from an effect of the run.
    const bool clean = source && !source->isDirty();
    std::unique_ptr<ProjectSnapshotCommand> command = create(source);
    command->fire();
    // Only a project that was clean is reset. One with unsaved edits stays dirty, so taking a
    // snapshot for an autosave does not hide them.
    if (clean)
        CommandRegistry::setDirty(source, false);
    return command;
}

namespace {

// An anchor end that lies outside the snapshot (a range of a document that is not copied)
// would tie the snapshot to the source project.
void dropForeignAnchorEnds(const std::shared_ptr<Project>& snapshot,
                           ProjectMapping::MetaInfoMap& metaInfos) {
    // An empty range does not count as foreign, so an anchor whose end was never set passes
    // through unchanged.
    const auto foreign = [&](const std::shared_ptr<MetaInfoRange>& range) {
        return range && range->getProject() != snapshot;
    };
    // Walks the whole meta information map but changes only the copies; the source objects, which
    // are the keys, are left alone.
    for (const auto& [source, copy] : metaInfos) {
        auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(copy);
        if (!anchor)
            continue;
        // Each end is judged by itself: an anchor whose source end lies in the snapshot and whose
        // destination end lies elsewhere keeps the first and loses the second.
        if (foreign(anchor->getSrcMetaInfoRange()))
            anchor->setSrcMetaInfoRange({});
        if (foreign(anchor->getDstMetaInfoRange()))
            anchor->setDstMetaInfoRange({});
    }
}

} // namespace

// Reordering these steps breaks links: a step that runs before the pairs it looks up exist gets
// empty pointers from the mapping.
std::unique_ptr<Command> ProjectSnapshotCommand::doStuff() {
    const std::shared_ptr<Project> source = getProject();
    auto snapshot = ProjectRegistry::create(ProjectType::SNAPSHOT);
    snapshot->setVersion(source->getVersion());
    snapshotProject_ = snapshot;

    // Meta information first: speaker ranges, anchors and AI ranges refer to it.
    for (const auto& metaInfo : MetaInfoRegistry::registeredItems(source)) {
        auto clone = metaInfo->clone();
        clone->setProject(snapshot);
        SnapshotCopy::copyTimes(*metaInfo, *clone);
        auto sourceAI = std::dynamic_pointer_cast<AIMetaInfo>(metaInfo);
        auto cloneAI = std::dynamic_pointer_cast<AIMetaInfo>(clone);
        // A prompt text is a document of its own inside the meta information, so its copy must be
        // moved to the snapshot project too. The pair goes into the document map now, while the
        // content waits until the codes are copied.
        if (sourceAI && cloneAI && sourceAI->getPromptText() && cloneAI->getPromptText()) {
            cloneAI->getPromptText()->setProject(snapshot);
            mapping_->addMapping(std::shared_ptr<Document>(sourceAI->getPromptText()),
                                 std::shared_ptr<Document>(cloneAI->getPromptText()));
        }
        MetaInfoRegistry::insert(clone, -1, false);
        mapping_->addMapping(metaInfo, clone);
    }

    // The code trees are copied root to root before any document content is merged, so that the
    // content steps can find the code pairs in the mapping.
    auto codes = CopyCodeCommand::createCopyCodeCommand(snapshot->getRootCode(),
                                                        source->getRootCode(), mapping_, kastr());
    // Sibling codes may share a name; each keeps its own copy.
    codes->setCreateMissing(false);
    Command::fireAndForget(std::move(codes));

    // Second pass over the meta information: the prompt texts were paired above, and their
    // contents can be merged now that the codes have copies.
    for (const auto& [metaInfo, clone] : mapping_->getMetaInfoMapping()) {
        auto sourceAI = std::dynamic_pointer_cast<AIMetaInfo>(metaInfo);
        auto cloneAI = std::dynamic_pointer_cast<AIMetaInfo>(clone);
        if (!sourceAI || !cloneAI || !sourceAI->getPromptText() || !cloneAI->getPromptText())
            continue;
        Command::fireAndForget(FusionDocumentContentCommand::createFusionDocumentContentCommand(
            cloneAI->getPromptText(), sourceAI->getPromptText(), mapping_, kastr()));
        // Comes after the merge, so that a modification time set while filling the text is
        // overwritten by the source's.
        SnapshotCopy::copyTimes(*sourceAI->getPromptText(), *cloneAI->getPromptText());
    }

    Command::fireAndForget(
        FusionAllMemoCommand::createFusionAllMemoCommand(snapshot, source, mapping_, kastr()));

    for (const auto& text : DocumentRegistry::getAllTexts(source)) {
        // The command is kept in a variable rather than fired and forgotten, because the text it
        // created is asked for after the run to record the pair.
        auto copy = CopyTextCommand::createCopyTextCommand(snapshot, text, mapping_);
        copy->fire();
        mapping_->addMapping(std::shared_ptr<Document>(text),
                             std::shared_ptr<Document>(copy->getCreatedText()));
    }

    for (const auto& dialog : AIDialogRegistry::registeredItems(source)) {
        auto copy = AIDialogRegistry::create(dialog->getName(), snapshot, -1, false);
        copy->setDlgId(dialog->getDlgId());
        copy->setSpeakerName(dialog->getUserName());
        copy->setLLMsToUse(dialog->getLLMsToUse());
        // Recorded before the merge below, which receives the same mapping and can then resolve
        // the dialog to its copy.
        mapping_->addMapping(dialog, copy);
        Command::fireAndForget(
            FusionDialogCommand::createFusionDialogCommand(copy, dialog, kastr(), mapping_));
        SnapshotCopy::copyTimes(*dialog, *copy);
    }

    // Groups come after the codes, documents and dialogs, since their members must already have
    // copies in the mapping.
    for (const auto& group : GroupRegistry::getAllGroups(source)) {
        auto copy = CopyGroupCommand::createCopyGroupCommand(snapshot, group, mapping_);
        copy->setKeepAllMembers(true);
        Command::fireAndForget(std::move(copy));
    }

    // Has to stay last: only when all documents are copied is it settled which anchor ends remain
    // outside the snapshot.
    dropForeignAnchorEnds(snapshot, mapping_->getMetaInfoMapping());
    return std::make_unique<EmptyCommand>(source);
}

std::pair<std::shared_ptr<Project>, std::shared_ptr<ProjectMapping>>
createProjectSnapshotForExport() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return {};
    // The command ends with this function, but the snapshot and the mapping are shared pointers
    // and live on in the returned pair.
    const auto command = ProjectSnapshotCommand::takeSnapshot(project);
    return {command->getSnapShotProject(), command->getMapping()};
}
