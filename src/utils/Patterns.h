#pragma once

#include "utils/kastr.h"

#include <boost/regex/icu.hpp>

#include <mutex>
#include <optional>

// Regular expressions over document text (kastr, UTF-16). They are Boost.Regex with ICU
// (boost::u32regex), Perl syntax, so match positions count UTF-16 code units like every other
// position in the program.
//
// Kept apart from the plain constants: this header pulls in Boost.Regex and ICU.

/// Match results over a kastr: search with iterators of the string, e.g.
/// boost::u32regex_search(text.cbegin(), text.cend(), m, WORD_REGEX.get()).
using kamatch = boost::match_results<kastr::const_iterator>;

/// A pattern compiled on first use and then shared read-only by every thread. Constant-
/// initialised, so it is usable from any static initialiser whatever the order of translation
/// units. Converts to the compiled boost::u32regex.
class LazyU32Regex {
public:
    constexpr explicit LazyU32Regex(const kachar* pattern) : m_pattern(pattern) {}
    LazyU32Regex(const LazyU32Regex&) = delete;
    LazyU32Regex& operator=(const LazyU32Regex&) = delete;

    /// The compiled pattern. Thread-safe; compiles at most once.
    const boost::u32regex& get() const {
        std::call_once(m_once, [this] {
            m_regex.emplace(boost::make_u32regex(reinterpret_cast<const UChar*>(m_pattern)));
        });
        return *m_regex;
    }
    operator const boost::u32regex&() const { return get(); }

    const kachar* pattern() const { return m_pattern; }

private:
    const kachar* m_pattern;
    mutable std::once_flag m_once;
    mutable std::optional<boost::u32regex> m_regex;
};

/// A word: a maximal run of characters that are neither white space nor "(" nor ")" nor a
/// timestamp marker (U+F475), speaker marker (U+F476) or paragraph separator (U+2029).
inline constexpr kachar WORD_REGEX_STRING[] = u"[^\\s\\(\\)\uF475\uF476\u2029]+";
inline constinit const LazyU32Regex WORD_REGEX{WORD_REGEX_STRING};

/// A pause of dots in parentheses, such as (..); group 1 holds the dots.
inline constexpr kachar BREAK1_REGEX_STRING[] = u"\\((\\.+)\\)";
inline constinit const LazyU32Regex BREAK1_REGEX{BREAK1_REGEX_STRING};

/// A pause of a number of seconds in parentheses, (3) or (3s); group 1 holds the digits.
inline constexpr kachar BREAK2_REGEX_STRING[] = u"\\((\\d+)s?\\)";
inline constinit const LazyU32Regex BREAK2_REGEX{BREAK2_REGEX_STRING};
