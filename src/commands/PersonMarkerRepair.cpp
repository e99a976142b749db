#include "commands/PersonMarkerRepair.h"

#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/SpeakerLayout.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <boost/regex/icu.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace {

using kamatch = boost::match_results<kastr::const_iterator>;

std::vector<std::shared_ptr<MetaInfoRange>> personMarkerRepairPersonRanges(const Text& text) {
    return PassageRegistry::getMetaInfoRanges(&text, &PassageRegistry::isPersonRange);
}

std::shared_ptr<Person> personMarkerRepairPersonOf(const MetaInfoRange& range) {
    auto info = std::dynamic_pointer_cast<PersonMetaInfo>(range.getMetaInfo());
    return info ? info->getPerson() : nullptr;
}

/// Where the line break directly before pos begins (a carriage return and line feed count as
/// one); -1 when pos starts the content or a paragraph or follows no line break. These are
/// the breaks after which a designator starts a turn (`Text::createPersonRegex`).
int lineBreakBefore(const kastr& content, int pos) {
    if (pos <= 0 || pos > static_cast<int>(content.size()))
        return -1;
    const kachar c = content[static_cast<size_t>(pos) - 1];
    if (c == u'\n')
        return pos >= 2 && content[static_cast<size_t>(pos) - 2] == u'\r' ? pos - 2 : pos - 1;
    if (c == u'\r' || c == u'\f' || c == u'\u0085' || c == u'\u2028')
        return pos - 1;
    return -1;
}

} // namespace

std::vector<std::shared_ptr<Person>>
PersonMarkerRepair::importPersons(const std::shared_ptr<Text>& text,
                                  const std::vector<kastr>& names) {
    std::vector<std::shared_ptr<Person>> created;
    if (!text)
        return created;
    const auto project = text->getProject();
    for (const kastr& name : names) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, true);
        created.push_back(person);
    }

    // The designators by position; an earlier entry at a position is kept.
    const kastr& content = text->getContent();
    std::map<int, std::shared_ptr<Person>> starts;
    for (const auto& person : PersonRegistry::getPersons(text.get())) {
        const boost::u32regex re = Text::createPersonRegex(*person, true);
        const auto base = content.cbegin();
        auto pos = base;
        boost::match_flag_type flags = boost::match_default;
        kamatch m;
        while (pos < content.cend() &&
               boost::u32regex_search(pos, content.cend(), m, re, flags, base)) {
            int start = static_cast<int>(m[0].first - base);
            if (m[0].first != m[0].second && *m[0].first == PAR_CHAR)
                ++start;
            starts.emplace(start, person);
            // A designator is never empty (it holds at least ":"); step past it.
            pos = m[0].second > m[0].first ? m[0].second : m[0].first + 1;
            flags = flags | boost::match_prev_avail;
        }
    }

    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const auto next = std::next(it);
        const int end = next == starts.end() ? text->getContentLength() : next->first;
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(it->second, project);
        // Touching turns of the same speaker stay apart (also on consecutive lines of one
        // paragraph, which the person merge policy would join), so each keeps its designator
        // to be replaced.
        PassageCommand::fireNewMetaInfoRange(info, text, Range(it->first, end - it->first),
                                             MergeIntent{-1, -1});
    }
    return created;
}

void PersonMarkerRepair::migratePersonChars(const std::shared_ptr<Text>& text) {
    if (!text || text->getContent().find(PERSON_CHAR) != kastr::npos)
        return;
    const kastr& content = text->getContent();
    std::map<int, Range, std::greater<int>> designators; // the last first; one per position
    for (const auto& range : personMarkerRepairPersonRanges(*text)) {
        const auto person = personMarkerRepairPersonOf(*range);
        if (!person)
            continue;
        const kastr prefix = person->getName() + u":";
        const size_t start = static_cast<size_t>(std::max(0, range->getStart()));
        if (start + prefix.size() > content.size() ||
            content.compare(start, prefix.size(), prefix) != 0)
            continue;
        size_t length = prefix.size();
        if (start + length < content.size() && content[start + length] == u' ')
            ++length;
        designators.emplace(static_cast<int>(start),
                            Range(static_cast<int>(start), static_cast<int>(length)));
    }
    for (const auto& [start, r] : designators) {
        const int lineBreak = lineBreakBefore(text->getContent(), start);
        if (lineBreak < 0) {
            Command::fireAndForget(
                DocumentCommand::createInsertTextCommand(text, r.getEnd(), PERSON_STRING, {}));
            Command::fireAndForget(DocumentCommand::createDeleteContentCommand(text, r));
            continue;
        }
        // A turn that began after a line break: a speaker marker stands at a paragraph start,
        // or the person-range repair of the content edits hands the turn to the speaker before.
        // A paragraph sign goes between the break and the designator first (the turn before
        // takes it; turns that touch after a paragraph sign never merge, while turns of one
        // speaker touching after a line break would), then the marker, then the designator
        // and the break go.
        Command::fireAndForget(DocumentCommand::createInsertLineBreakCommand(text, start));
        Command::fireAndForget(
            DocumentCommand::createInsertTextCommand(text, r.getEnd() + 1, PERSON_STRING, {}));
        Command::fireAndForget(
            DocumentCommand::createDeleteContentCommand(text, Range(start + 1, r.getLength())));
        Command::fireAndForget(
            DocumentCommand::createDeleteContentCommand(text, Range(lineBreak, start - lineBreak)));
    }
}

int PersonMarkerRepair::moveRangeStartsToTheirMarkers(const std::shared_ptr<Text>& text) {
    if (!text)
        return 0;
    const auto ranges = personMarkerRepairPersonRanges(*text);
    std::set<int> starts;
    for (const auto& range : ranges)
        starts.insert(range->getStart());
    int moved = 0;
    for (const auto& range : ranges) {
        const int start = range->getStart();
        if (text->isPersonCharAt(start))
            continue;
        const int marker = SpeakerLayout::openedMarker(*text, start);
        if (marker < 0 || marker >= range->getEnd() || starts.count(marker))
            continue;
        Command::fireAndForget(PassageCommand::createSetRangeOnlyCommand(
            range, Range(marker, range->getEnd() - marker)));
        starts.insert(marker);
        ++moved;
    }
    return moved;
}

void PersonMarkerRepair::removePersonCharsWithoutRange(const std::shared_ptr<Text>& text) {
    if (!text)
        return;
    // A marker is superfluous when it lies strictly inside a range that opens with a marker.
    // The ranges are taken by start and the markers in text order, so that one sweep keeps the
    // farthest end of the ranges opened before each marker (a project of many speakers has
    // as many markers as ranges).
    std::vector<std::pair<int, int>> opened; // (start, end) of the ranges opening with a marker
    for (const auto& r : personMarkerRepairPersonRanges(*text))
        if (text->isPersonCharAt(r->getStart()))
            opened.emplace_back(r->getStart(), r->getEnd());
    std::sort(opened.begin(), opened.end());
    std::vector<int> superfluous;
    std::size_t next = 0;
    int farthestEnd = std::numeric_limits<int>::min();
    for (int b : text->getPersonCharPositions()) {
        for (; next < opened.size() && opened[next].first < b; ++next)
            farthestEnd = std::max(farthestEnd, opened[next].second);
        if (b < farthestEnd)
            superfluous.push_back(b);
    }
    for (auto it = superfluous.rbegin(); it != superfluous.rend(); ++it)
        Command::fireAndForget(DocumentCommand::createDeleteContentCommand(text, Range(*it, 1)));
}
