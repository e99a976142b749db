/*
 * Builds and runs undoable edits of the one shared shortcut list. A factory stores the action and
 * just the operands that action needs, and nothing in the list changes until doStuff switches on
 * the action. Running a command yields its inverse, which is again a command from the same
 * factories, so undo and redo go through the same switch. The operands an inverse needs are either
 * held by the command or read from the list before it is altered.
 */
#include "commands/MnemonicCommand.h"

#include "data/Mnemonics.h"
#include "data/Project.h"

#include <algorithm>

namespace {

struct Neighbor {
    Mnemonic mnemonic;
    RelativePosition position;
};

// The entry next to the one with the id and where the id's entry stands relative to it: for
// the first entry the next one (BEFORE), for the last the previous one (AFTER), otherwise the
// next one (BEFORE). Nothing when the list has fewer than two entries or lacks the id.
std::optional<Neighbor> findNeighbor(const std::vector<Mnemonic>& list, const Mnemonic& item) {
    if (list.size() < 2)
        return std::nullopt;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Mnemonic& m) { return m.equalsById(item); });
    if (it == list.end())
        return std::nullopt;
    // The size test above ensures that a last entry has a predecessor, so std::prev stays inside
    // the list.
    if (std::next(it) == list.end())
        return Neighbor{*std::prev(it), RelativePosition::AFTER};
    return Neighbor{*std::next(it), RelativePosition::BEFORE};
}

} // namespace

// The shortcut fields start as empty shortcuts; they take ids of their own, which no list holds.
MnemonicCommand::MnemonicCommand(MnemonicCommandAction action)
    : action_(action), mnemonic_(kastr(), kastr()), newMnemonic_(kastr(), kastr()) {}

std::unique_ptr<MnemonicCommand>
MnemonicCommand::createAddMnemonicCommand(const Mnemonic& mnemonic) {
    auto command =
        std::unique_ptr<MnemonicCommand>(new MnemonicCommand(MnemonicCommandAction::ADD_MNEMONIC));
    command->mnemonic_ = mnemonic;
    return command;
}

std::unique_ptr<MnemonicCommand>
MnemonicCommand::createChangeMnemonicCommand(const Mnemonic& oldMnemonic,
                                             const Mnemonic& newMnemonic) {
    auto command = std::unique_ptr<MnemonicCommand>(
        new MnemonicCommand(MnemonicCommandAction::CHANGE_MNEMONIC));
    command->mnemonic_ = oldMnemonic;
    command->newMnemonic_ = newMnemonic;
    return command;
}

std::unique_ptr<Command>
MnemonicCommand::createChangeMnemonicCommand(int id, const kastr& abbreviation, const kastr& text) {
    // The lookup happens when the command is created, not when it runs, so the texts that undo
    // restores are the ones listed at this moment.
    const std::optional<Mnemonic> found = Mnemonics::getInstance().findMnemonic(id);
    if (!found)
        return std::make_unique<EmptyCommand>(Project::getActiveProject());
    Mnemonic changed = *found; // a copy keeps the id
    changed.setAbbreviation(abbreviation);
    changed.setText(text);
    return createChangeMnemonicCommand(*found, changed);
}

std::unique_ptr<MnemonicCommand> MnemonicCommand::createClearMnemonicsCommand() {
    return std::unique_ptr<MnemonicCommand>(
        new MnemonicCommand(MnemonicCommandAction::CLEAR_MNEMONICS));
}

std::unique_ptr<MnemonicCommand>
MnemonicCommand::createInsertMnemonicCommand(const Mnemonic& mnemonic, int index) {
    auto command = std::unique_ptr<MnemonicCommand>(
        new MnemonicCommand(MnemonicCommandAction::INSERT_MNEMONIC));
    command->mnemonic_ = mnemonic;
    command->index_ = index;
    return command;
}

std::unique_ptr<MnemonicCommand>
MnemonicCommand::createMoveMnemonicCommand(int moveId, int targetId, RelativePosition position) {
    auto command =
        std::unique_ptr<MnemonicCommand>(new MnemonicCommand(MnemonicCommandAction::MOVE_MNEMONIC));
    command->moveId_ = moveId;
    command->targetId_ = targetId;
    // This factory is the one place that fills position_, which is why doMove tests it before
    // dereferencing.
    command->position_ = position;
    return command;
}

