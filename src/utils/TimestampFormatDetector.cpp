/*
 * Scans a bounded stretch of text and decides which timestamp notation it most likely uses. detect
 * tries readCandidate at each position it reaches, jumping past an accepted candidate and
 * advancing one code unit after a rejection. Accepted candidates go to addCandidate, which sums
 * scores per notation in a map local to the call, and bestResult picks the winner from that map.
 * Colons, wrappers and the default notation raise a candidate's score, while a probable date
 * counts for little.
 */
#include "utils/TimestampFormatDetector.h"

#include <unicode/uchar.h>

#include <algorithm>

bool TimestampFormatDetector::isDigit(kachar c) {
    return c >= u'0' && c <= u'9';
}

// A surrogate half is no letter or digit to u_isalnum, so a character outside the BMP counts as a
// boundary.
bool TimestampFormatDetector::isBoundary(kachar c) {
    return c != u'_' && !u_isalnum(static_cast<UChar32>(c));
}

bool TimestampFormatDetector::isTupleSeparator(kachar c) {
    return c == u':' || c == u'-' || c == u'.' || c == u'/' || c == u'\u2011';
}

bool TimestampFormatDetector::isFractionSeparator(kachar c) {
    return c == u',' || c == u'-' || c == u'.' || c == u'\u2011';
}

bool TimestampFormatDetector::isOpeningWrapper(kachar c) {
    return c == u'#' || c == u'(' || c == u'/' || c == u'[';
}

kachar TimestampFormatDetector::closingWrapperFor(kachar c) {
    switch (c) {
    case u'[':
        return u']';
    case u'(':
        return u')';
    default:
        return c;
    }
}

kastr TimestampFormatDetector::repeated(kachar c, size_t n) {
    return kastr(n, c);
}

// As hours, "5" gives H while "05" and "123" give HH; as milliseconds, "567" gives mmm.
kastr TimestampFormatDetector::numberTokenFor(int value, size_t digitCount, kachar letter) {
    if (letter == u'm')
        return repeated(letter, std::max<size_t>(1, digitCount));
    return repeated(letter, digitCount > 1 || value > 9 ? 2 : 1);
}

long TimestampFormatDetector::toLong(const kastr& digits) {
    long value = 0;
    for (kachar c : digits)
        value = value * 10 + (c - u'0');
    return value;
}

bool TimestampFormatDetector::isProbableShortDate(const std::vector<int>& numbers,
                                                  const kastr& separators) {
    if (numbers.size() != 3 || separators.size() < 2)
        return false;
    if (separators[0] != separators[1] || (separators[0] != u'.' && separators[0] != u'/'))
        return false;
    const auto dayOrMonth = [](int v) { return v >= 1 && v <= 31; };
    // One of the first two numbers must fit a month, in either order: 12.05.24 and 05/28/24 pass,
    // 13.14.24 does not.
    return dayOrMonth(numbers[0]) && dayOrMonth(numbers[1]) &&
           (numbers[0] <= 12 || numbers[1] <= 12) && numbers[2] < 100;
}

