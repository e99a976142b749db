/*
 * Carries out changes to a document's person list and hands back the inverse of each. The
 * factories fill in a mode and its operands, and doStuff dispatches on that mode; creating and
 * restoring are undone by a delete, a delete by a restore at the old index, and name changes and
 * moves by another command of their own kind. Renaming with a merge runs a whole command chain
 * instead, as do the static execute helpers. State needed for an inverse is read before the list
 * or person is altered.
 */
#include "commands/PersonCommand.h"

#include "commands/CommandChain.h"
#include "commands/UndoContexts.h"
#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"

#include <vector>

// The document is taken from the person at construction, not at run time. The factories for new
// and restored persons overwrite both document and project afterwards with the ones they are
// given.
PersonCommand::PersonCommand(EditMode mode, const std::shared_ptr<Person>& person)
    : mode_(mode), person_(person) {
    if (person) {
        setProject(person->getProject());
        document_ = person->getLockedParent();
    }
}

std::unique_ptr<PersonCommand>
PersonCommand::createNewPersonCommand(const kastr& name,
                                      const std::shared_ptr<Document>& document) {
    // No person exists yet; doNew creates it on the first run and stores it in the command.
    auto command = std::unique_ptr<PersonCommand>(new PersonCommand(EditMode::NEW, nullptr));
    command->name_ = name;
    command->document_ = document;
    command->setProject(document ? document->getProject() : nullptr);
    return command;
}

std::unique_ptr<PersonCommand>
PersonCommand::createInsertPersonCommand(const std::shared_ptr<Person>& person,
                                         const std::shared_ptr<Document>& document, int index) {
    auto command = std::unique_ptr<PersonCommand>(new PersonCommand(EditMode::RESTORE, person));
    command->document_ = document;
    command->index_ = index;
    command->setProject(document ? document->getProject() : nullptr);
    return command;
}

std::unique_ptr<PersonCommand>
PersonCommand::createDeletePersonCommand(const std::shared_ptr<Person>& person) {
    // Relies on the constructor for the document: if the person's parent is already gone, the run
    // does nothing and returns an empty inverse.
    return std::unique_ptr<PersonCommand>(new PersonCommand(EditMode::DELETE, person));
}

std::unique_ptr<PersonCommand>
PersonCommand::createRenamePersonCommand(const std::shared_ptr<Person>& person, const kastr& name) {
    auto command = std::unique_ptr<PersonCommand>(new PersonCommand(EditMode::RENAME, person));
    command->name_ = name;
    return command;
}

std::unique_ptr<PersonCommand>
PersonCommand::createChangePersonNameCommand(const std::shared_ptr<Person>& person,
                                             const kastr& name) {
    // Sets the name without looking for a namesake, unlike the rename mode, which searches the
    // document and may merge.
    auto command = std::unique_ptr<PersonCommand>(new PersonCommand(EditMode::CHANGE, person));
    command->name_ = name;
    return command;
}

std::unique_ptr<PersonCommand>
PersonCommand::createMoveCommand(const std::shared_ptr<Person>& person,
                                 const std::shared_ptr<Person>& relative,
                                 RelativePosition position) {
    auto command = std::unique_ptr<PersonCommand>(new PersonCommand(EditMode::MOVE, person));
    command->relativePerson_ = relative;
    command->relativePosition_ = position;
    return command;
}

