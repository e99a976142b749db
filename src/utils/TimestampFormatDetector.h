#pragma once

#include "utils/kastr.h"

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

/// Guesses the notation in which the timestamps of a text are written ("#HH:MM:SS#",
/// "(H:MM:SS.m)", ...), in the grammar of Timestamp, by reading every timestamp-like candidate
/// with plain character tests, scoring its notation and returning the best one when it is
/// convincing enough. One pass over at most Options::maxScanLength code units, ended early once
/// the evidence is overwhelming.
///
/// Immutable after construction; detect keeps its state on the stack and may run on any thread.
class TimestampFormatDetector {
public:
    struct Options {
        size_t maxScanLength = 100000;       ///< at most this many code units are scanned
        int defaultFormatStopCount = 3;      ///< stop once the default notation was seen this often
        int stopCount = 10;                  ///< stop once a strong notation was seen this often
        int minScore = 18;                   ///< least total score of a result; strength threshold
        kastr defaultFormat = u"#HH:MM:SS#"; ///< candidates in it get a bonus
    };

    struct Candidate {
        kastr text;    ///< wrappers and a trailing separator included
        kastr format;  ///< its notation
        int value = 0; ///< its time in milliseconds (for the order check)
        int score = 0;
        bool hasValue = true; ///< whether value takes part in the order check
        size_t length = 0;    ///< code units of text
    };

    struct FormatStats {
        int count = 0;
        int score = 0;
        int lastValue = -1;
    };

    struct Result {
        bool found = false;
        kastr format;
        int count = 0;
        int score = 0;
        size_t consumed = 0; ///< code units scanned
        bool stoppedEarly = false;
    };

    using Iterator = kastr::const_iterator;
    using StatsMap = std::map<kastr, FormatStats>;

    TimestampFormatDetector() = default;
    explicit TimestampFormatDetector(Options options) : options(std::move(options)) {}

    Result detect(Iterator begin, Iterator end) const;
    Result detect(const kastr& text) const { return detect(text.begin(), text.end()); }

    const Options& getOptions() const { return options; }

    // Character classes on UTF-16 code units, decided without the process locale.
    static bool isDigit(kachar c);             ///< ASCII digits
    static bool isBoundary(kachar c);          ///< not a letter or digit, and not '_'
    static bool isTupleSeparator(kachar c);    ///< : - . / U+2011
    static bool isFractionSeparator(kachar c); ///< , - . U+2011
    static bool isOpeningWrapper(kachar c);    ///< # ( / [
    static kachar closingWrapperFor(kachar c);

    static kastr repeated(kachar c, size_t n);
    /// For 'm' digitCount copies (at least one); for other letters two copies when the group
    /// has more than one digit or a value above 9, else one.
    static kastr numberTokenFor(int value, size_t digitCount, kachar letter);
    static long toLong(const kastr& digits);
    /// Day, month and two-digit year separated by two equal '.' or '/'.
    static bool isProbableShortDate(const std::vector<int>& numbers, const kastr& separators);

    /// Reads the candidate that starts exactly at position, if there is one.
    std::optional<Candidate> readCandidate(Iterator begin, Iterator position, Iterator end) const;
    void addCandidate(const Candidate& candidate, StatsMap& stats) const;
    Result bestResult(const StatsMap& stats, size_t consumed, bool stoppedEarly) const;

private:
    Options options;
};
