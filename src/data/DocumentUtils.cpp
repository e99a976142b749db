#include "data/DocumentUtils.h"

#include "data/Document.h"
#include "data/MarkerWriter.h"
#include "data/StyleList.h"
#include "utils/Markers.h"
#include "utils/Range.h"

#include <algorithm>

namespace {

void replaceAll(kastr& text, const kastr& from, const kastr& to) {
    kastr out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t at = text.find(from, pos);
        if (at == kastr::npos)
            break;
        out.append(text, pos, at - pos);
        out += to;
        pos = at + from.size();
    }
    out.append(text, pos, kastr::npos);
    text = std::move(out);
}

} // namespace

bool compare_pos_start_style(const PositionStyleEvent& a, const PositionStyleEvent& b) {
    if (a.position != b.position)
        return a.position < b.position;
    if (a.start != b.start)
        return !a.start;
    return a.style < b.style;
}

std::vector<int> DocumentUtils::getShiftedParagraphSeparators(const kastr& text, int shift) {
    std::vector<int> result;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == PAR_CHAR)
            result.push_back(static_cast<int>(i) + shift);
    return result;
}

std::vector<int> DocumentUtils::getParagraphSeparators(const kastr& text) {
    return getShiftedParagraphSeparators(text, 0);
}

std::vector<int> DocumentUtils::getParagraphSeparators(const Document& document) {
    return getParagraphSeparators(document.getContent());
}

std::vector<int> DocumentUtils::getParaStartsFromParaSeps(const kastr& text) {
    return getShiftedParagraphSeparators(text, 1);
}

bool DocumentUtils::validateParagraphs(const Document& document) {
    const std::vector<int> starts = document.getParaStarts();
    const std::vector<int> seps = getParagraphSeparators(document);
    if (starts.size() != seps.size() + 1)
        return false;
    for (size_t i = 0; i < seps.size(); ++i)
        if (seps[i] + 1 != starts[i + 1])
            return false;
    return true;
}

std::vector<int> DocumentUtils::getNewlines(const Document& document) {
    std::vector<int> result;
    const kastr& c = document.getContent();
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] == NEW_LIGN_CHAR)
            result.push_back(static_cast<int>(i));
    return result;
}

std::string DocumentUtils::extractPlainText(const std::shared_ptr<Document>& document,
                                            bool displayTimes) {
    if (!document)
        return {};
    MarkerWriterOptions options;
    options.displayTimes = displayTimes;
    options.unresolved = MarkerWriterOptions::Unresolved::DROP;
    options.paragraphBreak = NEW_LIGN_SIGN;
    return MarkerWriter::writeUtf8(*document, Range(0, document->getContentLength()), options);
}

std::vector<PositionStyleEvent> DocumentUtils::buildStyleEventList(const Document& document,
                                                                   const Range& range) {
    const StyleList styles = document.getStylingsInRange(range);
    std::vector<PositionStyleEvent> events;
    for (int flag : StyleList::styleTypes)
        for (const Range& r : styles.getStyleRanges(flag)) {
            events.emplace_back(r.getStart(), flag, true);
            events.emplace_back(r.getEnd(), flag, false);
        }
    std::stable_sort(events.begin(), events.end(), compare_pos_start_style);
    return events;
}

ContentTransformer DocumentUtils::transform(const kastr& text) {
    return ContentTransformer(text);
}

std::vector<int> DocumentUtils::convertDoubleNewlineToParaStart(kastr& text) {
    replaceAll(text, u"\r\n", u"\n");
    replaceAll(text, u"\r", u"\n");
    replaceAll(text, u"\n\n", PAR_SIGN);
    return getParaStartsFromParaSeps(text);
}

std::vector<int> DocumentUtils::convertNewlineToParaStart(kastr& text) {
    // CR LF, then a lone CR, then a lone LF each become one paragraph sign, in one pass in
    // place that also notes the starts (a pasted megabyte comes this way); the text only gets
    // shorter.
    std::vector<int> starts;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        kachar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            c = PAR_CHAR;
        }
        text[out++] = c;
        if (c == PAR_CHAR)
            starts.push_back(static_cast<int>(out));
    }
    text.resize(out);
    return starts;
}
