#include "utils/ContentTransformer.h"

#include "utils/Markers.h"

#include <unicode/uchar.h>

#include <string>

namespace {

constexpr kachar LF = u'\n';
constexpr kachar CR = u'\r';

} // namespace

bool ContentTransformer::isWhitespace(kachar c) {
    return u_isWhitespace(static_cast<UChar32>(c));
}

ContentTransformer& ContentTransformer::trimTrailingWhitespace() {
    size_t end = text.size();
    while (end > 0 && isWhitespace(text[end - 1]))
        --end;
    text.erase(end);
    return *this;
}

ContentTransformer& ContentTransformer::trimLeadingWhitespace() {
    size_t start = 0;
    while (start < text.size() && isWhitespace(text[start]))
        ++start;
    text.erase(0, start);
    return *this;
}

ContentTransformer& ContentTransformer::trim() {
    return trimTrailingWhitespace().trimLeadingWhitespace();
}

ContentTransformer& ContentTransformer::trimWhitespaceBeforeNewlines() {
    kastr out;
    out.reserve(text.size());
    for (kachar c : text) {
        if (c == LF) {
            // Drop the run of white space (line feeds excepted) that ends here.
            while (!out.empty() && out.back() != LF && isWhitespace(out.back()))
                out.pop_back();
        }
        out.push_back(c);
    }
    text = std::move(out);
    return *this;
}

ContentTransformer& ContentTransformer::normalizeLineEndings() {
    kastr out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CR) {
            out.push_back(LF);
            if (i + 1 < text.size() && text[i + 1] == LF)
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    text = std::move(out);
    return *this;
}

ContentTransformer& ContentTransformer::convertParagraphsToNewlines() {
    kastr out;
    out.reserve(text.size() + 16);
    for (kachar c : text) {
        if (c == PAR_CHAR)
            out.append(2, LF);
        else
            out.push_back(c);
    }
    text = std::move(out);
    return *this;
}

ContentTransformer& ContentTransformer::collapseConsecutiveParagraphs() {
    kastr out;
    out.reserve(text.size());
    for (kachar c : text) {
        if (c == PAR_CHAR && !out.empty() && out.back() == PAR_CHAR)
            continue;
        out.push_back(c);
    }
    text = std::move(out);
    return *this;
}

ContentTransformer& ContentTransformer::collapseMultipleNewlines() {
    kastr out;
    out.reserve(text.size());
    size_t run = 0;
    for (kachar c : text) {
        run = c == LF ? run + 1 : 0;
        if (run <= 2)
            out.push_back(c);
    }
    text = std::move(out);
    return *this;
}

ContentTransformer& ContentTransformer::addParagraphNumbers(int startNumber) {
    int counter = startNumber;
    kastr out;
    out.reserve(text.size() + 100);
    bool labelDue = !text.empty();
    for (size_t i = 0; i < text.size(); ++i) {
        if (labelDue) {
            const std::string number = std::to_string(counter++);
            out += u'[';
            out.append(number.begin(), number.end());
            out += u"] ";
            labelDue = false;
        }
        const kachar c = text[i];
        out.push_back(c);
        if (c == PAR_CHAR) {
            labelDue = true;
        } else if (c == LF && i + 1 < text.size() && text[i + 1] == LF) {
            out.push_back(LF);
            ++i;
            labelDue = true;
        }
    }
    text = std::move(out);
    lastParagraphNumber = counter;
    return *this;
}

ContentTransformer& ContentTransformer::toAIQuery(int startNumber) {
    return toAIContribution().addParagraphNumbers(startNumber);
}

ContentTransformer& ContentTransformer::toAIContribution() {
    return collapseConsecutiveParagraphs()
        .convertParagraphsToNewlines()
        .collapseMultipleNewlines()
        .trimTrailingWhitespace();
}

ContentTransformer& ContentTransformer::prepareForTransmission() {
    return toAIContribution();
}
