#include "export/RefiPlainText.h"

#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"
#include "utils/Timestamp.h"
#include "xml/XmlStrings.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The expansions of the markers of a document, by content position.
std::map<int, std::u16string> markerExpansions(const Document& document) {
    std::map<int, std::u16string> expansions;
    if (const auto* text = dynamic_cast<const Text*>(&document))
        for (const auto& [position, timestamp] : text->getVisibleTimestamps())
            expansions[position] = timestamp.getKaString();
    for (int position : document.getPersonCharPositions())
        if (const auto person = PersonRegistry::getPerson(&document, position))
            expansions[position] = person->getName() + u": ";
    return expansions;
}

std::vector<TextReplacementMap::Edit> buildText(const Document& document, std::u16string& out) {
    const std::u16string& content = document.getContent();
    const std::map<int, std::u16string> expansions = markerExpansions(document);
    std::vector<TextReplacementMap::Edit> edits;
    out.clear();
    out.reserve(content.size());
    const int size = static_cast<int>(content.size());
    for (int p = 0; p < size; ++p) {
        const char16_t c = content[p];
        if (const auto it = expansions.find(p); it != expansions.end() && !it->second.empty()) {
            out += it->second;
            // The marker stands for the first character; the rest is inserted after it.
            const int extra = static_cast<int>(it->second.size()) - 1;
            if (extra > 0)
                edits.push_back({Range(p + 1, 0), extra});
            continue;
        }
        if (c == PAR_CHAR || c == NEW_LIGN_CHAR) {
            out += u'\n';
        } else if (c == u'\r') {
            if (p + 1 < size && content[p + 1] == u'\n')
                edits.push_back({Range(p, 1), 0}); // the line feed that follows stands for both
            else
                out += u'\n';
        } else if (isHighSurrogate(c) && p + 1 < size && isLowSurrogate(content[p + 1])) {
            out += c;
            out += content[++p];
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            out += u'\uFFFD';
        } else {
            out += c;
        }
    }
    // Insertions after a marker and the removal of a carriage return may share a start: the
    // insertion (empty range) first.
    std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) {
        return a.range.getStart() < b.range.getStart() ||
               (a.range.getStart() == b.range.getStart() &&
                a.range.getLength() < b.range.getLength());
    });
    return edits;
}

} // namespace

RefiPlainText::RefiPlainText(const Document& document)
    : map_([&] {
          auto edits = buildText(document, text_);
          return TextReplacementMap(std::move(edits), true);
      }()) {}

std::string RefiPlainText::utf8() const {
    return XmlStrings::toUtf8(text_);
}

int RefiPlainText::exportPosition(int contentPosition) const {
    const int units = map_.mapPosition(contentPosition, true);
    if constexpr (!countsCodePoints) {
        return units;
    } else {
        int points = 0;
        for (int i = 0; i < units && i < static_cast<int>(text_.size()); ++i)
            if (!(isLowSurrogate(text_[i]) && i > 0 && isHighSurrogate(text_[i - 1])))
                ++points;
        return points;
    }
}
