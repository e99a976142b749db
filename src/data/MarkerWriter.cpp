#include "data/MarkerWriter.h"

#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonLookup.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <iterator>
#include <utf8.h>

namespace {

/// The written-out timestamps of the range, by position, one per position (the first).
std::vector<std::pair<int, kastr>> timestampTexts(const Document& document, int start, int end,
                                                  const MarkerWriterOptions& options) {
    std::vector<std::pair<int, kastr>> texts;
    const auto* text = dynamic_cast<const Text*>(&document);
    if (!text)
        return texts;
    const wxString notation = options.timestampNotation.empty() ? Timestamp::getConfiguredFormat()
                                                                : options.timestampNotation;
    for (const auto& [position, timestamp] :
         text->getVisibleTimestampsInRange(Range(start, end - start))) {
        if (!texts.empty() && texts.back().first == position)
            continue;
        const int millis = timestamp.getMillis();
        if (millis < 0)
            continue; // no value: the marker is unresolved
        const int shown =
            options.displayTimes ? static_cast<int>(text->toDisplayTime(millis)) : millis;
        texts.emplace_back(position,
                           Converter::wxstr2kastr(Timestamp::formatMillis(shown, notation)));
    }
    return texts;
}

/// A unit that the writer may write otherwise than as it is (tested without short cuts: most
/// units are none, and the test stays free of branches).
inline bool isSpecial(kachar c) {
    return (c == PAR_CHAR) | (c == u'\r') |
           ((c >= 0xD800) & ((c <= 0xDFFF) | (c == TS_CHAR) | (c == PERSON_CHAR)));
}

/// The first special unit in [p, last), or last.
const kachar* nextSpecial(const kachar* p, const kachar* last) {
    while (p != last && !isSpecial(*p))
        ++p;
    return p;
}

} // namespace

kastr MarkerWriter::write(const Document& document, const Range& range,
                          const MarkerWriterOptions& options,
                          std::vector<TextReplacementMap::Edit>* edits) {
    const kastr& content = document.getContent();
    const int size = static_cast<int>(content.size());
    const int start = std::clamp(range.getStart(), 0, size);
    // 64-bit end: a range near the top of the int range must not wrap around.
    const long long rangeEnd = static_cast<long long>(range.getStart()) + range.getLength();
    const int end = static_cast<int>(std::clamp<long long>(rangeEnd, start, size));

    const auto stamps = timestampTexts(document, start, end, options);
    auto nextStamp = stamps.begin();
    std::optional<PersonLookup> persons; // read only when a speaker marker comes

    kastr out;
    out.reserve(static_cast<std::size_t>(end - start) + stamps.size() * 12);
    // Writes `with` for the unit at `at` (relative to the start) and records the edit.
    const auto replace = [&](int at, std::u16string_view with) {
        out += with;
        if (!edits)
            return;
        if (with.empty())
            edits->push_back({Range(at, 1), 0});
        else if (with.size() > 1)
            edits->push_back({Range(at + 1, 0), static_cast<int>(with.size()) - 1});
    };
    const auto unresolved = [&](int at, kachar c) {
        if (options.unresolved == MarkerWriterOptions::Unresolved::KEEP)
            out += c;
        else
            replace(at, {});
    };

    for (int p = start; p < end; ++p) {
        // The run of units that stay as they are goes in at once.
        const int run = p;
        p = static_cast<int>(nextSpecial(content.data() + p, content.data() + end) -
                             content.data());
        if (p > run)
            out.append(content, static_cast<std::size_t>(run), static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        const kachar c = content[p];
        const int at = p - start;
        if (c == TS_CHAR) {
            while (nextStamp != stamps.end() && nextStamp->first < p)
                ++nextStamp;
            if (nextStamp != stamps.end() && nextStamp->first == p)
                replace(at, nextStamp->second);
            else
                unresolved(at, c);
        } else if (c == PERSON_CHAR) {
            std::shared_ptr<Person> person;
            if (options.speakerNames) {
                if (!persons)
                    persons.emplace(&document);
                person = persons->at(p);
            }
            if (person)
                replace(at, person->getName() + u": ");
            else
                unresolved(at, c);
        } else if (c == PAR_CHAR) {
            if (options.paragraphBreak)
                replace(at, *options.paragraphBreak);
            else
                out += c;
        } else if (c == u'\r') {
            if (!options.unifyLineEnds)
                out += c;
            else if (p + 1 < end && content[p + 1] == u'\n')
                replace(at, {}); // the line feed that follows stands for both
            else
                out += u'\n';
        } else if (Utf16::isHighSurrogate(c) && p + 1 < end &&
                   Utf16::isLowSurrogate(content[p + 1])) {
            out += c;
            out += content[++p];
        } else if (Utf16::isSurrogate(c)) {
            switch (options.loneSurrogates) {
            case MarkerWriterOptions::LoneSurrogate::KEEP:
                out += c;
                break;
            case MarkerWriterOptions::LoneSurrogate::REPLACE:
                out += u'\uFFFD';
                break;
            case MarkerWriterOptions::LoneSurrogate::DROP:
                replace(at, {});
                break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string MarkerWriter::writeUtf8(const Document& document, const Range& range,
                                    MarkerWriterOptions options) {
    options.loneSurrogates = MarkerWriterOptions::LoneSurrogate::DROP;
    const kastr text = write(document, range, options);
    // At most three bytes per unit (a pair of four bytes is two units); written straight into
    // the string, which is then cut to what was written. Runs of ASCII, the bulk of most texts,
    // are copied without going through the encoder.
    std::string out(text.size() * 3, '\0');
    char* to = out.data();
    const char16_t* from = text.data();
    const char16_t* const last = from + text.size();
    while (from != last) {
        while (from != last && *from < 0x80)
            *to++ = static_cast<char>(*from++);
        const char16_t* run = from;
        while (from != last && *from >= 0x80)
            ++from;
        to = utf8::unchecked::utf16to8(run, from, to);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}
