/*
 * Merges a whole source project into a target project. The factory compares the texts and dialogs
 * of both and sorts them into lists of what to merge, rename and copy; doStuff then works through
 * these lists step by step. The steps share one mapping from source objects to their targets,
 * which earlier steps fill and later ones read, so their order matters. Sub-commands are kept as
 * they run, and redoStuff executes copies of them instead of comparing the projects again.
 */
#include "commands/FusionProjectCommand.h"

#include "commands/AIDialogCommand.h"
#include "commands/CopyCodeCommand.h"
#include "commands/CopyGroupCommand.h"
#include "commands/CopyTextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/FusionAllMemoCommand.h"
#include "commands/FusionDialogCommand.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionGroupCommand.h"
#include "commands/FusionTextCommand.h"
#include "commands/FusionUtils.h"
#include "commands/MetaInfoCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/TimestampCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace {

/// The note "From paragraph n" in the active language. The number is put in by hand: a
/// translated text is no format string to trust.
wxString paragraphNote(int paragraph) {
    wxString note = uiText("FUSION_PROJECT_DIFFERENCE_PARA");
    // The last argument limits the replacement to the first "%d", so with 3 the note reads "From
    // paragraph 3".
    note.Replace("%d", std::to_string(paragraph), false);
    return note;
}

// Holds the one hook shared by all instances. Being a local static it is created on first use, and
// it stays empty until a test sets it.
std::function<void(const char*)>& stepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

} // namespace

void FusionProjectCommand::setStepHookForTests(std::function<void(const char*)> hook) {
    stepHook() = std::move(hook);
}

// Reports a finished step by name; without a hook this does nothing.
void FusionProjectCommand::stepDone(const char* step) const {
    if (stepHook())
        stepHook()(step);
}

// Compares the projects at creation, so the differences can be shown before anything is changed.
// The two find methods also fill the work lists as a side effect. Calling them again on the same
// command would add every entry twice, and changes made to the projects after this point are not
// seen by the lists.
std::unique_ptr<FusionProjectCommand>
FusionProjectCommand::createFusionProjectCommand(const std::shared_ptr<Project>& target,
                                                 const std::shared_ptr<Project>& source,
                                                 const kastr& identificator) {
    auto command = std::unique_ptr<FusionProjectCommand>(
        new FusionProjectCommand(target, source, identificator));
    command->textDifferences_ = command->findTextDifferences(target, source);
    command->dialogDifferences_ = command->findDialogDifferences(target, source);
    return command;
}

FusionProjectCommand::FusionProjectCommand(const std::shared_ptr<Project>& target,
                                           const std::shared_ptr<Project>& source,
                                           const kastr& identificator)
    : target_(target), source_(source), identificator_(identificator),
      mapping_(std::make_shared<ProjectMapping>()) {
    setGroupId(SOLITARY);
    setProject(target);
}

FusionProjectCommand::~FusionProjectCommand() = default;

// Finds where two documents part by counting their common leading characters. The result is -1 for
// equal content, 0 if there is no second document to count in, and otherwise the paragraph number,
// from 1, in the second document. A missing document counts as empty, so two missing ones are
// equal.
int FusionProjectCommand::findTextMissmatch(const std::shared_ptr<Document>& a,
                                            const std::shared_ptr<Document>& b) {
    static const kastr none;
    const kastr& left = a ? a->getContent() : none;
    const kastr& right = b ? b->getContent() : none;
    size_t common = 0;
    const size_t length = std::min(left.size(), right.size());
    while (common < length && left[common] == right[common])
        ++common;
    // Both lengths must be reached: "abc" and "abcd" share three characters, but only the first
    // ends there, so they differ.
    if (common == left.size() && common == right.size())
        return -1;
    if (!b)
        return 0;
    return b->getNonemptyParagraphByPosition(static_cast<int>(common)) + 1;
}

