#pragma once

#include "commands/Command.h"
#include "data/Mnemonic.h"
#include "data/RelativePosition.h"

#include <optional>
#include <vector>

enum class MnemonicCommandAction {
    ADD_MNEMONIC = 0,
    CHANGE_MNEMONIC = 1,
    CLEAR_MNEMONICS = 2,
    INSERT_MNEMONIC = 3,
    MOVE_MNEMONIC = 4,
    REMOVE_MNEMONIC = 5,
    SET_MNEMONICS = 6,
};

/// Changes the process-wide list of text shortcuts (`Mnemonics`) so that the change can be
/// undone like any edit. Shortcuts are identified by id; a removed shortcut comes back with its
/// id, texts and index. The command runs on the project that is active when it is created.
/// A refused change (unknown id, id already listed, bad index, impossible move) leaves the list
/// as it is and has an `EmptyCommand` as its inverse.
class MnemonicCommand : public Command {
public:
    static std::unique_ptr<MnemonicCommand> createAddMnemonicCommand(const Mnemonic& mnemonic);
    static std::unique_ptr<MnemonicCommand>
    createChangeMnemonicCommand(const Mnemonic& oldMnemonic, const Mnemonic& newMnemonic);
    /// The change of the shortcut with the id to the given texts, or an `EmptyCommand` when no
    /// shortcut has the id.
    static std::unique_ptr<Command> createChangeMnemonicCommand(int id, const kastr& abbreviation,
                                                                const kastr& text);
    static std::unique_ptr<MnemonicCommand> createClearMnemonicsCommand();
    static std::unique_ptr<MnemonicCommand> createInsertMnemonicCommand(const Mnemonic& mnemonic,
                                                                        int index);
    static std::unique_ptr<MnemonicCommand> createMoveMnemonicCommand(int moveId, int targetId,
                                                                      RelativePosition position);
    static std::unique_ptr<MnemonicCommand> createRemoveMnemonicCommand(const Mnemonic& mnemonic);
    /// The removal of the shortcut with the id, or an `EmptyCommand` when no shortcut has it.
    static std::unique_ptr<Command> createRemoveMnemonicCommand(int id);
    static std::unique_ptr<MnemonicCommand>
    createSetMnemonicsCommand(const std::vector<Mnemonic>& list);

    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

    MnemonicCommandAction getAction() const { return action_; }

private:
    explicit MnemonicCommand(MnemonicCommandAction action);
    std::unique_ptr<Command> doMove();

    MnemonicCommandAction action_;
    Mnemonic mnemonic_;
    Mnemonic newMnemonic_;
    int index_ = -1;
    int moveId_ = -1;
    int targetId_ = -1;
    std::optional<RelativePosition> position_;
    std::vector<Mnemonic> list_;
};
