#pragma once

#include "utils/kastr.h"

#include <string>

class Document;

/// Where a speaker's turn begins, the one rule that person ranges, speaker markers and the
/// timestamps before them keep, and a check of it.
///
/// A turn opens with its speaker marker U+F476 at the start of a paragraph. Only the
/// paragraph's lead may stand before the marker: timestamps U+F475 and blanks, as imported
/// transcripts write them ("#00:00:12# B: ..." becomes timestamp, blank, marker). The lead
/// belongs to the paragraph, not to the turn: the person range of the turn starts at its
/// marker and holds it. So a marker is kept exactly when a person range starts at it, and a
/// range that starts anywhere else has lost its marker.
///
/// Files written by earlier program versions and by the project generator let a range start
/// at the paragraph start, before the lead; the readers move such starts to the marker, and
/// the marker clean-up counts such a range as opening the marker after its lead, so that no
/// edit deletes it. All functions only read; GUI thread, like the documents.
class SpeakerLayout {
public:
    /// Timestamp markers, blanks and tabs: what may precede a turn's marker in its paragraph.
    static bool isLeadChar(kachar c);

    /// Where the run of lead characters that ends just before the position begins (the
    /// position itself when none precedes it).
    static int leadStart(const Document& document, int position);

    /// Whether a speaker marker stands at the position with nothing but the lead of its
    /// paragraph before it.
    static bool opensParagraph(const Document& document, int position);

    /// The speaker marker that a person range starting at the position opens: the position
    /// itself when a marker stands there; else, when only lead characters follow the position
    /// up to a marker that opens its paragraph, that marker; −1 when there is none.
    static int openedMarker(const Document& document, int start);

    /// Whether a person range starting at the position is in order: the marker it opens
    /// (`openedMarker`) opens its paragraph and, when the range starts before it, no person
    /// range starts at the marker itself.
    static bool opensTurn(const Document& document, int start);

    /// The faults of the document's speakers, one sentence each, empty when there is none:
    /// a person range that does not start at a speaker marker, one without length, one whose
    /// person is not a person of the document, ranges that overlap, a marker that no range
    /// starts at, a marker with more than the paragraph's lead before it.
    static std::string check(const Document& document);
};
