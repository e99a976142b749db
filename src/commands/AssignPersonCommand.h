#pragma once

#include "data/PassageRegistry.h"
#include "utils/Range.h"

#include <memory>
#include <vector>

class Command;
class CommandChain;
class DocPos;
class Document;
class MetaInfoRange;
class Passage;
class Person;
class Selection;
class Text;

/// Gives text to speakers. The static operations build the command steps that change which
/// person speaks a stretch of a text, and keep the two forms of a speaker consistent: the person
/// ranges and the speaker markers (U+F476) in the content. For the ranges an assignment touches
/// (the assigned one and the one after it) every range begins with a marker, every marker
/// stands at position 0 or right after a paragraph separator, and no range holds a second
/// marker, so a change of speaker always begins a paragraph.
///
/// Every change is one undo step (context "assign person" for selections, "change person" for a
/// position) or joins the step of a given command. Bad input (a null person, a person of
/// another document, selections or positions outside the text, a document that is not a text)
/// changes nothing and records no command. Ranges are [start, end); positions count UTF-16 code
/// units. GUI thread only.
class AssignPersonCommand {
public:
    AssignPersonCommand() = default;

    /// One speaker change inside pasted content: where in the text the person starts to speak.
    struct PastedPersonMarker {
        int position = 0;
        std::shared_ptr<Person> person; ///< may be null (the entry is then dropped)
    };

    // --- assignment -------------------------------------------------------------------------

    /// `chainAssignPerson` in its own chain (context "assign person"), executed; no step at all
    /// when it adds nothing.
    static void executeAssignPerson(const std::shared_ptr<Text>& text,
                                    const std::vector<std::shared_ptr<Selection>>& selections,
                                    const DocPos& caret, const std::shared_ptr<Person>& person);
    /// Adds one step that assigns the person to the selections that lie in the text (sorted),
    /// with the caret (when set and in the text) put back on undo and moved behind the assigned
    /// text. Adds nothing when no selection would change its speaker.
    static void chainAssignPerson(CommandChain& chain, const std::shared_ptr<Text>& text,
                                  const std::vector<std::shared_ptr<Selection>>& selections,
                                  const DocPos& caret, const std::shared_ptr<Person>& person);
    /// Assigns the person to one passage's range, all commands joined to the command: an empty
    /// range takes the rest of its paragraph, a lone selected marker stands for its turn, a
    /// marker just before the range and trailing paragraph separators go with it. Returns the
    /// length balance of the markers removed inside the assigned range and the range after it.
    /// `end` is -1 for a passage outside a text, the range end when nothing had to change, and
    /// left alone otherwise.
    static int executeAssignPerson(Command* command, const std::shared_ptr<Passage>& passage,
                                   const std::shared_ptr<Person>& person, int& end,
                                   MergeIntent intent);
    /// The previous operation on a new step with intent (1, 1), when the passage lies in the
    /// text.
    static void executeAssignPerson(const std::shared_ptr<Text>& text,
                                    const std::shared_ptr<Passage>& passage,
                                    const std::shared_ptr<Person>& person);

    // --- person change at a position -----------------------------------------------------------

    /// Adds one step that makes the person speak from the position to the end of its paragraph,
    /// and puts the caret behind the marker of the paragraph that follows (written to
    /// `caretOut` when given). Adds nothing for an unset position, one in another document or
    /// beyond the content, or when the person already speaks there.
    static void chainPersonChange(CommandChain& chain, const std::shared_ptr<Text>& text,
                                  const DocPos& position, const std::shared_ptr<Person>& person,
                                  MergeIntent intent, int* caretOut);
    /// In its own chain (context "change person"); returns the caret position the step wrote,
    /// -1 when it placed none.
    static int executePersonChange(const std::shared_ptr<Text>& text, const DocPos& position,
                                   const std::shared_ptr<Person>& person, MergeIntent intent);
    /// With a command the steps join its undo step, without one they form their own (context
    /// "change person"); intent (1, 1).
    static void executePersonChange(Command* command, const std::shared_ptr<Text>& text,
                                    const DocPos& position, const std::shared_ptr<Person>& person);
    static void executePersonChange(const std::shared_ptr<Text>& text, const DocPos& position,
                                    const std::shared_ptr<Person>& person);

    // --- the building blocks (all commands joined to the given command) -------------------------

    /// Cuts the person range that strictly contains the position in two (no marker is
    /// inserted); nothing when none does.
    static void splitPersonRangeAt(Command* command, const std::shared_ptr<Text>& text,
                                   int position);
    /// Makes the person range begin with a speaker marker, in a paragraph of its own (with the
    /// timestamps the Enter preferences ask for on an automatic transcript). Returns the number
    /// of characters inserted (0 to 6).
    static int insertPersonMarkerFor(Command* command,
                                     const std::shared_ptr<MetaInfoRange>& personRange);
    /// Removes the speaker markers inside the range, last first. A marker after a paragraph
    /// separator joins its paragraph to the one before: separator, marker and the timestamps
    /// next to them become one blank. Returns the length balance: -1 per lone marker, and per
    /// join 1 plus the widening (negative) minus the length removed.
    static int deletePersonMarkersInRange(Command* command, const std::shared_ptr<Text>& text,
                                          Range range);
    /// Widens a stretch about to be deleted over a timestamp (and one blank) after it and over a
    /// timestamp (and blanks) before it. Returns minus the number of characters added. The
    /// command and the bounds are not used.
    static int handleTimestampsAroundDelete(Command* command, const std::shared_ptr<Text>& text,
                                            Range& stretch, Range bounds);

    // --- pasted content and edits next to markers ------------------------------------------------

    /// Cleans the list (entries without person or outside the pasted range go; sorted by
    /// position; the first entry of a position wins) and adds one step that places the markers,
    /// keeps the speaker of the text after the paste and assigns the pasted turns.
    static void chainPastedPersons(CommandChain& chain, const std::shared_ptr<Text>& text,
                                   Range pasted, std::vector<PastedPersonMarker> markers);
    /// Where text typed or pasted at the position goes: before the separator that precedes a
    /// speaker's marker and the timestamps and blanks before it, so the marker keeps opening
    /// its paragraph.
    static int pastePosition(const std::shared_ptr<Document>& document, int position);
    /// A paragraph break at the position before a speaker marker that stands there, or behind
    /// timestamps and blanks there, and does not open its paragraph; null when none is needed.
    static std::unique_ptr<Command>
    createParagraphBreakBeforeMarkerCommand(const std::shared_ptr<Document>& document,
                                            int position);
    /// A one-character deletion at a paragraph boundary widened over the next paragraph's
    /// marker and the timestamps (with a blank) that the Enter preferences put at paragraph ends
    /// (`endSwitch`) and starts (`startSwitch`). Any other deletion comes back unchanged.
    static Range extendDeletionForEnterReturn(const std::shared_ptr<Text>& text, Range deletion,
                                              bool endSwitch, bool startSwitch);
};

/// Ensures a speaker marker at or just before the position, inserting one (after a paragraph
/// separator it inserts, in its own paragraph) joined to the command. Returns the marker's
/// position and sets `inserted` to the characters inserted (0, 1 or 2).
int placePastedPersonMarker(Command* command, const std::shared_ptr<Text>& text, int position,
                            int& inserted);

/// Prepares the selections an assignment works on.
class PersonAssignmentPlanner {
public:
    /// The selections on that document (the same object), sorted by start, then length.
    static std::vector<std::shared_ptr<Selection>>
    filterSelectionsForText(const std::shared_ptr<Document>& document,
                            const std::vector<std::shared_ptr<Selection>>& selections);
};