// Sorts the source texts by their namesake in the target and returns only the conflicts. If text A
// has an equal twin, B a different one and C none, then A is merged, B is renamed and copied, C is
// copied, and only B is returned with a note.
std::vector<FusionProjectCommand::TextDifference>
FusionProjectCommand::findTextDifferences(const std::shared_ptr<Project>& target,
                                          const std::shared_ptr<Project>& source) {
    std::vector<TextDifference> differences;
    for (const auto& text : DocumentRegistry::getAllTexts(source)) {
        const auto twin = DocumentRegistry::getText(target, text->getTitle());
        if (!twin) {
            textsToCopy_.push_back(text);
            continue;
        }
        // The twin is passed second, so the paragraph in the note is counted in the target's text.
        const int paragraph = findTextMissmatch(text, twin);
        if (paragraph == -1) {
            textsToMerge_.push_back(text);
            continue;
        }
        // The text goes into both lists: the copy would otherwise share its title with the
        // different text of the target.
        textsToRename_.push_back(text);
        textsToCopy_.push_back(text);
        differences.emplace_back(text, paragraphNote(paragraph));
    }
    return differences;
}

// Pairs each source dialog with an identical target dialog, or else marks it for copying. A copy
// whose name is taken is also marked for renaming and returned as a difference. Unlike texts,
// dialogs must agree in more than name and content to be paired.
std::vector<FusionProjectCommand::DialogDifference>
FusionProjectCommand::findDialogDifferences(const std::shared_ptr<Project>& target,
                                            const std::shared_ptr<Project>& source) {
    std::vector<DialogDifference> differences;
    const auto targets = AIDialogRegistry::registeredItems(target);
    const auto identical = [](const AIDialog& a, const AIDialog& b) {
        return a.getName() == b.getName() && a.getDlgId() == b.getDlgId() &&
               a.getUserName() == b.getUserName() &&
               findTextMissmatch(a.getOriginal(), b.getOriginal()) == -1 &&
               findTextMissmatch(a.getDialogText(), b.getDialogText()) == -1;
    };
    for (const auto& dialog : AIDialogRegistry::registeredItems(source)) {
        std::shared_ptr<AIDialog> twin;
        for (const auto& candidate : targets) {
            if (identical(*dialog, *candidate)) {
                twin = candidate;
                break;
            }
        }
        if (twin) {
            dialogPairs_.emplace_back(dialog, twin);
            continue;
        }
        dialogsToCopy_.push_back(dialog);
        std::shared_ptr<AIDialog> namesake;
        // Only the first target dialog of that name is compared for the note, even if several
        // carry it.
        for (const auto& candidate : targets) {
            if (candidate->getName() == dialog->getName()) {
                namesake = candidate;
                break;
            }
        }
        if (!namesake)
            continue;
        dialogsToRename_.push_back(dialog);
        // The note names the differing parts, joined by "; " if both differ. It stays empty if the
        // dialogs differ only in id or user name, yet the dialog is still reported.
        wxString note;
        const int chat = findTextMissmatch(dialog->getDialogText(), namesake->getDialogText());
        if (chat >= 0)
            note << uiText("FUSION_PROJECT_DIFFERENCE_AIDIALOG_CHATTEXT") << ": "
                 << paragraphNote(chat);
        const int initial = findTextMissmatch(dialog->getOriginal(), namesake->getOriginal());
        if (initial >= 0) {
            if (!note.empty())
                note << "; ";
            note << uiText("FUSION_PROJECT_DIFFERENCE_AIDIALOG_INITTEXT") << ": "
                 << paragraphNote(initial);
        }
        differences.emplace_back(dialog, note);
    }
    return differences;
}

// The name "Interview" with the identificator "B" becomes "Interview [B]".
kastr FusionProjectCommand::withIdentificator(const kastr& name) const {
    return name + u" [" + identificator_ + u"]";
}

