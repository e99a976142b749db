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
    static CodeCommand* createNewCodeCommand(const kastr& name, const std::shared_ptr<Code>& parent,
                                             int index);
    static CodeCommand* createNewCodeCommand(const kastr& name,
                                             const std::shared_ptr<Code>& parent);
    static CodeCommand* createRenameCodeCommand(const std::shared_ptr<Code>& code,
                                                const kastr& name);
    /// A colour that is not set changes nothing.
    static CodeCommand* createChangeCodeColorCommand(const std::shared_ptr<Code>& code,
                                                     const CoreColour& colour,
                                                     bool applyToChildren);
    /// To the parent at the index, counted without the code itself (-1 appends).
    static CodeCommand* createMoveCodeCommand(const std::shared_ptr<Code>& code,
                                              const std::shared_ptr<Code>& parent, int index);
    /// Puts a code that a deletion took out back into the registry and into the parent.
    static CodeCommand* createRestoreCodeCommand(const std::shared_ptr<Code>& code,
                                                 const std::shared_ptr<Code>& parent, int index);
    static CodeCommand* createDeleteCodeCommand(const std::shared_ptr<Code>& code);
    /// A new code of the name at the first code's place, holding the children (same-named ones
    /// merged recursively), codings and memos of both; both codes are deleted.
    static CodeCommand* createMergeCodesCommand(const kastr& name,
                                                const std::shared_ptr<Code>& first,
                                                const std::shared_ptr<Code>& second);

    Command* doStuff() override;

    EditMode getMode() const { return mode_; }
    /// `NEW`: the created code (after the first run); `MERGE`: the second code.
    std::shared_ptr<Code> getOtherCode() const { return otherCode_; }
    /// `MERGE`: the merged code (after the first run).
    std::shared_ptr<Code> getMergedCode() const { return mergedCode_; }

private:
    explicit CodeCommand(EditMode mode);

    Command* doCreateCode();
    Command* doRenameCode();
    Command* doChangeColor();
    Command* doMoveCode();
    Command* doRestoreCode();
    Command* doRemoveCode();
    Command* doMergeCodes();

    EditMode mode_;
    std::shared_ptr<Code> code_;
    std::shared_ptr<Code> otherCode_;
    std::shared_ptr<Code> mergedCode_;
    int index_ = 0;
    kastr name_;
    CoreColour colour_;
    bool applyToChildren_ = true;
};
