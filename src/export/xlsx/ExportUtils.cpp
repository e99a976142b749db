#include "export/xlsx/ExportUtils.h"

#include "data/Coding.h"
#include "data/Document.h"
#include "data/Passage.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"
#include "utils/Range.h"
#include "utils/Timestamp.h"

#include <iterator>
#include <map>
#include <utf8.h>

namespace {

void appendCodePoint(std::string& out, char32_t cp) {
    utf8::unchecked::append(cp, std::back_inserter(out));
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string ExportUtils::toUtf8(const kastr& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                const char32_t cp =
                    0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
                appendCodePoint(out, cp);
                ++i;
            }
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            continue;
        appendCodePoint(out, unit);
    }
    return out;
}

std::string ExportUtils::writtenOutContent(const Document& document, const Range& range,
                                           std::string_view paragraphBreak,
                                           bool keepUnresolvedMarkers) {
    const kastr content = document.getSubcontent(range);
    const int start = range.getStart();
    std::map<int, kastr> replacements;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != PERSON_CHAR)
            continue;
        if (auto person = PersonRegistry::getPerson(&document, start + static_cast<int>(i)))
            replacements[static_cast<int>(i)] = person->getName() + u": ";
    }
    if (const auto* text = dynamic_cast<const Text*>(&document)) {
        for (const auto& [position, timestamp] : text->getVisibleTimestampsInRange(range)) {
            const int at = position - start;
            if (at >= 0 && at < static_cast<int>(content.size()) && content[at] == TS_CHAR)
                replacements[at] = text->toDisplayTimestamp(timestamp).getKaString();
        }
    }
    if (!keepUnresolvedMarkers) {
        for (std::size_t i = 0; i < content.size(); ++i)
            if ((content[i] == PERSON_CHAR || content[i] == TS_CHAR) &&
                !replacements.count(static_cast<int>(i)))
                replacements[static_cast<int>(i)] = kastr();
    }
    kastr written = content;
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
        written.replace(static_cast<std::size_t>(it->first), 1, it->second);

    std::string out;
    out.reserve(written.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i <= written.size(); ++i) {
        if (i == written.size() || written[i] == PAR_CHAR) {
            out += toUtf8(written.substr(from, i - from));
            if (i < written.size())
                out += paragraphBreak;
            from = i + 1;
        }
    }
    return out;
}

std::string ExportUtils::extractTextContent(const std::shared_ptr<Passage>& passage) {
    if (!passage || !passage->getDocument())
        return {};
    const Document& document = *passage->getDocument();
    const Range& range = passage->getRange();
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