// Runs the steps in the order their results are needed: meta information and codes enter the
// mapping first, the prompts are merged once the codes are known, and the groups follow the texts
// and dialogs because their members are looked up in the mapping. The state is set at the very
// end, so a step that throws does not leave the command marked as done.
std::unique_ptr<Command> FusionProjectCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    doCopyAndMergeMetaInfos();
    stepDone("metainfo");
    doCopyAndMergeCodesAndCreateMapping();
    stepDone("codes");
    doCopyAndMergeMetaInfoPrompts();
    stepDone("prompts");
    allMemoMerge_ = FusionUtils::executeAndKeep(FusionAllMemoCommand::createFusionAllMemoCommand(
        target_, source_, mapping_, identificator_));
    stepDone("memos");
    doCopyTexts();
    stepDone("texts");
    doCopyAndMergeDialogs();
    stepDone("dialogs");
    doFusionTexts();
    stepDone("merged texts");
    doCopyAndMergeGroups();
    stepDone("groups");
    // Comes after all steps that add content, so that it covers everything the merge brought in.
    doMakeTimestampsUnique();
    runState_ = 2;
    return std::make_unique<EmptyCommand>(target_);
}

std::unique_ptr<Command> FusionProjectCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(target_);
}

// Replays the kept commands on the objects of the first run. The work lists are not used, so no
// new copies of texts or dialogs are made under other identities, which would leave the mapping
// pointing at the old ones.
std::unique_ptr<Command> FusionProjectCommand::redoStuff() {
    redoCopyAndMergeMetaInfos();
    redoCopyAndMergeCodes();
    redoCopyAndMergeMetaInfoPrompts();
    if (allMemoMerge_)
        Command::execute(std::make_unique<FusionAllMemoCommand>(*allMemoMerge_));
    redoCopyTexts();
    redoFusionTexts();
    redoCopyAndMergeDialogs();
    redoCopyAndMergeGroups();
    doMakeTimestampsUnique();
    return std::make_unique<EmptyCommand>(target_);
}

void FusionProjectCommand::doCopyAndMergeMetaInfos() {
    for (const auto& metaInfo : MetaInfoRegistry::registeredItems(source_)) {
        // Speaker meta information names a person of the source, never equal to one of the
        // target: a clone would stand beside the meta information of the target's speaker of
        // that name. Speaker ranges are merged by person, and the target speaker's meta
        // information is found or made then.
        if (std::dynamic_pointer_cast<PersonMetaInfo>(metaInfo))
            continue;
        std::shared_ptr<MetaInfo> found;
        // Read again for every item: clones made for earlier items are candidates too.
        for (const auto& candidate : MetaInfoRegistry::registeredItems(target_)) {
            // The exact type is checked besides equals, so that items of different types are never
            // paired.
            if (candidate->getExactType() == metaInfo->getExactType() &&
                candidate->equals(*metaInfo)) {
                found = candidate;
                break;
            }
        }
        if (!found) {
            // The source keeps its own object; the clone is assigned to the target project before
            // it is inserted there.
            found = metaInfo->clone();
            found->setProject(target_);
            metaInfoInserts_.push_back(
                FusionUtils::executeAndKeep(MetaInfoCommand::createInsertMetaInfoCmd(found)));
        }
        // Reused and cloned items are both mapped, because later steps look up either kind the
        // same way.
        mapping_->addMapping(metaInfo, found);
        auto sourceAI = std::dynamic_pointer_cast<AIMetaInfo>(metaInfo);
        auto targetAI = std::dynamic_pointer_cast<AIMetaInfo>(found);
        if (sourceAI && targetAI && sourceAI->getPromptText() && targetAI->getPromptText()) {
            // The prompt is a document of its own and needs the target project too, as its content
            // is merged later. Here it is only mapped, since the codes have no counterparts yet.
            targetAI->getPromptText()->setProject(target_);
            mapping_->addMapping(std::shared_ptr<Document>(sourceAI->getPromptText()),
                                 std::shared_ptr<Document>(targetAI->getPromptText()));
        }
    }
}

// Starts at the two root codes and passes in the mapping, from which the prompt, text and group
// steps later take the target codes.
void FusionProjectCommand::doCopyAndMergeCodesAndCreateMapping() {
    codeCopy_ = FusionUtils::executeAndKeep(CopyCodeCommand::createCopyCodeCommand(
        target_->getRootCode(), source_->getRootCode(), mapping_, identificator_));
}

