#pragma once

#include "utils/kastr.h"

/// Cuts a text into word-sized tokens for line breaking: ordinary delimiters stay at the end of
/// the word they follow; blanks, tabs and the inline timestamp and speaker markers become
/// tokens of their own (a marker is never glued to the text before it). The tokens,
/// concatenated, give the text back. Works on UTF-16 code units; every delimiter lies in the
/// basic plane, so a surrogate pair is never cut.
class Tokenizer {
public:
    /// Space, tab, timestamp marker (U+F475), speaker marker (U+F476).
    static const kastr DELIMITER_AS_TOKENS;
    /// . , ; : / - \ CR LF followed by DELIMITER_AS_TOKENS.
    static const kastr ALL_DELIMITERS;

    explicit Tokenizer(kastr text);
    virtual ~Tokenizer() = default;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    bool hasMoreTokens() const { return hasMore; }
    /// The next token; empty once there is none.
    kastr getNextToken();

    static bool isDelimiter(kachar c);
    static bool isDelimiterAsToken(kachar c);

private:
    /// The next run of the text up to a delimiter (exclusive) and that delimiter (0 at the end
    /// of the text). Every delimiter ends a run, so a trailing delimiter is followed by one more,
    /// empty run; an empty text has none.
    void takeRun(kastr& run, kachar& delimiter);

    kastr text;
    std::size_t next = 0;
    bool runsLeft = false;
    bool hasMore = false;
    bool first = true;
    bool markerPending = false;
    kachar pendingMarker = 0;
    kastr pending;
};
