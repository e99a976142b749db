/*
 * Passes a changed media file on to the texts linked with the changed one through anchors.
 * `afterUpdateDocument` filters the notification, `resolveLinkedGroup` finds the source text and
 * its originals, `collectTargets` leaves out the text that changed, and `applyMediaToTargets` runs
 * one command for each target whose file differs. The project's undo context ties the two ends
 * together: it is switched while those commands run, and the filter drops notifications raised
 * under it.
 */
#include "commands/AIDialogMediaSyncController.h"

#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DataItemType.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentProperty.h"
#include "data/DocumentRegistry.h"
#include "data/EditMode.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include <algorithm>

namespace {

// An exact match, so an original does not pass as a source text although it is a text too.
bool isPlainText(const Document* document) {
    return document && document->matchesExactType(DataItemType::Text);
}

bool isOriginal(const Document* document) {
    return document && document->matchesExactType(DataItemType::AIDialogOriginal);
}

// The shared pointer of a notified document: listed documents first, then the documents of its
// project by id, then the originals and dialog texts of the project's AI dialogs.
std::shared_ptr<Document> findShared(Document* document) {
    // The event hands over a bare pointer, while the group and the commands need shared ownership.
    if (!document)
        return nullptr;
    if (auto found = DocumentRegistry::getDocument(document))
        return found;
    const std::shared_ptr<Project> project = document->getProject();
    if (!project)
        return nullptr;
    // From here on documents are matched by id within the project, not by address.
    const int id = document->getId();
    for (const std::shared_ptr<Document>& listed : DocumentRegistry::getAllDocuments(project))
        if (listed && listed->getId() == id)
            return listed;
    for (const std::shared_ptr<AIDialog>& dialog : AIDialogRegistry::registeredItems(project)) {
        if (!dialog)
            continue;
        if (dialog->getOriginal() && dialog->getOriginal()->getId() == id)
            return dialog->getOriginal();
        if (dialog->getDialogText() && dialog->getDialogText()->getId() == id)
            return dialog->getDialogText();
    }
    return nullptr;
}

// Null for meta information of another kind and for a null pointer, so callers test only the
// result.
std::shared_ptr<AnchorMetaInfo> anchorOf(const std::shared_ptr<MetaInfo>& info) {
    return std::dynamic_pointer_cast<AnchorMetaInfo>(info);
}

} // namespace

AIDialogMediaSyncController& AIDialogMediaSyncController::getInstance() {
    static AIDialogMediaSyncController instance;
    return instance;
}

AIDialogMediaSyncController::AIDialogMediaSyncController()
    : registration(DocumentRegistry::enregisterObserver(this, true)) {}

void AIDialogMediaSyncController::afterUpdateDocument(const DocumentChangeEvent& event) {
    if (event.getProperty() != DocumentProperty::MEDIA || event.getMode() != EditMode::CHANGE)
        return;
    // A document that is not a text, or that cannot be found, gives null and ends the handling
    // here.
    const auto text = std::dynamic_pointer_cast<Text>(findShared(event.getDocument()));
    if (!text)
        return;
    const std::shared_ptr<Project> project = text->getProject();
    // Our own changes, and an undo, which brings the followers back through their recorded
    // inverses in the same step.
    if (CommandRegistry::getContext(project) == UNDO_CONTEXT_AI_APPLY_MEDIA ||
        CommandRegistry::isUndoing(project))
        return;
    const std::optional<LinkedGroup> group = resolveLinkedGroup(text);
    if (!group)
        return;
    const std::vector<std::shared_ptr<Text>> targets = collectTargets(text, *group);
    if (!targets.empty())
        applyMediaToTargets(text, targets);
}

