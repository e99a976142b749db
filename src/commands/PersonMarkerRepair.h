#pragma once

#include "utils/kastr.h"

#include <memory>
#include <vector>

class Person;
class Text;

/// The speaker repairs the project reader runs on every text it reads. Older files wrote who
/// speaks as a plain designator ("Name:" and a blank) at the start of a turn, or listed the
/// speakers of a text by name only; some left speaker markers U+F476 inside a turn.
///
/// Every content edit is a document command fired and forgotten (executed at once, no undo
/// entry, the project marked dirty), so passages, styles and timestamps follow it as they follow
/// typing; person ranges are created outside the undo stack too. GUI thread, while the text's
/// project is loading.
class PersonMarkerRepair {
public:
    /// Appends a person with each name to the text's persons, then gives the persons the ranges
    /// their designators start: a designator is the name, ":" and an optional blank at the start
    /// of the content, of a line or of a paragraph (`Text::createPersonRegex`); a range runs
    /// from its designator to the next designator of any person, the last one to the end of
    /// the content. Text before the first designator belongs to no one; of designators at the
    /// same position the first person's wins. The designators stay plain text
    /// (`migratePersonChars` replaces them). Returns the new persons in name order.
    static std::vector<std::shared_ptr<Person>> importPersons(const std::shared_ptr<Text>& text,
                                                              const std::vector<kastr>& names);

    /// When the content holds no speaker marker at all: every person range that begins with its
    /// person's name and ":" (and a blank, which goes too) begins with one marker instead. The
    /// marker is inserted after the designator before the designator is removed, so the range
    /// keeps it; the ranges are handled from the last to the first. A designator that follows
    /// a line break (not a paragraph sign) gets a paragraph of its own: the break becomes a
    /// paragraph sign, since a speaker marker stands at a paragraph start. A text that holds
    /// any marker is left alone.
    static void migratePersonChars(const std::shared_ptr<Text>& text);

    /// Every person range that starts before its speaker marker, at the timestamps and blanks
    /// that open the marker's paragraph (as earlier versions and the project generator wrote
    /// turns: timestamp, then speaker), starts at the marker instead, so that the marker opens
    /// the range; the lead then belongs to the paragraph. A range whose start no marker follows
    /// that way, or whose marker another range already starts at, is left as it is. Returns the
    /// number of ranges moved.
    static int moveRangeStartsToTheirMarkers(const std::shared_ptr<Text>& text);

    /// Deletes every speaker marker that lies strictly inside a person range whose first
    /// character is a marker, from the last to the first. Markers at the start of a range and
    /// markers outside every person range stay.
    static void removePersonCharsWithoutRange(const std::shared_ptr<Text>& text);
};
