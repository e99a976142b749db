/*
 * Splits a text into tokens that, joined in order, give the whole text back. A run normally keeps
 * the delimiter that ended it, but a TS_CHAR or PERSON_CHAR after a non-empty run becomes a piece
 * of its own. getNextToken reads one piece ahead and keeps it in pending, where it starts the
 * token of the next call.
 */
#include "utils/Tokenizer.h"

#include "utils/Markers.h"

#include <utility>

const kastr Tokenizer::DELIMITER_AS_TOKENS =
    kastr(WHITESPACE_CHAR_STRING) + CHAR_TAB + TS_STRING + PERSON_STRING;
const kastr Tokenizer::ALL_DELIMITERS = kastr(u".,;:/-\\\r\n") + DELIMITER_AS_TOKENS;

bool Tokenizer::isDelimiterAsToken(kachar c) {
    return c == WHITESPACE_CHAR || c == TAB_CHAR || c == TS_CHAR || c == PERSON_CHAR;
}

bool Tokenizer::isDelimiter(kachar c) {
    switch (c) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'/':
    case u'-':
    case u'\\':
    case u'\r':
    case u'\n':
        return true;
    default:
        return isDelimiterAsToken(c);
    }
}

Tokenizer::Tokenizer(kastr input) : text(std::move(input)) {
    runsLeft = !text.empty();
    hasMore = runsLeft;
}

void Tokenizer::takeRun(kastr& run, kachar& delimiter) {
    std::size_t end = next;
    while (end < text.size() && !isDelimiter(text[end]))
        ++end;
    run.assign(text, next, end - next);
    if (end < text.size()) {
        delimiter = text[end];
        next = end + 1;
    } else {
        // 0 tells the caller that the text ended. A text ending in a delimiter yields one more,
        // empty run before runsLeft is cleared.
        delimiter = 0;
        next = end;
        runsLeft = false;
    }
}

kastr Tokenizer::getNextToken() {
    kastr result = std::move(pending);
    pending.clear();
    while (markerPending || runsLeft) {
        kastr piece;
        kachar delimiter = 0;
        bool runNonEmpty = false;
        if (markerPending) {
            // The marker that ended the previous run becomes a piece of its own.
            delimiter = pendingMarker;
            markerPending = false;
        } else {
            takeRun(piece, delimiter);
            runNonEmpty = !piece.empty();
            markerPending = runNonEmpty && (delimiter == TS_CHAR || delimiter == PERSON_CHAR);
            if (markerPending)
                pendingMarker = delimiter;
        }
        const bool hasDelimiter = delimiter != 0;
        if (hasDelimiter && !markerPending)
            piece += delimiter;
        // The opening piece is taken untested; otherwise a text starting with a word would give an
        // empty first token.
        if (first) {
            result += piece;
            first = false;
            continue;
        }
        // Bare punctuation joins the token before it, so "a,,b" gives "a,," and "b", unless that
        // token is a lone delimiter from isDelimiterAsToken.
        if (runNonEmpty || (hasDelimiter && isDelimiterAsToken(delimiter)) ||
            (result.size() == 1 && isDelimiterAsToken(result[0]))) {
            pending = std::move(piece);
            break;
        }
        result += piece;
    }
    hasMore = runsLeft || !pending.empty() || markerPending;
    return result;
}
