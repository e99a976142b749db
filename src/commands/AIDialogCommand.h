#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>

class AIDialog;
class CommandChain;
class Text;

/// The undoable change of an AI dialog as a whole: create, insert at a position, delete (with
/// its memos and group memberships), move, rename, change the user's speaker name. A created
/// dialog comes back as the same object on redo. Names are not checked (callers use
/// `AIDialogRegistry::testTitle`). GUI thread.
class AIDialogCommand : public Command {
public:
    /// The speaker name under which the user speaks in a new dialog.
    static const kastr DEFAULT_SPEAKER;

    /// A new dialog appended to the project's dialogs (the index is kept but not used).
    static std::unique_ptr<AIDialogCommand>
    createNewAIDialogCommand(const std::shared_ptr<Project>& project, int index);
    /// Puts the dialog back at the index (-1 or beyond the end: appended); a listed dialog is
    /// left alone.
    static std::unique_ptr<AIDialogCommand>
    createInsertAIDialogCommand(const std::shared_ptr<AIDialog>& dialog, int index);
    static std::unique_ptr<AIDialogCommand>
    createDeleteAIDialogCommand(const std::shared_ptr<AIDialog>& dialog);
    /// Before the other dialog; an empty one moves it to the end.
    static std::unique_ptr<AIDialogCommand>
    createMoveAIDialogCommand(const std::shared_ptr<AIDialog>& dialog,
                              const std::shared_ptr<AIDialog>& before);
    static std::unique_ptr<AIDialogCommand>
    createRenameAIDialogCommand(const std::shared_ptr<AIDialog>& dialog, const kastr& name);
    static std::unique_ptr<AIDialogCommand>
    createChangeSpeakerNameAIDialogCommand(const std::shared_ptr<AIDialog>& dialog,
                                           const kastr& speakerName);

    /// Adds the steps that create a dialog about the range of the text: the dialog (appended,
    /// speaking as `DEFAULT_SPEAKER`), the text's media file on its original, and the anchor
    /// from the whole original to the range. `out` receives the dialog when the chain runs and
    /// must outlive the chain's execution.
    static void chainNewAIDialog(CommandChain& chain, const kastr& name,
                                 const std::shared_ptr<Project>& project,
                                 const std::shared_ptr<Text>& text, const Range& range, int index,
                                 std::shared_ptr<AIDialog>& out);
    /// One undo step; returns the chain's head.
    static Command* executeNewAIDialog(const kastr& name, const std::shared_ptr<Project>& project,
                                       const std::shared_ptr<Text>& text, const Range& range,
                                       int index);
    /// A dialog with only a name.
    static void chainNewAIDialog(CommandChain& chain, const kastr& name,
                                 const std::shared_ptr<Project>& project, int index,
                                 std::shared_ptr<AIDialog>& out);
    static Command* executeNewAIDialog(const kastr& name, const std::shared_ptr<Project>& project,
                                       int index);

    /// Renames the user's speaker: the person of that name in the conversation (merged into a
    /// person of the new name if there is one) and the dialog's speaker name; nothing when the
    /// name is unchanged.
    static void chainRenameSpeaker(CommandChain& chain, const std::shared_ptr<AIDialog>& dialog,
                                   const kastr& speakerName);
    /// `chainRenameSpeaker` as one undo step (context person rename).
    static void executeRenameSpeaker(const std::shared_ptr<AIDialog>& dialog,
                                     const kastr& speakerName);

    std::unique_ptr<Command> doStuff() override;
    /// Moves the source passage's range with a change of the source text.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    EditMode getMode() const { return mode_; }
    std::shared_ptr<AIDialog> getDialog() const { return dialog_; }

private:
    explicit AIDialogCommand(EditMode mode);

    int index_ = -1;
    EditMode mode_;
    std::shared_ptr<AIDialog> dialog_;
    std::shared_ptr<AIDialog> otherDialog_;
    kastr name_;
    std::shared_ptr<Text> sourceText_;
    Range sourceRange_ = Range::NULL_RANGE;
};
