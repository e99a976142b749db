/*
 * Applies one change to an AI dialog per command and hands back the command that reverses it. The
 * factory functions only record their arguments; `doStuff` picks the branch by `mode_` when the
 * command runs. Insert and delete are each other's inverse, while rename, speaker change and move
 * return a command of their own kind that holds the former state. The chain functions build larger
 * undo steps from these commands: their first step creates the dialog and stores it through a
 * pointer, and the later steps read it from there, so the order of the steps matters.
 */
#include "commands/AIDialogCommand.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/HistoryShift.h"
#include "commands/MetaInfoCommand.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "data/AIDialogRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"

const kastr AIDialogCommand::DEFAULT_SPEAKER = u"Du";

AIDialogCommand::AIDialogCommand(EditMode mode) : mode_(mode) {}

std::unique_ptr<AIDialogCommand>
AIDialogCommand::createNewAIDialogCommand(const std::shared_ptr<Project>& project, int index) {
    auto command = std::unique_ptr<AIDialogCommand>(new AIDialogCommand(EditMode::NEW));
    command->index_ = index;
    command->setProject(project);
    return command;
}

std::unique_ptr<AIDialogCommand>
AIDialogCommand::createInsertAIDialogCommand(const std::shared_ptr<AIDialog>& dialog, int index) {
    auto command = std::unique_ptr<AIDialogCommand>(new AIDialogCommand(EditMode::INSERT));
    command->dialog_ = dialog;
    command->index_ = index;
    // A null dialog is accepted here and gives a null project; `doStuff` then ends in an empty
    // command before it reads the dialog.
    command->setProject(dialog ? dialog->getProject() : nullptr);
    return command;
}

std::unique_ptr<AIDialogCommand>
AIDialogCommand::createDeleteAIDialogCommand(const std::shared_ptr<AIDialog>& dialog) {
    auto command = std::unique_ptr<AIDialogCommand>(new AIDialogCommand(EditMode::DELETE));
    command->dialog_ = dialog;
    command->setProject(dialog ? dialog->getProject() : nullptr);
    return command;
}

std::unique_ptr<AIDialogCommand>
AIDialogCommand::createMoveAIDialogCommand(const std::shared_ptr<AIDialog>& dialog,
                                           const std::shared_ptr<AIDialog>& before) {
    auto command = std::unique_ptr<AIDialogCommand>(new AIDialogCommand(EditMode::MOVE));
    command->dialog_ = dialog;
    command->otherDialog_ = before;
    command->setProject(dialog ? dialog->getProject() : nullptr);
    return command;
}

std::unique_ptr<AIDialogCommand>
AIDialogCommand::createRenameAIDialogCommand(const std::shared_ptr<AIDialog>& dialog,
                                             const kastr& name) {
    auto command = std::unique_ptr<AIDialogCommand>(new AIDialogCommand(EditMode::RENAME));
    command->dialog_ = dialog;
    command->name_ = name;
    command->setProject(dialog ? dialog->getProject() : nullptr);
    return command;
}

std::unique_ptr<AIDialogCommand>
AIDialogCommand::createChangeSpeakerNameAIDialogCommand(const std::shared_ptr<AIDialog>& dialog,
                                                        const kastr& speakerName) {
    auto command = std::unique_ptr<AIDialogCommand>(new AIDialogCommand(EditMode::CHANGE));
    command->dialog_ = dialog;
    command->name_ = speakerName;
    command->setProject(dialog ? dialog->getProject() : nullptr);
    return command;
}