std::unique_ptr<Command> PersonCommand::empty() const {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> PersonCommand::doStuff() {
    // The mode is not fixed for the command's lifetime: doNew switches it, so a second run of the
    // same object can take a different branch.
    switch (mode_) {
    case EditMode::NEW:
        return doNew();
    case EditMode::CHANGE:
        return doChange();
    case EditMode::DELETE:
        return doDelete();
    case EditMode::RENAME:
        // The chain runs nested: its commands are undone with this one.
        if (person_)
            executeRenamePerson(person_, name_);
        return empty();
    case EditMode::MOVE:
        return doMove();
    case EditMode::RESTORE:
        return doRestore();
    default:
        return empty();
    }
}

std::unique_ptr<Command> PersonCommand::doNew() {
    if (!document_)
        return empty();
    // The object is kept in the command because the delete command returned below refers to it; a
    // second object made on a redo would not be the one other commands hold.
    person_ = std::make_shared<Person>(name_, document_, getProject());
    PersonRegistry::insert(person_, document_, -1, true);
    // A redo puts back this very person at the end of the list.
    mode_ = EditMode::RESTORE;
    index_ = -1;
    return createDeletePersonCommand(person_);
}

std::unique_ptr<Command> PersonCommand::doChange() {
    if (!person_)
        return empty();
    // A copy, taken before the name is overwritten. Renaming "A" to "B" returns a command that
    // sets "A", and running that one returns a command that sets "B" again.
    const kastr old = person_->getName();
    person_->setName(name_);
    // Sent after the name is set, so listeners that read the person see the new name.
    PersonNotifier::doNotifyOnModify(person_, document_);
    return createChangePersonNameCommand(person_, old);
}

std::unique_ptr<Command> PersonCommand::doDelete() {
    if (!document_ || !person_)
        return empty();
    // Has to be read before the removal, while the person still has a place. In the list A, B, C,
    // deleting B records 1, and the undo inserts B before the person then at 1, which is C.
    // Deleting C records 2, which lies past the end of the shortened list, so C is appended.
    const int index = PersonRegistry::getPersonPosition(person_.get());
    PersonRegistry::remove(person_);
    return createInsertPersonCommand(person_, document_, index);
}

std::unique_ptr<Command> PersonCommand::doMove() {
    if (!document_ || !person_)
        return empty();
    // A copy of the order before the move; the inverse is worked out from it and not from the
    // changed list.
    const std::vector<std::shared_ptr<Person>> persons =
        PersonRegistry::getPersons(document_.get());
    int at = -1;
    for (size_t i = 0; i < persons.size(); ++i)
        if (persons[i] == person_)
            at = static_cast<int>(i);
    std::unique_ptr<Command> inverse;
    // The inverse names a neighbour instead of an index. With A, B, C, moving A is undone by "A
    // before B", while the last person C has no successor and gets "C after B". This first branch
    // covers a lone or unlisted person, which has no usable neighbour, and so guarantees that at -
    // 1 is a valid index in the last branch.
    if (persons.size() < 2 || at < 0)
        inverse = createMoveCommand(person_, person_, RelativePosition::BEFORE);
    else if (at + 1 < static_cast<int>(persons.size()))
        inverse = createMoveCommand(person_, persons[at + 1], RelativePosition::BEFORE);
    else
        inverse = createMoveCommand(person_, persons[at - 1], RelativePosition::AFTER);
    // Without a relative person, or with another position, nothing moves (the registry refuses
    // a missing partner); the inverse then moves the person to where it already stands.
    if (relativePerson_ && (relativePosition_ == RelativePosition::BEFORE ||
                            relativePosition_ == RelativePosition::AFTER))
        PersonRegistry::movePerson(person_, relativePerson_, relativePosition_);
    return inverse;
}

std::unique_ptr<Command> PersonCommand::doRestore() {
    if (!document_ || !person_)
        return empty();
    // A person still listed stays where it is; its undo must not take it out.
    if (PersonRegistry::hasPerson(document_.get(), person_.get()))
        return empty();
    // The index is -1 after a creation, which appends, and the recorded former position after a
    // deletion.
    PersonRegistry::insert(person_, document_, index_, true);
    return createDeletePersonCommand(person_);
}

void PersonCommand::executeDeletePerson(const std::shared_ptr<Person>& person,
                                        const std::shared_ptr<Document>& document) {
    if (!person)
        return;
    // Everything the chain helper adds runs under one undo context, so the list entry, ranges and
    // markers come back together.
    CommandChain chain(person->getProject(), UNDO_CONTEXT_PERSON_DELETE);
    chainDeletePerson(chain, person, document);
    chain.execute();
}

void PersonCommand::executeRenamePerson(const std::shared_ptr<Person>& person, const kastr& name) {
    if (!person)
        return;
    // Checked when the rename runs, since the chain needs the document for its project and for the
    // search for a namesake. If it is gone, nothing is executed.
    const std::shared_ptr<Document> document = person->getLockedParent();
    if (!document)
        return;
    CommandChain chain(document->getProject(), UNDO_CONTEXT_PERSON_RENAME);
    chainRenamePerson(chain, person, name);
    chain.execute();
}

std::shared_ptr<Person> PersonCommand::executeMergePersons(const std::shared_ptr<Person>& first,
                                                           const std::shared_ptr<Person>& second) {
    if (!first || !second || first == second)
        return nullptr;
    const std::shared_ptr<Document> document = second->getLockedParent();
    // Also refuses a first person whose document no longer exists, because null differs from the
    // document found for the second.
    if (!document || first->getLockedParent() != document)
        return nullptr;
    if (first->getName() == second->getName())
        return nullptr;

    // The second person's name comes first: merging first "Ann" with second "Bob" gives "Bob/Ann".
    const kastr merged = second->getName() + u"/" + first->getName();
    CommandChain chain(document->getProject(), UNDO_CONTEXT_NONE);
    // The order of the two renames makes the merge. Ann becomes "Bob/Ann" first; when Bob is then
    // renamed to the same name, the rename finds Ann as a namesake, moves Bob's ranges to her and
    // deletes Bob from the list. The clash is looked up when each rename runs, not when it is
    // added.
    chain.add([first, merged] { return createRenamePersonCommand(first, merged); });
    chain.add([second, merged] { return createRenamePersonCommand(second, merged); });
    chain.execute();

    // Searched by name instead of returning the first person, because a third person already
    // bearing the merged name would have absorbed both.
    for (const std::shared_ptr<Person>& person : PersonRegistry::getPersons(document.get()))
        if (person->getName() == merged)
            return person;
    return nullptr;
}
