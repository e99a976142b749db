#include "import/RefiSourceText.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "utils/IncomingText.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <climits>
#include <utf8.h>

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr char16_t kParagraphSign = u'\u2029';

/// Letters, digits and everything else that belongs to a word; white space, controls and
/// punctuation do not.
bool isWordUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
               c == u'_';
    if (c <= 0xBF)
        return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x2000 && c <= 0x206F) // general punctuation and spaces
        return false;
    if (c >= 0x3000 && c <= 0x303F) // CJK punctuation
        return false;
    if (c == 0xFEFF || c == 0xFFFD)
        return false;
    return true;
}

// windows-1252 for 0x80..0x9F; the other bytes are Latin-1.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// Length of the maximal invalid subpart that starts at `at`: the lead byte and the
/// continuation bytes that could still have completed it (at least one byte).
std::size_t invalidSubpart(std::string_view bytes, std::size_t at) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    std::size_t needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        needed = 2;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        needed = 3;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t length = 1;
    while (length <= needed && at + length < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[at + length]);
        if (c < low || c > high)
            break;
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    return std::min(length, needed == 0 ? std::size_t{1} : needed);
}

/// UTF-8 to UTF-16, each maximal invalid subpart one U+FFFD. Returns the replaced count and
/// the bytes they covered.
std::pair<std::size_t, std::size_t> utf8Replacing(std::string_view bytes, kastr& out) {
    out.reserve(out.size() + bytes.size());
    std::size_t replaced = 0, invalidBytes = 0;
    auto at = bytes.begin();
    while (at != bytes.end()) {
        const auto bad = utf8::find_invalid(at, bytes.end());
        utf8::unchecked::utf8to16(at, bad, std::back_inserter(out));
        if (bad == bytes.end())
            break;
        const std::size_t length =
            invalidSubpart(bytes, static_cast<std::size_t>(bad - bytes.begin()));
        out += u'\uFFFD';
        ++replaced;
        invalidBytes += length;
        at = bad + static_cast<std::ptrdiff_t>(length);
    }
    return {replaced, invalidBytes};
}

kastr normalisedQuote(std::u16string_view text) {
    kastr out;
    for (char16_t c : text) {
        if (c == kCr)
            continue;
        out += (c == 0x2029 || c == 0x2028) ? kLf : c;
    }
    const auto first = out.find_first_not_of(u" \t\n");
    if (first == kastr::npos)
        return {};
    const auto last = out.find_last_not_of(u" \t\n");
    return out.substr(first, last - first + 1);
}

} // namespace

namespace {

/// The k-th smallest (from 0) of two sorted lists of distinct values taken together.
int mergedAt(const std::vector<int>& a, const std::vector<int>& b, std::size_t k) {
    // i of the k + 1 smallest come from a, the rest from b: the least i for which a's next
    // value lies above the last one taken from b.
    std::size_t low = k + 1 > b.size() ? k + 1 - b.size() : 0;
    std::size_t high = std::min(k + 1, a.size());
    while (low < high) {
        const std::size_t i = low + (high - low) / 2;
        if (a[i] < b[k - i])
            low = i + 1;
        else
            high = i;
    }
    const std::size_t fromB = k + 1 - low;
    return std::max(low > 0 ? a[low - 1] : INT_MIN, fromB > 0 ? b[fromB - 1] : INT_MIN);
}

} // namespace

const std::vector<RefiReading>& RefiReading::all() {
    static const std::vector<RefiReading> readings{
        {false, false}, {false, true}, {true, false}, {true, true}};
    return readings;
}

RefiSourceText::RefiSourceText(kastr raw) : raw_(std::move(raw)) {
    if (!raw_.empty() && raw_.front() == 0xFEFF)
        raw_.erase(0, 1);
    rawSize_ = static_cast<int>(raw_.size());
    for (std::size_t i = 0; i < raw_.size(); ++i) {
        if (isDroppedFromIncomingText(raw_[i]))
            dropped_.push_back(static_cast<int>(i));
        if (i == 0)
            continue;
        if (raw_[i] == kLf && raw_[i - 1] == kCr)
            crlfs_.push_back(static_cast<int>(i - 1));
        else if (Utf16::isLowSurrogate(raw_[i]) && Utf16::isHighSurrogate(raw_[i - 1]))
            surrogates_.push_back(static_cast<int>(i - 1));
    }
    // Kept for the whole import of an archive, one set per source: no room to grow.
    surrogates_.shrink_to_fit();
    crlfs_.shrink_to_fit();
    dropped_.shrink_to_fit();
}

kastr RefiSourceText::takeContent(kastr* spare) {
    // Marker characters of the file would stand as markers with nothing behind them; the
    // positions the file counts still refer to the raw text (`contentIndex`).
    kastr content = std::move(raw_);
    raw_.clear();
    cleanIncomingTextInPlace(content);
    // In place, so the document's string is the one decoded, with no copy left behind.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        char16_t c = content[i];
        if (c == kCr || c == kLf) {
            if (c == kCr && i + 1 < content.size() && content[i + 1] == kLf)
                ++i;
            c = kParagraphSign;
        }
        content[kept++] = c;
    }
    content.resize(kept);
    if (spare && content.capacity() > content.size()) {
        kastr own(content);
        *spare = std::move(content);
        spare->clear();
        return own;
    }
    // Slack from an estimate made before decoding is given back.
    if (content.capacity() > content.size() + content.size() / 8)
        content.shrink_to_fit();
    return content;
}

std::size_t RefiSourceText::positionBytes() const {
    return (surrogates_.capacity() + crlfs_.capacity() + dropped_.capacity()) * sizeof(int);
}