std::unique_ptr<Command> AIDialogCommand::doStuff() {
    const auto project = getProject();
    // Only NEW makes its own dialog, so it alone may start without one.
    if (mode_ != EditMode::NEW && !dialog_)
        return std::make_unique<EmptyCommand>(project);
    switch (mode_) {
    case EditMode::NEW: {
        if (sourceText_)
            dialog_ =
                AIDialogRegistry::create(name_, *sourceText_, sourceRange_, project, -1, true);
        else
            dialog_ = AIDialogRegistry::create(name_, project, -1, true);
        // Set directly, with no inverse of its own: undoing the creation takes the whole dialog
        // away, name included.
        dialog_->setSpeakerName(DEFAULT_SPEAKER);
        // Changes nothing now (the dialog is listed); its inverse deletes the dialog.
        Command::execute(createInsertAIDialogCommand(dialog_, -1));
        // From now on this command holds a finished dialog. Running it again must list that same
        // object, not create a second one, because commands recorded later may point to it.
        mode_ = EditMode::RESTORE;
        return std::make_unique<EmptyCommand>(project);
    }
    case EditMode::RESTORE:
        // The nested insert records the deletion as its inverse, so this branch has nothing of its
        // own to reverse and returns an empty command.
        Command::execute(createInsertAIDialogCommand(dialog_, -1));
        return std::make_unique<EmptyCommand>(project);
    case EditMode::INSERT:
        AIDialogRegistry::insert(dialog_, index_, true);
        // The inverse needs no index: DELETE looks the position up when it runs.
        return createDeleteAIDialogCommand(dialog_);
    case EditMode::DELETE: {
        // Each memo goes through a nested command with its own inverse. The insert returned below
        // brings back the dialog alone.
        for (const auto& memo : dialog_->getMemos(Memoable::memosAndImpulses()))
            Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
        // The list and the position have to be read before the removal, which would lose them. A
        // position of 2 makes the inverse insert at 2; a negative one (dialog not listed) falls
        // back to the list's size, which appends.
        const auto dialogs = AIDialogRegistry::registeredItems(project);
        const int position = AIDialogRegistry::getIndex(dialog_.get());
        // Sends the before-remove notice, on which group memberships are removed nested.
        AIDialogRegistry::remove(dialog_);
        return createInsertAIDialogCommand(dialog_, position < 0 ? static_cast<int>(dialogs.size())
                                                                 : position);
    }
    case EditMode::RENAME: {
        // Read before the new name is set, or the inverse would carry the new name and undo
        // nothing.
        const kastr old = dialog_->getName();
        dialog_->setName(name_);
        return createRenameAIDialogCommand(dialog_, old);
    }
    case EditMode::CHANGE: {
        // The same swap as for RENAME; it relies on `getUserName` returning what `setSpeakerName`
        // stored.
        const kastr old = dialog_->getUserName();
        dialog_->setSpeakerName(name_);
        return createChangeSpeakerNameAIDialogCommand(dialog_, old);
    }
    case EditMode::MOVE: {
        // The inverse needs the dialog that follows this one before the move. With A, B, C, moving
        // A before C records B, and the undo puts A before B again. Moving C before A records
        // none, and the undo moves C to the end. Writing the bound as `i + 1 < size` also keeps an
        // empty list from wrapping around.
        const auto dialogs = AIDialogRegistry::registeredItems(project);
        std::shared_ptr<AIDialog> successor;
        for (std::size_t i = 0; i + 1 < dialogs.size(); ++i)
            if (dialogs[i] == dialog_)
                successor = dialogs[i + 1];
        AIDialogRegistry::moveBefore(dialog_, otherDialog_);
        return createMoveAIDialogCommand(dialog_, successor);
    }
    default:
        return std::make_unique<EmptyCommand>(project);
    }
}

void AIDialogCommand::chainNewAIDialog(CommandChain& chain, const kastr& name,
                                       const std::shared_ptr<Project>& project,
                                       const std::shared_ptr<Text>& text, const Range& range,
                                       int index, std::shared_ptr<AIDialog>& out) {
    // The steps capture this address by value. Capturing `out` itself with `[=]` would copy the
    // shared pointer, and the dialog made in the first step would reach neither the later steps
    // nor the caller.
    std::shared_ptr<AIDialog>* target = &out;
    chain.add([=]() -> std::unique_ptr<Command> {
        auto dialog = text ? AIDialogRegistry::create(name, *text, range, project, -1, true)
                           : AIDialogRegistry::create(name, project, -1, true);
        dialog->setSpeakerName(DEFAULT_SPEAKER);
        *target = dialog;
        // As in the NEW branch, creating the dialog has listed it already; the insert supplies the
        // inverse that deletes it.
        return createInsertAIDialogCommand(dialog, index);
    });
    chain.add([=]() -> std::unique_ptr<Command> {
        const auto dialog = *target;
        // The step yields no command when there is no original or no text, or when both already
        // have the same media file.
        if (!dialog || !dialog->getOriginal() || !text ||
            text->getMediaFile() == dialog->getOriginal()->getMediaFile())
            return nullptr;
        return DocumentCommand::createSetMediaCommand(dialog->getOriginal(), text->getMediaFile());
    });
    // The anchor links the whole original to the passage; the holder keeps what the anchor
    // chain writes alive until the last step has run.
    auto anchor = std::make_shared<std::shared_ptr<AnchorMetaInfo>>();
    // Documents and ranges are passed as functions because the dialog does not exist while the
    // chain is being put together; they must be evaluated after the first step has filled
    // `*target`.
    MetaInfoCommand::chainNewAnchor(
        chain,
        [target]() -> std::shared_ptr<Document> {
            return *target ? std::shared_ptr<Document>((*target)->getOriginal()) : nullptr;
        },
        [target]() {
            const auto dialog = *target;
            // An original of 120 characters gives the range from 0 to 120; without a dialog or an
            // original the null range is given.
            return dialog && dialog->getOriginal()
                       ? Range(0, dialog->getOriginal()->getContentLength())
                       : Range::NULL_RANGE;
        },
        [text]() -> std::shared_ptr<Document> { return text; }, [range]() { return range; },
        *anchor);
    chain.add([anchor]() -> std::unique_ptr<Command> { return nullptr; });
}