std::unique_ptr<MnemonicCommand>
MnemonicCommand::createRemoveMnemonicCommand(const Mnemonic& mnemonic) {
    auto command = std::unique_ptr<MnemonicCommand>(
        new MnemonicCommand(MnemonicCommandAction::REMOVE_MNEMONIC));
    command->mnemonic_ = mnemonic;
    return command;
}

std::unique_ptr<Command> MnemonicCommand::createRemoveMnemonicCommand(int id) {
    const std::optional<Mnemonic> found = Mnemonics::getInstance().findMnemonic(id);
    if (!found)
        return std::make_unique<EmptyCommand>(Project::getActiveProject());
    return createRemoveMnemonicCommand(*found);
}

std::unique_ptr<MnemonicCommand>
MnemonicCommand::createSetMnemonicsCommand(const std::vector<Mnemonic>& list) {
    auto command =
        std::unique_ptr<MnemonicCommand>(new MnemonicCommand(MnemonicCommandAction::SET_MNEMONICS));
    command->list_ = list;
    return command;
}

// Inverses are made with the factories and then put on this command's project, which is where
// the stack keeps them.
std::unique_ptr<Command> MnemonicCommand::doStuff() {
    Mnemonics& mnemonics = Mnemonics::getInstance();
    std::unique_ptr<Command> inverse;
    switch (action_) {
    case MnemonicCommandAction::ADD_MNEMONIC:
        if (mnemonics.addNewMnemonic(mnemonic_))
            inverse = createRemoveMnemonicCommand(mnemonic_);
        break;
    case MnemonicCommandAction::CHANGE_MNEMONIC:
        // The entry is found by the id of the new shortcut, so the old and new values must share
        // an id for the inverse to reach the same entry. The inverse passes the pair swapped: a
        // change from A to B is undone by one from B to A.
        if (mnemonics.changeMnemonic(newMnemonic_.getId(), newMnemonic_.getAbbreviation(),
                                     newMnemonic_.getText()))
            inverse = createChangeMnemonicCommand(newMnemonic_, mnemonic_);
        break;
    case MnemonicCommandAction::CLEAR_MNEMONICS: {
        // The copy has to be taken before clear, because it is all the inverse has to restore
        // from. An already empty list still yields a SET_MNEMONICS inverse, not an EmptyCommand.
        const std::vector<Mnemonic> before = mnemonics.getMnemonics();
        mnemonics.clear();
        inverse = createSetMnemonicsCommand(before);
        break;
    }
    case MnemonicCommandAction::INSERT_MNEMONIC:
        if (mnemonics.insertMnemonic(mnemonic_, index_))
            inverse = createRemoveMnemonicCommand(mnemonic_);
        break;
    case MnemonicCommandAction::MOVE_MNEMONIC:
        inverse = doMove();
        break;
    case MnemonicCommandAction::REMOVE_MNEMONIC: {
        // A negative index means that nothing was removed. Otherwise the index goes into the
        // inverse: a shortcut removed at index 2 is inserted again at 2.
        const int index = mnemonics.removeMnemonic(mnemonic_.getId());
        if (index >= 0)
            inverse = createInsertMnemonicCommand(mnemonic_, index);
        break;
    }
    case MnemonicCommandAction::SET_MNEMONICS: {
        const std::vector<Mnemonic> before = mnemonics.getMnemonics();
        mnemonics.setMnemonics(list_);
        inverse = createSetMnemonicsCommand(before);
        break;
    }
    }
    // A null inverse is the common sign of a refused change; the cases above simply leave it
    // unset, and doMove returns null for it.
    if (!inverse)
        return std::make_unique<EmptyCommand>(getProject());
    inverse->setProject(getProject());
    return inverse;
}

std::unique_ptr<Command> MnemonicCommand::doMove() {
    Mnemonics& mnemonics = Mnemonics::getInstance();
    const std::optional<Mnemonic> moved = mnemonics.findMnemonic(moveId_);
    if (!moved || !position_)
        return nullptr;
    // The neighbor must be read before the move, since it records the old place. In A, B, C,
    // moving A behind C first notes "A stands BEFORE B"; the list becomes B, C, A, and the inverse
    // moves A before B, giving A, B, C again. An id is used instead of an index, so the inverse is
    // itself an ordinary move.
    const std::optional<Neighbor> neighbor = findNeighbor(mnemonics.getMnemonics(), *moved);
    if (!neighbor || !mnemonics.move(moveId_, targetId_, *position_))
        return nullptr;
    return createMoveMnemonicCommand(moveId_, neighbor->mnemonic.getId(), neighbor->position);
}
