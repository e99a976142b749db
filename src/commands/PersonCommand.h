#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "data/RelativePosition.h"
#include "utils/kastr.h"

#include <memory>

class CommandChain;
class Document;
class Person;
class Project;

/// The undoable command for a document's person list: create a person (NEW, after its first
/// run RESTORE, so a redo puts back the same object), put a deleted person back (RESTORE),
/// delete (DELETE), change the bare name (CHANGE), rename with merging on a name clash (RENAME)
/// and move within the list (MOVE). Other modes change nothing.
///
/// The static chain helpers combine these with the person-range commands into whole
/// operations: deleting a person with its ranges, meta information and the markers that began
/// them; renaming, which merges into a same-named person of the document; merging two persons;
/// removing speaker markers that no longer begin a person range.
///
/// Refusals are silent: a missing person or document makes a command change nothing and
/// return an empty inverse, and a helper add nothing. GUI thread only.
class PersonCommand : public Command {
public:
    static std::unique_ptr<PersonCommand>
    createNewPersonCommand(const kastr& name, const std::shared_ptr<Document>& document);
    /// Puts the person into the document's list before the index-th person (−1 or out of
    /// range: appended).
    static std::unique_ptr<PersonCommand>
    createInsertPersonCommand(const std::shared_ptr<Person>& person,
                              const std::shared_ptr<Document>& document, int index);
    /// Takes the person out of its document's list only (see `chainDeletePerson` for the
    /// whole deletion).
    static std::unique_ptr<PersonCommand>
    createDeletePersonCommand(const std::shared_ptr<Person>& person);
    static std::unique_ptr<PersonCommand>
    createRenamePersonCommand(const std::shared_ptr<Person>& person, const kastr& name);
    static std::unique_ptr<PersonCommand>
    createChangePersonNameCommand(const std::shared_ptr<Person>& person, const kastr& name);
    static std::unique_ptr<PersonCommand> createMoveCommand(const std::shared_ptr<Person>& person,
                                                            const std::shared_ptr<Person>& relative,
                                                            RelativePosition position);

    /// Adds the steps that delete the person from the document: its list entry, its person
    /// ranges (each hands its text to the range ending where it starts), its person meta
    /// information, then the speaker markers that no longer begin a range.
    static void chainDeletePerson(CommandChain& chain, const std::shared_ptr<Person>& person,
                                  const std::shared_ptr<Document>& document);
    /// `chainDeletePerson` as one undo step (context person delete).
    static void executeDeletePerson(const std::shared_ptr<Person>& person,
                                    const std::shared_ptr<Document>& document);
    /// Adds the step that deletes every speaker marker of the document that does not stand at
    /// the start of a person range (all of them in a document without person ranges).
    static void chainDeleteUnnecessaryPersonMarkers(CommandChain& chain,
                                                    const std::shared_ptr<Document>& document);
    /// Adds the steps of a rename. When another person of the document bears exactly the new
    /// name, the person's ranges go to that person and the person is deleted (merge); the
    /// person object takes the new name in every case.
    static void chainRenamePerson(CommandChain& chain, const std::shared_ptr<Person>& person,
                                  const kastr& name);
    /// `chainRenamePerson` as one undo step (context person rename); nothing without person or
    /// when its document no longer exists.
    static void executeRenamePerson(const std::shared_ptr<Person>& person, const kastr& name);
    /// Merges two persons of one document under the name "second/first" as one undo step and
    /// returns the surviving person; null, with nothing done, for a null or identical pair,
    /// persons of different documents, a gone document or equal names.
    static std::shared_ptr<Person> executeMergePersons(const std::shared_ptr<Person>& first,
                                                       const std::shared_ptr<Person>& second);

    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

    EditMode getMode() const { return mode_; }
    std::shared_ptr<Person> getPerson() const { return person_; }

private:
    PersonCommand(EditMode mode, const std::shared_ptr<Person>& person);

    std::unique_ptr<Command> empty() const;
    std::unique_ptr<Command> doNew();
    std::unique_ptr<Command> doChange();
    std::unique_ptr<Command> doDelete();
    std::unique_ptr<Command> doMove();
    std::unique_ptr<Command> doRestore();

    int index_ = -1;
    EditMode mode_;
    kastr name_;
    std::shared_ptr<Person> person_;
    std::shared_ptr<Document> document_;
    std::shared_ptr<Person> relativePerson_;
    RelativePosition relativePosition_ = RelativePosition::NONE;
};
