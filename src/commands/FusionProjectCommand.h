#pragma once

#include "commands/Command.h"
#include "utils/kastr.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AIDialog;
class CopyCodeCommand;
class CopyGroupCommand;
class CopyTextCommand;
class Document;
class FusionAllMemoCommand;
class FusionDialogCommand;
class FusionDocumentContentCommand;
class FusionGroupCommand;
class FusionTextCommand;
class MetaInfoCommand;
class ProjectMapping;
class Text;

/// Merges a second project (the source, loaded as a `FUSION_SOURCE` project) into the open
/// project (the target) as one undoable command: meta information, the code tree, the prompt
/// texts of AI meta information, the project memos, texts, AI dialogs and groups. Equal meta
/// information, codes and groups of the same name, and texts and dialogs equal in name and
/// content are merged into the existing object; copied texts and dialogs whose names are taken
/// get " [identificator]" appended.
///
/// The first execution works only through nested commands and keeps copies of them; the
/// inverse is an `EmptyCommand`, undo runs the inverses the stack recorded for the nested
/// commands, and a later execution replays the kept copies, restoring the objects of the first
/// run. The caller owns the command until it executes it; one that is discarded unexecuted
/// changes nothing. The source project must stay registered until the first execution is over;
/// redo no longer needs it. GUI thread.
class FusionProjectCommand : public Command {
public:
    using TextDifference = std::pair<std::shared_ptr<Text>, wxString>;
    using DialogDifference = std::pair<std::shared_ptr<AIDialog>, wxString>;

    /// Constructs the command and classifies the source texts and AI dialogs against the
    /// target's (the searches below).
    static std::unique_ptr<FusionProjectCommand>
    createFusionProjectCommand(const std::shared_ptr<Project>& target,
                               const std::shared_ptr<Project>& source, const kastr& identificator);

    FusionProjectCommand(const FusionProjectCommand&) = delete;
    FusionProjectCommand& operator=(const FusionProjectCommand&) = delete;
    ~FusionProjectCommand() override;

    /// -1 when the contents of a and b are equal; otherwise the number (from 1) of b's
    /// non-empty paragraph in which they part, counted up to the first difference (0 when b has
    /// no such paragraph). Null texts count as empty.
    static int findTextMissmatch(const std::shared_ptr<Document>& a,
                                 const std::shared_ptr<Document>& b);

    /// Classifies each source text as to merge, to copy, or to copy under a new title, and
    /// returns the texts whose title the target holds with other content, each with a note.
    std::vector<TextDifference> findTextDifferences(const std::shared_ptr<Project>& target,
                                                    const std::shared_ptr<Project>& source);
    /// The same for AI dialogs: identical ones are paired, others copied, those whose name the
    /// target holds renamed and listed (also with an empty note).
    std::vector<DialogDifference> findDialogDifferences(const std::shared_ptr<Project>& target,
                                                        const std::shared_ptr<Project>& source);

    std::vector<TextDifference> getTextDifferences() const { return textDifferences_; }
    std::vector<DialogDifference> getDialogDifferences() const { return dialogDifferences_; }

    const std::vector<std::shared_ptr<Text>>& getTextsToCopy() const { return textsToCopy_; }
    const std::vector<std::shared_ptr<Text>>& getTextsToMerge() const { return textsToMerge_; }
    const std::vector<std::shared_ptr<Text>>& getTextsToRename() const { return textsToRename_; }
    const std::vector<std::shared_ptr<AIDialog>>& getDialogsToCopy() const {
        return dialogsToCopy_;
    }
    const std::vector<std::pair<std::shared_ptr<AIDialog>, std::shared_ptr<AIDialog>>>&
    getDialogPairs() const {
        return dialogPairs_;
    }
    const std::vector<std::shared_ptr<AIDialog>>& getDialogsToRename() const {
        return dialogsToRename_;
    }
    const std::shared_ptr<ProjectMapping>& getMapping() const { return mapping_; }

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    /// Called with the name of each step of the first run once it is done ("metainfo",
    /// "codes", "prompts", "memos", "texts", "dialogs", "merged texts", "groups"); a hook that
    /// throws makes the merge fail there. Tests only; empty clears it.
    static void setStepHookForTests(std::function<void(const char*)> hook);

private:
    void stepDone(const char* step) const;

    FusionProjectCommand(const std::shared_ptr<Project>& target,
                         const std::shared_ptr<Project>& source, const kastr& identificator);

    void doCopyAndMergeMetaInfos();
    void doCopyAndMergeCodesAndCreateMapping();
    void doCopyAndMergeMetaInfoPrompts();
    void doCopyTexts();
    void doCopyAndMergeDialogs();
    void doFusionTexts();
    void doCopyAndMergeGroups();
    void doMakeTimestampsUnique();
    void redoCopyAndMergeMetaInfos();
    void redoCopyAndMergeCodes();
    void redoCopyAndMergeMetaInfoPrompts();
    void redoCopyTexts();
    void redoFusionTexts();
    void redoCopyAndMergeDialogs();
    void redoCopyAndMergeGroups();

    kastr withIdentificator(const kastr& name) const;

    int runState_ = 0;
    std::shared_ptr<Project> target_;
    std::shared_ptr<Project> source_;
    kastr identificator_;
    std::shared_ptr<CopyCodeCommand> codeCopy_;
    std::shared_ptr<FusionAllMemoCommand> allMemoMerge_;
    std::vector<std::shared_ptr<AIDialog>> insertedDialogs_;
    std::vector<std::shared_ptr<FusionDialogCommand>> dialogMerges_;
    std::vector<std::shared_ptr<MetaInfoCommand>> metaInfoInserts_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> promptMerges_;
    std::vector<std::shared_ptr<CopyTextCommand>> textCopies_;
    std::vector<std::shared_ptr<FusionTextCommand>> textMerges_;
    std::vector<std::shared_ptr<FusionGroupCommand>> groupMerges_;
    std::vector<std::shared_ptr<CopyGroupCommand>> groupCopies_;
    std::vector<std::shared_ptr<Text>> textsToCopy_;
    std::vector<std::shared_ptr<Text>> textsToMerge_;
    std::vector<std::shared_ptr<Text>> textsToRename_;
    std::vector<std::shared_ptr<AIDialog>> dialogsToCopy_;
    std::vector<std::pair<std::shared_ptr<AIDialog>, std::shared_ptr<AIDialog>>> dialogPairs_;
    std::vector<std::shared_ptr<AIDialog>> dialogsToRename_;
    std::vector<TextDifference> textDifferences_;
    std::vector<DialogDifference> dialogDifferences_;
    std::shared_ptr<ProjectMapping> mapping_;
};
