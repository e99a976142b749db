// Search and word helpers of Document.
#include "data/Document.h"

#include "utils/Markers.h"
#include "utils/Patterns.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <vector>

namespace {

/// The class of one character that the wildcards may stand for: anything but the two markers
/// and the paragraph separator.
constexpr kachar WILDCARD_CLASS[] = u"[^\uF475\uF476\u2029]";
/// The class of what a trailing "*" runs over: the rest of the word, so that a stem search
/// ("caf*") marks the words it begins, not the rest of each paragraph it hits. White space
/// ends it as well as the markers and the paragraph separator.
constexpr kachar WORD_REST_CLASS[] = u"[^\\s\uF475\uF476\u2029]";

/// Boost's UTF-16 iterators throw on an unpaired surrogate; U+FFFD in its place keeps every
/// position and matches nothing a user types.
kastr withPairedSurrogates(const kastr& input) {
    kastr text = input;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const kachar c = text[i];
        if (Utf16::isHighSurrogate(c)) {
            if (i + 1 < n && Utf16::isLowSurrogate(text[i + 1]))
                ++i;
            else
                text[i] = u'\uFFFD';
        } else if (Utf16::isLowSurrogate(c)) {
            text[i] = u'\uFFFD';
        }
    }
    return text;
}

/// The pattern of a literal alternative with "?" and "*" wildcards; empty when the
/// alternative is to be skipped (made only of "*").
kastr wildcardPattern(const kastr& term) {
    if (std::all_of(term.begin(), term.end(), [](kachar c) { return c == u'*'; }))
        return kastr();
    kastr escaped;
    for (kachar c : term) {
        if (c == u'\\')
            escaped += u"\\\\";
        else if (kastr(u".[]{}()+|^$").find(c) != kastr::npos)
            escaped += kastr(u"\\") + c;
        else
            escaped += c;
    }
    bool trailingStar = false;
    if (!escaped.empty() && escaped.back() == u'*') {
        escaped.pop_back();
        trailingStar = true;
    }
    kastr pattern;
    for (kachar c : escaped) {
        if (c == u'?')
            pattern += WILDCARD_CLASS;
        else if (c == u'*')
            pattern += kastr(WILDCARD_CLASS) + u"*?";
        else
            pattern += c;
    }
    if (trailingStar)
        pattern += kastr(WORD_REST_CLASS) + u"*";
    return pattern;
}

std::vector<kastr> splitTerms(const kastr& term) {
    std::vector<kastr> parts;
    size_t begin = 0;
    while (begin <= term.size()) {
        size_t end = term.find(u';', begin);
        if (end == kastr::npos)
            end = term.size();
        if (end > begin)
            parts.push_back(term.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

/// The code point at the position (a lone surrogate stands for itself).
/// The compiled pattern; throws like `boost::make_u32regex`. Compiling costs more than
/// searching a paragraph, and the editor searches every shown block for one term on each paint,
/// so the patterns compiled last on this thread are kept.
boost::u32regex compiled(const kastr& pattern, boost::regex_constants::syntax_option_type flags) {
    struct Entry {
        kastr pattern;
        boost::regex_constants::syntax_option_type flags;
        boost::u32regex re;
    };
    thread_local std::vector<Entry> recent;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->pattern == pattern && it->flags == flags) {
            std::rotate(recent.begin(), it, std::next(it));
            return recent.front().re;
        }
    }
    boost::u32regex re = boost::make_u32regex(
        reinterpret_cast<const UChar*>(pattern.data()),
        reinterpret_cast<const UChar*>(pattern.data() + pattern.size()), flags);
    if (recent.size() >= 8)
        recent.pop_back();
    recent.insert(recent.begin(), Entry{pattern, flags, re});
    return re;
}

UChar32 documentSearchCodePointAt(const kastr& s, int pos) {
    UChar32 c = s[pos];
    if (U16_IS_LEAD(c) && pos + 1 < static_cast<int>(s.size()) && U16_IS_TRAIL(s[pos + 1]))
        c = U16_GET_SUPPLEMENTARY(c, s[pos + 1]);
    else if (U16_IS_TRAIL(c) && pos > 0 && U16_IS_LEAD(s[pos - 1]))
        c = U16_GET_SUPPLEMENTARY(s[pos - 1], c);
    return c;
}

} // namespace

