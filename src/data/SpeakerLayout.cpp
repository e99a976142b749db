/*
 * Decides by scanning characters which speaker marker a person range opens, and audits a whole
 * document against that rule. The scans step over lead characters only, so ordinary text between
 * the paragraph start and the marker ends them without a match. `opensTurn` combines the scans
 * with the registered person ranges, while `check` compares ranges and markers in both directions.
 */
#include "data/SpeakerLayout.h"

#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "utils/Markers.h"

#include <algorithm>
#include <set>

bool SpeakerLayout::isLeadChar(kachar c) {
    return c == TS_CHAR || c == WHITESPACE_CHAR || c == TAB_CHAR;
}

int SpeakerLayout::leadStart(const Document& document, int position) {
    const kastr& content = document.getContent();
    int p = std::clamp(position, 0, document.getContentLength());
    while (p > 0 && isLeadChar(content[static_cast<std::size_t>(p) - 1]))
        --p;
    return p;
}

// Scans backwards from the marker; reaching a paragraph separator or the start of the content
// means that only the lead came before.
bool SpeakerLayout::opensParagraph(const Document& document, int position) {
    if (!document.isPersonCharAt(position))
        return false;
    const kastr& content = document.getContent();
    for (int p = position - 1; p >= 0; --p) {
        const kachar c = content[static_cast<std::size_t>(p)];
        if (c == PAR_CHAR)
            return true;
        if (!isLeadChar(c))
            return false;
    }
    return true;
}

// A marker at the start itself is returned even when text precedes it in the paragraph, so callers
// must test `opensParagraph` themselves, as `opensTurn` does. With a timestamp at 20, a blank at
// 21 and a marker at 22, start 20 gives 22.
int SpeakerLayout::openedMarker(const Document& document, int start) {
    if (document.isPersonCharAt(start))
        return start;
    const kastr& content = document.getContent();
    int p = std::max(0, start);
    while (p < document.getContentLength() && isLeadChar(content[static_cast<std::size_t>(p)]))
        ++p;
    return p != start && opensParagraph(document, p) ? p : -1;
}

bool SpeakerLayout::opensTurn(const Document& document, int start) {
    const int marker = openedMarker(document, start);
    if (marker < 0 || !opensParagraph(document, marker))
        return false;
    // No search for a rival is needed here: the range in question starts at the marker itself.
    if (marker == start)
        return true;
    // A range from the lead opens the marker only when no range starts at the marker itself.
    for (const auto& range : PassageRegistry::getMetaInfoRanges(&document, Range(marker, 1),
                                                                PassageRegistry::isPersonRange))
        if (range->getStart() == marker)
            return false;
    return true;
}

std::string SpeakerLayout::check(const Document& document) {
    std::string faults;
    const auto fault = [&faults](const std::string& what, int position) {
        faults += what + " at " + std::to_string(position) + ".\n";
    };
    std::set<int> opened;
    int previousEnd = -1;
    for (const auto& range :
         PassageRegistry::getMetaInfoRanges(&document, PassageRegistry::isPersonRange)) {
        const int start = range->getStart();
        if (!document.isPersonCharAt(start))
            fault("A person range does not start at a speaker marker", start);
        else
            opened.insert(start);
        if (range->getLength() < 1)
            fault("A person range is empty", start);
        // The furthest end so far is kept, so a short range inside a long one hides nothing: after
        // 0 to 10 and 2 to 4, a range at 6 is still reported.
        if (start < previousEnd)
            fault("Person ranges overlap", start);
        previousEnd = std::max(previousEnd, range->getEnd());
        const auto* info = dynamic_cast<const PersonMetaInfo*>(range->getMetaInfo().get());
        const std::shared_ptr<Person> person = info ? info->getPerson() : nullptr;
        if (!person || person->getLockedParent().get() != &document)
            fault("A person range belongs to no person of the document", start);
    }
    // Needs the complete set of starts collected above, so it runs after the range loop.
    for (int marker : document.getPersonCharPositions()) {
        if (!opened.count(marker))
            fault("No person range starts at the speaker marker", marker);
        if (!opensParagraph(document, marker))
            fault("A speaker marker stands inside its paragraph", marker);
    }
    return faults;
}