std::optional<int> RefiSourceText::rawIndex(long long position, const RefiReading& reading) const {
    if (position < 0)
        return std::nullopt;
    if (!reading.codePoints && !reading.crlfAsOne) {
        if (position > rawSize_)
            return std::nullopt;
        return static_cast<int>(position);
    }
    // Each collapsed pair j starts at counted position pair(j) - j, a strictly growing
    // sequence; the pairs counted before the position each add one raw unit. The combined
    // reading counts both kinds of pair, taken from the two lists as one sorted sequence
    // without building it.
    const bool both = reading.codePoints && reading.crlfAsOne;
    const std::vector<int>& pairs = reading.codePoints ? surrogates_ : crlfs_;
    const std::size_t count = both ? surrogates_.size() + crlfs_.size() : pairs.size();
    auto pair = [&](std::size_t j) { return both ? mergedAt(surrogates_, crlfs_, j) : pairs[j]; };
    if (position > static_cast<long long>(rawSize_) - static_cast<long long>(count))
        return std::nullopt;
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (pair(mid) - static_cast<long long>(mid) < position)
            low = mid + 1;
        else
            high = mid;
    }
    return static_cast<int>(position + static_cast<long long>(low));
}

int RefiSourceText::contentIndex(int rawIndex) const {
    // Every CR LF pair whose LF lies before the index counts one less, and so does every
    // dropped unit before it.
    const auto before = std::lower_bound(crlfs_.begin(), crlfs_.end(), rawIndex - 1);
    const auto gone = std::lower_bound(dropped_.begin(), dropped_.end(), rawIndex);
    return rawIndex - static_cast<int>(before - crlfs_.begin()) -
           static_cast<int>(gone - dropped_.begin());
}

bool RefiSourceText::splitsPair(int rawIndex) const {
    if (rawIndex <= 0 || rawIndex >= static_cast<int>(raw_.size()))
        return false;
    const char16_t before = raw_[static_cast<std::size_t>(rawIndex) - 1];
    const char16_t after = raw_[static_cast<std::size_t>(rawIndex)];
    return (Utf16::isHighSurrogate(before) && Utf16::isLowSurrogate(after)) ||
           (before == kCr && after == kLf);
}

bool RefiSourceText::isWordBorder(int rawIndex) const {
    if (rawIndex <= 0 || rawIndex >= static_cast<int>(raw_.size()))
        return rawIndex == 0 || rawIndex == static_cast<int>(raw_.size());
    if (splitsPair(rawIndex))
        return false;
    return isWordUnit(raw_[static_cast<std::size_t>(rawIndex) - 1]) !=
           isWordUnit(raw_[static_cast<std::size_t>(rawIndex)]);
}

RefiSourceText::Decoded RefiSourceText::decode(std::string_view bytes, kastr buffer) {
    Decoded result;
    result.text = std::move(buffer);
    kastr& out = result.text;
    out.clear();
    auto u8 = [](char c) { return static_cast<unsigned char>(c); };
    if (bytes.size() >= 2 && ((u8(bytes[0]) == 0xFF && u8(bytes[1]) == 0xFE) ||
                              (u8(bytes[0]) == 0xFE && u8(bytes[1]) == 0xFF))) {
        const bool little = u8(bytes[0]) == 0xFF;
        out.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += little ? static_cast<char16_t>(u8(bytes[i]) | (u8(bytes[i + 1]) << 8))
                          : static_cast<char16_t>((u8(bytes[i]) << 8) | u8(bytes[i + 1]));
        return result;
    }
    if (bytes.size() >= 3 && u8(bytes[0]) == 0xEF && u8(bytes[1]) == 0xBB && u8(bytes[2]) == 0xBF) {
        result.replaced = utf8Replacing(bytes.substr(3), out).first;
        return result;
    }
    if (utf8::is_valid(bytes.begin(), bytes.end())) {
        out.reserve(bytes.size());
        utf8::unchecked::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(out));
        return result;
    }
    const auto [replaced, invalidBytes] = utf8Replacing(bytes, out);
    const auto high = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [&](char c) { return u8(c) >= 0x80; }));
    if (invalidBytes * 2 <= high) {
        result.replaced = replaced;
        return result;
    }
    out.clear();
    result.windows1252 = true;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = u8(c);
        out += (b >= 0x80 && b <= 0x9F) ? kCp1252[b - 0x80] : static_cast<char16_t>(b);
    }
    return result;
}

void RefiReadingVote::add(const RefiSourceText& source, long long start, long long end,
                          const kastr& name) {
    const auto& readings = RefiReading::all();
    const kastr wanted = name.empty() ? kastr() : normalisedQuote(name);
    for (std::size_t r = 0; r < readings.size(); ++r) {
        const auto from = source.rawIndex(start, readings[r]);
        const auto to = source.rawIndex(end, readings[r]);
        for (const auto& index : {from, to}) {
            if (!index)
                borders_[r] -= 1;
            else if (source.splitsPair(*index))
                borders_[r] -= 1;
            else if (source.isWordBorder(*index))
                borders_[r] += 1;
        }
        if (!wanted.empty() && from && to && *to >= *from) {
            const kastr quoted =
                normalisedQuote(std::u16string_view(source.raw())
                                    .substr(static_cast<std::size_t>(*from),
                                            static_cast<std::size_t>(*to - *from)));
            if (wanted == quoted)
                ++quotes_[r];
        }
    }
}

RefiReading RefiReadingVote::choose() const {
    const auto& readings = RefiReading::all();
    const bool byQuotes = *std::max_element(quotes_.begin(), quotes_.end()) > 0;
    const auto& score = byQuotes ? quotes_ : borders_;
    std::size_t best = 0;
    for (std::size_t r = 1; r < readings.size(); ++r)
        if (score[r] > score[best])
            best = r;
    return readings[best];
}
