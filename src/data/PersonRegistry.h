#pragma once

#include "data/RegistryActionObserveable.h"
#include "data/RelativePosition.h"
#include "utils/EnumNames.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Command;
class CommandChain;
class Document;
class MetaInfoRange;
class Person;
class Project;
class Text;

/// The data of a person action: the person and its document.
struct PersonActionData {
    std::shared_ptr<Person> person;
    std::weak_ptr<Document> document;
    std::shared_ptr<Project> getProject() const;
};

/// Sends the person actions unless the person's project is loading.
class PersonNotifier {
public:
    static void doNotifyOnModify(const std::shared_ptr<Person>& person,
                                 const std::shared_ptr<Document>& document);
    static void notify(PersonAction action, const std::shared_ptr<Person>& person,
                       const std::shared_ptr<Document>& document);
};

/// The speakers: per document an ordered person list; per project all persons in registration
/// order and the most recent one. Position queries read the document's person ranges (meta-
/// information ranges of person meta information). Process-wide; mutations on the GUI thread.
class PersonRegistry {
public:
    using Hub = RegistryActionObserveable<PersonAction, PersonActionData>;
    static Hub& actions();

    /// Nothing when the person is in the document's list. Otherwise inserts it before the
    /// index-th person (negative or too large: appended), makes the document its parent, adds
    /// it to its project's list, makes it the project's recent person and with notify signals
    /// CREATED.
    static void insert(const std::shared_ptr<Person>& person,
                       const std::shared_ptr<Document>& document, int index = -1,
                       bool notify = true);
    /// BEFORE_DELETE, out of its document's list (dropping the document's entry when empty),
    /// out of its project's list, DELETED. The person keeps its name and parent.
    static void remove(const std::shared_ptr<Person>& person);
    /// Removes every person of the document.
    static void removeAll(const Document* document);
    /// Removes every person of the project (with notices) and forgets the project.
    static void removeAll(const std::shared_ptr<Project>& project);

    static std::vector<std::shared_ptr<Person>> getPersons(const Document* document);
    static std::vector<std::shared_ptr<Person>>
    getProjectPersons(const std::shared_ptr<Project>& project);
    static std::shared_ptr<Person> getRecent(const std::shared_ptr<Project>& project);
    static bool hasPersons(const Document* document);
    static bool hasPerson(const Document* document, const Person* person);
    /// The n-th person (from 1) of the document; null when absent.
    static std::shared_ptr<Person> getNthPerson(const Document* document, int n);
    /// The last person of the document's list; null when it has none.
    static std::shared_ptr<Person> getLastPerson(const Document* document);
    /// The index in its document's list; −1 when in none.
    static int getPersonPosition(const Person* person);
    /// The document whose list holds the person; null when none.
    static std::shared_ptr<Document> getDocument(const Person* person);

    /// Moves the person directly before (BEFORE) or after the relative person and signals
    /// MOVED; false without change when either is missing, both are the same, or it already
    /// stands there. A person in no list logs a warning.
    static bool movePerson(const std::shared_ptr<Person>& person,
                           const std::shared_ptr<Person>& relative, RelativePosition position);

    /// The person of the first person range containing the position.
    static std::shared_ptr<Person> getPerson(const Document* document, int pos);
    /// The person range containing the position.
    static std::shared_ptr<MetaInfoRange> getPersonRange(const Document* document, int pos);
    /// The person whose range would take text typed at the position (it contains the position
    /// or its append policy accepts it).
    static std::shared_ptr<Person> getActivePersonAtCaret(const Document* document, int pos);
    /// The persons of the person ranges intersecting the range, each once, in text order.
    static std::vector<std::shared_ptr<Person>> getPersonsInRange(const Document* document,
                                                                  const Range& range);
    /// Every person range of the document as (person, range), in text order.
    static std::vector<std::pair<std::shared_ptr<Person>, Range>>
    getPersonTextRanges(const Document* document);
    /// Appends a one-character range for every speaker marker U+F476 inside the range (clamped
    /// to the content), in text order. Nothing for a null document.
    static void findPersonsRanges(const Document* document, const Range& range,
                                  std::vector<Range>& ranges);
    /// Widens the range over a speaker marker just before its start and drops a speaker marker
    /// at the end of a non-empty range.
    static void adjustRangeToPersons(const Document* document, Range& range);

    /// The format (holding one "%d") with the first n from the document's person count plus 1
    /// that no person of the document has as name.
    static kastr getNewPersonName(const Document* document, const kastr& format);
    /// The same rule for a caller that keeps the names itself: the first n from count + 1 whose
    /// name is not taken (without "%d" in the format: the format).
    static kastr getNewPersonName(const kastr& format, int count,
                                  const std::function<bool(const kastr&)>& taken);

    /// A speaker label at a paragraph start: the speaker's name and the label's range (from
    /// the paragraph start, or from the end of a timestamp that opens the paragraph, through
    /// the colon and one following blank, if there is one).
    struct PersonDesignator {
        kastr name;
        Range range;
        bool operator==(const PersonDesignator&) const = default;
    };
    /// For every paragraph that does not begin with a speaker marker: a colon within the first
    /// `maxWords` words of its first line (words end at any white space: blanks, tabs, the
    /// other spaces of Unicode) makes a designator whose name is the words before the colon
    /// joined by single blanks; a dash or bullet that opens the label ("- I:") is no word and
    /// goes with the label. Timestamp markers and one written timestamp in any
    /// notation the timestamp recognition knows ("#00:01:01#", "[00:00:09]") that open the
    /// paragraph come before the label and are no words of it. The first colon decides: one
    /// that does not end its word (a blank, a line end or the paragraph end follows it), as in
    /// "12:00" or "3:2", makes no designator, and neither does a name without a letter. In
    /// text order.
    static std::vector<PersonDesignator> detectPersonDesignators(const Document* document,
                                                                 int maxWords);

    // The two below live in the command layer (they run commands): callers link ka_commands.

    /// Turns the speaker labels found with the limit into speaker markers, persons and person
    /// ranges, label by label with the general commands. With a head, the steps join the
    /// head's undo step; without one they form an undo step of their own.
    static void detectAndInsertPersons(const std::shared_ptr<Document>& document, int limit,
                                       Command* head = nullptr);
    static void detectAndInsertPersons(const std::shared_ptr<Document>& document, int limit,
                                       CommandChain& chain);
    /// After a text import: with labels found, the whole conversion runs as one bulk command
    /// grouped with the anchor (`Command::bundleWith`); when the text does not qualify for it,
    /// or for a document that is not a text, `detectAndInsertPersons` runs instead.
    static void detectAndInsertPersonsForImport(const std::shared_ptr<Document>& document,
                                                unsigned maxWords, Command* anchor);
};
