/*
 * Counts the words of a document and refuses an insertion that would take the count above the
 * maximum. The limit is tested on the text as it would read afterwards: the candidate is built,
 * its words are counted, and the count becomes a limit state. Nothing here changes the document,
 * so the caller has to act on the answer.
 */
#include "editorcore/EditorInputPolicy.h"

#include "data/Document.h"
#include "utils/Markers.h"

#include <algorithm>

bool MaxServerWordsInputPolicy::isServerWordSeparator(kachar c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == PAR_CHAR;
}

int MaxServerWordsInputPolicy::countServerWords(std::u16string_view text) {
    int words = 0;
    // The start counts as a separator, so a word at the very beginning is counted. In "ab  c" the
    // count rises at a and at c, which gives 2.
    bool previousSeparator = true;
    for (const kachar c : text) {
        const bool separator = isServerWordSeparator(c);
        if (!separator && previousSeparator)
            ++words;
        previousSeparator = separator;
    }
    return words;
}

// With a limit of 3, three words are reached but not exceeded, and four are both; remaining is 0
// in either case.
EditorInputLimitState MaxServerWordsInputPolicy::buildState(int words, int limit) {
    EditorInputLimitState state;
    state.words = words;
    state.limit = limit;
    state.hasLimit = limit >= 1;
    state.reached = state.hasLimit && words >= limit;
    state.exceeded = state.hasLimit && words > limit;
    state.remaining = state.hasLimit && limit >= words ? limit - words : 0;
    return state;
}

kastr MaxServerWordsInputPolicy::buildCandidate(const Document* document, const Range& range,
                                                const kastr& text) {
    if (!document)
        return text;
    const kastr& content = document->getContent();
    const int length = static_cast<int>(content.size());
    const int start = std::clamp(range.getStart(), 0, length);
    // The length is cut to what is left behind the start: with 10 characters, a range at 8 of
    // length 5 replaces 2.
    const int replaced = std::clamp(range.getLength(), 0, length - start);
    kastr candidate;
    candidate.reserve(content.size() - replaced + text.size());
    candidate.append(content, 0, start);
    candidate += text;
    candidate.append(content, start + replaced, kastr::npos);
    return candidate;
}

EditorInputLimitState MaxServerWordsInputPolicy::evaluate(const Document* document) const {
    return buildState(document ? countServerWords(document->getContent()) : 0, maxWords);
}

EditorInputConstraint MaxServerWordsInputPolicy::constrainInsertion(const Document* document,
                                                                    const Range& range,
                                                                    const kastr& text) const {
    EditorInputConstraint answer{text, true, false, {}};
    if (maxWords > 0 && !text.empty()) {
        // The whole candidate is counted because an insertion can split or join words: a blank
        // typed inside "ab" adds one.
        answer.state =
            buildState(countServerWords(buildCandidate(document, range, text)), maxWords);
        if (answer.state.exceeded) {
            answer.allowed = false;
            answer.blocked = true;
            answer.text.clear();
        }
    } else {
        // Without a limit, or with empty text, nothing is refused, even in a document already
        // above the limit.
        answer.state = evaluate(document);
    }
    return answer;
}
