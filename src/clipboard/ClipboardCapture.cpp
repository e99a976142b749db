#include "clipboard/ClipboardCapture.h"

#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <algorithm>

namespace {

/// The person at a position as `PersonRegistry::getPerson` finds it (the first person range of
/// the document that holds the position), with the ranges read once: a copy of a long text
/// asks for every speaker marker. When the ranges do not overlap, at most one holds a position
/// and a binary search finds it; otherwise the ranges are scanned in registry order.
class PersonLookup {
public:
    explicit PersonLookup(const Document* document)
        : ranges_(PassageRegistry::getMetaInfoRanges(document, PassageRegistry::isPersonRange)) {
        sorted_ = ranges_;
        std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) {
            return a->getStart() < b->getStart();
        });
        for (std::size_t i = 1; i < sorted_.size() && disjoint_; ++i)
            if (sorted_[i - 1]->getLength() > 0 &&
                sorted_[i - 1]->getEnd() > sorted_[i]->getStart())
                disjoint_ = false;
    }

    std::shared_ptr<Person> at(int pos) const {
        const MetaInfoRange* found = nullptr;
        if (disjoint_) {
            auto it = std::upper_bound(sorted_.begin(), sorted_.end(), pos,
                                       [](int p, const auto& r) { return p < r->getStart(); });
            // Empty ranges hold nothing; step back over them to the range that may.
            while (it != sorted_.begin()) {
                --it;
                if ((*it)->getLength() > 0) {
                    if ((*it)->inRange(pos))
                        found = it->get();
                    break;
                }
            }
        } else {
            for (const auto& r : ranges_)
                if (r->inRange(pos)) {
                    found = r.get();
                    break;
                }
        }
        if (!found)
            return nullptr;
        auto info = std::dynamic_pointer_cast<PersonMetaInfo>(found->getMetaInfo());
        return info ? info->getPerson() : nullptr;
    }

private:
    std::vector<std::shared_ptr<MetaInfoRange>> ranges_;
    std::vector<std::shared_ptr<MetaInfoRange>> sorted_;
    bool disjoint_ = true;
};

struct PlainReplacement {
    int32_t position = 0;
    int32_t length = 0;
    kastr text;
};

/// The range clamped to the content: [start, end).
std::pair<int, int> clampedBounds(const Document& document, const Range& range) {
    const int size = document.getContentLength();
    const int start = std::clamp(range.getStart(), 0, size);
    const long long end = static_cast<long long>(range.getStart()) + range.getLength();
    return {start, static_cast<int>(std::clamp<long long>(end, start, size))};
}

/// The visible timestamps of a text in the range, one per position (the first).
Text::TimestampList visibleTimestamps(const Text& text, const Range& range) {
    Text::TimestampList list = text.getVisibleTimestampsInRange(range);
    list.erase(std::unique(list.begin(), list.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               list.end());
    return list;
}

/// The timestamp as the text displays it (`Text::toDisplayTimestamp`), in the notation: the
/// shown value is formatted once, straight in the notation.
kastr displayText(const Text& text, const Timestamp& timestamp, const wxString& notation) {
    const int millis = timestamp.getMillis();
    const int shown = millis < 0 ? millis : static_cast<int>(text.toDisplayTime(millis));
    return Converter::wxstr2kastr(Timestamp::formatMillis(shown, notation));
}

kastr labelOf(const Person& person) {
    return person.getName() + u": ";
}

/// The timestamps of a text's range as the clipboard keeps them; empty for other documents.
std::vector<ClipboardTimestamp> captureTimestamps(const Document& document, const Range& range,
                                                  const wxString& notation) {
    std::vector<ClipboardTimestamp> captured;
    if (const auto* text = dynamic_cast<const Text*>(&document))
        for (const auto& [pos, timestamp] : visibleTimestamps(*text, range))
            captured.push_back(
                {pos - range.getStart(), timestamp, displayText(*text, timestamp, notation)});
    return captured;
}

/// The plain form of the range with the timestamps as captured (formatted once for both).
kastr buildPlainContent(const Document& document, const Range& range,
                        const std::vector<ClipboardTimestamp>& timestamps,
                        const PersonLookup& persons) {
    const auto [start, end] = clampedBounds(document, range);
    const kastr& content = document.getContent();
    std::vector<PlainReplacement> replacements;
    replacements.reserve(timestamps.size());
    for (const ClipboardTimestamp& timestamp : timestamps)
        replacements.push_back({timestamp.position, 1, timestamp.text});
    for (int pos = start; pos < end; ++pos) {
        if (content[pos] != PERSON_CHAR)
            continue;
        if (auto person = persons.at(pos))
            replacements.push_back({pos - range.getStart(), 1, labelOf(*person)});
    }
    // Each replacement stands on its own marker, so no two share a position; applying them
    // in ascending order onto a fresh string gives what replacing from the end in place does,
    // in linear time.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& a, const auto& b) { return a.position < b.position; });
    kastr out;
    out.reserve(static_cast<std::size_t>(end - start) + replacements.size() * 16);
    const int base = start - range.getStart();
    int cursor = base;
    for (const PlainReplacement& r : replacements) {
        if (r.position < cursor)
            continue;
        out.append(content, start + (cursor - base), r.position - cursor);
        out += r.text;
        cursor = r.position + std::min(r.length, end - start + base - r.position);
    }
    out.append(content, start + (cursor - base), end - start + base - cursor);
    return out;
}

} // namespace

bool ClipboardSource::matches(const std::shared_ptr<Document>& other) const {
    return document.lock() == other;
}

std::shared_ptr<Document>
ClipboardCapture::createSnapshot(const std::shared_ptr<Document>& document, const Range& range) {
    if (!document)
        return std::make_shared<Document>();
    if (const auto text = std::dynamic_pointer_cast<Text>(document))
        return std::make_shared<Text>(text->getName(), text->getProject(), *text, range);
    return std::make_shared<Document>(*document, range);
}

kastr ClipboardCapture::createPlainContent(const std::shared_ptr<Document>& document,
                                           const Range& range, const wxString& notation) {
    if (!document)
        return kastr();
    return buildPlainContent(*document, range, captureTimestamps(*document, range, notation),
                             PersonLookup(document.get()));
}

ClipboardSelection ClipboardCapture::capture(const std::shared_ptr<Selection>& selection,
                                             const wxString& notation) {
    ClipboardSelection captured;
    if (!selection)
        return captured;
    const std::shared_ptr<Document>& document = selection->getDocument();
    const Range range = selection->getRange();
    captured.source.document = document;
    captured.range = range;
    captured.payload.snapshot = createSnapshot(document, range);
    if (!document)
        return captured;

    const PersonLookup persons(document.get());
    captured.payload.timestamps = captureTimestamps(*document, range, notation);
    captured.payload.plainText =
        buildPlainContent(*document, range, captured.payload.timestamps, persons);

    const auto [start, end] = clampedBounds(*document, range);
    const kastr& content = document->getContent();
    for (int pos = start; pos < end; ++pos) {
        if (content[pos] != PERSON_CHAR)
            continue;
        if (auto person = persons.at(pos))
            captured.payload.personChanges.push_back(
                {pos - range.getStart(), person->getName(), labelOf(*person)});
    }
    return captured;
}