std::optional<AIDialogMediaSyncController::LinkedGroup>
AIDialogMediaSyncController::resolveLinkedGroup(const std::shared_ptr<Text>& text) const {
    if (!text)
        return std::nullopt;
    if (isOriginal(text.get())) {
        // The first registered anchor out of the original decides where it belongs. Its
        // candidates are the original's own ranges, so the project's other meta information
        // is not walked; the registry's order picks among several.
        std::shared_ptr<AnchorMetaInfo> first;
        // -1 stands for no anchor found yet. Among anchors with the indexes 7, 3 and -1 the one at
        // 3 wins: the lowest index counts, and a negative one means the anchor is not registered.
        int firstIndex = -1;
        for (const std::shared_ptr<MetaInfoRange>& range :
             PassageRegistry::getMetaInfoRanges(text.get())) {
            const auto anchor = range ? anchorOf(range->getMetaInfo()) : nullptr;
            const auto src = anchor ? anchor->getSrcMetaInfoRange() : nullptr;
            // The original's ranges may also belong to other meta information or be an anchor's
            // destination; only anchors that start in this original count.
            if (!src || !src->getDocument() || src->getDocument()->getId() != text->getId())
                continue;
            const int index = MetaInfoRegistry::getIndex(anchor.get());
            if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
                first = anchor;
                firstIndex = index;
            }
        }
        const auto dst = first ? first->getDstMetaInfoRange() : nullptr;
        // The chosen anchor alone decides. If it leads to something other than a plain text there
        // is no group, and the remaining anchors are not tried.
        if (!dst || !isPlainText(dst->getDocument().get()))
            return std::nullopt;
        // Going on from the source also finds the other originals, so a change in one original
        // reaches its siblings.
        return groupOfSource(std::dynamic_pointer_cast<Text>(dst->getDocument()));
    }
    if (text->matchesType(typeBits(DataItemType::AIDialogReference)))
        return std::nullopt;
    return groupOfSource(text);
}

// Collects the originals by any anchor that leads to the source. An original anchored in two
// sources is therefore found from both, while starting from the original itself only the source of
// its lowest-indexed anchor is reached.
std::optional<AIDialogMediaSyncController::LinkedGroup>
AIDialogMediaSyncController::groupOfSource(const std::shared_ptr<Text>& source) const {
    if (!source || !isPlainText(source.get()))
        return std::nullopt;
    LinkedGroup group;
    group.source = source;
    for (const std::shared_ptr<MetaInfoRange>& range :
         PassageRegistry::getMetaInfoRanges(source.get())) {
        const auto anchor = range ? anchorOf(range->getMetaInfo()) : nullptr;
        if (!anchor)
            continue;
        const auto src = anchor->getSrcMetaInfoRange();
        const auto dst = anchor->getDstMetaInfoRange();
        // Both ends are checked, because the source's ranges also include anchors that start in it
        // or come from documents that are not originals.
        if (!src || !dst || !isOriginal(src->getDocument().get()) || !dst->getDocument() ||
            dst->getDocument()->getId() != source->getId())
            continue;
        const auto original = std::dynamic_pointer_cast<Text>(src->getDocument());
        // Several passages of one original can be anchored in the same source; three such anchors
        // still give one entry.
        if (original && std::find(group.originals.begin(), group.originals.end(), original) ==
                            group.originals.end())
            group.originals.push_back(original);
    }
    if (group.originals.empty())
        return std::nullopt;
    return group;
}

std::vector<std::shared_ptr<Text>>
AIDialogMediaSyncController::collectTargets(const std::shared_ptr<Text>& text,
                                            const LinkedGroup& group) const {
    // For a source S with the originals A and B, a change in A yields S and B, and a change in S
    // yields A and B.
    std::vector<std::shared_ptr<Text>> targets;
    if (isOriginal(text.get()) && group.source && group.source != text)
        targets.push_back(group.source);
    for (const std::shared_ptr<Text>& original : group.originals)
        if (original != text)
            targets.push_back(original);
    return targets;
}

void AIDialogMediaSyncController::applyMediaToTargets(
    const std::shared_ptr<Text>& text, const std::vector<std::shared_ptr<Text>>& targets) {
    if (!text)
        return;
    // Copied before any command runs, so all targets get the same value.
    const kastr media = text->getMediaFile();
    const std::shared_ptr<Project> project = text->getProject();
    const int before = CommandRegistry::getContext(project);
    // Has to be set before the first command, since the notifications arrive while it executes;
    // otherwise each follower would start a round of its own.
    CommandRegistry::setContext(project, UNDO_CONTEXT_AI_APPLY_MEDIA);
    // Puts the former context back on leaving the function, also when a command throws. It refers
    // to the local `project`, which is declared earlier and so outlives it.
    struct Restore {
        const std::shared_ptr<Project>& project;
        int context;
        ~Restore() { CommandRegistry::setContext(project, context); }
    } const restore{project, before};
    for (const std::shared_ptr<Text>& target : targets) {
        // Skipping equal files keeps needless commands out of the user's undo step.
        if (!target || target->getMediaFile() == media)
            continue;
        auto command = DocumentCommand::createSetMediaCommand(target, media);
        command->setProject(target->getProject());
        Command::execute(std::move(command));
    }
}
