#include "clipboard/ClipboardCapture.h"

#include "data/Document.h"
#include "data/MarkerWriter.h"
#include "data/Person.h"
#include "data/PersonLookup.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <algorithm>

namespace {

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
    const int shown = millis < 0 ? millis : static_cast<int>(text.toShownTime(millis));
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

/// The plain form of the range: timestamps in the notation, speakers as their labels,
/// everything else (markers without a value included) as it is.
kastr buildPlainContent(const Document& document, const Range& range, const wxString& notation) {
    MarkerWriterOptions options;
    options.timestampNotation = notation;
    return MarkerWriter::write(document, range, options);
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
    return buildPlainContent(*document, range, notation);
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
    captured.payload.plainText = buildPlainContent(*document, range, notation);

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