std::optional<TimestampFormatDetector::Candidate>
TimestampFormatDetector::readCandidate(Iterator begin, Iterator position, Iterator end) const {
    // Keeps a match from starting inside a word or number. "x[0:12:34]" is refused at the bracket
    // and then read from the 0 as an unwrapped time.
    if (position != begin && !isBoundary(*(position - 1)))
        return std::nullopt;
    Iterator it = position;
    if (it == end)
        return std::nullopt;
    kachar opening = 0, closing = 0;
    const bool wrapped = isOpeningWrapper(*it);
    if (wrapped) {
        opening = *it;
        closing = closingWrapperFor(opening);
        if (++it == end)
            return std::nullopt;
    }
    if (!isDigit(*it))
        return std::nullopt;

    std::vector<kastr> groups;
    kastr separators;
    while (it != end && isDigit(*it) && groups.size() < 4) {
        const Iterator groupStart = it;
        while (it != end && isDigit(*it))
            ++it;
        groups.emplace_back(groupStart, it);
        if (it == end)
            break;
        // A slash is both a wrapper and a tuple separator, so the closing test comes first;
        // otherwise the last slash of "/01:02/" would be consumed and the wrapper check below
        // would fail.
        if (groups.size() >= 2 && wrapped && *it == closing)
            break;
        const bool separatorOk =
            groups.size() == 3 ? isFractionSeparator(*it) : isTupleSeparator(*it);
        if (!separatorOk)
            break;
        // The separator is taken before it is known whether a digit follows, so the comma of
        // "01:02:03, text" lands in the candidate's text but not in its format.
        separators += *it;
        ++it;
    }
    if (groups.size() < 2 || groups.size() > 4)
        return std::nullopt;
    if (wrapped) {
        if (it == end || *it != closing)
            return std::nullopt;
        ++it;
    }
    // "1:02:03.4:5" fails here: the fourth group ends the loop, its colon is consumed and the 5 is
    // no boundary.
    if (it != end && !isBoundary(*it))
        return std::nullopt;

    std::vector<int> g;
    for (const kastr& group : groups) {
        if (group.empty() || group.size() > 3)
            return std::nullopt;
        g.push_back(static_cast<int>(toLong(group)));
    }
    const auto token = [&](size_t i, kachar letter) {
        return numberTokenFor(g[i], groups[i].size(), letter);
    };
    const auto sep = [&](size_t i) {
        return i < separators.size() ? kastr(1, separators[i]) : kastr();
    };

    Candidate c;
    const bool colon = !separators.empty() && separators[0] == u':';
    bool wrapperBonus = wrapped;
    if (g.size() == 2) {
        if (g[1] > 59)
            return std::nullopt;
        c.format = token(0, u'M') + sep(0) + token(1, u'S');
        c.value = (g[0] * 60 + g[1]) * 1000;
        if (wrapped) {
            c.score = colon ? 4 : 1;
        } else {
            // With the default options, 18 bare pairs such as "12:34" are needed to reach
            // minScore, as they also earn no order points.
            c.score = 1;
            c.hasValue = false;
        }
    } else if (g.size() == 3) {
        if (separators.size() < 2 || separators[1] != separators[0] || g[1] > 59 || g[2] > 999)
            return std::nullopt;
        // A third group above 59 cannot be seconds: "12:34:567" becomes MM:SS:mmm with value
        // 754567, while "01:02:03" becomes HH:MM:SS with value 3723000.
        if (g[2] > 59) {
            c.format = token(0, u'M') + sep(0) + token(1, u'S') + sep(1) + token(2, u'm');
            c.value = (g[0] * 60 + g[1]) * 1000 + g[2];
        } else {
            c.format = token(0, u'H') + sep(0) + token(1, u'M') + sep(1) + token(2, u'S');
            c.value = ((g[0] * 60 + g[1]) * 60 + g[2]) * 1000;
        }
        c.score = colon ? 18 : 2;
        // Overrides the score just set, so "(12.05.24)" drops to 1 and its format loses the
        // parentheses.
        if (isProbableShortDate(g, separators)) {
            c.score = 1;
            c.hasValue = false;
            wrapperBonus = false;
        }
    } else {
        if (separators.size() < 3 || separators[1] != separators[0] ||
            !isFractionSeparator(separators[2]) || g[1] > 59 || g[2] > 59 || g[3] > 999)
            return std::nullopt;
        c.format = token(0, u'H') + sep(0) + token(1, u'M') + sep(1) + token(2, u'S') + sep(2) +
                   token(3, u'm');
        c.value = ((g[0] * 60 + g[1]) * 60 + g[2]) * 1000 + g[3];
        c.score = colon ? 20 : 3;
    }
    // "[12:34]" gets 4 + 3 + 8 = 15, so a single one stays below the default minScore;
    // "[01:02:03]" gets 18 + 3 = 21.
    if (wrapperBonus) {
        c.format = kastr(1, opening) + c.format + kastr(1, closing);
        c.score += 3 + (g.size() == 2 ? 8 : 0);
    }
    // Has to follow the wrapping, because the format is compared with its wrappers: by default
    // "#01:02:03#" reaches 18 + 3 + 20 = 41.
    if (c.format == options.defaultFormat)
        c.score += 20;
    c.text.assign(position, it);
    c.length = c.text.size();
    return c;
}

void TimestampFormatDetector::addCandidate(const Candidate& candidate, StatsMap& stats) const {
    FormatStats& entry = stats[candidate.format];
    entry.count += 1;
    entry.score += candidate.score;
    // Reads the previous time before it is overwritten below. An equal or later time earns 2 and
    // an earlier one costs 4; the first candidate of a notation finds -1 and gets neither.
    if (candidate.hasValue && entry.lastValue >= 0)
        entry.score += entry.lastValue > candidate.value ? -4 : 2;
    entry.lastValue = candidate.value;
}

TimestampFormatDetector::Result TimestampFormatDetector::bestResult(const StatsMap& stats,
                                                                    size_t consumed,
                                                                    bool stoppedEarly) const {
    const StatsMap::value_type* best = nullptr;
    for (const auto& entry : stats) {
        // The score decides, then the count. On a full tie the notation that comes first in the
        // map's key order stays.
        if (!best || entry.second.score > best->second.score ||
            (entry.second.score == best->second.score && entry.second.count > best->second.count))
            best = &entry;
    }
    Result result;
    result.consumed = consumed;
    result.stoppedEarly = stoppedEarly;
    if (best && best->second.score >= options.minScore) {
        result.found = true;
        result.format = best->first;
        result.count = best->second.count;
        result.score = best->second.score;
    }
    return result;
}

TimestampFormatDetector::Result TimestampFormatDetector::detect(Iterator begin,
                                                                Iterator end) const {
    const size_t length = static_cast<size_t>(end - begin);
    const size_t scanLength = std::min(options.maxScanLength, length);
    const Iterator scanEnd = begin + static_cast<std::ptrdiff_t>(scanLength);
    StatsMap stats;
    size_t scanned = 0;
    Iterator position = begin;
    while (position < scanEnd) {
        // Passing scanEnd as the end makes a candidate at the scan limit read as if the text
        // stopped there; begin allows the look back at the preceding character.
        const std::optional<Candidate> candidate = readCandidate(begin, position, scanEnd);
        if (!candidate) {
            ++position;
            ++scanned;
            continue;
        }
        addCandidate(*candidate, stats);
        const FormatStats& entry = stats[candidate->format];
        const bool defaultSeenEnough = candidate->format == options.defaultFormat &&
                                       entry.count >= options.defaultFormatStopCount;
        // The candidate's own score must reach minScore too, so with the default options bare
        // pairs cannot stop the scan, however many there are.
        const bool strongSeenEnough = candidate->score >= options.minScore &&
                                      entry.count >= options.stopCount &&
                                      entry.score >= options.minScore;
        if (defaultSeenEnough || strongSeenEnough)
            return bestResult(stats, scanned + candidate->length, true);
        const size_t step = std::max<size_t>(1, candidate->length);
        position += static_cast<std::ptrdiff_t>(step);
        scanned += step;
    }
    return bestResult(stats, scanLength, false);
}
