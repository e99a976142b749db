#pragma once

#include <wx/string.h>

#include <memory>

class wxStringTokenizer;

/// Cuts a text into word-sized tokens for line breaking: ordinary delimiters stay at the end of
/// the word they follow; blanks, tabs and the inline timestamp and speaker markers become
/// tokens of their own (a marker is never glued to the text before it).
class Tokenizer {
public:
    /// Space, tab, timestamp marker (U+F475), speaker marker (U+F476).
    static const wxString DELIMITER_AS_TOKENS;
    /// . , ; : / - \ CR LF followed by DELIMITER_AS_TOKENS.
    static const wxString ALL_DELIMITERS;

    explicit Tokenizer(const wxString& text);
    virtual ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    bool hasMoreTokens() const { return hasMore; }
    wxString getNextToken();

private:
    std::unique_ptr<wxStringTokenizer> splitter;
    bool hasMore = false;
    bool first = true;
    bool markerPending = false;
    wxUniChar pendingMarker;
    wxString pending;
};