FindResult Document::find(const kastr& term, int mode) const {
    return find(term, Range(0, getContentLength()), mode);
}

FindResult Document::find(const kastr& term, const Range& range, int mode) const {
    FindResult result;
    const int size = getContentLength();
    const int from = std::clamp(range.getStart(), 0, size);
    const int to = std::clamp(range.getEnd(), from, size);
    // The range and a stretch in front of it (what a look-behind, a word boundary or the
    // previous character sees) are read, not the whole content: the editor searches each shown
    // block of a long transcript on every paint.
    constexpr int CONTEXT = 256;
    const int window = std::max(0, from - CONTEXT);
    const kastr text =
        withPairedSurrogates(getContent().substr(std::size_t(window), std::size_t(to - window)));
    std::vector<Range> hits;
    for (const kastr& alternative : splitTerms(term)) {
        kastr pattern = (mode & SEARCH_REGEX) ? alternative : wildcardPattern(alternative);
        if (pattern.empty())
            continue;
        if (mode & SEARCH_WHOLE_WORD)
            pattern = u"\\b(?:" + pattern + u")\\b";
        pattern = withPairedSurrogates(pattern);
        boost::u32regex re;
        try {
            boost::regex_constants::syntax_option_type flags = boost::regex_constants::perl;
            if (!(mode & SEARCH_CASE_SENSITIVE))
                flags = flags | boost::regex_constants::icase;
            re = compiled(pattern, flags);
        } catch (const std::exception& e) {
            result.setInvalid(alternative, e.what());
            continue;
        }
        const auto base = text.cbegin();
        auto pos = base + (from - window);
        const auto last = base + (to - window);
        boost::match_flag_type flags = boost::match_default;
        if (from > window)
            flags = flags | boost::match_prev_avail;
        kamatch m;
        try {
            while (pos < last && boost::u32regex_search(pos, last, m, re, flags, base)) {
                const int start = window + static_cast<int>(m[0].first - base);
                const int end = window + static_cast<int>(m[0].second - base);
                if (end > start) {
                    hits.emplace_back(start, end - start);
                    pos = m[0].second;
                } else {
                    // An empty match: step over one character (both units of a pair).
                    pos = m[0].second + 1;
                    if (pos < last && U16_IS_TRAIL(*pos) && U16_IS_LEAD(*(pos - 1)))
                        ++pos;
                }
                flags = flags | boost::match_prev_avail;
            }
        } catch (const std::exception& e) {
            // The engine gives up on some patterns over long texts (too complex to match).
            result.setInvalid(alternative, e.what());
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Range& a, const Range& b) {
        return a.getStart() != b.getStart() ? a.getStart() < b.getStart()
                                            : a.getLength() > b.getLength();
    });
    for (const Range& hit : hits)
        if (result.empty() || hit.getStart() >= result.back().getEnd())
            result.push_back(hit);
    return result;
}

int Document::findFirstInRange(const kastr& chars, int start, int length) const {
    const int size = getContentLength();
    const int from = std::max(0, start);
    const int to = std::min(size, start + length);
    for (int p = from; p < to; ++p)
        if (chars.find(getContent()[p]) != kastr::npos)
            return p - start;
    return -1;
}

bool Document::isWordCharAt(int pos) const {
    return isWordChar(getContent(), pos);
}

bool Document::isWordChar(const kastr& text, int pos) {
    if (pos < 0 || pos >= static_cast<int>(text.size()))
        return false;
    const kachar c = text[pos];
    if (c == u'(' || c == u')' || c == TS_CHAR || c == PERSON_CHAR || c == PAR_CHAR)
        return false;
    // ASCII without asking ICU (word counts run over whole texts): its white space is the tab
    // through the carriage return and the space.
    if (c < 0x80)
        return !(c == u' ' || (c >= u'\t' && c <= u'\r'));
    return !u_hasBinaryProperty(documentSearchCodePointAt(text, pos), UCHAR_WHITE_SPACE);
}

