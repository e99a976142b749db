/*
 * Turns passages into plain UTF-8 text for spreadsheet cells. combineCodings hands its list to
 * combinePassages, which gets each passage's text and reference from extractTextContent; that
 * method lets MarkerWriter write the content and converts the reference with toUtf8. No state is
 * kept between calls.
 */
#include "export/xlsx/ExportUtils.h"

#include "data/Coding.h"
#include "data/Document.h"
#include "data/MarkerWriter.h"
#include "data/Passage.h"
#include "utils/Range.h"
#include "utils/Utf16.h"

#include <iterator>
#include <utf8.h>

namespace {

// The unchecked append does not test the value, so callers may pass only code points that are not
// surrogates.
void appendCodePoint(std::string& out, char32_t cp) {
    utf8::unchecked::append(cp, std::back_inserter(out));
}

// Only ASCII white space counts, so testing single bytes cannot cut into a multi-byte character,
// whose bytes are all 0x80 or above.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string ExportUtils::toUtf8(const kastr& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // D83D DE00 is joined to U+1F600 and gives four bytes, and ++i skips the low half. In 'A',
        // D83D, 'B' the lone half matches neither branch, which leaves "AB".
        if (Utf16::isHighSurrogate(unit) && i + 1 < text.size() &&
            Utf16::isLowSurrogate(text[i + 1])) {
            appendCodePoint(out, Utf16::combine(unit, text[++i]));
        } else if (!Utf16::isSurrogate(unit)) {
            appendCodePoint(out, unit);
        }
    }
    return out;
}

std::string ExportUtils::writtenOutContent(const Document& document, const Range& range,
                                           std::string_view paragraphBreak,
                                           bool keepUnresolvedMarkers) {
    MarkerWriterOptions options;
    options.unresolved = keepUnresolvedMarkers ? MarkerWriterOptions::Unresolved::KEEP
                                               : MarkerWriterOptions::Unresolved::DROP;
    // The option has to hold a string before the converter can append to it; an empty
    // paragraphBreak therefore still counts as set.
    options.paragraphBreak.emplace();
    utf8::unchecked::utf8to16(paragraphBreak.begin(), paragraphBreak.end(),
                              std::back_inserter(*options.paragraphBreak));
    return MarkerWriter::writeUtf8(document, range, options);
}

std::string ExportUtils::extractTextContent(const std::shared_ptr<Passage>& passage) {
    if (!passage || !passage->getDocument())
        return {};
    const Document& document = *passage->getDocument();
    // A border inside a surrogate pair takes the whole character rather than two lone halves.
    const auto [start, end] =
        Utf16::wholeCharacterBorders(document.getContent(), passage->getStart(), passage->getEnd());
    const Range range(start, end - start);
    return writtenOutContent(document, range, "\n\n") + "\n(" +
           toUtf8(document.getReferenceString(range)) + ")\n";
}

std::string ExportUtils::combinePassages(const std::vector<std::shared_ptr<Passage>>& passages) {
    std::string out;
    bool first = true;
    for (const auto& passage : passages) {
        std::string text = extractTextContent(passage);
        if (text.empty())
            continue;
        if (!first)
            out += "\n\n";
        first = false;
        out += text;
    }
    // Each text ends with a line feed after its reference, so without this trim the cell would end
    // in an empty line.
    std::size_t begin = 0;
    while (begin < out.size() && isSpace(out[begin]))
        ++begin;
    std::size_t end = out.size();
    while (end > begin && isSpace(out[end - 1]))
        --end;
    return out.substr(begin, end - begin);
}

std::string ExportUtils::combineCodings(const std::vector<std::shared_ptr<Coding>>& codings) {
    return combinePassages(std::vector<std::shared_ptr<Passage>>(codings.begin(), codings.end()));
}