Command* AIDialogCommand::executeNewAIDialog(const kastr& name,
                                             const std::shared_ptr<Project>& project,
                                             const std::shared_ptr<Text>& text, const Range& range,
                                             int index) {
    // The chain's steps write to this local through its address, so it is declared before the
    // chain and the chain runs before the function returns.
    std::shared_ptr<AIDialog> dialog;
    CommandChain chain(project, -1);
    chainNewAIDialog(chain, name, project, text, range, index, dialog);
    return chain.execute();
}

void AIDialogCommand::chainNewAIDialog(CommandChain& chain, const kastr& name,
                                       const std::shared_ptr<Project>& project, int index,
                                       std::shared_ptr<AIDialog>& out) {
    std::shared_ptr<AIDialog>* target = &out;
    chain.add([=]() -> std::unique_ptr<Command> {
        // Without a text there is no media file to take over and no passage to anchor, so this one
        // step is enough.
        auto dialog = AIDialogRegistry::create(name, project, -1, true);
        *target = dialog;
        dialog->setSpeakerName(DEFAULT_SPEAKER);
        return createInsertAIDialogCommand(dialog, index);
    });
}

Command* AIDialogCommand::executeNewAIDialog(const kastr& name,
                                             const std::shared_ptr<Project>& project, int index) {
    std::shared_ptr<AIDialog> dialog;
    CommandChain chain(project, -1);
    chainNewAIDialog(chain, name, project, index, dialog);
    return chain.execute();
}

void AIDialogCommand::chainRenameSpeaker(CommandChain& chain,
                                         const std::shared_ptr<AIDialog>& dialog,
                                         const kastr& speakerName) {
    if (!dialog || dialog->getUserName() == speakerName)
        return;
    // The user's person in the conversation carries the speaker's name as well.
    if (const auto& conversation = dialog->getDialogText()) {
        // The person is searched under the old speaker name while the chain is being filled; the
        // dialog's own name changes only when the last step runs. Only the first match is renamed.
        for (const auto& person : PersonRegistry::getPersons(conversation.get())) {
            if (person && person->getName() == dialog->getUserName()) {
                PersonCommand::chainRenamePerson(chain, person, speakerName);
                break;
            }
        }
    }
    // Added even when there is no conversation or no matching person. The lambda keeps copies, as
    // it runs after this function has returned.
    chain.add([dialog, speakerName]() -> std::unique_ptr<Command> {
        return createChangeSpeakerNameAIDialogCommand(dialog, speakerName);
    });
}

void AIDialogCommand::executeRenameSpeaker(const std::shared_ptr<AIDialog>& dialog,
                                           const kastr& speakerName) {
    // An unchanged name would still leave an empty step that marks the project changed.
    if (!dialog || dialog->getUserName() == speakerName)
        return;
    CommandChain chain(dialog->getProject(), UNDO_CONTEXT_PERSON_RENAME);
    chainRenameSpeaker(chain, dialog, speakerName);
    chain.execute();
}

bool AIDialogCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    // Without a source text the stored pointer is null and never equals the changed document's
    // address, so there is nothing to move and the command stays valid.
    if (sourceText_.get() != &shift.getDocument() || sourceRange_ == Range::NULL_RANGE)
        return true;
    // The range is adjusted in place, and the result of the mapping becomes this method's answer.
    return shift.mapExtent(sourceRange_);
}