// Goes through the mapping rather than the inserted clones, so the prompts of reused meta
// information are merged as well. Pairs that are not AI meta information, or lack a prompt on
// either side, are skipped.
void FusionProjectCommand::doCopyAndMergeMetaInfoPrompts() {
    for (const auto& [source, target] : mapping_->getMetaInfoMapping()) {
        auto sourceAI = std::dynamic_pointer_cast<AIMetaInfo>(source);
        auto targetAI = std::dynamic_pointer_cast<AIMetaInfo>(target);
        if (!sourceAI || !targetAI || !sourceAI->getPromptText() || !targetAI->getPromptText())
            continue;
        promptMerges_.push_back(FusionUtils::executeAndKeep(
            FusionDocumentContentCommand::createFusionDocumentContentCommand(
                targetAI->getPromptText(), sourceAI->getPromptText(), mapping_, kastr())));
    }
}

// The rename is applied to the text of the source project and comes before the copying, so that
// the copy can arrive under the new title. The source project object is therefore changed by the
// merge.
void FusionProjectCommand::doCopyTexts() {
    for (const auto& text : textsToRename_)
        Command::execute(
            DocumentCommand::createSetTitleCommand(text, withIdentificator(text->getTitle())));
    for (const auto& text : textsToCopy_) {
        auto copy = FusionUtils::executeAndKeep(
            CopyTextCommand::createCopyTextCommand(target_, text, mapping_));
        // The mapping needs the text that the copy command made, so a missing one stops the merge
        // here instead of leaving members and links without a target.
        const auto created = copy->getCreatedText();
        if (!created)
            throw std::logic_error("A copied text was not created");
        mapping_->addMapping(std::shared_ptr<Document>(text), std::shared_ptr<Document>(created));
        textCopies_.push_back(copy);
    }
}

// Renames the conflicting source dialogs, creates and fills the copies, and then merges the
// identical pairs. Both kinds end up in the mapping, where the group step finds them.
void FusionProjectCommand::doCopyAndMergeDialogs() {
    for (const auto& dialog : dialogsToRename_)
        Command::execute(AIDialogCommand::createRenameAIDialogCommand(
            dialog, withIdentificator(dialog->getName())));
    for (const auto& dialog : dialogsToCopy_) {
        Command::execute(AIDialogCommand::createNewAIDialogCommand(target_, -1));
        // The command does not return the dialog, so it is fetched as the most recent one of the
        // target, directly after the command has run.
        auto created = AIDialogRegistry::getRecent(target_);
        if (!created)
            throw std::logic_error("A copied AI dialog was not created");
        created->setDlgId(dialog->getDlgId());
        created->setSpeakerName(dialog->getUserName());
        // Read after the renaming above, so a conflicting dialog gets the name with the
        // identificator.
        created->setName(dialog->getName());
        created->setLLMsToUse(dialog->getLLMsToUse());
        // Kept so that a redo inserts this same dialog, which the kept merges refer to, instead of
        // creating another.
        insertedDialogs_.push_back(created);
        dialogMerges_.push_back(FusionUtils::executeAndKeep(
            FusionDialogCommand::createFusionDialogCommand(created, dialog, kastr(), mapping_)));
        mapping_->addMapping(dialog, created);
    }
    for (const auto& [dialog, twin] : dialogPairs_) {
        dialogMerges_.push_back(
            FusionUtils::executeAndKeep(FusionDialogCommand::createFusionDialogCommand(
                twin, dialog, identificator_, mapping_)));
        mapping_->addMapping(dialog, twin);
    }
}

// The twin is looked up again by title. That works because texts in this list are not renamed by
// the copy step. The comparison took place at creation, so a twin removed or retitled since then
// is caught by the exception.
void FusionProjectCommand::doFusionTexts() {
    for (const auto& text : textsToMerge_) {
        const auto twin = DocumentRegistry::getText(target_, text->getTitle());
        if (!twin)
            throw std::logic_error("The twin of a merged text is gone");
        textMerges_.push_back(FusionUtils::executeAndKeep(
            FusionTextCommand::createFusionTextCommand(twin, text, mapping_, identificator_)));
        mapping_->addMapping(std::shared_ptr<Document>(text), std::shared_ptr<Document>(twin));
    }
}

