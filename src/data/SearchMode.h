#pragma once

#include "utils/Range.h"
#include "utils/kastr.h"

#include <vector>

/// How `Document::find` matches a term (bits, stored as int; 0 is a case-insensitive plain
/// search).
///
/// Without `SEARCH_REGEX` each ";"-separated alternative is taken literally except for two
/// wildcards: "?" stands for one character and "*" for a run of characters (the shortest),
/// neither of which crosses a timestamp marker, a speaker marker or a paragraph separator. A
/// trailing "*" stands for the rest of the word: the longest run of characters that are neither
/// white space nor those markers nor the separator. Alternatives that are empty or made only of
/// "*" are skipped. With
/// `SEARCH_REGEX` each alternative is a regular expression (Perl syntax) taken unchanged.
enum SearchMode : int {
    SEARCH_DEFAULT = 0,
    SEARCH_CASE_SENSITIVE = 1, ///< without it letter case is ignored
    SEARCH_WHOLE_WORD = 2,     ///< each alternative enclosed in word boundaries
    SEARCH_REGEX = 4,          ///< alternatives are regular expressions
};

/// The hits of a search (a list of ranges in content order) and whether every alternative of
/// the term could be used. An alternative that is not a valid regular expression contributes
/// no hits; the first such alternative and the regular-expression library's message are kept
/// so that a search bar can show them. Searching never throws for a bad pattern.
class FindResult : public std::vector<Range> {
public:
    /// True when every alternative was a valid pattern.
    bool isValid() const { return error_.empty(); }
    /// The first alternative that was rejected, as typed (empty when all were valid).
    const kastr& getInvalidTerm() const { return invalidTerm_; }
    /// The library's message for it (UTF-8; empty when all were valid).
    const std::string& getError() const { return error_; }
    void setInvalid(const kastr& term, const std::string& error) {
        if (isValid()) {
            invalidTerm_ = term;
            error_ = error.empty() ? std::string("invalid pattern") : error;
        }
    }

private:
    kastr invalidTerm_;
    std::string error_;
};
