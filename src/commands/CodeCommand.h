#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "utils/CoreColour.h"
#include "utils/kastr.h"

#include <memory>

class Code;

/// The undoable change of the code system: create, rename, recolour (optionally the whole
/// subtree), move, delete with everything that hangs on the code (sub-codes, codings, memos,
/// group memberships), restore a deleted code, and merge two codes into a new one.
///
/// Names are not checked (callers use `CodeRegistry::testTitle`). Redo runs the same object
/// again: a created or merged code comes back as the very same object. Callers never delete,
/// move or merge the root code. GUI thread.
class CodeCommand : public Command {
public:
    /// A new code under the parent at the index (0: first child, -1: last).
    static std::unique_ptr<CodeCommand>
    createNewCodeCommand(const kastr& name, const std::shared_ptr<Code>& parent, int index);
    static std::unique_ptr<CodeCommand> createNewCodeCommand(const kastr& name,
                                                             const std::shared_ptr<Code>& parent);
    static std::unique_ptr<CodeCommand> createRenameCodeCommand(const std::shared_ptr<Code>& code,
                                                                const kastr& name);
    /// A colour that is not set changes nothing.
    static std::unique_ptr<CodeCommand>
    createChangeCodeColorCommand(const std::shared_ptr<Code>& code, const CoreColour& colour,
                                 bool applyToChildren);
    /// To the parent at the index, counted without the code itself (-1 appends).
    static std::unique_ptr<CodeCommand> createMoveCodeCommand(const std::shared_ptr<Code>& code,
                                                              const std::shared_ptr<Code>& parent,
                                                              int index);
    /// Puts a code that a deletion took out back into the registry and into the parent.
    static std::unique_ptr<CodeCommand>
    createRestoreCodeCommand(const std::shared_ptr<Code>& code, const std::shared_ptr<Code>& parent,
                             int index);
    static std::unique_ptr<CodeCommand> createDeleteCodeCommand(const std::shared_ptr<Code>& code);
    /// A new code of the name at the first code's place, holding the children (same-named ones
    /// merged recursively), codings and memos of both; both codes are deleted.
    static std::unique_ptr<CodeCommand>
    createMergeCodesCommand(const kastr& name, const std::shared_ptr<Code>& first,
                            const std::shared_ptr<Code>& second);

    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

    EditMode getMode() const { return mode_; }
    /// `NEW`: the created code (after the first run); `MERGE`: the second code.
    std::shared_ptr<Code> getOtherCode() const { return otherCode_; }
    /// `MERGE`: the merged code (after the first run).
    std::shared_ptr<Code> getMergedCode() const { return mergedCode_; }

private:
    explicit CodeCommand(EditMode mode);

    std::unique_ptr<Command> doCreateCode();
    std::unique_ptr<Command> doRenameCode();
    std::unique_ptr<Command> doChangeColor();
    std::unique_ptr<Command> doMoveCode();
    std::unique_ptr<Command> doRestoreCode();
    std::unique_ptr<Command> doRemoveCode();
    std::unique_ptr<Command> doMergeCodes();

    EditMode mode_;
    std::shared_ptr<Code> code_;
    std::shared_ptr<Code> otherCode_;
    std::shared_ptr<Code> mergedCode_;
    int index_ = 0;
    kastr name_;
    CoreColour colour_;
    bool applyToChildren_ = true;
};