// Merges each source group into the first target group of the same name, or copies it if there is
// none. Merged groups keep the default member rule, which leaves out texts and dialogs whose name
// is already present. Two source groups of the same name without a twin become two copies.
void FusionProjectCommand::doCopyAndMergeGroups() {
    // Groups made by this step are no candidates for later source groups.
    const auto targets = GroupRegistry::getAllGroups(target_);
    for (const auto& group : GroupRegistry::getAllGroups(source_)) {
        std::shared_ptr<Group> twin;
        for (const auto& candidate : targets) {
            if (candidate->getName() == group->getName()) {
                twin = candidate;
                break;
            }
        }
        if (twin) {
            groupMerges_.push_back(
                FusionUtils::executeAndKeep(FusionGroupCommand::createFusionGroupCommand(
                    twin, group, identificator_, mapping_)));
        } else {
            groupCopies_.push_back(FusionUtils::executeAndKeep(
                CopyGroupCommand::createCopyGroupCommand(target_, group, mapping_)));
        }
    }
}

// Covers all texts of the target, not only the merged ones, and both texts of every dialog, which
// are gathered separately here.
void FusionProjectCommand::doMakeTimestampsUnique() {
    std::vector<std::shared_ptr<Text>> texts = DocumentRegistry::getAllTexts(target_);
    for (const auto& dialog : AIDialogRegistry::registeredItems(target_)) {
        texts.push_back(dialog->getOriginal());
        texts.push_back(dialog->getDialogText());
    }
    for (const auto& text : texts) {
        // A dialog may lack one of its texts, and an empty text is passed over.
        if (!text || text->isEmpty())
            continue;
        // No command comes back when there is nothing to run for the text.
        if (auto unique = TimestampCommand::createMergeUniqueCommand(text, {}))
            Command::execute(std::move(unique));
    }
}

// Inserts the same clones again, so the pairs in the mapping stay valid. Like the other redo
// methods it executes copies, because execute takes ownership and the kept commands must survive
// for the next redo.
void FusionProjectCommand::redoCopyAndMergeMetaInfos() {
    for (const auto& insert : metaInfoInserts_)
        Command::execute(std::make_unique<MetaInfoCommand>(*insert));
}

void FusionProjectCommand::redoCopyAndMergeCodes() {
    if (codeCopy_)
        Command::execute(std::make_unique<CopyCodeCommand>(*codeCopy_));
}

void FusionProjectCommand::redoCopyAndMergeMetaInfoPrompts() {
    for (const auto& merge : promptMerges_)
        Command::execute(std::make_unique<FusionDocumentContentCommand>(*merge));
}

void FusionProjectCommand::redoCopyTexts() {
    for (const auto& copy : textCopies_)
        Command::execute(std::make_unique<CopyTextCommand>(*copy));
}

void FusionProjectCommand::redoFusionTexts() {
    for (const auto& merge : textMerges_)
        Command::execute(std::make_unique<FusionTextCommand>(*merge));
}

// The dialogs must be back in the target before the merges fill them. The merges cover the copied
// dialogs as well as the identical pairs.
void FusionProjectCommand::redoCopyAndMergeDialogs() {
    for (const auto& dialog : insertedDialogs_)
        Command::execute(AIDialogCommand::createInsertAIDialogCommand(dialog, -1));
    for (const auto& merge : dialogMerges_)
        Command::execute(std::make_unique<FusionDialogCommand>(*merge));
}

// Copies made from the kept merges carry their run state and memo records along, so the memos are
// restored instead of matched anew.
void FusionProjectCommand::redoCopyAndMergeGroups() {
    for (const auto& merge : groupMerges_)
        Command::execute(std::make_unique<FusionGroupCommand>(*merge));
    for (const auto& copy : groupCopies_)
        Command::execute(std::make_unique<CopyGroupCommand>(*copy));
}
