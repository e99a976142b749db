#include "import/RefiSourceText.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"

#include <algorithm>
#include <utf8.h>

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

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

const std::vector<RefiReading>& RefiReading::all() {
    static const std::vector<RefiReading> readings{
        {false, false}, {false, true}, {true, false}, {true, true}};
    return readings;
}

RefiSourceText::RefiSourceText(kastr raw) : raw_(std::move(raw)) {
    if (!raw_.empty() && raw_.front() == 0xFEFF)
        raw_.erase(0, 1);
    for (std::size_t i = 1; i < raw_.size(); ++i)
        if (raw_[i] == kLf && raw_[i - 1] == kCr)
            crlfLineFeeds_.push_back(static_cast<int>(i));
    content_ = raw_;
    DocumentUtils::convertNewlineToParaStart(content_);
    paraStarts_ = Document::computeParaStarts(content_);
}

const std::vector<int>& RefiSourceText::countedStarts(const RefiReading& reading) const {
    const std::size_t slot = (reading.codePoints ? 2u : 0u) + (reading.crlfAsOne ? 1u : 0u);
    if (!built_[slot]) {
        std::vector<int>& starts = starts_[slot];
        starts.reserve(raw_.size() + 1);
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            starts.push_back(static_cast<int>(i));
            if (i + 1 < raw_.size()) {
                const bool pair = (reading.codePoints && isHigh(raw_[i]) && isLow(raw_[i + 1])) ||
                                  (reading.crlfAsOne && raw_[i] == kCr && raw_[i + 1] == kLf);
                if (pair)
                    ++i;
            }
        }
        starts.push_back(static_cast<int>(raw_.size()));
        built_[slot] = true;
    }
    return starts_[slot];
}

std::optional<int> RefiSourceText::rawIndex(long long position, const RefiReading& reading) const {
    if (position < 0)
        return std::nullopt;
    if (!reading.codePoints && !reading.crlfAsOne) {
        if (position > static_cast<long long>(raw_.size()))
            return std::nullopt;
        return static_cast<int>(position);
    }
    const auto& starts = countedStarts(reading);
    if (position >= static_cast<long long>(starts.size()))
        return std::nullopt;
    return starts[static_cast<std::size_t>(position)];
}

int RefiSourceText::contentIndex(int rawIndex) const {
    const auto before = std::lower_bound(crlfLineFeeds_.begin(), crlfLineFeeds_.end(), rawIndex);
    return rawIndex - static_cast<int>(before - crlfLineFeeds_.begin());
}

bool RefiSourceText::splitsPair(int rawIndex) const {
    if (rawIndex <= 0 || rawIndex >= static_cast<int>(raw_.size()))
        return false;
    const char16_t before = raw_[static_cast<std::size_t>(rawIndex) - 1];
    const char16_t after = raw_[static_cast<std::size_t>(rawIndex)];
    return (isHigh(before) && isLow(after)) || (before == kCr && after == kLf);
}

bool RefiSourceText::isWordBorder(int rawIndex) const {
    if (rawIndex <= 0 || rawIndex >= static_cast<int>(raw_.size()))
        return rawIndex == 0 || rawIndex == static_cast<int>(raw_.size());
    if (splitsPair(rawIndex))
        return false;
    return isWordUnit(raw_[static_cast<std::size_t>(rawIndex) - 1]) !=
           isWordUnit(raw_[static_cast<std::size_t>(rawIndex)]);
}

kastr RefiSourceText::decode(std::string_view bytes) {
    kastr out;
    auto u8 = [](char c) { return static_cast<unsigned char>(c); };
    if (bytes.size() >= 2 && ((u8(bytes[0]) == 0xFF && u8(bytes[1]) == 0xFE) ||
                              (u8(bytes[0]) == 0xFE && u8(bytes[1]) == 0xFF))) {
        const bool little = u8(bytes[0]) == 0xFF;
        out.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += little ? static_cast<char16_t>(u8(bytes[i]) | (u8(bytes[i + 1]) << 8))
                          : static_cast<char16_t>((u8(bytes[i]) << 8) | u8(bytes[i + 1]));
        return out;
    }
    if (bytes.size() >= 3 && u8(bytes[0]) == 0xEF && u8(bytes[1]) == 0xBB && u8(bytes[2]) == 0xBF) {
        const std::string_view body = bytes.substr(3);
        std::string valid;
        valid.reserve(body.size());
        utf8::replace_invalid(body.begin(), body.end(), std::back_inserter(valid), 0xFFFD);
        out.reserve(valid.size());
        utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
        return out;
    }
    if (utf8::is_valid(bytes.begin(), bytes.end())) {
        out.reserve(bytes.size());
        utf8::unchecked::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(out));
        return out;
    }
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = u8(c);
        out += (b >= 0x80 && b <= 0x9F) ? kCp1252[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

RefiReading chooseRefiReading(const std::vector<RefiSelectionSample>& samples) {
    const auto& readings = RefiReading::all();
    std::vector<long long> quotes(readings.size(), 0);
    std::vector<long long> borders(readings.size(), 0);
    for (std::size_t r = 0; r < readings.size(); ++r) {
        for (const RefiSelectionSample& s : samples) {
            if (!s.source)
                continue;
            const auto start = s.source->rawIndex(s.start, readings[r]);
            const auto end = s.source->rawIndex(s.end, readings[r]);
            for (const auto& index : {start, end}) {
                if (!index)
                    borders[r] -= 1;
                else if (s.source->splitsPair(*index))
                    borders[r] -= 1;
                else if (s.source->isWordBorder(*index))
                    borders[r] += 1;
            }
            if (!s.name.empty() && start && end && *end >= *start) {
                const kastr name = normalisedQuote(s.name);
                const kastr quoted =
                    normalisedQuote(std::u16string_view(s.source->raw())
                                        .substr(static_cast<std::size_t>(*start),
                                                static_cast<std::size_t>(*end - *start)));
                if (!name.empty() && name == quoted)
                    ++quotes[r];
            }
        }
    }
    std::size_t best = 0;
    const bool byQuotes = *std::max_element(quotes.begin(), quotes.end()) > 0;
    const auto& score = byQuotes ? quotes : borders;
    for (std::size_t r = 1; r < readings.size(); ++r)
        if (score[r] > score[best])
            best = r;
    return readings[best];
}