Range Document::getWordRange(int pos) const {
    int p = pos;
    if (!isWordCharAt(p))
        p = pos - 1;
    if (!isWordCharAt(p))
        return Range::NULL_RANGE;
    int start = p;
    while (isWordCharAt(start - 1))
        --start;
    int end = p + 1;
    while (isWordCharAt(end))
        ++end;
    return Range(start, end - start);
}

Range Document::getWordBefore(int pos) const {
    int p = std::min(pos, getContentLength()) - 1;
    while (p >= 0 && !isWordCharAt(p))
        --p;
    if (p < 0)
        return Range::NULL_RANGE;
    int start = p;
    while (isWordCharAt(start - 1))
        --start;
    return Range(start, p + 1 - start);
}

Range Document::getWordAfter(int pos) const {
    const int size = getContentLength();
    int p = std::max(0, pos);
    while (p < size && !isWordCharAt(p))
        ++p;
    if (p >= size)
        return Range::NULL_RANGE;
    int end = p;
    while (isWordCharAt(end))
        ++end;
    return Range(p, end - p);
}

int Document::getWordstartOnLeft(int pos) const {
    Range word = getWordBefore(pos);
    return word == Range::NULL_RANGE ? 0 : word.getStart();
}

int Document::getNextWordBegin(int pos) const {
    const int size = getContentLength();
    int p = std::max(0, pos);
    while (p < size && isWordCharAt(p))
        ++p;
    Range next = getWordAfter(p);
    return next == Range::NULL_RANGE ? size : next.getStart();
}

int Document::getWordCountInRange(const Range& range) const {
    const int from = std::max(0, range.getStart());
    const int to = std::min(getContentLength(), range.getEnd());
    int count = 0;
    bool inWord = false;
    for (int p = from; p < to; ++p) {
        const bool word = isWordCharAt(p);
        if (word && !inWord)
            ++count;
        inWord = word;
    }
    return count;
}

Range Document::getRangeBoundedByCharClass(int pos, const kastr& set) const {
    const int size = getContentLength();
    if (pos < 0 || pos >= size)
        return Range::NULL_RANGE;
    const kastr& c = getContent();
    int start = pos;
    while (start > 0 && set.find(c[start - 1]) == kastr::npos)
        --start;
    int end = start;
    while (end < size && set.find(c[end]) == kastr::npos)
        ++end;
    return Range(start, end - start);
}

namespace {

bool isAlnumAt(const kastr& s, int pos) {
    return pos >= 0 && pos < static_cast<int>(s.size()) &&
           u_isalnum(documentSearchCodePointAt(s, pos));
}

} // namespace

Range Document::getRangeByWords(const Range& range, int count) const {
    const int size = getContentLength();
    int start = std::clamp(range.getStart(), 0, size);
    int end = std::clamp(range.getEnd(), start, size);
    if (isWordCharAt(start))
        while (isWordCharAt(start - 1))
            --start;
    if (end > start && isWordCharAt(end - 1))
        while (isWordCharAt(end))
            ++end;
    const kastr& c = getContent();
    for (int i = 0; i < count && start > 0; ++i) {
        int p = start - 1;
        while (p >= 0 && !isAlnumAt(c, p))
            --p;
        while (p >= 0 && isAlnumAt(c, p))
            --p;
        start = p + 1;
    }
    for (int i = 0; i < count && end < size; ++i) {
        int p = end;
        while (p < size && !isAlnumAt(c, p))
            ++p;
        while (p < size && isAlnumAt(c, p))
            ++p;
        end = p;
    }
    return Range(start, end - start);
}

Range Document::getRangeByParagraphBounding(const Range& range) const {
    const int start = getParaStartForPosition(range.getStart());
    const int index = getParagraphIndexByCharIndex(std::max(range.getStart(), range.getEnd() - 1));
    const int next = getParaStartPosition(index + 1);
    const int end = (index < 0 || next < 0) ? getContentLength() : next;
    return Range(start, std::max(0, end - start));
}
